// libFuzzer target for the camera stream parser. The input picks a parser type, a body capacity and
// a chunking; the rest is the stream. Besides memory safety (ASan, UBSan) it checks that the
// parser's output does not depend on how the stream was cut into chunks: fed in pieces it delivers
// the same bodies and events in the same order, except that the tail of the last body (and the
// overflow it may cause) can still be waiting for more bytes when the input ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "libs/myConnectionModule/myBuffer.h"
#include "libs/tessaraCameraModule/myStreamParser.h"

namespace {

struct Output : myStreamParserDelegate {
  std::vector<int64_t> events;
  std::vector<std::vector<uint8_t>> bodies;
  std::vector<uint16_t> codingTypes;
  uint64_t capacity = 0;
  void onStreamParser(myStreamParser&, int64_t event) override { events.push_back(event); }
  void onStreamParser(myStreamParser&, myBuffer& body, uint16_t codingType) override {
    if (body.length() > capacity) std::abort();
    const auto u = body.unread();
    bodies.emplace_back(u.begin(), u.end());
    codingTypes.push_back(codingType);
  }
};

constexpr uint64_t kReceiveCapacity = 64 * 1024;

template <class T>
bool isPrefixWithin(const std::vector<T>& part, const std::vector<T>& whole, size_t missing) {
  if (part.size() > whole.size() || whole.size() - part.size() > missing) return false;
  for (size_t i = 0; i < part.size(); ++i)
    if (!(part[i] == whole[i])) return false;
  return true;
}

std::shared_ptr<Output> run(int64_t type, uint64_t capacity, const uint8_t* data, size_t size,
                            const std::vector<size_t>& cuts) {
  auto out = std::make_shared<Output>();
  out->capacity = capacity;
  auto parser = myStreamParser::initWithDelegate(out, capacity, type);
  auto buffer = myBuffer::initWithCapacity(kReceiveCapacity);
  if (!parser || !buffer) std::abort();
  size_t pos = 0;
  size_t cut = 0;
  while (pos < size) {
    size_t n = cuts.empty() ? size - pos : cuts[cut++ % cuts.size()];
    if (n > size - pos) n = size - pos;
    if (buffer->appendBytes(data + pos, n) != n) std::abort();
    pos += n;
    parser->bufferProcess(*buffer);
    // The parser packs the buffer: what it left must be less than a header (or a stopped parser's).
    if (parser->streamParserState() != myStreamParser::kStateStopped && buffer->readIndex() != 0) std::abort();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int64_t type = data[0] % 5;  // 4 is an unsupported type
  const uint64_t capacity = (data[1] & 0x80) ? 0x10000 : (static_cast<uint64_t>(data[1]) * 16 + 1);
  const size_t cutSeed = data[2];
  data += 3;
  size -= 3;
  std::vector<size_t> cuts;
  for (size_t i = 0; i < 8; ++i) cuts.push_back(1 + ((cutSeed * (i + 7) * 131) % 97));

  const auto whole = run(type, capacity, data, size, {});
  const auto chunked = run(type, capacity, data, size, cuts);
  const auto bytewise = run(type, capacity, data, size, {1});
  for (const auto* other : {chunked.get(), bytewise.get()}) {
    if (!isPrefixWithin(other->bodies, whole->bodies, 1) ||
        !isPrefixWithin(other->codingTypes, whole->codingTypes, 1) || !isPrefixWithin(other->events, whole->events, 1))
      std::abort();
  }
  return 0;
}
