#include "TSIAdapters_tunnel.h"

namespace tsi::adapters {

TunnelWorkerAdapter::TunnelWorkerAdapter(Token, std::weak_ptr<TSITunnelWorkerDelegate> delegate)
    : delegate_(std::move(delegate)) {}

std::shared_ptr<TunnelWorkerAdapter> TunnelWorkerAdapter::make(std::weak_ptr<TSITunnelWorkerDelegate> delegate,
                                                               uint64_t relayTunnels) {
  auto a = std::make_shared<TunnelWorkerAdapter>(Token{}, std::move(delegate));
  a->worker_ = myTunnelWorker::initWithDelegate(std::weak_ptr<myTunnelWorkerDelegate>(a), relayTunnels);
  return a;
}

TunnelWorkerAdapter::~TunnelWorkerAdapter() {
  // The worker may outlive this adapter for a moment (a callback on the stack holds it): it must
  // not call back into an adapter that is gone.
  if (worker_) worker_->setDelegate({});
}

int32_t TunnelWorkerAdapter::addDevice(std::string_view tessaraNo, std::string_view authKey,
                                       std::string_view sevAddress) {
  return worker_->addDevice(tessaraNo, authKey, sevAddress);
}

int32_t TunnelWorkerAdapter::getTunnel(std::string_view tessaraNo, int64_t targetServc, uint64_t timeOutSeconds,
                                       bool enableSeamless, uint64_t buildTunnels) {
  return worker_->getTunnel(tessaraNo, targetServc, timeOutSeconds, enableSeamless, buildTunnels);
}

int32_t TunnelWorkerAdapter::stopRelay(std::string_view tessaraNo) {
  return worker_->stopRelay(tessaraNo);
}

int32_t TunnelWorkerAdapter::delDevice(std::string_view tessaraNo, bool isTerminate) {
  return worker_->delDevice(tessaraNo, isTerminate);
}

void TunnelWorkerAdapter::onGetTunnelState(const std::string& tessaraNo, int64_t state, int64_t connType,
                                           const tunnelInfoDic& servcInfo, int64_t hasEvent, int64_t errorCode) {
  // Keep this adapter (and its worker) alive through the call: the integrator may drop the worker
  // from inside its answer (a sign-out started by the screen it informs).
  auto self = shared_from_this();
  if (auto d = delegate_.lock()) d->onGetTunnelState(tessaraNo, state, connType, servcInfo, hasEvent, errorCode);
}

void TunnelWorkerAdapter::onGetDeviceInfo(const std::string& tessaraNo, int64_t capability, int64_t infoCode) {
  auto self = shared_from_this();
  if (auto d = delegate_.lock()) d->onGetDeviceInfo(tessaraNo, capability, infoCode);
}

int32_t SignalingConnectionAdapter::sendReqToSignalSev(const std::any& /*context*/, std::string_view parameter,
                                                       std::string_view tessaraNo, std::string_view authKey,
                                                       int32_t reqType, std::string_view sigServer) {
  return connection_->sendReqToSignalSev({}, parameter, tessaraNo, authKey, reqType, sigServer);
}

}  // namespace tsi::adapters
