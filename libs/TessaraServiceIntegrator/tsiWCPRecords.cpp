// Copies of the discovery controller's records.
#include "tsiWCPRecords.h"

#include <initializer_list>

namespace {

// Every text given is present.
bool allPresent(std::initializer_list<const WCPString*> texts) {
  // Only presence counts, so an empty string passes. The factories below rely on this test before
  // they dereference the optionals.
  for (const WCPString* t : texts)
    if (!t->has_value()) return false;
  return true;
}

}  // namespace

// The five checked texts are the ones dereferenced below; a further required text must join the
// list first. Group, image and the feature lists stay empty until their setters are called.
std::shared_ptr<tsiDeviceWCPInfo> tsiDeviceWCPInfo::initWithObj(const deviceWCPInfo& s) {
  if (!allPresent({&s.mac(), &s.model(), &s.name(), &s.ip(), &s.agentVer()})) return nullptr;
  auto r = std::make_shared<tsiDeviceWCPInfo>();
  r->mac_ = *s.mac();
  r->model_ = *s.model();
  r->name_ = *s.name();
  r->ip_ = *s.ip();
  r->reg_ = s.reg();
  r->netMode_ = s.netMode();
  r->connMode_ = s.connMode();
  r->agentVer_ = *s.agentVer();
  // The firmware and hardware versions stay optional, so a device that leaves them out still gets
  // a record.
  r->fwVer_ = s.fwVer();
  r->hwVer_ = s.hwVer();
  r->wcpVer_ = s.wcpVer();
  // The controller keeps "not known yet" apart (-1); to the screens only a known password counts.
  r->hasPW_ = s.hasPW() > 0;
  return r;
}

std::shared_ptr<tsiTessaraInfo> tsiTessaraInfo::initWithObj(const tessaraInfo& s) {
  if (!allPresent({&s.mac(), &s.model()})) return nullptr;
  auto r = std::make_shared<tsiTessaraInfo>();
  r->mac_ = *s.mac();
  r->model_ = *s.model();
  r->operated_ = s.operated();
  r->reg_ = s.reg();
  // These three are not required. A missing text becomes "", so the copy no longer tells missing
  // from empty.
  r->hostName_ = s.hostName().value_or("");
  r->deviceToken_ = s.deviceToken().value_or("");
  r->tessaraID_ = s.tessaraID().value_or("");
  r->hasDFP_ = s.hasDFP();
  return r;
}

// The PPPoE and wireless texts are required even when pppoe() or wireless() is false: a wired
// device with an empty SSID gets a record, one with no SSID value gets null. Each text
// dereferenced below must be in this list, as reading an empty optional with * is undefined.
std::shared_ptr<tsiDeviceNetInfo> tsiDeviceNetInfo::initWithObj(const deviceNetInfo& s) {
  if (!allPresent({&s.mac(), &s.model(), &s.staticIP(), &s.staticNetmask(), &s.staticGateway(), &s.firDNS(),
                   &s.secDNS(), &s.pppoeUser(), &s.pppoePw(), &s.ssid(), &s.wirelessEncKey(), &s.curIP(),
                   &s.curNetmask(), &s.curGateway(), &s.curFirDNS(), &s.curSecDNS()}))
    return nullptr;
  auto r = std::make_shared<tsiDeviceNetInfo>();
  r->mac_ = *s.mac();
  r->model_ = *s.model();
  r->operated_ = s.operated();
  r->dhcp_ = s.dhcp();
  r->staticIP_ = *s.staticIP();
  r->staticNetmask_ = *s.staticNetmask();
  r->staticGateway_ = *s.staticGateway();
  r->firDNS_ = *s.firDNS();
  r->secDNS_ = *s.secDNS();
  r->pppoe_ = s.pppoe();
  r->pppoeUser_ = *s.pppoeUser();
  r->pppoePw_ = *s.pppoePw();
  r->wireless_ = s.wireless();
  r->wirelessMode_ = s.wirelessMode();
  r->ssid_ = *s.ssid();
  r->wirelessSecuType_ = s.wirelessSecuType();
  r->wirelessEncType_ = s.wirelessEncType();
  r->wirelessEncKey_ = *s.wirelessEncKey();
  r->curIP_ = *s.curIP();
  r->curNetmask_ = *s.curNetmask();
  r->curGateway_ = *s.curGateway();
  r->curFirDNS_ = *s.curFirDNS();
  r->curSecDNS_ = *s.curSecDNS();
  r->httpPort_ = s.httpPort();
  r->httpsPort_ = s.httpsPort();
  return r;
}

// A missing SSID is passed on as nullopt, so the refusal stays in initWithParam(). The view points
// into the source record, which outlives the call.
std::shared_ptr<tsiAPInfo> tsiAPInfo::initWithObj(const wirelessAPInfo& s) {
  return initWithParam(s.ssid() ? std::optional<std::string_view>(*s.ssid()) : std::nullopt, s.wirelessMode(),
                       s.wirelessSecuType(), s.wirelessEncType(), s.wirelessSignal());
}

std::shared_ptr<tsiAPInfo> tsiAPInfo::initWithParam(std::optional<std::string_view> ssid, uint64_t wirelessMode,
                                                    uint64_t wirelessSecuType, uint64_t wirelessEncType,
                                                    uint64_t wirelessSignal) {
  // Only an absent SSID is refused; an empty one still makes a record.
  if (!ssid) return nullptr;
  auto r = std::make_shared<tsiAPInfo>();
  // The text is copied because the view does not own it and the record may outlive its source.
  r->ssid_ = std::string(*ssid);
  r->wirelessMode_ = wirelessMode;
  r->wirelessSecuType_ = wirelessSecuType;
  r->wirelessEncType_ = wirelessEncType;
  r->wirelessSignal_ = wirelessSignal;
  return r;
}
