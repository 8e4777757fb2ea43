/*
 * Fills the table of factories through which the integrator makes its modules.
 */
#include "TSIRealModules.h"

#include "TSIAdapters_nvr.h"
#include "TSIAdapters_router.h"
#include "TSIAdapters_talkback.h"
#include "TSIAdapters_tunnel.h"
#include "TSIAdapters_wcp.h"
#include "TessaraServiceIntegrator.h"

TSIModuleFactories defaultModuleFactories() {
  TSIModuleFactories f;
  f.tunnelWorker = [](std::weak_ptr<TSITunnelWorkerDelegate> delegate, uint64_t relayTunnels) {
    // Converting to the interface type keeps the adapter class out of the integrator's sight. The
    // delegate is moved in as a weak pointer, so the worker does not keep the integrator alive,
    // which would be an ownership cycle since the integrator owns the worker.
    return std::shared_ptr<TSITunnelWorker>(
        tsi::adapters::TunnelWorkerAdapter::make(std::move(delegate), relayTunnels));
  };
  f.signalingConnection = [] {
    return std::shared_ptr<TSISignalingConnection>(std::make_shared<tsi::adapters::SignalingConnectionAdapter>());
  };
  f.wcpController = makeWCPControllerFactory();
  f.routerController = makeRouterControllerFactory();
  f.twoWayAudio = &makeTwoWayAudioController;
  f.nvrController = &makeNUSPNVRController;
  f.featureManager = &TessaraServiceIntegrator::standardFeatureManager;
  f.localRecording = realLocalRecordingHandOver();
  f.cloudRecording = realCloudRecordingHandOver();
  return f;
}
