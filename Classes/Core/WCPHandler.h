#pragma once
// The hub's local discovery adapter. The hub core uses only its current-device state and its
// password cache; discovery itself comes with its road.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Handlers.h"

class WCPHandlerDelegate {
 public:
  virtual ~WCPHandlerDelegate() = default;
};

class WCPHandler : public HubHandler<WCPHandler, WCPHandlerDelegate> {
 public:
  // The cloud information of the device being set up (its number and model).
  struct TessaraInfo {
    std::string tessaraID;
    std::string model;
  };

  // Forgets the current device and its cloud information.
  void clearLocalDevice();
  const std::optional<TessaraInfo>& currWCPDeviceTessaraInfo() const { return currInfo_; }
  void setCurrWCPDeviceTessaraInfo(std::optional<TessaraInfo> info) { currInfo_ = std::move(info); }
  const std::string& currWCPDeviceMac() const { return currMac_; }
  void setCurrWCPDeviceMac(std::string mac) { currMac_ = std::move(mac); }

  // Password store by location (0: the in-memory cache), keyed by filtered MAC.
  void saveDevicePassword(const std::string& mac, const std::string& password, int location);
  std::optional<std::string> devicePassword(const std::string& mac, int location) const;
  void removePasswordInLocation(int location, const std::vector<std::string>& macs);

 private:
  std::optional<TessaraInfo> currInfo_;
  std::string currMac_;
  std::map<int, std::map<std::string, std::string>> passwords_;
};
