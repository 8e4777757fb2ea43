/*
 * Converts text for digests, identifiers, Base64 and URLs. Digests and Base64 are delegated to the
 * platform's crypto helpers; the identifier reversal first reduces its input to bare digits and
 * then uses the general pair reversal. Functions that can reject their input return an empty
 * optional, and nothing is shared between calls.
 */
#include "NSStringEncoding.h"

#include "platform/crypto/Base64.h"
#include "platform/crypto/Digest.h"

namespace nsstring {
namespace {

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string md5(std::string_view text) {
  // The digest is of the C string, so a zero byte ends the text.
  auto zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  return platform::crypto::toHex(platform::crypto::md5(text));
}

std::optional<std::string> reverseby2(std::string_view text) {
  if (text.size() < 2 || text.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  // Walks from the end in steps of two, so "A1B2C3" gives "C3B2A1". The even length checked above
  // makes i finish at exactly 0, without unsigned wrap-around.
  for (size_t i = text.size(); i >= 2; i -= 2) out.append(text.substr(i - 2, 2));
  return out;
}

std::optional<std::string> uuidReverse(std::string_view text) {
  std::string digits;
  digits.reserve(32);
  for (char c : text) {
    // Hyphens are skipped wherever they stand, so their grouping in the input is not checked.
    if (c == '-') continue;
    if (!isHexDigit(c)) return std::nullopt;
    digits.push_back(c);
  }
  if (digits.size() != 32) return std::nullopt;
  auto reversed = reverseby2(digits);
  if (!reversed) return std::nullopt;
  // Inserting at 8, 13, 18 and 23 of the growing text gives the 8-4-4-4-12 grouping.
  for (size_t pos : {8u, 13u, 18u, 23u}) reversed->insert(pos, 1, '-');
  return reversed;
}

std::string base64StringFromData(std::span<const uint8_t> data, size_t /*length*/) {
  return platform::crypto::base64Encode(data);
}

std::string base64StringFromData(std::string_view data, size_t /*length*/) {
  return platform::crypto::base64Encode(data);
}

std::string percentEscape(std::string_view text, std::string_view keptPunctuation) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // As a signed char, a byte such as 0xC3 would be negative and its shift would index outside
    // kDigits; unsigned, it gives "%C3".
    auto c = static_cast<unsigned char>(ch);
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    // The ASCII bound keeps bytes of a multi-byte character escaped even if the kept punctuation
    // contains the same byte.
    if (alnum || (c < 0x80 && keptPunctuation.find(ch) != std::string_view::npos)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 0x0f]);
    }
  }
  return out;
}

std::string urlEncode(std::string_view text) {
  return percentEscape(text, "-._~");
}

}  // namespace nsstring
