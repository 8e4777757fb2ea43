// Sign-in, refresh and sign-out, and the road from the account's device list to the device records
// and the dictionaries every screen uses: request 11 (list), 12 (details), 19 (services), then the
// records, the tunnel worker renewal, the registrations of online devices and the hand-over to the
// two recording modules. One 15 s timer covers the whole road; the first answer of any command
// stops it (the dispatcher does that).
#include <algorithm>

#include "CloudHostRules.h"
#include "TSIDeviceDictionary.h"
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// Passes the REST client's answers to the integrator without owning it (the client holds its
// delegate strongly, and the integrator holds the client).
class OABridge : public OpenAccessAPIDelegate {
 public:
  explicit OABridge(std::weak_ptr<TessaraServiceIntegrator> owner) : owner_(std::move(owner)) {}
  void onResult(const std::any& result, int64_t command, int64_t code) override {
    // The bridge holds the integrator weakly, so an answer that arrives after the integrator has
    // gone finds nothing to lock and is dropped.
    if (auto s = owner_.lock()) s->onResult(result, command, code);
  }

 private:
  std::weak_ptr<TessaraServiceIntegrator> owner_;
};

// Same arrangement for the feature manager: the integrator keeps both the manager and this bridge,
// so a strong pointer back would keep all three alive for good.
class FeatureBridge : public FeatureManagerDelegate {
 public:
  explicit FeatureBridge(std::weak_ptr<TessaraServiceIntegrator> owner) : owner_(std::move(owner)) {}
  void onFeatureManagerEvent(int32_t status) override {
    if (auto s = owner_.lock()) s->onFeatureManagerEvent(status);
  }

 private:
  std::weak_ptr<TessaraServiceIntegrator> owner_;
};

// Matches whole-number entries only: in a list of 5 and "5", only the first counts as code 5.
// Anything but an array holds no code.
bool holdsCode(const Value& list, int64_t code) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const Value& e) { return e.is_number_integer() && platform::intValue(e) == code; });
}

bool holdsText(const Value& list, std::string_view text) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const Value& e) { return e.is_string() && e.get_ref<const std::string&>() == text; });
}

// The pointer leads into v itself, so it is good only while v lives and is not changed. An absent
// key gives nullptr, but a key stored with null gives a pointer to a null value; callers that care
// test both.
const Value* memberTessaraServiceIntegratorSignin(const Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

bool isText(const Value* v) {
  return v && v->is_string();
}

// Both sides must be strings, so two rows that both lack an id never count as the same device.
bool sameText(const Value* a, const Value& b) {
  return a && a->is_string() && b.is_string() && *a == b;
}

platform::UserDefaults& defaults() {
  return platform::UserDefaults::standard();
}

}  // namespace

// ---- start and stop ----

void TessaraServiceIntegrator::startSignInParts() {
  // The closures below are stored in members of the integrator, so they capture it weakly; a
  // strong capture would keep it alive through itself. The weak pointer is only usable once a
  // shared_ptr owns the object, so this cannot run from the constructor.
  auto self = weak_from_this();
  oaBridge_ = std::make_shared<OABridge>(self);
  featureBridge_ = std::make_shared<FeatureBridge>(self);
  // The bridges must exist before this point, because the manager is given its delegate on
  // creation. Each factory may be unset; its member then stays as it was, which is why the code
  // further down tests these members before use.
  if (factories_.featureManager) _featureman = factories_.featureManager(featureBridge_);
  if (factories_.cloudRecording) cloudRecordingHandOver_ = factories_.cloudRecording(*this);
  if (factories_.localRecording) localRecordingHandOver_ = factories_.localRecording(*this);
  // The discovery facade names models by the feature file and the sign-in road's feature tags.
  wcpFeatures_.featureManager = [self] {
    auto s = self.lock();
    return s ? s->_featureman : nullptr;
  };
  // Set before the camera queries below, which take a copy of this function; assigned after them,
  // that copy would be empty.
  wcpFeatures_.featureArray = [self](const Value& codes, const std::string& model, int64_t connType,
                                     const std::string& hwVer) {
    auto s = self.lock();
    return s ? s->getDeviceFeatureArray(codes, model, connType, hwVer) : Value::array();
  };
  // Camera records take their feature tags and the feature file's answers from this road.
  featureQueries_.featureArray = wcpFeatures_.featureArray;
  // No integrator or no feature manager gives nullopt, which callers can tell from a group that
  // was found.
  featureQueries_.modelGroup = [self](const std::string& model) -> std::optional<std::string> {
    auto s = self.lock();
    if (!s || !s->_featureman) return std::nullopt;
    return s->_featureman->getModelGroup(model);
  };
  featureQueries_.deviceConfig = [self](uint64_t kind, const std::string& model, const std::string& hwVer,
                                        const std::string& agentVer) {
    auto s = self.lock();
    if (!s || !s->_featureman) return Value();
    return s->_featureman->getDeviceConfigWithType(kind, model, hwVer, agentVer);
  };
  // The recording facade speaks to the cloud through this road's REST client.
  recordingCloud_.current = [self] {
    // The client is looked up on every call, not captured, so a client exchanged by newCloudClient
    // is the one handed out from then on.
    auto s = self.lock();
    return s ? s->_oaAPI : nullptr;
  };
  recordingCloud_.forLauncher = [self](const std::string& site) -> std::shared_ptr<OpenAccessAPI> {
    auto s = self.lock();
    if (!s) return nullptr;
    // This replaces the integrator's own client: the earlier one is cancelled and loses its
    // delegate, and the new one answers through the same bridge. From here on the function above
    // returns this client too.
    s->newCloudClient(
        OpenAccessAPI::initWithSite(site, s->cloudOptions_.value_or(OpenAccessAPI::NetOptions::fromSettings())));
    return s->_oaAPI;
  };
}

void TessaraServiceIntegrator::releaseSignInParts() {
  // The client is silenced before it is let go, since someone who took it through the recording
  // functions may still hold it and keep it running.
  if (_oaAPI) {
    _oaAPI->cancel();
    _oaAPI->setDelegate(nullptr);
  }
  _oaAPI.reset();
  cloudRecordingHandOver_.reset();
  _tmpCNVRServiceDevices.reset();
}

std::shared_ptr<FeatureManager> TessaraServiceIntegrator::standardFeatureManager(
    std::shared_ptr<FeatureManagerDelegate> delegate) {
  return FeatureManager::initWithDelegate(std::move(delegate));
}

void TessaraServiceIntegrator::setCloudNetOptions(OpenAccessAPI::NetOptions options, std::string defaultApiHost) {
  // The options count for clients built from now on; one that already exists keeps those it was
  // made with. Only the resolve setting is passed on at once, and it is read from the stored copy
  // because the parameter has been moved from.
  cloudOptions_ = std::move(options);
  defaultApiHost_ = std::move(defaultApiHost);
  if (_duduvEDICtrl) _duduvEDICtrl->setResolve(cloudOptions_->resolve);
}

// ---- small helpers ----

void TessaraServiceIntegrator::report(int64_t event, const std::any& param) {
  if (auto d = _loginDelegate.lock()) d->onTSILogin(event, param);
}

void TessaraServiceIntegrator::reportFailure(int64_t event, const std::string& message, const char* type) {
  report(event, std::any(Value{{"message", message}, {"type", type}}));
}

void TessaraServiceIntegrator::stopLoginTimer() {
  if (_loginTimer) _loginTimer->invalidate();
  _loginTimer.reset();
}

void TessaraServiceIntegrator::startLoginTimer() {
  // Stopping first keeps at most one sign-in timer alive: a second call starts the full span again
  // instead of leaving an older timer to fire in the middle of the new sign-in.
  stopLoginTimer();
  std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
  _loginTimer = platform::Timer::scheduled(
      kLoginTimeoutSeconds, /*repeats=*/false,
      [self](platform::Timer&) {
        if (auto s = self.lock()) s->handleLoginTimer();
      },
      std::weak_ptr<const void>(self));
}

void TessaraServiceIntegrator::newCloudClient(std::shared_ptr<OpenAccessAPI> client) {
  // Old and new client share one bridge, so an answer from the old one could not be told from an
  // answer to the new sign-in. It is therefore cancelled and cut off before the exchange. A null
  // client is allowed and leaves the integrator without one.
  if (_oaAPI) {
    _oaAPI->cancel();
    _oaAPI->setDelegate(nullptr);
  }
  _oaAPI = std::move(client);
  if (_oaAPI) _oaAPI->setDelegate(oaBridge_);
}

bool TessaraServiceIntegrator::issue(int64_t command, const Value& params) {
  // Without any client the command cannot be queued: the caller hears NO.
  return _oaAPI && _oaAPI->oaAPI(command, params) == 0;
}

std::string TessaraServiceIntegrator::usersite() const {
  return defaults().stringForKey("oa_usersite");
}

void TessaraServiceIntegrator::dropWorkerAndDevices() {
  // The devices are released while the worker still exists; once it is reset there is nothing left
  // to take their registrations from.
  releaseCloudDevices(/*terminate=*/false);
  _theworker.reset();
}

void TessaraServiceIntegrator::emptyReleaseQueue() {
  stopReleaseTimer();
  // Dropping a queued extractor stops and joins its decode thread.
  _h264Array.clear();
}

// ---- sign-in ----

void TessaraServiceIntegrator::loginAccount(const std::optional<std::string>& name,
                                            const std::optional<std::string>& password) {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), __func__);
  // An empty account name is as missing as none: the hub passes "" when no account is stored, and
  // such a sign-in must not go to the cloud and wait out the sign-in timer. (An empty password is
  // a password the cloud judges.)
  if (!name || !password || name->empty()) {
    // This returns before anything is touched, so the records, the client and a running timer of
    // an earlier sign-in stay as they are.
    reportFailure(kEventLoginEmpty, platform::localizedString("TSI_EVENT_LOGIN_EMPTY_IDPASS"), "2");
    return;
  }
  // The list answer appends to this array, so rows left by a sign-in that never finished would
  // otherwise turn into device records of the new one.
  _tmpResult = Value::array();
  // The records of an earlier sign-in go with their controllers and their registrations: the
  // worker that knows them is replaced only when this sign-in succeeds.
  releaseCloudDevices(/*terminate=*/false);
  startLoginTimer();
  const OpenAccessAPI::NetOptions options = cloudOptions_ ? *cloudOptions_ : OpenAccessAPI::NetOptions::fromSettings();
  const std::string fallback =
      !defaultApiHost_.empty() ? defaultApiHost_ : platform::settingString("cloud", "default_api_host");
  // A stored host must lie under one of the cloud's domains, dot-bounded: "evil-tessaracloud.com"
  // would receive the account's password otherwise.
  const std::string stored = defaults().stringForKey("oa_host");
  // The stored host is used only if it is present and passes the domain check. Otherwise the
  // fallback applies, which is the host given to setCloudNetOptions or, without one, the
  // default_api_host setting.
  const std::string host =
      !stored.empty() && cloudhost::isTrustedHost(stored, options.trustedSuffixes) ? stored : fallback;
  auto client = OpenAccessAPI::initWithSite(host, options);
  client->setAppUUID(_appUuid);
  client->setUserInfoWithAccount(*name, *password);
  // A password the user typed is always proven by a new sign-in: a token kept from an earlier one
  // would let any password through.
  client->forgetAccessToken();
  // The client must be installed before the commands go out, because this is where it gets its
  // delegate; the answer to 11, which opens the road, would otherwise reach nobody.
  newCloudClient(client);
  _oaAPI->oaAPI(24);
  _oaAPI->oaAPI(11);
}

void TessaraServiceIntegrator::handleLoginTimer() {
  myDebugPrint(kTrace, "%p <> %s\n", static_cast<void*>(this), __func__);
  if (!_loginDelegate.expired())
    reportFailure(kEventTimerExpired, platform::localizedString("MAINTIMER_EXPIRE"), "2 alert");
  // The caller has just been told that the sign-in failed, so the outstanding commands are
  // cancelled to keep a late answer from carrying the road on. The token is dropped without being
  // revoked, unlike at sign-out.
  if (_oaAPI) {
    _oaAPI->cancel();
    _oaAPI->cleanAccessTokenWithRevoke(false);
  }
  stopLoginTimer();
}

void TessaraServiceIntegrator::reLogin() {
  // A running timer means that a sign-in or refresh is still on the road. A second one would empty
  // the rows that the first is collecting, so the call is ignored.
  if (loginTimerRunning()) return;
  dropWorkerAndDevices();
  _tmpResult = Value::array();
  emptyReleaseQueue();
  startLoginTimer();
  if (_oaAPI) {
    // The refresh keeps the client and its token and starts again at the list. Earlier commands
    // are cancelled first so that their answers do not mix with the new ones.
    _oaAPI->cancel();
    _oaAPI->oaAPI(11);
  }
}

void TessaraServiceIntegrator::logoutAccount() {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), __func__);
  auto& d = defaults();
  const std::string pushToken = d.stringForKey("push_token");
  // The push entries are switched off before anything is torn down: the loop needs the device
  // records and the request needs the client, and both are given up further down.
  if (d.hasKey("push_token")) {
    const std::string bundleName = platform::app::infoString("CFBundleName");
    const std::string type = "ios;" + platform::app::infoString("CFBundleIdentifier");
    Value list = Value::array();
    for (const auto& rec : _loginResult) {
      // A device is listed only if it passes three tests: its feature codes include 5, the feature
      // data allows push for its model and hardware, and the model's app list names this app's
      // bundle. Without a feature manager none passes and the request goes out with an empty list.
      if (!holdsCode(rec->device_info.value("feature", Value()), 5)) continue;
      if (!pushEntryTrue(rec->model_name, rec->hw_ver, "")) continue;
      if (!_featureman || !holdsText(_featureman->getModelOpenApp(rec->model_name), bundleName)) continue;
      list.push_back(Value{{"tessara_id", rec->tessara_no}, {"type", type}, {"enabled", 0}, {"token", pushToken}});
    }
    issue(20, Value{{"servicename", "mpn"}, {"devices", list}});
    logoutSetService = true;
  }
  d.setObject("force_http_relay", "");
  d.synchronize();
  dropWorkerAndDevices();
  // The signed-out account's recording sessions end with it.
  stopLocalRecording();
  _loginResult.clear();
  stopLoginTimer();
  stopReleaseTimer();
  if (_oaAPI) {
    // The delegate is taken off so that no answer reaches the signed-out integrator. cancel() is
    // not called here as it is in newCloudClient, since it would also take back the push request
    // issued above.
    _oaAPI->setDelegate(nullptr);
    _oaAPI->cleanAccessTokenWithRevoke(true);
  }
  emptyReleaseQueue();
}

void TessaraServiceIntegrator::LoginResult(int64_t code, const std::string& message) {
  stopLoginTimer();
  // Success with this code skips the list, details and services requests: the records already in
  // _loginResult are registered with a new worker and handed over again. Every other code is
  // passed on as a failure.
  if (code == kEventLoginDone) {
    renewWorkerForSignIn();
    returnLoginResult();
    return;
  }
  reportFailure(code, message, "1 info");
}

// ---- the road: list, details, services ----

void TessaraServiceIntegrator::onDeviceListAnswer(const Value& result) {
  const Value* data = memberTessaraServiceIntegratorSignin(result, "data");
  if (!data || !data->is_array() || data->empty()) {
    reportFailure(kEventNoDevice, "Your account has no device yet.", "1 info");
    return;
  }
  Value request = Value::array();
  for (const Value& e : *data) {
    // Null rows are skipped. The others are asked for in a cleaned form, with text that is missing
    // or of another type sent as "" and a gen that is not a number sent as 1: a row with only
    // tessara_id "A1" becomes mac "", tessara_id "A1", gen 1.
    if (e.is_null()) continue;
    const Value* mac = memberTessaraServiceIntegratorSignin(e, "mac");
    const Value* id = memberTessaraServiceIntegratorSignin(e, "tessara_id");
    const Value* gen = memberTessaraServiceIntegratorSignin(e, "gen");
    request.push_back(Value{{"mac", isText(mac) ? *mac : Value("")},
                            {"tessara_id", isText(id) ? *id : Value("")},
                            {"gen", gen && gen->is_number() ? *gen : Value(1)}});
    // The row is kept as the cloud sent it, not in the cleaned form, because the details and
    // services are merged into it and the device record is built from it.
    _tmpResult.push_back(e);
  }
  updateDevInfo = false;
  issue(12, Value{{"data", request}});
}

void TessaraServiceIntegrator::onSignInDetailsAnswer(const Value& data) {
  for (const Value& r : data) {
    const Value* id = memberTessaraServiceIntegratorSignin(r, "tessara_id");
    if (!r.is_object()) continue;
    // Each detail row is laid over every list row with the same id, and its values win. A row
    // {tessara_id "A1", name "Hall"} with details {tessara_id "A1", online "1"} ends up with all
    // three keys; a list row without details stays as it was.
    for (Value& p : _tmpResult) {
      if (!p.is_object() || !sameText(id, p.value("tessara_id", Value()))) continue;
      for (auto it = r.begin(); it != r.end(); ++it) p[it.key()] = *it;
    }
  }
  issue(19);
}

void TessaraServiceIntegrator::onServicesAnswer(const Value& result) {
  const Value* data = memberTessaraServiceIntegratorSignin(result, "data");
  const Value* services = data ? memberTessaraServiceIntegratorSignin(*data, "services") : nullptr;
  if (!services || !services->is_array()) {
    // The road ends here; its timer has already stopped, so the caller must hear of it.
    reportFailure(kEventApiError, platform::localizedString("TSI_EVENT_LOGIN_API_ERROR"), "1");
    return;
  }
  // Without a stored push token this is null, which sameText never matches, so no device gets an
  // "mpn" entry.
  const Value pushToken = defaults().hasKey("push_token") ? Value(defaults().stringForKey("push_token")) : Value();
  const std::string bundleId = platform::app::infoString("CFBundleIdentifier");
  for (const Value& s : *services) {
    const Value* name = memberTessaraServiceIntegratorSignin(s, "name");
    const Value* devices = memberTessaraServiceIntegratorSignin(s, "devices");
    if (!isText(name) || !devices || !devices->is_array()) continue;
    const std::string& n = name->get_ref<const std::string&>();
    for (Value& p : _tmpResult) {
      if (!p.is_object()) continue;
      const Value id = p.value("tessara_id", Value());
      for (const Value& x : *devices) {
        if (n == "mpn") {
          const Value* tok = memberTessaraServiceIntegratorSignin(x, "token");
          const Value* type = memberTessaraServiceIntegratorSignin(x, "type");
          const Value* xid = memberTessaraServiceIntegratorSignin(x, "tessara_id");
          if (!tok || tok->is_null() || !type || type->is_null() || !xid || xid->is_null()) continue;
          if (!sameText(xid, id) || !sameText(tok, pushToken) || !type->is_string()) continue;
          // The type is searched for the bundle id instead of compared with it, since sign-out
          // builds it as "ios;" followed by that id: "ios;org.sample.cam" matches the bundle
          // "org.sample.cam". An empty bundle id would be found in any text, hence the separate
          // test.
          if (bundleId.empty() || type->get_ref<const std::string&>().find(bundleId) == std::string::npos) continue;
          // The whole service row is stored under the device, and the break ends the search at the
          // first match for this device and service.
          p["mpn"] = x;
          break;
        }
        if (n == "cnvr") {
          if (!sameText(memberTessaraServiceIntegratorSignin(x, "tessara_id"), id)) continue;
          p["cnvr"] = x;
          break;
        }
      }
    }
  }
  // Records are made only now, when list, details and services are all merged into one dictionary
  // per device.
  for (const Value& p : _tmpResult) _loginResult.push_back(tessaraDevice::initWithDict(p));
  _tmpResult = Value::array();
  // The new worker has to be there before returnLoginResult, which registers online devices only
  // if a worker exists.
  renewWorkerForSignIn();
  returnLoginResult();
}

void TessaraServiceIntegrator::renewWorkerForSignIn() {
  if (_theworker) {
    // The loop runs over a copy of the list, so releasing a controller cannot disturb the
    // iteration. Each device is taken off the old worker before that worker is dropped and a new
    // one made.
    for (const auto& rec : DeviceList(_loginResult)) {
      releaseController(rec->tessara_no);
      _theworker->delDevice(platform::stringValue(rec->device_info, "tessara_no"), false);
    }
    _theworker.reset();
  }
  renewTunnelWorker();
}

// ---- the device dictionaries ----

Value TessaraServiceIntegrator::getDeviceFeatureArray(const Value& codes, const std::string& model, int64_t connType,
                                                      const std::string& hwVer) const {
  return tsidict::featureTags(_featureman.get(), codes, model, connType, hwVer);
}

Value TessaraServiceIntegrator::featureEntryArray(const std::string& model, const std::string& hwVer,
                                                  const std::string& agent, int64_t connType) const {
  return tsidict::featureEntryTags(_featureman.get(), model, hwVer, agent, connType);
}

bool TessaraServiceIntegrator::pushEntryTrue(const std::string& model, const std::string& hwVer,
                                             const std::string& agent) const {
  return tsidict::pushEnabled(_featureman.get(), model, hwVer, agent);
}

std::string TessaraServiceIntegrator::apiAliasModel(const tessaraDevice& device) const {
  const std::string alias = platform::settingString("signin", "recorder_alias_model");
  const std::string hw = platform::stringValue(device.device_info, "hw_ver");
  // The alias applies only to the configured model with a hardware version that does not begin
  // with a capital A: "B1" gives the sibling model, while "A2" or an empty version keeps the
  // record's own model.
  if (!alias.empty() && device.model_name == alias && !hw.empty() && hw[0] != 'A')
    return platform::settingString("signin", "recorder_alias_sibling", alias);
  return device.model_name;
}

Value TessaraServiceIntegrator::deviceDictionary(const tessaraDevice& rec) const {
  tsidict::DeviceFields f;
  f.info = rec.device_info;
  f.model = rec.model_name;
  f.hwVer = rec.hw_ver;
  f.agentVer = rec.fw_agentVer;
  // Only this field goes through the alias; the model above stays the record's own, so the two can
  // differ for the same device.
  f.appModel = apiAliasModel(rec);
  f.privateIp = rec.private_ip;
  f.privatePort = rec.private_port;
  f.publicIp = rec.public_ip;
  f.publicPort = rec.public_port;
  f.authKey = rec.auth_key();
  f.signalAddr = rec.signal_addr;
  f.tessaraService = rec.tessara_service;
  f.ctrlStatus = rec.ctrl_status;
  f.lvrInfo = rec.lvr_info;
  f.gen = rec.gen;
  return tsidict::deviceDictionary(_featureman.get(), f);
}

void TessaraServiceIntegrator::returnLoginResult() {
  auto& d = defaults();
  d.setObject("keyCountdown", std::to_string(getConfigRelayCountdown()));
  d.synchronize();
  const bool cloudFree = isSupportRecorderByType(0), cloudPaid = isSupportRecorderByType(1);
  // The policy is a sum: 1 is always in it, 2 is added for recorder type 2 and 4 for either cloud
  // type. Types 0 and 2 together give 1 + 2 + 4 = 7, type 1 alone gives 5, and none gives 1.
  if (localRecordingHandOver_)
    localRecordingHandOver_->setSupportStoragePolicy(1 + (isSupportRecorderByType(2) ? 2 : 0) +
                                                     (cloudFree || cloudPaid ? 4 : 0));
  const std::string site = usersite();
  const Value apps = platform::settings("signin").value("tunnel_apps", Value::array());
  Value list = Value::array(), plans = Value::array(), lrList = Value::array();
  for (const auto& rec : _loginResult) {
    // A device that fails here is left out of all three lists and is not registered, but its
    // record stays in _loginResult. Without a feature manager this holds for every device.
    if (!_featureman || !_featureman->getModelSupportSite(rec->model_name, site, rec->hw_ver) || rec->gen != 1)
      continue;
    // Built before the model in device_info is replaced by its group further down, so the screens
    // get the model as the account lists it while the local recording list gets the group name.
    Value dict = deviceDictionary(*rec);
    // A record without a service dictionary still yields a plan, holding nothing but its
    // tessara_no.
    Value plan = rec->cnvr_service.is_object() ? rec->cnvr_service : Value::object();
    plan["tessara_no"] = rec->tessara_no;
    plans.push_back(std::move(plan));
    const std::optional<std::string> group = _featureman->getModelGroup(rec->model_name);
    rec->findDeviceType(group);
    // Set for every device that got this far, registered below or not. While it stands,
    // routerGetConfig only queues its read and leaves the tunnel to the capability report.
    rec->device_cap = tessaraDevice::kCapRegistrationPending;
    bool named = false;
    if (const Value* app = memberTessaraServiceIntegratorSignin(dict, "app"); app && app->is_array() && apps.is_array())
      for (const Value& a : apps) named = named || holdsText(*app, a.is_string() ? a.get<std::string>() : "");
    // Registration needs all three: the device is online, one of its apps is among the configured
    // tunnel_apps, and there is a worker.
    if (platform::stringValue(rec->device_info, "online") == "1" && named && _theworker) {
      _theworker->addDevice(platform::stringValue(rec->device_info, "tessara_no"),
                            platform::stringValue(rec->device_info, "auk_key"),
                            platform::stringValue(rec->device_info, "signal_address"));
    }
    if (group) rec->device_info["model"] = *group;
    lrList.push_back(rec->device_info);
    list.push_back(std::move(dict));
  }
  if (localRecordingHandOver_) {
    localRecordingHandOver_->initWithDeviceList(lrList);
    localRecordingHandOver_->setDelegateToIntegrator();
  }
  // The registrations and the local recording hand-over above take place even if the login screen
  // has gone; the cloud recording start and the final event do not.
  if (_loginDelegate.expired()) return;
  // For another account the recording database is reset first, before the start below can work on
  // rows that belong to the previous one.
  if (!isLoginSameAccount && cloudRecordingHandOver_) cloudRecordingHandOver_->resetSQLiteFile();
  // The token lives in the secret store with the REST client, not in the defaults.
  if ((cloudFree || cloudPaid) && cloudRecordingHandOver_)
    cloudRecordingHandOver_->start(_oaAPI ? _oaAPI->accessToken() : std::string(), d.stringForKey("oa_host"), plans);
  // Reported last, so a delegate that calls straight back finds the records, registrations and
  // recording modules in place. An empty list is still reported as a finished sign-in.
  report(kEventLoginDone, std::any(Value{{"list", list}}));
}
