#pragma once
// Cuts a camera's audio or video byte stream, as it arrives chunk by chunk, into framing headers and
// bodies, and hands each complete body to its delegate with the frame's coding type. Audio parsers
// also keep the stream's audio description from the last audio header.
#include <cstdint>
#include <memory>

#include "libs/myConnectionModule/myBuffer.h"
#include "libs/tessaraCameraModule/myStreamHeaders.h"
#include "platform/media/AudioStreamBasicDescription.h"

class myStreamParser;

class myStreamParserDelegate {
 public:
  virtual ~myStreamParserDelegate() = default;
  // Event 0: a header with a body to follow was found. Event 1: the parser stopped (unsupported
  // header or a body larger than the body buffer).
  virtual void onStreamParser(myStreamParser& /*parser*/, int64_t /*event*/) {}
  // The body buffer is emptied as soon as this returns: use or copy the bytes during the call.
  virtual void onStreamParser(myStreamParser& /*parser*/, myBuffer& /*body*/, uint16_t /*codingType*/) {}
};

class myStreamParser : public std::enable_shared_from_this<myStreamParser> {
 public:
  static constexpr int64_t kTypeACSAudio = 0;
  static constexpr int64_t kTypeACSVideo = 1;
  static constexpr int64_t kTypeRIFFWave = 2;
  static constexpr int64_t kTypeKETHV3 = 3;

  static constexpr int64_t kStateNew = 0;
  static constexpr int64_t kStateSeekingHeader = 1;
  static constexpr int64_t kStateReadingBody = 2;
  static constexpr int64_t kStateStopped = 3;
  static constexpr int64_t kStateReleased = 4;

  static constexpr int64_t kEventHeaderFound = 0;
  static constexpr int64_t kEventStopped = 1;

  // A WAVE stream's body is handed on in blocks of this size.
  static constexpr uint64_t kWaveBlockLength = 1024;

  struct Key {
   private:
    Key() = default;
    friend class myStreamParser;
  };

  // None when the body buffer cannot be made. The delegate is not owned.
  static std::shared_ptr<myStreamParser> initWithDelegate(std::weak_ptr<myStreamParserDelegate> delegate,
                                                          uint64_t bodyLength, int64_t parserType);
  myStreamParser(Key, std::weak_ptr<myStreamParserDelegate> delegate, std::shared_ptr<myBuffer> body,
                 int64_t parserType);
  ~myStreamParser();
  myStreamParser(const myStreamParser&) = delete;
  myStreamParser& operator=(const myStreamParser&) = delete;

  // Consumes what it can of the unread bytes (the new chunk after whatever the previous call left),
  // then packs the buffer so that a partial header or body waits at its front for the next chunk.
  void bufferProcess(myBuffer& buffer);
  void bufferProcess(myBuffer* buffer) {
    if (buffer) bufferProcess(*buffer);
  }
  // A new response of the stream begins (the transport re-sent the request): whatever frame or
  // block the old response left unfinished is dropped, and the next bytes are searched for a
  // header. A stopped parser stays stopped.
  void restart();

  platform::media::AudioStreamBasicDescription asbc() const { return asbc_; }
  int64_t streamParserType() const { return streamParserType_; }
  uint64_t streamHeaderLength() const { return streamHeaderLength_; }
  int64_t streamParserState() const { return streamParserState_; }
  uint64_t contentLengthRemain() const { return contentLengthRemain_; }
  uint16_t codingType() const { return codingType_; }

 private:
  enum class Step { Continue, NeedMore, Stop };
  Step headerStep(myBuffer& buffer);
  Step bodyStep(myBuffer& buffer);
  // Offset of the first header in the unread bytes, or none when fewer than a header's bytes remain
  // past every candidate.
  bool findHeader(const uint8_t* p, uint64_t n, uint64_t& offset) const;
  void sendEvent(int64_t event);

  int64_t streamParserType_;
  uint64_t streamHeaderLength_;
  int64_t streamParserState_ = kStateNew;
  uint64_t contentLengthRemain_ = 0;
  uint16_t codingType_ = 0;
  platform::media::AudioStreamBasicDescription asbc_{};
  std::shared_ptr<myBuffer> body_;
  std::weak_ptr<myStreamParserDelegate> myDelegate_;
};
