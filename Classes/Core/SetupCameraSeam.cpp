/*
 * Gives the hub two closures for devices found by discovery, one adding a device to the integrator
 * and one passing on a changed password. Both hold the hub weakly and do nothing once it is gone.
 * Ports are looked up anew at each add: a pair from setPorts wins as a whole, otherwise each port
 * comes from the settings with its own fallback.
 */
#include "SetupCameraSeam.h"

#include <optional>

#include "WCPHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Settings.h"

namespace setupcamera {

namespace {
std::optional<std::pair<uint64_t, uint64_t>>& injected() {
  static std::optional<std::pair<uint64_t, uint64_t>> p;
  return p;
}

uint64_t setting(const char* key, uint64_t fallback) {
  const platform::Value& wcp = platform::settings("wcp");
  if (!wcp.is_object() || !wcp.contains(key)) return fallback;
  const int64_t v = platform::intValue(wcp.at(key));
  // Only 1 to 65535 is taken from the settings, so an HTTP port of 70000 gives 80.
  return v > 0 && v < 65536 ? static_cast<uint64_t>(v) : fallback;
}
}  // namespace

void setPorts(uint64_t httpPort, uint64_t httpsPort) {
  injected() = std::make_pair(httpPort, httpsPort);
}

void resetPorts() {
  injected().reset();
}

std::pair<uint64_t, uint64_t> ports() {
  if (injected()) return *injected();
  return {setting("setupCameraHttpPort", 80), setting("setupCameraHttpsPort", 443)};
}

TessaraGlobalHandler::DiscoveryCommandSeam makeSeam(std::weak_ptr<TessaraGlobalHandler> hub) {
  TessaraGlobalHandler::DiscoveryCommandSeam seam;
  seam.addLiveViewInfo = [hub](const DeviceWCPInfo& info) {
    auto h = hub.lock();
    // A device without a MAC or IP address is skipped silently.
    if (!h || !h->tsi() || !h->wcpHandler() || !info.mac() || !info.ip()) return;
    const auto& wcp = h->wcpHandler();
    const auto [http, https] = ports();
    // A device with no stored password is still added.
    const std::string password = wcp->getDevicePasswordWithMac(*info.mac()).value_or("");
    h->tsi()->camAddDelLocalDevice(true, std::weak_ptr<TSIDelegate>(std::static_pointer_cast<TSIDelegate>(wcp)),
                                   *info.mac(), info.model(), *info.ip(), http, https, password);
  };
  seam.updatePasswordByMac = [hub](const std::string& bareMac, const std::string& password) {
    auto h = hub.lock();
    return h && h->wcpHandler() && h->wcpHandler()->updatePasswordByMac(bareMac, password);
  };
  return seam;
}

}  // namespace setupcamera
