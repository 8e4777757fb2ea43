// Camera commands through the hub and the real integrator to a simulated camera on 127.0.0.1: each
// pass-through turns into the camera request of its purpose, with its arguments in the request;
// a camera the integrator does not hold is refused before anything is sent.
#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;

namespace {

constexpr const char* kCameraMac = "B0:C5:54:AA:BB:CC";

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i] == '+' ? ' ' : s[i]);
    }
  }
  return out;
}

struct Page : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

// The hub over the real integrator, which holds one local camera whose controller talks to the
// simulated camera. No command seam is installed.
class CameraCommandsCameraTest : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(false);
    cam = std::make_unique<CameraPeer>(
        CameraPeer::Options{.family = "TAVRA", .extraFeatures = {"PTZ", "SDCARD", "MUSIC"}});
    settings = std::make_unique<CameraSettingsPeer>(*cam);
    device = tessaraDevice::initWithDict(Value{{"mac", kCameraMac}, {"device_model", "TC-2100"}});
    device->findDeviceType("CAMERA");
    device->connectionType = 1;
    hub->tsi()->localDevice().push_back(device);
    Value info = cam->connInfo();
    info.erase("HTTPS");
    device->deviceObject = tessaraCameraController::initWithDelegate(rec, info, device->tmp_Dic, device->tessara_no);
    ASSERT_TRUE(device->deviceObject.camera());
    key = device->mac_address;
    // The live page registers the camera: the integrator only serves a record someone listens to.
    hub->camSetDelegate(1, key, page);
  }
  void TearDown() override {
    if (device && device->deviceObject) device->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    device.reset();
    HubTestBase::TearDown();
  }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }

  std::unique_ptr<CameraPeer> cam;
  std::unique_ptr<CameraSettingsPeer> settings;
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  std::shared_ptr<tessaraDevice> device;
  std::shared_ptr<Page> page = std::make_shared<Page>();
  std::string key;  // the record's MAC as the integrator keeps it
};

}  // namespace

TEST_F(CameraCommandsCameraTest, PassThroughsReachTheCameraAsTheirRequests) {
  const std::string k = key;
  LullabyConfig lullaby;
  lullaby.nowPlaying = "brahms.mp3";
  lullaby.loopType = LullabyConfig::kLoopSingle;
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* path;
    std::vector<std::string> expect;  // pieces of the decoded request line and body
  };
  const std::vector<Case> cases = {
      {"absolute pan/tilt", [&] { hub->camPTZCommand(k, 120, -40); }, "/config/ptz_move.cgi", {"p=120", "t=-40"}},
      {"pan/tilt step up", [&] { hub->camPTZCommand(k, 1); }, "/config/ptz_move_rel.cgi", {"p=0", "t=10"}},
      {"rename", [&] { hub->camSetUpdateName(k, "garden shed"); }, "/config/camera_info.cgi", {"name=garden shed"}},
      {"speaker", [&] { hub->camSetSpeakerStatus(k, true, 40); }, "/config/speaker.cgi", {"enable=yes", "volume=40"}},
      {"privacy on", [&] { hub->camSetPrivacyModeWithKey(k, true); }, "/config/privacy.cgi", {"enable=yes"}},
      {"card status", [&] { hub->camGetSDCardStatus(k); }, "/config/sdcard.cgi", {}},
      {"delete clips",
       [&] {
         hub->camDelSDCardContent(k, 1, "/rec", Value::array({"a.mp4", "b.mp4"}));
       },
       "/config/sdcard_delete.cgi",
       {"path=/rec", "name=a.mp4,b.mp4"}},
      {"lullaby play", [&] { hub->camPlayLullaby(k, lullaby); }, "/music/sys_music_play.cgi", {"brahms.mp3"}},
      {"lullaby stop", [&] { hub->camStopLullaby(k); }, "/music/music_stop.cgi", {}},
      {"sound level stream", [&] { hub->camStartSoundDB(1, k); }, "/dev2/dgsounddb.cgi", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = cam->requestCount(c.path);
    c.call();
    ASSERT_TRUE(waitFor([&] { return cam->requestCount(c.path) > before; }));
    const auto req = cam->http().lastRequest(c.path);
    ASSERT_TRUE(req);
    const std::string all = unescape(req->target + "&" + req->body);
    for (const auto& piece : c.expect) EXPECT_NE(all.find(piece), std::string::npos) << all;
  }
  hub->camStopSoundDB(1, k);
}

TEST_F(CameraCommandsCameraTest, AnswersComeFromTheIntegratorsRecord) {
  // The configuration dictionary is the record's own; a camera the integrator does not hold has none.
  EXPECT_TRUE(hub->camGetConfigureInfo(key).is_object());
  EXPECT_TRUE(hub->camGetConfigureInfo("B0:C5:54:00:00:99").is_null());
}

TEST_F(CameraCommandsCameraTest, UnknownCameraIsRefusedWithoutARequest) {
  const size_t before = cam->http().requestCount();
  EXPECT_FALSE(hub->camSetUpdateName("B0:C5:54:00:00:99", "garden"));
  EXPECT_FALSE(hub->camGetSDCardStatus("B0:C5:54:00:00:99"));
  EXPECT_FALSE(hub->camDelSDCardContent("B0:C5:54:00:00:99", 1, "/rec", Value::array({"a.mp4"})));
  // A known camera with a type the integrator refuses sends nothing either.
  EXPECT_FALSE(hub->camDelSDCardContent(key, 7, "/rec", Value::array({"a.mp4"})));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(cam->http().requestCount(), before);
}
