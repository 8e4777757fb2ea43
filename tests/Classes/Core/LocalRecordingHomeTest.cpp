// The home network's router stores the demo camera's recordings: the hub's local recording road,
// given the account's devices as the sign-in hands them over, reaches the router through its relay
// with the real tunnel worker, logs in with the router's password and shows the camera's recorded
// stretches and events as timeline rows. The router's own pages stay where they were.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "RecordingFixture.h"
#include "libs/tunnelWorker/RelayWorld.h"
#include "peers/home/HomeNetwork.h"
#include "peers/camera/CameraPeer.h"
#include "peers/localrecording/LRCameraPeer.h"
#include "peers/localrecording/LRRouterPeer.h"
#include "peers/relay/RelayTcpServer.h"
#include "peers/router/RouterPeer.h"
#include "peers/signalling/SignallingPeer.h"
#include "platform/foundation/Settings.h"

namespace {

using platform::Value;
using rectest::RecordingScreen;

Value demoPart(const char* kind) {
  return platform::settings("peers")["demo"][kind];
}

// Seconds of one of the router's "local_recording" lengths in minutes.
int64_t lrSeconds(const char* key) {
  return platform::intValue(demoPart("router")["local_recording"][key]) * 60;
}

class LocalRecordingHome : public HubTestBase {
 protected:
  void SetUp() override {
    platform::net::DeviceCertificates::shared().forgetAll();
    startHub(false);
    HubIntegratorSeam::install(nullptr);
    tsa_set_config(workertest::relayTestConfig());
    folder = std::filesystem::temp_directory_path() / ("lr-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    home = std::make_unique<tessara::peers::HomeNetwork>(folder);
  }
  void TearDown() override {
    HubTestBase::TearDown();
    home.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // A device of the account as the sign-in hands it to the local recording road.
  Value handedOver(const char* kind, const char* group) const {
    const Value d = demoPart(kind);
    std::string mac = platform::stringValue(d, "mac");
    std::erase(mac, ':');
    return Value{{"tessara_no", d["tessara_id"]},       {"mac_address", mac},
                 {"feature", d["features"]},           {"auk_key", d["auth_key"]},
                 {"signal_address", home->signalling().address()}, {"lvr_info", d["lvr_info"]},
                 {"model", group},                     {"device_password", d["password"]},
                 {"online", "1"}};
  }
  size_t routerAsked(const std::string& endpoint) const {
    return home->router().http().requestCount("/localrecording/" + endpoint);
  }

  std::filesystem::path folder;
  std::unique_ptr<tessara::peers::HomeNetwork> home;
};

TEST_F(LocalRecordingHome, TheRoutersRecordingsOfTheDemoCameraReachTheTimelineThroughItsRelay) {
  ASSERT_TRUE(home->localRecording());
  const std::string cam = platform::stringValue(demoPart("camera"), "tessara_id");
  const std::string router = platform::stringValue(demoPart("router"), "tessara_id");
  Value list = Value::array({handedOver("camera", "CAMERA"), handedOver("router", "ROUTER")});
  hub->tsi()->loadLocalRecording(TessaraServiceIntegrator::localRecordingPolicy(true, false), list);
  ASSERT_TRUE(workertest::pump(
      [&] {
        for (const auto& e : hub->tsi()->localRecordingController()->deviceList())
          if (platform::stringValue(*e, "tessara_no") == router && e->contains("tunnel_caps")) return true;
        return false;
      },
      10));

  auto screen = std::make_shared<RecordingScreen>();
  auto camera = std::make_shared<LocalRecordingDevObject>("Front door", cam, router, "TC-D100", "", "", false, 1);
  hub->initTimeLineWithDevObject(camera, 1, 999, screen);
  ASSERT_TRUE(workertest::pump([&] { return !screen->answers.empty(); }, 30));
  ASSERT_EQ(screen->events(), std::vector<uint64_t>{0x108});
  // The range starts at local midnight of the first recorded day and reaches the network's start.
  const int64_t from = std::stoll(platform::stringValue(screen->value(), "RecordingStartTime"));
  const int64_t to = std::stoll(platform::stringValue(screen->value(), "RecordingEndTime"));
  std::time_t t = static_cast<std::time_t>(from);
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0);
  EXPECT_NEAR(static_cast<double>(to - from),
              static_cast<double>(std::time(nullptr) - from), 120.0);
  EXPECT_EQ(routerAsked("form_login"), 1u) << "one log-in with the router's password";

  // The first event is in the middle of the first stretch: its second's row has the mark and a bar.
  const int64_t event = from + lrSeconds("segment_minutes") / 2;
  hub->getTimeLineDataWithKorvoNo(cam, static_cast<double>(event), 3, 1, 999, 1, screen);
  ASSERT_TRUE(workertest::pump([&] { return screen->answers.size() == 2; }, 30));
  EXPECT_EQ(screen->answers[1].event, 0x10Bu);
  hub->getTimeLineDataWithKorvoNo(cam, static_cast<double>(event), 3, 1, 999, 2, screen);
  ASSERT_EQ(screen->answers.size(), 3u);
  const Value& rows = screen->value()["TimelineInfo"];
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const Value& r) {
    return platform::stringValue(r, "TimeLineStartTime") == std::to_string(event);
  });
  ASSERT_NE(row, rows.end()) << rows.dump();
  ASSERT_EQ((*row)["TimeLineEvent"].size(), 1u) << row->dump();
  EXPECT_EQ((*row)["TimeLineEvent"][0]["TimeLineEventTime"], event);
  EXPECT_EQ((*row)["TimeLineRecording"].size(), 1u) << row->dump();
  EXPECT_GE(routerAsked("querytimerange"), 1u);
  EXPECT_GE(routerAsked("queryevent"), 1u);
  EXPECT_GE(home->routerRelay().tunnels(), 1);
}

// The camera's side answers on the camera's own server, behind its relay, under the camera's
// admin account (not the camera's own challenge): the pairing the settings page reads.
TEST_F(LocalRecordingHome, TheDemoCamerasPairingIsReadFromTheCameraThroughItsRelay) {
  ASSERT_TRUE(home->cameraLocalRecording());
  const std::string cam = platform::stringValue(demoPart("camera"), "tessara_id");
  const std::string router = platform::stringValue(demoPart("router"), "tessara_id");
  Value list = Value::array({handedOver("camera", "CAMERA"), handedOver("router", "ROUTER")});
  hub->tsi()->loadLocalRecording(TessaraServiceIntegrator::localRecordingPolicy(true, false), list);
  std::optional<bool> opened;
  hub->initLocalRecordingDeviceWithKorvoNumber(cam, true, [&](bool ok) { opened = ok; });
  ASSERT_TRUE(workertest::pump([&] { return opened.has_value(); }, 30));
  ASSERT_TRUE(*opened);
  auto screen = std::make_shared<RecordingScreen>();
  hub->getPairingConfigWithKorvoNo(cam, screen);
  ASSERT_TRUE(workertest::pump([&] { return !screen->answers.empty(); }, 30));
  ASSERT_EQ(screen->answers.back().event, 258u);
  const auto* config = std::any_cast<std::shared_ptr<LocalRecordingConfig>>(&screen->answers.back().data);
  ASSERT_TRUE(config && *config);
  EXPECT_EQ((*config)->getRecorderKorvoNo(), router);
  EXPECT_EQ((*config)->getVolume()->getVolumeID(), "vol-1");
  EXPECT_EQ(home->camera().http().requestCount("/localrecording/queryconf.cgi"), 1u);
  EXPECT_GE(home->cameraRelay().tunnels(), 1);
}

}  // namespace
