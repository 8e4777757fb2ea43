#pragma once
// The tunnel worker and the signalling connection of libs/tunnelWorker behind the integrator's
// interfaces. Both are thin: the worker's answers already have the integrator's shape, and device
// logs ask for no answer.
#include <memory>

#include "TSIModuleInterfaces.h"
#include "libs/tunnelWorker/mySignalingConnection.h"
#include "libs/tunnelWorker/myTunnelWorker.h"

namespace tsi::adapters {

// Owns one myTunnelWorker and passes its two answers on to the integrator's delegate (held weakly;
// answers after the delegate has gone are dropped).
class TunnelWorkerAdapter : public TSITunnelWorker,
                            public myTunnelWorkerDelegate,
                            public std::enable_shared_from_this<TunnelWorkerAdapter> {
 public:
  static std::shared_ptr<TunnelWorkerAdapter> make(std::weak_ptr<TSITunnelWorkerDelegate> delegate,
                                                   uint64_t relayTunnels);
  ~TunnelWorkerAdapter() override;

  int32_t addDevice(std::string_view tessaraNo, std::string_view authKey, std::string_view sevAddress) override;
  int32_t getTunnel(std::string_view tessaraNo, int64_t targetServc, uint64_t timeOutSeconds, bool enableSeamless,
                    uint64_t buildTunnels) override;
  int32_t stopRelay(std::string_view tessaraNo) override;
  int32_t delDevice(std::string_view tessaraNo, bool isTerminate) override;

  void onGetTunnelState(const std::string& tessaraNo, int64_t state, int64_t connType, const tunnelInfoDic& servcInfo,
                        int64_t hasEvent, int64_t errorCode) override;
  void onGetDeviceInfo(const std::string& tessaraNo, int64_t capability, int64_t infoCode) override;

  myTunnelWorker& worker() { return *worker_; }

  struct Token {};
  TunnelWorkerAdapter(Token, std::weak_ptr<TSITunnelWorkerDelegate> delegate);

 private:
  std::weak_ptr<TSITunnelWorkerDelegate> delegate_;
  std::shared_ptr<myTunnelWorker> worker_;
};

// Sends device logs (and any other request) through one mySignalingConnection; answers are not read.
class SignalingConnectionAdapter : public TSISignalingConnection {
 public:
  SignalingConnectionAdapter() : connection_(mySignalingConnection::initData()) {}
  int32_t sendReqToSignalSev(const std::any& context, std::string_view parameter, std::string_view tessaraNo,
                             std::string_view authKey, int32_t reqType, std::string_view sigServer) override;
  mySignalingConnection& connection() { return *connection_; }

 private:
  std::shared_ptr<mySignalingConnection> connection_;
};

}  // namespace tsi::adapters
