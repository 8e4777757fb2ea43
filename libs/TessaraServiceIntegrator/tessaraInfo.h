#pragma once
// A device's cloud registration information as it reports it over local discovery.
#include <optional>
#include <string>
#include <string_view>

#include "deviceWCPInfo.h"

class tessaraInfo {
 public:
  using Text = std::optional<std::string>;

  const Text& mac() const { return mac_; }
  const Text& model() const { return model_; }
  bool operated() const { return operated_; }
  bool reg() const { return reg_; }
  const Text& hostName() const { return hostName_; }
  const Text& deviceToken() const { return deviceToken_; }
  const Text& tessaraID() const { return tessaraID_; }
  // The token came from the device's own token field (not the password read back).
  bool hasDFP() const { return hasDFP_; }

  void setMac(std::optional<std::string_view> v) { mac_ = wcpRecordText(v); }
  void setModel(std::optional<std::string_view> v) { model_ = wcpRecordText(v); }
  void setOperated(bool v) { operated_ = v; }
  void setReg(bool v) { reg_ = v; }
  void setHostName(std::optional<std::string_view> v) { hostName_ = wcpRecordText(v); }
  void setDeviceToken(std::optional<std::string_view> v) { deviceToken_ = wcpRecordText(v); }
  void setTessaraID(std::optional<std::string_view> v) { tessaraID_ = wcpRecordText(v); }
  void setHasDFP(bool v) { hasDFP_ = v; }

 private:
  Text mac_, model_;
  bool operated_ = false, reg_ = false;
  Text hostName_, deviceToken_, tessaraID_;
  bool hasDFP_ = false;
};
