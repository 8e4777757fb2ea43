#pragma once
// The four records the discovery module hands to its delegate: a discovered device, a device's
// cloud registration state, its network settings, and one access point it sees. String properties
// are absent until set; a string setter given none stores "" so a set property is never absent.
// The integrator copies every field into records of its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using WCPString = std::optional<std::string>;

#define WCP_STRING_PROPERTY(name, Setter)          \
 public:                                           \
  const WCPString& name() const {                  \
    return name##_;                                \
  }                                                \
  void Setter(std::optional<std::string_view> v) { \
    name##_ = std::string(v.value_or(""));         \
  }                                                \
                                                   \
 private:                                          \
  WCPString name##_;

#define WCP_VALUE_PROPERTY(type, name, Setter, init) \
 public:                                             \
  type name() const {                                \
    return name##_;                                  \
  }                                                  \
  void Setter(type v) {                              \
    name##_ = v;                                     \
  }                                                  \
                                                     \
 private:                                            \
  type name##_ = init;

// One device that answered a discovery.
class deviceWCPInfo {
  WCP_STRING_PROPERTY(mac, setMac)  // "M=": six two-digit hex groups with colons
  WCP_STRING_PROPERTY(model, setModel)
  WCP_STRING_PROPERTY(name, setName)  // decoded from Base64
  WCP_STRING_PROPERTY(ip, setIp)
  WCP_VALUE_PROPERTY(bool, reg, setReg, false)
  WCP_VALUE_PROPERTY(uint64_t, netMode, setNetMode, 0)    // 0: DHCP
  WCP_VALUE_PROPERTY(uint64_t, connMode, setConnMode, 0)  // 0 DHCP, 2 fixed address
  WCP_STRING_PROPERTY(agentVer, setAgentVer)
  WCP_VALUE_PROPERTY(float, wcpVer, setWcpVer, 0.0f)  // protocol version; below 2 is an old device
  WCP_VALUE_PROPERTY(int64_t, hasPW, setHasPW, -1)    // -1 unknown, 0 no admin password, 1 set
  WCP_STRING_PROPERTY(fwVer, setFwVer)
  WCP_STRING_PROPERTY(hwVer, setHwVer)
};

// A device's cloud registration information (reply "2").
class tessaraInfo {
  WCP_STRING_PROPERTY(mac, setMac)
  WCP_STRING_PROPERTY(model, setModel)
  WCP_VALUE_PROPERTY(bool, operated, setOperated, false)
  WCP_VALUE_PROPERTY(bool, reg, setReg, false)
  WCP_STRING_PROPERTY(hostName, setHostName)
  WCP_STRING_PROPERTY(deviceToken, setDeviceToken)  // a secret: binds the device to an account
  WCP_STRING_PROPERTY(tessaraID, setTessaraID)      // eight digits, or ""
  WCP_VALUE_PROPERTY(bool, hasDFP, setHasDFP, false)
};

// A device's network settings, read from it or to be written to it (reply and request "3").
class deviceNetInfo {
  WCP_STRING_PROPERTY(mac, setMac)
  WCP_STRING_PROPERTY(model, setModel)
  WCP_VALUE_PROPERTY(bool, operated, setOperated, false)
  WCP_VALUE_PROPERTY(bool, dhcp, setDhcp, false)
  WCP_STRING_PROPERTY(staticIP, setStaticIP)
  WCP_STRING_PROPERTY(staticNetmask, setStaticNetmask)
  WCP_STRING_PROPERTY(staticGateway, setStaticGateway)
  WCP_STRING_PROPERTY(firDNS, setFirDNS)
  WCP_STRING_PROPERTY(secDNS, setSecDNS)
  WCP_VALUE_PROPERTY(bool, pppoe, setPppoe, false)
  WCP_STRING_PROPERTY(pppoeUser, setPppoeUser)
  WCP_STRING_PROPERTY(pppoePw, setPppoePw)
  WCP_VALUE_PROPERTY(bool, wireless, setWireless, false)
  WCP_VALUE_PROPERTY(uint64_t, wirelessMode, setWirelessMode, 0)
  WCP_STRING_PROPERTY(ssid, setSsid)
  WCP_VALUE_PROPERTY(uint64_t, wirelessSecuType, setWirelessSecuType, 0)
  WCP_VALUE_PROPERTY(uint64_t, wirelessEncType, setWirelessEncType, 0)
  WCP_STRING_PROPERTY(wirelessEncKey, setWirelessEncKey)
  WCP_STRING_PROPERTY(curIP, setCurIP)
  WCP_STRING_PROPERTY(curNetmask, setCurNetmask)
  WCP_STRING_PROPERTY(curGateway, setCurGateway)
  WCP_STRING_PROPERTY(curFirDNS, setCurFirDNS)
  WCP_STRING_PROPERTY(curSecDNS, setCurSecDNS)
  WCP_VALUE_PROPERTY(uint64_t, httpPort, setHttpPort, 0)
  WCP_VALUE_PROPERTY(uint64_t, httpsPort, setHttpsPort, 0)

 public:
  deviceNetInfo() = default;
  // A copy of any record that answers these getters (the integrator's own copy, or this type);
  // absent strings become "". With none: empty strings, false and 0 everywhere.
  template <class NetInfo>
  static std::shared_ptr<deviceNetInfo> initWithNetInfo(const NetInfo* src);
  static std::shared_ptr<deviceNetInfo> initWithNetInfo(std::nullptr_t) {
    return initWithNetInfo(static_cast<const deviceNetInfo*>(nullptr));
  }
};

// One access point seen by a device (reply "4").
class wirelessAPInfo {
  WCP_STRING_PROPERTY(ssid, setSsid)
  WCP_VALUE_PROPERTY(uint64_t, wirelessMode, setWirelessMode, 0)
  WCP_VALUE_PROPERTY(uint64_t, wirelessSecuType, setWirelessSecuType, 0)
  WCP_VALUE_PROPERTY(uint64_t, wirelessEncType, setWirelessEncType, 0)
  WCP_VALUE_PROPERTY(uint64_t, wirelessSignal, setWirelessSignal, 0)
};

#undef WCP_STRING_PROPERTY
#undef WCP_VALUE_PROPERTY

namespace wcp_detail {
template <class T>
std::optional<std::string_view> viewOf(const T& v) {
  if constexpr (requires { v.has_value(); }) {
    if (!v) return std::string_view();
    return std::string_view(*v);
  } else {
    return std::string_view(v);
  }
}
}  // namespace wcp_detail

template <class NetInfo>
std::shared_ptr<deviceNetInfo> deviceNetInfo::initWithNetInfo(const NetInfo* s) {
  auto r = std::make_shared<deviceNetInfo>();
  using wcp_detail::viewOf;
  if (s == nullptr) {
    for (auto set :
         {&deviceNetInfo::setMac, &deviceNetInfo::setModel, &deviceNetInfo::setStaticIP,
          &deviceNetInfo::setStaticNetmask, &deviceNetInfo::setStaticGateway, &deviceNetInfo::setFirDNS,
          &deviceNetInfo::setSecDNS, &deviceNetInfo::setPppoeUser, &deviceNetInfo::setPppoePw, &deviceNetInfo::setSsid,
          &deviceNetInfo::setWirelessEncKey, &deviceNetInfo::setCurIP, &deviceNetInfo::setCurNetmask,
          &deviceNetInfo::setCurGateway, &deviceNetInfo::setCurFirDNS, &deviceNetInfo::setCurSecDNS})
      (r.get()->*set)(std::string_view());
    return r;
  }
  r->setMac(viewOf(s->mac()));
  r->setModel(viewOf(s->model()));
  r->setOperated(s->operated());
  r->setDhcp(s->dhcp());
  r->setStaticIP(viewOf(s->staticIP()));
  r->setStaticNetmask(viewOf(s->staticNetmask()));
  r->setStaticGateway(viewOf(s->staticGateway()));
  r->setFirDNS(viewOf(s->firDNS()));
  r->setSecDNS(viewOf(s->secDNS()));
  r->setPppoe(s->pppoe());
  r->setPppoeUser(viewOf(s->pppoeUser()));
  r->setPppoePw(viewOf(s->pppoePw()));
  r->setWireless(s->wireless());
  r->setWirelessMode(s->wirelessMode());
  r->setSsid(viewOf(s->ssid()));
  r->setWirelessSecuType(s->wirelessSecuType());
  r->setWirelessEncType(s->wirelessEncType());
  r->setWirelessEncKey(viewOf(s->wirelessEncKey()));
  r->setCurIP(viewOf(s->curIP()));
  r->setCurNetmask(viewOf(s->curNetmask()));
  r->setCurGateway(viewOf(s->curGateway()));
  r->setCurFirDNS(viewOf(s->curFirDNS()));
  r->setCurSecDNS(viewOf(s->curSecDNS()));
  r->setHttpPort(s->httpPort());
  r->setHttpsPort(s->httpsPort());
  return r;
}
