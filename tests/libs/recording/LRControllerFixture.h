#pragma once
// The local recording controller against simulated routers and cameras over real loopback sockets.
// Its tunnel worker is a scripted stand-in of the worker's interface: it records what it is asked,
// refuses on demand, and the test plays the worker's answers (capabilities, events 0 to 4) with
// paths that lead straight to the simulators' ports. Timers run on the virtual clock.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "LRFixture.h"
#include "peers/localrecording/LRCameraPeer.h"
#include "peers/localrecording/LRRouterPeer.h"
#include "tessaraLRController.h"

namespace lrtest {

class ScriptedWorker : public LRTunnelWorker {
 public:
  std::vector<std::string> calls;  // "add NO", "get NO mask timeout", "stop NO", "del NO"
  std::set<std::string> refuse;    // numbers whose path request is refused
  int32_t addDevice(const std::string& no, const std::string& key, const std::string& addr) override {
    calls.push_back("add " + no);
    return key.empty() || addr.empty() ? -1 : 0;
  }
  int32_t getTunnel(const std::string& no, int64_t servc, uint64_t timeOut, bool, uint64_t tunnels) override {
    calls.push_back("get " + no + " " + std::to_string(servc) + " " + std::to_string(timeOut) + " " +
                    std::to_string(tunnels));
    return refuse.count(no) ? -1 : 0;
  }
  int32_t stopRelay(const std::string& no) override {
    calls.push_back("stop " + no);
    return 0;
  }
  int32_t delDevice(const std::string& no, bool) override {
    calls.push_back("del " + no);
    return 0;
  }
  size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
  size_t countPrefix(const std::string& prefix) const {
    return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
};

struct LRAnswer {
  platform::Value response;
  uint64_t type;
  std::string no;
};

class AnswerLog : public tessaraLRControllerDelegate, public tessaraLRControllerTunnelDelegate {
 public:
  std::vector<LRAnswer> answers;
  std::vector<std::string> tunnels;
  void onLRResponse(const platform::Value& response, uint64_t type, const std::string& no) override {
    answers.push_back({response, type, no});
  }
  void onGetTunnelState(const std::string& no, int64_t, int64_t, const tunnelInfoDic&, int64_t, int64_t) override {
    tunnels.push_back(no);
  }
  size_t countType(uint64_t type) const {
    return std::count_if(answers.begin(), answers.end(), [&](const LRAnswer& a) { return a.type == type; });
  }
};

inline constexpr const char* kCam1 = "TC000001";
inline constexpr const char* kCam2 = "TC000002";
inline constexpr const char* kRouter1 = "TR000001";
inline constexpr const char* kRouter2 = "TR000002";
inline constexpr const char* kRouter3 = "TR000003";
inline constexpr const char* kCamStore = "TC000009";
inline const std::string kRouterPw = "r&pw=1";
inline const std::string kCamPw = "c pw%2";

inline platform::Value lrDevice(const std::string& no, platform::Value feature, const std::string& model,
                                platform::Value lvr, const std::string& password, const std::string& online = "1") {
  return platform::Value{{"tessara_no", no},        {"mac_address", "B0C554" + no.substr(2)},
                         {"feature", feature},      {"auk_key", "key-" + no},
                         {"signal_address", "sig"}, {"lvr_info", lvr},
                         {"model", model},          {"device_password", password},
                         {"online", online}};
}

inline platform::Value paired(bool enabled) {
  return platform::Value{{"streamer", {{"enabled", enabled}}}};
}

inline platform::Value sources(int n) {
  platform::Value src = platform::Value::array();
  for (int i = 0; i < n; ++i) src.push_back("TC00000" + std::to_string(i + 1));
  return platform::Value{{"storage_mgr", {{"source", src}}}};
}

// The account of most tests: two cameras, three routers (the second offline) and a camera that
// stores its own recordings.
inline platform::Value standardAccount() {
  using platform::Value;
  return Value::array({
      lrDevice(kCam1, {1100, 1101}, "CAMERA", paired(true), kCamPw),
      lrDevice(kCam2, {1100, 1101}, "CAMERA", paired(false), kCamPw),
      lrDevice(kRouter1, {1100, 1102}, "ROUTER", sources(1), kRouterPw),
      lrDevice(kRouter2, {1100, 1102}, "ROUTER", sources(2), kRouterPw, "0"),
      lrDevice(kRouter3, {1100, 1102}, "ROUTER", sources(1), kRouterPw),
      lrDevice(kCamStore, {1100, 1101, 1102}, "CAMERA", paired(true), kCamPw),
  });
}

class LRControllerTest : public LRTest {
 protected:
  void SetUp() override {
    LRTest::SetUp();
    log = std::make_shared<AnswerLog>();
    ctrl = tessaraLRController::init([this](std::weak_ptr<myTunnelWorkerDelegate>, uint64_t tunnels) {
      EXPECT_EQ(tunnels, 1u);
      worker = std::make_shared<ScriptedWorker>();
      return worker;
    });
    ctrl->setDelegate(log);
  }
  void TearDown() override {
    ctrl.reset();
    LRTest::TearDown();
  }

  void load(platform::Value list = standardAccount(), uint64_t policy = 3) {
    account = std::move(list);
    ctrl->setSupportStoragePolicy(policy);
    ctrl->initWithDeviceList(account);
  }
  // The worker's answers.
  void info(const std::string& no, int64_t caps = 0) { ctrl->onGetDeviceInfo(no, caps, 0); }
  void pathTo(const std::string& no, tessara::peers::LRDevicePeer& peer, int64_t connType = 1) {
    tunnelInfoDic map;
    map["0" + std::to_string(connType) + "1"] = tunnelInfo{peer.host(), std::stoull(peer.httpPort())};
    map["0" + std::to_string(connType) + "2"] = tunnelInfo{peer.host(), std::stoull(peer.httpsPort())};
    ctrl->onGetTunnelState(no, 1, connType, map, 0, 0);
  }
  void tunnelEvent(const std::string& no, int64_t event, int64_t errorCode = 0) {
    ctrl->onGetTunnelState(no, -2, 0, {}, event, errorCode);
  }
  // Waits until n answers have arrived in all, then a little longer to see that no more come.
  bool answered(size_t n) {
    const bool ok = lrWaitFor([&] { return log->answers.size() >= n; });
    lrLoop().runUntil([] { return false; }, std::chrono::milliseconds(20));
    return ok && log->answers.size() == n;
  }
  const LRAnswer& last() const { return log->answers.back(); }
  // Opens a role with a usable path and waits for its login answer.
  void open(const std::string& no, bool isSetting, tessara::peers::LRDevicePeer& peer) {
    const size_t before = log->answers.size();
    ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(no, isSetting));
    pathTo(no, peer);
    ASSERT_TRUE(lrWaitFor([&] { return log->answers.size() > before; }));
    ASSERT_EQ(last().type, lrCmdLogin);
    ASSERT_EQ(platform::stringValue(last().response, "result"), "success") << last().response.dump();
  }

  tessara::peers::LRRouterPeer router1{kRouterPw};
  tessara::peers::LRRouterPeer router3{kRouterPw};
  tessara::peers::LRCameraPeer camera1{kCamPw};
  tessara::peers::LRRouterPeer store{kCamPw};  // the storage side of the camera that records itself
  std::shared_ptr<AnswerLog> log;
  std::shared_ptr<ScriptedWorker> worker;
  std::shared_ptr<tessaraLRController> ctrl;
  platform::Value account;
};

}  // namespace lrtest
