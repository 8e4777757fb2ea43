// Asking the tunnel worker for a path to a cloud device and closing it; the worker's two answers:
// capabilities (a pending request then asks for its tunnel) and the path (controllers made, the
// connection information they share, the commands that waited replayed, the tunnel event with its
// device log). Relay session ends are restored quietly a few times before they are reported.
#include <utility>

#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/Settings.h"

// Only asks: a true result means the worker accepted the request, while the path or the failure
// arrives later through onGetTunnelState. No field of the record changes here, so enable_Tunnel
// stays false until tunnelReady runs. Without a worker, or for a number not in _loginResult, the
// answer is false.
bool TessaraServiceIntegrator::buildTunnel(std::string_view tessaraNo) {
  if (!_theworker) return false;
  for (const auto& d : _loginResult) {
    if (d->tessara_no != tessaraNo) continue;
    int64_t mask = TSITunnelWorker::kServiceHTTP;
    uint64_t tunnels = 1;
    // A negative capability is not a bit set. In two's complement -1 has all its bits set, so
    // without the sign test it would switch on HTTPS and, for cameras, the second tunnel.
    const bool https = (d->device_cap >= 0) && (d->device_cap & tessaraDevice::kCapHTTPS) != 0;
    switch (d->device_type) {
      case tessaraDevice::kTypeCamera:
        if (https) mask |= TSITunnelWorker::kServiceHTTPS;
        // The second tunnel shows up in the worker's map under index 1, where tunnelConnInfo looks
        // for HTTP_2 and HTTPS_2 on a relay connection.
        if (d->device_cap >= 0 && (d->device_cap & tessaraDevice::kCapTwoRelayTunnels) != 0) tunnels = 2;
        break;
      case tessaraDevice::kTypeRecorder:
        mask |= TSITunnelWorker::kServiceLiveView;
        break;
      case tessaraDevice::kTypeRouter:
        // Assigned, not or-ed: a router asks for exactly one of the two services, while a camera
        // with the HTTPS bit asks for both.
        mask = https ? TSITunnelWorker::kServiceHTTPS : TSITunnelWorker::kServiceHTTP;
        break;
      default:
        break;
    }
    // Zero means accepted. After any other result the loop goes on, so a later record with the
    // same number still gets its try before false is returned.
    if (_theworker->getTunnel(d->tessara_no, mask, kTunnelTimeoutSeconds, /*enableSeamless=*/false, tunnels) == 0) {
      myDebugPrint(kTrace, "%p <> %s no=%s mask=%lld\n", static_cast<void*>(this), __func__, d->tessara_no.c_str(),
                   static_cast<long long>(mask));
      return true;
    }
  }
  return false;
}

// True means a tunnel, or a camera's waiting request, was ended and the record torn down; false
// means there was nothing to close. releaseController also empties cmdQueue, so work meant for the
// next tunnel has to be queued after this call, as restoreConn does.
bool TessaraServiceIntegrator::closeTunnel(std::string_view tessaraNo) {
  for (const auto& d : _loginResult) {
    if (d->tessara_no != tessaraNo) continue;
    if (!d->enable_Tunnel) {
      // A camera's tunnel still being asked for: the request ends here with the work that waits
      // for it, or the tunnel would come up later and start a stream nobody closes any more.
      const bool waiting = d->initObject || !d->cmdQueue.empty();
      // Recorders and routers without a tunnel stop here whatever they have queued. A camera goes
      // on if either initObject is set or at least one command waits.
      if (d->device_type != tessaraDevice::kTypeCamera || !waiting) return false;
    }
    // The worker is told first, but the teardown does not depend on it: with no worker the record
    // is still released.
    if (_theworker) _theworker->stopRelay(d->tessara_no);
    releaseController(d->tessara_no);
    return true;
  }
  return false;
}

// ---- the worker's answers ----

namespace {

using platform::Value;

// Worker events and the relay failure classes of event 1.
constexpr int64_t kWorkerReady = 0;
constexpr int64_t kWorkerRelayFailure = 1;
constexpr int64_t kWorkerSignalling = 2;
constexpr int64_t kWorkerTimeout = 3;
constexpr int64_t kWorkerRefused = 4;
// Classes are compared after masking with 0xF0, so the low four bits of the error code play no
// part: 0x83 & 0xF0 gives 0x80, a session end.
constexpr int64_t kClassNoAgent = 0x60;
constexpr int64_t kClassRelayConnection = 0x70;
constexpr int64_t kClassSessionEnded = 0x80;
// Tested as a single bit, not as a class: 0x60 contains 0x40 and counts as well.
constexpr int64_t kRefusedTooMany = 0x40;
// Restores in a row (without a tunnel coming up) before a relay session end is reported.
constexpr uint64_t kMaxRestores = 2;

// The port is stored as text, so 8080 becomes "8080"; readers of the connection information must
// expect a string.
Value pathEntry(const tunnelInfo& t) {
  return Value{{"servip", t.ip}, {"servport", std::to_string(t.port)}};
}

// The key is the three numbers written one after the other in decimal: index 1, type 3 and service
// 4 give "134". The result points into the map, so it holds only while the map lives and keeps
// that entry; nullptr means the worker offered no such path.
const tunnelInfo* path(const TSIServcInfo& map, int index, int64_t connType, int64_t service) {
  const auto it = map.find(std::to_string(index) + std::to_string(connType) + std::to_string(service));
  return it == map.end() ? nullptr : &it->second;
}

// Matches whole tags only and skips entries that are not strings; a value that is no array counts
// as an empty list.
bool listHas(const Value& list, std::string_view tag) {
  if (!list.is_array()) return false;
  for (const auto& v : list)
    if (v.is_string() && v.get_ref<const std::string&>() == tag) return true;
  return false;
}

}  // namespace

// Translates a worker event into the code delegates receive. A ready event ignores errorCode, and
// the state is not known here, so onGetTunnelState must sort out failed requests before calling.
// Unknown events and unknown relay classes both end as kEventTunnelUnexpected.
int64_t TessaraServiceIntegrator::tunnelEventCode(int64_t event, int64_t errorCode) {
  switch (event) {
    case kWorkerReady:
      return kEventTunnelReady;
    case kWorkerRelayFailure:
      switch (errorCode & 0xF0) {
        case kClassNoAgent:
          return 0x206;
        case kClassRelayConnection:
          return 0x208;
        case kClassSessionEnded:
          return 0x209;
        default:
          return kEventTunnelUnexpected;
      }
    case kWorkerSignalling:
      return 0x207;
    case kWorkerTimeout:
      return 0x203;
    case kWorkerRefused:
      return (errorCode & kRefusedTooMany) != 0 ? 0x204 : 0x205;
    default:
      return kEventTunnelUnexpected;
  }
}

// Hands out shared ownership, so a caller can go on using the record even if the registry drops it
// during a callback.
std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::firstCloud(std::string_view tessaraNo) const {
  for (const auto& d : _loginResult)
    if (d->tessara_no == tessaraNo) return d;
  return nullptr;
}

// Builds the value that tunnelReady stores as tunnel_info and passes to the controller factories.
// A path the worker did not offer leaves its key out, so readers must test for the key; LIVEVIEW
// is the exception. Type 3 is the relay connection, and only cameras look for second paths there.
Value TessaraServiceIntegrator::tunnelConnInfo(const tessaraDevice& d, int64_t c, const TSIServcInfo& map) const {
  Value info = Value::object();
  const bool camera = d.device_type == tessaraDevice::kTypeCamera;
  const bool relay = c == 3;
  const std::string model = platform::stringValue(d.device_info, "model_name");
  if (auto p = path(map, 0, c, TSITunnelWorker::kServiceHTTP)) info["HTTP"] = pathEntry(*p);
  if (relay && camera) {
    if (auto p = path(map, 1, 3, TSITunnelWorker::kServiceHTTP)) info["HTTP_2"] = pathEntry(*p);
  }
  // Stricter than the test in buildTunnel: models on the exclusion list get no HTTPS entry even if
  // the worker supplied such a path.
  const bool https = d.device_cap >= 0 && (d.device_cap & tessaraDevice::kCapHTTPS) != 0 && !isModelWithoutHTTPS(model);
  if (https) {
    if (auto p = path(map, 0, c, TSITunnelWorker::kServiceHTTPS)) info["HTTPS"] = pathEntry(*p);
    if (relay && camera) {
      if (auto p = path(map, 1, 3, TSITunnelWorker::kServiceHTTPS)) info["HTTPS_2"] = pathEntry(*p);
    }
  }
  if (d.device_type == tessaraDevice::kTypeRecorder) {
    auto p = path(map, 0, c, TSITunnelWorker::kServiceLiveView);
    // Present for every recorder, as an empty object when there is no path.
    info["LIVEVIEW"] = p ? pathEntry(*p) : Value::object();
  }
  if (camera || d.device_type == tessaraDevice::kTypeRouter) {
    // Recorders get no password here; tunnelReady passes their credentials to deviceLogin instead.
    info["PASSWORD"] = platform::stringValue(d.device_info, "device_password");
  }
  const Value codes = d.device_info.contains("feature") ? d.device_info["feature"] : Value::array();
  // The tags depend on the connection type as well as the model, so they are worked out again for
  // each tunnel and cannot be carried over from the last one.
  info["FEATURE"] = featureArray(codes, model, c, d.hw_ver);
  info["MODEL"] = model;
  return info;
}

// The query is an optional hook. With no hook, or an answer of another shape, the result is an
// empty array, so callers can rely on getting a list.
Value TessaraServiceIntegrator::featureArray(const Value& codes, const std::string& model, int64_t connType,
                                             const std::string& hwVer) const {
  if (!featureQueries_.featureArray) return Value::array();
  Value tags = featureQueries_.featureArray(codes, model, connType, hwVer);
  return tags.is_array() ? tags : Value::array();
}

// Only a null answer is replaced by an empty array; any other shape is passed on as it is, unlike
// in featureArray.
Value TessaraServiceIntegrator::deviceConfig(uint64_t kind, const std::string& model, const std::string& hwVer,
                                             const std::string& agentVer) const {
  if (!featureQueries_.deviceConfig) return Value::array();
  Value v = featureQueries_.deviceConfig(kind, model, hwVer, agentVer);
  return v.is_null() ? Value::array() : v;
}

// The device type picks the interface here, whereas reportTunnelEvent goes by what the delegate
// implements. A delegate that is gone, or lacks the interface for this type, is told nothing.
void TessaraServiceIntegrator::reportRegistrationFailure(tessaraDevice& device) {
  const std::string key = device.tessara_no;
  const std::string text = registrationFailureText();
  auto delegate = device.delegate.lock();
  if (!delegate) return;
  switch (device.device_type) {
    case tessaraDevice::kTypeCamera:
      if (auto cam = std::dynamic_pointer_cast<TSIIPCamDelegate>(delegate))
        cam->onTSIIPCam(key, kEventTunnelRegistration, text, 0, std::any());
      break;
    case tessaraDevice::kTypeRecorder:
      if (auto nvr = std::dynamic_pointer_cast<TSINVRDelegate>(delegate))
        nvr->onTSINVR(key, kEventTunnelRegistration, text, 0, std::any());
      break;
    case tessaraDevice::kTypeRouter:
      if (auto router = std::dynamic_pointer_cast<TSIRouterDelegate>(delegate))
        router->onTSIRouter(key, kEventTunnelRegistration, text, 0, std::any());
      break;
    default:
      break;
  }
}

void TessaraServiceIntegrator::onGetDeviceInfo(const std::string& tessaraNo, int64_t capability, int64_t infoCode) {
  auto d = firstCloud(tessaraNo);
  if (!d) return;
  myDebugPrint(kTrace, "%p <> %s no=%s cap=%lld\n", static_cast<void*>(this), __func__, tessaraNo.c_str(),
               static_cast<long long>(capability));
  // Stored before anything else because buildTunnel, called below, reads it to choose services.
  // The failure value is stored too, and then neither the property is updated nor a tunnel
  // requested.
  d->device_cap = capability;
  if (capability == tessaraDevice::kCapRegistrationFailed) {
    reportRegistrationFailure(*d);
    return;
  }
  // Sign kept: the property is the code's upper half as the worker reports it.
  d->device_property = static_cast<uint64_t>(infoCode >> 16);
  // initObject marks a request that was waiting for the capabilities; the second test keeps a
  // repeated answer from asking again while a tunnel is up.
  if (d->initObject && !d->enable_Tunnel) buildTunnel(tessaraNo);
}

void TessaraServiceIntegrator::reportTunnelEvent(tessaraDevice& device, int64_t code, const std::string& errText,
                                                 int64_t connType) {
  auto delegate = device.delegate.lock();
  if (!delegate) return;
  // The first event operation the delegate answers.
  if (auto cam = std::dynamic_pointer_cast<TSIIPCamDelegate>(delegate)) {
    // A delegate implementing several of these interfaces gets one call, with the camera interface
    // taking precedence.
    cam->onTSIIPCam(device.tessara_no, code, errText, connType, std::any());
  } else if (auto nvr = std::dynamic_pointer_cast<TSINVRDelegate>(delegate)) {
    nvr->onTSINVR(device.tessara_no, code, errText, connType, std::any());
  } else if (auto router = std::dynamic_pointer_cast<TSIRouterDelegate>(delegate)) {
    router->onTSIRouter(device.tessara_no, code, errText, connType, std::any());
  }
}

void TessaraServiceIntegrator::onGetTunnelState(const std::string& tessaraNo, int64_t state, int64_t connType,
                                                const TSIServcInfo& servcInfo, int64_t event, int64_t errorCode) {
  auto d = firstCloud(tessaraNo);
  if (!d) return;
  myDebugPrint(kTrace, "%p <> %s no=%s type=%lld event=%lld code=%llX\n", static_cast<void*>(this), __func__,
               tessaraNo.c_str(), static_cast<long long>(connType), static_cast<long long>(event),
               static_cast<unsigned long long>(errorCode));
  // A failed request that names no event (the worker met a relay state it does not know) is no
  // ready tunnel: it is reported as the unexpected error, never as a path.
  const bool failedWithoutEvent = event == kWorkerReady && state < 0;
  // Event 0 with state -1 becomes the unexpected error; event 0 with state 0 becomes ready.
  const int64_t code = failedWithoutEvent ? kEventTunnelUnexpected : tunnelEventCode(event, errorCode);
  // The counter rises when restoreConn has run and returns to zero in tunnelReady. Counts 0, 1 and
  // 2 lead to another restore; at 3 the session end falls through to the log and the delegate.
  if (event == kWorkerRelayFailure && (errorCode & 0xF0) == kClassSessionEnded && d->protectTimes <= kMaxRestores) {
    // The relay session ended: brought back quietly a few times before the user hears of it.
    d->connectionType = 0;
    // Type 0, set just before, sends restoreConn down its rebuild branch; any other type would
    // only restart streams on the tunnel that has ended. Returning here means no log and no event
    // for this session end.
    scheduleRestore(d);
    return;
  }
  // Must precede the log and the event: it sets the connectionType the log reads, and a delegate
  // told of a ready tunnel finds the controller already made if its factory supplied one.
  if (code == kEventTunnelReady) tunnelReady(d, connType, servcInfo);
  // The record may have been torn down by a controller made above (it reports on the main loop
  // only, so it cannot have been); it is still the same object for the log and the event.
  const EventErrorText text = tunnelErrorText(*d, code, errorCode);
  sendLogWithKorvoId(d->tessara_no, platform::stringValue(d->device_info, "auk_key"), code == kEventTunnelReady,
                     d->connectionType, text.full);
  // The delegate gets the type the worker reported, while the log above takes the one kept in the
  // record. After a failure the two can differ, since only tunnelReady stores the new type.
  reportTunnelEvent(*d, code, text.forDelegate, connType);
}

// The record is filled in first because the factories and the feature test below read tunnel_info.
// Parts that already exist are kept, and a missing factory or a null result leaves the slot empty
// for the next ready tunnel to try again.
void TessaraServiceIntegrator::tunnelReady(const std::shared_ptr<tessaraDevice>& d, int64_t c,
                                           const TSIServcInfo& servcInfo) {
  d->enable_Tunnel = true;
  d->tunnel_info = tunnelConnInfo(*d, c, servcInfo);
  d->connectionType = c;
  d->protectTimes = 0;
  auto self = shared_from_this();
  switch (d->device_type) {
    case tessaraDevice::kTypeRecorder: {
      if (!d->deviceObject && factories_.nvrController) {
        if (auto nvr = factories_.nvrController(nvrControllerDelegate(), d->tunnel_info, d->tmp_Dic))
          d->deviceObject = nvr;
      }
      if (!d->h264Object) {
        d->h264Object = makeExtractor(*d);
        // Set only along with a new extractor, so an extractor that is kept also keeps its place
        // in the stream.
        d->firstH264 = true;
      }
      if (auto nvr = d->deviceObject.recorder()) {
        nvr->deviceLogin(platform::stringValue(d->device_info, "device_username"),
                         platform::stringValue(d->device_info, "device_password"));
      }
      break;
    }
    case tessaraDevice::kTypeRouter: {
      if (!d->deviceObject && factories_.routerController) {
        auto delegate = std::dynamic_pointer_cast<TSIRouterControllerDelegate>(self);
        if (auto router = factories_.routerController(delegate, d->tunnel_info, d->tmp_Dic)) d->deviceObject = router;
      }
      // Without a controller the queue stays on the record until a later tunnel provides one.
      if (auto router = d->deviceObject.router()) replayRouterQueue(*d, *router);
      break;
    }
    case tessaraDevice::kTypeCamera: {
      if (!d->deviceObject) {
        // The controller receives a weak reference. The integrator owns the record and the record
        // owns the controller, so a strong one would close a cycle and none of them would be
        // freed.
        auto controller = tessaraCameraController::initWithDelegate(
            std::weak_ptr<tessaraCameraControllerDelegate>(self), d->tunnel_info, d->tmp_Dic, d->tessara_no);
        if (controller) d->deviceObject = controller;
      }
      if (!d->h264Object) {
        d->h264Object = makeExtractor(*d);
        d->firstH264 = true;
      }
      const Value& features = d->tunnel_info["FEATURE"];
      if (!d->twowayObject && (listHas(features, "2WA") || listHas(features, "2WF"))) {
        d->twowayObject = makeTalkback(d->tunnel_info, *d);
      }
      // Comes last, since replayed commands start streams and by now the extractor and talkback
      // have been set up.
      replayCameraQueue(*d);
      break;
    }
    default:
      break;
  }
}

// Returns null when no factory is set; the caller stores that as no talkback, and the camera works
// on without it.
std::shared_ptr<TSITwoWayAudioController> TessaraServiceIntegrator::makeTalkback(const Value& connInfo,
                                                                                 const tessaraDevice& device) {
  if (!factories_.twoWayAudio) return nullptr;
  auto self = shared_from_this();
  return factories_.twoWayAudio(std::weak_ptr<TSITwoWayAudioControllerDelegate>(self), connInfo, device.tmp_Dic);
}

void TessaraServiceIntegrator::replayCameraQueue(tessaraDevice& d) {
  auto controller = d.deviceObject.camera();
  if (!controller) return;  // the queue waits for a controller that can take it
  // Taken off the record first: a request may call back into code that queues again.
  const Value queue = std::exchange(d.cmdQueue, Value::array());
  for (const auto& entry : queue) {
    const bool text = entry.is_string();
    // Entries are numbers or text. Text is read as a number only to choose the case; the original
    // string is what goes to the controller as a resolution.
    const int64_t value = text ? platform::intValueOf(entry.get_ref<const std::string&>()) : platform::intValue(entry);
    switch (value) {
      case kQueueStandardVideo:
        // Number 0 asks for the standard stream, but text that reads as 0 is a resolution name,
        // such as the lastResolution queued by restoreConn, and is requested by that name.
        if (text) {
          controller->getVideoStream(entry.get_ref<const std::string&>());
        } else {
          controller->getSDVideoStream();
        }
        // restoreConn reads mainConn to decide whether to queue video again or just a snapshot, so
        // each video case sets it and the snapshot case does not.
        d.mainConn = true;
        break;
      case kQueueHDVideo:
        controller->getHDVideoStream();
        d.mainConn = true;
        break;
      case kQueueAudio:
        controller->getAudioStream();
        // Remembered so that a restore asks for audio again along with the picture.
        d.audioConn = true;
        break;
      case kQueueSnapshot:
        controller->getSnapshot();
        break;
      case kQueueNextVideo:
        controller->getNextVideoStream();
        d.mainConn = true;
        break;
      case kQueueConfigures:
        controller->getConfigures();
        break;
      case kQueuePrivacyMode:
        controller->getPrivacyMode();
        break;
      case kQueuePrivacyConfigures:
        controller->getPrivacyConfigures();
        break;
      default:
        // Any other value is taken as a resolution: text as it stands, a number in its text form.
        controller->getVideoStream(text ? entry.get_ref<const std::string&>() : platform::describe(entry));
        d.mainConn = true;
        break;
    }
  }
}
