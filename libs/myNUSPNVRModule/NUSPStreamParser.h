#pragma once
// The recorder's media stream after PLAY: units of a block (4-byte length L, then an L-byte block
// header whose 16-bit field at offset 4 is 64 for a video description) followed either by the
// 64-byte video description or by a packet (12-byte header: tag, type, time stamp, payload size;
// then the payload). Integers are little-endian. The parser is resumable: it consumes from the
// buffer's read index what it can and keeps its stage between reads.
//
// Sizes come from the recorder and are checked: a block header under 6 bytes or over the limit, or
// a payload over the frame limit, makes the stream invalid (the caller closes the connection).
// Payloads that fit the socket buffer are handed over as a view of it; larger ones (up to the
// limit) are gathered in a frame buffer of their own.
#include <cstdint>
#include <span>
#include <vector>

#include "NUSPMessages.h"
#include "libs/myConnectionModule/myBuffer.h"

class NUSPStreamParserDelegate {
 public:
  virtual ~NUSPStreamParserDelegate() = default;
  // The 64 bytes of a video description.
  virtual void onStreamDescription(std::span<const uint8_t> description) = 0;
  // One video payload (a view valid during the call).
  virtual void onStreamPacket(std::span<const uint8_t> payload, uint16_t packetType) = 0;
};

class NUSPStreamParser {
 public:
  enum Stage : int64_t { kBlockLength = 0, kBlockHeader = 1, kDescription = 2, kPacketHeader = 3, kPayload = 4 };

  explicit NUSPStreamParser(nusp::Limits limits = nusp::limits()) : limits_(limits) {}

  // Parses what the buffer holds. False when the stream is nonsense (see above); the parser is
  // then reset and the buffer's unread bytes are dropped.
  bool streamParsing(myBuffer& buffer, NUSPStreamParserDelegate& delegate, bool isVideo = true);
  void reset();

  static bool isAudioPacket(uint16_t packetType);

  int64_t stage() const { return stage_; }
  uint32_t blockLength() const { return blockLength_; }
  uint16_t packetType() const { return packetType_; }
  uint64_t packetSize() const { return packetSize_; }

 private:
  bool fail(myBuffer& buffer);

  nusp::Limits limits_;
  int64_t stage_ = kBlockLength;  // streamParingStage
  uint32_t blockLength_ = 0;      // dwReceive_Length
  uint16_t packetType_ = 0;       // packet_type
  uint64_t packetSize_ = 0;       // packet_size
  std::vector<uint8_t> frame_;    // a payload larger than the socket buffer, gathered
};
