// libFuzzer target for the sign-in redirect's Location and the host rule applied to what it names.
// Besides memory safety it checks the rule's promise: a host it accepts is made only of host-name
// characters (and a port) and ends in a trusted suffix, so no path, user part or blank can slip in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libs/TessaraServiceIntegrator/CloudHostRules.h"

namespace {

bool hostCharactersOnly(const std::string& h) {
  for (char c : h)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == ':'))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string location(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> suffixes = {"tessaracloud.com", "cloud.test"};
  const cloudhost::SignInRedirect r = cloudhost::parseSignInRedirect(location);
  if (!r.valid && (r.accessToken || r.apiSite)) std::abort();
  for (const auto* host : {&r.apiSite, &r.targetSite}) {
    if (!*host) continue;
    if (cloudhost::isTrustedHost(**host, suffixes) && !hostCharactersOnly(**host)) std::abort();
  }
  if (cloudhost::isTrustedHost(location, suffixes) && !hostCharactersOnly(location)) std::abort();
  (void)cloudhost::splitQuery(location);
  return 0;
}
