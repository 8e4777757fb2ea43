/*
 * Normalizes MAC address texts to upper-case digits without separators. bare filters by the chosen
 * Drop rule and accepts what remains, while strictBare rejects malformed text with an empty
 * string.
 */
#include "MacAddress.h"

namespace platform::mac {
namespace {
bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool isSeparator(char c) {
  return c == ':' || c == '-' || c == '.';
}
bool dropped(char c, Drop drop) {
  switch (drop) {
    case Drop::Colons:
      return c == ':';
    case Drop::Separators:
      return isSeparator(c) || c == ' ';
    case Drop::NonHex:
      return !isHex(c);
  }
  return false;
}
}  // namespace

// With Drop::Colons, "aa:bb-cc" becomes "AABB-CC"; with Drop::Separators it becomes "AABBCC".
std::string bare(std::string_view text, Drop drop) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!dropped(c, drop)) out += upper(c);
  return out;
}

// Group lengths are not checked, so "aabb.ccdd.eeff" and "aa:bb:cc:dd:ee:ff" both give
// "AABBCCDDEEFF".
std::string strictBare(std::string_view text) {
  std::string out;
  char last = 0;
  for (char c : text) {
    if (isSeparator(c)) {
      // One separator between digit groups; none at the ends or doubled.
      if (out.empty() || isSeparator(last)) return {};
    } else if (isHex(c)) {
      out += upper(c);
    } else {
      return {};
    }
    last = c;
  }
  // The loop cannot see that a separator was the final character, so a trailing one is caught
  // here.
  if (isSeparator(last) || out.size() != kDigits) return {};
  return out;
}

}  // namespace platform::mac
