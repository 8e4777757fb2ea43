#pragma once
// Splits a multipart/x-mixed-replace body (an MJPEG camera stream) into parts, whatever the
// chunking of the bytes: part fields are reported once complete, part bytes as they come. A part
// with "Content-Length" is passed through without scanning; one without is cut at the next
// delimiter line.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/net/UrlRequest.h"

namespace platform::net {

class MultipartParser {
 public:
  struct Listener {
    std::function<void(const HeaderFields&)> partBegin;
    std::function<void(std::span<const uint8_t>)> partData;
  };

  // The boundary parameter of a "Content-Type" field, without quotes; none when absent.
  static std::optional<std::string> boundaryOf(std::string_view contentType);

  MultipartParser(std::string boundary, Listener listener);

  // Feeds bytes; false once the stream is malformed (a part header block over 64 KiB).
  bool feed(std::span<const uint8_t> bytes);
  // The body ended: bytes held back while looking for a delimiter belong to the last part.
  void finish();
  bool ended() const { return state_ == State::End; }
  bool failed() const { return state_ == State::Failed; }
  int64_t partsBegun() const { return parts_; }

 private:
  enum class State { Preamble, DelimiterLine, Headers, CountedBody, AfterCounted, ScannedBody, End, Failed };
  bool split(std::string_view in);
  void emitData(const uint8_t* p, size_t n);
  bool parseHeaders(std::string_view block);
  // Holds `rest` for the next feed; `scanned` of its bytes hold no line or block end.
  void keep(std::string_view rest, size_t scanned = 0);

  std::string boundary_;
  std::string delimiter_;    // "--" + boundary
  std::string nlDelimiter_;  // "\n--" + boundary: where a part without a length ends
  Listener listener_;
  State state_ = State::Preamble;
  std::string hold_;  // bytes kept across feeds (partial delimiter, line or header block)
  size_t scanFrom_ = 0;  // how far the held bytes were looked through without an end
  bool kept_ = false;
  uint64_t remaining_ = 0;
  int64_t parts_ = 0;
  bool inPart_ = false;
  bool bodyStart_ = false;
};

}  // namespace platform::net
