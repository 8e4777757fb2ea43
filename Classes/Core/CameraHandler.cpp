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
