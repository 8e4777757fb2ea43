#pragma once
// The update state of one device in the cloud recording cache walk; archived under named keys.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class deviceDBInfo {
 public:
  std::string tessaraID;      // the device number (the service's tessara id)
  bool isUpdating = false;    // updated in the current pass
  double lastUpdateTime = 0;  // not set by the update
  bool hasNewData = false;    // an update found rows the cache did not have
  std::string cnvrPlan;
  uint64_t cnvrContentVaildThru = 0;
  uint64_t cnvrPlanExpireTime = 0;
  uint64_t cnvrSpace = 0;
  uint64_t cnvrState = 0;

  platform::Value encode() const;
  void decode(const platform::Value& archive);
};
