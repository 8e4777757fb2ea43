// libFuzzer target for the recorder's media unit parser. The first bytes pick the socket buffer's
// capacity and a chunking; the rest is the stream. Besides memory safety it checks that a payload
// never exceeds the frame limit, and that the deliveries do not depend on how the stream was cut
// (up to the point where the stream turns out to be nonsense, after which nothing more counts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "libs/myNUSPNVRModule/NUSPStreamParser.h"

namespace {

constexpr nusp::Limits kLimits{64 * 1024, 512};

struct Output : NUSPStreamParserDelegate {
  std::vector<std::string> events;
  void onStreamDescription(std::span<const uint8_t> d) override {
    if (d.size() != 64) std::abort();
    events.emplace_back("D" + std::string(reinterpret_cast<const char*>(d.data()), d.size()));
  }
  void onStreamPacket(std::span<const uint8_t> p, uint16_t type) override {
    if (p.size() > kLimits.maxFrameBytes || NUSPStreamParser::isAudioPacket(type)) std::abort();
    events.emplace_back("P" + std::string(reinterpret_cast<const char*>(p.data()), p.size()));
  }
};

// Feeds the stream in pieces of `chunk` bytes (0: all at once); false when the parser gave up.
bool run(const uint8_t* data, size_t size, uint64_t capacity, size_t chunk, Output& out) {
  NUSPStreamParser parser(kLimits);
  auto buffer = myBuffer::initWithCapacity(capacity);
  size_t at = 0;
  while (at < size) {
    buffer->pack();
    size_t n = std::min<size_t>(size - at, static_cast<size_t>(buffer->spaceLeft()));
    if (chunk) n = std::min(n, chunk);
    if (n == 0) std::abort();  // the parser must always make room
    buffer->appendBytes(data + at, n);
    at += n;
    if (!parser.streamParsing(*buffer, out)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint64_t capacity = 64 + static_cast<uint64_t>(data[0]) * 16;
  const size_t chunk = 1 + data[1] % 97;
  data += 2;
  size -= 2;
  Output whole, pieces;
  const bool wholeOk = run(data, size, capacity, 0, whole);
  const bool piecesOk = run(data, size, capacity, chunk, pieces);
  if (wholeOk != piecesOk) std::abort();
  if (wholeOk && whole.events != pieces.events) std::abort();
  return 0;
}
