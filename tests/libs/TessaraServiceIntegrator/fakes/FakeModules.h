#pragma once
// Fakes of the modules the integrator drives but that are built elsewhere: the tunnel worker, the
// signalling connection, the talk-back controller, the discovery, router and recorder controllers.
// Each obeys its interface's contract (the result codes it states; answers delivered later on the
// main run loop, never inside the request; delegates held weakly), records every call with its
// arguments, and plays the answers a test scripts.
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libs/TessaraServiceIntegrator/TSIModuleInterfaces.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace tessara::fakes {

// Every call a fake received: the operation's name and its arguments in order.
struct Call {
  std::string op;
  platform::Value args;
};

class CallLog {
 public:
  void record(std::string op, platform::Value args) { calls_.push_back({std::move(op), std::move(args)}); }
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> callsOf(const std::string& op) const;
  size_t count(const std::string& op) const { return callsOf(op).size(); }
  // Results a test scripts per operation, used in order before the fake's own answer.
  void script(const std::string& op, int32_t result) { scripted_[op].push_back(result); }
  bool takeScripted(const std::string& op, int32_t& result);
  void clear() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
  std::map<std::string, std::deque<int32_t>> scripted_;
};

// Hands an answer to the main run loop, as the real modules deliver theirs.
void deliverLater(std::function<void()> fn);

class FakeTunnelWorker : public TSITunnelWorker, public CallLog {
 public:
  FakeTunnelWorker(std::weak_ptr<TSITunnelWorkerDelegate> delegate, uint64_t relayTunnels)
      : delegate_(std::move(delegate)), relayTunnels_(relayTunnels == 0 ? 1 : relayTunnels) {}

  int32_t addDevice(std::string_view tessaraNo, std::string_view authKey, std::string_view sevAddress) override;
  int32_t getTunnel(std::string_view tessaraNo, int64_t targetServc, uint64_t timeOutSeconds, bool enableSeamless,
                    uint64_t buildTunnels) override;
  int32_t stopRelay(std::string_view tessaraNo) override;
  int32_t delDevice(std::string_view tessaraNo, bool isTerminate) override;

  // Scripted answers, delivered on the main run loop.
  void reportDeviceInfo(const std::string& tessaraNo, int64_t capability, int64_t infoCode);
  // A usable path: every service in `ports` on 127.0.0.1 (key "%d%ld%ld" -> port).
  void reportPath(const std::string& tessaraNo, int64_t connType, const std::map<std::string, uint64_t>& ports);
  void reportFailure(const std::string& tessaraNo, int64_t event, int64_t errorCode);

  bool manages(const std::string& tessaraNo) const { return managed_.count(tessaraNo) != 0; }
  uint64_t relayTunnels() const { return relayTunnels_; }

 private:
  std::weak_ptr<TSITunnelWorkerDelegate> delegate_;
  uint64_t relayTunnels_;
  std::set<std::string> managed_;
  std::set<std::string> informed_;
};

class FakeSignalingConnection : public TSISignalingConnection, public CallLog {
 public:
  int32_t sendReqToSignalSev(const std::any& context, std::string_view parameter, std::string_view tessaraNo,
                             std::string_view authKey, int32_t reqType, std::string_view sigServer) override;
};

class FakeTwoWayAudio : public TSITwoWayAudioController, public CallLog {
 public:
  FakeTwoWayAudio(std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate, platform::Value connInfo)
      : delegate_(std::move(delegate)), connInfo_(std::move(connInfo)) {}
  void setFullDuplex(bool fullDuplex) override { record("setFullDuplex", {fullDuplex}); }
  void startRecording() override { record("startRecording", platform::Value::array()); }
  void stopRecording() override { record("stopRecording", platform::Value::array()); }
  void setDelegate(std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate) override;
  bool hasDelegate() const { return !delegate_.expired(); }
  void emit(int32_t event);
  const platform::Value& connInfo() const { return connInfo_; }

 private:
  std::weak_ptr<TSITwoWayAudioControllerDelegate> delegate_;
  platform::Value connInfo_;
};

class FakeWCPController : public TSIWCPController, public CallLog {
 public:
  explicit FakeWCPController(std::weak_ptr<TSIWCPControllerDelegate> delegate) : delegate_(std::move(delegate)) {}
  void setDelegate(std::weak_ptr<TSIWCPControllerDelegate> delegate) override;
  void disconnect() override { record("disconnect", platform::Value::array()); }
  void setIsSetupLoggingActivate(bool on) override { record("setIsSetupLoggingActivate", {on}); }
  int32_t discovery(double interval, bool checkPW, bool wishOneTarget, bool realTimeReply,
                    std::string_view filterMAC) override;
  int32_t getDeviceToken(std::string_view mac, std::string_view model, std::string_view pw) override;
  int32_t forceDeviceAgentRestart(std::string_view mac, std::string_view model, std::string_view pw,
                                  bool newToken) override;
  int32_t setDeviceRegister(std::string_view mac, std::string_view model, std::string_view pw,
                            bool registered) override;
  int32_t checkDeviceNetwork(std::string_view mac, std::string_view model) override;
  int32_t setDeviceNetwork(std::string_view mac, std::string_view model, std::string_view pw,
                           const deviceNetInfo* settings) override;
  int32_t searchAP(std::string_view mac, std::string_view model, std::string_view pw, double resTime) override;
  int32_t checkDevicePW(std::string_view mac, std::string_view model, std::string_view pw) override;
  int32_t setDevicePassword(std::string_view mac, std::string_view model, std::string_view pw,
                            std::string_view newPW) override;
  int32_t checkDeviceInternet(std::string_view mac, std::string_view model, std::string_view pw,
                              uint64_t timeoutSeconds) override;
  int32_t restartDeviceHTTPNetwork(std::string_view mac, std::string_view model, std::string_view pw, bool restartHTTP,
                                   bool restartNet) override;
  // Delivers one event with its result object.
  void emit(int64_t event, std::any result);

 private:
  // 0 sent, -2 when a text the command needs is empty.
  int32_t command(const std::string& op, platform::Value args, std::initializer_list<std::string_view> texts);
  std::weak_ptr<TSIWCPControllerDelegate> delegate_;
};

class FakeRouterController : public TSIRouterController, public CallLog {
 public:
  FakeRouterController(std::weak_ptr<TSIRouterControllerDelegate> delegate, platform::Value connInfo)
      : delegate_(std::move(delegate)), connInfo_(std::move(connInfo)) {}
  void getConfig(int64_t funcID) override { record("getConfig", {funcID}); }
  void setConfig(int64_t funcID, const platform::Value& settings) override { record("setConfig", {funcID, settings}); }
  void applySettingAndReboot() override { record("applySettingAndReboot", platform::Value::array()); }
  void cleanSetting() override { record("cleanSetting", platform::Value::array()); }
  void disconnect() override { record("disconnect", platform::Value::array()); }
  void emitData(int64_t funcID, platform::Value data);
  void emitEvent(int64_t configType, int64_t funcID, int64_t event, int64_t errorCode);
  const platform::Value& connInfo() const { return connInfo_; }

 private:
  std::weak_ptr<TSIRouterControllerDelegate> delegate_;
  platform::Value connInfo_;
};

class FakeNVRController : public TSINVRController, public CallLog {
 public:
  FakeNVRController(std::weak_ptr<TSINVRControllerDelegate> delegate, platform::Value connInfo)
      : delegate_(std::move(delegate)), connInfo_(std::move(connInfo)) {}
  int32_t deviceLogin(std::string_view user, std::string_view password) override;
  int32_t playLiveView(uint64_t channel) override;
  int32_t stopLiveView(uint64_t channel) override;
  int32_t controlPTZ(uint64_t channel, int32_t operation) override;
  void disconnect() override;
  // Signs in: the channel list, then event 0.
  void emitChannels(platform::Value channels);
  void emitEvent(int64_t event, int64_t errorCode);

 private:
  std::weak_ptr<TSINVRControllerDelegate> delegate_;
  platform::Value connInfo_;
  size_t channels_ = 0;
  std::set<uint64_t> playing_;
};

// Factories that make the fakes and keep each one made, so a test can reach it.
struct FakeModules {
  std::vector<std::shared_ptr<FakeTunnelWorker>> workers;
  std::vector<std::shared_ptr<FakeSignalingConnection>> signalling;
  std::vector<std::shared_ptr<FakeTwoWayAudio>> talkbacks;
  std::vector<std::shared_ptr<FakeWCPController>> wcp;
  std::vector<std::shared_ptr<FakeRouterController>> routers;
  std::vector<std::shared_ptr<FakeNVRController>> recorders;

  TSIModuleFactories factories();
  FakeTunnelWorker& worker() { return *workers.back(); }
  FakeSignalingConnection& logs() { return *signalling.back(); }
};

}  // namespace tessara::fakes
