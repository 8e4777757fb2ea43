#pragma once
// The portal's one-line text answers to a form sign-in, read into what the sign-in client does
// next. Pure text work, so the fuzz target runs it alone.
#include <optional>
#include <string>
#include <string_view>

struct tessaraPortalAnswer {
  enum class Kind { Success, Redirect, Message, Fail, AuthFail, ApiError };
  Kind kind = Kind::ApiError;
  int deviceLines = 0;                 // Success: lines after the first with exactly 12 fields
  std::string host;                    // Redirect: the trimmed text after the first "//"
  std::optional<std::string> message;  // Message (third field), Fail (second field or whole text)

  // The answer as received: its percent-escapes are decoded first; a text with a broken escape
  // (or not UTF-8 after decoding) reads as an API error.
  static tessaraPortalAnswer read(std::string_view received);
  // "%XX" sequences decoded; none for a "%" not followed by two hexadecimal digits.
  static std::optional<std::string> percentDecode(std::string_view text);
};
