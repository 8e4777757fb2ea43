// The tablet live page over the real hub and integrator against the simulated home network, on the
// virtual clock: a multi-view tile (mode 3) going to full screen and back, what the demo camera sees
// meanwhile and what the tile takes back; and the firmware offer's two answers, one reaching the
// cloud's upgrade request, the other starting the camera's video.
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Devices/DeviceListHome.h"
#include "Classes/LiveView/AnalyticsCapture.h"
#include "Classes/LiveView/FullScreenBack.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "peers/camera/CameraPeer.h"
#include "peers/cloud/CloudRestPeer.h"
#include "platform/ui/ApplicationDelegate.h"
#include "support/PeerWait.h"

using namespace devicetests;
using platform::Value;
using namespace platform::ui;

using testsupport::waitForPeer;

namespace {

constexpr const char* kVideoPath = "/video/mjpg.cgi";
constexpr const char* kUpgradePath = "/me/device/fw_upgrade";

class TabletLiveHome : public DeviceListHome {
 protected:
  void SetUp() override {
    for (const char* k : {"firsttap", "promote_gen2"}) platform::UserDefaults::standard().removeObjectForKey(k);
    platform::app::setInfo("RunExe", "plus");
    ASSERT_NO_FATAL_FAILURE(startHub(true));
    registerLiveViewPages();
    app_ = tessaraLiteAppDelegate::create();
  }
  void TearDown() override {
    if (multi_) {
      if (multi_->parentViewController()) multi_->removeFromParentViewController();
      multi_->view()->removeFromSuperview();
      multi_.reset();
    }
    if (auto c = content()) c->popToRootViewControllerAnimated(false);
    waitForPeer([] { return cameraStreams() == 0; });
    resetPresenter();
    platform::ui::lifecycle::setDelegate(nullptr);
    app_.reset();
    DeviceListHome::TearDown();
    platform::app::setInfo("RunExe", "lite");
  }
  std::shared_ptr<NavigationController> content() const {
    auto root = hub ? hub->mainRootController() : nullptr;
    return root ? root->splitViewController()->contentNavController() : nullptr;
  }
  Value demoCamera(Value extra = Value::object()) const {
    Value d = *hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA"));
    for (auto& [k, v] : extra.items()) d[k] = v;
    return d;
  }
  // Live video streams the demo camera sends now (its status stream not counted).
  static int cameraStreams() { return home()->camera().openStreams() - home()->camera().openNotifyStreams(); }
  static size_t videoRequests() { return home()->camera().requestCount(kVideoPath); }

  std::shared_ptr<tessaraLiteAppDelegate> app_;
  std::shared_ptr<IPCamMultiViewVC> multi_;
};

// A tile's full screen: the tile keeps its stream, the full-screen page asks the camera for nothing
// and takes the stream over; back, the tile holds the full screen's relay time, zoom and night view
// and takes the camera's answers again.
TEST_F(TabletLiveHome, ATilesFullScreenTakesItsStreamOverAndHandsItsStateBack) {
  const Value camera = demoCamera();
  multi_ = std::make_shared<IPCamMultiViewVC>();
  multi_->setPageArguments(Value{{"nibName", "IPCamMultiViewVC_iPad"},
                                 {"withArray", Value::array({camera})},
                                 {"startID", camera["korvono"]},
                                 {"InitRelayTime", 300},
                                 {"LeftRelayTime", 300}});
  auto root = hub->mainRootController();
  std::shared_ptr<ViewController> split = root->splitViewController();
  root->addChildViewController(multi_);
  root->transitionFromViewController(split, multi_, 0, TransitionNone, {}, {});
  platform::RunLoop::main().runUntilIdle();
  window->layoutIfNeeded();
  ASSERT_EQ(multi_->tiles().size(), 1u);
  const auto tile = multi_->tiles()[0];
  ASSERT_EQ(tile->mode(), IPCamLiveVC::kModeTile);
  ASSERT_TRUE(waitForPeer([&] { return tile->framesShown() > 0 && cameraStreams() == 1; }))
      << "frames " << tile->framesShown() << ", streams " << cameraStreams();
  const size_t requests = videoRequests();

  // The double tap on the tile's picture.
  ASSERT_TRUE(driver->doubleTap(tile->_liveImage)) << driver->lastError();
  auto full = tile->fullScreenPage();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->mode(), IPCamLiveVC::kModeFullScreen);
  EXPECT_FALSE(full->startStreamFlag());
  EXPECT_TRUE(tile->isMultiViewFocus());
  ASSERT_TRUE(waitForPeer([&] {
    return full->framesShown() > 2 && hub->getExistedCamDelegate(tile->deviceKey()) == full;
  })) << "the running stream reaches the full-screen page";
  // Frames with no new video request: the tile's stream went on, nothing stopped it.
  EXPECT_EQ(videoRequests(), requests) << "the full-screen page asked the camera for no video";
  EXPECT_GE(cameraStreams(), 1);
  EXPECT_TRUE(tile->isStreaming());

  full->setLeftRelayTime(77);
  full->setZoomLevel(2);
  full->_IR_Status = 2;
  full->fullScreenBackButtonClick(nullptr);
  ASSERT_TRUE(waitForPeer([&] { return !tile->fullScreenPage() && !full->view()->window(); }));
  EXPECT_LE(tile->getLeftRelayTime(), 77) << "the full screen's time left, not the tile's";
  EXPECT_GE(tile->getLeftRelayTime(), 60);
  EXPECT_EQ(tile->zoomLevel(), 2);
  EXPECT_EQ(tile->_liveScrollView->zoomScale(), 2) << "the picture shows the full screen's zoom";
  EXPECT_EQ(tile->_IR_Status, 2);
  // The multi view starts its shown tiles over; the tile takes the camera's answers and frames again.
  const size_t frames = tile->framesShown();
  ASSERT_TRUE(waitForPeer([&] {
    return hub->getExistedCamDelegate(tile->deviceKey()) == tile && tile->framesShown() > frames;
  })) << "the tile registered again";
}

// The analytics client hears which camera's live page was entered (beside the list and in full
// screen) and, when the page beside the list is left, the pan/tilt control style ("1" swiping, "2"
// the direction pad) and the resolution in use. Going to full screen and back leaves nothing.
TEST_F(TabletLiveHome, TheLivePagesTellTheAnalyticsWhatWasEnteredAndLeft) {
  using livetests::AnalyticsRow;
  const Value camera = demoCamera(Value{{"hw_ver", "C1"}});
  const std::string model = platform::stringValue(camera, "model"), number = platform::stringValue(camera, "korvono");
  struct Case {
    int64_t ptUIMode;
    const char* ptLabel;
  } cases[] = {{0, "1"}, {1, "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ptLabel);
    livetests::AnalyticsCapture analytics;
    platform::UserDefaults::standard().setObject("pt_ui_mode", c.ptUIMode);
    auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", camera, IPCamLiveVC::kModePage, 0, true, 300, 300);
    content()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(analytics.take(), (std::vector<AnalyticsRow>{
                                    {"Liveview", "Enter_Liveview", "Enter_Liveview, " + model + ", C1, " + number, 1}}));
    ASSERT_TRUE(waitForPeer([&] { return page->framesShown() > 0 && page->_ptzButtonFullScreen->isEnabled(); }));

    ASSERT_TRUE(driver->tap(page->_ptzButtonFullScreen)) << driver->lastError();
    platform::RunLoop::main().runUntilIdle();
    auto full = page->fullScreenPage();
    ASSERT_TRUE(full);
    EXPECT_EQ(analytics.take(),
              (std::vector<AnalyticsRow>{{"Full_Screen_Liveview", "Enter_Full_Screen_Liveview",
                                          "Enter_Full_Screen_Liveview, " + model + ", C1, " + number, 1}}));
    ASSERT_NO_FATAL_FAILURE(livetests::tapFullScreenBack(*driver, full));
    ASSERT_TRUE(waitForPeer([&] { return !page->fullScreenPage() && !full->view()->window(); }));
    EXPECT_TRUE(analytics.take().empty()) << "neither page stopped the stream";

    content()->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
    const std::string resolution = platform::UserDefaults::standard().stringForKey("resolution");
    EXPECT_EQ(analytics.take(),
              (std::vector<AnalyticsRow>{{"Liveview", "PT_Control", c.ptLabel, 1},
                                         {"Liveview", "Resolution_Type", resolution + ", " + model + ", C1", 1}}));
    ASSERT_TRUE(waitForPeer([] { return cameraStreams() == 0; }));
  }
  platform::UserDefaults::standard().removeObjectForKey("pt_ui_mode");
}

// The firmware offer (2311) when the page opens a camera whose firmware lags: "Upgrade" reaches
// the cloud's upgrade request for that camera and leaves the page without streaming; the other
// button starts the camera's video and asks the cloud for nothing.
TEST_F(TabletLiveHome, TheFirmwareOffersAnswersReachTheCloudOrStartTheVideo) {
  auto& cloud = home()->cloud();
  const Value camera = demoCamera(Value{{"fw_uptodate", "0"}});
  const std::string number = platform::stringValue(camera, "korvono");
  for (const bool upgrade : {false, true}) {
    SCOPED_TRACE(upgrade ? "upgrade" : "not now");
    platform::UserDefaults::standard().removeObjectForKey("firsttap");
    resetPresenter();
    const size_t asked = cloud.requestCount(kUpgradePath);
    const size_t requests = videoRequests();
    auto page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", camera, IPCamLiveVC::kModePage, 0, true, 300, 300);
    content()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(waitForPeer([&] { return driver->hasAlert(); }));
    EXPECT_EQ(driver->alertTag(), IPCamLiveVC::kTagFirmware);
    EXPECT_EQ(driver->alertMessage(), platform::localizedString("NEW_FW_AVAILABLE"));
    EXPECT_FALSE(page->isStreaming()) << "nothing is asked while the offer is open";
    const auto buttons = driver->alertButtons();
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(driver->answerAlert(upgrade ? buttons.back() : buttons.front())) << driver->lastError();
    if (upgrade) {
      ASSERT_TRUE(waitForPeer([&] { return cloud.requestCount(kUpgradePath) > asked; }));
      std::optional<tessara::peers::HttpPeerRequest> request;
      for (const auto& r : cloud.requests())
        if (r.path == kUpgradePath) request = r;
      ASSERT_TRUE(request);
      EXPECT_EQ(request->method, "POST");
      EXPECT_NE(request->body.find(number), std::string::npos) << request->body;
      EXPECT_TRUE(waitForPeer([&] { return content()->topViewController() != page; })) << "the page was left";
      EXPECT_EQ(page->framesShown(), 0u);
      EXPECT_EQ(videoRequests(), requests);
    } else {
      ASSERT_TRUE(waitForPeer([&] { return page->framesShown() > 0; })) << "the video starts";
      EXPECT_EQ(cloud.requestCount(kUpgradePath), asked);
      content()->popToRootViewControllerAnimated(false);
      ASSERT_TRUE(waitForPeer([] { return cameraStreams() == 0; }));
    }
    EXPECT_TRUE(cloud.violations().empty()) << cloud.violations().front();
  }
}

}  // namespace
