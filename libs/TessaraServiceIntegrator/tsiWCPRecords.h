#pragma once
// The integrator's own copies of what the local discovery controller reports: a discovered device,
// a device's cloud state, its network settings and an access point it sees. The discovery handler
// and the setup pages get these, never the controller's records, so the controller can change or go
// without the screens holding on to it. Each is built by initWithObj from the controller's record of
// the same kind and is none when a text the record needs is missing. Plain holders; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libs/tessaraWCPModule/WCPRecords.h"

// One device that answered a discovery, with what the feature file says of its model.
class tsiDeviceWCPInfo {
 public:
  // None when mac, model, name, ip or agentVer is missing.
  static std::shared_ptr<tsiDeviceWCPInfo> initWithObj(const deviceWCPInfo& src);

  const std::string& mac() const { return mac_; }
  const std::string& model() const { return model_; }
  const std::string& name() const { return name_; }
  const std::string& ip() const { return ip_; }
  bool reg() const { return reg_; }
  uint64_t netMode() const { return netMode_; }
  uint64_t connMode() const { return connMode_; }
  const std::string& agentVer() const { return agentVer_; }
  // Absent when the device did not report them.
  const std::optional<std::string>& fwVer() const { return fwVer_; }
  const std::optional<std::string>& hwVer() const { return hwVer_; }
  float wcpVer() const { return wcpVer_; }
  bool hasPW() const { return hasPW_; }
  const std::string& group() const { return group_; }
  const std::string& image() const { return image_; }
  const std::vector<std::string>& feature() const { return feature_; }
  const std::vector<std::string>& deviceFeature() const { return deviceFeature_; }
  const std::vector<std::string>& openApp() const { return openApp_; }

  // Filled by the discovery facade after the copy; none stores an empty text or list.
  void setGroup(std::optional<std::string_view> v) { group_ = std::string(v.value_or("")); }
  void setImage(std::optional<std::string_view> v) { image_ = std::string(v.value_or("")); }
  void setFeature(std::optional<std::vector<std::string>> v) { feature_ = std::move(v).value_or(Texts{}); }
  void setDeviceFeature(std::optional<std::vector<std::string>> v) { deviceFeature_ = std::move(v).value_or(Texts{}); }
  void setOpenApp(std::optional<std::vector<std::string>> v) { openApp_ = std::move(v).value_or(Texts{}); }

 private:
  using Texts = std::vector<std::string>;
  std::string mac_, model_, name_, ip_;
  bool reg_ = false;
  uint64_t netMode_ = 0, connMode_ = 0;
  std::string agentVer_;
  std::optional<std::string> fwVer_, hwVer_;
  float wcpVer_ = 0;
  bool hasPW_ = false;
  std::string group_, image_;
  Texts feature_, deviceFeature_, openApp_;
};

// A device's cloud state (token request).
class tsiTessaraInfo {
 public:
  // None when mac or model is missing.
  static std::shared_ptr<tsiTessaraInfo> initWithObj(const tessaraInfo& src);

  const std::string& mac() const { return mac_; }
  const std::string& model() const { return model_; }
  bool operated() const { return operated_; }
  bool reg() const { return reg_; }
  // "" when the device reported none.
  const std::string& hostName() const { return hostName_; }
  const std::string& deviceToken() const { return deviceToken_; }
  const std::string& tessaraID() const { return tessaraID_; }
  bool hasDFP() const { return hasDFP_; }

 private:
  std::string mac_, model_;
  bool operated_ = false, reg_ = false;
  std::string hostName_, deviceToken_, tessaraID_;
  bool hasDFP_ = false;
};

// A device's network settings. The setup pages edit the writable fields and hand the record back
// for a network change; the identity and the addresses in use stay as read.
class tsiDeviceNetInfo {
 public:
  // None when any of the sixteen texts is missing.
  static std::shared_ptr<tsiDeviceNetInfo> initWithObj(const deviceNetInfo& src);

  const std::string& mac() const { return mac_; }
  const std::string& model() const { return model_; }
  bool operated() const { return operated_; }
  bool dhcp() const { return dhcp_; }
  const std::string& staticIP() const { return staticIP_; }
  const std::string& staticNetmask() const { return staticNetmask_; }
  const std::string& staticGateway() const { return staticGateway_; }
  const std::string& firDNS() const { return firDNS_; }
  const std::string& secDNS() const { return secDNS_; }
  bool pppoe() const { return pppoe_; }
  const std::string& pppoeUser() const { return pppoeUser_; }
  const std::string& pppoePw() const { return pppoePw_; }
  bool wireless() const { return wireless_; }
  uint64_t wirelessMode() const { return wirelessMode_; }
  const std::string& ssid() const { return ssid_; }
  uint64_t wirelessSecuType() const { return wirelessSecuType_; }
  uint64_t wirelessEncType() const { return wirelessEncType_; }
  const std::string& wirelessEncKey() const { return wirelessEncKey_; }
  const std::string& curIP() const { return curIP_; }
  const std::string& curNetmask() const { return curNetmask_; }
  const std::string& curGateway() const { return curGateway_; }
  const std::string& curFirDNS() const { return curFirDNS_; }
  const std::string& curSecDNS() const { return curSecDNS_; }
  uint64_t httpPort() const { return httpPort_; }
  uint64_t httpsPort() const { return httpsPort_; }

  void setDhcp(bool v) { dhcp_ = v; }
  void setStaticIP(std::string v) { staticIP_ = std::move(v); }
  void setStaticNetmask(std::string v) { staticNetmask_ = std::move(v); }
  void setStaticGateway(std::string v) { staticGateway_ = std::move(v); }
  void setFirDNS(std::string v) { firDNS_ = std::move(v); }
  void setSecDNS(std::string v) { secDNS_ = std::move(v); }
  void setPppoe(bool v) { pppoe_ = v; }
  void setPppoeUser(std::string v) { pppoeUser_ = std::move(v); }
  void setPppoePw(std::string v) { pppoePw_ = std::move(v); }
  void setWireless(bool v) { wireless_ = v; }
  void setWirelessMode(uint64_t v) { wirelessMode_ = v; }
  void setSsid(std::string v) { ssid_ = std::move(v); }
  void setWirelessSecuType(uint64_t v) { wirelessSecuType_ = v; }
  void setWirelessEncType(uint64_t v) { wirelessEncType_ = v; }
  void setWirelessEncKey(std::string v) { wirelessEncKey_ = std::move(v); }

 private:
  std::string mac_, model_;
  bool operated_ = false, dhcp_ = false;
  std::string staticIP_, staticNetmask_, staticGateway_, firDNS_, secDNS_;
  bool pppoe_ = false;
  std::string pppoeUser_, pppoePw_;
  bool wireless_ = false;
  uint64_t wirelessMode_ = 0;
  std::string ssid_;
  uint64_t wirelessSecuType_ = 0, wirelessEncType_ = 0;
  std::string wirelessEncKey_;
  std::string curIP_, curNetmask_, curGateway_, curFirDNS_, curSecDNS_;
  uint64_t httpPort_ = 0, httpsPort_ = 0;
};

// One access point a device (or a camera) sees.
class tsiAPInfo {
 public:
  // None when the SSID is missing.
  static std::shared_ptr<tsiAPInfo> initWithObj(const wirelessAPInfo& src);
  static std::shared_ptr<tsiAPInfo> initWithParam(std::optional<std::string_view> ssid, uint64_t wirelessMode,
                                                  uint64_t wirelessSecuType, uint64_t wirelessEncType,
                                                  uint64_t wirelessSignal);

  const std::string& ssid() const { return ssid_; }
  uint64_t wirelessMode() const { return wirelessMode_; }
  uint64_t wirelessSecuType() const { return wirelessSecuType_; }
  uint64_t wirelessEncType() const { return wirelessEncType_; }
  uint64_t wirelessSignal() const { return wirelessSignal_; }

 private:
  std::string ssid_;
  uint64_t wirelessMode_ = 0, wirelessSecuType_ = 0, wirelessEncType_ = 0, wirelessSignal_ = 0;
};
