/*
 * Stands between the TSI controller and a delegate: requests go out through tsi_, and answers come
 * back as event codes in onTSIWCP and are handed on as delegate calls. Passwords live in two
 * locations, 0 being a cache in memory and 1 the keychain, with a marker per kept device in the
 * user defaults. Apart from the scan, the connectivity check and addLiveViewInfo, requests first
 * record their target in currWCPDeviceInfo_, because the password events are applied to the device
 * recorded there. didInitWithTSI registers the handler for these events.
 */
#include "WCPHandler.h"

#include <algorithm>
#include <map>

#include "NSStringCategories.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;
using TSI = TessaraServiceIntegrator;

namespace {

platform::UserDefaults& defaults() {
  return platform::UserDefaults::standard();
}

// The presence markers of the keychain items: {filtered MAC: true}.
Value markers() {
  Value v = defaults().objectForKey(WCPHandler::kPasswordDefaultsKey);
  // Anything but an object, such as a value not yet stored, counts as no markers, so callers can
  // search, erase and iterate without a check.
  return v.is_object() ? v : Value::object();
}

// Replaces the stored object as a whole. Callers therefore start from markers() and change single
// entries, or the markers of the other devices would be lost.
void writeMarkers(const Value& m) {
  defaults().setObject(WCPHandler::kPasswordDefaultsKey, m);
  defaults().synchronize();
}

// The device's own text of a failure ("message"), or none.
std::string messageOf(const std::any& param) {
  // The payload comes in two shapes, a JSON-like Value or a record dictionary. The pointer form of
  // any_cast gives null on a mismatch instead of throwing, so any other payload ends as an empty
  // text.
  if (const auto* v = std::any_cast<Value>(&param)) return platform::stringValue(*v, "message");
  if (const auto* d = std::any_cast<TSI::TSIRecordDictionary>(&param)) {
    auto it = d->find("message");
    if (it != d->end())
      if (const auto* s = std::any_cast<std::string>(&it->second)) return *s;
  }
  return {};
}

template <class Record>
std::shared_ptr<const Record> recordOf(const std::any& param) {
  const auto* d = std::any_cast<TSI::TSIRecordDictionary>(&param);
  if (!d) return nullptr;
  auto it = d->find("info");
  if (it == d->end()) return nullptr;
  // any_cast matches the exact stored type, so a pointer to a const record has to be tried
  // separately from one to a mutable record.
  if (const auto* r = std::any_cast<std::shared_ptr<Record>>(&it->second)) return *r;
  if (const auto* r = std::any_cast<std::shared_ptr<const Record>>(&it->second)) return *r;
  return nullptr;
}

}  // namespace

// ---- the hub core's part ----

void WCPHandler::clearLocalDevice() {
  // Forgets the current device and the stored device list; the passwords in both locations and
  // currWCPDeviceInfo_ stay.
  currInfo_.reset();
  currMac_.clear();
  defaults().removeObjectForKey(kDeviceDefaultsKey);
  defaults().synchronize();
}

void WCPHandler::saveDevicePassword(const std::string& mac, const std::string& password, int location) {
  if (location == 0) {
    passwords_[0][nsstring::filteredMAC(mac)] = password;
    return;
  }
  if (location == 1) saveDevicePasswordToLocation(password, 1, mac);
}

// Looks in the one location asked for and does not fill the cache, unlike
// getDevicePasswordWithMac. A location that holds nothing gives none, and find keeps the lookup
// from creating an entry for it.
std::optional<std::string> WCPHandler::devicePassword(const std::string& mac, int location) const {
  const std::string key = nsstring::filteredMAC(mac);
  if (location == 1) return markers().contains(key) ? keychainPassword(key) : std::nullopt;
  auto loc = passwords_.find(location);
  if (loc == passwords_.end()) return std::nullopt;
  auto it = loc->second.find(key);
  if (it == loc->second.end()) return std::nullopt;
  return it->second;
}

void WCPHandler::removePasswordInLocation(int location, const std::vector<std::string>& macs) {
  if (macs.empty()) return;
  // The markers are read once, changed for the whole list and written back once. Clearing location
  // 0 alone does not forget a kept password: while its marker stands, getDevicePasswordWithMac
  // fetches it from the keychain again.
  Value m = markers();
  for (const auto& mac : macs) {
    const std::string key = nsstring::filteredMAC(mac);
    if (location == 0) passwords_[0].erase(key);
    if (location == 1) {
      m.erase(key);
      removeFromKeychain(key);
    }
  }
  writeMarkers(m);
}

// ---- life ----

void WCPHandler::didInitWithTSI() {
  migrateStoredPasswords();
  // shared_from_this needs a handler already owned by a shared_ptr, so this cannot move into the
  // constructor. The controller is handed a weak pointer and does not keep the handler alive.
  if (tsi_) tsi_->setWCPDelegate(std::weak_ptr<TSIWCPDelegate>(shared_from_this()));
}

WCPHandler::~WCPHandler() {
  if (tsi_) tsi_->setWCPDelegate({});
}

void WCPHandler::migrateStoredPasswords() {
  Value m = markers();
  bool moved = false;
  for (auto it = m.begin(); it != m.end(); ++it) {
    if (!it.value().is_string()) continue;  // already a marker
    // A password in the clear from an older version: into the keychain, then only the marker.
    if (platform::SecretStore::standard().set(kPasswordService, it.key(), it.value().get<std::string>())) {
      // Only a successful keychain write replaces the text. After a failure the entry keeps its
      // string, and the next migration tries it again.
      it.value() = true;
      moved = true;
    }
  }
  if (moved) writeMarkers(m);
}

std::optional<std::string> WCPHandler::keychainPassword(const std::string& filteredMac) {
  return platform::SecretStore::standard().get(kPasswordService, filteredMac);
}

void WCPHandler::removeFromKeychain(const std::string& filteredMac) {
  platform::SecretStore::standard().remove(kPasswordService, filteredMac);
}

// ---- the password store ----

bool WCPHandler::isDevicePasswordSaved(const std::string& mac) const {
  return markers().contains(nsstring::filteredMAC(mac));
}

// Location 0 stores the text given, location 1 the password already known, and other locations are
// ignored. The result is true in each case, so isDevicePasswordSaved is the way to learn whether a
// device is marked as kept.
bool WCPHandler::saveDevicePasswordToLocation(const std::string& password, int location, const std::string& mac) {
  const std::string key = nsstring::filteredMAC(mac);
  if (location == 0) {
    passwords_[0][key] = password;
  } else if (location == 1) {
    // The device's known password is kept, not the text given; with none known nothing is kept.
    if (auto known = getDevicePasswordWithMac(mac);
        known && platform::SecretStore::standard().set(kPasswordService, key, *known)) {
      // The marker follows the keychain write, so a failed write adds none. Reading the markers
      // afresh keeps the entries of the other devices.
      Value m = markers();
      m[key] = true;
      writeMarkers(m);
    }
  }
  return true;
}

// Reads through the cache: a password held in memory wins, and otherwise a marked device is looked
// up in the keychain and the find is cached. This order lets a new password, cached but not yet in
// the keychain, take precedence over the old one.
std::optional<std::string> WCPHandler::getDevicePasswordWithMac(const std::string& mac) {
  const std::string key = nsstring::filteredMAC(mac);
  auto& cache = passwords_[0];
  if (!cache.count(key) && markers().contains(key))
    if (auto kept = keychainPassword(key)) cache[key] = *kept;
  auto it = cache.find(key);
  if (it == cache.end()) return std::nullopt;
  return it->second;
}

bool WCPHandler::updatePasswordByMac(const std::string& mac, const std::string& password) {
  passwords_[0][mac] = password;
  if (markers().contains(mac)) platform::SecretStore::standard().set(kPasswordService, mac, password);
  return true;
}

// ---- requests ----

void WCPHandler::setCurrentDevice(const std::string& model, const std::string& mac) {
  // The record is built anew each time, so the password of the previous device cannot linger when
  // none is known for this one.
  currWCPDeviceInfo_ = Value{{"WCP_DEVICE_MODEL", model}, {"WCP_DEVICE_MAC", mac}};
  if (auto pw = getDevicePasswordWithMac(mac)) currWCPDeviceInfo_["WCP_DEVICE_PASSWORD"] = *pw;
  currMac_ = mac;
}

bool WCPHandler::scanWCPDevice(double seconds, bool isCheckPW, bool isNeedCache, bool isOneTarget, bool isRealTimeReply,
                               const std::string& filterMAC) {
  needCache_ = isNeedCache;
  return tsi_ && tsi_->wcpDiscoveryTessaraDevice(seconds, isCheckPW, isOneTarget, isRealTimeReply, filterMAC);
}

bool WCPHandler::setDeviceNewPassword(const std::string& newPassword, const std::string& originPassword,
                                      const std::string& model, const std::string& mac) {
  if (!tsi_) return false;
  setCurrentDevice(model, mac);
  // Must be read before the new password enters the cache below, or the device would be sent the
  // new one as its old one. A known password wins over the caller's: with "A" cached and "B" given
  // as originPassword, "A" is sent.
  const std::string old = getDevicePasswordWithMac(mac).value_or(originPassword);
  // A write that could not go out (no controller while the discovery's is being replaced) leaves
  // the cache as it was: the device never got the new password.
  if (!tsi_->wcpSetDevicePassword(mac, model, old, newPassword)) return false;
  // The new password is cached before the device confirms; a refusal (0x604) takes it out again.
  saveDevicePasswordToLocation(newPassword, 0, mac);
  return true;
}

bool WCPHandler::checkDeviceInternetConnectivity(uint64_t timeoutSeconds, const std::string& model,
                                                 const std::string& mac) {
  // Leaves currWCPDeviceInfo_ as it is, so a password event arriving later still applies to the
  // device of an earlier request.
  return tsi_ && tsi_->wcpCheckDeviceInternet(mac, model, knownPassword(mac), timeoutSeconds);
}

bool WCPHandler::getDeviceNetworkInfo(const std::string& model, const std::string& mac) {
  if (!tsi_) return false;
  setCurrentDevice(model, mac);
  return tsi_->wcpGetDeviceNetwork(mac, model, knownPassword(mac));
}

bool WCPHandler::getDeviceNetworkInfoV2(const std::string& model, const std::string& mac) {
  if (!tsi_) return false;
  setCurrentDevice(model, mac);
  return tsi_->wcpSpeedGetDeviceNetwork(mac, model, knownPassword(mac));
}

bool WCPHandler::getTessaraInfoOfWCPDevice(const std::string& model, const std::string& mac, bool isNeedRenew) {
  if (!tsi_) return false;
  setCurrentDevice(model, mac);
  return tsi_->wcpGetDeviceToken(mac, model, knownPassword(mac), isNeedRenew);
}

bool WCPHandler::checkDevicePassword(const std::string& model, const std::string& mac) {
  if (!tsi_) return false;
  setCurrentDevice(model, mac);
  // The verdict arrives later as an event: kWCPEventPasswordCorrect only informs the delegate,
  // while kWCPEventPasswordIncorrect also drops the password from both locations.
  return tsi_->wcpCheckDevicePassword(mac, model, knownPassword(mac));
}

bool WCPHandler::setDeviceInternetType(const std::shared_ptr<const tsiDeviceNetInfo>& netInfo, const std::string& model,
                                       const std::string& mac) {
  if (!tsi_) return false;
  setCurrentDevice(model, mac);
  return tsi_->wcpSetDeviceNetwork(mac, model, knownPassword(mac), netInfo);
}

bool WCPHandler::addLiveViewInfo() {
  // Needs the network record that kWCPEventNetInfo leaves behind, since address and ports come
  // from it. setCurrentDevice does not reset that record, so the network info has to be fetched
  // for the current device first.
  if (!tsi_ || !currNetInfo_) return false;
  const std::string mac = platform::stringValue(currWCPDeviceInfo_, "WCP_DEVICE_MAC");
  const std::string model = platform::stringValue(currWCPDeviceInfo_, "WCP_DEVICE_MODEL");
  return tsi_->camAddDelLocalDevice(true, std::weak_ptr<TSIDelegate>(shared_from_this()), mac, model,
                                    currNetInfo_->curIP(), currNetInfo_->httpPort(), currNetInfo_->httpsPort(),
                                    knownPassword(mac));
}

void WCPHandler::setWCPDeviceToUserDefault(const std::vector<DeviceWCPInfo>& devices) {
  // The new list replaces the stored one entirely. An empty list is stored as an empty array,
  // whereas clearLocalDevice removes the key.
  Value archive = Value::array();
  for (const auto& d : devices) archive.push_back(d.encode());
  defaults().setObject(kDeviceDefaultsKey, archive);
  defaults().synchronize();
}

// ---- events ----

void WCPHandler::devicesFound(const std::any& param) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  std::vector<std::shared_ptr<tsiDeviceWCPInfo>> list;
  if (const auto* d = std::any_cast<TSI::TSIRecordDictionary>(&param)) {
    auto it = d->find("list");
    if (it != d->end())
      if (const auto* l = std::any_cast<std::vector<std::shared_ptr<tsiDeviceWCPInfo>>>(&it->second)) list = *l;
  }
  // Devices with a password first; only cameras reach the hub.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->hasPW() && !b->hasPW(); });
  std::vector<DeviceWCPInfo> cameras;
  for (const auto& r : list)
    if (r && r->group() == "CAMERA") cameras.push_back(DeviceWCPInfo::initWithTSIDeviceWCPInfo(*r, true));
  // No camera is reported as nullopt, not as an empty list; this also covers a payload without a
  // usable "list" and a scan that found only other groups.
  if (cameras.empty()) {
    delegate->onDiscoverDeviceByWCP(std::nullopt);
  } else {
    delegate->onDiscoverDeviceByWCP(cameras);
  }
}

void WCPHandler::onTSIWCP(int64_t event, const std::any& param) {
  // Holding a strong reference keeps the delegate alive for the whole call. It may be null, and
  // the password and record updates below happen even then.
  auto delegate = delegate_.lock();
  const std::string currMac = platform::stringValue(currWCPDeviceInfo_, "WCP_DEVICE_MAC");
  const std::string message = messageOf(param);
  switch (event) {
    case TSI::kWCPEventList:
      devicesFound(param);
      return;
    case TSI::kWCPEventPasswordIncorrect:
      // Both locations have to go: with the marker left, the refused password would return from
      // the keychain at the next lookup.
      removePasswordInLocation(1, {currMac});
      removePasswordInLocation(0, {currMac});
      if (delegate)
        delegate->didCheckDevicePasswordFinished(false, platform::localizedString("ERR_MSG_DEVICE_PASSWORD_WRONG"));
      return;
    case TSI::kWCPEventPasswordCorrect:
      if (delegate) delegate->didCheckDevicePasswordFinished(true, "");
      return;
    case TSI::kWCPEventPasswordFail:
      // Only the cached new password is withdrawn. If the user kept the old one, it is still in
      // the keychain, and getDevicePasswordWithMac caches it again.
      removePasswordInLocation(0, {currMac});
      if (delegate)
        delegate->didSetDevicePasswordFinished(false, platform::localizedString("ERR_MSG_DEVICE_PASSWORD_INVALID"));
      return;
    case TSI::kWCPEventPasswordSuccess:
      // A device whose password the user kept keeps the new one: the old would be refused at the
      // next launch, when only the keychain knows it.
      if (isDevicePasswordSaved(currMac)) saveDevicePasswordToLocation("", 1, currMac);
      // Recorded again because setDeviceNewPassword did so before caching the new password, which
      // left the old one in the record.
      setCurrentDevice(platform::stringValue(currWCPDeviceInfo_, "WCP_DEVICE_MODEL"), currMac);
      if (delegate) delegate->didSetDevicePasswordFinished(true, "");
      return;
    case TSI::kWCPEventTokenFail:
      if (delegate) delegate->didGetDeviceTessaraInfoFinished(false, message);
      return;
    case TSI::kWCPEventTokenSuccess:
      currRegInfo_ = recordOf<tsiTessaraInfo>(param);
      // A payload without a record leaves currInfo_ at its earlier value, while currRegInfo_
      // becomes null.
      if (currRegInfo_) currInfo_ = TessaraInfo{currRegInfo_->tessaraID(), currRegInfo_->model()};
      if (delegate) delegate->didGetDeviceTessaraInfoFinished(true, "");
      return;
    case TSI::kWCPEventRegisterFail:
      if (delegate) delegate->didDeviceBindingFinished(false, message);
      return;
    case TSI::kWCPEventRegisterSuccess:
      if (delegate) delegate->didDeviceBindingFinished(true, "");
      return;
    case TSI::kWCPEventNetInfoFail:
      if (delegate) delegate->didGetDeviceInternetInfoFinished(false, message);
      return;
    case TSI::kWCPEventNetInfo:
      // Null when the payload has no such record; addLiveViewInfo then returns false.
      currNetInfo_ = recordOf<tsiDeviceNetInfo>(param);
      if (delegate) delegate->didGetDeviceInternetInfoFinished(true, "");
      return;
    case TSI::kWCPEventSetNetworkFail:
      if (delegate) delegate->didSetDeviceInternetTypeFinished(false, message);
      return;
    case TSI::kWCPEventSetNetwork:
      if (delegate) delegate->didSetDeviceInternetTypeFinished(true, "");
      return;
    case TSI::kWCPEventInternetFail:
      if (delegate)
        delegate->didGetDeviceInternetConnectivity(
            false, platform::localizedString("ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"));
      return;
    case TSI::kWCPEventInternet:
      if (delegate) delegate->didGetDeviceInternetConnectivity(true, "");
      return;
    default:
      return;  // other discovery codes are not the hub's
  }
}
