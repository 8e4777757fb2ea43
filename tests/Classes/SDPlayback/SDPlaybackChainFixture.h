#pragma once
// The tablet SD-card page chain on the real hub and integrator against the simulated camera's card
// on 127.0.0.1: a local camera addressed by its MAC under "korvono", as the local list opens it.
// The camera's answers travel controller → integrator → hub → page; the waits run on the virtual
// clock.
#include <ctime>
#include <functional>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/SDPlayback/SDPlaybackLayouts.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "Classes/SDPlayback/SDPlayback_FirstLevelVC.h"
#include "Classes/SDPlayback/SDPlayback_SecondLevelVC.h"
#include "Classes/SDPlayback/SDPlayback_Setting_IfFullVC.h"
#include "Classes/SDPlayback/SDPlayback_SpaceVC.h"
#include "Classes/SDPlayback/SDPlayback_ThirdLevelVC.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/testing/Driver.h"

namespace sdplayback_test {

using platform::Value;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;
using tessara::peers::HttpPeer;
using namespace platform::ui;

inline constexpr const char* kMac = "B0:C5:54:AA:BB:E1";
inline constexpr const char* kPassword = "cam-secret";

using platform::L;

class SDPlaybackChain : public HubTestBase {
 protected:
  // The chain is the tablet's; the phone's recording list runs the same fixture on a phone.
  virtual bool onTablet() const { return true; }
  void SetUp() override {
    startHub(onTablet());
    registerSDPlaybackPages();
    SDPlayback_RootFormVC::setSharedIsSettingMode(false);
    CameraSettingsPeer::Card card;
    card.tree["20261213"]["09"] = {"a.mp4"};
    card.tree["20261213"]["23"] = {"b.mp4"};
    card.tree["20261212"]["18"] = {"c.mp4"};
    startCamera(kPassword, card);
    currentDeviceTitle = "Porch";
    nav = tessaraBaseNavigationController::create(std::make_shared<ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    driver = std::make_unique<platform::ui::testing::Driver>(window);
  }
  // The local camera of the MAC with its account and card, in place of any earlier one.
  void startCamera(const std::string& password, const CameraSettingsPeer::Card& card,
                   std::vector<std::string> features = {"SDCARD"}) {
    stopCamera();
    cameraPassword = password;
    camera = std::make_unique<CameraPeer>(
        CameraPeer::Options{.family = "TAVRA", .password = password, .extraFeatures = std::move(features)});
    settings = std::make_unique<CameraSettingsPeer>(*camera);
    settings->setCard(card);
    device = tessaraDevice::initWithDict(Value{{"mac", kMac}, {"device_model", "TC-2100"}});
    device->findDeviceType("CAMERA");
    device->connectionType = 1;
    hub->tsi()->localDevice().push_back(device);
    Value info = camera->connInfo();
    info.erase("HTTPS");
    // The integrator is the controller's delegate, as for every camera it opens itself.
    device->deviceObject = tessaraCameraController::initWithDelegate(
        std::weak_ptr<tessaraCameraControllerDelegate>(hub->tsi()), info, device->tmp_Dic, device->tessara_no);
    ASSERT_TRUE(device->deviceObject.camera());
  }
  void stopCamera() {
    if (device && device->deviceObject) device->deviceObject.disconnect();
    if (hub) hub->tsi()->localDevice().clear();
    device.reset();
    settings.reset();
    camera.reset();
  }
  void TearDown() override {
    driver.reset();
    // The pages go first, with the thumbnail loads and player downloads they started ending on
    // the loop, before the camera and the hub do.
    if (nav) nav->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(200));
    nav.reset();
    stopCamera();
    SDPlayback_RootFormVC::setSharedIsSettingMode(false);
    currentDeviceTitle.clear();
    HubTestBase::TearDown();
  }
  // Socket work in real time, the pages' and the hub's timers on the virtual clock in small steps.
  // The same over a longer virtual time (the camera's re-read after a write comes seconds later).
  static bool waitLong(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    for (int step = 0; step < 300; ++step) {
      if (loop.runUntil(pred, std::chrono::milliseconds(20))) return true;
      loop.advanceSeconds(0.1);
    }
    return pred();
  }
  // Over minutes of virtual time (a format the card takes long over), in half-second steps. The
  // pages follow a format by reading the card's status every two seconds, each read under a guard
  // (at least 20 s) and the connection's time-out on the virtual clock, while the reads travel in
  // real time. So the clock moves on freely only until the next read is due; then it waits for the
  // camera to get that read, and a read that is merely slow on a busy machine never outlasts its
  // guard.
  bool waitMinutes(const std::function<bool()>& pred, double seconds = 180) {
    constexpr double kReadDue = 2.5, kGuardNear = 10;
    auto& loop = platform::RunLoop::main();
    int reads = settings->statusReads();
    double since = 0;  // virtual seconds since the camera last got a read
    auto readCame = [&] {
      if (settings->statusReads() == reads) return false;
      reads = settings->statusReads();
      since = 0;
      return true;
    };
    for (double t = 0; t < seconds; t += 0.5) {
      if (loop.runUntil(pred, std::chrono::milliseconds(20))) return true;
      readCame();
      if (since >= kReadDue) {
        // A second of real time for a read that is due, ten when its guard would come near.
        const auto patience = since >= kGuardNear ? std::chrono::seconds(10) : std::chrono::seconds(1);
        loop.runUntil([&] { return pred() || settings->statusReads() != reads; }, patience);
        if (pred()) return true;
        // None came in all that time: nothing reads the card any more, the clock runs freely.
        if (!readCame() && since >= kGuardNear) since = -1e9;
      }
      loop.advanceSeconds(0.5);
      since += 0.5;
    }
    return pred();
  }
  static bool waitFor(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    for (int step = 0; step < 400; ++step) {
      if (loop.runUntil(pred, std::chrono::milliseconds(25))) return true;
      loop.advanceSeconds(0.01);
    }
    return pred();
  }
  Value localDevice() const { return Value{{"korvono", kMac}, {"password", cameraPassword}}; }
  std::shared_ptr<SDPlayback_FirstLevelVC> openDays() {
    auto page = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(HubPages::make("SDPlayback_FirstLevelVC"));
    page->setPageArguments(Value{{"nibName", "SDPlayback_FirstLevelVC_Normal_iPad"}, {"infoDict", localDevice()}});
    nav->pushViewController(page, false);
    // Read before the loop runs: the camera may answer within the run below, which ends the wait.
    timedWhenOpened = page->timerRunning();
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  bool timedWhenOpened = false;  // the days page started its answer timer as it opened
  // Laid out after its answers: no wait, no layout waiting.
  static bool settled(const SDPlayback_RootFormVC& p, const std::string& layout) {
    return !p.isWaiting() && p.nowXIBName() == layout && p.waitingLayout() == SDPlayback_RootFormVC::kLayoutNone;
  }
  std::vector<std::string> rowTexts(const SDPlayback_RootFormVC& p, int64_t section) {
    std::vector<std::string> out;
    auto t = p.m_table;
    for (int64_t r = 0; t && r < t->numberOfRowsInSection(section); ++r)
      out.push_back(t->cellForRowAtIndexPath({section, r})->textLabel()->text());
    return out;
  }
  // Requests of a path that carried the account (a challenged first try is logged too).
  size_t asked(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : camera->http().requests())
      if (r.path == path && r.authorized) ++n;
    return n;
  }
  std::shared_ptr<Button> button(const std::string& id) {
    return std::dynamic_pointer_cast<Button>(driver->findByTestId(id));
  }

  std::string cameraPassword = kPassword;
  std::unique_ptr<CameraPeer> camera;
  std::unique_ptr<CameraSettingsPeer> settings;
  std::shared_ptr<tessaraDevice> device;
  std::shared_ptr<tessaraBaseNavigationController> nav;
  std::unique_ptr<platform::ui::testing::Driver> driver;
};

}  // namespace sdplayback_test
