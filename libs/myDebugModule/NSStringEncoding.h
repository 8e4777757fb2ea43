#pragma once
// Text operations that the device modules and the application share: the MD5 digest of a text,
// the byte-pair reversal of Bluetooth identifiers, standard Base64 and strict URL escaping. They
// are operations "of every text", so they live as free functions of namespace nsstring.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nsstring {

// MD5 of the text's UTF-8 bytes up to the first zero byte, as 32 lower-case hexadecimal digits.
std::string md5(std::string_view text);

// The text with the order of its two-character pairs reversed (characters inside a pair keep
// their order); none for an odd length or a text shorter than two characters.
std::optional<std::string> reverseby2(std::string_view text);

// A 32-digit identifier (with or without "-") with its bytes in reverse order, in the 8-4-4-4-12
// grouping. None for anything that is not 32 hexadecimal digits once the "-" are removed.
std::optional<std::string> uuidReverse(std::string_view text);

// Standard Base64 of all the bytes ("=" padding, no line breaks). The length argument is kept for
// callers that pass it; the data's own length always counts, so it can never read past the data.
std::string base64StringFromData(std::span<const uint8_t> data, size_t length = 0);
std::string base64StringFromData(std::string_view data, size_t length = 0);

// Every character except ASCII letters, digits and "-._~" becomes "%" and two upper-case
// hexadecimal digits per UTF-8 byte; this covers "!*'();:@&=+$,/?%#[] " and every non-ASCII text.
std::string urlEncode(std::string_view text);

// ASCII letters and digits and the given punctuation stay; every other byte of the UTF-8 text
// becomes "%" and two upper-case hexadecimal digits.
std::string percentEscape(std::string_view text, std::string_view keptPunctuation);

}  // namespace nsstring
