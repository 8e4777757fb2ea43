#include "NSStringCategories.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace nsstring {

std::string filteredMAC(std::string_view mac) {
  std::string out;
  out.reserve(mac.size());
  for (char c : mac) {
    if (c == ':') continue;
    out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

bool isNumber(std::string_view text) {
  int32_t i = 0;
  const auto len = static_cast<int32_t>(text.size());
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  while (i < len) {
    UChar32 c;
    U8_NEXT(p, i, len, c);
    if (c < 0 || !u_isdigit(c)) return false;
  }
  return true;
}

}  // namespace nsstring
