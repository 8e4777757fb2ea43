/*
 * Turns the recorder's byte stream into delegate calls. The loop in streamParsing looks at the
 * unread bytes, and stage_ says which piece is expected next. A stage either consumes its whole
 * piece and moves on, or breaks with the read index untouched, so the next call tries again with
 * more bytes. Only a payload larger than the buffer is taken in parts, gathered in frame_. A size
 * outside the limits ends in fail(), which clears parser and buffer together.
 */
#include "NUSPStreamParser.h"

#include <algorithm>
#include <cinttypes>

#include "libs/myDebugModule/myDebugPrint.h"

namespace {
constexpr uint64_t kTrace = 0x400;
constexpr uint32_t kMinBlockHeader = 6;  // the length field at offset 4 must be inside it

uint16_t le16NUSPStreamParser(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
}  // namespace

bool NUSPStreamParser::isAudioPacket(uint16_t t) {
  return t == 0x1001 || t == 0x100D || t == 0x4000 || t == 0x4008 || t == 0xA019;
}

void NUSPStreamParser::reset() {
  stage_ = kBlockLength;
  blockLength_ = 0;
  packetType_ = 0;
  packetSize_ = 0;
  frame_.clear();
  // clear() alone keeps the capacity, which may have grown to the size of the largest gathered
  // payload.
  frame_.shrink_to_fit();
}

// Once a length is wrong, the start of the next block is unknown, so the unread bytes go too.
bool NUSPStreamParser::fail(myBuffer& buffer) {
  reset();
  buffer.reset();
  return false;
}

bool NUSPStreamParser::streamParsing(myBuffer& buffer, NUSPStreamParserDelegate& delegate, bool isVideo) {
  for (;;) {
    const uint64_t unread = buffer.length();
    const uint8_t* p = buffer.getBytesPtrAtReadIndex();
    if (stage_ == kBlockLength) {
      if (unread < 4) break;
      blockLength_ = le32(p);
      buffer.setReadIndex(buffer.readIndex() + 4);
      myDebugPrint(kTrace, "dwReceive_Length %d and theBuffer.readIndex %d\n", static_cast<int>(blockLength_),
                   static_cast<int>(buffer.readIndex()));
      if (blockLength_ < kMinBlockHeader || blockLength_ > limits_.maxBlockHeaderBytes ||
          blockLength_ > buffer.capacity()) {
        myDebugPrint(1, "%p !! Error: block header of %u bytes\n", static_cast<void*>(this),
                     static_cast<unsigned>(blockLength_));
        return fail(buffer);
      }
      stage_ = kBlockHeader;
    } else if (stage_ == kBlockHeader) {
      if (unread < blockLength_) break;
      const uint16_t length = le16NUSPStreamParser(p + 4);
      // The type sits at offsets 10 and 11, so a header under 12 bytes has none. It is used for
      // the trace only.
      const uint16_t type = blockLength_ >= 12 ? le16NUSPStreamParser(p + 10) : 0;
      buffer.setReadIndex(buffer.readIndex() + blockLength_);
      myDebugPrint(kTrace, "nLength %d packet_type 0x%04X theBuffer.readIndex %d\n", static_cast<int>(length),
                   static_cast<unsigned>(type), static_cast<int>(buffer.readIndex()));
      stage_ = length == nusp::kDescriptionSize ? kDescription : kPacketHeader;
    } else if (stage_ == kDescription) {
      if (unread < nusp::kDescriptionSize) break;
      delegate.onStreamDescription(std::span<const uint8_t>(p, nusp::kDescriptionSize));
      buffer.setReadIndex(buffer.readIndex() + nusp::kDescriptionSize);
      // What follows a description in the same delivery is parsed now: left for the next read, the
      // frames would wait a read behind, and be lost when the stream ends with this delivery.
      stage_ = kBlockLength;
    } else if (stage_ == kPacketHeader) {
      if (unread < 12) break;
      const uint16_t tag = le16NUSPStreamParser(p);
      packetType_ = le16NUSPStreamParser(p + 2);
      const uint32_t stamp = le32(p + 4);
      packetSize_ = le32(p + 8);
      buffer.setReadIndex(buffer.readIndex() + 12);
      myDebugPrint(kTrace, "tag 0x%04X packet_type 0x%04X time_stamp 0x%08lX packet_size 0x%08lX %ld\n",
                   static_cast<unsigned>(tag), static_cast<unsigned>(packetType_), static_cast<unsigned long>(stamp),
                   static_cast<unsigned long>(packetSize_), static_cast<long>(packetSize_));
      // Checked before frame_ reserves memory for a size that the peer chose.
      if (packetSize_ > limits_.maxFrameBytes) {
        myDebugPrint(1, "%p !! Error: payload of %" PRIu64 " bytes\n", static_cast<void*>(this), packetSize_);
        return fail(buffer);
      }
      stage_ = kPayload;
    } else {  // kPayload
      // Audio payloads in a video stream are still consumed, since the next block starts right
      // after them; only the delegate call is left out.
      const bool deliver = !(isVideo && isAudioPacket(packetType_));
      // An empty frame_ means no gathering has begun, so the payload can be passed as a view
      // without a copy. A payload of size 0 is consumed without a call.
      if (frame_.empty() && packetSize_ <= unread) {
        if (deliver && packetSize_ > 0) delegate.onStreamPacket(std::span<const uint8_t>(p, packetSize_), packetType_);
        buffer.setReadIndex(buffer.readIndex() + packetSize_);
        stage_ = kBlockLength;
        continue;
      }
      if (frame_.empty() && packetSize_ <= buffer.capacity()) break;  // it fits: wait for the rest
      // Larger than the socket buffer can ever hold: gather it here.
      const uint64_t take = std::min<uint64_t>(unread, packetSize_ - frame_.size());
      if (frame_.capacity() < packetSize_) frame_.reserve(packetSize_);
      frame_.insert(frame_.end(), p, p + take);
      buffer.setReadIndex(buffer.readIndex() + take);
      if (frame_.size() < packetSize_) break;
      if (deliver) delegate.onStreamPacket(frame_, packetType_);
      frame_.clear();
      stage_ = kBlockLength;
    }
  }
  // Unread bytes belong to an unfinished piece and must stay, so only an empty buffer is reset.
  if (buffer.length() == 0) buffer.reset();
  return true;
}
