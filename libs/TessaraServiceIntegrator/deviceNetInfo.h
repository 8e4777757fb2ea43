/*
 * Keeps one device's network settings as plain values and can rebuild them from any record type
 * with the same getters. The text setters pass through wcpRecordText, so a text is absent only
 * until its setter first runs. The template copy reads the source's getters, turns texts into
 * optional views through textOf and hands them to the setters, which make the owned copies. Values
 * are stored as given, with no check of one setting against another.
 */
#pragma once
// A device's network settings: read from it over local discovery, or to be written to it. The
// fields the device reports about itself are read-only to users; the settings are writable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "deviceWCPInfo.h"

class deviceNetInfo {
 public:
  using Text = std::optional<std::string>;

  // A copy of every field of any settings record that answers deviceNetInfo's getters (such as
  // the integrator's own copy); an absent text becomes empty. With nothing: empty texts, false, 0.
  template <class Record>
  static deviceNetInfo initWithNetInfo(const Record* other);
  // A bare nullptr gives the template no type to deduce Record from, so this overload names one.
  // The null branch reads no getter, so the choice does not affect the result.
  static deviceNetInfo initWithNetInfo(std::nullptr_t) { return initWithNetInfo<deviceNetInfo>(nullptr); }

  // The text getters return references into this record, so they last no longer than it does. In a
  // default-built record the texts are still absent: test before dereferencing.
  const Text& mac() const { return mac_; }
  const Text& model() const { return model_; }
  bool operated() const { return operated_; }
  bool dhcp() const { return dhcp_; }
  const Text& staticIP() const { return staticIP_; }
  const Text& staticNetmask() const { return staticNetmask_; }
  const Text& staticGateway() const { return staticGateway_; }
  const Text& firDNS() const { return firDNS_; }
  const Text& secDNS() const { return secDNS_; }
  bool pppoe() const { return pppoe_; }
  const Text& pppoeUser() const { return pppoeUser_; }
  const Text& pppoePw() const { return pppoePw_; }
  bool wireless() const { return wireless_; }
  uint64_t wirelessMode() const { return wirelessMode_; }
  const Text& ssid() const { return ssid_; }
  uint64_t wirelessSecuType() const { return wirelessSecuType_; }
  uint64_t wirelessEncType() const { return wirelessEncType_; }
  const Text& wirelessEncKey() const { return wirelessEncKey_; }
  const Text& curIP() const { return curIP_; }
  const Text& curNetmask() const { return curNetmask_; }
  const Text& curGateway() const { return curGateway_; }
  const Text& curFirDNS() const { return curFirDNS_; }
  const Text& curSecDNS() const { return curSecDNS_; }
  uint64_t httpPort() const { return httpPort_; }
  uint64_t httpsPort() const { return httpsPort_; }

  // The view is copied before the field is replaced, so the caller's buffer may go away after the
  // call. No setter can bring a text back to the absent state.
  void setMac(std::optional<std::string_view> v) { mac_ = wcpRecordText(v); }
  void setModel(std::optional<std::string_view> v) { model_ = wcpRecordText(v); }
  void setOperated(bool v) { operated_ = v; }
  void setDhcp(bool v) { dhcp_ = v; }
  void setStaticIP(std::optional<std::string_view> v) { staticIP_ = wcpRecordText(v); }
  void setStaticNetmask(std::optional<std::string_view> v) { staticNetmask_ = wcpRecordText(v); }
  void setStaticGateway(std::optional<std::string_view> v) { staticGateway_ = wcpRecordText(v); }
  void setFirDNS(std::optional<std::string_view> v) { firDNS_ = wcpRecordText(v); }
  void setSecDNS(std::optional<std::string_view> v) { secDNS_ = wcpRecordText(v); }
  void setPppoe(bool v) { pppoe_ = v; }
  void setPppoeUser(std::optional<std::string_view> v) { pppoeUser_ = wcpRecordText(v); }
  void setPppoePw(std::optional<std::string_view> v) { pppoePw_ = wcpRecordText(v); }
  void setWireless(bool v) { wireless_ = v; }
  void setWirelessMode(uint64_t v) { wirelessMode_ = v; }
  void setSsid(std::optional<std::string_view> v) { ssid_ = wcpRecordText(v); }
  void setWirelessSecuType(uint64_t v) { wirelessSecuType_ = v; }
  void setWirelessEncType(uint64_t v) { wirelessEncType_ = v; }
  void setWirelessEncKey(std::optional<std::string_view> v) { wirelessEncKey_ = wcpRecordText(v); }
  void setCurIP(std::optional<std::string_view> v) { curIP_ = wcpRecordText(v); }
  void setCurNetmask(std::optional<std::string_view> v) { curNetmask_ = wcpRecordText(v); }
  void setCurGateway(std::optional<std::string_view> v) { curGateway_ = wcpRecordText(v); }
  void setCurFirDNS(std::optional<std::string_view> v) { curFirDNS_ = wcpRecordText(v); }
  void setCurSecDNS(std::optional<std::string_view> v) { curSecDNS_ = wcpRecordText(v); }
  void setHttpPort(uint64_t v) { httpPort_ = v; }
  void setHttpsPort(uint64_t v) { httpsPort_ = v; }

 private:
  // The overload is chosen by the getter's return type, so one copy routine serves records with
  // optional or plain strings. The view points into the argument: use it within the same
  // expression, because a getter returning by value yields a temporary that ends there.
  static std::optional<std::string_view> textOf(const std::optional<std::string>& t) {
    return t ? std::optional<std::string_view>(*t) : std::nullopt;
  }
  static std::optional<std::string_view> textOf(const std::string& t) { return t; }

  // The optionals start absent by themselves; the flags and numbers need their initialisers, or a
  // default-built record would hold indeterminate values.
  Text mac_, model_;
  bool operated_ = false, dhcp_ = false;
  Text staticIP_, staticNetmask_, staticGateway_, firDNS_, secDNS_;
  bool pppoe_ = false;
  Text pppoeUser_, pppoePw_;
  bool wireless_ = false;
  uint64_t wirelessMode_ = 0;
  Text ssid_;
  uint64_t wirelessSecuType_ = 0, wirelessEncType_ = 0;
  Text wirelessEncKey_, curIP_, curNetmask_, curGateway_, curFirDNS_, curSecDNS_;
  uint64_t httpPort_ = 0, httpsPort_ = 0;
};

// A new field has to be added here by hand: a setter line below and, for a text, an entry in the
// null list. Otherwise the copy leaves it at its default.
template <class Record>
deviceNetInfo deviceNetInfo::initWithNetInfo(const Record* o) {
  deviceNetInfo n;
  if (!o) {
    // Only the texts need work, since flags and numbers already start at false and 0. The result
    // equals a copy of a default-built record.
    for (Text* t : {&n.mac_, &n.model_, &n.staticIP_, &n.staticNetmask_, &n.staticGateway_, &n.firDNS_, &n.secDNS_,
                    &n.pppoeUser_, &n.pppoePw_, &n.ssid_, &n.wirelessEncKey_, &n.curIP_, &n.curNetmask_, &n.curGateway_,
                    &n.curFirDNS_, &n.curSecDNS_})
      *t = std::string();
    return n;
  }
  n.setMac(textOf(o->mac()));
  n.setModel(textOf(o->model()));
  n.setOperated(o->operated());
  n.setDhcp(o->dhcp());
  n.setStaticIP(textOf(o->staticIP()));
  n.setStaticNetmask(textOf(o->staticNetmask()));
  n.setStaticGateway(textOf(o->staticGateway()));
  n.setFirDNS(textOf(o->firDNS()));
  n.setSecDNS(textOf(o->secDNS()));
  n.setPppoe(o->pppoe());
  n.setPppoeUser(textOf(o->pppoeUser()));
  n.setPppoePw(textOf(o->pppoePw()));
  n.setWireless(o->wireless());
  n.setWirelessMode(o->wirelessMode());
  n.setSsid(textOf(o->ssid()));
  n.setWirelessSecuType(o->wirelessSecuType());
  n.setWirelessEncType(o->wirelessEncType());
  n.setWirelessEncKey(textOf(o->wirelessEncKey()));
  n.setCurIP(textOf(o->curIP()));
  n.setCurNetmask(textOf(o->curNetmask()));
  n.setCurGateway(textOf(o->curGateway()));
  n.setCurFirDNS(textOf(o->curFirDNS()));
  n.setCurSecDNS(textOf(o->curSecDNS()));
  n.setHttpPort(o->httpPort());
  n.setHttpsPort(o->httpsPort());
  return n;
}
