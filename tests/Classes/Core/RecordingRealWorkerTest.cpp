// The hub's local recording timeline through the real tunnel worker: the recorder's information from
// the simulated signalling service, a relay tunnel from the simulated relay to the simulated router,
// then the range, the fetch and the rows of a camera paired with it.
#include <gtest/gtest.h>

#include "RecordingFixture.h"
#include "libs/tunnelWorker/RelayWorld.h"

namespace {

using platform::Value;
using rectest::RecordingScreen;

class RecordingRealWorker : public HubTestBase {
 protected:
  void SetUp() override {
    platform::net::DeviceCertificates::shared().forgetAll();
    startHub(false);
    HubIntegratorSeam::install(nullptr);
    TessaraGlobalHandler::setRecordingClock([] { return 1800000000.0; });
    tsa_set_config(workertest::relayTestConfig());
    signalling = std::make_unique<tessara::peers::SignallingPeer>(workertest::address(2));
    signalling->addDevice(lrtest::kRouter1, key);
    relaypeer::RelayTcpServer::Options o;
    o.peerId = workertest::did(1);
    o.targetPort = router.http().port();
    relay = std::make_unique<relaypeer::RelayTcpServer>(o);
    tessara::peers::SignallingPeer::Reply trigger;
    trigger.body = tessara::peers::SignallingPeer::triggerReply("127.0.0.1", workertest::did(1), workertest::bid(1),
                                                                relay->controlPort(), relay->dataPort(), "tok-1");
    trigger.encoded = true;
    signalling->setStanding("/tssmw.php", lrtest::kRouter1, trigger);
    // Nothing answers on the local address it names: the relay is the only path.
    signalling->setStanding(
        "/tssmi.php", lrtest::kRouter1,
        {.body = "mac=B0C554000001&caps=0&intip=" + workertest::address(5) + "&lhttp=9", .encoded = true});
  }
  void TearDown() override {
    TessaraGlobalHandler::setRecordingClock(nullptr);
    HubTestBase::TearDown();
    relay.reset();
    signalling.reset();
  }

  const std::string key = "b3f1c2d4e5a697887766554433221100";
  tessara::peers::LRRouterPeer router{lrtest::kRouterPw};
  std::unique_ptr<tessara::peers::SignallingPeer> signalling;
  std::unique_ptr<relaypeer::RelayTcpServer> relay;
};

TEST_F(RecordingRealWorker, TimelineOfACameraThroughARelayTunnel) {
  const int64_t t0 = 1799990000;
  router.setRecordRange(lrtest::kCam1, Value::array({{{"clip-begin", t0 - 3600}, {"clip-end", t0 + 600}},
                                                     {{"event-begin", t0 - 600}, {"event-end", t0 + 500}}}));
  router.addSpan(lrtest::kCam1, {t0 - 100, t0 + 100});
  router.addEvent(lrtest::kCam1, {t0 + 10, "256"});
  Value recorder =
      lrtest::lrDevice(lrtest::kRouter1, Value::array({1100, 1102}), "ROUTER", lrtest::sources(1), lrtest::kRouterPw);
  recorder["auk_key"] = key;
  recorder["signal_address"] = signalling->address();
  // The camera is the same account's: the worker asks the same signalling service about it (which
  // does not know it), never the machine's resolver for a name of its own.
  Value pairedCamera =
      lrtest::lrDevice(lrtest::kCam1, Value::array({1100, 1101}), "CAMERA", lrtest::paired(true), lrtest::kCamPw);
  pairedCamera["signal_address"] = signalling->address();
  Value list = Value::array({pairedCamera, recorder});
  hub->tsi()->loadLocalRecording(TessaraServiceIntegrator::localRecordingPolicy(true, false), list);
  tessaraDevices::Entries cloud;
  for (const auto& d : rectest::standardCloudList()) cloud.emplace_back(d);
  hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(cloud)));

  auto screen = std::make_shared<RecordingScreen>();
  auto camera =
      std::make_shared<LocalRecordingDevObject>("cam", lrtest::kCam1, lrtest::kRouter1, "TC-5020", "", "", false, 1);
  // The worker first learns the recorder's information; the timeline waits for its log-in.
  ASSERT_TRUE(workertest::pump(
      [&] {
        for (const auto& e : hub->tsi()->localRecordingController()->deviceList())
          if (platform::stringValue(*e, "tessara_no") == lrtest::kRouter1 && e->contains("tunnel_caps")) return true;
        return false;
      },
      5));
  hub->initTimeLineWithDevObject(camera, 1, 999, screen);
  ASSERT_TRUE(workertest::pump([&] { return !screen->answers.empty(); }, 30));
  ASSERT_EQ(screen->events(), std::vector<uint64_t>{0x108});
  EXPECT_EQ(screen->value(),
            (Value{{"RecordingStartTime", std::to_string(t0 - 3600)}, {"RecordingEndTime", std::to_string(t0 + 500)}}));
  EXPECT_GE(relay->tunnels(), 1);

  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, static_cast<double>(t0 + 10), 3, 1, 999, 1, screen);
  ASSERT_TRUE(workertest::pump([&] { return screen->answers.size() == 2; }, 30));
  EXPECT_EQ(screen->answers[1].event, 0x10Bu);
  hub->getTimeLineDataWithKorvoNo(lrtest::kCam1, static_cast<double>(t0 + 10), 3, 1, 999, 2, screen);
  ASSERT_EQ(screen->answers.size(), 3u);
  const Value& rows = screen->value()["TimelineInfo"];
  ASSERT_EQ(rows.size(), 16u);
  // One-second rows: the row of the event's second holds its mark and a bar of that second.
  const Value& row = rows[8];
  EXPECT_EQ(row["TimeLineStartTime"], std::to_string(t0 + 10));
  EXPECT_EQ(row["TimeLineEvent"], Value::array({{{"TimeLineEventType", 0}, {"TimeLineEventTime", t0 + 10}}}));
  EXPECT_EQ(row["TimeLineRecording"],
            Value::array({{{"TimeLineRecordingEndTime", std::to_string(t0 + 11)}, {"TimeLineRecordingLength", 1}}}));
  EXPECT_GE(router.requestCount("querytimerange"), 1u);
  EXPECT_GE(router.requestCount("queryevent"), 1u);
}

}  // namespace
