// The discovery handler's door to the local discovery controller: starting a discovery, one command
// to one device, the controller's events turned into the discovery codes 0x600-0x611, and the
// follow-up commands the facade sends by itself through the one pending command: the HTTP service
// restart after a password change, the network restart after a registration or a network change,
// the token request after a forced agent restart, and the full read when the quick one gets no
// answer.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <initializer_list>

#include "FeatureManager.h"
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/AppInfo.h"

using platform::Value;

namespace {

const std::string kRestartSelector = "wcpDiscoveryRestart";

// Trace bits of the facades: a refused controller call, a missing argument.
constexpr uint64_t kTraceRefused = 0x1;
constexpr uint64_t kTraceMissing = 0x2;

bool sameMac(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// A controller record travels by value (the module interface's form) or, from a controller that
// shares its records, as a shared pointer.
template <class T>
const T* recordIn(const std::any& result) {
  if (const T* v = std::any_cast<T>(&result)) return v;
  if (const auto* p = std::any_cast<std::shared_ptr<T>>(&result)) return p->get();
  if (const auto* p = std::any_cast<std::shared_ptr<const T>>(&result)) return p->get();
  return nullptr;
}

// The MAC text an event names: the result itself when it is a text, the first element of a failed
// access-point search, or the "mac" of the record it carries.
std::optional<std::string> macOf(const std::any& result) {
  if (const auto* s = std::any_cast<std::string>(&result)) return *s;
  if (const auto* list = std::any_cast<TSIWCPFailedAPSearch>(&result))
    return list->empty() ? std::nullopt : std::optional<std::string>(list->front());
  if (const auto* r = recordIn<tessaraInfo>(result)) return r->mac();
  if (const auto* r = recordIn<deviceNetInfo>(result)) return r->mac();
  if (const auto* r = recordIn<deviceWCPInfo>(result)) return r->mac();
  return std::nullopt;
}

// {"mac": text}; an empty dictionary when the event names no MAC.
Value macParam(const std::any& result) {
  auto mac = macOf(result);
  return mac ? Value{{"mac", *mac}} : Value::object();
}

std::vector<std::string> textsOf(const Value& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// The feature file's image entry: a name, or a dictionary holding it under "image".
std::optional<std::string> imageOf(const Value& entry) {
  if (entry.is_string()) return entry.get<std::string>();
  if (entry.is_object()) {
    auto it = entry.find("image");
    if (it != entry.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}

template <class Record>
TessaraServiceIntegrator::TSIRecordDictionary infoParam(const std::shared_ptr<Record>& record) {
  if (!record) return {};
  return {{"info", record}};
}

}  // namespace

TessaraServiceIntegrator::DelayedCalls::~DelayedCalls() {
  platform::cancelPreviousPerformRequests(this);
}

// ---- discovery start ----

bool TessaraServiceIntegrator::wcpDiscoveryTessaraDevice(double answerInterval, bool isCheckPW, bool isOneTarget,
                                                         bool isRealTimeReply, std::string_view filterMAC) {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), __func__);
  WCPDiscoveryArgs args{answerInterval, isCheckPW, isOneTarget, isRealTimeReply, std::string(filterMAC)};
  if (_wcpCtrl) {
    // The old controller's socket is closed and its events stop now; the new one starts a second
    // later (the device side settles meanwhile). The wait runs on the loop: timers, sockets and the
    // other devices' traffic go on.
    _wcpCtrl->disconnect();
    _wcpCtrl->setDelegate({});
    _wcpCtrl.reset();
    wcpRestart_ = std::move(args);
    std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
    platform::performAfter(
        &wcpDelayedCalls_, kWCPRestartWaitSeconds,
        [self] {
          if (auto s = self.lock()) s->startWCPDiscovery();
        },
        kRestartSelector);
    return true;
  }
  if (wcpRestart_) {
    // Already waiting: the newest arguments go out when the wait ends.
    wcpRestart_ = std::move(args);
    return true;
  }
  wcpRestart_ = std::move(args);
  startWCPDiscovery();
  return true;
}

void TessaraServiceIntegrator::startWCPDiscovery() {
  if (!wcpRestart_) return;
  const WCPDiscoveryArgs args = std::move(*wcpRestart_);
  wcpRestart_.reset();
  auto self = shared_from_this();
  _wcpCtrl = factories_.wcpController ? factories_.wcpController(std::weak_ptr<TSIWCPControllerDelegate>(
                                            std::static_pointer_cast<TSIWCPControllerDelegate>(self)))
                                      : nullptr;
  if (!_wcpCtrl) {
    myDebugPrint(kTraceRefused, "%s() failed...\n", "wcpDiscoveryTessaraDevice");
    return;
  }
  _wcpCtrl->setIsSetupLoggingActivate(isSetupLoggingActivate);
  if (_wcpCtrl->discovery(args.answerInterval, args.isCheckPW, args.isOneTarget, args.isRealTimeReply,
                          args.filterMAC) != 0)
    myDebugPrint(kTraceRefused, "%s() failed...\n", "discovery");
}

void TessaraServiceIntegrator::releaseLocalDiscovery() {
  platform::cancelPreviousPerformRequests(&wcpDelayedCalls_, kRestartSelector);
  wcpRestart_.reset();
  _localResult.clear();
}

// ---- device commands ----

bool TessaraServiceIntegrator::wcpCommandSent(const char* operation, int32_t result) {
  if (result == TSIWCPController::kSent) return true;
  myDebugPrint(kTraceRefused, "%s() failed...\n", operation);
  return false;
}

void TessaraServiceIntegrator::setPendingWCPCommand(int64_t number, std::string_view mac, std::string_view model,
                                                    std::string_view pw) {
  _tmpWcpCmd = Value{{"wcp_cmd", number}, {"mac", mac}, {"model", model}, {"pw", pw}};
}

namespace {
// MAC and model are what a device is addressed by; a new password must be one. The password itself
// may be empty: a device without one signs with the empty text.
bool textsGiven(std::initializer_list<std::string_view> texts) {
  for (auto t : texts)
    if (t.empty()) {
      myDebugPrint(kTraceMissing, "Parameter is not enough...\n");
      return false;
    }
  return true;
}
}  // namespace

bool TessaraServiceIntegrator::wcpGetDeviceToken(std::string_view mac, std::string_view model, std::string_view pw,
                                                 bool withNewToken) {
  // Before the first discovery (or during a restart's wait) nothing can be sent: the caller must
  // not wait for an answer that will never come.
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  int32_t r;
  if (!withNewToken) {
    r = _wcpCtrl->getDeviceToken(mac, model, pw);
  } else {
    // A network change's restart less than 240 s ago keeps the device's token; otherwise the
    // agent restart asks for a new one.
    const auto now = platform::RunLoop::main().now();
    const bool newToken =
        !_localRestartNet || now - *_localRestartNet > std::chrono::duration<double>(kWCPRestartNetWindowSeconds);
    _localRestartNet.reset();
    r = _wcpCtrl->forceDeviceAgentRestart(mac, model, pw, newToken);
  }
  if (!wcpCommandSent(__func__, r)) return false;
  setPendingWCPCommand(kWCPCmdToken, mac, model, pw);
  return true;
}

bool TessaraServiceIntegrator::wcpSetDeviceRegister(std::string_view mac, std::string_view model, std::string_view pw,
                                                    bool registered) {
  if (!textsGiven({mac, model})) return false;
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  if (!wcpCommandSent(__func__, _wcpCtrl->setDeviceRegister(mac, model, pw, registered))) return false;
  setPendingWCPCommand(kWCPCmdRegister, mac, model, pw);
  return true;
}

bool TessaraServiceIntegrator::wcpGetDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw) {
  if (!textsGiven({mac, model})) return false;
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  return wcpCommandSent(__func__, _wcpCtrl->setDeviceNetwork(mac, model, pw, nullptr));
}

bool TessaraServiceIntegrator::wcpSpeedGetDeviceNetwork(std::string_view mac, std::string_view model,
                                                        std::string_view pw) {
  if (!textsGiven({mac, model})) return false;
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  if (!wcpCommandSent(__func__, _wcpCtrl->checkDeviceNetwork(mac, model))) return false;
  setPendingWCPCommand(kWCPCmdQuickRead, mac, model, pw);
  return true;
}

bool TessaraServiceIntegrator::wcpSetDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                                                   const std::shared_ptr<const tsiDeviceNetInfo>& netInfo) {
  if (!textsGiven({mac, model})) return false;
  if (!netInfo) {
    myDebugPrint(kTraceMissing, "Parameter is not enough...\n");
    return false;
  }
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  const auto settings = deviceNetInfo::initWithNetInfo(netInfo.get());
  if (!wcpCommandSent(__func__, _wcpCtrl->setDeviceNetwork(mac, model, pw, settings.get()))) return false;
  setPendingWCPCommand(kWCPCmdSetNetwork, mac, model, pw);
  return true;
}

bool TessaraServiceIntegrator::wcpSearchAP(std::string_view mac, std::string_view model, std::string_view pw,
                                           double resTime) {
  if (!textsGiven({mac, model})) return false;
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  return wcpCommandSent(__func__, _wcpCtrl->searchAP(mac, model, pw, resTime));
}

bool TessaraServiceIntegrator::wcpCheckDevicePassword(std::string_view mac, std::string_view model,
                                                      std::string_view pw) {
  if (!textsGiven({mac, model})) return false;
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  return wcpCommandSent(__func__, _wcpCtrl->checkDevicePW(mac, model, pw));
}

bool TessaraServiceIntegrator::wcpSetDevicePassword(std::string_view mac, std::string_view model, std::string_view pw,
                                                    std::string_view newPW) {
  if (!textsGiven({mac, model, newPW})) return false;
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  if (!wcpCommandSent(__func__, _wcpCtrl->setDevicePassword(mac, model, pw, newPW))) return false;
  // The HTTP restart that follows the change signs with the new password.
  setPendingWCPCommand(kWCPCmdPassword, mac, model, newPW);
  return true;
}

bool TessaraServiceIntegrator::wcpCheckDeviceInternet(std::string_view mac, std::string_view model, std::string_view pw,
                                                      uint64_t timeoutSeconds) {
  if (!textsGiven({mac, model})) return false;
  if (!_wcpCtrl) return wcpCommandSent(__func__, TSIWCPController::kCannotBuild);
  return wcpCommandSent(__func__, _wcpCtrl->checkDeviceInternet(mac, model, pw, timeoutSeconds));
}

// ---- events ----

void TessaraServiceIntegrator::reportWCP(int64_t code, std::any param) const {
  myDebugPrint(kTrace, "%p <> %s code=0x%llX\n", static_cast<const void*>(this), __func__,
               static_cast<unsigned long long>(code));
  if (auto d = _wcpDelegate.lock()) d->onTSIWCP(code, param);
}

bool TessaraServiceIntegrator::wcpPendingFor(const std::any& result) const {
  if (!_tmpWcpCmd.is_object() || _tmpWcpCmd.empty()) return false;
  // An event that names a device belongs to the pending command only when it is that command's
  // device: another device's registration or restart must neither advance nor clear it.
  const auto mac = macOf(result);
  return !mac || sameMac(*mac, platform::stringValue(_tmpWcpCmd, "mac"));
}

namespace {

// How an event is reported when no follow-up of the pending command takes it over.
enum class Param { kNone, kMac, kInfoTessara, kInfoNet, kAPList, kAPFailure };
struct EventRow {
  int64_t event;
  int64_t code;  // 0: nothing is reported
  Param param;
};
// The plain translation; events that also drive the pending command are completed in onWCPEvent.
constexpr EventRow kEventTable[] = {
    {TSIWCPControllerDelegate::WCP_EVENT_FAIL, 0x600, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_UNKNOWN_KEY, 0x602, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_PASSWORD_CORRECT, 0x603, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_PASSWORD_FAIL, 0x604, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_PASSWORD_SUCCESS, 0, Param::kNone},
    {TSIWCPControllerDelegate::WCP_EVENT_DEVICE_TOKEN_FAIL, 0x606, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_DEVICE_TOKEN_SUCCESS, 0x607, Param::kInfoTessara},
    {TSIWCPControllerDelegate::WCP_EVENT_REG_FAIL, 0x608, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_REG_SUCCESS, 0x600, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_NETWORK_INFO_FAIL, 0x60A, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_NETWORK_INFO_SUCCESS, 0x60B, Param::kInfoNet},
    {TSIWCPControllerDelegate::WCP_EVENT_SET_NETWORK_FAIL, 0x60C, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_SET_NETWORK_SUCCESS, 0x60D, Param::kInfoNet},
    {TSIWCPControllerDelegate::WCP_EVENT_SEARCH_AP_FAIL, 0x60E, Param::kAPFailure},
    {TSIWCPControllerDelegate::WCP_EVENT_SEARCH_AP_SUCCESS, 0x60F, Param::kAPList},
    {TSIWCPControllerDelegate::WCP_EVENT_INTERNET_FAIL, 0x610, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_INTERNET_SUCCESS, 0x611, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_RESTART_FAIL, 0x604, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_RESTART_SUCCESS, 0x605, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_S_CMD_FAIL, 0x600, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_S_CMD_SUCCESS, 0x600, Param::kMac},
    {TSIWCPControllerDelegate::WCP_EVENT_DIRECT_CHECK_RESULT, 0x60B, Param::kInfoNet},
    {TSIWCPControllerDelegate::WCP_EVENT_SUCCESS, 0x600, Param::kMac},
};

const EventRow& rowOf(int64_t event) {
  static constexpr EventRow kUnknown{-1, 0x600, Param::kMac};
  for (const auto& row : kEventTable)
    if (row.event == event) return row;
  return kUnknown;
}

std::any paramOf(Param kind, const std::any& result) {
  switch (kind) {
    case Param::kNone:
      return {};
    case Param::kMac:
      return macParam(result);
    case Param::kInfoTessara: {
      const auto* r = recordIn<tessaraInfo>(result);
      return infoParam(r ? tsiTessaraInfo::initWithObj(*r) : nullptr);
    }
    case Param::kInfoNet: {
      const auto* r = recordIn<deviceNetInfo>(result);
      return infoParam(r ? tsiDeviceNetInfo::initWithObj(*r) : nullptr);
    }
    case Param::kAPList: {
      std::vector<std::shared_ptr<tsiAPInfo>> list;
      if (const auto* aps = std::any_cast<std::vector<wirelessAPInfo>>(&result)) {
        for (const auto& ap : *aps)
          if (auto r = tsiAPInfo::initWithObj(ap)) list.push_back(std::move(r));
      }
      return TessaraServiceIntegrator::TSIRecordDictionary{{"list", std::move(list)}};
    }
    case Param::kAPFailure:
      return macParam(result);
  }
  return {};
}

}  // namespace

void TessaraServiceIntegrator::onWCPEvent(TSIWCPController& controller, int64_t event, const std::any& result) {
  // A controller replaced by a new discovery has nothing more to say.
  if (&controller != _wcpCtrl.get()) return;
  myDebugPrint(kTrace, "%p <> %s event=%lld\n", static_cast<void*>(this), __func__, static_cast<long long>(event));
  // Keep the controller for the whole event: a follow-up or the delegate may start a discovery.
  const auto ctrl = _wcpCtrl;
  if (event == WCP_EVENT_DISCOVERY_RESULT) {
    onWCPDiscoveryResult(result);
    return;
  }
  const bool pending = wcpPendingFor(result);
  const int64_t number = pending ? platform::intValue(_tmpWcpCmd["wcp_cmd"]) : 0;
  const std::string pMac = pending ? platform::stringValue(_tmpWcpCmd, "mac") : std::string();
  const std::string pModel = pending ? platform::stringValue(_tmpWcpCmd, "model") : std::string();
  const std::string pPw = pending ? platform::stringValue(_tmpWcpCmd, "pw") : std::string();
  const auto clearPending = [this] { _tmpWcpCmd = Value::object(); };

  switch (event) {
    case WCP_EVENT_PASSWORD_SUCCESS:
      if (pending) {
        // The new password is in place: the HTTP service restarts to use it.
        clearPending();
        ctrl->restartDeviceHTTPNetwork(pMac, pModel, pPw, true, false);
      }
      return;
    case WCP_EVENT_REG_SUCCESS:
      if (!pending) break;
      ctrl->restartDeviceHTTPNetwork(pMac, pModel, pPw, false, true);
      return;
    case WCP_EVENT_NETWORK_INFO_SUCCESS:
    case WCP_EVENT_SET_NETWORK_SUCCESS:
      if (!pending) break;
      if (number == kWCPCmdSetNetwork) ctrl->restartDeviceHTTPNetwork(pMac, pModel, pPw, false, true);
      return;
    case WCP_EVENT_RESTART_FAIL: {
      const int64_t code = number == kWCPCmdRegister     ? kWCPEventRegisterFail
                           : number == kWCPCmdSetNetwork ? kWCPEventSetNetworkFail
                                                         : kWCPEventPasswordFail;
      reportWCP(code, macParam(result));
      return;
    }
    case WCP_EVENT_RESTART_SUCCESS:
      if (!pending) {
        _localRestartNet.reset();
        break;
      }
      clearPending();
      if (number == kWCPCmdRegister) {
        reportWCP(kWCPEventRegisterSuccess, macParam(result));
      } else if (number == kWCPCmdSetNetwork) {
        _localRestartNet = platform::RunLoop::main().now();
        reportWCP(kWCPEventSetNetwork, macParam(result));
      }
      return;
    case WCP_EVENT_S_CMD_FAIL:
    case WCP_EVENT_S_CMD_SUCCESS:
      if (!pending) break;
      clearPending();
      // Either answer of the agent restart goes on to the token request.
      if (number == kWCPCmdToken) {
        ctrl->getDeviceToken(pMac, pModel, pPw);
      }
      return;
    case WCP_EVENT_DIRECT_CHECK_RESULT:
      if (recordIn<deviceNetInfo>(result)) break;
      if (pending) {
        clearPending();
        // No direct answer: the full read over the discovery protocol instead.
        if (number == kWCPCmdQuickRead) ctrl->setDeviceNetwork(pMac, pModel, pPw, nullptr);
      }
      return;
    default:
      break;
  }
  const EventRow& row = rowOf(event);
  if (row.code != 0) reportWCP(row.code, paramOf(row.param, result));
}

void TessaraServiceIntegrator::onWCPDiscoveryResult(const std::any& result) {
  std::vector<std::shared_ptr<tsiDeviceWCPInfo>> list;
  const auto manager = wcpFeatures_.featureManager ? wcpFeatures_.featureManager() : nullptr;
  const std::string bundleName = platform::app::infoString("CFBundleName");
  const auto* devices = std::any_cast<std::vector<deviceWCPInfo>>(&result);
  for (const deviceWCPInfo& source : devices ? *devices : std::vector<deviceWCPInfo>{}) {
    const std::string model = source.model().value_or("");
    const Value openApp = manager ? manager->getModelOpenApp(model) : Value();
    const std::vector<std::string> apps = textsOf(openApp);
    // Only models the feature file lets this application open are shown.
    if (std::find(apps.begin(), apps.end(), bundleName) == apps.end()) continue;
    auto record = tsiDeviceWCPInfo::initWithObj(source);
    if (!record) continue;  // a device that did not say who it is cannot be set up
    const std::string hwVer = source.hwVer().value_or("");
    const std::string agentVer = source.agentVer().value_or("");
    record->setGroup(manager->getModelGroup(model));
    record->setImage(imageOf(manager->getDeviceConfigWithType(3, model, hwVer, agentVer)));
    const auto tags = [&] {
      const Value codes = manager->getDeviceConfigWithType(1, model, hwVer, agentVer);
      return textsOf(wcpFeatures_.featureArray ? wcpFeatures_.featureArray(codes, model, 1, hwVer) : Value());
    };
    record->setFeature(tags());
    record->setDeviceFeature(tags());
    record->setOpenApp(apps);
    list.push_back(std::move(record));
  }
  _localResult = list;
  // The local camera add reads a device's address and versions from the discovery's own records.
  localResults_ = devices ? *devices : std::vector<deviceWCPInfo>{};
  reportWCP(kWCPEventList, TSIRecordDictionary{{"list", std::move(list)}});
}
