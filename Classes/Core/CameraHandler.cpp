// The camera handler: turns the hub's (type, key) requests into the integrator's local, cloud or
// recorder calls, and the integrator's answers into the hub's, each tagged with its camera type.
#include "CameraHandler.h"

#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

using platform::Value;

namespace {

int64_t keyType(const std::string& key) {
  return CameraHandler::isKorvoNumber(key) ? 2 : 1;
}

}  // namespace

Value CameraHandler::answerParam(const std::any& param, int64_t ipCamType) {
  Value out = Value::object();
  if (const auto* v = std::any_cast<Value>(&param); v && v->is_object()) out = *v;
  out["IPCamType"] = ipCamType;
  return out;
}

bool CameraHandler::setIPCamDelegate(uint64_t type, const std::string& key, std::weak_ptr<CameraHandlerDelegate> target,
                                     const Value& param) {
  const bool registering = !target.expired();
  // Answers keep going to the hub: a registration without a screen only takes this key off.
  if (registering) delegate_ = std::move(target);
  if (type == kTypeAuto) type = isKorvoNumber(key) ? kTypeAuto : kTypeLocal;
  std::weak_ptr<TSIDelegate> who = registering ? self() : std::weak_ptr<TSIDelegate>{};
  switch (type) {
    case kTypeLocal:
      tsi_->setLocalIPCamDelegate(key, who);
      return true;
    case kTypeCloud:
    case kTypeCloudAlt:
      tsi_->setIPCamDelegate(key, who);
      return true;
    case kTypeRecorder: {
      if (!seam_.setNVRDelegate) return false;
      seam_.setNVRDelegate(key, who);
      if (registering && param.is_object() && param.contains("Camera-ID") && seam_.nvrStartLiveView)
        return seam_.nvrStartLiveView(key, platform::intValue(param["Camera-ID"]));
      return true;
    }
    default:
      return false;
  }
}

bool CameraHandler::startVideo(uint64_t type, const std::string& key, const std::optional<std::string>& resolution) {
  if (type == kTypeLocal) return tsi_->camStartLocalVideo(key, resolution);
  if (type == kTypeCloud) return tsi_->camStartVideo(key, resolution);
  return false;
}

bool CameraHandler::stopVideo(uint64_t type, const std::string& key, const Value& param) {
  switch (type) {
    case kTypeLocal:
      return tsi_->camStopLocalVideo(key);
    case kTypeCloud:
    case kTypeCloudAlt:
      return tsi_->camStopVideo(key);
    case kTypeRecorder:
      if (seam_.nvrStopLiveView) seam_.nvrStopLiveView(key, platform::intValue(param));
      return false;
    default:
      return false;
  }
}

bool CameraHandler::startAudio(uint64_t type, const std::string& key) {
  if (type == kTypeLocal) return tsi_->camStartLocalAudio(key);
  if (type == kTypeCloud || type == kTypeCloudAlt) return tsi_->camStartAudio(key);
  return false;
}

bool CameraHandler::stopAudio(uint64_t type, const std::string& key) {
  if (type == kTypeLocal) return tsi_->camStopLocalAudio(key);
  if (type == kTypeCloud) return tsi_->camStopAudio(key);
  return false;
}

bool CameraHandler::getSnapshot(uint64_t type, const std::string& key) {
  if (type == kTypeLocal) return tsi_->camGetLocalSnapshot(key);
  if (type == kTypeCloud) return tsi_->camGetSnapshot(key);
  return false;
}

void CameraHandler::closeIPCam(uint64_t type, const std::string& key, bool closeTunnel) {
  switch (type) {
    case kTypeLocal:
      tsi_->setLocalIPCamDelegate(key, {});
      break;
    case kTypeCloud:
      tsi_->setIPCamDelegate(key, {});
      break;
    case kTypeRecorder:
      if (seam_.setNVRDelegate) seam_.setNVRDelegate(key, {});
      break;
    default:
      break;
  }
  if (closeTunnel) tsi_->closeTunnel(key);
}

bool CameraHandler::startSoundDB(const std::string& key) {
  return seam_.camStartSoundDB && seam_.camStartSoundDB(key);
}

bool CameraHandler::stopSoundDB(const std::string& key) {
  return seam_.camStopSoundDB && seam_.camStopSoundDB(key);
}

void CameraHandler::onTSIIPCam(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                               const std::any& param) {
  Value p = answerParam(param, keyType(key));
  std::string text = errCode;
  constexpr int64_t kConfigAnswer = 0x511;
  if (event == kConfigAnswer && p.contains("SDCARD") && p["SDCARD"].is_object())
    text += ":SDCARD:" + platform::stringValue(p["SDCARD"], "SDCARD_Status");
  if (auto d = delegate_.lock()) d->didTSIEvent(key, event, text, connType, p);
}

void CameraHandler::onTSIIPCam(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte) {
  if (auto d = delegate_.lock()) d->didTSIVideoImg(key, image, format, originByte, answerParam({}, keyType(key)));
}

void CameraHandler::onTSIIPCam(const std::string& key, std::span<const uint8_t> audio,
                               const platform::media::AudioStreamBasicDescription& format) {
  if (auto d = delegate_.lock()) d->didTSIAudioData(key, audio, format, answerParam({}, keyType(key)));
}

void CameraHandler::onTSIIPCam(const std::string& key, std::span<const uint8_t> snapshot) {
  if (auto d = delegate_.lock()) d->didTSISnapshot(key, snapshot, answerParam({}, keyType(key)));
}

void CameraHandler::onTSINVR(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                             const std::any& param) {
  if (auto d = delegate_.lock()) d->didTSIEvent(key, event, errCode, connType, answerParam(param, kTypeRecorder));
}

void CameraHandler::onTSINVR(const std::string& key, int64_t, const TSIImage& image, int64_t format,
                             uint64_t originByte) {
  if (auto d = delegate_.lock()) d->didTSIVideoImg(key, image, format, originByte, answerParam({}, kTypeRecorder));
}

void CameraHandler::onTSINVR(const std::string& key, int64_t, std::span<const uint8_t> audio,
                             const platform::media::AudioStreamBasicDescription& format) {
  if (auto d = delegate_.lock()) d->didTSIAudioData(key, audio, format, answerParam({}, kTypeRecorder));
}

// ---- commands ----

Value CameraHandler::command(std::string_view op, const std::string& key, Value args) {
  if (!command_) return nullptr;
  return command_(op, key, args);
}

bool CameraHandler::commandOk(std::string_view op, const std::string& key, Value args) {
  const Value v = command(op, key, std::move(args));
  return v.is_boolean() && v.get<bool>();
}

std::optional<std::pair<int64_t, int64_t>> CameraHandler::ptzStep(int64_t direction) {
  static constexpr std::pair<int64_t, int64_t> kSteps[] = {{0, 0},   {0, 10},   {0, -10},  {10, 0},   {-10, 0},
                                                           {10, 10}, {-10, 10}, {10, -10}, {-10, -10}};
  if (direction < 0 || direction > 8) return std::nullopt;
  return kSteps[direction];
}

bool CameraHandler::setDeviceDatetime(const std::string& key, int64_t timeZoneIndex) {
  tsi_->setLocalIPCamDelegate(key, self());
  return commandOk("camSetDateTime:withTimeZoneIndex:", key, {timeZoneIndex});
}

Value CameraHandler::getConfigureInfo(const std::string& key) {
  return command("camGetConfigure:", key);
}
bool CameraHandler::getTwoWayAudio(const std::string& key) {
  return commandOk("camGetTwoWayAudio:", key);
}
void CameraHandler::startTwoWayAudio(const std::string& key, bool fullDuplex) {
  command("camStartTwoWayAudio:withFullDuplex:", key, {fullDuplex});
}
void CameraHandler::stopTwoWayAudio(const std::string& key) {
  command("camStopTwoWayAudio:", key);
}
bool CameraHandler::getFishEyeMode(const std::string& key) {
  return commandOk("camGetFishEyeMode:", key);
}
void CameraHandler::setFishEyeMode(const std::string& key, int64_t mode) {
  command("camSetFishEyeMode:withMode:", key, {mode});
}
bool CameraHandler::getPTZPreset(const std::string& key) {
  return commandOk("camGetPTZPreset:", key);
}
void CameraHandler::setPTZCommand(const std::string& key, int64_t direction) {
  auto step = ptzStep(direction);
  if (!step) return;
  command("camSetPTZCommand:withX:withY:withRelatively:", key, {step->first, step->second, true});
}
void CameraHandler::setPTZCommand(const std::string& key, int64_t x, int64_t y) {
  command("camSetPTZCommand:withX:withY:withRelatively:", key, {x, y, false});
}
bool CameraHandler::getDayNightMode(const std::string& key) {
  return commandOk("camGetDayNightMode:", key);
}
void CameraHandler::setDayNightMode(const std::string& key, int64_t mode) {
  command("camSetDayNightMode:withMode:", key, {mode});
}
bool CameraHandler::getWhiteLEDMode(const std::string& key) {
  return commandOk("camGetWhiteLEDMode:", key);
}
void CameraHandler::setWhiteLEDMode(const std::string& key, int64_t mode) {
  command("camSetWhiteLEDMode:withMode:", key, {mode});
}
bool CameraHandler::setMotionMode(const std::string& key, bool on, const Value& param) {
  return commandOk("camSetMotionMode:withSwitch:withParam:", key, {on, param});
}
bool CameraHandler::setSoundDetMode(const std::string& key, bool on, const Value& param) {
  return commandOk("camSetSoundDetMode:withSwitch:withParam:", key, {on, param});
}
bool CameraHandler::setRepeaterMode(const std::string& key, bool on, const Value& param) {
  return commandOk("camSetRepeaterMode:withSwitch:withParam:", key, {on, param});
}
bool CameraHandler::setRecorderMode(const std::string& key, bool on, const Value& param) {
  return commandOk("camSetRecorder:withSwitch:withParam:", key, {on, param});
}
bool CameraHandler::setEmailMode(const std::string& key, bool on, const Value& param) {
  return commandOk("camSetEmail:withSwitch:withParam:", key, {on, param});
}
bool CameraHandler::setThermalDetMode(const std::string& key, bool on, const Value& param) {
  return commandOk("camSetThermalDetMode:withSwitch:withParam:", key, {on, param});
}
bool CameraHandler::setUpdateName(const std::string& key, const std::string& name) {
  return commandOk("camUpdateName:withName:", key, {name});
}
bool CameraHandler::getWirelessSetting(const std::string& key) {
  return commandOk("camGetWirelessSetting:", key);
}
bool CameraHandler::setWirelessSetting(const std::string& key, bool enable, const Value& apInfo,
                                       const std::string& password) {
  return commandOk("camSetWirelessSetting:enable:apInfo:withPassword:", key, {enable, apInfo, password});
}
bool CameraHandler::getApSurveyList(const std::string& key) {
  return commandOk("camGetApSurveyList:", key);
}
bool CameraHandler::closeAPMode(const std::string& key, const std::string& setupIP) {
  return commandOk("camCloseAPMode:withSetupIP:", key, {setupIP});
}
bool CameraHandler::LogInNVR(const std::string& key, const std::string& username, const std::string& password) {
  return commandOk("nvrLogin:withUsername:withPassword:", key, {username, password});
}
bool CameraHandler::LogOutNVR(const std::string& key) {
  return commandOk("nvrLogout:", key);
}
bool CameraHandler::getSDCardStatus(const std::string& key) {
  return commandOk("camGetSDCardStatus:", key);
}
bool CameraHandler::getSDCardList(const std::string& key, const std::string& path) {
  return commandOk("camGetSDCardList:withPath:", key, {path});
}
bool CameraHandler::delSDCardContent(const std::string& key, int64_t type, const std::string& path,
                                     const Value& names) {
  return commandOk("camDelSDCardContent:withType:withPath:withNames:", key, {type, path, names});
}
bool CameraHandler::getPrivacyMode(const std::string& key) {
  return commandOk("camGetPrivacyModeWithKey:", key);
}
bool CameraHandler::setPrivacyMode(const std::string& key, bool enable) {
  return commandOk("camSetPrivacyModeWithKey:enable:", key, {enable});
}
bool CameraHandler::getBootUPMusicState(const std::string& key) {
  return tsi_->getBootUpMusicState(key);
}
bool CameraHandler::setBootUPMusicState(const std::string& key, bool enable) {
  return tsi_->setBootUpMusicState(key, enable);
}
std::optional<std::string> CameraHandler::getDevicePassword(const std::string& key) {
  const Value v = command("camGetDevicePassWordByID:", key);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}
bool CameraHandler::setDevicePasswordByDeviceId(const std::string& key, const std::string& password) {
  return commandOk("camSetDevicePasswordByID:password:", key, {password});
}
bool CameraHandler::updateDevicePasswordByDeviceId(const std::string& key, const std::string& password) {
  return commandOk("camUpdateDevicePassWordByID:password:", key, {password});
}
bool CameraHandler::setDeviceBrightnessByDeviceId(const std::string& key, int64_t brightness) {
  return commandOk("camSetDeviceBrightnessByID:brightness:", key, {brightness});
}
bool CameraHandler::setLEDStatus(const std::string& key, int64_t mode) {
  return commandOk("camSetLEDStatus:mode:", key, {mode});
}
bool CameraHandler::setSpeakerStatusByDeviceID(const std::string& key, bool enable, int64_t volume) {
  return commandOk("camSetSpeakerStatus:enable:vol:", key, {enable, volume});
}
bool CameraHandler::getLullabyList(const std::string& key) {
  return commandOk("camGetMusicPlayListWithKey:", key);
}
bool CameraHandler::playLullabyByDeviceID(const std::string& key, const Value& config) {
  return commandOk("camPlayMusicWithKey:withConfig:", key, Value::array({config}));
}
bool CameraHandler::stopLullabyByDeviceID(const std::string& key) {
  return commandOk("camStopPlayMusicWithKey:", key);
}
