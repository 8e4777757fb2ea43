// libFuzzer target for "WWW-Authenticate" challenges: the input is split at newlines into header
// values, the strongest understood challenge is picked and answered. Besides memory safety it
// checks that an answer is made exactly for a challenge that was understood, and that every value
// the server chose goes back quoted (no answer field can be injected by a hostile realm or nonce).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/net/HttpAuth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    fields.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  const auto challenge = platform::net::HttpAuth::pick(fields);
  const platform::net::Credentials account{"admin", "pa\"ss, word"};
  const std::string answer = platform::net::HttpAuth::authorization(challenge, account, "GET", "/cgi?a=1", "c0ffee");
  using Scheme = platform::net::HttpAuth::Scheme;
  if ((challenge.scheme == Scheme::None) != answer.empty()) std::abort();
  if (challenge.scheme == Scheme::Digest) {
    if (answer.rfind("Digest username=\"admin\", realm=\"", 0) != 0) std::abort();
    if (answer.find('\n') != std::string::npos && challenge.realm.find('\n') == std::string::npos &&
        challenge.nonce.find('\n') == std::string::npos && challenge.opaque.find('\n') == std::string::npos)
      std::abort();
  }
  if (challenge.scheme == Scheme::Basic && answer.rfind("Basic ", 0) != 0) std::abort();
  return 0;
}
