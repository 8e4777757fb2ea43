// Camera controller core: creation from the connection information, URL building, the request
// slots, the mapping of connection events to controller events, read-all bookkeeping, state and
// teardown. The stream areas live in tessaraCameraController_{video,audio,status}.cpp.
#include "tessaraCameraController.h"

#include <algorithm>

#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {
constexpr uint64_t kTraceTessaraCameraController = 0x2000;
// Key of the persisted list that rememberForceHttp extends and initWithDelegate reads back, so a
// fallback learned in one run still applies to the same device in the next.
constexpr const char* kForceHttpKey = "force_http_relay";

// The stored list is device numbers joined by ","; a device is in it only under its exact number
// (a substring match would let one device's fallback apply to another whose number contains it).
bool forcedListHolds(const std::string& list, const std::string& tessaraNo) {
  // An empty number has to be refused here: a list such as ",A1" contains an empty entry before
  // its first comma, and the comparison below would match it.
  if (tessaraNo.empty()) return false;
  size_t start = 0;
  // The bound is inclusive so that the entry after the last comma is also compared. For ",A1,B2"
  // (size 6) the entries start at 0, 1 and 4; the last one ends at 6, start becomes 7 and the loop
  // stops.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    // Compares the whole entry, so "A1" does not match a stored "A12".
    if (list.compare(start, end - start, tessaraNo) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Returns 0 for a service that is absent, is not an object or has no "servport". Callers read 0 as
// "no such port", so a stored port of 0 counts as missing too.
int64_t portOf(const Value& info, const char* service) {
  if (!info.is_object() || !info.contains(service) || !info[service].is_object()) return 0;
  const Value& entry = (info)[service];
  if (!entry.contains("servport")) return 0;
  return platform::intValue(entry["servport"]);
}
}  // namespace

tessaraCameraController::tessaraCameraController(std::weak_ptr<tessaraCameraControllerDelegate> delegate)
    : myDelegate_(std::move(delegate)) {}

// Builds a controller step by step and returns null as soon as a required piece is missing: the
// FEATURE array, the HTTP address, a non-zero HTTP port, the password as text, or a known family
// tag. HTTPS, the second ports and the stream settings are optional. Nothing is sent from here;
// the controller comes back in kStateIdle.
std::shared_ptr<tessaraCameraController> tessaraCameraController::initWithDelegate(
    std::weak_ptr<tessaraCameraControllerDelegate> delegate, const Value& connInfo, std::shared_ptr<Value> config,
    std::string_view tessaraNO) {
  auto c = std::make_shared<tessaraCameraController>(std::move(delegate));
  myDebugPrint(kTraceTessaraCameraController, "%p <> tessaraCameraController library version: %.2f\n", static_cast<void*>(c.get()),
               kModuleVersion);
  c->isForceHttpUnderRelayTunnel_ = false;
  c->strCurrentTessaraNO_ = std::string(tessaraNO);

  const std::string forced = platform::UserDefaults::standard().stringForKey(kForceHttpKey);
  if (forcedListHolds(forced, c->strCurrentTessaraNO_)) c->isForceHttpUnderRelayTunnel_ = true;

  c->myServDic_ = connInfo.is_object() ? connInfo : Value::object();
  // The config object is shared with the caller, not copied, so values stored later through
  // setConfig show up on the caller's side. A caller that passes null gets a private empty object
  // instead.
  c->myConfigDic_ = config ? std::move(config) : std::make_shared<Value>(Value::object());
  // Replaces the content of the shared value in place, which the caller sees as well. Later code
  // indexes it by key and relies on it being an object.
  if (!c->myConfigDic_->is_object()) *c->myConfigDic_ = Value::object();
  const Value& info = c->myServDic_;

  if (!info.contains("FEATURE") || !info["FEATURE"].is_array()) {
    myDebugPrint(2, "%p !! Warning: can't find FEATURE info \n", static_cast<void*>(c.get()));
    return nullptr;
  }
  for (const auto& tag : info["FEATURE"])
    if (tag.is_string()) c->featureArray_.push_back(tag.get<std::string>());

  if (!info.contains("HTTP") || !info["HTTP"].is_object() || !info["HTTP"].contains("servip") ||
      !info["HTTP"]["servip"].is_string()) {
    myDebugPrint(2, "%p !! Warning: can't find HTTP ip info \n", static_cast<void*>(c.get()));
    return nullptr;
  }
  c->httpIP_ = info["HTTP"]["servip"].get<std::string>();

  const int64_t httpPort = portOf(info, "HTTP");
  if (httpPort == 0) {
    myDebugPrint(2, "%p !! Warning: can't find HTTP port info \n", static_cast<void*>(c.get()));
    return nullptr;
  }
  // Data and control use the same port unless relayAddress() holds and an HTTP_2 entry names a
  // separate control port. With HTTP 5001 and HTTP_2 5002 on a relay, data stays on 5001 and
  // control moves to 5002.
  c->httpDataPort_ = c->httpCtrlPort_ = httpPort;
  if (c->relayAddress()) {
    if (int64_t p = portOf(info, "HTTP_2"); p != 0) c->httpCtrlPort_ = p;
  }

  c->httpsIP_ = c->httpIP_;
  // A missing HTTPS entry does not fail the creation: getURL falls back to plain HTTP unless both
  // HTTPS ports are at least 1.
  if (int64_t p = portOf(info, "HTTPS"); p != 0) c->httpsDataPort_ = c->httpsCtrlPort_ = p;
  if (c->relayAddress()) {
    if (int64_t p = portOf(info, "HTTPS_2"); p != 0) c->httpsCtrlPort_ = p;
  }

  if (!info.contains("PASSWORD") || !info["PASSWORD"].is_string()) {
    myDebugPrint(2, "%p !! Warning: can't find device password info \n", static_cast<void*>(c.get()));
    return nullptr;
  }
  c->devicePassword_ = info["PASSWORD"].get<std::string>();

  // The first matching tag decides, so the order of these tests matters: a device that lists both
  // ORVEL and Z17 is treated as Orvel. family_ and mydevicemodule_ are set together and must stay
  // in step.
  if (c->hasFeature("ORVEL")) {
    c->family_ = Family::Orvel;
    c->mydevicemodule_ = std::make_unique<Orvel>();
  } else if (c->hasFeature("TAVRA")) {
    c->family_ = Family::Tavra;
    c->mydevicemodule_ = std::make_unique<Tavra>();
  } else if (c->hasFeature("GANTO")) {
    c->family_ = Family::Ganto;
    c->mydevicemodule_ = std::make_unique<Ganto>();
  } else if (c->hasFeature("Z17")) {
    c->family_ = Family::Z17;
    c->mydevicemodule_ = std::make_unique<Keth>();
  } else {
    myDebugPrint(2, "%p !! Warning: unrecognize model series \n", static_cast<void*>(c.get()));
    return nullptr;
  }

  const Value& cfg = *c->myConfigDic_;
  // The stored stream settings are taken over when all four video keys are present; a partial set
  // is discarded whole, so URL, format and size cannot come from different sources. The audio URL
  // is optional and stays empty without its key.
  if (cfg.contains("_vurl") && cfg.contains("_vwidth") && cfg.contains("_vheight") && cfg.contains("_vformat")) {
    c->vURL_ = platform::describe(cfg["_vurl"]);
    c->aURL_ = cfg.contains("_aurl") ? platform::describe(cfg["_aurl"]) : std::string();
    c->vFormat_ = platform::intValue(cfg["_vformat"]);
    c->vWidth_ = platform::intValue(cfg["_vwidth"]);
    c->vHeight_ = platform::intValue(cfg["_vheight"]);
  } else {
    c->vURL_.clear();
    c->aURL_.clear();
    c->vFormat_ = c->vWidth_ = c->vHeight_ = 0;
  }
  // Holds no usable format until the audio parser reports event 0, when onStreamParser copies the
  // real one in.
  c->asbd_ = platform::media::AudioStreamBasicDescription{};
  c->invalidJPEGCount_ = 0;
  c->subErrCode_ = 0;
  c->bDigestV_ = c->bDigestA_ = false;
  c->kethStreamIndex_ = 0;
  c->bKethAudio_ = false;
  c->controllerState_ = kStateIdle;
  return c;
}

// By now no shared owner is left, so weak_from_this() yields null and any callback raised by the
// disconnects below returns before it touches the controller. No CallbackScope can be open either,
// since each one holds a shared reference, so retire() keeps nothing back.
tessaraCameraController::~tessaraCameraController() {
  if (controllerState_ != kStateIdle) {
    controllerState_ = kStateTerminating;
    disconnect();
  }
  // Delayed calls never outlive their target; streams keep nothing of ours once disconnected.
  platform::cancelPreviousPerformRequests(this);
  if (soundDBStreamConnection_) soundDBStreamConnection_->disconnect();
  if (camNotifStreamConnection_) camNotifStreamConnection_->disconnect();
  // Needed even after disconnect(): that function does not name every slot, for example StopMusic
  // and the brightness slots, and it is not run at all when the controller is already idle.
  for (auto& m : slots_)
    if (m) m->disconnect();
}

bool tessaraCameraController::hasFeature(std::string_view tag) const {
  return std::find(featureArray_.begin(), featureArray_.end(), tag) != featureArray_.end();
}

// Affects URLs that getURL builds from now on. Requests already sent and the stored vURL_ and
// aURL_ keep the old address.
void tessaraCameraController::updateIPAddress(std::string_view address) {
  httpIP_ = std::string(address);
  httpsIP_ = httpIP_;
}

// Builds a request URL, adding a leading slash if the path lacks one. HTTPS is chosen if it is
// asked for, an address and both ports are known, and plain HTTP is not forced for a local relay
// tunnel, recognised by an address starting with 127.
std::string tessaraCameraController::getURL(std::string_view path, bool needSecure) const {
  std::string p(path);
  if (p.empty() || p.front() != '/') p = "/" + p;
  if (needSecure && !httpsIP_.empty() && httpsDataPort_ >= 1 && httpsCtrlPort_ >= 1 &&
      !(isForceHttpUnderRelayTunnel_ && httpsIP_.rfind("127", 0) == 0))
    return "https://" + httpsIP_ + ":" + std::to_string(httpsCtrlPort_) + p;
  // The plain form uses the data port when it stands in for a secure URL and the control port when
  // plain was asked for. With HTTP ports 5001 (data) and 5002 (control) and HTTPS on 5003,
  // needSecure gives 5003, or 5001 once HTTP is forced on a tunnel; without needSecure it is 5002.
  return "http://" + httpIP_ + ":" + std::to_string(needSecure ? httpDataPort_ : httpCtrlPort_) + p;
}

// Does nothing once the delegate is gone. The event travels with the current subErrCode_ and the
// shared config, so both have to be up to date before this is called.
void tessaraCameraController::myDelegateSendEvent(int64_t code) {
  auto delegate = myDelegate_.lock();
  if (!delegate) return;
  delegate->onCameraController(*this, code, subErrCode_, *myConfigDic_);
}

void tessaraCameraController::myStateMgr(int64_t state) {
  // The range test relies on the numeric order of the state constants; a value outside kStateIdle
  // to kStateTimedOut ends up as kStateTerminating, in which the connection and parser callbacks
  // do nothing.
  if (state < kStateIdle || state > kStateTimedOut) state = kStateTerminating;
  // Setting the current state again has no effect, so kEventReserved is not repeated while the
  // controller stays in kStateReserved.
  if (state == controllerState_) return;
  myDebugPrint(kTraceTessaraCameraController, "%p <> myStateMgr %lld -> %lld\n", static_cast<void*>(this),
               static_cast<long long>(controllerState_), static_cast<long long>(state));
  controllerState_ = state;
  // kStateDisconnected is a passing state: it is turned into kStateIdle at once, so code that
  // checks afterwards must look for kStateIdle.
  if (state == kStateDisconnected) controllerState_ = kStateIdle;
  if (state == kStateReserved) myDelegateSendEvent(kEventReserved);
}

void tessaraCameraController::setConfig(const std::string& key, Value value) {
  (*myConfigDic_)[key] = std::move(value);
}

void tessaraCameraController::setupLog(int type, const std::string& message) const {
  if (!isSetupLoggingActivate_) return;
  myDebug::logMessage(message, static_cast<uint64_t>(type));
}

std::shared_ptr<myConnectionModule> tessaraCameraController::makeModule() {
  // The module gets a weak reference because the controller owns the module through its slot; a
  // strong one would form a cycle that keeps both alive. shared_from_this() also requires the
  // controller to be held by a shared_ptr, so this cannot be called from the constructor.
  auto m = myConnectionModule::initWithDelegate(std::weak_ptr<myConnectionModuleDelegate>(shared_from_this()));
  // The camera's certificate is pinned under its device number: a relay tunnel's local port is
  // reused from device to device, and a camera's address changes, but its number does not.
  if (m) m->setTlsPolicy(platform::net::TlsPolicy::device(strCurrentTessaraNO_));
  return m;
}

// Empties a slot and, if disconnectIt is set, disconnects its module as well. The slot is cleared
// before the disconnect, so an event raised from inside that call is no longer matched by slotOf
// and does not reach the delegate as a result of this slot.
void tessaraCameraController::dropSlot(Slot s, bool disconnectIt) {
  auto m = std::move(slot(s));
  slot(s).reset();
  if (m && disconnectIt) m->disconnect();
  retire(std::move(m));
}

// Keeps an object alive while a callback is running, because the object may be the very one whose
// method is further up the call stack. Outside any callback it is not stored, and this reference
// ends on return. Taking shared_ptr<void> lets modules and parsers share one list.
void tessaraCameraController::retire(std::shared_ptr<void> object) {
  if (object && callbackDepth_ > 0) graveyard_.push_back(std::move(object));
}

tessaraCameraController::CallbackScope::CallbackScope(std::shared_ptr<tessaraCameraController> c)
    : controller(std::move(c)) {
  // A depth counter rather than a flag, since callbacks can nest, for instance when a request
  // issued inside one is refused synchronously.
  ++controller->callbackDepth_;
}

// Only the outermost scope releases the retired objects: with two nested callbacks the depth goes
// from 2 to 1 and the list is kept, then from 1 to 0 and it is freed.
tessaraCameraController::CallbackScope::~CallbackScope() {
  if (--controller->callbackDepth_ == 0) {
    // The list is moved out first, so if destroying an object leads to another retirement, that
    // does not alter the list being destroyed.
    auto dead = std::move(controller->graveyard_);
    controller->graveyard_.clear();
  }
  // If the delegate let go of the controller during the callback, this scope holds the last
  // reference. Destroying the controller here would happen beneath the module or parser that is
  // still running, so the reference is handed to the main run loop and released from there.
  if (controller.use_count() == 1) platform::RunLoop::main().post([last = std::move(controller)] {});
}

// Identifies a module by its address. A module that was dropped from its slot, or replaced there,
// gives nullopt, which is how late events are told apart from current ones.
std::optional<tessaraCameraController::Slot> tessaraCameraController::slotOf(const myConnectionModule& module) const {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].get() == &module) return static_cast<Slot>(i);
  return std::nullopt;
}

// Sends one request through the slot's module, creating the module on first use and reusing it
// afterwards. The secure URL goes first and the plain control URL last. Requests with
// countsInReadAll set raise the total that checkConfDone compares against, so each must lead to
// exactly one checkConfDone call or the read-all does not complete.
void tessaraCameraController::issueRequest(Slot s, std::string_view path, uint64_t bufferSize, std::string_view method,
                                           std::optional<std::vector<uint8_t>> body, bool countsInReadAll) {
  auto& m = slot(s);
  if (!m) m = makeModule();
  m->setIsSetupLoggingActivate(isSetupLoggingActivate_);
  // Keep the module alive through the call: a refused request reports synchronously and may
  // empty the slot.
  auto keep = m;
  // Counted before sending: a request refused at once reports its failure from inside the call.
  if (countsInReadAll) ++totalConfReqCount_;
  // Works through keep, not m: m refers to the slot itself and can turn null while the call is
  // still running.
  keep->connectWithURL(getURL(path, true), kRequestTimeout, "admin", devicePassword_, bufferSize, 0,
                       std::string(method), std::move(body), getURL(path, false));
}

void tessaraCameraController::getCameraName() {
  issueRequest(Slot::NameRead, "GetName.cgi", 512, "get", {}, true);
}

void tessaraCameraController::swapDataCtrlChannel(int64_t& dataPort, int64_t& ctrlPort) {
  std::swap(dataPort, ctrlPort);
}

// ---- connection events ----

void tessaraCameraController::onDeviceConnection(myConnectionModule& module, const std::string& url, int64_t event,
                                                 int64_t responseCode) {
  // Events that arrive in kStateTerminating are dropped before anything is changed or reported.
  if (controllerState_ == kStateTerminating) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  // Holds the controller for the rest of the call, so a delegate may release it or call
  // disconnect() from inside an event.
  CallbackScope scope(std::move(self));
  if (isSetupLoggingActivate_) {
    char line[64];
    std::snprintf(line, sizeof line, " event=%lld controlState=%lld", static_cast<long long>(event),
                  static_cast<long long>(controllerState_));
    char conn[32];
    std::snprintf(conn, sizeof conn, "conn=%p", static_cast<void*>(&module));
    setupLog(3, std::string(conn) + " url=" + url + line);
  }
  // Stored before any event goes out, because myDelegateSendEvent passes this member along as the
  // detail code.
  subErrCode_ = responseCode;
  auto s = slotOf(module);
  // Handled ahead of the slot check, so the fallback is remembered even when the request's slot
  // has been emptied meanwhile. No state changes and the delegate is not told.
  if (event == 1) {
    rememberForceHttp(url);
    return;
  }
  if (!s) return;  // a request of an emptied slot is no longer ours
  // The parsers have to be reset before the event is reported and before the new answer's data
  // reaches them.
  if (event == 0 && module.eventStartsResponse()) onStreamResponse(*s);
  onConnectionEvent(*s, url, event);
}

void tessaraCameraController::onStreamResponse(Slot s) {
  // The transport re-sends a stream's request after a reset on its own: the new answer starts
  // with its own headers, so nothing the old one left half-read may be completed with its bytes.
  if (s == Slot::VideoStream) {
    if (videoStreamParser_) videoStreamParser_->restart();
    // With Digest in use the stream was requested under vDURL_, so the test for ".mpt" must look
    // at that URL; such a stream begins with a header again after each new answer.
    const std::string& url = bDigestV_ ? vDURL_ : vURL_;
    if (url.find(".mpt") != std::string::npos) isHeader_ = true;
  } else if (s == Slot::AudioStream) {
    if (audioStreamParser_) audioStreamParser_->restart();
  }
}

void tessaraCameraController::rememberForceHttp(const std::string& url) {
  // Only an HTTPS URL on the loopback address, meaning a relay tunnel, leads to the fallback; a
  // camera reached directly keeps HTTPS.
  if (url.find("https") == std::string::npos || url.find("127.0.0.1") == std::string::npos) return;
  if (isForceHttpUnderRelayTunnel_) return;
  auto& defaults = platform::UserDefaults::standard();
  std::string forced = defaults.stringForKey(kForceHttpKey);
  if (strCurrentTessaraNO_.empty() || forcedListHolds(forced, strCurrentTessaraNO_)) return;
  // The first entry leaves a leading comma: an empty list becomes ",A1", then ",A1,B2".
  // forcedListHolds copes with the empty entry in front.
  forced += "," + strCurrentTessaraNO_;
  defaults.setObject(kForceHttpKey, forced);
  defaults.synchronize();
  // Takes effect at once: the next getURL call for an address starting with 127 returns plain
  // HTTP, without waiting for a new controller.
  isForceHttpUnderRelayTunnel_ = true;
}

void tessaraCameraController::onConnectionEvent(Slot s, const std::string& url, int64_t event) {
  (void)url;
  // Sorts the outcome of a request: 0 is an answer, -2 a time-out and -1 a failure. Other values
  // are ignored.
  switch (event) {
    case 0:
      switch (s) {
        case Slot::StopMusic:
          myDelegateSendEvent(kEventStopMusic);
          break;
        case Slot::VideoStream:
          // Both tests keep the connected event from repeating. The state test skips answers while
          // the controller is already in kStateAnswered; isSentEvent_ covers a stream that returns
          // to that state after a time-out or an error.
          if (controllerState_ != kStateAnswered) {
            myStateMgr(kStateAnswered);
            if (!isSentEvent_) {
              isSentEvent_ = true;
              myDelegateSendEvent(kEventVideoConnected);
            }
          }
          break;
        case Slot::AudioStream:
          myDelegateSendEvent(kEventAudioConnected);
          break;
        case Slot::BrightnessRead:
        case Slot::BrightnessWrite:
          myDelegateSendEvent(kEventBrightness);
          break;
        case Slot::WirelessStatusWrite:
        case Slot::WirelessStatusWrite2:
          myDelegateSendEvent(kEventRequestOK);
          myDelegateSendEvent(kEventWifiSet);
          break;
        default:
          myDelegateSendEvent(kEventRequestOK);
          break;
      }
      break;
    case -2:
      onConnectionTimedOut(s);
      break;
    case -1:
      // A failure in any slot, not just a stream, sets kStateError, and it does so before the
      // event goes out, so the delegate sees the new state. A time-out changes the state for the
      // video stream alone.
      myStateMgr(kStateError);
      onConnectionFailed(s);
      break;
    default:
      break;
  }
}

void tessaraCameraController::onConnectionTimedOut(Slot s) {
  switch (s) {
    case Slot::VideoStream:
      myStateMgr(kStateTimedOut);
      myDelegateSendEvent(kEventVideoTimeout);
      break;
    case Slot::AudioStream:
      // In kStateError a failure has already been handled, so a following audio time-out is not
      // reported on top of it.
      if (controllerState_ != kStateError) myDelegateSendEvent(kEventAudioTimeout);
      break;
    case Slot::AudioInfo:
      // Repeated, but bounded: a camera that never answers must not keep us asking forever.
      if (audioConfigRetries_ < kMaxAudioConfigRetries) {
        ++audioConfigRetries_;
        requestAudioConfig();
      } else {
        // The counter is cleared on giving up, so a later audio configuration request again has
        // its full number of repeats.
        audioConfigRetries_ = 0;
        myDelegateSendEvent(kEventAudioTimeout);
      }
      break;
    case Slot::VideoInfo:
      myDelegateSendEvent(kEventConfigTimeout);
      break;
    case Slot::SDCardList:
    case Slot::SDCardDelete:
      myDelegateSendEvent(kEventSDCardError);
      break;
    case Slot::WirelessStationStatus:
    case Slot::OrvelWirelessStationStatus:
    case Slot::OrvelWirelessInfo:
      myDelegateSendEvent(kEventConfigTimeout);
      break;
    default:
      // Only requests that were counted may report to the read-all completion.
      if (isCountedSlot(s)) {
        checkConfDone(s, false, kEventConfigTimeout);
      } else {
        myDelegateSendEvent(kEventConfigTimeout);
      }
      break;
  }
}

void tessaraCameraController::onConnectionFailed(Slot s) {
  switch (s) {
    case Slot::VideoStream:
      // While Digest is in use, a failure leads to getVideoStreamWithDigest instead of an
      // immediate error event. The audio stream below follows the same pattern with bDigestA_.
      if (bDigestV_) {
        getVideoStreamWithDigest(false);
      } else {
        myDelegateSendEvent(kEventVideoError);
      }
      break;
    case Slot::AudioStream:
      if (bDigestA_) {
        getAudioStreamWithDigest(false);
      } else {
        myDelegateSendEvent(kEventAudioError);
      }
      break;
    case Slot::VideoInfo:
      myDelegateSendEvent(kEventVideoError);
      break;
    case Slot::SDCardList:
    case Slot::SDCardDelete:
      myDelegateSendEvent(kEventSDCardError);
      break;
    case Slot::TimeWrite:
      retrySetDateTime();
      break;
    case Slot::NameWrite:
      myDelegateSendEvent(kEventNameWriteError);
      break;
    case Slot::BootUpMusic:
      myDelegateSendEvent(kEventBootMusicError);
      break;
    // A refused or failed Wi-Fi write is the Wi-Fi change's own failure: its page and the hub wait
    // for that answer, not for a configuration error.
    case Slot::WirelessStatusWrite:
    case Slot::WirelessStatusWrite2:
      myDelegateSendEvent(kEventWifiSetFailed);
      break;
    case Slot::PasswordChange:
    case Slot::BrightnessRead:
      myDelegateSendEvent(kEventPasswordError);
      break;
    case Slot::SDCardMusicList:
      myDelegateSendEvent(kEventSDMusicError);
      break;
    case Slot::SDCardStatus:
      // Two reports follow from one failure: the SD music error first, then the read-all
      // bookkeeping, which stores an empty card status and sends event 9.
      myDelegateSendEvent(kEventSDMusicError);
      checkConfDone(s, false, kEventConfigError);
      break;
    default:
      if (isCountedSlot(s)) {
        checkConfDone(s, false, kEventConfigError);
      } else {
        myDelegateSendEvent(kEventConfigError);
      }
      break;
  }
}

// Records the outcome of one counted request and ends the read-all when successes plus failures
// equal the number sent. With three requests, two answered and one timed out, 2 + 1 == 3 sends
// kEventConfigTimeout; with all three answered it is kEventConfigDone. After several failures the
// latest one's event is reported.
void tessaraCameraController::checkConfDone(Slot s, bool success, int64_t event) {
  if (success) {
    ++confResCount_;
  } else {
    ++confFailCount_;
    switch (s) {
      case Slot::SDCardStatus:
        // As text, as every answer stores it: a reader comparing with "0" sees no card.
        setConfig("SDCARD", Value{{"SDCARD_Status", "0"}});
        // TYPE is set before the event because the delegate receives the config along with it and
        // can read there which section the event concerns.
        setConfig("TYPE", "SDCARD");
        myDelegateSendEvent(9);
        break;
      case Slot::SnapshotMailRead:
        // Puts bEmail_ back into an existing EMAIL section; a missing section is not created.
        if (myConfigDic_->contains("EMAIL") && (*myConfigDic_)["EMAIL"].is_object())
          (*myConfigDic_)["EMAIL"]["Email_Status"] = bEmail_;
        myDelegateSendEvent(11);
        break;
      case Slot::FisheyeMount:
      case Slot::FisheyeMode:
        setConfig("TYPE", "FISHEYE");
        myDelegateSendEvent(12);
        break;
      case Slot::IRStatus:
        setConfig("TYPE", "IR");
        myDelegateSendEvent(13);
        break;
      case Slot::SpeakerRead:
        setConfig("TYPE", "SPEAKER");
        myDelegateSendEvent(8);
        break;
      case Slot::WLEDRead:
        setConfig("TYPE", "WLED");
        myDelegateSendEvent(18);
        break;
      case Slot::PTZPresetList:
      case Slot::PTZInfo:
        setConfig("TYPE", "PTZ_Preset");
        myDelegateSendEvent(20);
        break;
      default:
        break;
    }
    lastEvent_ = event;
  }
  if (confResCount_ + confFailCount_ == totalConfReqCount_) {
    // Set whether or not requests failed: it says the read-all has finished, while the event sent
    // next tells how it went.
    setConfig("CONFIG_DONE", "1");
    myDelegateSendEvent(confFailCount_ == 0 ? kEventConfigDone : lastEvent_);
    totalConfReqCount_ = confResCount_ = confFailCount_ = 0;
  }
}

// ---- replies and stream data ----

void tessaraCameraController::onDeviceConnection(myConnectionModule& module, std::span<const uint8_t> data) {
  if (controllerState_ == kStateTerminating) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  CallbackScope scope(std::move(self));
  auto s = slotOf(module);
  // A reply for a slot emptied in the meantime is dropped, so settings from an abandoned request
  // do not end up in the config.
  if (!s) return;
  switch (*s) {
    case Slot::VideoInfo:
      onStreamInfoReply(data);
      break;
    case Slot::AudioInfo:
      onAudioConfigReply(data);
      break;
    case Slot::Snapshot:
      // Snapshot bytes go straight to the delegate and are not stored in the config.
      if (auto d = myDelegate_.lock()) d->onCameraController(*this, data);
      break;
    default:
      onSettingsReply(*s, data);
      break;
  }
}

void tessaraCameraController::onDeviceConnection(myConnectionModule& module, myBuffer& buffer) {
  if (controllerState_ == kStateTerminating) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  CallbackScope scope(std::move(self));
  // Streaming data is accepted from the two stream slots alone, compared by address, so a replaced
  // stream module cannot feed the parser of its successor.
  if (slot(Slot::VideoStream).get() == &module) {
    onVideoBuffer(buffer);
  } else if (slot(Slot::AudioStream).get() == &module) {
    onAudioBuffer(buffer);
  } else {
    // Not a stream of ours (any more): consume it so that it does not pile up.
    buffer.setReadIndex(buffer.writeIndex());
  }
}

void tessaraCameraController::onStreamParser(myStreamParser& parser, int64_t event) {
  if (controllerState_ == kStateTerminating) return;
  auto self = weak_from_this().lock();
  if (!self) return;
  CallbackScope scope(std::move(self));
  // Event 0 from the audio parser means its format is known; the same event from the video parser
  // is ignored.
  if (&parser == audioStreamParser_.get() && event == 0) {
    asbd_ = parser.asbc();
    return;
  }
  if (event == 1 && (&parser == audioStreamParser_.get() || &parser == videoStreamParser_.get())) {
    // The teardown drops the parser that is running this call; it is retired until we return.
    runParserTeardown();
  }
}

void tessaraCameraController::runParserTeardown() {
  // The order matters: disconnect() finishes by passing through kStateDisconnected to kStateIdle,
  // which would overwrite an error state set earlier. Setting it afterwards leaves the controller
  // in kStateError.
  disconnect();
  myStateMgr(kStateError);
}

// ---- teardown ----

void tessaraCameraController::disconnect() {
  // Announces the teardown first, then empties the streams, the remaining slots and the parsers.
  // It may run from inside a callback, in which case retire() holds the dropped objects until the
  // outermost CallbackScope ends.
  myStateMgr(kStateDisconnecting);
  if (slot(Slot::VideoStream)) disconnectVideoStream();
  if (slot(Slot::AudioStream)) disconnectAudioStream();
  dropSlot(Slot::AudioInfo, true);
  dropSlot(Slot::Snapshot, true);
  dropSlot(Slot::VideoInfo, true);
  for (Slot s : {Slot::NameRead,         Slot::NameWrite,           Slot::TimeWrite,     Slot::TimeRead,
                 Slot::PTZAbsoluteWrite, Slot::PTZRelativeWrite,    Slot::SpeakerRead,   Slot::SpeakerWrite,
                 Slot::IRWrite,          Slot::FisheyeWrite,        Slot::RecorderWrite, Slot::EmailWrite,
                 Slot::MotionWrite,      Slot::SoundDetectionWrite, Slot::RepeaterWrite, Slot::WLEDWrite,
                 Slot::PTZInfo,          Slot::PTZPosition,         Slot::PTZHome,       Slot::PTZPresetList,
                 Slot::FisheyeMount,     Slot::FisheyeMode,         Slot::IRStatus,      Slot::SDCardStatus,
                 Slot::SDCardList,       Slot::SDCardDelete,        Slot::RecorderRead,  Slot::SnapshotMailRead,
                 Slot::MotionRead,       Slot::SoundDetectionRead})
    dropSlot(s, false);
  if (soundDBStreamConnection_) disconnectSoundDBStream();
  for (Slot s : {Slot::RepeaterRead, Slot::WLEDRead, Slot::WirelessStatus, Slot::WirelessSurvey,
                 Slot::WirelessAPSetting, Slot::WirelessStationStatus, Slot::OrvelWirelessStatus,
                 Slot::OrvelWirelessSurvey, Slot::OrvelWirelessAPSetting, Slot::OrvelWirelessStationStatus,
                 Slot::OrvelWirelessInfo, Slot::WirelessStatusWrite, Slot::WirelessStatusWrite2})
    dropSlot(s, false);
  // Moved into a local so that the member is already empty when disconnect() runs, as dropSlot
  // does for the slots.
  if (auto notif = std::move(camNotifStreamConnection_)) {
    notif->disconnect();
    retire(std::move(notif));
  }
  camNotifStreamConnection_.reset();
  dropSlot(Slot::BootUpMusic, true);
  dropSlot(Slot::PasswordChange, true);
  // Moves on to idle only if the state is still the one set at the top; a state set by something
  // else during the teardown is left as it is.
  if (controllerState_ == kStateDisconnecting) myStateMgr(kStateDisconnected);
  // A parser may be the caller of this teardown: it is retired until the call stack unwinds.
  retire(std::move(videoStreamParser_));
  retire(std::move(audioStreamParser_));
  videoStreamParser_.reset();
  audioStreamParser_.reset();
  // Comes last so that it also removes delayed calls scheduled during the steps above; one left
  // over would act on a controller whose slots and parsers are gone.
  platform::cancelPreviousPerformRequests(this);
}
