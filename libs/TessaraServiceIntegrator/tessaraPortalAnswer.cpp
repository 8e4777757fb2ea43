/*
 * Turns a sign-in answer into a kind and the values that go with it. read() checks the encoding,
 * decodes the percent-escapes, then picks the kind by the text's prefix and splits out the fields.
 * The kind starts as ApiError, so an answer that fails a check or matches no prefix keeps it.
 */
#include "tessaraPortalAnswer.h"

#include <vector>

#include "CloudHostRules.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool validUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Lead bytes C0 and C1 are refused because they could only spell ASCII in two bytes, and those
    // above F4 because they lie beyond the Unicode range. n is the number of continuation bytes
    // due.
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    if (c < 0x80) {
      n = 0;
    } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
      n = 1;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
    } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
      n = 3;
    } else {
      return false;
    }
    // The last continuation byte sits at i + n: a lone C3 gives 0 + 1 >= 1 and fails, while C3 A9
    // gives 1 >= 2 and goes on.
    if (n > 0 && i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// Empty pieces are kept, so "a,,b" gives three and an empty text gives one. The views point into
// text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(sep, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> tessaraPortalAnswer::percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // "%4" fails here (0 + 2 >= 2); "%41" passes and becomes 4 * 16 + 1 = 65, the letter A.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

tessaraPortalAnswer tessaraPortalAnswer::read(std::string_view received) {
  tessaraPortalAnswer a;
  if (!validUtf8(received)) return a;
  const std::optional<std::string> decoded = percentDecode(received);
  // Checked again because an escape such as %FF can bring in bytes the received text did not have.
  if (!decoded || !validUtf8(*decoded)) return a;
  const std::string_view text = *decoded;
  if (text.starts_with("success,")) {
    a.kind = Kind::Success;
    const auto lines = split(text, '\n');
    for (size_t i = 1; i < lines.size(); ++i)
      if (split(lines[i], ',').size() == 12) ++a.deviceLines;
  } else if (text.starts_with("redirect,")) {
    if (auto host = cloudhost::hostAfterSlashes(text)) {
      a.kind = Kind::Redirect;
      a.host = *host;
    }
  } else if (text.starts_with("msg,")) {
    a.kind = Kind::Message;
    const auto fields = split(text, ',');
    if (fields.size() >= 3) a.message = std::string(fields[2]);
  } else if (text.starts_with("fail,")) {
    a.kind = Kind::Fail;
    const auto fields = split(text, ',');
    // The prefix contains a comma, so there are at least two fields: "fail,Locked" gives "Locked",
    // and "fail," an empty message.
    a.message = std::string(fields.size() >= 2 ? fields[1] : text);
  } else if (text.starts_with("Invalid Account/Password")) {
    a.kind = Kind::AuthFail;
  }
  return a;
}
