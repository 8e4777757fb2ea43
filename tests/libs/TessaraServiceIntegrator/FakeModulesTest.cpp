// The fakes keep the contracts of the interfaces they stand in for: the stated result codes, and
// answers that arrive later on the main run loop, never inside the request, and never at a
// delegate that has gone.
#include <gtest/gtest.h>

#include "fakes/FakeModules.h"

using platform::Value;
using namespace tessara::fakes;

namespace {

struct WorkerDelegate : TSITunnelWorkerDelegate {
  void onGetDeviceInfo(const std::string& no, int64_t cap, int64_t code) override { infos.push_back({no, cap, code}); }
  void onGetTunnelState(const std::string& no, int64_t, int64_t connType, const TSIServcInfo& map, int64_t event,
                        int64_t errorCode) override {
    states.push_back({no, connType, event, errorCode});
    lastMap = map;
  }
  std::vector<std::tuple<std::string, int64_t, int64_t>> infos;
  std::vector<std::tuple<std::string, int64_t, int64_t, int64_t>> states;
  TSIServcInfo lastMap;
};

TEST(FakeTunnelWorker, ResultCodesAndLaterAnswers) {
  auto delegate = std::make_shared<WorkerDelegate>();
  FakeTunnelWorker w(delegate, 0);
  EXPECT_EQ(w.relayTunnels(), 1u);  // 0 counts as 1
  EXPECT_EQ(w.addDevice("12345678", "", "sig"), -1);
  EXPECT_EQ(w.addDevice("12345678", "k", "sig"), 0);
  EXPECT_EQ(w.addDevice("12345678", "k", "sig"), -1);       // already managed
  EXPECT_EQ(w.getTunnel("12345678", 1, 20, false, 1), -1);  // information not there yet
  w.reportDeviceInfo("12345678", 0x12, 0x1A0000);
  EXPECT_TRUE(delegate->infos.empty());  // not inside the call
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->infos.size(), 1u);
  EXPECT_EQ(w.getTunnel("12345678", 1, 20, false, 1), 0);
  w.reportPath("12345678", 3, {{"031", 40001}, {"131", 40002}});
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->states.size(), 1u);
  EXPECT_EQ(std::get<1>(delegate->states[0]), 3);
  EXPECT_EQ(delegate->lastMap.at("131").port, 40002u);
  EXPECT_EQ(delegate->lastMap.at("031").ip, "127.0.0.1");
  EXPECT_EQ(w.stopRelay("12345678"), 0);
  EXPECT_EQ(w.delDevice("12345678", true), 0);
  EXPECT_EQ(w.delDevice("12345678", true), -1);
  EXPECT_EQ(w.stopRelay("12345678"), -1);
  w.script("getTunnel", -1);
  EXPECT_EQ(w.getTunnel("x", 1, 20, false, 1), -1);
  // A delegate that has gone hears nothing.
  w.reportFailure("12345678", 3, 0);
  delegate.reset();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(w.count("getTunnel"), 3u);
}

TEST(FakeControllers, ResultCodesFollowTheirInterfaces) {
  FakeWCPController wcp({});
  EXPECT_EQ(wcp.getDeviceToken("", "DCS", "pw"), TSIWCPController::kMissingText);
  EXPECT_EQ(wcp.getDeviceToken("00:11", "DCS", ""), TSIWCPController::kSent);
  wcp.script("searchAP", TSIWCPController::kCannotBuild);
  EXPECT_EQ(wcp.searchAP("00:11", "DCS", "pw", 3.0), -1);

  FakeNVRController nvr({}, Value{{"LIVEVIEW", {{"servip", "127.0.0.1"}, {"servport", "9000"}}}});
  EXPECT_EQ(nvr.deviceLogin("admin", ""), 253);
  EXPECT_EQ(nvr.playLiveView(0), -3);  // no channels before sign-in
  nvr.emitChannels(Value::array({{{"Camera-ID", "1"}}, {{"Camera-ID", "2"}}}));
  EXPECT_EQ(nvr.playLiveView(1), 0);
  EXPECT_EQ(nvr.controlPTZ(0, TSINVRController::kHome), -1);  // channel 0 not playing
  EXPECT_EQ(nvr.controlPTZ(1, TSINVRController::kHome), 0);
  EXPECT_EQ(nvr.stopLiveView(1), 0);
  EXPECT_EQ(nvr.stopLiveView(1), -3);

  FakeModules modules;
  auto f = modules.factories();
  EXPECT_EQ(f.nvrController({}, Value::object(), nullptr), nullptr);  // unusable connection information
  EXPECT_EQ(f.routerController({}, Value::object(), nullptr), nullptr);
  EXPECT_NE(f.routerController({}, Value{{"HTTPS", Value::object()}}, nullptr), nullptr);
}

}  // namespace
