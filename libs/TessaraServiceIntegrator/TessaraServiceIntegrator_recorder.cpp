// Recorder facade: sign-in to a network video recorder over its device tunnel, live view of one
// channel with pan/tilt, and the recorder controller's answers turned into recorder events
// 0x301-0x30A for the screen registered for the recorder.
#include <string>

#include "TessaraServiceIntegrator.h"
#include "platform/media/JpegDecoder.h"
#include "libs/myDebugModule/myDebugPrint.h"

using platform::Value;

namespace {

// Each comparison counts as 0 or 1, so the difference can only be -1, 0 or 1: -40 gives 0 - 1 =
// -1. Nothing is negated, so the lowest int64_t cannot overflow.
int64_t sign(int64_t v) {
  return (v > 0) - (v < 0);
}

// The event texts take one byte per code. 260 (0x104) becomes 4, and a negative value wraps first,
// so -1 becomes 255.
uint64_t lowByte(int64_t v) {
  return static_cast<uint64_t>(v) & 0xFF;
}

}  // namespace

// Stands between the controllers and the integrator so that neither side keeps the other alive.
// Each callback locks the owner for the length of the call; once the integrator is gone, late
// answers end here.
class TessaraServiceIntegrator::NVRBridge : public TSINVRControllerDelegate {
 public:
  explicit NVRBridge(std::weak_ptr<TessaraServiceIntegrator> owner) : owner_(std::move(owner)) {}
  void onNVRController(TSINVRController& c, const Value& list) override {
    if (auto s = owner_.lock()) s->onNVRChannels(c, list);
  }
  void onNVRController(TSINVRController& c, int64_t event, int64_t errorCode) override {
    if (auto s = owner_.lock()) s->onNVREvent(c, event, errorCode);
  }
  void onNVRController(TSINVRController& c, std::span<const uint8_t> video, int64_t type, uint64_t width,
                       uint64_t height) override {
    if (auto s = owner_.lock()) s->onNVRVideo(c, video, type, width, height);
  }
  void onNVRController(TSINVRController& c, std::span<const uint8_t> audio,
                       const platform::media::AudioStreamBasicDescription& format) override {
    if (auto s = owner_.lock()) s->onNVRAudio(c, audio, format);
  }

 private:
  std::weak_ptr<TessaraServiceIntegrator> owner_;
};

// Built on first use, because weak_from_this() gives a usable pointer only after a shared_ptr owns
// the integrator. Callers get a weak pointer, so nvrBridge_ must stay set for callbacks to arrive.
// One bridge serves all the controllers, which is why each callback names its controller.
std::weak_ptr<TSINVRControllerDelegate> TessaraServiceIntegrator::nvrControllerDelegate() {
  if (!nvrBridge_) nvrBridge_ = std::make_shared<NVRBridge>(weak_from_this());
  return nvrBridge_;
}

// Numbers a 3 by 3 grid from 0 to 8: y picks the row, with positive y in row 0, and x picks the
// column, with negative x in column 0. (5, -2) gives (1 + 1) * 3 + (1 + 1) = 8, and (0, 0) gives
// the centre, 4. Only the direction counts, not the distance.
int32_t TessaraServiceIntegrator::ptzOperation(int64_t x, int64_t y) {
  return static_cast<int32_t>((1 - sign(y)) * 3 + (sign(x) + 1));
}

// Folds the controller's events into fewer recorder codes; 6 to 9, for example, all become
// kNVRPlayFail. A result of 0 means there is nothing to report, and onNVREvent stops on it.
int64_t TessaraServiceIntegrator::nvrEventCode(int64_t controllerEvent) {
  switch (controllerEvent) {
    case 0:
      return 0;
    case 1:
      return kNVRVersionNotSupported;
    case 2:
    case 3:
      return kNVRGetStatusFail;
    case 4:
      return kNVRTimeout;
    case 5:
      return kNVRLoginFail;
    case 6:
    case 7:
    case 8:
    case 9:
      return kNVRPlayFail;
    case 10:
      return kNVRStopFail;
    case 11:
      return kNVRControlSessionError;
    case 12:
      return kNVRStreamSessionError;
    default:
      // 13, 14 and anything the controller is not known to send.
      return kNVRUnexpectedError;
  }
}

void TessaraServiceIntegrator::setNVRDelegate(std::string_view tessaraNo, std::weak_ptr<TSINVRDelegate> delegate) {
  myDebugPrint(kTrace, "%p <> %s no=%.*s\n", static_cast<void*>(this), __func__, static_cast<int>(tessaraNo.size()),
               tessaraNo.data());
  for (const auto& d : _loginResult) {
    if (d->tessara_no != tessaraNo) continue;
    // No delegate removes the registration.
    std::shared_ptr<TSIDelegate> strong = delegate.lock();
    // Stored as the base TSIDelegate, so the callbacks cast it back and stay silent if the object
    // is not a TSINVRDelegate. They also have to lock it first: the screen must keep itself alive.
    d->delegate = strong;
    return;
  }
}

// True means the sign-in was started or put off, not that the recorder accepted it. The outcome
// comes later, through onNVRChannels on success or onNVREvent on failure.
bool TessaraServiceIntegrator::nvrLogin(std::string_view tessaraNo, std::string_view username,
                                        std::string_view password) {
  // The password stays out of the trace altogether.
  myDebugPrint(kTrace, "%p >> %s no=%.*s user=%.*s password=%s\n", static_cast<void*>(this), __func__,
               static_cast<int>(tessaraNo.size()), tessaraNo.data(), static_cast<int>(username.size()), username.data(),
               password.empty() ? "" : "XXX");
  if (tessaraNo.size() >= kMacKeyLength) return false;
  auto device = findDevice(tessaraNo);
  if (!device) return false;
  // Kept before the branches below, since two of them return without signing in and rely on the
  // stored pair later. They stay in the record even if this call ends in false.
  device->device_info["device_username"] = std::string(username);
  device->device_info["device_password"] = std::string(password);

  // A device whose registration failed has to register again before a tunnel can be asked for, so
  // this path goes back to the pending state, tells the screen 0x202 and leaves the sign-in for
  // later.
  if (device->device_cap == tessaraDevice::kCapRegistrationFailed) {
    device->device_cap = tessaraDevice::kCapRegistrationPending;
    if (_theworker) {
      _theworker->addDevice(platform::stringValue(device->device_info, "tessara_no"),
                            platform::stringValue(device->device_info, "auk_key"),
                            platform::stringValue(device->device_info, "signal_address"));
    }
    if (auto delegate = std::dynamic_pointer_cast<TSINVRDelegate>(device->delegate.lock()))
      delegate->onTSINVR(device->tessara_no, 0x202, registrationFailureText(), 0, std::any());
    myDebugPrint(kTrace, "%p << %s re-registered\n", static_cast<void*>(this), __func__);
    return true;
  }

  // Both parts are needed: the flag alone can be set while tunnel_info is still empty, and the
  // controller is built from that info.
  const bool tunnelUp = device->enable_Tunnel && device->tunnel_info.is_object() && !device->tunnel_info.empty();
  if (!tunnelUp) {
    // Signed in once the tunnel is ready, with the credentials kept above.
    device->initObject = true;
    // A tunnel that is already enabled but not ready is not asked for twice, and a device with a
    // negative device_cap gets no request at all. In both cases only initObject records the wish
    // to sign in.
    if (!device->enable_Tunnel && device->device_cap >= 0) buildTunnel(device->tessara_no);
    myDebugPrint(kTrace, "%p << %s waits for the tunnel\n", static_cast<void*>(this), __func__);
    return true;
  }
  if (!device->deviceObject.recorder()) {
    auto controller = factories_.nvrController
                          ? factories_.nvrController(nvrControllerDelegate(), device->tunnel_info, device->tmp_Dic)
                          : nullptr;
    if (!controller) return false;
    // Has to be stored before deviceLogin runs. recorderOf finds the record by this pointer, so an
    // answer given during the sign-in call would otherwise match no record and be dropped.
    device->deviceObject = controller;
  }
  const auto controller = device->deviceObject.recorder();
  // Zero is the controller's success value. After a refusal the controller stays in the record,
  // and the next attempt uses it again.
  if (controller->deviceLogin(username, password) != 0) return false;
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  return true;
}

// False when the number is too long or unknown, or when no controller was ever built for it. The
// stored credentials and nvrDeviceIndex are not touched here.
bool TessaraServiceIntegrator::nvrLogout(std::string_view tessaraNo) {
  myDebugPrint(kTrace, "%p >> %s no=%.*s\n", static_cast<void*>(this), __func__, static_cast<int>(tessaraNo.size()),
               tessaraNo.data());
  if (tessaraNo.size() >= kMacKeyLength) return false;
  auto device = findDevice(tessaraNo);
  if (!device) return false;
  // The controller stays with the record: a later sign-in over the same tunnel reuses it.
  const auto controller = device->deviceObject.recorder();
  if (!controller) return false;
  controller->disconnect();
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  return true;
}

// Puts a fresh extractor in place before asking the controller to play, because onNVRVideo drops
// type 2 frames while there is none. The old extractor is replaced even if the start then fails.
bool TessaraServiceIntegrator::nvrStartLiveView(std::string_view tessaraNo, int64_t index) {
  myDebugPrint(kTrace, "%p >> %s no=%.*s index=%lld\n", static_cast<void*>(this), __func__,
               static_cast<int>(tessaraNo.size()), tessaraNo.data(), static_cast<long long>(index));
  if (tessaraNo.size() >= kMacKeyLength) return false;
  auto device = findDevice(tessaraNo);
  if (!device) return false;
  // Takes the extractor out of the record before it is released, so a frame arriving meanwhile
  // cannot reach it through the record.
  if (auto old = std::move(device->h264Object)) {
    device->h264Object.reset();
    onTimertoReleaseH264(old);
  }
  auto self = weak_from_this().lock();
  device->h264Object = myH264VideoFrameExtractor::initWithDelegate(
      std::weak_ptr<myH264VideoFrameExtractorDelegate>(self), /*enableHLS=*/false, /*withRelay=*/false);
  device->firstH264 = true;
  const auto controller = device->deviceObject.recorder();
  // The sign is tested before the cast, as -1 would turn into the largest uint64_t. nvrDeviceIndex
  // changes only once the controller has accepted the channel.
  if (!controller || index < 0 || controller->playLiveView(static_cast<uint64_t>(index)) != 0) return false;
  device->nvrDeviceIndex = index;
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  return true;
}

// Removes the extractor first, then asks the controller to stop. Decoding therefore ends even when
// the controller refuses and this returns false.
bool TessaraServiceIntegrator::nvrStopLiveView(std::string_view tessaraNo, int64_t index) {
  myDebugPrint(kTrace, "%p >> %s no=%.*s index=%lld\n", static_cast<void*>(this), __func__,
               static_cast<int>(tessaraNo.size()), tessaraNo.data(), static_cast<long long>(index));
  if (tessaraNo.size() >= kMacKeyLength) return false;
  auto device = findDevice(tessaraNo);
  if (!device) return false;
  if (auto old = std::move(device->h264Object)) {
    device->h264Object.reset();
    onTimertoReleaseH264(old);
  }
  const auto controller = device->deviceObject.recorder();
  if (!controller || index < 0 || controller->stopLiveView(static_cast<uint64_t>(index)) != 0) return false;
  // A negative index means no channel is playing. Without this reset the next channel list would
  // restart the stopped channel instead of reporting a sign-in.
  device->nvrDeviceIndex = -1;
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  return true;
}

bool TessaraServiceIntegrator::nvrPTZCommand(std::string_view tessaraNo, int64_t index, int64_t x, int64_t y) {
  myDebugPrint(kTrace, "%p >> %s no=%.*s index=%lld x=%lld y=%lld\n", static_cast<void*>(this), __func__,
               static_cast<int>(tessaraNo.size()), tessaraNo.data(), static_cast<long long>(index),
               static_cast<long long>(x), static_cast<long long>(y));
  if (tessaraNo.size() >= kMacKeyLength) return false;
  auto device = findDevice(tessaraNo);
  if (!device) return false;
  const auto controller = device->deviceObject.recorder();
  if (!controller || index < 0) return false;
  // With x = -10 and y = 25 the operation is (1 - 1) * 3 + 0 = 0. The channel need not be the one
  // in live view; the controller decides whether to take the command.
  if (controller->controlPTZ(static_cast<uint64_t>(index), ptzOperation(x, y)) != 0) return false;
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  return true;
}

// ---- controller callbacks ----

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::recorderOf(const TSINVRController& controller) const {
  // Matches by address. A controller that no record holds any longer yields null, and each
  // callback then ignores its answer.
  for (const auto& d : _loginResult)
    if (d->deviceObject.recorder().get() == &controller) return d;
  return nullptr;
}

void TessaraServiceIntegrator::onNVRChannels(TSINVRController& controller, const Value& list) {
  const auto device = recorderOf(controller);
  if (!device) return;
  myDebugPrint(kTrace, "%p <> %s no=%s channels=%zu\n", static_cast<void*>(this), __func__, device->tessara_no.c_str(),
               list.is_array() ? list.size() : size_t{0});
  // A list after a renewed sign-in while a channel was playing: that channel comes back by itself.
  if (device->nvrDeviceIndex >= 0) {
    // The screen gets no kNVRSignedIn on this path. The index is passed by value, so the call may
    // set the field again without harm.
    nvrStartLiveView(device->tessara_no, device->nvrDeviceIndex);
    return;
  }
  const auto text =
      eventErrorText(device->connectionType, kAreaRecorder, lowByte(kNVRSignedIn), 0, device->device_property);
  // Logged before the delegate is looked up, so a sign-in leaves its entry even when no screen is
  // registered. The log takes the full text, the screen its own form of it.
  sendLogWithKorvoId(device->tessara_no, device->auth_key(), true, device->connectionType, text.full);
  const auto delegate = std::dynamic_pointer_cast<TSINVRDelegate>(device->delegate.lock());
  if (!delegate) return;
  device->device_login = true;
  delegate->onTSINVR(device->tessara_no, kNVRSignedIn, text.forDelegate, device->connectionType,
                     std::any(Value{{"list", list}}));
}

void TessaraServiceIntegrator::onNVREvent(TSINVRController& controller, int64_t event, int64_t errorCode) {
  const auto device = recorderOf(controller);
  if (!device) return;
  const int64_t code = nvrEventCode(event);
  myDebugPrint(kTrace, "%p <> %s no=%s event=%lld error=%lld code=0x%llX\n", static_cast<void*>(this), __func__,
               device->tessara_no.c_str(), static_cast<long long>(event), static_cast<long long>(errorCode),
               static_cast<unsigned long long>(code));
  if (code == 0) return;
  // Only the low bytes enter the text: an errorCode of 260 appears there as 4, while the trace
  // line above holds the whole value.
  const auto text =
      eventErrorText(device->connectionType, kAreaRecorder, lowByte(code), lowByte(errorCode), device->device_property);
  sendLogWithKorvoId(device->tessara_no, device->auth_key(), false, device->connectionType, text.full);
  if (auto delegate = std::dynamic_pointer_cast<TSINVRDelegate>(device->delegate.lock()))
    delegate->onTSINVR(device->tessara_no, code, text.forDelegate, device->connectionType, std::any());
}

// Type 2 frames go to the extractor, type 1 frames are decoded here as JPEG and handed straight to
// the screen, and other types are dropped.
void TessaraServiceIntegrator::onNVRVideo(TSINVRController& controller, std::span<const uint8_t> video, int64_t type,
                                          uint64_t width, uint64_t height) {
  const auto device = recorderOf(controller);
  if (!device) return;
  if (type == 2) {
    // After a stop the channel has no extractor: its late frames have nowhere to go.
    if (!device->h264Object) return;
    device->imgDataSize = video.size();
    device->h264Object->decodeH264Frame(video, static_cast<int32_t>(video.size()), device->firstH264,
                                        static_cast<int32_t>(width), static_cast<int32_t>(height),
                                        /*withIFrameType=*/false);
    // Cleared only after a frame was handed over, so exactly one frame after each start is marked
    // as the first.
    device->firstH264 = false;
    return;
  }
  if (type != 1) return;
  // Looked up before decoding, so no JPEG is decoded when nobody would receive the picture.
  const auto delegate = std::dynamic_pointer_cast<TSINVRDelegate>(device->delegate.lock());
  if (!delegate) return;
  const TSIImage image = jpegDecoder_ ? jpegDecoder_(video) : TSIImage(platform::media::decodeJpeg(video));
  if (!image) {
    myDebugPrint(kTrace, "%p <> %s corrupt JPEG frame dropped (%zu bytes)\n", static_cast<void*>(this), __func__,
                 video.size());
    return;
  }
  // The JPEG path has no extractor to test, so a frame arriving after nvrStopLiveView still goes
  // out, with -1 as its channel.
  delegate->onTSINVR(device->tessara_no, device->nvrDeviceIndex, image, 0, video.size());
}

// Audio passes through undecoded with its format. The span does not own the samples, so a delegate
// that wants them after the call must copy them.
void TessaraServiceIntegrator::onNVRAudio(TSINVRController& controller, std::span<const uint8_t> audio,
                                          const platform::media::AudioStreamBasicDescription& format) {
  const auto device = recorderOf(controller);
  if (!device) return;
  if (auto delegate = std::dynamic_pointer_cast<TSINVRDelegate>(device->delegate.lock()))
    delegate->onTSINVR(device->tessara_no, device->nvrDeviceIndex, audio, format);
}
