#pragma once
// Field readings shared by the local recording timeline and event records.
#include <cstdint>
#include <limits>
#include <string>

#include "platform/foundation/Value.h"

namespace lrrecord {

// The integer value of a field, clamped to 32 bits; 0 when absent.
inline int32_t int32Of(const platform::Value& params, const char* key) {
  auto it = params.find(key);
  if (it == params.end()) return 0;
  const int64_t v = platform::intValue(*it);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// "enable" is on only as the text "1".
inline bool enabled(const platform::Value& params) {
  auto it = params.find("enable");
  return it != params.end() && it->is_string() && it->get<std::string>() == "1";
}

inline std::string previewUrl(const platform::Value& params) {
  return "https://" + platform::stringValue(params, "ip") +
         "/localrecording/preimage?no=" + platform::stringValue(params, "tessara_id") +
         "&time=" + platform::stringValue(params, "start_time");
}

}  // namespace lrrecord
