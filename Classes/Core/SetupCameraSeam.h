#pragma once
// The discovery road's operations for the hub's camera commands: a device found by discovery (a
// camera in setup) joins the integrator's local cameras at its discovered address, so camera
// requests by MAC address reach it, and a changed password reaches the discovery handler's store.
// The ports a camera in setup serves on come from wcp.json ("setupCameraHttpPort",
// "setupCameraHttpsPort"); tests and the simulated home network give their own.
#include <cstdint>
#include <memory>
#include <utility>

#include "TessaraGlobalHandler.h"

namespace setupcamera {

void setPorts(uint64_t httpPort, uint64_t httpsPort);
// Back to the settings' ports.
void resetPorts();
std::pair<uint64_t, uint64_t> ports();
TessaraGlobalHandler::DiscoveryCommandSeam makeSeam(std::weak_ptr<TessaraGlobalHandler> hub);

}  // namespace setupcamera
