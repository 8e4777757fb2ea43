// libFuzzer target for the portal's one-line sign-in answers: percent-decoding, the answer kinds,
// device lines and the redirect host. Every input must read as one kind, and a redirect's host must
// come back without surrounding blanks or line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libs/TessaraServiceIntegrator/tessaraPortalAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const tessaraPortalAnswer a = tessaraPortalAnswer::read(text);
  if (a.deviceLines < 0) std::abort();
  if (a.kind != tessaraPortalAnswer::Kind::Success && a.deviceLines != 0) std::abort();
  if (a.kind == tessaraPortalAnswer::Kind::Redirect && !a.host.empty()) {
    const char f = a.host.front(), b = a.host.back();
    if (f == ' ' || f == '\n' || f == '\r' || f == '\t' || b == ' ' || b == '\n' || b == '\r' || b == '\t')
      std::abort();
  }
  (void)tessaraPortalAnswer::percentDecode(text);
  return 0;
}
