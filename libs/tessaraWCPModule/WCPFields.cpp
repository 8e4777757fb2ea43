/*
 * Small parsers for untyped reply text. They report no errors: malformed input gives an empty,
 * false, zero or partial value, so callers that must tell a missing number from 0 have to check
 * the text themselves. Nothing here keeps state.
 */
#include "WCPFields.h"

#include <array>
#include <cstdio>
#include <limits>

namespace wcp {

// Returns at least one piece, even for empty text, and a trailing separator adds an empty one:
// "a,b," gives three.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(sep, start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::string valueOf(std::string_view field) {
  const size_t eq = field.find('=');
  if (eq == std::string_view::npos) return {};
  return std::string(field.substr(eq + 1));
}

// Only the first character after the spaces counts, so "01" is false.
bool boolOf(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  if (i >= v.size()) return false;
  const char c = v[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int64_t intOf(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  bool neg = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  int64_t n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    const int d = v[i] - '0';
    // Tests before multiplying, so n * 10 + d cannot overflow. Since n stays at or below the
    // maximum, negating it at the end is safe too.
    if (n > (std::numeric_limits<int64_t>::max() - d) / 10)
      return neg ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    n = n * 10 + d;
  }
  return neg ? -n : n;
}

float floatOf(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && v[i] == ' ') ++i;
  // Collecting the characters by hand keeps exponents, hex and "inf" away from strtof: "2e5" gives
  // 2 and "1.2.3" gives 1.2.
  std::string num;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) num += v[i++];
  bool dot = false;
  for (; i < v.size(); ++i) {
    if (v[i] >= '0' && v[i] <= '9') {
      num += v[i];
    } else if (v[i] == '.' && !dot) {
      dot = true;
      num += v[i];
    } else {
      break;
    }
  }
  if (num.empty() || num == "-" || num == "+" || num == ".") return 0.0f;
  return std::strtof(num.c_str(), nullptr);
}

std::array<uint8_t, 6> macBytes(std::string_view mac) {
  std::array<uint8_t, 6> out{};
  const auto groups = split(mac, ':');
  for (size_t i = 0; i < groups.size() && i < 6; ++i) {
    unsigned long v = 0;
    for (char c : groups[i]) {
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      // Ends this group only, keeping the digits read so far: "1G" gives 0x01, and the next group
      // still fills its own byte.
      if (d < 0) break;
      v = (v * 16 + static_cast<unsigned long>(d)) & 0xFFFFFFFFul;
    }
    out[i] = static_cast<uint8_t>(v & 0xFF);
  }
  return out;
}

std::string macText(const uint8_t* b) {
  // Seventeen characters plus the terminating zero; b must point to six readable bytes.
  char buf[18];
  std::snprintf(buf, sizeof buf, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  return buf;
}

namespace {
// Folds ASCII letters only, whatever the locale; other bytes compare exactly.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// An empty needle is found in any text, including an empty one.
bool icontains(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (iequals(hay.substr(i, needle.size()), needle)) return true;
  return false;
}

}  // namespace wcp
