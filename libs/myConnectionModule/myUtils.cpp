/*
 * Validates relay identifiers, hosts and ports. Both identifier checks pass one shared pattern to
 * the ICU matcher, while the host check asks the system resolver and the port check is a plain
 * range test. No state is kept between calls, and bad input or a failed look-up gives false.
 */
#include "myUtils.h"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "myDebugPrint.h"

namespace {
constexpr uint64_t kTraceBitMyUtils = 0x800;
constexpr const char* kRelayIdPattern = "^([0-9A-Fa-f]{9,})$";
}  // namespace

bool myUtils::regexMatch(const std::optional<std::string>& text, const std::optional<std::string>& regex) {
  myDebugPrint(kTraceBitMyUtils, "%s text=%s, regex=%s\n", "regexMatch", text ? text->c_str() : "(null)",
               regex ? regex->c_str() : "(null)");
  if (!text || !regex || regex->empty()) return false;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(*regex), 0, status));
  if (U_FAILURE(status) || !pattern) return false;
  const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(*text);
  // The ICU matcher refers to the subject instead of copying it, so the subject must be a named
  // object that outlives the matcher; a temporary would dangle.
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
  if (U_FAILURE(status) || !matcher) return false;
  // matches() accepts only if the whole subject fits, so a pattern without anchors, such as
  // "[0-9]+", still rejects "12a".
  const bool match = matcher->matches(status) && U_SUCCESS(status);
  myDebugPrint(kTraceBitMyUtils, "\tMatch=%s\n", match ? "YES" : "NO");
  return match;
}

bool myUtils::isTessaraBID(const std::optional<std::string>& text) {
  myDebugPrint(kTraceBitMyUtils, "%s %s\n", "isTessaraBID", text ? text->c_str() : "(null)");
  return regexMatch(text, std::string(kRelayIdPattern));
}

bool myUtils::isTessaraDID(const std::optional<std::string>& text) {
  myDebugPrint(kTraceBitMyUtils, "%s %s\n", "isTessaraDID", text ? text->c_str() : "(null)");
  return regexMatch(text, std::string(kRelayIdPattern));
}

bool myUtils::isValidIP(const std::optional<std::string>& host) {
  myDebugPrint(kTraceBitMyUtils, "%s %s\n", "isValidIP", host ? host->c_str() : "(null)");
  if (!host || host->empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  // No numeric-only flag is set, so a host name can trigger a DNS query and block the calling
  // thread until it is answered.
  const int rc = ::getaddrinfo(host->c_str(), "http", &hints, &res);
  const bool found = rc == 0 && res != nullptr;
  if (res) ::freeaddrinfo(res);
  return found;
}

bool myUtils::isValidPort(uint64_t port) {
  myDebugPrint(kTraceBitMyUtils, "%s %u\n", "isValidPort", static_cast<unsigned>(port));
  return port >= 1 && port <= 65535;
}
