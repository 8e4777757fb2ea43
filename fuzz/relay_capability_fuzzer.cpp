// The peer's capability command (reply to ours): any bytes of any length. Invariant: only a whole
// 1024-byte command with its state and flag set is taken, and its features are the fifth field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "libs/tunnel/relay_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t features = 0xDEADBEEF;
  const bool ok = rp_capcmd_features(size > 0 ? data : nullptr, size, &features);
  if (!ok) return 0;
  if (size < RP_PKT_FIXED) std::abort();
  uint32_t f[5];
  std::memcpy(f, data, sizeof f);
  if (f[2] != 1 || !(f[1] & 1) || features != f[4]) std::abort();
  return 0;
}
