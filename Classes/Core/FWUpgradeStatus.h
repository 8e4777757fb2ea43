#pragma once
// One device's firmware-upgrade progress as the device lists show it: filtered MAC, download
// percentage (-1 unknown, at most 100) and step (0/1 preparing, 2 downloading, 3 installing, other
// unknown).
#include <cstdint>
#include <string>

#include "platform/foundation/Value.h"

class FWUpgradeStatus {
 public:
  // The two values are read as integers, from numbers or decimal texts; the percentage is clamped.
  FWUpgradeStatus(std::string mac, const platform::Value& percentage, const platform::Value& step);
  const std::string& mac() const { return mac_; }
  int64_t percentage() const { return percentage_; }
  int64_t step() const { return step_; }

 private:
  std::string mac_;
  int64_t percentage_ = -1;
  int64_t step_ = -1;
};
