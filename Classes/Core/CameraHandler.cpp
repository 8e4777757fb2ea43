// The camera handler: turns the hub's (type, key) requests into the integrator's local, cloud or
// recorder calls, and the integrator's answers into the hub's, each tagged with its camera type.
#include "CameraHandler.h"

#include <map>

#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

using platform::Value;

namespace {

// Chooses the type for camera answers from the key's length alone: 8 characters give 2 (cloud), 12
// give 1 (local). An empty key also gives 2. Recorder answers must not use this; they pass
// kTypeRecorder themselves.
int64_t keyType(const std::string& key) {
  return CameraHandler::isKorvoNumber(key) ? 2 : 1;
}

}  // namespace

// The pointer form of any_cast gives null for an empty or differently typed param instead of
// throwing, so such an answer still gets a dictionary. The type is written last and therefore
// replaces any "IPCamType" the integrator had put there.
Value CameraHandler::answerParam(const std::any& param, int64_t ipCamType) {
  Value out = Value::object();
  if (const auto* v = std::any_cast<Value>(&param); v && v->is_object()) out = *v;
  out["IPCamType"] = ipCamType;
  return out;
}

// One call both registers and unregisters. The new target is stored before the integrator hears of
// the key, so an answer that comes during the registration already finds its receiver.
bool CameraHandler::setIPCamDelegate(uint64_t type, const std::string& key, std::weak_ptr<CameraHandlerDelegate> target,
                                     const Value& param) {
  // A weak pointer that was never set and one whose object has died both count as no target, so a
  // late call from a vanished screen unregisters the key.
  const bool registering = !target.expired();
  // Answers keep going to the hub: a registration without a screen only takes this key off.
  if (registering) delegate_ = std::move(target);
  if (type == kTypeAuto) type = isKorvoNumber(key) ? kTypeAuto : kTypeLocal;
  // An empty weak pointer is what takes the key off the integrator. The handler passes itself and
  // not the target, so every answer runs through the onTSI methods below and gets its type tag.
  std::weak_ptr<TSIDelegate> who = registering ? self() : std::weak_ptr<TSIDelegate>{};
  switch (type) {
    case kTypeLocal:
      tsi_->setLocalIPCamDelegate(key, who);
      return true;
    case kTypeCloud:
    case kTypeCloudAlt:
      tsi_->setIPCamDelegate(key, who);
      return true;
    // Registration goes before the live view start, so the handler is in place when the first
    // pictures come. With a "Camera-ID" the result is that of the start; without one, true says
    // only that the registration was passed on.
    case kTypeRecorder: {
      setNVRDelegate(key, registering);
      if (registering && param.is_object() && param.contains("Camera-ID"))
        return nvrStartLiveView(key, platform::intValue(param["Camera-ID"]));
      return true;
    }
    default:
      return false;
  }
}

// Recorder channels are refused here because their live view starts in setIPCamDelegate, through
// the "Camera-ID" entry.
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
      // Here param is the channel number itself, unlike setIPCamDelegate, which reads the channel
      // from a dictionary.
      nvrStopLiveView(key, platform::intValue(param));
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

// The result covers the request only; the picture arrives later through the onTSIIPCam overload
// that takes a snapshot.
bool CameraHandler::getSnapshot(uint64_t type, const std::string& key) {
  if (type == kTypeLocal) return tsi_->camGetLocalSnapshot(key);
  if (type == kTypeCloud) return tsi_->camGetSnapshot(key);
  return false;
}

// Local and cloud cameras share one integrator call here, so the type serves only to keep recorder
// channels and unknown types out.
bool CameraHandler::setViewSize(uint64_t type, const std::string& key, int32_t width, int32_t height) {
  if (type != kTypeLocal && type != kTypeCloud && type != kTypeCloudAlt) return false;
  return tsi_->camSetViewSize(key, width, height);
}

// Takes the handler off the key but leaves delegate_ alone, because the answers of the other
// cameras go through the same target.
void CameraHandler::closeIPCam(uint64_t type, const std::string& key, bool closeTunnel) {
  switch (type) {
    case kTypeLocal:
      tsi_->setLocalIPCamDelegate(key, {});
      break;
    case kTypeCloud:
      tsi_->setIPCamDelegate(key, {});
      break;
    case kTypeRecorder:
      setNVRDelegate(key, false);
      break;
    default:
      break;
  }
  // The tunnel is closed after the switch and for whatever type was given. For the types handled
  // above, the handler is already off the key by then.
  if (closeTunnel) tsi_->closeTunnel(key);
}

// An override is asked first, so a test needs no integrator at all. Without an override, a null
// integrator gives false instead of a crash. The recorder and movie operations below follow the
// same order.
bool CameraHandler::startSoundDB(const std::string& key) {
  if (seam_.camStartSoundDB) return seam_.camStartSoundDB(key);
  return tsi_ && tsi_->camStartSoundDB(key);
}

bool CameraHandler::stopSoundDB(const std::string& key) {
  if (seam_.camStopSoundDB) return seam_.camStopSoundDB(key);
  return tsi_ && tsi_->camStopSoundDB(key);
}

// The override takes the handler as a TSIDelegate while the integrator wants the TSINVRDelegate
// side of it, hence two different conversions of the same object. In both cases an empty pointer
// means removal. shared_from_this requires that the handler is owned by a shared_ptr.
void CameraHandler::setNVRDelegate(const std::string& key, bool registering) {
  if (seam_.setNVRDelegate) {
    seam_.setNVRDelegate(key, registering ? self() : std::weak_ptr<TSIDelegate>{});
    return;
  }
  if (!tsi_) return;
  std::weak_ptr<TSINVRDelegate> who;
  if (registering) who = std::static_pointer_cast<TSINVRDelegate>(shared_from_this());
  tsi_->setNVRDelegate(key, std::move(who));
}

// Called from setIPCamDelegate once the recorder is registered; false means that the start was
// refused or that there is no integrator.
bool CameraHandler::nvrStartLiveView(const std::string& key, int64_t channel) {
  if (seam_.nvrStartLiveView) return seam_.nvrStartLiveView(key, channel);
  return tsi_ && tsi_->nvrStartLiveView(key, channel);
}

// Unlike closeIPCam this stops one channel and leaves the recorder's registration in place.
bool CameraHandler::nvrStopLiveView(const std::string& key, int64_t channel) {
  if (seam_.nvrStopLiveView) return seam_.nvrStopLiveView(key, channel);
  return tsi_ && tsi_->nvrStopLiveView(key, channel);
}

// The delegate is moved into exactly one receiver; the early return keeps the emptied pointer from
// reaching the integrator as well.
void CameraHandler::startRecordingWithDelegate(std::weak_ptr<TSIVideoRecorderDelegate> delegate) {
  if (seam_.startRecordingWithDelegate) {
    seam_.startRecordingWithDelegate(std::move(delegate));
    return;
  }
  if (tsi_) tsi_->startRecordingWithDelegate(std::move(delegate));
}

// A set override replaces the integrator's stop completely. If a test overrides only the start,
// the stop still goes to the integrator, so the two should be set together.
void CameraHandler::stopRecording() {
  if (seam_.stopRecording) {
    seam_.stopRecording();
    return;
  }
  if (tsi_) tsi_->stopRecording();
}

// Passes a camera event up with its type tag. For event 0x511 with an "SDCARD" dictionary the card
// status is added to the error text, so a receiver must not compare that text as a whole: "0" with
// status "1" becomes "0:SDCARD:1".
void CameraHandler::onTSIIPCam(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                               const std::any& param) {
  Value p = answerParam(param, keyType(key));
  std::string text = errCode;
  constexpr int64_t kConfigAnswer = 0x511;
  if (event == kConfigAnswer && p.contains("SDCARD") && p["SDCARD"].is_object())
    text += ":SDCARD:" + platform::stringValue(p["SDCARD"], "SDCARD_Status");
  // lock keeps the receiver alive for the length of the call; if it is already gone, the answer is
  // dropped.
  if (auto d = delegate_.lock()) d->didTSIEvent(key, event, text, connType, p);
}

// Pictures bring no entries of their own, so the empty param yields a dictionary with nothing but
// "IPCamType".
void CameraHandler::onTSIIPCam(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte) {
  if (auto d = delegate_.lock()) d->didTSIVideoImg(key, image, format, originByte, answerParam({}, keyType(key)));
}

// The span does not own the sound bytes. A receiver that needs them after its call returns has to
// copy them.
void CameraHandler::onTSIIPCam(const std::string& key, std::span<const uint8_t> audio,
                               const platform::media::AudioStreamBasicDescription& format) {
  if (auto d = delegate_.lock()) d->didTSIAudioData(key, audio, format, answerParam({}, keyType(key)));
}

// As with sound, the snapshot bytes are only borrowed for the call and must be copied to be kept.
void CameraHandler::onTSIIPCam(const std::string& key, std::span<const uint8_t> snapshot) {
  if (auto d = delegate_.lock()) d->didTSISnapshot(key, snapshot, answerParam({}, keyType(key)));
}

// Recorder answers carry type 3 whatever the length of the key. The error text goes up unchanged,
// without the card status that the camera version adds.
void CameraHandler::onTSINVR(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                             const std::any& param) {
  if (auto d = delegate_.lock()) d->didTSIEvent(key, event, errCode, connType, answerParam(param, kTypeRecorder));
}

// The channel index is not handed on; the receiver gets the recorder's key and type 3.
void CameraHandler::onTSINVR(const std::string& key, int64_t, const TSIImage& image, int64_t format,
                             uint64_t originByte) {
  if (auto d = delegate_.lock()) d->didTSIVideoImg(key, image, format, originByte, answerParam({}, kTypeRecorder));
}

// The channel index is dropped here too, and the bytes are borrowed as in the camera version.
void CameraHandler::onTSINVR(const std::string& key, int64_t, std::span<const uint8_t> audio,
                             const platform::media::AudioStreamBasicDescription& format) {
  if (auto d = delegate_.lock()) d->didTSIAudioData(key, audio, format, answerParam({}, kTypeRecorder));
}

// ---- commands ----

namespace {

// The integrator's camera configuration operations by name, each taking the key and the command's
// arguments in order. A missing or mistyped argument reads as 0 / false / empty, and the integrator
// refuses what it cannot send.
using Op = std::function<Value(TessaraServiceIntegrator&, std::string_view key, const Value& args)>;

// Returns a reference, so the fallback must be static to outlive the call. Anything that is not an
// array, or is too short, reads as null. The reference into args is good only while the caller's
// args live.
const Value& arg(const Value& args, size_t i) {
  static const Value none;
  return args.is_array() && i < args.size() ? args[i] : none;
}
int64_t intArg(const Value& args, size_t i) {
  return platform::intValue(arg(args, i));
}
bool boolArg(const Value& args, size_t i) {
  return platform::boolValue(arg(args, i));
}
// Numbers are not turned into text: an argument of 5 gives an empty string, not "5".
std::string textArg(const Value& args, size_t i) {
  const Value& v = arg(args, i);
  return v.is_string() ? v.get<std::string>() : std::string();
}
// Keeps "not given" apart from "given but empty": null or a number yields none, while "" yields an
// empty text that is passed on as such.
std::optional<std::string> optTextArg(const Value& args, size_t i) {
  const Value& v = arg(args, i);
  if (!v.is_string()) return std::nullopt;
  return v.get<std::string>();
}

// File names to delete: one text, or a list of texts joined by commas.
std::optional<std::string> namesArg(const Value& args, size_t i) {
  const Value& v = arg(args, i);
  if (v.is_string()) return v.get<std::string>();
  // An empty list means no names at all. A list holding only non-text entries passes this test and
  // ends up as an empty text, which is not the same as none.
  if (!v.is_array() || v.empty()) return std::nullopt;
  std::string out;
  for (const auto& n : v) {
    // Entries that are not text are skipped without leaving a gap: ["a.mp4", 7, "b.mp4"] becomes
    // "a.mp4,b.mp4".
    if (!n.is_string()) continue;
    if (!out.empty()) out += ',';
    out += n.get<std::string>();
  }
  return out;
}

// An access point record given as a dictionary; none for anything else (no access point).
std::optional<TessaraServiceIntegrator::WirelessAPFields> apArg(const Value& args, size_t i) {
  const Value& v = arg(args, i);
  if (!v.is_object()) return std::nullopt;
  // A code that is not in the dictionary counts as 0. The cast is to an unsigned type, so a
  // negative number would turn into a very large one.
  auto code = [&](const char* name) {
    return v.contains(name) ? static_cast<uint64_t>(platform::intValue(v[name])) : uint64_t{0};
  };
  return TessaraServiceIntegrator::WirelessAPFields{platform::stringValue(v, "ssid"), code("wirelessMode"),
                                                    code("wirelessSecuType"), code("wirelessEncType")};
}

// Turns an integrator call into a table entry whose result is stored as a Value; commandOk later
// needs that to be a boolean. f is captured by copy because the entry outlives this call.
template <class F>
Op ok(F f) {
  return [f](TessaraServiceIntegrator& t, std::string_view key, const Value& a) { return Value(f(t, key, a)); };
}

// Maps operation names to calls. The names must equal, colons included, the strings used by the
// methods further down, since a mismatch shows only as a null answer at run time. Argument 0 is
// the first one after the key, and the order has to match the calling method too.
const std::map<std::string_view, Op>& integratorOps() {
  using T = TessaraServiceIntegrator;
  using K = std::string_view;
  using A = const Value&;
  // Built once, on the first command, and read-only afterwards. The string_view keys may stay
  // because they point at literals, which last as long as the program.
  static const std::map<std::string_view, Op> ops = {
      {"camGetConfigure:",
       [](T& t, K k, A) {
         // The caller gets a copy of the record, or null when there is none. Changing that copy
         // does not alter what the integrator keeps; the next entry is the way to do that.
         auto c = t.camGetConfigure(k);
         return c ? *c : Value();
       }},
      // The record itself, not a copy: what the app writes there (the tunnel's connection type)
      // is what the next page opened on the camera reads.
      {"camSetConfigure:withName:withValue:",
       [](T& t, K k, A a) {
         auto c = t.camGetConfigure(k);
         const std::string name = textArg(a, 0);
         // Without a record or a name nothing is written. A missing value argument, on the other
         // hand, is stored as null under the name.
         if (!c || !c->is_object() || name.empty()) return Value(false);
         (*c)[name] = arg(a, 1);
         return Value(true);
       }},
      {"camSetDateTime:withTimeZoneIndex:",
       ok([](T& t, K k, A a) { return t.camSetDateTime(k, static_cast<uint64_t>(intArg(a, 0))); })},
      {"camGetTwoWayAudio:", ok([](T& t, K k, A) { return t.camGetTwoWayAudio(k); })},
      {"camStartTwoWayAudio:withFullDuplex:", ok([](T& t, K k, A a) { return t.camStartTwoWayAudio(k, boolArg(a, 0)); })},
      {"camStopTwoWayAudio:", ok([](T& t, K k, A) { return t.camStopTwoWayAudio(k); })},
      {"camGetFishEyeMode:", ok([](T& t, K k, A) { return t.camGetFishEyeMode(k); })},
      {"camSetFishEyeMode:withMode:", ok([](T& t, K k, A a) { return t.camSetFishEyeMode(k, intArg(a, 0)); })},
      {"camGetPTZPreset:", ok([](T& t, K k, A) { return t.camGetPTZPreset(k); })},
      {"camSetPTZCommand:withX:withY:withRelatively:",
       ok([](T& t, K k, A a) { return t.camSetPTZCommand(k, intArg(a, 0), intArg(a, 1), boolArg(a, 2)); })},
      {"camGetDayNightMode:", ok([](T& t, K k, A) { return t.camGetDayNightMode(k); })},
      {"camSetDayNightMode:withMode:", ok([](T& t, K k, A a) { return t.camSetDayNightMode(k, intArg(a, 0)); })},
      {"camGetWhiteLEDMode:", ok([](T& t, K k, A) { return t.camGetWhiteLEDMode(k); })},
      {"camSetWhiteLEDMode:withMode:", ok([](T& t, K k, A a) { return t.camSetWhiteLEDMode(k, intArg(a, 0)); })},
      {"camSetMotionMode:withSwitch:withParam:",
       ok([](T& t, K k, A a) { return t.camSetMotionMode(k, boolArg(a, 0), arg(a, 1)); })},
      {"camSetSoundDetMode:withSwitch:withParam:",
       ok([](T& t, K k, A a) { return t.camSetSoundDetMode(k, boolArg(a, 0), arg(a, 1)); })},
      {"camSetRepeaterMode:withSwitch:withParam:",
       ok([](T& t, K k, A a) { return t.camSetRepeaterMode(k, boolArg(a, 0), arg(a, 1)); })},
      {"camSetRecorder:withSwitch:withParam:",
       ok([](T& t, K k, A a) { return t.camSetRecorder(k, boolArg(a, 0), arg(a, 1)); })},
      {"camSetEmail:withSwitch:withParam:", ok([](T& t, K k, A a) { return t.camSetEmail(k, boolArg(a, 0), arg(a, 1)); })},
      {"camSetThermalDetMode:withSwitch:withParam:",
       ok([](T& t, K k, A a) { return t.camSetThermalDetMode(k, boolArg(a, 0), arg(a, 1)); })},
      {"camUpdateName:withName:",
       ok([](T& t, K k, A a) {
         // The text is held in a local because the integrator receives only a view into it; a view
         // of a temporary would point at freed memory. The entries below with optional texts do
         // the same.
         auto name = optTextArg(a, 0);
         return t.camUpdateName(k, name ? std::optional<std::string_view>(*name) : std::nullopt);
       })},
      {"camGetWirelessSetting:", ok([](T& t, K k, A) { return t.camGetWirelessSetting(k); })},
      {"camSetWirelessSetting:enable:apInfo:withPassword:",
       ok([](T& t, K k, A a) {
         auto password = optTextArg(a, 2);
         // An access point argument that is not a dictionary arrives as none, so the call can
         // switch the setting without naming a network.
         return t.camSetWirelessSetting(k, boolArg(a, 0), apArg(a, 1),
                                        password ? std::optional<std::string_view>(*password) : std::nullopt);
       })},
      {"camGetApSurveyList:", ok([](T& t, K k, A) { return t.camGetApSurveyList(k); })},
      {"camCloseAPMode:withSetupIP:", ok([](T& t, K k, A a) { return t.camCloseAPMode(k, textArg(a, 0)); })},
      {"nvrLogin:withUsername:withPassword:",
       ok([](T& t, K k, A a) { return t.nvrLogin(k, textArg(a, 0), textArg(a, 1)); })},
      {"nvrLogout:", ok([](T& t, K k, A) { return t.nvrLogout(k); })},
      {"camGetSDCardStatus:", ok([](T& t, K k, A) { return t.camGetSDCardStatus(k); })},
      {"camGetSDCardList:withPath:", ok([](T& t, K k, A a) { return t.camGetSDCardList(k, textArg(a, 0)); })},
      {"camDelSDCardContent:withType:withPath:withNames:",
       ok([](T& t, K k, A a) {
         auto path = optTextArg(a, 1);
         // Names may come as one text or as a list; either way the integrator gets a single
         // comma-joined text, or none.
         auto names = namesArg(a, 2);
         return t.camDelSDCardContent(k, intArg(a, 0), path ? std::optional<std::string_view>(*path) : std::nullopt,
                                      names ? std::optional<std::string_view>(*names) : std::nullopt);
       })},
      {"camGetPrivacyModeWithKey:", ok([](T& t, K k, A) { return t.camGetPrivacyModeWithKey(k); })},
      {"camGetFeatureConfigure:", ok([](T& t, K k, A) { return t.camGetFeatureConfigure(k); })},
      {"camSetPrivacyModeWithKey:enable:", ok([](T& t, K k, A a) { return t.camSetPrivacyModeWithKey(k, boolArg(a, 0)); })},
      {"camGetDevicePassWordByID:",
       [](T& t, K k, A) {
         auto pw = t.camGetDevicePassWordByID(k);
         // No stored password becomes null, which getDevicePassword turns back into none; an empty
         // password stays an empty text.
         return pw ? Value(*pw) : Value();
       }},
      {"camSetDevicePasswordByID:password:",
       ok([](T& t, K k, A a) {
         auto pw = optTextArg(a, 0);
         return t.camSetDevicePasswordByID(k, pw ? std::optional<std::string_view>(*pw) : std::nullopt);
       })},
      {"camUpdateDevicePassWordByID:password:",
       ok([](T& t, K k, A a) {
         // As in the set operation above, null means no password and differs from an empty one.
         auto pw = optTextArg(a, 0);
         return t.camUpdateDevicePassWordByID(k, pw ? std::optional<std::string_view>(*pw) : std::nullopt);
       })},
      {"camSetDeviceBrightnessByID:brightness:",
       ok([](T& t, K k, A a) { return t.camSetDeviceBrightnessByID(k, arg(a, 0)); })},
      {"camSetLEDStatus:mode:", ok([](T& t, K k, A a) { return t.camSetLEDStatus(k, intArg(a, 0)); })},
      {"camSetSpeakerStatus:enable:vol:",
       ok([](T& t, K k, A a) { return t.camSetSpeakerStatus(k, boolArg(a, 0), intArg(a, 1)); })},
      {"camGetMusicPlayListWithKey:", ok([](T& t, K k, A) { return t.camGetMusicPlayListWithKey(k); })},
      {"camPlayMusicWithKey:withConfig:",
       ok([](T& t, K k, A a) { return t.camPlayMusicWithKey(k, LullabyConfig::decode(arg(a, 0))); })},
      {"camStopPlayMusicWithKey:", ok([](T& t, K k, A) { return t.camStopPlayMusicWithKey(k); })},
  };
  return ops;
}

}  // namespace

// Runs one named operation. A command seam takes everything, even names the table does not hold,
// and works without an integrator. Otherwise an unknown name or a null integrator gives null. args
// is held by value, so the references that arg returns stay valid during the call.
Value CameraHandler::command(std::string_view op, const std::string& key, Value args) {
  if (command_) return command_(op, key, args);
  const auto& ops = integratorOps();
  auto it = ops.find(op);
  if (it == ops.end() || !tsi_) return nullptr;
  return it->second(*tsi_, key, args);
}

// Only a real boolean true counts as success. The null of an unknown operation, a number 1 or a
// dictionary from a seam all read as false.
bool CameraHandler::commandOk(std::string_view op, const std::string& key, Value args) {
  const Value v = command(op, key, std::move(args));
  return v.is_boolean() && v.get<bool>();
}

// Each pair is an x step and a y step, indexed by direction: 3 gives (10, 0), 6 gives (-10, 10),
// and 0 gives no movement. The range check guards the nine-entry table, so both must change
// together.
std::optional<std::pair<int64_t, int64_t>> CameraHandler::ptzStep(int64_t direction) {
  static constexpr std::pair<int64_t, int64_t> kSteps[] = {{0, 0},   {0, 10},   {0, -10},  {10, 0},   {-10, 0},
                                                           {10, 10}, {-10, 10}, {10, -10}, {-10, -10}};
  if (direction < 0 || direction > 8) return std::nullopt;
  return kSteps[direction];
}

// Puts the handler on the key as a local camera first, so that the answer to the time command has
// somewhere to go. This uses the integrator directly, so one must be set even when a command seam
// is in place.
bool CameraHandler::setDeviceDatetime(const std::string& key, int64_t timeZoneIndex) {
  tsi_->setLocalIPCamDelegate(key, self());
  return commandOk("camSetDateTime:withTimeZoneIndex:", key, {timeZoneIndex});
}

// Gives a copy of the kept record, or null; use setConfigureValue to change the record itself.
Value CameraHandler::getConfigureInfo(const std::string& key) {
  return command("camGetConfigure:", key);
}
bool CameraHandler::setConfigureValue(const std::string& key, const std::string& name, const Value& value) {
  return commandOk("camSetConfigure:withName:withValue:", key, {name, value});
}
bool CameraHandler::getTwoWayAudio(const std::string& key) {
  return commandOk("camGetTwoWayAudio:", key);
}
// The result is dropped, so a refused start is not visible to the caller. The same holds for the
// other command methods here that return nothing.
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
// Moves by one relative step: direction 3 sends x 10, y 0 and true. An unknown direction sends
// nothing, while direction 0 still sends a (0, 0) command.
void CameraHandler::setPTZCommand(const std::string& key, int64_t direction) {
  auto step = ptzStep(direction);
  if (!step) return;
  command("camSetPTZCommand:withX:withY:withRelatively:", key, {step->first, step->second, true});
}
// Uses the same operation as the direction version, but the final false marks x and y as not
// relative. The number of arguments alone picks between the two overloads.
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
// The switch is argument 0 and the settings are argument 1, handed on unchanged. The other mode
// setters that take a switch and a param follow this layout.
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
// The name is always sent as a text, so an empty one reaches the integrator as "" and never as "no
// name".
bool CameraHandler::setUpdateName(const std::string& key, const std::string& name) {
  return commandOk("camUpdateName:withName:", key, {name});
}
bool CameraHandler::getWirelessSetting(const std::string& key) {
  return commandOk("camGetWirelessSetting:", key);
}
// The password is always given, at least as "". For apInfo only a dictionary names a network; null
// or anything else is read as no access point.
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
// User name first, then password: the table reads them by position, and swapping them would still
// compile.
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
// names may be one text or a list. A list stays nested as the third argument, so its entries are
// not mistaken for further arguments. An empty path is sent as "", not as none.
bool CameraHandler::delSDCardContent(const std::string& key, int64_t type, const std::string& path,
                                     const Value& names) {
  return commandOk("camDelSDCardContent:withType:withPath:withNames:", key, {type, path, names});
}
bool CameraHandler::getPrivacyMode(const std::string& key) {
  return commandOk("camGetPrivacyModeWithKey:", key);
}
bool CameraHandler::getFeatureConfigureInfo(const std::string& key) {
  return commandOk("camGetFeatureConfigure:", key);
}
bool CameraHandler::setPrivacyMode(const std::string& key, bool enable) {
  return commandOk("camSetPrivacyModeWithKey:enable:", key, {enable});
}
// Goes straight to the integrator, past command, so a command seam never sees it and the
// integrator must be set. The setter below does the same.
bool CameraHandler::getBootUPMusicState(const std::string& key) {
  return tsi_->getBootUpMusicState(key);
}
bool CameraHandler::setBootUPMusicState(const std::string& key, bool enable) {
  return tsi_->setBootUpMusicState(key, enable);
}
// None covers both a null answer and one that is not text; a stored empty password comes back as
// "".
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
// The number is handed to the integrator as a Value, without passing through intArg as most
// numeric arguments do.
bool CameraHandler::setDeviceBrightnessByDeviceId(const std::string& key, int64_t brightness) {
  return commandOk("camSetDeviceBrightnessByID:brightness:", key, {brightness});
}
bool CameraHandler::setLEDStatus(const std::string& key, int64_t mode) {
  return commandOk("camSetLEDStatus:mode:", key, {mode});
}
// The volume is sent along even when the speaker is being switched off.
bool CameraHandler::setSpeakerStatusByDeviceID(const std::string& key, bool enable, int64_t volume) {
  return commandOk("camSetSpeakerStatus:enable:vol:", key, {enable, volume});
}
bool CameraHandler::getLullabyList(const std::string& key) {
  return commandOk("camGetMusicPlayListWithKey:", key);
}
bool CameraHandler::playLullabyByDeviceID(const std::string& key, const Value& config) {
  // The explicit array makes config the single argument. A plain {config} could be taken as a copy
  // of the dictionary itself; arg would then find no array and the decoder would get null.
  return commandOk("camPlayMusicWithKey:withConfig:", key, Value::array({config}));
}
bool CameraHandler::stopLullabyByDeviceID(const std::string& key) {
  return commandOk("camStopPlayMusicWithKey:", key);
}
