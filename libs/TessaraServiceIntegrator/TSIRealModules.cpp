#include "TSIRealModules.h"

#include "TSIAdapters_tunnel.h"

TSIModuleFactories defaultModuleFactories() {
  TSIModuleFactories f;
  // ---- tunnel worker and signalling ----
  f.tunnelWorker = [](std::weak_ptr<TSITunnelWorkerDelegate> delegate, uint64_t relayTunnels) {
    return std::shared_ptr<TSITunnelWorker>(
        tsi::adapters::TunnelWorkerAdapter::make(std::move(delegate), relayTunnels));
  };
  f.signalingConnection = [] {
    return std::shared_ptr<TSISignalingConnection>(std::make_shared<tsi::adapters::SignalingConnectionAdapter>());
  };
  // ---- local discovery (WCP) ----
  // f.wcpController: filled with the discovery adapter.
  // ---- router ----
  // f.routerController: filled with the router adapter.
  // ---- network video recorder ----
  // f.nvrController: filled with the recorder adapter.
  // ---- two-way audio ----
  // f.twoWayAudio: filled with the talk-back adapter.
  return f;
}
