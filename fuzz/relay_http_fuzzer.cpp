// Answers and download parts of a hostile HTTP relay: the header is found, its fields read, and
// the connect answer's length, the upload budget and a part's length parsed as the HTTP relay
// service does. Invariants: a header never ends past the 8 KiB limit, an accepted connect answer
// fits 1024 bytes, an accepted part length and budget fit an int.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "libs/tunnel/relay_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  long hl = rp_header_len(data, size);
  if (hl < 0 || hl == 0) return 0;
  if (static_cast<size_t>(hl) > size || static_cast<size_t>(hl) > RP_MAX_HEADER) std::abort();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::string header(all.substr(0, static_cast<size_t>(hl)));
  std::string v;
  bool cut = false;
  for (const char* name : {"Nonce: ", "Session-Id: ", "boundary=", "Content-Length: "}) {
    if (rp_header_value(header, name, 32, &v, &cut) && v.size() > 32) std::abort();
  }
  uint64_t body = 0;
  if (rp_connect_body_len(header, static_cast<size_t>(hl), &body)) {
    if (static_cast<uint64_t>(hl) + body > RP_MAX_CONNECT_ANSWER) std::abort();
    const std::string_view rest = all.substr(static_cast<size_t>(hl));
    uint64_t pl = 0;
    if (rp_upload_budget(rest.substr(0, std::min<size_t>(rest.size(), body)), &pl) && pl > 2147483647u) std::abort();
  }
  uint64_t part = 0;
  if (rp_part_header(header, "--tsa-relay-part", &part) && part > 2147483647u) std::abort();
  return 0;
}
