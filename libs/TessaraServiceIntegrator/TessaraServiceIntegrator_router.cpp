// The router handler's door to a cloud router: one settings group read at a time (through the
// router's tunnel, built when needed), groups staged for the apply, the e-mail test, the apply with
// its restart and the close of the tunnel that follows it; and the router controller's answers and
// events turned into router responses and the router codes 0x400-0x407.
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/Settings.h"

using platform::Value;

namespace {

const std::string kCloseSelectorPrefix = "routerCloseTunnel:";
constexpr int64_t kTunnelEventRegistrationFailed = 0x202;
constexpr uint64_t kTraceRefused = 0x1;
// The controller's group of the kept forms and the restart (the apply).
constexpr int64_t kRouterConfigureFunc = 15;

// Request type of the hub -> function id of the controller, and back for the answers.
constexpr std::array<std::pair<int64_t, int64_t>, 12> kRequestTable = {{
    {0x100, 2},   // network
    {0x101, 6},   // internet
    {0x102, 3},   // 2.4 GHz wireless
    {0x103, 4},   // 5 GHz wireless
    {0x104, 5},   // administration
    {0x105, 10},  // DHCP clients
    {0x106, 11},  // MAC filter
    {0x107, 12},  // wireless access control
    {0x108, 13},  // suspect clients
    {0x109, 7},   // e-mail
    {0x10A, 9},   // log options
    {0x10B, 14},  // DNS query log
}};
// Configuration type of the hub -> function id of the group it writes.
constexpr std::array<std::pair<int64_t, int64_t>, 7> kConfigTable = {{
    {1, 3},   // 2.4 GHz wireless
    {2, 4},   // 5 GHz wireless
    {3, 11},  // MAC filter
    {4, 9},   // log options
    {5, 7},   // e-mail
    {6, 5},   // administration
    {7, 12},  // wireless access control
}};

// Router controller event -> router code.
int64_t routerCode(int64_t event) {
  switch (event) {
    case 0:
      return TessaraServiceIntegrator::kRouterEventSignedIn;
    case 1:
      return TessaraServiceIntegrator::kRouterEvent1;
    case 3:
      return TessaraServiceIntegrator::kRouterEventFailed;
    case 4:
      return TessaraServiceIntegrator::kRouterEvent4;
    case 5:
      return TessaraServiceIntegrator::kRouterEventTimeout;
    default:  // 2 (the restart was taken) and anything else
      return TessaraServiceIntegrator::kRouterEventOther;
  }
}

std::shared_ptr<TSIRouterDelegate> routerDelegateOf(const tessaraDevice& device) {
  return std::dynamic_pointer_cast<TSIRouterDelegate>(device.delegate.lock());
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// ---- tables ----

int64_t TessaraServiceIntegrator::routerFuncIDOfRequest(int64_t requestType) {
  for (const auto& [request, func] : kRequestTable)
    if (request == requestType) return func;
  return kRouterWrongFunction;
}

int64_t TessaraServiceIntegrator::routerFuncIDOfConfigType(int64_t configType) {
  for (const auto& [config, func] : kConfigTable)
    if (config == configType) return func;
  return kRouterWrongFunction;
}

int64_t TessaraServiceIntegrator::routerRequestTypeOfFuncID(int64_t funcID) {
  for (const auto& [request, func] : kRequestTable)
    if (func == funcID) return request;
  return 0x100;  // the network page, and every answer without a request type of its own
}

int64_t TessaraServiceIntegrator::getRouterQueryType(bool configFlag, int64_t funcID) {
  if (configFlag) {
    for (const auto& [config, func] : kConfigTable)
      if (func == funcID) return config;
    return 0;
  }
  for (const auto& [request, func] : kRequestTable)
    if (func == funcID) return request;
  return 0;
}

// ---- operations ----

void TessaraServiceIntegrator::setRouterDelegate(std::string_view tessaraNo,
                                                 std::weak_ptr<TSIRouterDelegate> delegate) {
  for (const auto& d : _loginResult) {
    if (d->tessara_no != tessaraNo) continue;
    if (auto strong = delegate.lock()) {
      d->delegate = std::static_pointer_cast<TSIDelegate>(strong);
    } else {
      d->delegate.reset();
    }
    return;
  }
}

bool TessaraServiceIntegrator::routerGetConfig(std::string_view tessaraNo, int64_t requestType) {
  myDebugPrint(kTrace, "%p >> %s no=%s type=0x%llX\n", static_cast<void*>(this), __func__,
               std::string(tessaraNo).c_str(), static_cast<unsigned long long>(requestType));
  const auto device = findDevice(tessaraNo);
  if (!device || !checkDelegateAndStatus(*device)) return false;
  const int64_t funcID = routerFuncIDOfRequest(requestType);

  if (device->device_cap == tessaraDevice::kCapRegistrationFailed) {
    // The tunnel worker gave the router up: register it again and tell the screen why nothing
    // comes yet.
    device->device_cap = tessaraDevice::kCapRegistrationPending;
    if (_theworker)
      _theworker->addDevice(platform::stringValue(device->device_info, "tessara_no"),
                            platform::stringValue(device->device_info, "auk_key"),
                            platform::stringValue(device->device_info, "signal_address"));
    if (auto d = routerDelegateOf(*device))
      d->onTSIRouter(device->tessara_no, kTunnelEventRegistrationFailed, registrationFailureText(), 0, std::any());
    return true;
  }
  if (device->enable_Tunnel && !device->tunnel_info.empty()) {
    if (auto controller = routerControllerFor(device, funcID)) controller->getConfig(funcID);
    return true;
  }
  // No tunnel yet: the read waits in the queue and the tunnel's coming up hands it over. With the
  // registration still pending the capability report builds the tunnel.
  device->initObject = true;
  device->cmdQueue.push_back(funcID);
  if (!device->enable_Tunnel && device->device_cap >= 0) buildTunnel(device->tessara_no);
  return true;
}

std::shared_ptr<TSIRouterController> TessaraServiceIntegrator::routerControllerOf(std::string_view tessaraNo) const {
  const auto device = findDevice(tessaraNo);
  return device ? device->deviceObject.router() : nullptr;
}

// A change or an apply for a router whose controller is gone (its tunnel closed, or its record made
// anew by a later sign-in while the page stayed open) waits in the record's queue like a read, and
// the path to the router is built again: the page's changes reach the router all the same.
bool TessaraServiceIntegrator::routerSetConfig(std::string_view tessaraNo, int64_t configType, const Value& config) {
  const auto device = findDevice(tessaraNo);
  if (!device) return false;
  const int64_t funcID = routerFuncIDOfConfigType(configType);
  if (const auto controller = device->deviceObject.router()) {
    controller->setConfig(funcID, config);
    return true;
  }
  device->cmdQueue.push_back(Value{{"set", funcID}, {"config", config}});
  return true;
}

bool TessaraServiceIntegrator::routerTestEmail(std::string_view tessaraNo, const Value& config) {
  const auto controller = routerControllerOf(tessaraNo);
  if (!controller) return false;
  controller->setConfig(TSIRouterController::kTestEmail, config);
  return true;
}

bool TessaraServiceIntegrator::routerApplySettingAndReboot(std::string_view tessaraNo) {
  const auto device = findDevice(tessaraNo);
  if (!device) return false;
  if (const auto controller = device->deviceObject.router()) {
    controller->applySettingAndReboot();
    return true;
  }
  device->cmdQueue.push_back(Value{{"apply", true}});
  if (device->enable_Tunnel && !device->tunnel_info.empty()) {
    if (const auto controller = routerControllerFor(device, kRouterConfigureFunc))
      replayRouterQueue(*device, *controller);
    return true;
  }
  if (!_theworker) {
    // No way to the router can be asked for: the apply is refused now, and its changes with it.
    routerCleanSetting(tessaraNo);
    return false;
  }
  // As for a read: the tunnel asked for now (or by the capability report still to come) takes it.
  device->initObject = true;
  if (!device->enable_Tunnel && device->device_cap >= 0) buildTunnel(device->tessara_no);
  return true;
}

bool TessaraServiceIntegrator::routerCleanSetting(std::string_view tessaraNo) {
  const auto device = findDevice(tessaraNo);
  if (!device) return false;
  if (const auto controller = device->deviceObject.router()) {
    controller->cleanSetting();
    return true;
  }
  // Changes waiting for a controller go with the rest of it; the reads stay.
  Value kept = Value::array();
  for (const auto& entry : device->cmdQueue)
    if (!entry.is_object()) kept.push_back(entry);
  device->cmdQueue = std::move(kept);
  return true;
}

void TessaraServiceIntegrator::replayRouterQueue(tessaraDevice& device, TSIRouterController& controller) {
  // Taken off the record first: a read the controller answers may queue or tear down anew.
  const Value queue = std::exchange(device.cmdQueue, Value::array());
  for (const auto& entry : queue) {
    if (!entry.is_object()) {
      controller.getConfig(platform::intValue(entry));
    } else if (entry.contains("set")) {
      controller.setConfig(platform::intValue(entry.at("set")), entry.value("config", Value::object()));
    } else if (entry.contains("apply")) {
      controller.applySettingAndReboot();
    }
  }
}

// ---- controller ----

std::shared_ptr<TSIRouterController> TessaraServiceIntegrator::routerControllerFor(
    const std::shared_ptr<tessaraDevice>& device, int64_t funcID) {
  if (auto existing = device->deviceObject.router()) return existing;
  std::shared_ptr<TSIRouterController> controller;
  if (factories_.routerController) {
    auto self = std::static_pointer_cast<TSIRouterControllerDelegate>(shared_from_this());
    controller = factories_.routerController(self, device->tunnel_info, device->tmp_Dic);
  }
  if (!controller) {
    // No usable address or password: the screen hears of it as a connection error instead of
    // waiting for a page that cannot come. Reported from the loop, never inside the request.
    myDebugPrint(kTraceRefused, "%s() failed...\n", "initWithDelegate");
    std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
    std::weak_ptr<tessaraDevice> weakDevice = device;
    platform::RunLoop::main().post([self, weakDevice, funcID] {
      auto s = self.lock();
      auto d = weakDevice.lock();
      if (s && d && s->inRegistry(d.get())) s->routerEvent(d, 0, funcID, 3, 0);
    });
    return nullptr;
  }
  device->deviceObject = controller;
  return controller;
}

void TessaraServiceIntegrator::routerTunnelReady(const std::shared_ptr<tessaraDevice>& device) {
  if (!device) return;
  const Value& front = device->cmdQueue.empty() ? Value() : device->cmdQueue.front();
  const int64_t head = front.is_null()     ? TSIRouterController::kSignIn
                       : front.is_object() ? kRouterConfigureFunc
                                           : platform::intValue(front);
  const auto controller = routerControllerFor(device, head);
  if (!controller) return;  // the queue stays for the next tunnel
  replayRouterQueue(*device, *controller);
}

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::routerRecordOf(const TSIRouterController& controller) const {
  for (const auto& d : _loginResult)
    if (d->deviceObject.router().get() == &controller) return d;
  return nullptr;
}

void TessaraServiceIntegrator::onRouterController(TSIRouterController& controller, int64_t funcID, const Value& data) {
  const auto device = routerRecordOf(controller);
  if (!device) return;
  const auto delegate = routerDelegateOf(*device);
  if (!delegate) return;
  if (funcID == TSIRouterController::kTestEmail) {
    const auto it = data.is_object() ? data.find("email_test_result") : data.end();
    const bool ok =
        data.is_object() && it != data.end() && it->is_string() && lower(it->get<std::string>()) == "test ok";
    delegate->onTSIRouter(device->tessara_no, kRouterEventTestEmail, std::string(), device->connectionType,
                          std::any(Value{{"test_result", ok ? "1" : "0"}}));
    return;
  }
  delegate->onTSIRouter(device->tessara_no, std::any(data), routerRequestTypeOfFuncID(funcID));
}

void TessaraServiceIntegrator::onRouterController(TSIRouterController& controller, int64_t configType, int64_t funcID,
                                                  int64_t event, int64_t errorCode) {
  // A controller no record owns any longer (torn down meanwhile) reports and logs nothing.
  if (const auto device = routerRecordOf(controller)) routerEvent(device, configType, funcID, event, errorCode);
}

void TessaraServiceIntegrator::routerEvent(const std::shared_ptr<tessaraDevice>& device, int64_t configType,
                                           int64_t funcID, int64_t event, int64_t errorCode) {
  myDebugPrint(kTrace, "%p <> %s no=%s event=%lld func=%lld\n", static_cast<void*>(this), __func__,
               device->tessara_no.c_str(), static_cast<long long>(event), static_cast<long long>(funcID));
  const int64_t code = routerCode(event);
  if (event == 0) device->device_login = true;
  if (event == 2) scheduleRouterClose(device);
  const auto text = eventErrorText(device->connectionType, kAreaRouter, static_cast<uint64_t>(code) & 7,
                                   static_cast<uint64_t>(errorCode) & 0xFF, device->device_property);
  // The restart answer is not logged; the sign-in only the first time on this record.
  const bool log = event != 2 && (event != 0 || !device->sentSucLog);
  if (event == 0) device->sentSucLog = true;
  if (log)
    sendLogWithKorvoId(device->tessara_no, platform::stringValue(device->device_info, "auk_key"), event == 0,
                       device->connectionType, text.full);
  if (event == 0) return;
  // The restart answer tells the router page that every changed group and the restart were taken:
  // only then are the page's changes done with.
  if (auto d = routerDelegateOf(*device))
    d->onTSIRouter(device->tessara_no, code, text.forDelegate, device->connectionType,
                   std::any(Value{{"query_type", getRouterQueryType(configType != 0, funcID)}}));
}

// ---- the close after a restart ----

void TessaraServiceIntegrator::scheduleRouterClose(const std::shared_ptr<tessaraDevice>& device) {
  const std::string selector = kCloseSelectorPrefix + device->tessara_no;
  platform::cancelPreviousPerformRequests(&routerCloses_, selector);
  std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
  std::weak_ptr<tessaraDevice> weakDevice = device;
  platform::performAfter(
      &routerCloses_, kRouterCloseDelaySeconds,
      [self, weakDevice] {
        auto s = self.lock();
        auto d = weakDevice.lock();
        // Only the record whose router restarted, while it is still registered: a record a
        // refresh has built since is somebody else's tunnel.
        if (s && d && s->inRegistry(d.get())) s->closeTunnel(d->tessara_no);
      },
      selector);
}

void TessaraServiceIntegrator::cancelRouterClose(std::string_view tessaraNo) {
  platform::cancelPreviousPerformRequests(&routerCloses_, kCloseSelectorPrefix + std::string(tessaraNo));
}

void TessaraServiceIntegrator::cancelRouterCloses() {
  platform::cancelPreviousPerformRequests(&routerCloses_);
}

size_t TessaraServiceIntegrator::pendingRouterCloses() const {
  return platform::pendingPerformRequests(&routerCloses_);
}

// ---- settings ----

const std::vector<std::string>& TessaraServiceIntegrator::modelsWithoutHTTPS() {
  static const std::vector<std::string> models = [] {
    std::vector<std::string> out;
    const Value& list = platform::settings("integrator").value("modelsWithoutHTTPS", Value::array());
    for (const auto& m : list)
      if (m.is_string() && !m.get_ref<const std::string&>().empty()) out.push_back(m.get<std::string>());
    return out;
  }();
  return models;
}

bool TessaraServiceIntegrator::isModelWithoutHTTPS(std::string_view model) {
  for (const auto& prefix : modelsWithoutHTTPS())
    if (model.substr(0, prefix.size()) == prefix) return true;
  return false;
}
