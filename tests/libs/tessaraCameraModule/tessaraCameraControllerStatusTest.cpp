// The status stream: which lines are reported, lines split across deliveries, changes applied in
// order, and the stream from the simulated camera merged into "UPDATE_CAM_STATUS".
#include <gtest/gtest.h>

#include <memory>

#include "libs/tessaraCameraModule/myCamNotificationStreaming.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;

namespace {

bool waitForStatus(const std::function<bool()>& pred, double seconds = 10) {
  return platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
}

struct Changes : CamNotificationStreamingDelegate {
  void onCamNotiStreamingDidReceiveData(const Value& changes) override { reports.push_back(changes); }
  std::vector<Value> reports;
};

class StatusLines : public ::testing::Test {
 protected:
  void feed(std::string_view text) {
    stream->didReceiveData({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  }
  std::shared_ptr<Changes> sink = std::make_shared<Changes>();
  std::shared_ptr<myCamNotificationStreaming> stream = myCamNotificationStreaming::initWithDelegate(sink);
};

TEST_F(StatusLines, ReportsOnlyWhatChanged) {
  struct Step {
    const char* chunk;
    std::vector<Value> reports;
  };
  const Step steps[] = {
      {"md=on\nled=off\r\n", {Value{{"md", 1}}}},
      {"md=on\r\n", {}},
      {"md=off\r\n", {Value{{"md", 0}}}},
      {"td=disable\r\n", {}},
      {"td=hot\r\n", {Value{{"td", 2}}}},
      {"td=hot\r\ntd=warm\r\n", {}},
      {"tpC=25\r\n", {Value{{"tpC", 25}}}},
      {"tpC=25\r\n", {}},
      {"tpC=0\r\n", {Value{{"tpC", 0}}}},
      {"md=ON\r\na=b=c\r\nnoequals\r\n", {}},
      {"audio_detect_val=-3\nmdv1=40\r\n", {Value{{"audio_detect_val", -3}, {"mdv1", 40}}}},
      {"cameraname=Porch\r\n", {Value{{"cameraname", "Porch"}}}},
      {"cameraname=Porch\r\n", {}},
      {"pir=yes\r\n", {Value{{"pir", 1}}}},
  };
  size_t seen = 0;
  for (const auto& s : steps) {
    feed(s.chunk);
    const std::vector<Value> got(sink->reports.begin() + static_cast<long>(seen), sink->reports.end());
    EXPECT_EQ(got, s.reports) << s.chunk;
    seen = sink->reports.size();
  }
}

TEST_F(StatusLines, ALineSplitAcrossDeliveriesIsNotLost) {
  feed("md=o");
  EXPECT_TRUE(sink->reports.empty());
  feed("n\r\nsd=");
  ASSERT_EQ(sink->reports.size(), 1u);
  EXPECT_EQ(sink->reports[0], (Value{{"md", 1}}));
  feed("on\r\n");
  ASSERT_EQ(sink->reports.size(), 2u);
  EXPECT_EQ(sink->reports[1], (Value{{"sd", 1}}));
}

// A line over the cap is dropped whole: what follows in later deliveries up to its end is its
// tail, not a line of its own.
TEST_F(StatusLines, OverLongLineIsDroppedUpToItsEnd) {
  const std::string longValue(myCamNotificationStreaming::kMaxPendingLine, 'A');
  feed("md=on\r\ncameraname=" + longValue);
  feed(longValue);
  feed("sd=on\r\npir=");  // the long line's tail, then a line that begins
  feed("yes\r\n");
  ASSERT_EQ(sink->reports.size(), 2u);
  EXPECT_EQ(sink->reports[0], (Value{{"md", 1}}));
  EXPECT_EQ(sink->reports[1], (Value{{"pir", 1}}));
  EXPECT_FALSE(stream->notificationData().contains("sd"));
  EXPECT_FALSE(stream->notificationData().contains("cameraname"));
}

TEST_F(StatusLines, OnThenOffInOneDeliveryReportsBothInOrder) {
  feed("md=on\r\nmd=off\r\n");
  ASSERT_EQ(sink->reports.size(), 2u);
  EXPECT_EQ(sink->reports[0], (Value{{"md", 1}}));
  EXPECT_EQ(sink->reports[1], (Value{{"md", 0}}));
  EXPECT_EQ(stream->notificationData()["md"], 0);
}

TEST_F(StatusLines, DisconnectForgetsTheDelegateAndTheValues) {
  feed("md=on\r\n");
  stream->disconnect();
  feed("sd=on\r\n");
  EXPECT_EQ(sink->reports.size(), 1u);
  EXPECT_TRUE(stream->notificationData().empty());
}

class StatusAgainstCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    // Peers of earlier tests may have had the same port with another certificate.
    platform::net::DeviceCertificates::shared().forgetAll();
  }
  void TearDown() override { controller.reset(); }
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  std::shared_ptr<Value> config = std::make_shared<Value>(Value::object());
  std::shared_ptr<tessaraCameraController> controller;
};

TEST_F(StatusAgainstCamera, EventsOfEachFamilyMergeIntoTheStatusGroup) {
  for (const char* family : {"ORVEL", "TAVRA", "GANTO", "Z17"}) {
    // Another simulated camera under the same device number has another certificate.
    platform::net::DeviceCertificates::shared().forgetAll();
    CameraPeer peer({.family = family});
    peer.setNotifyChunks({"md=on\r\nsd=o", "ff\r\ntd=cold\r\n", "md=off\r\n"});
    rec = std::make_shared<CameraControllerRecorder>();
    config = std::make_shared<Value>(Value{{"UPDATE_CAM_STATUS", {{"older", 1}}}});
    controller = tessaraCameraController::initWithDelegate(rec, peer.connInfo(), config, "1");
    controller->getCamNotifStream();
    ASSERT_TRUE(waitForStatus([&] {
      const Value& st = (*config)["UPDATE_CAM_STATUS"];
      return st.contains("td") && st.contains("md") && st["md"] == 0;
    })) << family;
    EXPECT_GE(rec->count(49), 2u);
    const Value& status = (*config)["UPDATE_CAM_STATUS"];
    EXPECT_EQ(status["md"], 0) << family;
    EXPECT_EQ(status["td"], 3) << family;
    EXPECT_FALSE(status.contains("sd")) << family;
    EXPECT_EQ(status["older"], 1);
    EXPECT_EQ(rec->events.back().type, "UPDATE_CAM_STATUS");
    // TAVRA and GANTO ask over HTTPS, the others over plain HTTP.
    const bool secure = std::string(family) == "TAVRA" || std::string(family) == "GANTO";
    EXPECT_EQ(peer.https().requestCount("/config/notify_stream.cgi") > 0, secure) << family;
    controller->disconnect();
    EXPECT_FALSE(controller->camNotifStreamConnection());
  }
}

TEST_F(StatusAgainstCamera, FailedSecureConnectionFallsBackToPlainHttp) {
  CameraPeer peer({.family = "TAVRA"});
  peer.setNotifyChunks({"md=on\r\n"});
  Value info = peer.connInfo();
  info["HTTPS"]["servport"] = info["HTTP"]["servport"];  // no TLS on that port
  controller = tessaraCameraController::initWithDelegate(rec, info, config, "1");
  controller->getCamNotifStream();
  ASSERT_TRUE(waitForStatus([&] { return rec->has(49); }));
  EXPECT_EQ((*config)["UPDATE_CAM_STATUS"]["md"], 1);
}

TEST_F(StatusAgainstCamera, WithoutTheStatusFeatureNothingIsAsked) {
  CameraPeer peer({.family = "TAVRA", .extraFeatures = {}});
  controller = tessaraCameraController::initWithDelegate(rec, peer.connInfo(), config, "1");
  controller->getCamNotifStream();
  controller->getCamSDCardPlayStatus();
  waitForStatus([] { return false; }, 0.2);
  EXPECT_EQ(peer.requestCount("/config/notify_stream.cgi"), 0u);
  EXPECT_TRUE(controller->camNotifStreamConnection());
  EXPECT_FALSE(rec->has(49));
}

}  // namespace

// The camera sends a status line far over the cap, split over several writes: it is dropped up to
// its end and the lines after it are read as usual.
TEST_F(StatusAgainstCamera, OverLongStatusLineIsDroppedUpToItsEnd) {
  CameraPeer peer({.family = "ORVEL"});
  const std::string longValue(myCamNotificationStreaming::kMaxPendingLine / 2 + 1000, 'B');
  peer.setNotifyChunks({"td=hot\r\ncameraname=" + longValue, longValue, "sd=on", "\r\nmd=on\r\n"});
  rec = std::make_shared<CameraControllerRecorder>();
  config = std::make_shared<Value>(Value::object());
  controller = tessaraCameraController::initWithDelegate(rec, peer.connInfo(), config, "1");
  controller->getCamNotifStream();
  ASSERT_TRUE(waitForStatus([&] { return (*config)["UPDATE_CAM_STATUS"].contains("md"); }));
  const Value& status = (*config)["UPDATE_CAM_STATUS"];
  EXPECT_EQ(status["td"], 2);
  EXPECT_EQ(status["md"], 1);
  // Nothing of the long line (its tail taken for a line of its own, say) was reported.
  EXPECT_EQ(status.size(), 2u) << status.dump();
  controller->disconnect();
}
