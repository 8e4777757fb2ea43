// libFuzzer target for the multipart/x-mixed-replace part splitting. The first input byte picks a
// chunk size, the rest is the body after the response head (boundary "b"). Besides memory safety
// it checks that the parts do not depend on how the body was cut: fed in pieces the splitter
// reports the same part fields and the same part bytes as fed at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/net/MultipartParser.h"

namespace {

struct Parts {
  std::vector<std::vector<std::pair<std::string, std::string>>> fields;
  std::vector<std::string> bytes;
  bool ok = true;
  bool ended = false;
};

Parts split(const uint8_t* data, size_t size, size_t chunk) {
  Parts out;
  platform::net::MultipartParser::Listener l;
  l.partBegin = [&](const platform::net::HeaderFields& f) {
    out.fields.push_back(f.list);
    out.bytes.emplace_back();
  };
  l.partData = [&](std::span<const uint8_t> b) {
    if (out.bytes.empty()) std::abort();  // part bytes before any part began
    out.bytes.back().append(reinterpret_cast<const char*>(b.data()), b.size());
  };
  platform::net::MultipartParser parser("b", l);
  for (size_t at = 0; at < size && out.ok; at += chunk) out.ok = parser.feed({data + at, std::min(chunk, size - at)});
  if (out.ok) parser.finish();
  out.ended = parser.ended();
  if (parser.partsBegun() != static_cast<int64_t>(out.fields.size())) std::abort();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = 1 + data[0] % 17;
  ++data;
  --size;
  const Parts whole = split(data, size, size == 0 ? 1 : size);
  const Parts pieces = split(data, size, chunk);
  // A failed stream (an oversize header block) may fail at another point when cut; otherwise the
  // result is the same.
  if (whole.ok && pieces.ok) {
    if (whole.fields != pieces.fields || whole.bytes != pieces.bytes) std::abort();
  }
  (void)platform::net::MultipartParser::boundaryOf(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
