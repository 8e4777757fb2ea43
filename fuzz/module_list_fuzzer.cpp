// libFuzzer target for the device module list built from a cloud entry's "ctrl_stats" and
// "module_info" texts. The input is the two texts separated by the first zero byte (no zero byte:
// no module information). Besides memory safety (ASan, UBSan) it checks that the result is always
// a list of module dictionaries, whatever the device and the cloud sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "libs/TessaraServiceIntegrator/tessaraDevice.h"

using platform::Value;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  const Value ctrlStats = input.substr(0, cut);
  const Value moduleInfo = cut == std::string::npos ? Value() : Value(input.substr(cut + 1));
  const Value list = tessaraDevice::moduleListFrom(ctrlStats, moduleInfo);
  if (!list.is_array()) std::abort();
  for (const Value& m : list) {
    if (!m.is_object() || !m.contains("isVMModule")) std::abort();
    // Every entry goes into the device dictionary and is printed as text by callers.
    (void)m.dump();
  }
  return 0;
}
