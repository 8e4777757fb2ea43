/*
 * Checks and extracts the lengths, feature bits and header values found in tunnel packets and HTTP
 * relay answers. The functions keep no state and work only on the bytes passed in. The packet
 * functions read 32-bit words through field(). The HTTP ones find a value with rp_find_nocase and
 * rp_header_value, then pass its digits to the number parsers, which refuse anything above the
 * caller's maximum.
 */
#include "relay_parse.h"

#include <cstring>
#include <limits>

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Reads the 32-bit word number i in the host's byte order. The memcpy is needed because p may
// point anywhere in a receive buffer and need not be aligned.
uint32_t field(const uint8_t* p, int i) {
  uint32_t v;
  std::memcpy(&v, p + i * 4, 4);
  return v;
}
constexpr uint64_t kMaxInt = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

}  // namespace

// With max 1024, "1025" reaches v = 102 and d = 5; (1024 - 5) / 10 is 101, so it is over. For
// "1024" the last step allows 102 and passes. out is written only on success.
int rp_parse_leading(std::string_view text, uint64_t max, uint64_t* out) {
  size_t i = 0;
  uint64_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t d = static_cast<uint64_t>(text[i] - '0');
    // Checked before each step, so no value of any length can wrap around.
    if (d > max || v > (max - d) / 10) return RP_NUM_OVER;
    v = v * 10 + d;
  }
  if (i == 0) return RP_NUM_NONE;
  *out = v;
  return 0;
}

bool rp_parse_length(std::string_view text, uint64_t max, uint64_t* out) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // The text is known to be all digits here, so the leading number is the whole text and only a
  // value over max can still fail.
  return rp_parse_leading(text, max, out) == 0;
}

long rp_packet_size(const uint8_t* p, size_t have, bool dynamic, uint32_t capcmd_code) {
  if (!dynamic) return static_cast<long>(RP_PKT_FIXED);
  if (have < RP_PKT_HDR) return 0;
  // Tested before the length, so word 3 of a capability command is never taken for a payload
  // length. For other packets a length of 100 gives 116.
  if (field(p, 0) == capcmd_code) return static_cast<long>(RP_PKT_FIXED);
  const uint32_t len = field(p, 3);
  if (len > RP_DYN_PAYLOAD) return -1;
  return static_cast<long>(RP_PKT_HDR + len);
}

bool rp_data_len_ok(uint32_t len, bool dynamic, size_t packet_size) {
  const uint64_t max = dynamic ? RP_DYN_PAYLOAD : RP_FIXED_PAYLOAD;
  // The sum is made in 64 bits so that a huge len cannot wrap around. In the fixed form 1008 + 16
  // fills the 1024 bytes exactly.
  return len <= max && RP_PKT_HDR + static_cast<uint64_t>(len) <= packet_size;
}

bool rp_capcmd_features(const uint8_t* pkt, size_t n, uint32_t* features) {
  if (pkt == nullptr || n < RP_PKT_FIXED) return false;
  if (field(pkt, 2) != 1 || !(field(pkt, 1) & 1)) return false;
  *features = field(pkt, 4);
  return true;
}

long rp_header_len(const uint8_t* p, size_t n, size_t max_header) {
  const size_t look = n < max_header ? n : max_header;
  for (size_t i = 0; i + 3 < look; ++i)
    if (p[i] == '\r' && p[i + 1] == '\n' && p[i + 2] == '\r' && p[i + 3] == '\n') return static_cast<long>(i + 4);
  // Without a blank line, fewer than max_header bytes means more may come; at max_header the
  // search is over.
  return n >= max_header ? -1 : 0;
}

size_t rp_find_nocase(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  if (pattern.size() > text.size()) return std::string_view::npos;
  for (size_t i = 0; i + pattern.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < pattern.size() && lower(text[i + k]) == lower(pattern[k])) ++k;
    if (k == pattern.size()) return i;
  }
  return std::string_view::npos;
}

bool rp_header_value(std::string_view header, std::string_view name, size_t max, std::string* out, bool* cut) {
  const size_t at = rp_find_nocase(header, name);
  if (at == std::string_view::npos) return false;
  // The value starts directly after name, so callers include the colon and space in it.
  std::string_view v = header.substr(at + name.size());
  size_t e = 0;
  while (e < v.size() && v[e] != '\r' && v[e] != '\n') ++e;
  v = v.substr(0, e);
  if (cut) *cut = v.size() > max;
  if (v.size() > max) v = v.substr(0, max);
  out->assign(v);
  return true;
}

bool rp_part_header(std::string_view header, std::string_view boundary, uint64_t* len) {
  if (boundary.empty() || header.find(boundary) == std::string_view::npos) return false;
  std::string v;
  bool cut = false;
  // A cut value is refused, since its remaining digits would read as a different number.
  if (!rp_header_value(header, "Content-Length: ", 1024, &v, &cut) || cut) return false;
  return rp_parse_length(v, kMaxInt, len);
}

bool rp_connect_body_len(std::string_view header, size_t header_len, uint64_t* body) {
  if (header_len > RP_MAX_CONNECT_ANSWER) return false;
  std::string v;
  bool cut = false;
  if (!rp_header_value(header, "Content-Length: ", 1024, &v, &cut)) {
    *body = 0;
    return true;
  }
  // The check of header_len above keeps this subtraction from going below zero. A header of 200
  // bytes leaves at most 824 for the body.
  return !cut && rp_parse_length(v, RP_MAX_CONNECT_ANSWER - header_len, body);
}

bool rp_upload_budget(std::string_view body, uint64_t* pl) {
  const size_t at = rp_find_nocase(body, "PL=");
  *pl = 0;
  if (at == std::string_view::npos) return true;
  uint64_t v = 0;
  int r = rp_parse_leading(body.substr(at + 3), kMaxInt, &v);
  // Only an oversized number fails. "PL=" without digits leaves the 0 set above and still returns
  // true.
  if (r == RP_NUM_OVER) return false;
  if (r == 0) *pl = v;
  return true;
}
