// The controller with the real tunnel worker: the device information from the simulated signalling
// service, a relay tunnel from the simulated relay to a simulated router, the storage login and a
// timeline through the tunnel's local port; a second router the signalling service does not know
// is answered as a failed login once.
#include <gtest/gtest.h>

#include "LRControllerFixture.h"
#include "libs/tunnelWorker/RelayWorld.h"

namespace {

using lrtest::AnswerLog;
using lrtest::kRouter1;
using lrtest::kRouter3;
using lrtest::kRouterPw;
using platform::Value;
using workertest::address;
using workertest::bid;
using workertest::did;
using workertest::pump;

class LRRealWorkerTest : public workertest::VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    tsa_set_config(workertest::relayTestConfig());
    signalling = std::make_unique<tessara::peers::SignallingPeer>(address(2));
    signalling->addDevice(kRouter1, key1);
    relaypeer::RelayTcpServer::Options o;
    o.peerId = did(1);
    o.targetPort = router1.http().port();
    relay = std::make_unique<relaypeer::RelayTcpServer>(o);
    tessara::peers::SignallingPeer::Reply trigger;
    trigger.body = tessara::peers::SignallingPeer::triggerReply("127.0.0.1", did(1), bid(1), relay->controlPort(),
                                                                relay->dataPort(), "tok-1");
    trigger.encoded = true;
    signalling->setStanding("/tssmw.php", kRouter1, trigger);
    // Nothing answers on the local address it names: the relay is the only path.
    signalling->setStanding("/tssmi.php", kRouter1,
                            {.body = "mac=B0C554000001&caps=0&intip=" + address(5) + "&lhttp=9", .encoded = true});
    log = std::make_shared<AnswerLog>();
    ctrl = tessaraLRController::init();
    ctrl->setDelegate(log);
  }
  void TearDown() override {
    ctrl.reset();
    relay.reset();
    signalling.reset();
    VirtualClockTest::TearDown();
  }

  Value device(const std::string& no, const std::string& key) {
    Value d = lrtest::lrDevice(no, {1100, 1102}, "ROUTER", lrtest::sources(1), kRouterPw);
    d["auk_key"] = key;
    d["signal_address"] = signalling->address();
    return d;
  }

  const std::string key1 = "b3f1c2d4e5a697887766554433221100";
  tessara::peers::LRRouterPeer router1{kRouterPw};
  std::unique_ptr<tessara::peers::SignallingPeer> signalling;
  std::unique_ptr<relaypeer::RelayTcpServer> relay;
  std::shared_ptr<AnswerLog> log;
  std::shared_ptr<tessaraLRController> ctrl;
};

TEST_F(LRRealWorkerTest, StorageLoginAndTimelineThroughARelayTunnel) {
  router1.addSpan("TC000001", {1000, 2000});
  Value list = Value::array({device(kRouter1, key1), device(kRouter3, "key-unknown")});
  ctrl->setSupportStoragePolicy(3);
  ctrl->initWithDeviceList(list);
  auto caps = [&](const std::string& no) {
    for (const auto& e : ctrl->deviceList())
      if (platform::stringValue(*e, "tessara_no") == no && e->contains("tunnel_caps"))
        return platform::intValue((*e)["tunnel_caps"]);
    return int64_t(-100);
  };
  ASSERT_TRUE(pump([&] { return caps(kRouter1) == 0; }, 5));

  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
  ASSERT_TRUE(pump([&] { return !log->answers.empty(); }, 30));
  ASSERT_EQ(log->answers.size(), 1u);
  EXPECT_EQ(log->answers[0].type, lrCmdLogin);
  EXPECT_EQ(log->answers[0].no, kRouter1);
  EXPECT_EQ(log->answers[0].response["result"], "success") << log->answers[0].response.dump();
  EXPECT_EQ(router1.requestCount("form_login"), 1u);
  EXPECT_GE(relay->tunnels(), 1);

  ASSERT_TRUE(ctrl->getTimelineListWithTessaraId("TC000001", 0, 5000));
  ASSERT_TRUE(pump([&] { return log->answers.size() == 2; }, 10));
  EXPECT_EQ(log->answers[1].type, lrCmdTimeline);
  EXPECT_EQ(log->answers[1].response["data"], Value::array({{{"time-from", 1000}, {"time-to", 2000}}}));

  // The router the signalling service refuses: its login is answered once, as a failure.
  ASSERT_TRUE(ctrl->deviceLogInWithTessaraId(kRouter3, true));
  ASSERT_TRUE(pump([&] { return log->answers.size() >= 3; }, 120, 0.5));
  workertest::advance(5, 0.5);
  ASSERT_EQ(log->answers.size(), 3u);
  EXPECT_EQ(log->answers[2].type, lrCmdLogin);
  EXPECT_EQ(log->answers[2].no, kRouter3);
  EXPECT_EQ(log->answers[2].response["result"], "fail");

  ctrl->stopLocalRecording();
  EXPECT_FALSE(ctrl->deviceLogInWithTessaraId(kRouter1, false));
}

}  // namespace
