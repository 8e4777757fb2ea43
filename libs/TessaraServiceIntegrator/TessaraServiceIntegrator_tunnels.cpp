// Asking the tunnel worker for a path to a cloud device, and closing it.
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"

bool TessaraServiceIntegrator::buildTunnel(std::string_view tessaraNo) {
  if (!_theworker) return false;
  for (const auto& d : _loginResult) {
    if (d->tessara_no != tessaraNo) continue;
    int64_t mask = TSITunnelWorker::kServiceHTTP;
    uint64_t tunnels = 1;
    const bool https = (d->device_cap >= 0) && (d->device_cap & tessaraDevice::kCapHTTPS) != 0;
    switch (d->device_type) {
      case tessaraDevice::kTypeCamera:
        if (https) mask |= TSITunnelWorker::kServiceHTTPS;
        if (d->device_cap >= 0 && (d->device_cap & tessaraDevice::kCapTwoRelayTunnels) != 0) tunnels = 2;
        break;
      case tessaraDevice::kTypeRecorder:
        mask |= TSITunnelWorker::kServiceLiveView;
        break;
      case tessaraDevice::kTypeRouter:
        mask = https ? TSITunnelWorker::kServiceHTTPS : TSITunnelWorker::kServiceHTTP;
        break;
      default:
        break;
    }
    if (_theworker->getTunnel(d->tessara_no, mask, kTunnelTimeoutSeconds, /*enableSeamless=*/false, tunnels) == 0) {
      myDebugPrint(kTrace, "%p <> %s no=%s mask=%lld\n", static_cast<void*>(this), __func__, d->tessara_no.c_str(),
                   static_cast<long long>(mask));
      return true;
    }
  }
  return false;
}

bool TessaraServiceIntegrator::closeTunnel(std::string_view tessaraNo) {
  for (const auto& d : _loginResult) {
    if (d->tessara_no != tessaraNo) continue;
    if (!d->enable_Tunnel) return false;
    if (_theworker) _theworker->stopRelay(d->tessara_no);
    releaseController(d->tessara_no);
    return true;
  }
  return false;
}
