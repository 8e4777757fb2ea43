/*
 * Decides whether a host with an optional port falls under one of the caller's suffixes, and takes
 * apart the Location of a sign-in redirect. Parsing and judging are separate steps:
 * parseSignInRedirect copies query values as they stand, neither percent-decoded nor checked, so a
 * caller that wants a named host held to the suffix rule must pass it to isTrustedHost itself.
 * Nothing is kept between calls.
 */
#include "CloudHostRules.h"

#include <cctype>

namespace cloudhost {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (suffix.size() > text.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  // The casts matter because tolower is undefined for a negative char, which bytes above 127 can
  // be.
  for (size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

bool validHostName(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
  char previous = 0;
  for (char c : host) {
    const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    if (!ok || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

bool validPort(std::string_view port) {
  // Five digits at most keep value within 99999, so the sum cannot overflow before the range
  // check.
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

}  // namespace

bool isTrustedHost(std::string_view hostAndPort, const std::vector<std::string>& suffixes) {
  std::string_view host = hostAndPort;
  const size_t colon = hostAndPort.find(':');
  if (colon != std::string_view::npos) {
    // All text after the first colon must be the port, so "a.test:" and "a.test:80:90" are both
    // refused.
    if (!validPort(hostAndPort.substr(colon + 1))) return false;
    host = hostAndPort.substr(0, colon);
  }
  if (!validHostName(host)) return false;
  for (const std::string& suffix : suffixes) {
    // An empty suffix would otherwise match any host that ends in a dot.
    if (suffix.empty()) continue;
    if (host.size() == suffix.size() && endsWithNoCase(host, suffix)) return true;
    // The dot keeps the match on a label boundary: for "cloud.test", "eu.cloud.test" has '.' at
    // index 13 - 10 - 1 = 2 and passes, while "mycloud.test" has 'y' at index 1 and fails.
    if (host.size() > suffix.size() + 1 && endsWithNoCase(host, suffix) && host[host.size() - suffix.size() - 1] == '.')
      return true;
  }
  return false;
}

std::string trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Text without "//" gives none, but "//" with nothing after it gives an empty string, so callers
// must tell the two apart.
std::optional<std::string> hostAfterSlashes(std::string_view text) {
  const size_t at = text.find("//");
  if (at == std::string_view::npos) return std::nullopt;
  std::string host = trim(text.substr(at + 2));
  // "https://host/" names the host all the same; a path after it still makes it no host.
  while (!host.empty() && host.back() == '/') host.pop_back();
  // What stood before those slashes may itself end in blanks or a line end.
  return trim(host);
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern is found at every position, so the loop would never end.
  if (from.empty()) return text;
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Skipping the inserted text keeps a replacement that contains the pattern from being replaced
    // again.
    at += to.size();
  }
  return text;
}

std::vector<std::pair<std::string, std::string>> splitQuery(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> parts;
  size_t start = 0;
  // With <= an empty query or a trailing '&' still yields a last empty pair: "a=1&" gives ("a",
  // "1") and ("", "").
  while (start <= query.size()) {
    const size_t amp = query.find('&', start);
    const std::string_view part =
        query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    // Only the first '=' separates, so "k=a=b" keeps "a=b" as its value.
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      parts.emplace_back(std::string(part), std::string());
    } else {
      parts.emplace_back(std::string(part.substr(0, eq)), std::string(part.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return parts;
}

SignInRedirect parseSignInRedirect(std::string_view location) {
  SignInRedirect out;
  const size_t q = location.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view query = location.substr(q + 1);
  const size_t hash = query.find('#');
  if (hash != std::string_view::npos) query = query.substr(0, hash);
  if (query.find("access_token") == std::string_view::npos) return out;
  out.valid = true;
  // A repeated key overwrites the earlier value, and a key without '=' sets its field to an empty
  // string rather than leaving it unset.
  for (auto& [key, value] : splitQuery(query)) {
    if (key == "access_token") {
      out.accessToken = value;
    } else if (key == "req_region") {
      out.reqRegion = value;
    } else if (key == "target_site") {
      out.targetSite = value;
    } else if (key == "api_site") {
      out.apiSite = value;
    } else if (key == "email_verified") {
      out.emailVerified = value;
    } else if (key == "account_expired") {
      out.accountExpired = value;
    } else if (key == "tos") {
      out.tos = value;
    }
  }
  return out;
}

}  // namespace cloudhost
