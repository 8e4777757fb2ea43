// The tablet live page over the real hub against the simulated home network (cloud, signalling,
// the camera behind its relay), as the lists and the multi view make it: relayed video and its
// count-down down to the stop at the camera, the privacy state asked before every start so a
// camera in privacy mode never streams, a full-screen page that takes over without a request, and
// a tile's snapshot decoded onto it.
#include "Classes/Core/AppGlobals.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/PrivacyView.h"
#include "DeviceListHome.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "support/PeerWait.h"

using namespace devicetests;
using platform::Value;
using namespace platform::ui;

using testsupport::waitForPeer;

namespace {

constexpr const char* kMjpegVideoPath = "/video/mjpg.cgi";

class TabletLiveHome : public DeviceListHome {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startHub(true)); }
  void TearDown() override {
    home()->cameraSettings().set("/config/privacy.cgi", "enable", "no");
    DeviceListHome::TearDown();
  }
  Value camera() const { return *hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA")); }
  std::shared_ptr<NavigationController> content() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
  std::shared_ptr<IPCamLiveVC> open(const Value& info, int64_t mode, bool start, int64_t left) {
    const char* nib = mode == 3 ? "IPCamLiveVC_Simple_iPad"
                      : mode == 2 ? "IPCamLiveVC_Fullscreen_iPad"
                                  : "IPCamLiveVC_Standard_iPad";
    auto page = IPCamLiveVC::create(nib, info, mode, 0, start, 300, left);
    content()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  static size_t videoRequests() { return home()->camera().requestCount(kMjpegVideoPath); }
  static size_t privacyReads() { return home()->camera().requestCount("/config/privacy.cgi"); }
  static int videoStreams() { return home()->camera().openStreams() - home()->camera().openNotifyStreams(); }
  // The camera in privacy mode, and the hub's list and the page's dictionary saying it has one.
  Value privacyCamera() {
    home()->cameraSettings().set("/config/privacy.cgi", "enable", "yes");
    Value* d = hub->remoteDevice()->dictionaryAt(cloudIndexOfGroup("CAMERA"));
    for (const char* list : {"device_feature", "feature"}) {
      if (!(*d)[list].is_array()) (*d)[list] = Value::array();
      (*d)[list].push_back("PRIVACY");
    }
    return *d;
  }
};

TEST_F(TabletLiveHome, RelayedVideoCountsDownAndStopsAtTheCameraAtZero) {
  auto page = open(camera(), 1, true, 62);
  ASSERT_TRUE(waitFor([&] { return page->framesShown() > 0; }));
  EXPECT_EQ(page->lastConnType(), 3) << "the demo camera is reached through its relay";
  EXPECT_EQ(page->frameWidth(), platform::intValue(demo()["camera"]["frame_width"]));
  EXPECT_EQ(currentDeviceTitle, platform::stringValue(camera(), "name"));
  // Relayed video shows: the budget goes down a second per tick of the page's clock.
  platform::RunLoop::main().advanceSeconds(2.0);
  EXPECT_EQ(page->getLeftRelayTime(), 60);
  EXPECT_FALSE(page->_ptzLabelRelayTimeout->isHidden());
  page->setLeftRelayTime(2);
  platform::RunLoop::main().advanceSeconds(2.0);
  ASSERT_EQ(page->getLeftRelayTime(), 0);
  EXPECT_FALSE(page->_ptzButtonRelayResume->isHidden()) << "the resume button shows at 0";
  EXPECT_EQ(driver->alertTag(), IPCamLiveVC::kTagRelayExpired);
  EXPECT_TRUE(waitFor([&] { return videoStreams() == 0; })) << "the video stream to the camera closed";
  resetPresenter();
  content()->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
}

TEST_F(TabletLiveHome, PrivacyCameraShowsTheCoverAndIsAskedForNoVideoFromEveryStart) {
  // The page opens right after the sign-in, often before the camera's path details have come in:
  // its privacy read waits for them, as a start does.
  const Value info = privacyCamera();
  const size_t before = videoRequests();
  // Beside the list: the camera is asked for its privacy state and the cover follows its answer.
  size_t reads = privacyReads();
  auto page = open(info, 1, true, 300);
  ASSERT_TRUE(waitForPeer([&] { return privacyReads() > reads; }));
  ASSERT_TRUE(waitForPeer([&] { return page->privacyCoverShown(); }));
  // A retry through startStream, as the alert answers and the multi view start.
  page->showPrivacyCover(false);
  reads = privacyReads();
  page->startStream();
  ASSERT_TRUE(waitForPeer([&] { return privacyReads() > reads; }));
  ASSERT_TRUE(waitForPeer([&] { return page->privacyCoverShown(); }));
  content()->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  // A multi-view tile, started as the multi view does.
  auto tile = IPCamLiveVC::create("IPCamLiveVC_Simple_iPad", info, 3, 0, false, 300, 300);
  tile->view();
  reads = privacyReads();
  tile->startStream();
  ASSERT_TRUE(waitForPeer([&] { return privacyReads() > reads; }));
  ASSERT_TRUE(waitForPeer([&] { return tile->privacyCoverShown(); }));
  EXPECT_EQ(tile->framesShown(), 0u);
  EXPECT_EQ(videoRequests(), before) << "the camera was asked for no video";
  tile->forceCloseTunnel();
}

TEST_F(TabletLiveHome, FullScreenPageTakesOverWithoutARequestAndTileShowsItsSnapshot) {
  auto page = open(camera(), 1, true, 300);
  ASSERT_TRUE(waitFor([&] { return page->framesShown() > 0; }));
  const size_t requests = videoRequests();
  // The full-screen page registers and shows the running stream; it sends no start.
  page->setToFullScreenFlag(true);
  auto full = IPCamLiveVC::create("IPCamLiveVC_Fullscreen_iPad", camera(), 2, page->lastConnType(), false, 300,
                                  page->getLeftRelayTime());
  content()->pushViewController(full, false);
  ASSERT_TRUE(waitFor([&] { return full->framesShown() > 0 || hub->getExistedCamDelegate(full->deviceKey()) == full; }));
  EXPECT_EQ(hub->getExistedCamDelegate(full->deviceKey()), full);
  EXPECT_EQ(videoRequests(), requests);
  EXPECT_GT(videoStreams(), 0) << "leaving for full screen keeps the stream";
  content()->popViewControllerAnimated(false);
  // Back from full screen, the page leaves for the list: its stream ends at the camera (a tile's
  // snapshot shows only while no live video reaches it).
  page->setToFullScreenFlag(false);
  content()->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(waitFor([&] { return videoStreams() == 0; }));

  // A tile whose path is known: its snapshot, decoded onto it.
  home()->camera().setSnapshot(tessara::peers::camera::makeJpeg(160, 120, 3));
  auto tile = IPCamLiveVC::create("IPCamLiveVC_Simple_iPad", camera(), 3, 3, false, 300, 300);
  tile->view();
  tile->startSnapshot();
  ASSERT_TRUE(waitFor([&] { return tile->snapshotsShown() > 0; }));
  EXPECT_EQ(tile->frameWidth(), 160);
  ASSERT_TRUE(tile->_liveImage->image());
  EXPECT_EQ(tile->_liveImage->image()->pixelWidth(), 160);
  tile->stopSnapshot();
  tile->forceCloseTunnel();
}

}  // namespace
