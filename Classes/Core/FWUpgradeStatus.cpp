/*
 * Builds one device's upgrade progress, holding the percentage within -1 to 100: 130 becomes 100.
 */
#include "FWUpgradeStatus.h"

#include <algorithm>

FWUpgradeStatus::FWUpgradeStatus(std::string mac, const platform::Value& percentage, const platform::Value& step)
    : mac_(std::move(mac)),
      percentage_(std::clamp<int64_t>(platform::intValue(percentage), -1, 100)),
      step_(platform::intValue(step)) {}
