// The index a time-zone table lists a zone id under, read straight from the table: what the
// phone-zone lookup and the camera must agree with. -1 when no entry lists the zone.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

namespace camerasettings_test {

inline int64_t tableIndexOfZone(const platform::Value& groups, const std::string& zone) {
  for (const auto& g : groups)
    for (const auto& e : g.at("Country"))
      for (const auto& z : e.at("Zones"))
        if (z == zone) return platform::intValue(e.at("Index"));
  return -1;
}

}  // namespace camerasettings_test
