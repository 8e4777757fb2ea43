/*
 * Plays the modules the integrator drives, so that tests can see its requests and choose the
 * answers. A request is recorded first, then answered with a scripted result where the operation
 * takes one, else by a small rule over the fake's own state. Answers travel the other way: a test
 * calls a report or emit method, which posts to the main run loop, and the delegate hears it when
 * the loop runs. The delegate is copied as a weak pointer at posting time, so setting another one
 * later does not redirect an answer already queued, and one whose delegate is gone is dropped.
 */
#include "FakeModules.h"

using platform::Value;

namespace tessara::fakes {

// Returns copies in the order of the calls, so a result stays valid after clear(). An operation
// that was not called gives an empty list.
std::vector<Call> CallLog::callsOf(const std::string& op) const {
  std::vector<Call> out;
  for (const auto& c : calls_)
    if (c.op == op) out.push_back(c);
  return out;
}

// Takes the oldest scripted result: after scripting 5 and then 7, calls get 5, then 7, then false.
// On false the result is left untouched and the fake's own rule applies. clear() on the log does
// not drop scripted results.
bool CallLog::takeScripted(const std::string& op, int32_t& result) {
  auto it = scripted_.find(op);
  if (it == scripted_.end() || it->second.empty()) return false;
  result = it->second.front();
  it->second.pop_front();
  return true;
}

// Posting instead of calling lets the request return before its answer arrives. A test has to run
// the loop to see any effect.
void deliverLater(std::function<void()> fn) {
  platform::RunLoop::main().post(std::move(fn));
}

// ---- tunnel worker ----

int32_t FakeTunnelWorker::addDevice(std::string_view no, std::string_view key, std::string_view server) {
  record("addDevice", {no, key, server});
  int32_t r = 0;
  // A scripted result skips the bookkeeping too: a scripted 0 does not make the number managed, so
  // getTunnel would still refuse it.
  if (takeScripted("addDevice", r)) return r;
  // Adding a number twice is refused like an empty argument, until delDevice or a failed report
  // removes it.
  if (no.empty() || key.empty() || server.empty() || manages(std::string(no))) return -1;
  managed_.insert(std::string(no));
  return 0;
}

int32_t FakeTunnelWorker::getTunnel(std::string_view no, int64_t mask, uint64_t timeOut, bool seamless,
                                    uint64_t tunnels) {
  record("getTunnel", {no, mask, timeOut, seamless, tunnels});
  int32_t r = 0;
  if (takeScripted("getTunnel", r)) return r;
  // Refused until the device is managed and its information has arrived.
  return manages(std::string(no)) && informed_.count(std::string(no)) ? 0 : -1;
}

// Needs only a managed number, not its information, and changes no state, so repeated calls keep
// answering 0.
int32_t FakeTunnelWorker::stopRelay(std::string_view no) {
  record("stopRelay", {no});
  return manages(std::string(no)) ? 0 : -1;
}

int32_t FakeTunnelWorker::delDevice(std::string_view no, bool terminate) {
  record("delDevice", {no, terminate});
  if (no.empty() || !manages(std::string(no))) return -1;
  managed_.erase(std::string(no));
  // Forgetting the information as well means a number added again must be reported again before
  // getTunnel accepts it.
  informed_.erase(std::string(no));
  return 0;
}

void FakeTunnelWorker::reportDeviceInfo(const std::string& no, int64_t capability, int64_t infoCode) {
  // -2 is the failed registration and ends the management; any other value, -1 included, counts as
  // information received. The sets change at once, before the delegate hears, so a tunnel
  // requested from inside the delegate's handler already meets the new state.
  if (capability == -2) {
    managed_.erase(no);
  } else {
    informed_.insert(no);
  }
  deliverLater([d = delegate_, no, capability, infoCode] {
    if (auto s = d.lock()) s->onGetDeviceInfo(no, capability, infoCode);
  });
}

// Delivers state 1 with event and error code 0. The number is not checked against the managed
// ones, so tests can also answer for a device nobody added.
void FakeTunnelWorker::reportPath(const std::string& no, int64_t connType,
                                  const std::map<std::string, uint64_t>& ports) {
  TSIServcInfo map;
  for (const auto& [key, port] : ports) map[key] = tunnelInfo{"127.0.0.1", port};
  deliverLater([d = delegate_, no, connType, map] {
    if (auto s = d.lock()) s->onGetTunnelState(no, 1, connType, map, 0, 0);
  });
}

// Delivers state -2 with connection type 0 and no paths; only the event and the error code tell
// failures apart.
void FakeTunnelWorker::reportFailure(const std::string& no, int64_t event, int64_t errorCode) {
  deliverLater([d = delegate_, no, event, errorCode] {
    if (auto s = d.lock()) s->onGetTunnelState(no, -2, 0, {}, event, errorCode);
  });
}

// ---- signalling ----

int32_t FakeSignalingConnection::sendReqToSignalSev(const std::any&, std::string_view parameter,
                                                    std::string_view tessaraNo, std::string_view authKey,
                                                    int32_t reqType, std::string_view sigServer) {
  // The context is not recorded, so args[0] is the parameter text, which is where tests read the
  // device log.
  record("sendReqToSignalSev", {parameter, tessaraNo, authKey, reqType, sigServer});
  int32_t r = 0;
  return takeScripted("sendReqToSignalSev", r) ? r : 0;
}

// ---- talk-back ----

void FakeTwoWayAudio::setDelegate(std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate) {
  // Recorded as whether a live delegate was given. This has to come before the move, which leaves
  // the argument empty.
  record("setDelegate", {!delegate.expired()});
  delegate_ = std::move(delegate);
}

void FakeTwoWayAudio::emit(int32_t event) {
  // Captures the fake itself because the delegate receives it as the sender. The fake must live
  // until the loop has run; the lists in FakeModules keep it alive.
  deliverLater([this, d = delegate_, event] {
    if (auto s = d.lock()) s->onTwoWayAudioEvent(*this, event);
  });
}

// ---- discovery ----

void FakeWCPController::setDelegate(std::weak_ptr<TSIWCPControllerDelegate> delegate) {
  record("setDelegate", {!delegate.expired()});
  delegate_ = std::move(delegate);
}

// Shared path of the discovery commands. The args are what gets recorded, the texts are those that
// must not be empty, and a scripted result wins over that check. getDeviceToken lists only mac and
// model, so an empty password is still sent.
int32_t FakeWCPController::command(const std::string& op, Value args, std::initializer_list<std::string_view> texts) {
  record(op, std::move(args));
  int32_t r = 0;
  if (takeScripted(op, r)) return r;
  for (auto t : texts)
    if (t.empty()) return kMissingText;
  return kSent;
}

int32_t FakeWCPController::discovery(double interval, bool checkPW, bool one, bool realTime, std::string_view filter) {
  return command("discovery", {interval, checkPW, one, realTime, filter}, {});
}
int32_t FakeWCPController::getDeviceToken(std::string_view mac, std::string_view model, std::string_view pw) {
  return command("getDeviceToken", {mac, model, pw}, {mac, model});
}
int32_t FakeWCPController::forceDeviceAgentRestart(std::string_view mac, std::string_view model, std::string_view pw,
                                                   bool newToken) {
  return command("forceDeviceAgentRestart", {mac, model, pw, newToken}, {mac, model});
}
int32_t FakeWCPController::setDeviceRegister(std::string_view mac, std::string_view model, std::string_view pw,
                                             bool registered) {
  return command("setDeviceRegister", {mac, model, pw, registered}, {mac, model});
}
int32_t FakeWCPController::checkDeviceNetwork(std::string_view mac, std::string_view model) {
  return command("checkDeviceNetwork", {mac, model}, {mac, model});
}
int32_t FakeWCPController::setDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                                            const deviceNetInfo* settings) {
  // Only whether settings were passed is recorded, not their content, and a null pointer is not
  // refused.
  return command("setDeviceNetwork", {mac, model, pw, settings != nullptr}, {mac, model});
}
int32_t FakeWCPController::searchAP(std::string_view mac, std::string_view model, std::string_view pw, double t) {
  return command("searchAP", {mac, model, pw, t}, {mac, model});
}
int32_t FakeWCPController::checkDevicePW(std::string_view mac, std::string_view model, std::string_view pw) {
  return command("checkDevicePW", {mac, model, pw}, {mac, model});
}
int32_t FakeWCPController::setDevicePassword(std::string_view mac, std::string_view model, std::string_view pw,
                                             std::string_view newPW) {
  // The new password is a required text, the current one is not: an empty newPW gives
  // kMissingText, an empty pw does not.
  return command("setDevicePassword", {mac, model, pw, newPW}, {mac, model, newPW});
}
int32_t FakeWCPController::checkDeviceInternet(std::string_view mac, std::string_view model, std::string_view pw,
                                               uint64_t timeout) {
  return command("checkDeviceInternet", {mac, model, pw, timeout}, {mac, model});
}
int32_t FakeWCPController::restartDeviceHTTPNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                                                    bool http, bool net) {
  return command("restartDeviceHTTPNetwork", {mac, model, pw, http, net}, {mac, model});
}

void FakeWCPController::emit(int64_t event, std::any result) {
  deliverLater([this, d = delegate_, event, result = std::move(result)] {
    if (auto s = d.lock()) s->onWCPEvent(*this, event, result);
  });
}

// ---- router ----

void FakeRouterController::emitData(int64_t funcID, Value data) {
  deliverLater([this, d = delegate_, funcID, data = std::move(data)] {
    if (auto s = d.lock()) s->onRouterController(*this, funcID, data);
  });
}

void FakeRouterController::emitEvent(int64_t configType, int64_t funcID, int64_t event, int64_t errorCode) {
  deliverLater([this, d = delegate_, configType, funcID, event, errorCode] {
    if (auto s = d.lock()) s->onRouterController(*this, configType, funcID, event, errorCode);
  });
}

// ---- recorder ----

int32_t FakeNVRController::deviceLogin(std::string_view user, std::string_view password) {
  record("deviceLogin", {user, password});
  int32_t r = 0;
  if (takeScripted("deviceLogin", r)) return r;
  // Either text being empty gives 253. The outcome is not stored, so the live view methods do not
  // depend on a login.
  return user.empty() || password.empty() ? 253 : 0;
}

int32_t FakeNVRController::playLiveView(uint64_t channel) {
  record("playLiveView", {channel});
  int32_t r = 0;
  if (takeScripted("playLiveView", r)) return r;
  // The channel count comes from emitChannels and is 0 before it, so each channel is refused until
  // then. With four channels, 0 to 3 play and 4 gives -3. A scripted result returns earlier and
  // does not mark the channel as playing.
  if (channel >= channels_) return -3;
  playing_.insert(channel);
  return 0;
}

int32_t FakeNVRController::stopLiveView(uint64_t channel) {
  record("stopLiveView", {channel});
  // Stopping a channel that is not playing gives the same -3 as one out of range, so a second stop
  // fails.
  if (channel >= channels_ || !playing_.count(channel)) return -3;
  playing_.erase(channel);
  return 0;
}

int32_t FakeNVRController::controlPTZ(uint64_t channel, int32_t operation) {
  record("controlPTZ", {channel, operation});
  if (channel >= channels_) return -3;
  // A channel in range that is not playing gives -1, distinct from the -3 for one out of range.
  return playing_.count(channel) ? 0 : -1;
}

void FakeNVRController::disconnect() {
  record("disconnect", Value::array());
  // The channel count stays, so playback can start again without a new channel list.
  playing_.clear();
}

void FakeNVRController::emitChannels(Value channels) {
  // Counted before the list is moved into the task, and in force at once, while the delegate gets
  // the list only when the loop runs. Anything but an array counts as no channels.
  channels_ = channels.is_array() ? channels.size() : 0;
  deliverLater([this, d = delegate_, channels = std::move(channels)] {
    if (auto s = d.lock()) {
      s->onNVRController(*this, channels);
      // Sent in the same task as the list, so no other queued answer comes between them. The two
      // integers select the event form that emitEvent also uses.
      s->onNVRController(*this, int64_t{0}, int64_t{0});
    }
  });
}

void FakeNVRController::emitEvent(int64_t event, int64_t errorCode) {
  deliverLater([this, d = delegate_, event, errorCode] {
    if (auto s = d.lock()) s->onNVRController(*this, event, errorCode);
  });
}

// ---- factories ----

TSIModuleFactories FakeModules::factories() {
  TSIModuleFactories f;
  f.tunnelWorker = [this](std::weak_ptr<TSITunnelWorkerDelegate> d, uint64_t relays) {
    workers.push_back(std::make_shared<FakeTunnelWorker>(std::move(d), relays));
    return workers.back();
  };
  f.signalingConnection = [this] {
    signalling.push_back(std::make_shared<FakeSignalingConnection>());
    return signalling.back();
  };
  f.twoWayAudio = [this](std::weak_ptr<TSITwoWayAudioControllerDelegate> d, const Value& info, std::shared_ptr<Value>) {
    talkbacks.push_back(std::make_shared<FakeTwoWayAudio>(std::move(d), info));
    return talkbacks.back();
  };
  f.wcpController = [this](std::weak_ptr<TSIWCPControllerDelegate> d) {
    wcp.push_back(std::make_shared<FakeWCPController>(std::move(d)));
    return wcp.back();
  };
  f.routerController = [this](std::weak_ptr<TSIRouterControllerDelegate> d, const Value& info,
                              std::shared_ptr<Value>) -> std::shared_ptr<TSIRouterController> {
    // Without an HTTP or HTTPS entry no router is made and none is listed, so the size of the list
    // counts only the controllers really handed out.
    if (!info.is_object() || !(info.contains("HTTP") || info.contains("HTTPS"))) return nullptr;
    routers.push_back(std::make_shared<FakeRouterController>(std::move(d), info));
    return routers.back();
  };
  f.nvrController = [this](std::weak_ptr<TSINVRControllerDelegate> d, const Value& info,
                           std::shared_ptr<Value>) -> std::shared_ptr<TSINVRController> {
    // Only the presence of the key counts: an empty LIVEVIEW object, as a recorder without a live
    // view path gets, still yields a controller.
    if (!info.is_object() || !info.contains("LIVEVIEW")) return nullptr;
    recorders.push_back(std::make_shared<FakeNVRController>(std::move(d), info));
    return recorders.back();
  };
  return f;
}

}  // namespace tessara::fakes
