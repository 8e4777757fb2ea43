/*
 * Turns a launch URL into one launch record, and builds the enciphered values such a URL carries.
 * Reading goes from URLParser, which cuts the query into pieces, to decrypt, which decodes,
 * deciphers and splits a value, and then to percentUnescape for the single fields; decodeLaunchURL
 * runs these steps and reports the first check that fails. encrypt takes the same road backwards,
 * so both directions must agree on separator, escaping and key derivation.
 */
#include "TessaraLauncher.h"

#include "libs/myDebugModule/NSStringEncoding.h"
#include "platform/crypto/Aes.h"
#include "platform/crypto/Base64.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Utf8.h"

void URLParser::initWithURLString(std::string_view url) {
  // Clearing first lets one parser be used again; a URL without "?" then leaves no pieces. From
  // "x?a=1&&b=2" come "a=1" and "b=2", the empty piece between them being skipped.
  variables_.clear();
  const size_t q = url.find('?');
  if (q == std::string_view::npos) return;
  size_t pos = q + 1;
  while (pos < url.size()) {
    // "&" and "?" only separate pieces.
    while (pos < url.size() && (url[pos] == '&' || url[pos] == '?')) ++pos;
    if (pos >= url.size()) break;
    size_t end = url.find('&', pos);
    if (end == std::string_view::npos) end = url.size();
    variables_.emplace_back(url.substr(pos, end - pos));
    pos = end;
  }
}

std::optional<std::string> URLParser::valueForVariable(std::string_view name) const {
  for (const auto& piece : variables_) {
    // At least one character must follow the "=": for "arg", the piece "arg=" has 4 characters and
    // is passed over, while "arg=x" has 5 and yields "x".
    if (piece.size() <= name.size() + 1) continue;
    // Testing for "=" right behind the name keeps "arg2=..." from answering a search for "arg".
    if (piece.compare(0, name.size(), name) != 0 || piece[name.size()] != '=') continue;
    return piece.substr(name.size() + 1);
  }
  return std::nullopt;
}

namespace launchargs {
namespace {

constexpr size_t kArgFields = 3;
constexpr size_t kArg2Fields = 5;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty fields are kept so that positions stay fixed: "a;;b" gives "a", "" and "b", and an empty
// text gives one empty field.
std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t semi = text.find(';', start);
    if (semi == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, semi - start));
    start = semi + 1;
  }
}

}  // namespace

const char* describe(LaunchError e) {
  switch (e) {
    case LaunchError::None:
      return "none";
    case LaunchError::MissingValue:
      return "a launch value is missing";
    case LaunchError::BadCipher:
      return "a launch value does not decipher";
    case LaunchError::BadText:
      return "a launch value is not text";
    case LaunchError::TooFewFields:
      return "a launch value has too few fields";
    case LaunchError::BadEscape:
      return "a launch field is badly escaped";
  }
  return "unknown";
}

std::string launchKey() {
  return platform::settingString("launch", "launchKey");
}

// The platform's URL escaping, which leaves ";" (the field separator) and the other reserved
// characters as they are.
std::string percentEscape(std::string_view text) {
  return nsstring::percentEscape(text, "!$&'()*+,-./:;=?@_~");
}

std::optional<std::string> percentUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must lie inside the text: "%4" ends too early and fails, while "%41" gives 4 *
    // 16 + 1 = 65, the letter "A".
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Checked on the whole result, since one character may span several escapes, as in "%C3%A9".
  if (!platform::isValidUtf8(out)) return std::nullopt;
  return out;
}

std::optional<std::string> encrypt(const std::vector<std::string>& fields, const std::string& key) {
  if (fields.empty()) return std::nullopt;
  std::string joined;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) joined.push_back(';');
    joined += percentEscape(fields[i]);
  }
  const auto k = platform::crypto::aes256KeyFromPassphrase(key);
  auto cipher = platform::crypto::aes256CbcEncrypt(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(joined.data()), joined.size()), k);
  if (!cipher) return std::nullopt;
  return platform::crypto::base64Encode(*cipher);
}

std::optional<std::vector<std::string>> decrypt(std::string_view base64, const std::string& key) {
  const auto data = platform::crypto::base64DecodeLenient(base64);
  if (data.empty()) return std::nullopt;
  const auto k = platform::crypto::aes256KeyFromPassphrase(key);
  auto plain = platform::crypto::aes256CbcDecrypt(data, k);
  if (!plain) return std::nullopt;
  std::string text(plain->begin(), plain->end());
  if (!platform::isValidUtf8(text)) return std::nullopt;
  return splitFields(text);
}

std::optional<TessaraLauncher> decodeLaunchURL(std::string_view url, const std::string& key, LaunchError* error) {
  auto fail = [error](LaunchError e) -> std::optional<TessaraLauncher> {
    if (error) *error = e;
    return std::nullopt;
  };
  if (error) *error = LaunchError::None;
  URLParser parser(url);
  const auto arg = parser.valueForVariable("arg");
  const auto arg2 = parser.valueForVariable("arg2");
  if (!arg || !arg2) return fail(LaunchError::MissingValue);
  const auto first = decrypt(*arg, key);
  const auto second = decrypt(*arg2, key);
  if (!first || !second) return fail(LaunchError::BadCipher);
  // Surplus fields are accepted and dropped; only the first three and the first five are copied
  // below.
  if (first->size() < kArgFields || second->size() < kArg2Fields) return fail(LaunchError::TooFewFields);
  std::vector<std::string> f;
  for (size_t i = 0; i < kArgFields; ++i) f.push_back((*first)[i]);
  for (size_t i = 0; i < kArg2Fields; ++i) f.push_back((*second)[i]);
  // Unescaping has to follow the split: an escaped ";" ("%3B") inside a field then cannot shift
  // the fields behind it.
  for (auto& field : f) {
    auto plain = percentUnescape(field);
    if (!plain) return fail(LaunchError::BadEscape);
    field = std::move(*plain);
  }
  return TessaraLauncher(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
}

}  // namespace launchargs
