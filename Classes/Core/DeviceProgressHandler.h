#pragma once
// Firmware-upgrade, Wi-Fi and reboot progress per device. Its operations come with the progress
// road; the hub core only makes it and empties it at sign-out.
#include <string>
#include <vector>

#include "Handlers.h"

class DeviceProgressHandlerDelegate {
 public:
  virtual ~DeviceProgressHandlerDelegate() = default;
};

class DeviceProgressHandler : public HubHandler<DeviceProgressHandler, DeviceProgressHandlerDelegate> {
 public:
  void removeAllDevices() { ++removeAllCount_; }
  int removeAllCount() const { return removeAllCount_; }

 private:
  int removeAllCount_ = 0;
};
