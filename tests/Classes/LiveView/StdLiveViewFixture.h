#pragma once
// The phone live panel's test fixture: the real hub on the virtual clock, panels in the window
// for a device record, and a simulated camera on 127.0.0.1 added as a local device (pan/tilt
// firmware), streaming drawn MJPEG frames.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/LiveView/StdLiveView.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"

namespace stdlive_testing {

using platform::Value;
using namespace platform::ui;
namespace cam = tessara::peers::camera;

constexpr const char* kMac = "B0:C5:54:12:34:56";

struct RecordingPage : SubMenuAppearenceDelegate {
  int willAppear = 0, didDisappear = 0;
  void subMenuWillAppear() override { ++willAppear; }
  void subMenuDidDisappear() override { ++didDisappear; }
};

class StdLiveViewFixture : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(false);
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"pt_tutorial", "pt_pan_direction", "pt_ui_mode", "mute", "resolution"})
      d.removeObjectForKey(k);
  }
  void TearDown() override {
    if (device_ && device_->deviceObject) device_->deviceObject.disconnect();
    device_.reset();
    for (const auto& p : panels_) p->removeFromSuperview();
    panels_.clear();
    for (const auto& d : hub->tsi()->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    HubTestBase::TearDown();
  }
  static void setScreen(double height) {
    Application::shared().setScreenSize({320, height});
  }
  // A panel in the window, over everything else, for the device record.
  std::shared_ptr<StdLiveView> panelFor(Value device, bool local = true) {
    auto p = StdLiveView::initWithFrame(Rect{0, 0, 320, StdLiveView::screenHeight()}, device, local);
    window->addSubview(p);
    panels_.push_back(p);
    return p;
  }
  static Value camera(std::vector<std::string> deviceFeatures, Value extra = Value::object()) {
    Value d{{"mac", kMac}, {"korvono", "10000001"}, {"name", "Desk"}, {"model", "TC-2100"}, {"group", "CAMERA"}};
    d["device_feature"] = Value(deviceFeatures);
    d["feature"] = Value(deviceFeatures);
    for (auto& [k, v] : extra.items()) d[k] = v;
    return d;
  }
  // A bound only for a failing test: connecting a camera with its configuration reads takes
  // several seconds under the sanitizers on two busy cores, so ten were once not enough.
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(30));
  }
  // The camera's live page pushed as its list row opens it, the loop run until idle.
  std::shared_ptr<StandardLiveViewController> pushDeskLivePage() {
    auto page = std::make_shared<StandardLiveViewController>();
    page->setPageArguments(Value{{"tessaraDevice", {{"mac", kMac}, {"name", "Desk"}, {"group", "CAMERA"}}}});
    hub->mainNavigationController()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  // The simulated camera on 127.0.0.1, added as a local device of the integrator.
  std::unique_ptr<tessara::peers::CameraPeer> startCamera() {
    TessaraServiceIntegrator::FeatureQueries q;
    q.modelGroup = [](const std::string&) -> std::optional<std::string> { return "CAMERA"; };
    q.deviceConfig = [](uint64_t kind, const std::string&, const std::string&, const std::string&) {
      return kind == 1 ? Value::array({304, 12}) : Value::array();
    };
    q.featureArray = [](const Value& codes, const std::string&, int64_t, const std::string&) {
      Value out = Value::array();
      for (const auto& c : codes) {
        if (platform::intValue(c) == 304) out.push_back("GANTO");
        if (platform::intValue(c) == 12) out.push_back("PTZ");
      }
      return out;
    };
    hub->tsi()->setFeatureQueries(q);
    auto peer = std::make_unique<tessara::peers::CameraPeer>(tessara::peers::CameraPeer::Options{.family = "GANTO"});
    peer->setStreamInfo(
        "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
        "vprofileres1=640x480\r\n");
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(cam::makeJpeg(64, 48, i));
    peer->setJpegFrames(frames, 0);
    peer->setFrameInterval(std::chrono::milliseconds(15));
    EXPECT_TRUE(hub->tsi()->camAddDelLocalDevice(true, hub->cameraHandler(), kMac, "TC-2100", "127.0.0.1",
                                                 peer->http().port(), peer->https().port(), "cam-secret"));
    return peer;
  }
  // A simulated camera with its settings side behind the hub's camera road, local by MAC (no
  // stream).
  void startSettingsCamera(std::vector<std::string> features = {"PTZ", "IR", "WLED", "FISHEYE", "MUSIC", "SDCARD"}) {
    cam_ = std::make_unique<tessara::peers::CameraPeer>(
        tessara::peers::CameraPeer::Options{.family = "TAVRA", .extraFeatures = std::move(features)});
    settings_ = std::make_unique<tessara::peers::CameraSettingsPeer>(*cam_);
    device_ = tessaraDevice::initWithDict(Value{{"mac", kMac}, {"device_model", "TC-2100"}});
    device_->findDeviceType("CAMERA");
    device_->connectionType = 1;
    hub->tsi()->localDevice().push_back(device_);
    Value info = cam_->connInfo();
    info.erase("HTTPS");
    device_->deviceObject =
        tessaraCameraController::initWithDelegate(rec_, info, device_->tmp_Dic, device_->tessara_no);
    ASSERT_TRUE(device_->deviceObject.camera());
  }

  std::vector<std::shared_ptr<StdLiveView>> panels_;
  std::unique_ptr<tessara::peers::CameraPeer> cam_;
  std::unique_ptr<tessara::peers::CameraSettingsPeer> settings_;
  std::shared_ptr<tessara::peers::CameraControllerRecorder> rec_ =
      std::make_shared<tessara::peers::CameraControllerRecorder>();
  std::shared_ptr<tessaraDevice> device_;
};

}  // namespace stdlive_testing
