#pragma once
// Firmware-upgrade, Wi-Fi and reboot progress per device, kept in the user defaults so that it
// survives a restart: whether a device is busy, whether its time ran out, how long it has left, and
// what the cloud service's device answers mean for it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FWUpgradeStatus.h"
#include "Handlers.h"
#include "platform/foundation/Value.h"

class DeviceProgressHandlerDelegate {
 public:
  virtual ~DeviceProgressHandlerDelegate() = default;
};

class DeviceProgressHandler : public HubHandler<DeviceProgressHandler, DeviceProgressHandlerDelegate> {
 public:
  // Progress kinds.
  enum Kind : int64_t { kFirmware = 0, kWireless = 1, kReboot = 2 };
  static constexpr double kFirmwareTimeout = 900, kWirelessTimeout = 330;

  // Empties the firmware and Wi-Fi lists (reboots run out on their own).
  void removeAllDevices();
  int removeAllCount() const { return removeAllCount_; }

  // ---- progress road ----
  platform::Value getProgressingDevices(int64_t kind) const;
  void setDeviceIsProgressing(int64_t kind, bool progressing, const platform::Value& device,
                              const platform::Value& info = nullptr);
  bool isDeviceProgressingWithMac(int64_t kind, const std::string& mac) const;
  bool isDeviceProgressingWithTessaraNo(int64_t kind, const std::string& number) const;
  bool isDeviceProgressingTimeout(int64_t kind, const std::string& number);
  // [remaining, total] seconds; ["0", total] once the time ran out (the entry is then removed).
  std::optional<platform::Value> getRemainProgressTime(int64_t kind, const std::string& number);
  // 0 done, 1 still running, 2 failed.
  int64_t getDeviceProgressStatus(int64_t kind, const platform::Value& device);
  FWUpgradeStatus getFWProgressStatusWithDevice(const platform::Value& device) const;
  // Wall-clock seconds; tests put their own clock here.
  void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
  double now() const;

 private:
  static const char* listKey(int64_t kind);
  // The kind's time-out for an entry; none for kinds without one.
  static std::optional<double> timeoutFor(int64_t kind, const platform::Value& entry);
  void storeList(const char* key, platform::Value list);

  int removeAllCount_ = 0;
  std::function<double()> clock_;
};
