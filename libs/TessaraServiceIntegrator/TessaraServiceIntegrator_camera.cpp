// Camera media requests: live video, audio and snapshots of cloud cameras (through their tunnel; a
// request that finds none is queued and a tunnel asked for) and of local cameras (directly, at the
// address local discovery reported), the screens' camera delegates, and adding or removing the
// local cameras. The media come back through the camera callbacks.
#include <algorithm>

#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"

using platform::Value;

namespace {

// Feature code of the privacy feature: such a camera shows no video until asked.
constexpr int64_t kFeaturePrivacy = 38;
// The camera family whose audio is not offered this way, as a tag and as its feature code.
constexpr const char* kFamilyZ17 = "Z17";
constexpr int64_t kFeatureZ17 = 305;
// These two ports stand in for a port given as 0 when a local camera is added.
constexpr uint64_t kDefaultHTTPPort = 80;
constexpr uint64_t kDefaultHTTPSPort = 443;
// The hardware version written into a local camera's record.
constexpr const char* kLocalHardwareVersion = "A1";

// Feature lists can mix tags and numbers, so elements of another type are passed over, and a value
// that is no array counts as an empty list.
bool listHasTag(const Value& list, std::string_view tag) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const Value& v) { return v.is_string() && v.get_ref<const std::string&>() == tag; });
}

bool listHasNumber(const Value& list, int64_t n) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Value& v) { return v.is_number() && v.get<int64_t>() == n; });
}

// The port is written as text: port 80 gives "servport":"80".
Value endpoint(std::string_view ip, uint64_t port) {
  return Value{{"servip", ip}, {"servport", std::to_string(port)}};
}

}  // namespace

// How one cloud media request differs from the others.
struct TessaraServiceIntegrator::CameraStart {
  // The order is fixed by the table in name(), which is indexed by the kind. A new kind needs its
  // entry at the same position there and its own case in queued and request.
  enum Kind { kVideo, kSDVideo, kHDVideo, kNextVideo, kAudio, kSnapshot };
  Kind kind;
  std::string resolution;  // kVideo

  // Decides whether a start renews the extractor and marks the main connection; audio and
  // snapshots must leave a running picture alone.
  bool isVideo() const { return kind == kVideo || kind == kSDVideo || kind == kHDVideo || kind == kNextVideo; }
  const char* name() const {
    static const char* const names[] = {"camStartVideo",     "camStartSDVideo", "camStartHDVideo",
                                        "camStartNextVideo", "camStartAudio",   "camGetSnapshot"};
    return names[kind];
  }
  // What to put in cmdQueue while there is no tunnel. A plain video is stored as its resolution
  // text and the others as codes, and queuedVideo relies on that difference. Video and snapshot
  // also ask for the configures; audio does not.
  Value queued() const {
    switch (kind) {
      case kVideo:
        return Value::array({resolution, kQueueConfigures});
      case kSDVideo:
        return Value::array({kQueueStandardVideo, kQueueConfigures});
      case kHDVideo:
        return Value::array({kQueueHDVideo, kQueueConfigures});
      case kNextVideo:
        return Value::array({kQueueNextVideo, kQueueConfigures});
      case kAudio:
        return Value::array({kQueueAudio});
      case kSnapshot:
        return Value::array({kQueueSnapshot, kQueueConfigures});
    }
    return Value::array();
  }
  void request(tessaraCameraController& c) const {
    switch (kind) {
      case kVideo:
        c.getVideoStream(resolution);
        break;
      case kSDVideo:
        c.getSDVideoStream();
        break;
      case kHDVideo:
        c.getHDVideoStream();
        break;
      case kNextVideo:
        c.getNextVideoStream();
        break;
      case kAudio:
        c.getAudioStream();
        break;
      case kSnapshot:
        c.getSnapshot();
        break;
    }
  }
  // Called right after request, so the flags describe what has been asked of the controller and
  // not yet what arrives. A snapshot changes none of them.
  void setState(tessaraDevice& d) const {
    if (isVideo()) d.mainConn = true;
    if (kind == kAudio) d.audioConn = true;
    if (kind == kVideo) d.lastResolution = resolution;
  }
};

// ---- cloud cameras ----

void TessaraServiceIntegrator::setIPCamDelegate(std::string_view tessaraNo, std::weak_ptr<TSIDelegate> delegate) {
  std::shared_ptr<tessaraDevice> target;
  for (const auto& d : _localDevice) {
    if (d->tessara_no == tessaraNo) {
      if (d->connectionStatus == 3) target = d;
      // The search ends at the first local record with the number, even when its status rules it
      // out.
      break;
    }
  }
  if (!target) target = firstCloud(tessaraNo);
  if (!target) return;
  target->delegate = std::move(delegate);
}

// Common road of all cloud starts. A device whose registration failed is registered again, one
// with a tunnel is asked at once, and any other has the request queued. True therefore means
// accepted, not that media are flowing.
bool TessaraServiceIntegrator::startCloudCamera(std::string_view tessaraNo, const CameraStart& how) {
  auto d = findDevice(tessaraNo);
  myDebugPrint(kTrace, "%p >> %s no=%.*s\n", static_cast<void*>(this), how.name(), static_cast<int>(tessaraNo.size()),
               tessaraNo.data());
  if (!d) return false;
  // Checked before anything is queued or built, so an audio request to that family leaves no trace
  // on the device. The tag and the number are both tested because the configuration may name the
  // feature either way.
  if (how.kind == CameraStart::kAudio) {
    const Value config =
        deviceConfig(1, platform::stringValue(d->device_info, "model_name"), d->hw_ver, d->fw_agentVer);
    if (listHasTag(config, kFamilyZ17) || listHasNumber(config, kFeatureZ17)) return false;
  }
  if (d->device_cap == tessaraDevice::kCapRegistrationFailed) {
    // The worker forgot the device: register it again and tell the screen; nothing is queued.
    d->device_cap = tessaraDevice::kCapRegistrationPending;
    if (_theworker) {
      _theworker->addDevice(platform::stringValue(d->device_info, "tessara_no"),
                            platform::stringValue(d->device_info, "auk_key"),
                            platform::stringValue(d->device_info, "signal_address"));
    }
    reportRegistrationFailure(*d);
    return true;
  }
  // Both are needed: the flag says that the tunnel is up, and tunnel_info holds what the
  // controller needs to reach the camera.
  if (d->enable_Tunnel && !d->tunnel_info.empty()) {
    auto controller = d->deviceObject.camera();
    // The first request over a new tunnel builds the controller, whatever its kind, and an
    // extractor with it, so even an audio or snapshot start prepares for video.
    if (!controller) {
      // The controller gets only a weak reference to this object, so it does not keep the
      // integrator alive.
      controller =
          tessaraCameraController::initWithDelegate(std::weak_ptr<tessaraCameraControllerDelegate>(shared_from_this()),
                                                    d->tunnel_info, d->tmp_Dic, d->tessara_no);
      if (!controller) return false;  // the path's information cannot reach a camera
      d->deviceObject = controller;
      // The old extractor is handed over for release before its pointer is replaced; the record
      // must not hold two.
      if (d->h264Object) onTimertoReleaseH264(d->h264Object);
      d->h264Object = makeExtractor(*d);
      d->firstH264 = true;
    } else if (how.isVideo()) {
      // Every video start decodes from a fresh extractor whose first frame is marked.
      if (d->h264Object) onTimertoReleaseH264(d->h264Object);
      d->h264Object = makeExtractor(*d);
      d->firstH264 = true;
    }
    // The extractor is in place by now, so frames that this request brings have something to
    // decode them.
    how.request(*controller);
    how.setState(*d);
    return true;
  }
  // No usable tunnel yet: the device is marked as not yet initialised and the request waits in
  // cmdQueue.
  d->initObject = true;
  // Entries are appended, so requests keep their order: SD video and then audio leaves the SD
  // code, the configures code and the audio code.
  for (auto& entry : how.queued()) d->cmdQueue.push_back(entry);
  if (how.kind == CameraStart::kVideo) d->lastResolution = how.resolution;
  // A tunnel already enabled but still without its information is not asked for again, and a
  // device with a negative capability gets none; in both cases the request stays queued.
  if (!d->enable_Tunnel && d->device_cap >= 0) buildTunnel(d->tessara_no);
  return true;
}

// Without a resolution the default one is used, so that the queued entry is always a text that
// queuedVideo recognises.
bool TessaraServiceIntegrator::camStartVideo(std::string_view tessaraNo, std::optional<std::string> resolution) {
  return startCloudCamera(tessaraNo, {CameraStart::kVideo, resolution.value_or(kDefaultResolution)});
}
bool TessaraServiceIntegrator::camStartSDVideo(std::string_view tessaraNo) {
  return startCloudCamera(tessaraNo, {CameraStart::kSDVideo, {}});
}
bool TessaraServiceIntegrator::camStartHDVideo(std::string_view tessaraNo) {
  return startCloudCamera(tessaraNo, {CameraStart::kHDVideo, {}});
}
bool TessaraServiceIntegrator::camStartNextVideo(std::string_view tessaraNo) {
  return startCloudCamera(tessaraNo, {CameraStart::kNextVideo, {}});
}
bool TessaraServiceIntegrator::camStartAudio(std::string_view tessaraNo) {
  return startCloudCamera(tessaraNo, {CameraStart::kAudio, {}});
}
bool TessaraServiceIntegrator::camGetSnapshot(std::string_view tessaraNo) {
  return startCloudCamera(tessaraNo, {CameraStart::kSnapshot, {}});
}

bool TessaraServiceIntegrator::camSetViewSize(std::string_view key, int32_t width, int32_t height) {
  auto d = findDevice(key, false);
  if (!d) return false;
  // One side alone gives no usable size: 640 by 0 is stored as 0 by 0, which stands for the full
  // picture, while 640 by 360 is kept as it is.
  const bool full = width <= 0 || height <= 0;
  d->viewWidth = full ? 0 : width;
  d->viewHeight = full ? 0 : height;
  // H.264 pictures already queued for decoding take the new size too.
  if (d->h264Object) applyViewSize(*d, *d->h264Object);
  return true;
}

// Brings one extractor in line with the record's view size. The size follows liveDecodeSize, but
// the pixel format follows the stored width, so during a recording a sized view still gets BGRX,
// at full size.
void TessaraServiceIntegrator::applyViewSize(const tessaraDevice& device, myH264VideoFrameExtractor& extractor) const {
  const auto [width, height] = liveDecodeSize(device);
  extractor.setViewSize(width, height);
  extractor.setPixelFormat(device.viewWidth > 0 ? platform::media::PixelFormat::BGRX
                                                : platform::media::PixelFormat::RGB24);
}

std::pair<int32_t, int32_t> TessaraServiceIntegrator::liveDecodeSize(const tessaraDevice& device) const {
  // While a recording runs, pictures are decoded at full size, whatever the view asks for; the
  // stored view size is kept for afterwards.
  if (recordingStatus() != kRecordingIdle) return {0, 0};
  return {device.viewWidth, device.viewHeight};
}

namespace {
// Drops the requests `pick` chooses from what waits for a camera's tunnel.
template <typename Pick>
void dropQueued(tessaraDevice& d, Pick pick) {
  platform::Value kept = platform::Value::array();
  for (const auto& entry : d.cmdQueue)
    if (!pick(entry)) kept.push_back(entry);
  d.cmdQueue = std::move(kept);
}
// A queued video start: a resolution text, or a code that is no other request's.
bool queuedVideo(const Value& entry) {
  if (entry.is_string()) return true;
  const int64_t code = platform::intValue(entry);
  return code != TessaraServiceIntegrator::kQueueAudio && code != TessaraServiceIntegrator::kQueueSnapshot &&
         code != TessaraServiceIntegrator::kQueueConfigures && code != TessaraServiceIntegrator::kQueuePrivacyMode &&
         code != TessaraServiceIntegrator::kQueuePrivacyConfigures;
}
}  // namespace

// Returns false only for an unknown device; stopping a camera that is not running is a success.
bool TessaraServiceIntegrator::camStopVideo(std::string_view tessaraNo) {
  auto d = findDevice(tessaraNo);
  if (!d) return false;
  if (auto c = d->deviceObject.camera()) {
    c->disconnectVideoStream();
    d->mainConn = false;
  }
  // A start still waiting for the tunnel is stopped too: it would open the stream once the tunnel
  // came up, for a screen that no longer wants it.
  dropQueued(*d, queuedVideo);
  return true;
}

bool TessaraServiceIntegrator::camStopAudio(std::string_view tessaraNo) {
  auto d = findDevice(tessaraNo);
  if (!d) return false;
  if (auto c = d->deviceObject.camera()) {
    c->disconnectAudioStream();
    d->audioConn = false;
  }
  dropQueued(*d, [](const Value& entry) {
    // Texts are ruled out first because a text entry is a resolution and thus a video request, not
    // a code to convert.
    return !entry.is_string() && platform::intValue(entry) == TessaraServiceIntegrator::kQueueAudio;
  });
  return true;
}

void TessaraServiceIntegrator::setCameraIPAddress(std::string_view ip, std::string_view key) {
  auto d = findDevice(key);
  if (!d) return;
  if (auto c = d->deviceObject.camera()) c->updateIPAddress(ip);
}

// ---- local cameras ----

void TessaraServiceIntegrator::tearDownLocal(tessaraDevice& d) {
  // This copy keeps the controller alive through disconnect, after the record has let go of it.
  const TSIDeviceObject controller = d.deviceObject;
  d.deviceObject.reset();
  controller.disconnect();
  if (auto extractor = std::move(d.h264Object)) {
    d.h264Object.reset();
    onTimertoReleaseH264(extractor);
  }
  d.firstH264 = false;
  if (auto twoway = std::move(d.twowayObject)) {
    d.twowayObject.reset();
    twoway->stopRecording();
    // The delegate is removed last, so talkback that is still winding down does not call back
    // afterwards.
    twoway->setDelegate({});
  }
}

// Adds or removes the local camera with this MAC; adding one that exists replaces it. The delegate
// is only checked for being alive here, and setLocalIPCamDelegate is what attaches it. Removal
// passes the same checks, so it too needs a password, an address and a camera model.
bool TessaraServiceIntegrator::camAddDelLocalDevice(bool add, std::weak_ptr<TSIDelegate> delegate,
                                                    std::optional<std::string_view> mac,
                                                    std::optional<std::string_view> model,
                                                    std::optional<std::string_view> ip, uint64_t httpPort,
                                                    uint64_t httpsPort, std::optional<std::string_view> password) {
  // The password is a secret: it never reaches the trace.
  myDebugPrint(kTrace, "%p >> %s add=%d mac=%s model=%s\n", static_cast<void*>(this), __func__, add ? 1 : 0,
               std::string(mac.value_or("")).c_str(), std::string(model.value_or("")).c_str());
  if (delegate.expired() || !mac || !model || !password) return false;
  const std::string macText(*mac), modelText(*model);
  std::string address(ip.value_or(""));
  std::string hwVer, agentVer;
  bool versionsTaken = false;
  // The versions come from the first discovery answer of the MAC, while the address below comes
  // from the last. With two answers for one camera, the first gives hwVer and agentVer and the
  // second the address.
  for (const auto& r : localResults_) {
    if (r.mac().value_or("") != macText) continue;
    if (!versionsTaken) {
      hwVer = r.hwVer().value_or("");
      agentVer = r.agentVer().value_or("");
      versionsTaken = true;
    }
  }
  if (address.empty()) {
    // The last discovery answer of that MAC is the freshest address.
    for (const auto& r : localResults_)
      if (r.mac().value_or("") == macText) address = r.ip().value_or("");
    // An address passed in is used even if discovery never saw the camera; with neither, nothing
    // is changed.
    if (address.empty()) return false;
  }
  // The model must belong to the group "CAMERA". Without a modelGroup query the group is unknown,
  // and that is refused too, before the existing record is touched.
  const auto group = featureQueries_.modelGroup ? featureQueries_.modelGroup(modelText) : std::nullopt;
  if (group != std::optional<std::string>("CAMERA")) return false;

  auto it =
      std::find_if(_localDevice.begin(), _localDevice.end(), [&](const auto& d) { return d->mac_address == macText; });
  const bool existed = it != _localDevice.end();
  // The record leaves the list before it is torn down, so a lookup during the teardown no longer
  // finds it. From here on, an add that fails leaves no record for this MAC.
  if (existed) {
    const auto old = *it;
    _localDevice.erase(it);
    tearDownLocal(*old);
  }
  // For a removal the result tells whether there was a record to remove.
  if (!add) return existed;

  Value dict{{"mac", macText},
             {"device_model", modelText},
             {"online", "1"},
             {"hw_ver", kLocalHardwareVersion},
             {"password", std::string(*password)},
             {"features", deviceConfig(1, modelText, "", "")}};
  // The record is made first because the controller below needs its tmp_Dic and tessara_no, and
  // the password is read back from its device_info.
  auto d = tessaraDevice::initWithDict(dict);
  if (!d) return false;
  d->findDeviceType(group);
  Value info{
      {"HTTP", endpoint(address, httpPort == 0 ? kDefaultHTTPPort : httpPort)},
      {"HTTPS", endpoint(address, httpsPort == 0 ? kDefaultHTTPSPort : httpsPort)},
      {"PASSWORD", platform::stringValue(d->device_info, "device_password")},
      {"FEATURE", featureArray(deviceConfig(1, modelText, hwVer, agentVer), modelText, 1, hwVer)},
      {"MODEL", modelText},
  };
  d->connectionType = 1;
  d->protectTimes = 0;
  auto self = shared_from_this();
  auto controller = tessaraCameraController::initWithDelegate(std::weak_ptr<tessaraCameraControllerDelegate>(self),
                                                              info, d->tmp_Dic, d->tessara_no);
  if (!controller) return false;  // an address that is no address
  d->deviceObject = controller;
  // Makes the first camStartLocalVideo fetch the configures as well.
  d->initObject = true;
  // Talkback is prepared only for a camera that carries one of the two tags.
  if (listHasTag(info["FEATURE"], "2WA") || listHasTag(info["FEATURE"], "2WF"))
    d->twowayObject = makeTalkback(info, *d);
  // Appended only when everything has been built, so no lookup meets a half-made record.
  _localDevice.push_back(d);
  return true;
}

void TessaraServiceIntegrator::setLocalIPCamDelegate(std::string_view mac, std::weak_ptr<TSIDelegate> delegate) {
  for (const auto& d : _localDevice) {
    if (d->mac_address != mac) continue;
    // Tested before the move on the next line, which would leave the pointer empty. Status 3 is
    // what lets setIPCamDelegate choose this record; an expired delegate detaches the screen and
    // sets 0.
    d->connectionStatus = delegate.expired() ? 0 : 3;
    d->delegate = std::move(delegate);
    return;
  }
}

// The local starts go through here, so a camera that no screen listens to is not asked for media.
std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::localWithDelegate(std::string_view mac) const {
  for (const auto& d : _localDevice)
    if (d->mac_address == mac && d->hasDelegate()) return d;
  return nullptr;
}

// Needs a delegate and a controller; there is no queue for local cameras, so without them the call
// fails at once. Each start gets a new extractor whose first frame is marked.
bool TessaraServiceIntegrator::camStartLocalVideo(std::string_view mac, std::optional<std::string> resolution) {
  auto d = localWithDelegate(mac);
  auto c = d ? d->deviceObject.camera() : nullptr;
  if (!c) return false;
  if (d->h264Object) onTimertoReleaseH264(d->h264Object);
  d->h264Object = myH264VideoFrameExtractor::initWithDelegate(
      std::weak_ptr<myH264VideoFrameExtractorDelegate>(shared_from_this()), isEnableHLS(*d), /*withRelay=*/false);
  d->firstH264 = true;
  // With the privacy feature the stream is not requested, yet the call still prepares the
  // extractor, may fetch the configures and returns true.
  if (!listHasNumber(d->device_info.value("feature", Value::array()), kFeaturePrivacy)) {
    c->getVideoStream(resolution.value_or(kDefaultResolution));
  }
  // Once per record: a second start skips the configures.
  if (d->initObject) {
    c->getConfigures();
    d->initObject = false;
  }
  return true;
}

// Unlike the local starts, this does not ask for a delegate, so the stream can be stopped after
// the screen has gone.
bool TessaraServiceIntegrator::camStopLocalVideo(std::string_view mac) {
  for (const auto& d : _localDevice) {
    if (d->mac_address != mac) continue;
    auto c = d->deviceObject.camera();
    if (!c) return false;
    c->disconnectVideoStream();
    return true;
  }
  return false;
}

bool TessaraServiceIntegrator::camStartLocalAudio(std::string_view mac) {
  auto d = localWithDelegate(mac);
  auto c = d ? d->deviceObject.camera() : nullptr;
  if (!c) return false;
  c->getAudioStream();
  d->audioConn = true;
  return true;
}

// Always true, also for an unknown MAC or a camera without a delegate; in those cases nothing is
// changed.
bool TessaraServiceIntegrator::camStopLocalAudio(std::string_view mac) {
  if (auto d = localWithDelegate(mac)) {
    if (auto c = d->deviceObject.camera()) c->disconnectAudioStream();
    d->audioConn = false;
  }
  return true;
}

bool TessaraServiceIntegrator::camGetLocalSnapshot(std::string_view mac) {
  auto d = localWithDelegate(mac);
  auto c = d ? d->deviceObject.camera() : nullptr;
  if (!c) return false;
  c->getSnapshot();
  return true;
}

// ---- the controller settings requests reach ----

std::shared_ptr<tessaraCameraController> TessaraServiceIntegrator::cameraControllerFor(std::string_view key) const {
  auto d = findDevice(key);
  return d ? d->deviceObject.camera() : nullptr;
}

// Runs fn at once if the camera has a controller. Otherwise only queueCode is kept, not fn, so the
// code must be enough to repeat the request later. An empty fn with a controller does nothing and
// still returns true.
bool TessaraServiceIntegrator::callCameraControllerOrQueue(std::string_view key, int64_t queueCode,
                                                           const std::function<void(tessaraCameraController&)>& fn) {
  auto d = findDevice(key);
  if (!d) return false;
  if (auto c = d->deviceObject.camera()) {
    if (fn) fn(*c);
    return true;
  }
  // Keys are told apart by length: one shorter than kMacKeyLength is a device number, a longer one
  // a MAC. Local cameras have no tunnel to wait for.
  const bool cloud = key.size() < kMacKeyLength;
  // Nothing is queued when the tunnel is already enabled but has no controller, nor for a negative
  // capability; the caller gets false.
  if (!cloud || d->enable_Tunnel || d->device_cap < 0) return false;
  d->cmdQueue.push_back(queueCode);
  buildTunnel(d->tessara_no);
  return true;
}

// Runs fn on the device's present controller after a delay. True means only that the call was
// scheduled, as it may still be dropped when its time comes.
bool TessaraServiceIntegrator::callCameraControllerLater(const std::shared_ptr<tessaraDevice>& device, double seconds,
                                                         std::function<void(tessaraCameraController&)> fn) {
  auto controller = device ? device->deviceObject.camera() : nullptr;
  if (!controller || !fn) return false;
  // All three are held weakly, so a waiting call keeps neither the integrator nor the device nor
  // the controller alive.
  std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
  std::weak_ptr<tessaraDevice> weakDevice = device;
  std::weak_ptr<tessaraCameraController> weakController = controller;
  platform::performAfter(
      std::weak_ptr<const void>(self), seconds,
      [self, weakDevice, weakController, fn = std::move(fn)] {
        auto s = self.lock();
        auto d = weakDevice.lock();
        auto c = weakController.lock();
        // Only the controller the record still holds: a released one may by now be connected to a
        // relay port that serves another device.
        if (!s || !d || !c || !s->inRegistry(d.get()) || d->deviceObject.camera() != c) return;
        fn(*c);
      },
      "cameraControllerLater");
  return true;
}
