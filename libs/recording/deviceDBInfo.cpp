/*
 * Converts a device's state to a dictionary and back, under the same keys both ways. Reading
 * accepts several number forms for the 64-bit fields, so they all pass through one helper.
 */
#include "deviceDBInfo.h"

namespace {

// Returns 0 for an absent key. A negative integer wraps: -1 reads as 18,446,744,073,709,551,615.
uint64_t unsigned64(const platform::Value& a, const char* key) {
  auto it = a.find(key);
  if (it == a.end()) return 0;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer()) return static_cast<uint64_t>(it->get<int64_t>());
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // The upper bound is 2 to the 64th; casting a double outside the range is undefined, so such
    // values, and NaN, which fails both comparisons, give 0.
    return d > 0 && d < 1.8446744073709552e19 ? static_cast<uint64_t>(d) : 0;
  }
  return static_cast<uint64_t>(platform::intValue(*it));
}

}  // namespace

// Flags are written as 1 or 0, and lastUpdateTime loses its fraction: 12.9 is stored as 12.
platform::Value deviceDBInfo::encode() const {
  return platform::Value{{"tessaraID", tessaraID},
                         {"cnvrPlan", cnvrPlan},
                         {"isUpdating", isUpdating ? 1 : 0},
                         {"lastUpdateTime", static_cast<int64_t>(lastUpdateTime)},
                         {"cnvrContentVaildThru", cnvrContentVaildThru},
                         {"cnvrPlanExpireTime", cnvrPlanExpireTime},
                         {"cnvrSpace", cnvrSpace},
                         {"cnvrState", cnvrState},
                         {"hasNewData", hasNewData ? 1 : 0}};
}

void deviceDBInfo::decode(const platform::Value& a) {
  if (!a.is_object()) return;
  tessaraID = platform::stringValue(a, "tessaraID");
  cnvrPlan = platform::stringValue(a, "cnvrPlan");
  // Without their keys, the two flags and lastUpdateTime keep their present values, while the
  // 64-bit fields below fall to 0.
  if (auto it = a.find("isUpdating"); it != a.end()) isUpdating = platform::boolValue(*it);
  if (auto it = a.find("hasNewData"); it != a.end()) hasNewData = platform::boolValue(*it);
  if (auto it = a.find("lastUpdateTime"); it != a.end()) lastUpdateTime = static_cast<double>(platform::intValue(*it));
  // The full 64 bits: values past 4,294,967,295 are kept, not wrapped.
  cnvrContentVaildThru = unsigned64(a, "cnvrContentVaildThru");
  cnvrPlanExpireTime = unsigned64(a, "cnvrPlanExpireTime");
  cnvrSpace = unsigned64(a, "cnvrSpace");
  cnvrState = unsigned64(a, "cnvrState");
}
