// The controller's core: device lists, roles with their logins and tunnels, and the answer exit.
// Commands are in tessaraLRController_commands.cpp, failures and the combined command in
// tessaraLRController_failures.cpp.
#include "tessaraLRController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "libs/myDebugModule/myDebugPrint.h"

using platform::Value;

namespace {

// Passes the calls on unchanged, so that the controller depends only on the LRTunnelWorker
// interface and its factory decides which worker is behind it.
class RealWorker : public LRTunnelWorker {
 public:
  explicit RealWorker(std::shared_ptr<myTunnelWorker> w) : w_(std::move(w)) {}
  int32_t addDevice(const std::string& no, const std::string& key, const std::string& addr) override {
    return w_->addDevice(no, key, addr);
  }
  int32_t getTunnel(const std::string& no, int64_t servc, uint64_t timeOut, bool seamless, uint64_t tunnels) override {
    return w_->getTunnel(no, servc, timeOut, seamless, tunnels);
  }
  int32_t stopRelay(const std::string& no) override { return w_->stopRelay(no); }
  int32_t delDevice(const std::string& no, bool terminate) override { return w_->delDevice(no, terminate); }

 private:
  std::shared_ptr<myTunnelWorker> w_;
};

// isxdigit is undefined for negative values, which a plain char may hold, hence the cast.
bool isHexDigit(char c) {
  return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The answer for logins that are reported without waiting for a device reply: a role already
// logged in to the same device, and the streamer role.
Value loginSuccess(const std::string& no) {
  return Value{{"login", "success"}, {"tessara_no", no}, {"result", "success"}};
}

}  // namespace

// The delegate travels as a weak pointer, so handing it over does not by itself keep the
// controller alive.
LRTunnelWorkerFactory realLRTunnelWorkerFactory() {
  return [](std::weak_ptr<myTunnelWorkerDelegate> delegate, uint64_t relayTunnels) -> std::shared_ptr<LRTunnelWorker> {
    return std::make_shared<RealWorker>(myTunnelWorker::initWithDelegate(std::move(delegate), relayTunnels));
  };
}

// The controller has to live in a shared_ptr, because initWithDeviceList, setUpClient and
// onGetTunnelState use weak_from_this or shared_from_this.
std::shared_ptr<tessaraLRController> tessaraLRController::init(LRTunnelWorkerFactory factory) {
  return std::make_shared<tessaraLRController>(Token{}, std::move(factory));
}

tessaraLRController::tessaraLRController(Token, LRTunnelWorkerFactory factory) : factory_(std::move(factory)) {}

tessaraLRController::~tessaraLRController() {
  stopRecordRangeTimer();
}

// ---- lists ----

Value tessaraLRController::copyOf(const EntryList& list) {
  // The values are copied, so later changes to the entries do not show in the result.
  Value out = Value::array();
  for (const auto& e : list) out.push_back(*e);
  return out;
}

// A null entry gives an empty text, so callers can ask an empty role slot without checking it
// first.
std::string tessaraLRController::numberOf(const Entry& e) {
  return e ? platform::stringValue(*e, "tessara_no") : std::string();
}

// The list may hold codes as numbers or as texts; other kinds of values are passed over, and a
// missing list counts as no feature.
bool tessaraLRController::hasFeature(const Value& dict, int64_t code) {
  auto it = dict.find("feature");
  if (it == dict.end() || !it->is_array()) return false;
  return std::any_of(it->begin(), it->end(), [code](const Value& v) {
    return (v.is_number() || v.is_string()) && platform::intValue(v) == code;
  });
}

// Each level is checked in turn, and a missing or wrongly typed one counts as no source.
size_t tessaraLRController::sourceCount(const Value& dict) {
  auto lvr = dict.find("lvr_info");
  if (lvr == dict.end() || !lvr->is_object()) return 0;
  auto mgr = lvr->find("storage_mgr");
  if (mgr == lvr->end() || !mgr->is_object()) return 0;
  auto src = mgr->find("source");
  return src != mgr->end() && src->is_array() ? src->size() : 0;
}

std::string tessaraLRController::convertMacFormat(const std::string& mac) {
  // Only a bare MAC address is rewritten: a colon form (a reload) or anything else stays as it is.
  if (mac.size() != 12 || !std::all_of(mac.begin(), mac.end(), isHexDigit)) return mac;
  // A colon goes before each pair of digits except the first, so 12 characters become 17. Upper
  // and lower case stay as they were.
  std::string out;
  for (size_t i = 0; i < 12; i += 2) {
    if (i) out.push_back(':');
    out.append(mac, i, 2);
  }
  return out;
}

// Sorts the devices into the lists and registers them with a new tunnel worker. The caller's list
// is changed too: the rewritten MAC address and tunnel_retry are put into it before the entries
// are copied from it. It also lifts the block that stopLocalRecording sets on logins.
void tessaraLRController::initWithDeviceList(Value& deviceList) {
  _isRetry = false;
  _comboCmd.reset();
  stopped_ = false;
  waitingForInfo_.clear();
  _deviceList.clear();
  _camPairedList.clear();
  _camUnpairedList.clear();
  _storageMgrList.clear();
  _routerPairedList.clear();
  _tunnelworker.reset();
  // Without a factory there is no worker, and deviceLogInWithTessaraId then refuses each login.
  if (factory_) _tunnelworker = factory_(weak_from_this(), 1);
  if (!deviceList.is_array()) return;
  // The low two bits are compared as a number and the third is a flag of its own: policy 5 gives
  // camera storage only and cloud plans apart, while policy 3 gives neither.
  const bool cameraStorageOnly = (_storagePolicy & 0x3) == 1;
  const bool cloudPlansApart = (_storagePolicy & 0x4) != 0;
  for (Value& dict : deviceList) {
    if (!dict.is_object()) continue;
    if (auto it = dict.find("mac_address"); it != dict.end() && it->is_string())
      *it = convertMacFormat(it->get<std::string>());
    dict["tunnel_retry"] = 0;
    // A device without this feature enters no list and is not registered with the worker, so a
    // login to it finds no entry.
    if (!hasFeature(dict, kFeatureLocalRecording)) continue;
    // The lists share this one object, so tunnel_caps or tunnel_retry written through one of them
    // is seen through all.
    auto entry = std::make_shared<Value>(dict);
    _deviceList.push_back(entry);
    if (_tunnelworker)
      _tunnelworker->addDevice(platform::stringValue(dict, "tessara_no"), platform::stringValue(dict, "auk_key"),
                               platform::stringValue(dict, "signal_address"));
    const Value lvr = dict.value("lvr_info", Value());
    // With lvr_info missing or empty the device is in neither camera list. With it present, a
    // missing "enabled" counts as unpaired.
    if (hasFeature(dict, kFeatureStreamer) && lvr.is_object() && !lvr.empty()) {
      const Value streamer = lvr.value("streamer", Value::object());
      const bool enabled =
          streamer.is_object() && streamer.contains("enabled") && platform::boolValue(streamer["enabled"]);
      (enabled ? _camPairedList : _camUnpairedList).push_back(entry);
    }
    if (!hasFeature(dict, kFeatureStorage)) continue;
    // A storage device that has a cloud recording plan records to the cloud: it is kept out of the
    // storage lists, and the devices after it are loaded as usual.
    if (cloudPlansApart) {
      const Value cnvr = dict.value("cnvr_service", Value());
      if (cnvr.is_object() && cnvr.contains("plan") && !cnvr["plan"].is_null()) continue;
    }
    const std::string model = platform::stringValue(dict, "model");
    if (cameraStorageOnly) {
      if (model == "CAMERA") _storageMgrList.push_back(entry);
      // Under this policy other models are left out of the storage list, and the paired router
      // list stays empty.
      continue;
    }
    _storageMgrList.push_back(entry);
    // A router with at least one source stands in both lists.
    if (model == "ROUTER" && sourceCount(dict) >= 1) _routerPairedList.push_back(entry);
  }
  myDebugPrint(kTrace, "%p <> %s LRList=%s\n", static_cast<void*>(this), __func__, copyOf(_deviceList).dump().c_str());
}

// An expired or empty pointer is ignored and the delegate set before stays in use.
void tessaraLRController::setDelegate(std::weak_ptr<tessaraLRControllerDelegate> delegate) {
  if (delegate.expired()) return;
  _lrDelegate = std::move(delegate);
}

// A storage device with two sources is still listed, one with three is not.
Value tessaraLRController::getPairableRouterList() const {
  Value out = Value::array();
  for (const auto& e : _storageMgrList)
    if (sourceCount(*e) <= 2) out.push_back(*e);
  return out;
}

// Returns the shared entry itself, so changes made through it reach the lists; null when the
// number is unknown.
tessaraLRController::Entry tessaraLRController::findEntry(const std::string& no) const {
  for (const auto& e : _deviceList)
    if (numberOf(e) == no) return e;
  return nullptr;
}

// ---- roles ----

tessaraLRController::RoleSlot& tessaraLRController::slot(Role role) {
  // Reuses the const overload. Casting const away is sound because this overload is only called on
  // a controller that is not const.
  return const_cast<RoleSlot&>(std::as_const(*this).slot(role));
}

const tessaraLRController::RoleSlot& tessaraLRController::slot(Role role) const {
  switch (role) {
    case Role::Streamer:
      return streamer_;
    case Role::StorageMgr:
      return storageMgr_;
    case Role::StorageSetting:
    case Role::None:
      break;
  }
  // Role::None ends up here as well, so callers that may get None from roleHolding must return
  // before they ask for a slot.
  return storageSetting_;
}

// The order matters when one device holds two roles: the first match wins. A logout looks at
// StorageMgr first, a tunnel event at Streamer.
tessaraLRController::Role tessaraLRController::roleHolding(const std::string& no,
                                                           std::initializer_list<Role> order) const {
  for (Role r : order)
    if (slot(r).entry && numberOf(slot(r).entry) == no) return r;
  return Role::None;
}

// With Role::None as the exception all three roles are looked at, which is what callers want once
// the role in question is already cleared.
bool tessaraLRController::holdsOtherRole(const std::string& no, Role except) const {
  for (Role r : {Role::Streamer, Role::StorageMgr, Role::StorageSetting})
    if (r != except && slot(r).entry && numberOf(slot(r).entry) == no) return true;
  return false;
}

void tessaraLRController::forgetRole(Role role) {
  RoleSlot& s = slot(role);
  // Read before the entry is dropped, since the waiting list is cleaned by number.
  const std::string no = numberOf(s.entry);
  s.entry.reset();
  s.client.reset();
  // Without this, device information that arrives later would still count as awaited by a login
  // that has been given up.
  std::erase(waitingForInfo_, no);
}

void tessaraLRController::endRoleForSwitch(Role role) {
  // The role passes to another device: the previous device's relay goes, unless that device still
  // holds another role through it.
  RoleSlot& s = slot(role);
  // The logout comes before the relay is stopped, because the client was given the tunnel's
  // address.
  if (s.client) s.client->logout();
  const std::string previous = numberOf(s.entry);
  forgetRole(role);
  // Asked after forgetRole, so the role just given up does not count as a reason to keep the
  // relay.
  if (!previous.empty() && !holdsOtherRole(previous, Role::None)) stopTunnel(previous);
}

// The delegate hears of the closing only if it also implements the tunnel interface. Without a
// worker nothing is done or reported.
void tessaraLRController::stopTunnel(const std::string& no) {
  if (!_tunnelworker) return;
  _tunnelworker->stopRelay(no);
  if (auto d = _lrDelegate.lock())
    if (auto* t = dynamic_cast<tessaraLRControllerTunnelDelegate*>(d.get())) t->onTunnelClosed(no);
}

// Unlike endRoleForSwitch this answers with a logout. The answer comes last, when the role is
// already free, so the delegate may start a new login from within it.
void tessaraLRController::closeRole(Role role) {
  stopRecordRangeTimer();
  const std::string no = numberOf(slot(role).entry);
  forgetRole(role);
  if (!no.empty() && !holdsOtherRole(no, Role::None)) stopTunnel(no);
  answer(lrCmdLogout, Value(), no);
}

// Returns false after a stop, without a worker or for a number that is not in the list. Otherwise
// a role is reused, or a tunnel is requested and the login goes on in onGetTunnelState.
bool tessaraLRController::deviceLogInWithTessaraId(const std::string& no, bool isSetting) {
  // After a stop the tunnel worker is gone: nothing could ever answer this login.
  if (stopped_ || !_tunnelworker) return false;
  const bool isRouter = std::any_of(_storageMgrList.begin(), _storageMgrList.end(), [&](const Entry& e) {
    return numberOf(e) == no && platform::stringValue(*e, "model") == "ROUTER";
  });
  // True means the role is already logged in to this device and success was answered without a new
  // tunnel. Otherwise the role is ended, which leaves its slot free.
  auto reuse = [&](Role role) {
    if (numberOf(slot(role).entry) == no) {
      answer(lrCmdLogin, loginSuccess(no), no);
      return true;
    }
    endRoleForSwitch(role);
    return false;
  };
  // At most one role is tried, the first in this chain that fits and has a client.
  if (!isRouter && streamer_.client) {
    if (reuse(Role::Streamer)) return true;
  } else if (storageMgr_.client && !isSetting) {
    if (reuse(Role::StorageMgr)) return true;
  } else if (storageSetting_.client) {
    if (reuse(Role::StorageSetting)) return true;
  }
  Entry entry = findEntry(no);
  if (!entry) return false;
  // A login that is not for settings takes StorageMgr whatever the model; for settings a router
  // takes StorageSetting and any other device Streamer.
  const Role role = !isSetting ? Role::StorageMgr : (isRouter ? Role::StorageSetting : Role::Streamer);
  RoleSlot& s = slot(role);
  if (s.entry) {
    // The role is already held by this device, so no second tunnel is requested for it.
    if (numberOf(s.entry) == no) return true;
    closeRole(role);
  }
  // The same device does not keep the StorageMgr role beside the StorageSetting one, so the former
  // is closed first.
  if (role == Role::StorageSetting && numberOf(storageMgr_.entry) == no) closeRole(Role::StorageMgr);
  s.entry = entry;
  (*entry)["tunnel_retry"] = 0;
  // A device whose information failed for good was forgotten by the worker: register it again.
  if (entry->contains("tunnel_caps") && platform::intValue((*entry)["tunnel_caps"]) == -2) {
    // With the old value gone, a refusal below counts as waiting for new information instead of
    // failing the login at once.
    entry->erase("tunnel_caps");
    _tunnelworker->addDevice(no, platform::stringValue(*entry, "auk_key"),
                             platform::stringValue(*entry, "signal_address"));
  }
  if (buildTunnel(entry)) return true;
  if (!entry->contains("tunnel_caps")) {
    // Refused before the device information arrived: asked again when it does.
    if (std::find(waitingForInfo_.begin(), waitingForInfo_.end(), no) == waitingForInfo_.end())
      waitingForInfo_.push_back(no);
    return true;
  }
  // The information is known and the request was still refused, so nothing further would answer
  // this login. It is answered here, and the result is therefore true.
  failPendingLogin(role);
  return true;
}

// One call closes one role. A device that holds two keeps the other, and its relay, until the next
// call.
void tessaraLRController::deviceLogOutWithTessaraId(const std::string& no) {
  stopRecordRangeTimer();
  const Role role = roleHolding(no, {Role::StorageMgr, Role::Streamer, Role::StorageSetting});
  if (role == Role::None) return;
  closeRole(role);
}

// Ends all roles without sending logout answers. Each client logs out before its relay is stopped,
// and the devices are unregistered while the worker still exists.
void tessaraLRController::stopLocalRecording() {
  stopRecordRangeTimer();
  _comboCmd.reset();
  _isRetry = false;
  // The storage-setting role goes too: after a sign-out no session of the old account may stay
  // usable through a tunnel that is gone.
  for (Role r : {Role::StorageMgr, Role::Streamer, Role::StorageSetting}) {
    RoleSlot& s = slot(r);
    if (!s.entry && !s.client) continue;
    if (s.client) s.client->logout();
    const std::string no = numberOf(s.entry);
    forgetRole(r);
    if (!no.empty()) stopTunnel(no);
  }
  if (_tunnelworker) {
    for (const auto& e : _deviceList) _tunnelworker->delDevice(numberOf(e), false);
    _tunnelworker.reset();
  }
  waitingForInfo_.clear();
  // Logins are refused from here on, until initWithDeviceList brings a new list and worker.
  stopped_ = true;
}

// True means only that the request was accepted; the outcome arrives in onGetTunnelState.
bool tessaraLRController::buildTunnel(const Entry& entry) {
  if (!entry || !_tunnelworker) return false;
  const int64_t caps = entry->contains("tunnel_caps") ? platform::intValue((*entry)["tunnel_caps"]) : 0;
  // Capability 3 gives mask 3, capability 1 gives mask 1. The test for a positive value matters
  // because -2 also has bit 0x2 set and would otherwise ask for the second service.
  const int64_t mask = 1 | ((caps > 0 && (caps & 0x2)) ? 2 : 0);
  return _tunnelworker->getTunnel(numberOf(entry), mask, kTunnelTimeoutSeconds, false, 1) == 0;
}

void tessaraLRController::answerTunnelFailure(const std::string& no, const std::string& statusCode) {
  answer(lrCmdLogin,
         Value{{"tessara_no", no}, {"statusCode", statusCode}, {"message", "tunnel fail"}, {"result", "fail"}}, no);
}

void tessaraLRController::failPendingLogin(Role role) {
  // The login cannot go on: answer it once and give the role up, so that a new login starts afresh.
  const std::string no = numberOf(slot(role).entry);
  forgetRole(role);
  answerTunnelFailure(no, "401");
}

// Stores the capability for later tunnel requests and settles a login that was waiting for it.
void tessaraLRController::onGetDeviceInfo(const std::string& no, int64_t capability, int64_t infoCode) {
  for (const auto& e : _deviceList)
    if (numberOf(e) == no) (*e)["tunnel_caps"] = capability;
  myDebugPrint(kTrace, "tessarano:%s cap:%ld infoCode:%lld\n", no.c_str(), static_cast<long>(capability),
               static_cast<long long>(infoCode));
  // Noted before the number is removed, so information that arrives twice does not request a
  // second tunnel.
  const bool waiting = std::find(waitingForInfo_.begin(), waitingForInfo_.end(), no) != waitingForInfo_.end();
  std::erase(waitingForInfo_, no);
  for (Role r : {Role::Streamer, Role::StorageMgr, Role::StorageSetting}) {
    RoleSlot& s = slot(r);
    // A role with an entry but no client is a login still under way; only such a role is
    // concerned.
    if (!s.entry || s.client || numberOf(s.entry) != no) continue;
    if (capability == -2) {
      failPendingLogin(r);
      return;
    }
    // The tunnel request was accepted earlier, so its result comes through onGetTunnelState and
    // none is requested here.
    if (!waiting) return;
    if (!buildTunnel(s.entry)) failPendingLogin(r);
    return;
  }
}

// A hasEvent of 0 is a path that is ready and leads to the client login. For other values a role
// without a client fails its login, while one with a client is rebuilt or reports the failure.
void tessaraLRController::onGetTunnelState(const std::string& no, int64_t State, int64_t connType,
                                           const tunnelInfoDic& servcInfo, int64_t hasEvent, int64_t errorCode) {
  auto self = shared_from_this();  // an answer may drop the last owner's interest; stay whole
  const Role role = roleHolding(no, {Role::Streamer, Role::StorageMgr, Role::StorageSetting});
  if (role == Role::None) return;
  RoleSlot& s = slot(role);
  Entry entry = s.entry;
  if (hasEvent == 0) {
    (*entry)["tunnel_retry"] = 0;
    const int64_t caps = entry->contains("tunnel_caps") ? platform::intValue((*entry)["tunnel_caps"]) : 0;
    const bool https = caps > 0 && (caps & 0x2);
    char key[64];
    // The key joins 0, the connection type and the service: type 1 gives "012" with bit 0x2 in the
    // capability and "011" without. The playlist key always ends in 1.
    std::snprintf(key, sizeof key, "%d%ld%ld", 0, static_cast<long>(connType), https ? 2L : 1L);
    char playKey[64];
    std::snprintf(playKey, sizeof playKey, "%d%ld%ld", 0, static_cast<long>(connType), 1L);
    auto main = servcInfo.find(key);
    auto play = servcInfo.find(playKey);
    if (main == servcInfo.end()) {
      // A path without the service asked for cannot carry the login.
      if (!s.client) failPendingLogin(role);
      return;
    }
    const tunnelInfo& m = main->second;
    // If the playlist service is not offered, the playlist goes through the main one.
    const tunnelInfo p = play != servcInfo.end() ? play->second : m;
    const std::string password = platform::stringValue(*entry, "device_password");
    // The tunnel delegate is told first, because the call below answers the streamer login at
    // once.
    if (role == Role::Streamer) {
      if (auto d = _lrDelegate.lock())
        if (auto* t = dynamic_cast<tessaraLRControllerTunnelDelegate*>(d.get()))
          t->onGetTunnelState(no, State, connType, servcInfo, 0, errorCode);
      setCameraInfoWithIPAddress(m.ip, std::to_string(m.port), "admin", password, p.ip, std::to_string(p.port));
    } else if (role == Role::StorageMgr) {
      setRouterPlayWithIPAddress(m.ip, std::to_string(m.port), "admin", password, p.ip, std::to_string(p.port));
    } else {
      setRouterSettingWithIPAddress(m.ip, std::to_string(m.port), "admin", password, p.ip, std::to_string(p.port));
    }
    return;
  }
  if (!s.client) {
    // The path request of a login failed: answer that login (as the failed step of a running
    // collection when it is the step's device).
    failPendingLogin(role);
    return;
  }
  if (hasEvent == 1) {
    // Only codes with this bit call for a rebuild: 0x81 does, 0x01 is ignored.
    if (!(errorCode & 0x80)) return;
    // The count returns to 0 whenever a path is ready, so the limit applies to failures in a row.
    // Once it is reached the failure is answered, and the role is kept.
    const int64_t retries = platform::intValue(entry->value("tunnel_retry", Value(0)));
    if (retries >= kTunnelRebuilds) {
      answer(lrCmdConnectionFail,
             Value{{"tessara_no", no}, {"statusCode", "-1001"}, {"message", "tunnel fail"}, {"result", "fail"}}, no);
      return;
    }
    (*entry)["tunnel_retry"] = retries + 1;
    if (!buildTunnel(entry))
      answer(lrCmdConnectionFail,
             Value{{"tessara_no", no}, {"statusCode", "-1001"}, {"message", "tunnel fail"}, {"result", "fail"}}, no);
    return;
  }
  answerTunnelFailure(no, "401");
}

// Creates the client for a path that is ready. A rebuilt tunnel comes through here too, so it
// replaces the role's client and logs in again.
void tessaraLRController::setUpClient(Role role, const std::string& ip, const std::string& port,
                                      const std::string& username, const std::string& password,
                                      const std::string& playlistIP, const std::string& playlistPort) {
  RoleSlot& s = slot(role);
  if (!s.entry) return;
  const std::string no = numberOf(s.entry);
  const int64_t caps = s.entry->contains("tunnel_caps") ? platform::intValue((*s.entry)["tunnel_caps"]) : 0;
  const bool ssl = caps > 0 && (caps & 0x2);
  auto client = LocalRecordingAPIs::init();
  client->setCertificateKey(no);
  // Stored before the login starts: from now on a tunnel event finds a client and no longer treats
  // the login as pending.
  s.client = client;
  if (role == Role::Streamer) {
    // No callbacks are passed for the streamer, so success is answered right after the call and
    // not on a reply.
    client->loginWithIPAddress(ip, port, username, password, true, ssl, playlistIP, playlistPort, nullptr, nullptr);
    answer(lrCmdLogin, loginSuccess(no), no);
    return;
  }
  // The callbacks hold a weak pointer, so a reply that comes after the controller is gone is
  // dropped.
  std::weak_ptr<tessaraLRController> weak = weak_from_this();
  // The number is the one this login was made for, whoever holds the role when the answer comes.
  client->loginWithIPAddress(
      ip, port, username, password, false, ssl, playlistIP, playlistPort,
      [weak, no](Value dict) {
        auto self = weak.lock();
        if (!self) return;
        // The two fields below need an object to be written into, whatever kind of value the reply
        // was.
        if (!dict.is_object()) dict = Value::object();
        dict["tessara_no"] = no;
        dict["result"] = "success";
        self->answer(lrCmdLogin, dict, no);
      },
      [weak, no](const std::string& code, const std::string& message) {
        auto self = weak.lock();
        if (!self) return;
        self->answer(lrCmdLogin,
                     Value{{"tessara_no", no}, {"statusCode", code}, {"message", message}, {"result", "fail"}}, no);
      });
}

// This and the two methods below differ only in the role they pass on; onGetTunnelState picks one
// by the role that holds the device.
void tessaraLRController::setCameraInfoWithIPAddress(const std::string& ip, const std::string& port,
                                                     const std::string& username, const std::string& password,
                                                     const std::string& playlistIP, const std::string& playlistPort) {
  setUpClient(Role::Streamer, ip, port, username, password, playlistIP, playlistPort);
}

void tessaraLRController::setRouterPlayWithIPAddress(const std::string& ip, const std::string& port,
                                                     const std::string& username, const std::string& password,
                                                     const std::string& playlistIP, const std::string& playlistPort) {
  setUpClient(Role::StorageMgr, ip, port, username, password, playlistIP, playlistPort);
}

void tessaraLRController::setRouterSettingWithIPAddress(const std::string& ip, const std::string& port,
                                                        const std::string& username, const std::string& password,
                                                        const std::string& playlistIP,
                                                        const std::string& playlistPort) {
  setUpClient(Role::StorageSetting, ip, port, username, password, playlistIP, playlistPort);
}

// ---- the answer exit ----

void tessaraLRController::callbackResponseWithCommandType(uint64_t cmdType, const Value& response,
                                                          const std::string& no) {
  // Goes through answer and not straight to deliver, so a running combined command can take this
  // response too.
  answer(cmdType, response, no);
}

// A response that belongs to the running combined command goes to its next step and is not
// delivered from here; others go to the delegate.
void tessaraLRController::answer(uint64_t cmdType, const Value& response, const std::string& no) {
  if (comboTakes(cmdType, no)) {
    runComboCmd(false, response);
    return;
  }
  deliver(cmdType, response, no);
}

void tessaraLRController::deliver(uint64_t cmdType, const Value& response, const std::string& no) {
  // The locked pointer keeps the delegate alive during the call. If it is gone, the response is
  // dropped.
  if (auto d = _lrDelegate.lock()) d->onLRResponse(response, cmdType, no);
}

// May be called repeatedly, since after the first call the pointer is null and nothing happens.
void tessaraLRController::stopRecordRangeTimer() {
  if (_getRecordRangeTimer) _getRecordRangeTimer->invalidate();
  _getRecordRangeTimer.reset();
}
