/*
 * Cuts the bytes of a camera stream into headers and bodies with a small state machine.
 * bufferProcess loops over the caller's buffer and, by streamParserState_, runs either headerStep,
 * which finds a header and sets contentLengthRemain_, or bodyStep, which moves that many bytes
 * into body_ and hands the full body to the delegate. ACS and KETH streams alternate between the
 * two steps, while a WAVE stream has one header followed by fixed-size blocks until restart is
 * called. A stopped parser takes no more data, and restart does not revive it.
 */
#include "libs/tessaraCameraModule/myStreamParser.h"

#include <algorithm>

#include "libs/myDebugModule/myDebugPrint.h"

namespace {
constexpr uint64_t kTraceError = 0x1;
constexpr uint64_t kTraceWarningMyStreamParser = 0x2;
constexpr uint64_t kTraceDetail = 0x8;

// Both ACS types use the audio header's size, so ACSVideoHeader must not need more bytes than
// that. An unknown type gives 0, which lets bufferProcess enter its loop even on an empty buffer
// and reach the type check in headerStep, where the parser stops.
uint64_t headerLengthFor(int64_t type) {
  switch (type) {
    case myStreamParser::kTypeACSAudio:
    case myStreamParser::kTypeACSVideo:
      return ACSAudioHeader::kSize;
    case myStreamParser::kTypeRIFFWave:
      return RIFFWaveHeader::kSize;
    case myStreamParser::kTypeKETHV3:
      return lib_KETH_StreamHeaderV3::kSize;
    default:
      return 0;
  }
}

// KETH audio is G.711 mu-law at 8 kHz whatever the system header says.
platform::media::AudioStreamBasicDescription kethAudioDescription() {
  platform::media::AudioStreamBasicDescription d;
  d.mSampleRate = 8000;
  d.mFormatID = platform::media::kAudioFormatULaw;
  d.mFormatFlags = 0;
  d.mBytesPerPacket = 2;
  d.mFramesPerPacket = 1;
  d.mBytesPerFrame = 2;
  d.mChannelsPerFrame = 1;
  d.mBitsPerChannel = 16;
  return d;
}
}  // namespace

// bodyLength caps the size of a single body: bodyStep stops the parser on one that does not fit,
// and a WAVE stream needs room for at least kWaveBlockLength bytes. Key keeps construction inside
// the class, so the parser is owned by a shared_ptr, as weak_from_this in bufferProcess requires.
std::shared_ptr<myStreamParser> myStreamParser::initWithDelegate(std::weak_ptr<myStreamParserDelegate> delegate,
                                                                 uint64_t bodyLength, int64_t parserType) {
  auto body = myBuffer::initWithCapacity(bodyLength);
  if (!body) return nullptr;
  return std::make_shared<myStreamParser>(Key{}, std::move(delegate), std::move(body), parserType);
}

myStreamParser::myStreamParser(Key, std::weak_ptr<myStreamParserDelegate> delegate, std::shared_ptr<myBuffer> body,
                               int64_t parserType)
    : streamParserType_(parserType),
      streamHeaderLength_(headerLengthFor(parserType)),
      body_(std::move(body)),
      myDelegate_(std::move(delegate)) {}

myStreamParser::~myStreamParser() {
  streamParserState_ = kStateReleased;
}

void myStreamParser::sendEvent(int64_t event) {
  if (auto d = myDelegate_.lock()) d->onStreamParser(*this, event);
}

void myStreamParser::bufferProcess(myBuffer& buffer) {
  // The delegate may drop its parser from inside a callback; finish this call first.
  auto self = weak_from_this().lock();
  if (streamParserState_ == kStateNew) streamParserState_ = kStateSeekingHeader;
  // The header length gates body bytes too: when fewer unread bytes than a header remain, they
  // wait for the next chunk even if they would complete the body. The test also guarantees
  // findHeader at least one full header to look at.
  while (buffer.length() >= streamHeaderLength_) {
    Step step;
    if (streamParserState_ == kStateSeekingHeader) {
      step = headerStep(buffer);
    } else if (streamParserState_ == kStateReadingBody) {
      step = bodyStep(buffer);
    } else {
      // A stopped parser leaves the bytes unread and the buffer unpacked.
      return;
    }
    if (step == Step::Stop) return;
    if (step == Step::NeedMore) break;
  }
  buffer.pack();
}

void myStreamParser::restart() {
  if (streamParserState_ == kStateStopped || streamParserState_ == kStateReleased) return;
  streamParserState_ = kStateSeekingHeader;
  contentLengthRemain_ = 0;
  codingType_ = 0;
  // A successful header search does not empty body_, so the bytes of a half-read frame left here
  // would come out in front of the next one.
  body_->reset();
}

bool myStreamParser::findHeader(const uint8_t* p, uint64_t n, uint64_t& offset) const {
  const uint64_t hl = streamHeaderLength_;
  // The unsigned difference cannot wrap, because the loop ends as soon as it drops below hl. On
  // failure offset tells the caller how much was searched: with n = 100 and a 32-byte header it
  // ends at 69, leaving 31 bytes that may begin a header.
  for (offset = 0; n - offset >= hl; ++offset) {
    const uint8_t* h = p + offset;
    switch (streamParserType_) {
      case kTypeACSAudio:
        if (ACSAudioHeader::hasIdentifier(h)) return true;
        break;
      case kTypeACSVideo:
        if (ACSVideoHeader::isValid(h)) return true;
        break;
      case kTypeRIFFWave:
        if (RIFFWaveHeader::hasIdentifier(h)) return true;
        break;
      case kTypeKETHV3:
        if (lib_KETH_StreamHeaderV3::hasIdentifier(h)) return true;
        break;
      default:
        return false;
    }
  }
  return false;
}

myStreamParser::Step myStreamParser::headerStep(myBuffer& buffer) {
  contentLengthRemain_ = 0;
  const uint8_t* p = buffer.getBytesPtrAtReadIndex();
  const uint64_t n = buffer.length();
  const uint64_t hl = streamHeaderLength_;

  // Relies on the type constants being contiguous. A new type needs this range, headerLengthFor,
  // findHeader and the switch below changed together.
  if (streamParserType_ < kTypeACSAudio || streamParserType_ > kTypeKETHV3) {
    myDebugPrint(kTraceWarningMyStreamParser, "%p !! Warning: Unsupported streamParserType=%ld\n", static_cast<void*>(this),
                 static_cast<long>(streamParserType_));
    streamParserState_ = kStateStopped;
    buffer.reset();
    body_->reset();
    return Step::Stop;
  }

  uint64_t offset = 0;
  if (!findHeader(p, n, offset)) {
    myDebugPrint(kTraceWarningMyStreamParser, "%p !! Warning: Stream header not found, will drop data\n", static_cast<void*>(this));
    // Only the bytes that were searched are dropped; the tail (shorter than a header) may be the
    // start of a header that the next chunk completes.
    buffer.setReadIndex(buffer.readIndex() + offset);
    body_->reset();
    return Step::NeedMore;
  }
  // Bytes before the header are given up here, even if the step then returns NeedMore; the next
  // call finds the same header at offset 0.
  buffer.setReadIndex(buffer.readIndex() + offset);
  const uint8_t* h = p + offset;
  const uint64_t available = n - offset;

  switch (streamParserType_) {
    case kTypeACSAudio: {
      const auto hdr = ACSAudioHeader::parse(h);
      asbc_ = {};
      asbc_.mSampleRate = hdr.usSampleRate;
      asbc_.mFormatID = platform::media::kAudioFormatULaw;
      asbc_.mFormatFlags = 0;
      // One channel is assumed, so packet, frame and sample have the same size: 16 bits give 2
      // bytes.
      asbc_.mBytesPerPacket = hdr.usSampleBits / 8u;
      asbc_.mFramesPerPacket = 1;
      asbc_.mBytesPerFrame = hdr.usSampleBits / 8u;
      asbc_.mChannelsPerFrame = 1;
      asbc_.mBitsPerChannel = hdr.usSampleBits;
      contentLengthRemain_ = hdr.ulDataLength;
      streamParserState_ = kStateReadingBody;
      buffer.setReadIndex(buffer.readIndex() + hl);
      break;
    }
    case kTypeACSVideo: {
      const auto hdr = ACSVideoHeader::parse(h);
      myDebugPrint(kTraceDetail, "%p <> video seq=%u checksum=%u coding=%u fps=%u %ux%u\n", static_cast<void*>(this),
                   hdr.ulSequenceNumber, hdr.ulDataCheckSum, hdr.usCodingType, hdr.usFrameRate, hdr.usWidth,
                   hdr.usHeight);
      codingType_ = hdr.usCodingType;
      contentLengthRemain_ = hdr.ulDataLength;
      streamParserState_ = kStateReadingBody;
      buffer.setReadIndex(buffer.readIndex() + hl);
      break;
    }
    case kTypeRIFFWave: {
      const auto hdr = RIFFWaveHeader::parse(h);
      if (hdr.audioFormat != RIFFWaveHeader::kFormatPCM) {
        // Only PCM can be played; anything else is treated as an unsupported header.
        myDebugPrint(kTraceWarningMyStreamParser, "%p !! Warning: Unsupported WAVE audio format=%u\n", static_cast<void*>(this),
                     hdr.audioFormat);
        // The read index stays at the header, and the check after the switch reports the stop.
        streamParserState_ = kStateStopped;
        break;
      }
      asbc_ = {};
      asbc_.mSampleRate = hdr.sampleRate;
      asbc_.mFormatID = platform::media::kAudioFormatLinearPCM;
      asbc_.mFormatFlags = platform::media::kAudioFormatFlagIsSignedInteger | platform::media::kAudioFormatFlagIsPacked;
      asbc_.mBytesPerPacket = hdr.bitsPerSample / 8u;
      asbc_.mFramesPerPacket = 1;
      asbc_.mBytesPerFrame = hdr.bitsPerSample / 8u;
      asbc_.mChannelsPerFrame = 1;
      asbc_.mBitsPerChannel = hdr.bitsPerSample;
      // Takes the block size instead of a length from the header; bodyStep reloads it after each
      // block.
      contentLengthRemain_ = kWaveBlockLength;
      streamParserState_ = kStateReadingBody;
      buffer.setReadIndex(buffer.readIndex() + hl);
      break;
    }
    case kTypeKETHV3: {
      const auto hdr = lib_KETH_StreamHeaderV3::parse(h);
      myDebugPrint(kTraceDetail, "%p <> KETH type=%u len=%u ms=%u sec=%u/%u count=%u\n", static_cast<void*>(this),
                   hdr.ucType, hdr.uiLength, hdr.uiTimeMsec, hdr.uiTimeSecHigh, hdr.usTimeSecLow, hdr.usSendCount);
      switch (hdr.ucType) {
        case lib_KETH_StreamHeaderV3::kTypeSystemHeader: {
          constexpr uint64_t kWhole = lib_KETH_StreamHeaderV3::kSize + lib_KETH_SystemHeader::kSize;
          // The system header may still be on its way: wait for it at the stream header.
          if (available < kWhole) return Step::NeedMore;
          const auto sys = lib_KETH_SystemHeader::parse(h + hl);
          myDebugPrint(kTraceDetail, "%p <> KETH system audio type=%u ch=%u rate=%u\n", static_cast<void*>(this),
                       sys.ucAudioType, sys.ucAudioCh, sys.ucAudioRate);
          // Only the audio description changes. The state remains at header search, so no event is
          // sent and the loop goes straight on to the next header.
          asbc_ = kethAudioDescription();
          buffer.setReadIndex(buffer.readIndex() + kWhole);
          break;
        }
        case lib_KETH_StreamHeaderV3::kTypeVideoKeyFrame:
          // For KETH the coding type is made up here from the frame type, 0 for key frames and 1
          // for other video, whereas ACS video passes on the header's own value.
          codingType_ = 0;
          contentLengthRemain_ = hdr.uiLength;
          streamParserState_ = kStateReadingBody;
          buffer.setReadIndex(buffer.readIndex() + hl);
          break;
        case lib_KETH_StreamHeaderV3::kTypeVideoFrame:
        case lib_KETH_StreamHeaderV3::kTypeVideoFrameAlt:
          codingType_ = 1;
          contentLengthRemain_ = hdr.uiLength;
          streamParserState_ = kStateReadingBody;
          buffer.setReadIndex(buffer.readIndex() + hl);
          break;
        // codingType_ is left alone, so an audio body reaches the delegate with the value of the
        // last video frame.
        case lib_KETH_StreamHeaderV3::kTypeAudio:
          asbc_ = kethAudioDescription();
          contentLengthRemain_ = hdr.uiLength;
          streamParserState_ = kStateReadingBody;
          buffer.setReadIndex(buffer.readIndex() + hl);
          break;
        // Only the header is passed over. Its uiLength is not used, and whatever follows is
        // searched for the next header.
        case lib_KETH_StreamHeaderV3::kTypeSkipped:
          buffer.setReadIndex(buffer.readIndex() + hl);
          break;
        default:
          myDebugPrint(kTraceWarningMyStreamParser, "%p !! Warning: Unsupported ucType=0x%x\n", static_cast<void*>(this), hdr.ucType);
          streamParserState_ = kStateStopped;
          break;
      }
      break;
    }
  }

  if (streamParserState_ == kStateReadingBody) {
    // A header that announces an empty body has nothing to collect: the bytes after it are the next
    // header, not a body to discard.
    const bool empty = contentLengthRemain_ == 0;
    // The event below goes out for an empty body as well, with the state already back at header
    // search, and no body callback follows it.
    if (empty) streamParserState_ = kStateSeekingHeader;
    sendEvent(kEventHeaderFound);
  } else if (streamParserState_ == kStateStopped) {
    sendEvent(kEventStopped);
    return Step::Stop;
  }
  return Step::Continue;
}

// Moves as much of the body as has arrived. A 3000-byte body coming in pieces of 1400, 1400 and
// 200 leaves 1600, then 200, then 0 to go, and only the last piece triggers the delegate.
myStreamParser::Step myStreamParser::bodyStep(myBuffer& buffer) {
  if (contentLengthRemain_ == 0) {
    myDebugPrint(kTraceWarningMyStreamParser, "%p !! Warning: Invalid _contentLengthRemain=%u, discard body\n",
                 static_cast<void*>(this), 0u);
    buffer.reset();
    streamParserState_ = kStateSeekingHeader;
    return Step::Continue;
  }
  const bool singleBody = streamParserType_ != kTypeRIFFWave;
  // Decided before n is subtracted, while the remaining length still covers this step's bytes. The
  // delegate called below therefore already sees the parser back at header search.
  if (buffer.length() >= contentLengthRemain_ && singleBody) streamParserState_ = kStateSeekingHeader;
  const uint64_t n = std::min(contentLengthRemain_, buffer.length());
  // Checked before copying, so an oversized body stops the parser at the first piece that does not
  // fit, and none of it reaches the delegate.
  if (body_->spaceLeft() < n) {
    myDebugPrint(kTraceError, "%p !! Error: HTTP body buffer overflow, buffer=%p, capacity=%u\n",
                 static_cast<void*>(this), static_cast<void*>(body_.get()), static_cast<unsigned>(body_->capacity()));
    buffer.reset();
    body_->reset();
    streamParserState_ = kStateStopped;
    sendEvent(kEventStopped);
    return Step::Stop;
  }
  body_->appendBytes(buffer.getBytesPtrAtReadIndex(), n);
  buffer.setReadIndex(buffer.readIndex() + n);
  contentLengthRemain_ -= n;
  if (contentLengthRemain_ == 0) {
    if (auto d = myDelegate_.lock()) d->onStreamParser(*this, *body_, codingType_);
    body_->reset();
    // The state is still kStateReadingBody for WAVE, so the next block starts at once. From 2500
    // bytes two blocks are delivered, and the last 452 begin a third that needs 572 more.
    if (!singleBody) contentLengthRemain_ = kWaveBlockLength;
  }
  return Step::Continue;
}
