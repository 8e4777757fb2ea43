// Integrator core: start and stop, the device registry with its key rule, the bundle text and the
// feature file's readiness.
#include "TessaraServiceIntegrator.h"

#include <sys/utsname.h>

#include <cstdio>

#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/crypto/Random.h"
#include "platform/foundation/AppInfo.h"

using platform::Value;

namespace {

// If uname fails, both facts keep their default values.
TessaraServiceIntegrator::AppFacts systemFacts() {
  TessaraServiceIntegrator::AppFacts facts;
  utsname u{};
  if (uname(&u) == 0) {
    facts.systemVersion = u.release;
    facts.machine = u.machine;
  }
  return facts;
}

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

TessaraServiceIntegrator::TessaraServiceIntegrator(TSIModuleFactories factories)
    : factories_(std::move(factories)), appFacts_(systemFacts()) {}

// weak_from_this, which renewTunnelWorker relies on, gives nothing until a shared_ptr owns the
// object. The start-up steps therefore run here, after make_shared, and not in the constructor.
std::shared_ptr<TessaraServiceIntegrator> TessaraServiceIntegrator::initService(TSIModuleFactories factories) {
  auto s = std::make_shared<TessaraServiceIntegrator>(std::move(factories));
  myDebugPrint(kTrace | 0x4 | 0x8, "TessaraServiceIntegrator library version: %.2f , SVN version: %s\n",
               kServiceVersion, "nversioned directory");
  s->_loginResult.reserve(15);
  s->_localDevice.reserve(15);
  s->uuidStr_ = platform::crypto::uuidString();
  s->isCheckConfigReady = false;
  s->isLoginSameAccount = true;
  s->isSetupLoggingActivate = false;
  s->startSignInParts();
  s->startMovieFeed();
  return s;
}

TessaraServiceIntegrator::~TessaraServiceIntegrator() {
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  // Nothing scheduled may reach a record or this object once it is gone.
  platform::cancelPreviousPerformRequests(this);
  if (_loginTimer) _loginTimer->invalidate();
  if (_theworker) {
    // The loop runs over a temporary copy that lives until the loop ends, so a change to
    // _loginResult during releaseController cannot break the iteration.
    for (const auto& d : DeviceList(_loginResult)) {
      releaseController(d->tessara_no);
      _theworker->delDevice(platform::stringValue(d->device_info, "tessara_no"), false);
    }
    _loginResult.clear();
    _theworker.reset();
  }
  _logmodule.reset();
  // Dropping a queued extractor stops and joins its decode thread: none outlives the integrator.
  _h264Array.clear();
  stopReleaseTimer();
  // Disconnecting first closes the socket and stops the timers even if someone else still holds
  // the controller; the reset alone would only drop this reference.
  if (_wcpCtrl) _wcpCtrl->disconnect();
  _wcpCtrl.reset();
  _localDevice.clear();
}

// Ends the service while the object itself lives on. Devices are deleted with terminate set, where
// the destructor passes false.
void TessaraServiceIntegrator::releaseService() {
  myDebugPrint(kTrace, "%p >> %s\n", static_cast<void*>(this), __func__);
  if (_loginTimer) _loginTimer->invalidate();
  _loginTimer.reset();
  stopReleaseTimer();
  releaseCloudDevices(/*terminate=*/true);
  // Every queued extractor goes now, its decode thread stopped and joined as it is dropped; the
  // teardown above may have restarted the release timer for them.
  _h264Array.clear();
  stopReleaseTimer();
  _tmpResult = Value::array();
  _tmpUpdateDevInfo = Value::array();
  _tmpCheckDevAndValidAcc.clear();
  _tmpWcpCmd = Value::object();
  _localDevice.clear();
  releaseLocalDiscovery();
  if (_wcpCtrl) _wcpCtrl->disconnect();
  _wcpCtrl.reset();
  _localRestartNet.reset();
  releaseSignInParts();
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
}

void TessaraServiceIntegrator::releaseCloudDevices(bool terminate) {
  cancelRestores();
  cancelRouterCloses();
  // A copy: tearing a device down may call back into code that looks at the list.
  const DeviceList devices = _loginResult;
  // The copy also shares ownership of the records, so they stay valid through every callback and
  // beyond the clear of _loginResult, until this function returns.
  for (const auto& d : devices) {
    releaseController(d->tessara_no);
    if (_theworker) _theworker->delDevice(d->tessara_no, terminate);
  }
  _loginResult.clear();
}

// Replaces the worker and the signalling connection. An empty factory leaves a null pointer, which
// is why the teardown code tests _theworker before using it. Devices are not added to the new
// worker here.
void TessaraServiceIntegrator::renewTunnelWorker() {
  auto self = weak_from_this();
  _theworker = factories_.tunnelWorker
                   ? factories_.tunnelWorker(std::weak_ptr<TSITunnelWorkerDelegate>(self.lock()), kRelayTunnels)
                   : nullptr;
  _logmodule = factories_.signalingConnection ? factories_.signalingConnection() : nullptr;
}

// With name "My App" and version "1.2" the text is "My App/1.2 iOS"; escaped it is
// "My%20App%2F1.2%20iOS", the slash included.
std::string TessaraServiceIntegrator::getBundleInfo(bool escape) {
  const std::string text =
      platform::app::infoString("CFBundleName") + "/" + platform::app::infoString("CFBundleVersion") + " iOS";
  if (!escape) return text;
  std::string out;
  // The bytes must be unsigned: a negative char would be widened to an int and print as eight hex
  // digits. Text beyond ASCII is escaped byte by byte.
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      // Room for the percent sign, two hex digits and the terminator.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// ---- registry ----

bool TessaraServiceIntegrator::checkDelegateAndStatus(const tessaraDevice& device) {
  if (!device.hasDelegate()) return false;
  auto it = device.device_info.find("online");
  // Only the text "0" counts as offline; a missing key or a value of another type passes.
  return it == device.device_info.end() || !(it->is_string() && it->get_ref<const std::string&>() == "0");
}

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::findDevice(std::string_view key) const {
  return findDevice(key, true);
}

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::findDevice(std::string_view key, bool checkDelegate) const {
  // The key's length picks the list: shorter than kMacKeyLength is a device number sought among
  // the cloud devices, anything else a MAC sought among the local ones. The match is exact, so a
  // MAC must be written as the record stores it.
  const bool byNumber = key.size() < kMacKeyLength;
  const DeviceList& list = byNumber ? _loginResult : _localDevice;
  for (const auto& d : list) {
    const std::string& id = byNumber ? d->tessara_no : d->mac_address;
    if (id != key) continue;
    // Goes on instead of giving up, since a later record with the same key may pass the check.
    if (checkDelegate && !checkDelegateAndStatus(*d)) continue;
    return d;
  }
  return nullptr;
}

// Searches the cloud list alone, without regard to delegate or online state, and returns a copy
// that later changes to the record do not reach.
std::optional<Value> TessaraServiceIntegrator::findDeviceInfo(std::string_view tessaraNo) const {
  for (const auto& d : _loginResult)
    if (d->tessara_no == tessaraNo) return d->device_info;
  return std::nullopt;
}

// Compares addresses and never reads through the pointer, so it can be asked about a record that
// may already be gone.
bool TessaraServiceIntegrator::inRegistry(const tessaraDevice* device) const {
  for (const DeviceList* list : {&_loginResult, &_localDevice})
    for (const auto& d : *list)
      if (d.get() == device) return true;
  return false;
}

// ---- feature file ----

void TessaraServiceIntegrator::onFeatureManagerEvent(int32_t status) {
  // Set before the delegate is told, so a delegate that looks at it during the call finds it true;
  // a status of 0 sets it as well.
  isCheckConfigReady = true;
  if (auto d = _loginDelegate.lock()) {
    // Any non-zero status is reported as "1". The std::any holds a Value, so the receiver must
    // cast to that type.
    d->onTSILogin(kEventFeatureFileReady, std::any(Value{{"status", status != 0 ? "1" : "0"}}));
  }
}
