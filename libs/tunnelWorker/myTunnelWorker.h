#pragma once
// Finds, for each registered device, a path to the services of a service bit mask and reports it
// with one answer: directly on the local network (connection type 1), directly through the
// device's external address (2), or through relay tunnels whose local ends are ports on 127.0.0.1
// (3). Direct tests and relay tunnels run at once; every 0.1 s the best complete path wins, in
// that order, and a direct winner stops the relay. The device's addresses and ports come from its
// signalling server and are refreshed every 300 s; direct paths are re-tested every 90 s.
// Everything runs on the main thread.
//
// Service bits: 1 HTTP, 2 HTTPS, 4 live view, 8 playback, 16 share over HTTP, 32 share over HTTPS,
// 64 secure live view over HTTP, 128 secure live view over HTTPS, 256 share check.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "deviceConnInfo.h"
#include "deviceInfo.h"
#include "myDirectConnection.h"
#include "myRelayConnection.h"
#include "mySignalingConnection.h"
#include "platform/foundation/Timer.h"
#include "tunnelInfo.h"

// The users of the worker (the service integrator, the local recording controller) implement it;
// both calls come on the main thread.
class myTunnelWorkerDelegate {
 public:
  virtual ~myTunnelWorkerDelegate() = default;
  // The answer to a path request, and later a seamless switch or the loss of a relay path.
  //   State:     1 a path is ready; -2 the request failed.
  //   connType:  with State 1 the winning type (1 local, 2 external address, 3 relay); else 0 or
  //              whatever the record held.
  //   servcInfo: the device's live path map (valid during the call; copy what is needed); read the
  //              entries of the reported type (and tunnel).
  //   hasEvent:  0 none; 1 a relay tunnel failed or closed; 2 a relay error; 3 time-out; 4 the relay
  //              service is full. The user may ask again (a new getTunnel re-arms the request).
  //   errorCode: bits 0-7 failure class (0x20 relay error or information failure, 0x30 time-out,
  //              0x40 relay connection full, 0x50 relay server full, 0x60 request not delivered,
  //              0x70 tunnel could not be created, 0x80 tunnel closed) ORed with the relay's detail;
  //              bits 8-31 information fields received; bits 32-35 what changed the record last.
  virtual void onGetTunnelState(const std::string& /*tessaraNo*/, int64_t /*State*/, int64_t /*connType*/,
                                const tunnelInfoDic& /*servcInfo*/, int64_t /*hasEvent*/, int64_t /*errorCode*/) {}
  // Once per device when its information has arrived (its capability bits: 0x2 HTTPS, 0x10 HTTP
  // relay / two tunnels), or with capability -2 when it could not be had: the device is then
  // forgotten and must be registered again.
  virtual void onGetDeviceInfo(const std::string& /*tessaraNo*/, int64_t /*capability*/, int64_t /*infoCode*/) {}
};

class myTunnelWorker : public mySignalingConnectionDelegate,
                       public myDirectConnectionDelegate,
                       public myRelayConnectionDelegate,
                       public std::enable_shared_from_this<myTunnelWorker> {
 public:
  // Answer events (hasEvent).
  enum : int64_t {
    kEventNone = 0,
    kEventRelayFailed = 1,
    kEventRelayError = 2,
    kEventTimeout = 3,
    kEventRelayFull = 4
  };

  // relayTunnels: the most relay tunnels per device (0 counts as 1).
  static std::shared_ptr<myTunnelWorker> initWithDelegate(std::weak_ptr<myTunnelWorkerDelegate> delegate,
                                                          uint64_t relayTunnels);
  ~myTunnelWorker() override;
  myTunnelWorker& setDelegate(std::weak_ptr<myTunnelWorkerDelegate> delegate);

  // 0 when the device is now managed (its information is being asked for); -1 when a value is
  // missing or the device is already managed.
  int32_t addDevice(std::string_view tessaraNo, std::string_view authKey, std::string_view sevAddress);
  // 0 when the request is under way (the answer comes through onGetTunnelState); -1 when the device
  // is not managed, or when its relay could not be triggered (the direct tests already started go
  // on, and the request still ends in an answer: a path or the time-out).
  // timeOut in seconds (0: 45); buildTunnels relay tunnels wanted (0 counts as 1).
  int32_t getTunnel(std::string_view tessaraNo, int64_t targetServc, uint64_t timeOut, bool enableSeamless,
                    uint64_t buildTunnels);
  // Closes the device's relay tunnels and ends a pending request without an answer; a failure of
  // that request not answered yet goes with it, so the next request starts afresh.
  int32_t stopRelay(std::string_view tessaraNo);
  // Forgets the device; isTerminate at the application's end (channel releases sent synchronously).
  int32_t delDevice(std::string_view tessaraNo, bool isTerminate);

  // Observation (tests and diagnosis).
  const deviceInfo* deviceInfoOf(const std::string& tessaraNo) const;
  const deviceConnInfo* connInfoOf(const std::string& tessaraNo) const;
  bool isPolling() const { return checkReplyTimer_ != nullptr || pollStartPending_; }
  bool isRetesting() const { return checkIPPortTimer_ != nullptr; }
  bool isRefreshing() const { return updateInfoTimer_ != nullptr; }
  myRelayConnection& relayConnection() { return *relayConnection_; }
  myDirectConnection& directConnection() { return *directConnection_; }
  // Keep-alive failures after which a running tunnel is closed (0: none, closed by the check only).
  void setRelayRetryCount(int count) { relayRetryCount_ = count; }
  // The device ports a path request tests live view and playback on, on the local network.
  void setLocalMediaPorts(uint64_t liveView, uint64_t playBack) {
    localLiveViewPort_ = liveView;
    localPlayBackPort_ = playBack;
  }

  struct Token {};
  myTunnelWorker(Token, std::weak_ptr<myTunnelWorkerDelegate> delegate, uint64_t relayTunnels);

 private:
  using ConnPtr = std::shared_ptr<deviceConnInfo>;
  ConnPtr conn(const std::string& tessaraNo) const;
  std::shared_ptr<deviceInfo> info(const std::string& tessaraNo) const;

  // Path requests and answers.
  void startPoll(bool delayed);
  void stopPoll();
  void onCheckReply();
  bool decide(const std::string& no);
  void onTimeout(const std::string& no);
  int triggerRelay(const std::string& no, const deviceConnInfo& c, const deviceInfo& d);
  void stopOwnRelay(const std::string& no, bool isTerminate);
  void resetRelayPart(deviceConnInfo& c);
  void removeFromReplyList(const std::string& no);
  void appendToReplyList(const std::string& no);

  // Device information.
  void sendInfoQuery(const std::string& no);
  void reQueryLater(const std::string& no, double seconds);
  void applyInfo(deviceInfo& d, deviceConnInfo& c, const std::string& reply);
  void infoFailed(const std::string& no);
  void checkLocalExternal(const deviceInfo& d);
  void onTimertoReGetInfo(const std::string& no);
  void onTimertoUpdateDeviceInfo();
  void onTimertoCheckIPPort();

  void onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo,
                             const std::optional<std::string>& body) override;
  void onSignalSevConnection(mySignalingConnection&, const std::string& tessaraNo, int64_t event,
                             const platform::net::UrlError& errorInfo) override;
  void onDirectConnResult(myDirectConnection&, const std::string& tessaraNo, int64_t connType, bool available,
                          int64_t servcType) override;
  void onRelayConnResult(myRelayConnection&, const std::string& tessaraNo, uint64_t tunnelIndex, bool available,
                         int64_t servcType, uint64_t localPort, int64_t relayState, int64_t errorCode) override;

  std::weak_ptr<myTunnelWorkerDelegate> delegate_;
  std::map<std::string, std::shared_ptr<deviceInfo>> deviceInfoDic_;
  std::map<std::string, ConnPtr> deviceManagedList_;
  std::vector<std::string> checkReplyArray_;
  std::shared_ptr<platform::Timer> checkReplyTimer_;
  std::shared_ptr<platform::Timer> pollStartTimer_;
  bool pollStartPending_ = false;
  std::shared_ptr<platform::Timer> checkIPPortTimer_;
  std::shared_ptr<platform::Timer> updateInfoTimer_;
  int relayRetryCount_ = 0;
  uint64_t localLiveViewPort_ = 5150;
  uint64_t localPlayBackPort_ = 5160;
  uint64_t relayTunnels_ = 1;
  std::shared_ptr<mySignalingConnection> mySignalingConn_;
  std::shared_ptr<myDirectConnection> directConnection_;
  std::shared_ptr<myRelayConnection> relayConnection_;
  // Devices whose relay the worker is stopping itself: the relay's reports of those tunnels are
  // the echo of that stop, not news.
  std::vector<std::string> selfStopping_;
};
