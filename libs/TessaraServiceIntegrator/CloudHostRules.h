#pragma once
// Reading what the cloud and its portal hand us about hosts and tokens: the query of the sign-in
// redirect, the host named after "//" in a portal answer, and the rule that decides whether such a
// host may receive the account's requests. Pure text work (no I/O), so the fuzz targets run it alone.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cloudhost {

// "host" or "host:port" is accepted when the host name is one of the trusted suffixes or ends with
// "." followed by one (compared without case), is made of letters, digits, "-" and "." only, and the
// port (if any) is a decimal number from 1 to 65535. Anything else (a path, a user part, blanks) is
// refused: such a host would receive the account's token.
bool isTrustedHost(std::string_view hostAndPort, const std::vector<std::string>& suffixes);

// The text after the first "//", trimmed of blanks, line ends and trailing "/"; none when there is
// no "//".
std::optional<std::string> hostAfterSlashes(std::string_view text);
std::string trim(std::string_view text);
std::string replaceAll(std::string text, std::string_view from, std::string_view to);

// Parts of a query split at every "&" and each at its first "=" (no "=": the whole part is the key
// and the value is empty). Values are kept as they stand.
std::vector<std::pair<std::string, std::string>> splitQuery(std::string_view query);

// What the Location of a sign-in answer carries. `valid` only when its query holds "access_token".
struct SignInRedirect {
  bool valid = false;
  std::optional<std::string> accessToken, reqRegion, targetSite, apiSite, emailVerified, accountExpired, tos;
};
// The query is the part after the first "?" up to any "#".
SignInRedirect parseSignInRedirect(std::string_view location);

}  // namespace cloudhost
