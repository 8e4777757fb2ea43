#pragma once
// Small operations of every text: the MAC-address key, the digit test and the "stringValue" that
// parsers call on values that may be numbers or texts.
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace nsstring {

// Without ":" and in lower case: the key of every per-device store.
std::string filteredMAC(std::string_view mac);
// True when no character lies outside the decimal digits (of any script); an empty text is true.
// A text that is not UTF-8 is false.
bool isNumber(std::string_view text);
// A text is its own string value; a number gives its "%@" text.
inline std::string stringValue(std::string_view text) {
  return std::string(text);
}
inline std::string stringValue(const std::string& text) {
  return text;
}
inline std::string stringValue(const char* text) {
  return text ? text : "";
}
inline std::string stringValue(const platform::Value& v) {
  return platform::describe(v);
}

// Regular-expression test (ICU syntax): true when the pattern is found anywhere in the text. A
// pattern that begins with "^" and ends with "$" must cover the whole text, so a trailing line end
// fails it (ICU's "$" alone would still match before one). A pattern that does not compile, or a
// text that is not UTF-8, is false.
bool matchesPattern(std::string_view text, std::string_view pattern);

}  // namespace nsstring
