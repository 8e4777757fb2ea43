// The hub's camera commands: thin passes to the camera handler, with the progress display, the
// command code and the delegate registration some of them add on the way, the device password
// update across both lists and the discovery store, and the number/MAC lookups.
#include <algorithm>
#include <cctype>

#include "NSStringCategories.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

using platform::Value;

namespace {

// The cast to unsigned char is needed: toupper is undefined for negative values, which a plain
// char may hold for bytes above 0x7F.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lowerMac(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "AABBCCDDEEFF" -> "AA:BB:CC:DD:EE:FF": pairs joined by ":".
std::string colonPairs(const std::string& bare) {
  // An empty string stays empty, and an odd length leaves a single last character, "ABC" giving
  // "AB:C", because substr stops at the end of the string.
  std::string out;
  for (size_t i = 0; i < bare.size(); i += 2) {
    if (!out.empty()) out.push_back(':');
    out += bare.substr(i, 2);
  }
  return out;
}

}  // namespace

// Takes the handler's result, so a refused request raises no display that would then have no
// answer to close it.
void TessaraGlobalHandler::showCommandProgress(bool accepted) {
  if (accepted) showProgressHUD(true, 1, std::nullopt, nullptr);
}

// Prepares the answer's way before the request: the page is registered under the key if it is not
// there yet, then the current set-up device is handed on, then the time is set. An expired
// delegate leaves an existing table entry alone but still replaces cameraDelegate_.
void TessaraGlobalHandler::camSetDeviceDatetime(const std::string& key, int64_t timeZoneIndex,
                                                std::weak_ptr<CameraDelegate> delegate, bool isSetup) {
  auto live = delegate.lock();
  if (!isExistedCamDelegate(live, key) && live && dictCamerDelegate_) (*dictCamerDelegate_)[key] = delegate;
  cameraDelegate_ = delegate;
  // The set-up camera joins the integrator's local cameras first.
  if (currDeviceWCPInfo_) camAddLiveViewInfo(*currDeviceWCPInfo_);
  // A refused request ends here, before any display is raised. An accepted one shows the ring at
  // 30 % during set-up and the plain display otherwise.
  if (!cameraHandler_ || !cameraHandler_->setDeviceDatetime(key, timeZoneIndex)) return;
  if (isSetup)
    showProgressHUD(true, 5, std::string("0.3"), nullptr);
  else
    showProgressHUD(true, 1, std::nullopt, nullptr);
}

// Without a camera handler the caller gets a default Value, so it has to check the content before
// using it.
Value TessaraGlobalHandler::camGetConfigureInfo(const std::string& key) {
  return cameraHandler_ ? cameraHandler_->getConfigureInfo(key) : Value();
}
// The pattern of the bool commands below: && tests the handler before it is used, so false means
// either that there is no handler or that the handler itself said no.
bool TessaraGlobalHandler::camSetConfigureInfo(const std::string& key, const std::string& name, const Value& value) {
  return cameraHandler_ && cameraHandler_->setConfigureValue(key, name, value);
}
bool TessaraGlobalHandler::camGetTwoWayAudio(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getTwoWayAudio(key);
}
// The void commands report nothing back: without a handler the call simply has no effect.
void TessaraGlobalHandler::camStart2WayAudio(const std::string& key, bool enableFullDuplex) {
  if (cameraHandler_) cameraHandler_->startTwoWayAudio(key, enableFullDuplex);
}
void TessaraGlobalHandler::camStop2WayAudio(const std::string& key) {
  if (cameraHandler_) cameraHandler_->stopTwoWayAudio(key);
}
bool TessaraGlobalHandler::camGetFishEyeMode(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getFishEyeMode(key);
}
void TessaraGlobalHandler::camSetFishEyeMode(const std::string& key, int64_t mode) {
  if (cameraHandler_) cameraHandler_->setFishEyeMode(key, mode);
}
bool TessaraGlobalHandler::camGetPTZPreset(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getPTZPreset(key);
}
void TessaraGlobalHandler::camPTZCommand(const std::string& key, int64_t direction) {
  if (cameraHandler_) cameraHandler_->setPTZCommand(key, direction);
}
// The number of arguments picks the overload: one number after the key is a direction, two are a
// position.
void TessaraGlobalHandler::camPTZCommand(const std::string& key, int64_t posX, int64_t posY) {
  if (cameraHandler_) cameraHandler_->setPTZCommand(key, posX, posY);
}
bool TessaraGlobalHandler::camGetDayNightMode(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getDayNightMode(key);
}
void TessaraGlobalHandler::camSetDayNightMode(const std::string& key, int64_t mode) {
  if (cameraHandler_) cameraHandler_->setDayNightMode(key, mode);
}
bool TessaraGlobalHandler::camGetWhiteLEDMode(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getWhiteLEDMode(key);
}
void TessaraGlobalHandler::camSetWhiteLEDMode(const std::string& key, int64_t mode) {
  if (cameraHandler_) cameraHandler_->setWhiteLEDMode(key, mode);
}
// The switch and its parameters go through unchanged, as in the other mode setters here; nothing
// is checked at this level.
bool TessaraGlobalHandler::camSetMotionMode(const std::string& key, bool on, const Value& param) {
  return cameraHandler_ && cameraHandler_->setMotionMode(key, on, param);
}
bool TessaraGlobalHandler::camSetSoundDetMode(const std::string& key, bool on, const Value& param) {
  return cameraHandler_ && cameraHandler_->setSoundDetMode(key, on, param);
}
bool TessaraGlobalHandler::camSetRepeaterMode(const std::string& key, bool on, const Value& param) {
  return cameraHandler_ && cameraHandler_->setRepeaterMode(key, on, param);
}
// Works from the integrator's rule table alone, without the camera handler. A mode that has no
// rule gives nullopt, meaning there is no key field to fill.
std::optional<std::string> TessaraGlobalHandler::repeaterKeyField(int64_t mode) {
  const auto rule = TessaraServiceIntegrator::repeaterKeyRule(mode);
  return rule ? std::optional<std::string>(rule->field) : std::nullopt;
}
// A mode without a rule accepts no key at all, not even an empty one, so callers have to treat
// modes that need no key separately.
bool TessaraGlobalHandler::repeaterKeyFits(int64_t mode, std::string_view key) {
  const auto rule = TessaraServiceIntegrator::repeaterKeyRule(mode);
  return rule && rule->fits(key);
}
bool TessaraGlobalHandler::camSetRecorderMode(const std::string& key, bool on, const Value& param) {
  return cameraHandler_ && cameraHandler_->setRecorderMode(key, on, param);
}
bool TessaraGlobalHandler::camSetEmailMode(const std::string& key, bool on, const Value& param) {
  return cameraHandler_ && cameraHandler_->setEmailMode(key, on, param);
}
bool TessaraGlobalHandler::camSetThermalDetMode(const std::string& key, bool on, const Value& param) {
  return cameraHandler_ && cameraHandler_->setThermalDetMode(key, on, param);
}
bool TessaraGlobalHandler::camSetUpdateName(const std::string& key, const std::string& name) {
  return cameraHandler_ && cameraHandler_->setUpdateName(key, name);
}
// The request goes first and the display follows its result; the Wi-Fi events in didTSIEvent take
// it down again while no command is running.
bool TessaraGlobalHandler::camGetWirelessSetting(const std::string& key) {
  const bool ok = cameraHandler_ && cameraHandler_->getWirelessSetting(key);
  showCommandProgress(ok);
  return ok;
}
bool TessaraGlobalHandler::camSetWirelessSetting(const std::string& key, bool enable, const Value& apInfo,
                                                 const std::string& password) {
  const bool ok = cameraHandler_ && cameraHandler_->setWirelessSetting(key, enable, apInfo, password);
  // Set only for an accepted request, because didTSIEvent keeps the display up for as long as this
  // code stands. Events 0x51F and 0x520 clear it; setting it after a refusal would make other
  // answers leave the display up.
  if (ok) currExecuteCommand_ = kCommandWirelessSetting;
  showCommandProgress(ok);
  return ok;
}
bool TessaraGlobalHandler::camGetSiteSurveyList(const std::string& key) {
  const bool ok = cameraHandler_ && cameraHandler_->getApSurveyList(key);
  showCommandProgress(ok);
  return ok;
}
// The delegate is kept for later: when the event for the closed access point arrives, didTSIEvent
// hands it to the set-up read along with the current device.
bool TessaraGlobalHandler::camCloseAPMode(const std::string& key, std::weak_ptr<WCPDelegate> delegate) {
  wcpDelegate_ = std::move(delegate);
  // With no current device, or one without an address, the handler is still called with an empty
  // address and decides the result.
  const std::string ip = currDeviceWCPInfo_ ? currDeviceWCPInfo_->ip().value_or("") : "";
  return cameraHandler_ && cameraHandler_->closeAPMode(key, ip);
}
bool TessaraGlobalHandler::camNVRLogin(const std::string& key, const std::string& username,
                                       const std::string& password) {
  return cameraHandler_ && cameraHandler_->LogInNVR(key, username, password);
}
bool TessaraGlobalHandler::camNVRLogout(const std::string& key) {
  return cameraHandler_ && cameraHandler_->LogOutNVR(key);
}
bool TessaraGlobalHandler::camGetSDCardStatus(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getSDCardStatus(key);
}
bool TessaraGlobalHandler::camGetSDCardList(const std::string& key, const std::string& path) {
  return cameraHandler_ && cameraHandler_->getSDCardList(key, path);
}
bool TessaraGlobalHandler::camDelSDCardContent(const std::string& key, int64_t type, const std::string& path,
                                               const Value& names) {
  return cameraHandler_ && cameraHandler_->delSDCardContent(key, type, path, names);
}
bool TessaraGlobalHandler::camGetPrivacyModeWithKey(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getPrivacyMode(key);
}
bool TessaraGlobalHandler::camSetPrivacyModeWithKey(const std::string& key, bool enable) {
  // Up before the request: the answer (or the display's own time-out) closes it.
  showProgressHUD(true, 1, std::nullopt, nullptr);
  return cameraHandler_ && cameraHandler_->setPrivacyMode(key, enable);
}
bool TessaraGlobalHandler::camGetBootupMusic(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getBootUPMusicState(key);
}
bool TessaraGlobalHandler::camSetBootupMusic(const std::string& key, bool enable) {
  return cameraHandler_ && cameraHandler_->setBootUPMusicState(key, enable);
}
// nullopt covers a missing handler as well as whatever the handler reports as no password.
std::optional<std::string> TessaraGlobalHandler::camGetDevicePassword(const std::string& key) {
  return cameraHandler_ ? cameraHandler_->getDevicePassword(key) : std::nullopt;
}
// The page is registered before the request so that the answer can find it, and it replaces any
// other page under that key. An expired delegate leaves the table as it is. Unlike
// camUpdateDevicePassword, this touches neither the device list nor the discovery store.
bool TessaraGlobalHandler::camSetDevicePassword(const std::string& key, const std::string& password,
                                                std::weak_ptr<CameraDelegate> delegate) {
  if (!delegate.expired() && dictCamerDelegate_) (*dictCamerDelegate_)[key] = delegate;
  cameraDelegate_ = delegate;
  return cameraHandler_ && cameraHandler_->setDevicePasswordByDeviceId(key, password);
}
// The value comes before the key here, while the handler takes the key first; keep both orders in
// mind when changing either call.
bool TessaraGlobalHandler::camSetDeviceBrightness(int64_t brightness, const std::string& key) {
  return cameraHandler_ && cameraHandler_->setDeviceBrightnessByDeviceId(key, brightness);
}
bool TessaraGlobalHandler::camSetLEDStatus(const std::string& key, int64_t mode) {
  // Raised before the request, as for the privacy mode, so an answer that arrives during the call
  // finds the display already up.
  showProgressHUD(true, 1, std::nullopt, nullptr);
  return cameraHandler_ && cameraHandler_->setLEDStatus(key, mode);
}
bool TessaraGlobalHandler::camSetSpeakerStatus(const std::string& key, bool enable, int64_t volume) {
  return cameraHandler_ && cameraHandler_->setSpeakerStatusByDeviceID(key, enable, volume);
}
bool TessaraGlobalHandler::camGetLullabyList(const std::string& key) {
  return cameraHandler_ && cameraHandler_->getLullabyList(key);
}
// The handler receives the encoded form of the configuration, not the object itself.
bool TessaraGlobalHandler::camPlayLullaby(const std::string& key, const LullabyConfig& config) {
  return cameraHandler_ && cameraHandler_->playLullabyByDeviceID(key, config.encode());
}
bool TessaraGlobalHandler::camStopLullaby(const std::string& key) {
  return cameraHandler_ && cameraHandler_->stopLullabyByDeviceID(key);
}
// Does nothing while the seam has no function set; calling an empty std::function would throw.
void TessaraGlobalHandler::camAddLiveViewInfo(const DeviceWCPInfo& info) {
  if (discoveryCommandSeam_.addLiveViewInfo) discoveryCommandSeam_.addLiveViewInfo(info);
}

// Looks through the cloud list with both MACs filtered the same way; the first match wins and ""
// means not found.
std::string TessaraGlobalHandler::getTessaraNoByMAC(const std::string& mac) const {
  const std::string want = nsstring::filteredMAC(mac);
  // An empty MAC is turned away first, or it would match an entry whose own MAC filters to
  // nothing.
  if (want.empty() || !remoteDevice_ || !remoteDevice_->allDevicesArray()) return "";
  for (const auto& e : *remoteDevice_->allDevicesArray()) {
    const auto* d = std::get_if<Value>(&e);
    if (d && nsstring::filteredMAC(platform::stringValue(*d, "mac")) == want)
      return platform::stringValue(*d, "korvono");
  }
  return "";
}

// The number is compared without regard to case, so "ab12" finds "AB12". The MAC comes back just
// as the entry holds it, and callers that need a certain form must convert it, as
// camUpdateDevicePassword does.
std::string TessaraGlobalHandler::getMACByTessaraNo(const std::string& number) const {
  const std::string want = upper(number);
  if (want.empty() || !remoteDevice_ || !remoteDevice_->allDevicesArray()) return "";
  for (const auto& e : *remoteDevice_->allDevicesArray()) {
    const auto* d = std::get_if<Value>(&e);
    if (d && upper(platform::stringValue(*d, "korvono")) == want) return platform::stringValue(*d, "mac");
  }
  return "";
}

// Stores a new password under both names of the device, its number and its MAC, whichever of the
// two the key is; the other is looked up in the cloud list.
bool TessaraGlobalHandler::camUpdateDevicePassword(const std::string& key, const std::string& password) {
  std::string number, mac;
  if (CameraHandler::isKorvoNumber(key)) {
    number = key;
    mac = getMACByTessaraNo(key);
    // An entry may hold its MAC without separators; it is given colons so that both forms lead to
    // the same handler key. An empty MAC stays empty.
    if (mac.find(':') == std::string::npos) mac = colonPairs(mac);
  } else {
    mac = key;
    number = getTessaraNoByMAC(key);
  }
  // The handler's MAC key is in lower case: "AABBCCDDEEFF" from the list is stored under
  // "aa:bb:cc:dd:ee:ff".
  const bool a = cameraHandler_ && cameraHandler_->updateDevicePasswordByDeviceId(lowerMac(mac), password);
  // Kept as a separate result and not chained to the one before, so a failure under the MAC does
  // not stop the update under the number. If no number was found, the call is made with an empty
  // one and its answer still counts.
  const bool b = cameraHandler_ && cameraHandler_->updateDevicePasswordByDeviceId(number, password);
  const std::string bare = nsstring::filteredMAC(mac);
  // Brings the cloud entry in memory up to date, at the first one with this MAC. A device absent
  // from the list does not make the update fail, as this step has no part in the result.
  if (!bare.empty() && remoteDevice_ && remoteDevice_->allDevicesArray()) {
    for (auto& e : *remoteDevice_->allDevicesArray()) {
      auto* d = std::get_if<Value>(&e);
      if (!d || nsstring::filteredMAC(platform::stringValue(*d, "mac")) != bare) continue;
      (*d)["password"] = password;
      break;
    }
  }
  // No MAC for the device: nothing can be stored under it, and the update did not happen.
  const bool c = !bare.empty() && discoveryCommandSeam_.updatePasswordByMac &&
                 discoveryCommandSeam_.updatePasswordByMac(bare, password);
  // True only when all three stores took the password. After a false, some of them may already
  // hold the new one, because nothing is rolled back.
  return a && b && c;
}
