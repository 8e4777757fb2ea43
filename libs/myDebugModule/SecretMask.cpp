#include "SecretMask.h"

#include <algorithm>
#include <array>

namespace mydebug {

namespace {

// "18=" (a Wi-Fi key) and "Y=" (a device token) are secrets of the discovery protocol as well.
constexpr std::array<std::string_view, 10> kFieldKeys = {"X=", "P=", "7=", "8=", "11=", "14=", "U=", "C=", "18=", "Y="};

struct Secret {
  std::string_view name;
  bool header;  // with ":" the rest of the line is the value
};
// Longest names first, so "new_password" is not taken for "password" and "password" not for "pw".
constexpr std::array<Secret, 14> kSecrets = {{
    {"new_password", false},
    {"access_token", false},
    {"presharedkey", false},  // Wi-Fi keys of the camera's wireless and repeater forms
    {"decrypt_key", false},
    {"authorization", true},
    {"login_pass", false},
    {"passphrase", false},
    {"smtpPass1", false},
    {"password", false},
    {"auth_key", false},
    {"cookie", true},
    {"token", false},  // push tokens of the cloud's service list
    {"key1", false},
    {"pw", false},
}};

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool matchesAt(std::string_view text, size_t i, std::string_view name) {
  if (text.size() - i < name.size()) return false;
  for (size_t k = 0; k < name.size(); ++k)
    if (lower(text[i + k]) != lower(name[k])) return false;
  return true;
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

bool isLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// True when a field ("name=", "name:", "\"name\":") starts at i, after blanks.
bool fieldStartsAt(std::string_view text, size_t i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const bool quoted = i < text.size() && (text[i] == '"' || text[i] == '\'');
  if (quoted) ++i;
  const size_t nameStart = i;
  while (i < text.size() && isNameChar(text[i])) ++i;
  if (i == nameStart) return false;
  if (quoted) {
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
    ++i;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  return i < text.size() && (text[i] == '=' || text[i] == ':');
}

// The end of an unquoted value starting at i: the line end, or a separator that opens the next
// field. A separator followed by anything else is part of the value.
size_t unquotedValueEnd(std::string_view text, size_t i) {
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (isLineEnd(c)) return i;
    const bool separator = c == '&' || c == ';' || c == ',' || c == ' ' || c == '\t';
    if (separator && fieldStartsAt(text, i + 1)) return i;
    // The value of a JSON or XML member ends with its container.
    if ((c == '}' || c == ']') && i + 1 == text.size()) return i;
    if (c == '<' && i + 1 < text.size() && text[i + 1] == '/') return i;
  }
  return text.size();
}

// Finds a secret whose name stands at i and, if it is followed by its separator, the span of its
// value. Returns false when nothing is to be masked at i.
bool secretValueAt(std::string_view text, size_t i, size_t& valueStart, size_t& valueEnd) {
  // A name inside a longer word ("mypassword=") still counts; one that is only the tail of a
  // name that continues ("password_hint=") does not, which the separator check below ensures.
  for (const auto& s : kSecrets) {
    if (!matchesAt(text, i, s.name)) continue;
    size_t j = i + s.name.size();
    if (s.header && j < text.size() && text[j] == ':') {
      ++j;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
      valueStart = j;
      while (j < text.size() && !isLineEnd(text[j])) ++j;
      valueEnd = j;
      return true;
    }
    // Also the quoted key of JSON ("password":"...") and blanks around the separator.
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j >= text.size() || (text[j] != '=' && text[j] != ':')) continue;
    ++j;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j < text.size() && (text[j] == '"' || text[j] == '\'')) {
      const char quote = text[j];
      valueStart = ++j;
      while (j < text.size() && text[j] != quote) j += (text[j] == '\\' && j + 1 < text.size()) ? 2 : 1;
      valueEnd = std::min(j, text.size());
      return true;
    }
    valueStart = j;
    valueEnd = unquotedValueEnd(text, j);
    return true;
  }
  return false;
}

bool isFieldKeyAt(std::string_view text, size_t i) {
  const size_t eq = text.find('=', i);
  if (eq == std::string_view::npos || eq == i) return false;
  for (size_t k = i; k < eq; ++k)
    if (!isNameChar(text[k])) return false;
  return true;
}

std::string maskFields(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  size_t start = 0;
  while (true) {
    size_t end = text.find(';', start);
    std::string_view field = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    auto key =
        std::find_if(kFieldKeys.begin(), kFieldKeys.end(), [&](std::string_view k) { return field.starts_with(k); });
    if (key != kFieldKeys.end()) {
      out += *key;
      out += "XXX";
      // The value runs on over ";" until the next "key=" field: a ";" in a secret hides nothing.
      while (end != std::string_view::npos && !isFieldKeyAt(text, end + 1)) end = text.find(';', end + 1);
    } else {
      out += field;
    }
    if (end == std::string_view::npos) break;
    out += ';';
    start = end + 1;
  }
  return out;
}

std::string maskSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    size_t vs = 0, ve = 0;
    if (secretValueAt(text, i, vs, ve)) {
      out.append(text.substr(i, vs - i));
      out += "XXX";
      i = ve;
      continue;
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

}  // namespace

std::string removeSensitiveContent(std::string_view text) {
  return maskSecrets(maskFields(text));
}

}  // namespace mydebug
