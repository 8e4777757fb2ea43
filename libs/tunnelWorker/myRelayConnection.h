#pragma once
// Reaches a device outside the local network through a relay server: asks the device's signalling
// server to trigger a relay, lets the relay tunnel library open a tunnel client to the relay server
// the reply names, and maps each wanted device port to a local port on 127.0.0.1. Running tunnels
// are kept alive and watched; lost ones are stopped and reported. Main thread only; the library's
// blocking calls (the relay host's name look-up inside client start) run on a worker queue.
//
// Relay states (relayState):
//   0 record made         1 trigger sent          3 reply valid, client being started
//   4 ready, supervised   5 channel released after running
//  -2 signalling failure, bad reply, or stopped while waiting for the reply
//  -4 relay connection full ("-1...!")   -5 relay server full ("-2...!")   -6 trigger not delivered
//  -7 tunnel client could not be created, started or mapped   -8 running tunnel lost
// Error details (errorCode): 1 trigger not sent, 2 bad trigger reply, 3 trigger answered "FAIL",
// 5 trigger failed in transport; while a client is polled, the low byte of its library status.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mySignalingConnection.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/net/UrlConnection.h"

struct tsa_input_cb_t;
class myRelayConnection;

class myRelayConnectionDelegate {
 public:
  virtual ~myRelayConnectionDelegate() = default;
  // available true: one call per mapped service with its local port on 127.0.0.1 (relay state 3).
  // available false: the tunnel is gone or could not be made (service 1, the first mapped port or
  // 0, its state and error detail).
  virtual void onRelayConnResult(myRelayConnection&, const std::string& /*tessaraNo*/, uint64_t /*tunnelIndex*/,
                                 bool /*available*/, int64_t /*servcType*/, uint64_t /*localPort*/,
                                 int64_t /*relayState*/, int64_t /*errorCode*/) {}
};

class relayConnMappingData {
 public:
  relayConnMappingData() = default;
  relayConnMappingData(const relayConnMappingData&) = delete;
  relayConnMappingData& operator=(const relayConnMappingData&) = delete;
  ~relayConnMappingData() {
    if (urlSession) urlSession->cancel();
  }

  std::string tessaraNo;
  std::string authKey;
  std::string sigSerAddr;
  int64_t servcTypes = 0;  // services still to be mapped
  uint64_t localHttpPort = 0;
  uint64_t deviceCaps = 0;
  std::string relaySerAddr;
  std::string relayDID;
  std::string relayBID;
  uint64_t ctrlPort = 0;
  uint64_t dataPort = 0;
  std::string authToken;
  std::optional<std::array<uint8_t, 16>> tunnelKey;
  int64_t relayState = 0;
  int64_t errorCode = 0;
  uint64_t tryTimes = 0;
  int64_t tunnelServcType = 0;  // 2 TCP relay, 1 HTTP relay
  uint64_t tunnelPort = 0;
  double tunnelCreateTime = 0;  // seconds of the main loop's clock; 0 before a client was started
  std::shared_ptr<platform::net::UrlConnection> urlSession;
  uint64_t tunnelIndex = 0;
  uint64_t localShareHttpPort = 0;
  uint64_t localShareHttpsPort = 0;
  uint64_t localSLiveviewHttpPort = 0;
  uint64_t localSLiveviewHttpsPort = 0;
  uint64_t localShareCheckHttpPort = 0;
  // A client start running on the worker queue for this record (its number), or 0.
  uint64_t pendingJob = 0;
};

class myRelayConnection : public mySignalingConnectionDelegate,
                          public platform::net::UrlConnectionDelegate,
                          public std::enable_shared_from_this<myRelayConnection> {
 public:
  enum : int64_t {
    kStateCreated = 0,
    kStateTriggered = 1,
    kStateCreating = 3,
    kStateReady = 4,
    kStateReleased = 5,
    kStateRelayError = -2,
    kStateConnectionFull = -4,
    kStateServerFull = -5,
    kStateNotDelivered = -6,
    kStateTunnelFailed = -7,
    kStateTunnelLost = -8,
  };
  enum : int64_t { kErrNotSent = 1, kErrBadReply = 2, kErrFail = 3, kErrTransport = 5 };

  static std::shared_ptr<myRelayConnection> initWithDelegate(std::weak_ptr<myRelayConnectionDelegate> delegate,
                                                             uint64_t maxTunnels);
  ~myRelayConnection() override;

  // 0 when the trigger is under way; -1 when the number, key or signalling address is missing; -5
  // when the device's tunnel of that index exists and is not in a failed state.
  int triggerRelayTunnel(const std::string& tessaraNo, uint64_t tunnelIndex, const std::string& authKey,
                         int64_t servcTypes, uint64_t localHttpPort, uint64_t localShareHttpPort,
                         uint64_t localShareHttpsPort, uint64_t localSLiveviewHttpPort,
                         uint64_t localSLiveviewHttpsPort, uint64_t localShareCheckHttpPort, uint64_t deviceCapability,
                         const std::string& sigServer, int retryCount);
  // Stops every tunnel of the device; with isTerminate the channel releases are sent synchronously.
  int stopRelayTunnel(const std::string& tessaraNo, bool isTerminate);
  // -6 when a tunnel of the device was found lost (or still being set up), 0 when none, -1 when
  // the number is missing. Lost tunnels are left for the next trigger to replace.
  int queryCreatedTunnelStatus(const std::string& tessaraNo);
  // Releases the record's relay channel at the signalling server; -1 without both ids.
  int processSignalCleanCHReq(relayConnMappingData& record);
  void setupTsaInputCB(const relayConnMappingData& record, tsa_input_cb_t& inputST, uint64_t setCtrlPort,
                       uint64_t setDataPort) const;
  static std::array<uint8_t, 16> md5Hash(const std::string& a, const std::string& b);

  // Observation (tests, the worker's traces).
  const relayConnMappingData* record(const std::string& tessaraNo, uint64_t tunnelIndex) const;
  size_t runningTunnels() const { return keepAliveTunnelArray_.size(); }
  size_t startingTunnels() const { return checkTunnelStatusArray_.size(); }
  bool supervisionTimersRunning() const;
  uint64_t maxTunnels() const { return maxTunnels_; }

  struct Token {};
  myRelayConnection(Token, std::weak_ptr<myRelayConnectionDelegate> delegate, uint64_t maxTunnels);

 private:
  using Record = std::shared_ptr<relayConnMappingData>;
  struct StartJob;
  struct StartResult;

  static std::string keyFor(const std::string& tessaraNo, uint64_t index);
  Record find(const std::string& tessaraNo, uint64_t index) const;
  Record recordForAnswer(const std::string& tessaraNo) const;
  void sendTrigger(const Record& r);
  int onTriggerReply(const Record& r, const std::optional<std::string>& reply);
  void startClient(const Record& r, bool viaHttpRelay);
  void onClientStarted(const std::string& key, uint64_t job, const StartResult& result);
  void checkTunnelStatus();
  int addPortToTunnel(const Record& r);
  int resetErrorStateTryAgain(const Record& r);
  void report(const Record& r, bool available, int64_t servc, uint64_t port);
  void leaveLists(const Record& r);
  void stopSupervisionIfIdle();
  void startSupervision();
  void keepAliveTunnels();
  void keepAliveSignal();
  void checkCreatedTunnels();
  void freeClient(const Record& r);

  // Signalling answers.
  void onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo,
                             const std::optional<std::string>& body) override;
  void onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo, int64_t event,
                             const platform::net::UrlError& errorInfo) override;
  // Keep-alive requests through the tunnels.
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;
  void keepAliveDone(platform::net::UrlConnection& conn, bool ok);

  std::weak_ptr<myRelayConnectionDelegate> myDelegate_;
  std::shared_ptr<mySignalingConnection> mySignalingConn_;
  std::map<std::string, Record> deviceUsingRelayList_;
  std::vector<Record> checkTunnelStatusArray_;
  std::shared_ptr<platform::Timer> checkTunnelStatusTimer_;
  std::vector<Record> keepAliveTunnelArray_;
  std::shared_ptr<platform::Timer> keepAliveTunnelTimer_;
  std::shared_ptr<platform::Timer> keepAliveSignalTimer_;
  std::shared_ptr<platform::Timer> checkCreatedTunnelStatusTimer_;
  bool signalSynMode_ = false;
  uint64_t maxTunnels_ = 1;
  int retryCount_ = 0;
  bool tsaReady_ = false;
  uint64_t nextJob_ = 0;
  // Client ids a queued start may have created, until its result is taken on the main thread.
  std::multiset<std::string> pendingJobIds_;
  std::unique_ptr<platform::DispatchQueue> jobs_;
};
