/*
 * Text helpers for UTF-8 input: a normaliser for MAC addresses, a digit test and a
 * regular-expression test built on ICU. The two tests walk the text code point by code point and
 * give false at the first malformed sequence.
 */
#include "NSStringCategories.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace nsstring {

std::string filteredMAC(std::string_view mac) {
  std::string out;
  out.reserve(mac.size());
  for (char c : mac) {
    if (c == ':') continue;
    // Only ASCII letters change, whatever the locale: "AA:0B:1c" gives "aa0b1c".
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

namespace nsstring {

bool matchesPattern(std::string_view text, std::string_view pattern) {
  // Invalid UTF-8 would turn into U+FFFD and could match a pattern by accident.
  for (int32_t i = 0, n = static_cast<int32_t>(text.size()); i < n;) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
    if (c < 0) return false;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString p =
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(p, 0, status));
  if (U_FAILURE(status) || !compiled) return false;
  // The matcher refers to this string instead of copying it, so it has to be a named local that
  // outlives the matcher.
  const icu::UnicodeString t =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(t, status));
  if (U_FAILURE(status) || !matcher) return false;
  // A dollar sign after a backslash is a literal one, so "^a\$" is searched for and not matched
  // against the whole text.
  const bool anchored = pattern.size() >= 2 && pattern.front() == '^' && pattern.back() == '$' &&
                        (pattern.size() < 3 || pattern[pattern.size() - 2] != '\\');
  const bool found = anchored ? matcher->matches(status) : matcher->find(0, status);
  // Matching can fail at run time too, for example when ICU's backtracking stack overflows; that
  // counts as no match.
  return U_SUCCESS(status) && found;
}

}  // namespace nsstring
