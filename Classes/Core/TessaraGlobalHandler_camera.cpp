// The hub's camera road: screens register per device key, requests go through the camera handler,
// and every answer reaches only the live screen registered for its key. Entries are held weakly:
// a page that left is never kept alive by the table nor answered.
#include <algorithm>

#include "Classes/Utility/NSStringCategories.h"
#include "TessaraGlobalHandler.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// Events on which didTSIEvent changes the progress display or carries on the set-up; any other
// code still reaches the registered screen but leaves the display as it is.
constexpr int64_t kEvConfigTimeout = 0x50E, kEvConfigAnswer = 0x511, kEvWifiList = 0x51E, kEvWifiSetDone = 0x51F,
                  kEvWirelessStatusA = 0x520, kEvApClosed = 0x521, kEvWirelessStatusB = 0x522, kEvPrivacyRead = 0x527;

// A missing or non-array list counts as no feature, and an entry must equal the tag as a whole:
// "PRIVACY2" would not pass for "PRIVACY".
bool hasFeature(const Value& list, const char* tag) {
  return list.is_array() && std::any_of(list.begin(), list.end(), [&](const Value& v) { return v == tag; });
}

}  // namespace

// An expired or empty delegate is the request to unregister: the key leaves the table and the
// camera handler gets an empty target. A live one is stored under the key, and the handler is
// given the hub itself, so answers come back through the didTSI... methods and are passed on by
// key.
void TessaraGlobalHandler::camSetDelegate(uint64_t type, const std::string& key, std::weak_ptr<CameraDelegate> delegate,
                                          const Value& param) {
  if (!cameraHandler_ || !dictCamerDelegate_) return;
  const bool given = !delegate.expired();
  if (given)
    (*dictCamerDelegate_)[key] = delegate;
  else
    dictCamerDelegate_->erase(key);
  cameraDelegate_ = delegate;
  std::weak_ptr<CameraHandlerDelegate> target;
  // shared_from_this() needs the hub to be owned by a shared_ptr already. The handler gets a weak
  // reference, so this registration does not keep the hub alive.
  if (given) target = std::weak_ptr<CameraHandlerDelegate>(shared_from_this());
  cameraHandler_->setIPCamDelegate(type, key, target, param);
}

// The table entry goes before the handler closes, so an answer raised during the close finds no
// screen to reach.
void TessaraGlobalHandler::camClose(uint64_t type, const std::string& key, bool closeTunnel) {
  if (dictCamerDelegate_) dictCamerDelegate_->erase(key);
  if (cameraHandler_) cameraHandler_->closeIPCam(type, key, closeTunnel);
  cameraDelegate_.reset();
}

bool TessaraGlobalHandler::isExistedCamDelegate(const std::shared_ptr<CameraDelegate>& delegate,
                                                const std::string& key) const {
  return delegate && getExistedCamDelegate(key) == delegate;
}

// The method is const yet may shrink the table: the table sits behind a pointer, so constness does
// not extend to its entries. The returned shared_ptr keeps the page alive while the caller uses
// it.
std::shared_ptr<CameraDelegate> TessaraGlobalHandler::getExistedCamDelegate(const std::string& key) const {
  if (!dictCamerDelegate_) return nullptr;
  auto it = dictCamerDelegate_->find(key);
  if (it == dictCamerDelegate_->end()) return nullptr;
  auto live = it->second.lock();
  // A page that went away without closing: its entry goes with it.
  if (!live) dictCamerDelegate_->erase(it);
  return live;
}

// The type picks both the list and the meaning of the key: cloud cameras are matched by "korvono",
// local ones by MAC. Any other type, a missing list or an unknown key answers false.
bool TessaraGlobalHandler::camCheckPrivacyMode(uint64_t type, const std::string& key) const {
  if (type == CameraHandler::kTypeCloud && remoteDevice_ && remoteDevice_->allDevicesArray()) {
    for (const auto& e : *remoteDevice_->allDevicesArray()) {
      const auto* d = std::get_if<Value>(&e);
      // The feature key is tested for before it is read, so an entry without one is passed over
      // like an entry of another device.
      if (d && platform::stringValue(*d, "korvono") == key && d->contains("device_feature") &&
          hasFeature((*d)["device_feature"], "PRIVACY"))
        return true;
    }
  }
  if (type == CameraHandler::kTypeLocal && localDevice_ && localDevice_->allDevicesArray()) {
    for (const auto& e : *localDevice_->allDevicesArray()) {
      const auto* r = std::get_if<DeviceWCPInfo>(&e);
      // The MAC is compared as stored, without the filtering renameFromEvent applies, so the key
      // must be written just as the record has it.
      if (!r || r->mac() != std::optional<std::string>(key) || !r->feature()) continue;
      const auto& f = *r->feature();
      if (std::find(f.begin(), f.end(), "PRIVACY") != f.end()) return true;
    }
  }
  return false;
}

// The result tells whether the camera is free of the privacy feature, not whether the stream
// started: startVideo is called in both cases. The remembered type is what countRatingOnFrame
// later checks when frames arrive.
bool TessaraGlobalHandler::camStartVideo(uint64_t type, const std::string& key,
                                         const std::optional<std::string>& resolution) {
  ipCamType_ = type;
  const bool privacy = camCheckPrivacyMode(type, key);
  if (cameraHandler_) cameraHandler_->startVideo(type, key, resolution);
  return !privacy;
}

bool TessaraGlobalHandler::camStopVideo(uint64_t type, const std::string& key, const Value& param) {
  return cameraHandler_ && cameraHandler_->stopVideo(type, key, param);
}

bool TessaraGlobalHandler::camStartAudio(uint64_t type, const std::string& key) {
  return cameraHandler_ && cameraHandler_->startAudio(type, key);
}

bool TessaraGlobalHandler::camStopAudio(uint64_t type, const std::string& key) {
  return cameraHandler_ && cameraHandler_->stopAudio(type, key);
}

bool TessaraGlobalHandler::camGetSnapshot(uint64_t type, const std::string& key) {
  return cameraHandler_ && cameraHandler_->getSnapshot(type, key);
}

bool TessaraGlobalHandler::camSetViewSize(uint64_t type, const std::string& key, int32_t width, int32_t height) {
  return cameraHandler_ && cameraHandler_->setViewSize(type, key, width, height);
}

void TessaraGlobalHandler::camStartSoundDB(uint64_t type, const std::string& key) {
  // The type has to be checked here because startSoundDB receives the key alone and could not tell
  // a recorder from a camera.
  if (type == CameraHandler::kTypeRecorder || type == CameraHandler::kTypeCloudAlt || !cameraHandler_) return;
  cameraHandler_->startSoundDB(key);
}

void TessaraGlobalHandler::camStopSoundDB(uint64_t type, const std::string& key) {
  if (type == CameraHandler::kTypeRecorder || type == CameraHandler::kTypeCloudAlt || !cameraHandler_) return;
  cameraHandler_->stopSoundDB(key);
}

void TessaraGlobalHandler::startLiveViewRecordingWithDelegate(std::weak_ptr<LiveViewRecordingDelegate> delegate) {
  // Stored before the recorder starts, so that its first event already finds the screen. The
  // recorder reports to the hub, and onTSIVideoRecorder passes the event on.
  liveViewRecordingDelegate_ = std::move(delegate);
  if (cameraHandler_)
    cameraHandler_->startRecordingWithDelegate(std::weak_ptr<TSIVideoRecorderDelegate>(shared_from_this()));
}

// The recording delegate stays in place, so events the recorder still sends after the stop can
// reach the screen.
void TessaraGlobalHandler::stopLiveViewRecording() {
  if (cameraHandler_) cameraHandler_->stopRecording();
}

// A confirmed rename names the device the event came from (a number: the cloud entry with that
// "korvono"; a MAC: the local record with that MAC), whichever device the lists show as current.
void TessaraGlobalHandler::renameFromEvent(const std::string& key, const Value& param) {
  // Without a "NAME" object there is no confirmed name to take, and both lists stay untouched.
  if (!param.contains("NAME") || !param["NAME"].is_object()) return;
  const std::string name = platform::stringValue(param["NAME"], "CameraName");
  if (platform::intValue(param["IPCamType"]) == CameraHandler::kTypeLocal) {
    if (!localDevice_ || !localDevice_->allDevicesArray()) return;
    // Key and record pass through the same filter before they are compared; the first match is
    // renamed, handed to the list sync and ends the search.
    const std::string want = nsstring::filteredMAC(key);
    for (auto& e : *localDevice_->allDevicesArray()) {
      auto* r = std::get_if<DeviceWCPInfo>(&e);
      if (!r || !r->mac() || nsstring::filteredMAC(*r->mac()) != want) continue;
      r->renameDevice(name);
      listSyncLocalToRemove(*r, 0);
      return;
    }
    return;
  }
  if (!remoteDevice_ || !remoteDevice_->allDevicesArray()) return;
  for (auto& e : *remoteDevice_->allDevicesArray()) {
    auto* d = std::get_if<Value>(&e);
    if (!d || platform::stringValue(*d, "korvono") != key) continue;
    // The name is set on a copy that then replaces the list entry, so the sync works from a value
    // of its own and not from a reference into the list being synchronised.
    Value copy = *d;
    copy["name"] = name;
    e = copy;
    listSyncRemoteToLocal(copy, 0);
    return;
  }
}

void TessaraGlobalHandler::didTSIEvent(const std::string& key, int64_t event, const std::string& errCode,
                                       int64_t connType, const Value& param) {
  // The lookup's shared_ptr holds the page through the rename and the callback, even if its owner
  // lets go of it meanwhile.
  if (auto entry = getExistedCamDelegate(key)) {
    CameraResponseData r;
    r.event = static_cast<uint64_t>(event);
    r.connType = connType;
    r.data = Value{{"Device_ID", key},
                   {"TSI Event", event},
                   {"TSI Error Code", errCode},
                   {"TSI Connect Type", connType},
                   {"Others", param}};
    // The rename comes before the callback, so a screen that reads the lists while handling the
    // event already sees the new name.
    if (platform::stringValue(param, "TYPE") == "NAME") renameFromEvent(key, param);
    entry->onCameraDidReceiveData(r);
  }
  // This part runs with or without a registered screen, so a page that left cannot leave the
  // display standing.
  switch (event) {
    case kEvWirelessStatusA:
      // The camera refused a Wi-Fi change: that ends the command as its acceptance does, or the
      // display would wait out the Wi-Fi time-out and every later answer would leave it up.
      if (currExecuteCommand_ == kCommandWirelessSetting) {
        currExecuteCommand_ = kCommandNone;
        showProgressHUD(false, 1, std::nullopt, nullptr);
        break;
      }
      [[fallthrough]];
    case kEvConfigTimeout:
    case kEvConfigAnswer:
    case kEvWifiList:
    case kEvWirelessStatusB:
      // A running command owns the display, so these answers hide it only when none is set. For
      // example, 0x51E during a wireless change leaves it up until 0x51F or 0x520 ends that
      // command.
      if (currExecuteCommand_ == kCommandNone) showProgressHUD(false, 1, std::nullopt, nullptr);
      break;
    case kEvWifiSetDone:
      // The Wi-Fi command ends here: the last hide also stops the time-out that would otherwise
      // have cleared it.
      if (currExecuteCommand_ == kCommandWirelessSetting) currExecuteCommand_ = kCommandNone;
      showProgressHUD(false, 1, std::nullopt, nullptr);
      break;
    case kEvPrivacyRead:
      showProgressHUD(false, 1, std::nullopt, nullptr);
      break;
    case kEvApClosed:
      // wcpDelegate_ is the one camCloseAPMode stored, so the set-up read that follows answers the
      // page that asked for the close.
      if (setupDeviceInfoRequest_) setupDeviceInfoRequest_(currDeviceWCPInfo_, wcpDelegate_);
      break;
    default:
      break;
  }
}

// Counts at most once each time the flag is set: with "rating_count" at 4, the first cloud frame
// makes it 5 and clears the flag, and later frames change nothing. A first frame from another
// camera type clears the flag without counting.
void TessaraGlobalHandler::countRatingOnFrame() {
  auto& d = platform::UserDefaults::standard();
  if (d.boolForKey("rating_existed")) return;
  if (isCountForRatting_ && ipCamType_ == CameraHandler::kTypeCloud)
    d.setObject("rating_count", d.integerForKey("rating_count") + 1);
  isCountForRatting_ = false;
}

void TessaraGlobalHandler::didTSIVideoImg(const std::string& key, const TSIImage& image, int64_t format,
                                          uint64_t originByte, const Value& param) {
  countRatingOnFrame();
  auto entry = getExistedCamDelegate(key);
  // dynamic_cast of a null pointer gives null, so this one test covers both a missing screen and a
  // screen that takes no media.
  if (auto* media = dynamic_cast<CameraMediaDelegate*>(entry.get()))
    media->didIPCamVideoImg(key, image, format, originByte, param);
}

void TessaraGlobalHandler::didTSIAudioData(const std::string& key, std::span<const uint8_t> audio,
                                           platform::media::AudioStreamBasicDescription format, const Value& param) {
  auto entry = getExistedCamDelegate(key);
  if (auto* media = dynamic_cast<CameraMediaDelegate*>(entry.get()))
    media->didIPCamAudioData(key, audio, format, param);
}

void TessaraGlobalHandler::didTSISnapshot(const std::string& key, std::span<const uint8_t> snapshot,
                                          const Value& param) {
  auto entry = getExistedCamDelegate(key);
  if (auto* media = dynamic_cast<CameraMediaDelegate*>(entry.get())) media->didIPCamSnapshot(key, snapshot, param);
  // Hidden even when no screen took the picture, since the request is over either way.
  showProgressHUD(false, 1, std::nullopt, nullptr);
}

// Recorder codes become the screen's own, 0x951 to 0x101 for instance. An unknown code becomes 0
// and is still delivered by onTSIVideoRecorder.
uint64_t TessaraGlobalHandler::liveViewRecordingEvent(int64_t recorderEvent) {
  switch (recorderEvent) {
    case 0x950:
      return 0x100;
    case 0x951:
      return 0x101;
    case 0x952:
      return 0x102;
    case 0x953:
      return 0x103;
    default:
      return 0;
  }
}

void TessaraGlobalHandler::onTSIVideoRecorder(int64_t event, const std::any&) {
  // The recording queue never touches the delegate slot, which the main thread replaces.
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  const uint64_t code = liveViewRecordingEvent(event);
  // The hub is held weakly while the event waits in the main queue; if it is gone by then, the
  // event is dropped.
  platform::RunLoop::main().post([weak, code] {
    auto self = weak.lock();
    if (!self) return;
    LiveViewRecordingResponseData r;
    r.event = code;
    if (auto d = self->liveViewRecordingDelegate()) d->onLiveViewRecordingDidReceiveData(r);
  });
}

// Removes a page only from its own registration. If page B has since registered under the same
// key, a late call from page A changes nothing. The page must still be alive, as an expired entry
// locks to null and never equals it.
void TessaraGlobalHandler::camRemoveDelegate(uint64_t type, const std::string& key, const CameraDelegate* page) {
  if (!page || !dictCamerDelegate_) return;
  auto it = dictCamerDelegate_->find(key);
  if (it == dictCamerDelegate_->end()) return;
  if (it->second.lock().get() != page) return;
  dictCamerDelegate_->erase(it);
  if (cameraDelegate_.lock().get() == page) cameraDelegate_.reset();
  if (cameraHandler_) cameraHandler_->setIPCamDelegate(type, key, {}, nullptr);
}
