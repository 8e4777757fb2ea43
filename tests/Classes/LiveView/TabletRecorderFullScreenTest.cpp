// A recorder channel's tablet live page (mode 4) going to full screen and back, over the real hub,
// integrator and recorder client against the simulated recorder on 127.0.0.1 (the fake tunnel
// worker reports the path to it), on the virtual clock. What counts is what the recorder sees: the
// full-screen page (mode 5) asks for the channel's video itself, the channel page's own stream is
// never torn down, and the channel page takes the device's answers and the full screen's state back.
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/FullScreenBack.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_nvr.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/fakes/FakeModules.h"
#include "peers/camera/H264TestFrames.h"
#include "peers/recorder/RecorderPeer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"
#include "support/PeerWait.h"

using platform::Value;
using tessara::peers::RecorderPeer;
using namespace platform::ui;

using testsupport::waitForPeer;

namespace {

constexpr const char* kRecorder = "87654321";
constexpr const char* kPassword = "nvr-secret";

// The recorder's answers while the test signs in, as the sign-in page takes them.
struct SignInAnswers : CameraDelegate {
  std::vector<uint64_t> events;
  void onCameraDidReceiveData(const CameraResponseData& d) override { events.push_back(d.event); }
};

class TabletRecorderFullScreen : public HubTestBase {
 protected:
  void SetUp() override {
    for (const char* k : {"firsttap", "keyCountdown", "g_NVRConnectionType", "MYAPP_VIRGIN"})
      platform::UserDefaults::standard().removeObjectForKey(k);
    TessaraGlobalHandler::setIntegratorMaker([this] {
      auto f = fakes.factories();
      f.nvrController = makeNUSPNVRController;
      return TessaraServiceIntegrator::initService(f);
    });
    startHub(true);
    HubIntegratorSeam::install(nullptr);
    hub->tsi()->renewTunnelWorker();
    // One channel that plays a long H.264 scene each time it is asked for (key frames often, so a
    // second player starts soon).
    std::vector<std::string> scene;
    for (const auto& f : tessara::testing::h264TestFrames(320, 240, 150, 5)) scene.push_back(f.bytes);
    RecorderPeer::Options o;
    o.password = kPassword;
    o.cameras = {{"11", "Driveway", "1", "H264", 320, 240, scene}};
    recorder = std::make_unique<RecorderPeer>(o);
    device = tessaraDevice::initWithDict(Value{{"tessara_id", kRecorder},
                                               {"mac", "B0:C5:54:00:00:87"},
                                               {"device_model", "TN-8104"},
                                               {"online", "1"},
                                               {"auth_key", "key-nvr"},
                                               {"signal_addr", "sig-nvr.test"}});
    device->findDeviceType("NVR");
    hub->tsi()->loginResult().push_back(device);
    fakes.worker().addDevice(kRecorder, "key-nvr", "sig-nvr.test");
  }
  void TearDown() override {
    page.reset();
    advance(1);
    if (hub && hub->tsi()) {
      for (const auto& d : hub->tsi()->loginResult())
        if (d->deviceObject) d->deviceObject.disconnect();
      hub->tsi()->releaseCloudDevices(false);
    }
    device.reset();
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
    recorder.reset();
  }
  std::shared_ptr<NavigationController> content() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
  // Signs in to the recorder as its sign-in page does: the tunnel's path, then the channel list.
  void signIn() {
    hub->camSetDelegate(CameraHandler::kTypeRecorder, kRecorder, answers, Value());
    ASSERT_TRUE(hub->camNVRLogin(kRecorder, "admin", kPassword));
    ASSERT_TRUE(waitForPeer([&] { return fakes.worker().count("getTunnel") > 0; }));
    fakes.worker().reportPath(kRecorder, 3, {{"034", recorder->port()}});
    // The tunnel's report (0x20A) comes first; the channel list ends the sign-in.
    ASSERT_TRUE(waitForPeer([&] {
      return std::find(answers->events.begin(), answers->events.end(), 0x301u) != answers->events.end();
    })) << "signed in with the channel list";
  }
  // The channel page the channel list opens for the recorder's first channel.
  void openChannel() {
    const Value channel{{"korvono", kRecorder},    {"model", "Driveway"}, {"nvrCamIndex", "0"},
                        {"name", "TN-8104"},       {"online", "1"},       {"feature", Value::array()},
                        {"device_feature", Value::array()}};
    page = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", channel, IPCamLiveVC::kModeRecorderChannel, 0, true, 60, 60);
    content()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
  }

  tessara::fakes::FakeModules fakes;
  std::unique_ptr<RecorderPeer> recorder;
  std::shared_ptr<tessaraDevice> device;
  std::shared_ptr<SignInAnswers> answers = std::make_shared<SignInAnswers>();
  std::shared_ptr<IPCamLiveVC> page;
};

TEST_F(TabletRecorderFullScreen, AChannelsFullScreenPageStreamsItselfAndHandsItsStateBack) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  openChannel();
  ASSERT_EQ(page->mode(), IPCamLiveVC::kModeRecorderChannel);
  ASSERT_TRUE(page->navigationItem().leftBarButtonItem());
  EXPECT_EQ(page->navigationItem().leftBarButtonItem()->title(), platform::localizedString("UI_BTN_NAVIBACK"));
  ASSERT_TRUE(waitForPeer([&] { return recorder->count("PLAY") == 1 && page->framesShown() > 0; }))
      << "plays " << recorder->count("PLAY") << ", frames " << page->framesShown();
  const size_t teardowns = recorder->count("TEARDOWN");

  page->ptzButtonFullScreenClick(page->_ptzButtonFullScreen.get());
  auto full = page->fullScreenPage();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->mode(), IPCamLiveVC::kModeRecorderFullScreen);
  EXPECT_TRUE(full->startStreamFlag()) << "a recorder's full screen asks for its channel itself";
  EXPECT_FALSE(page->startStreamFlag());
  // The full-screen page asks the recorder for the channel and shows what it sends.
  ASSERT_TRUE(waitForPeer([&] {
    return recorder->count("PLAY") == 2 && full->framesShown() > 0 &&
           hub->getExistedCamDelegate(kRecorder) == std::static_pointer_cast<CameraDelegate>(full);
  })) << "plays " << recorder->count("PLAY") << ", frames " << full->framesShown();
  EXPECT_TRUE(page->isStreaming()) << "the channel page was not stopped";
  EXPECT_FALSE(page->camTimerRunning()) << "its tick waits while it is covered";

  // Back: the channel page takes the state and the device's answers back; nothing is asked again.
  full->setLeftRelayTime(37);
  full->setZoomLevel(3);
  full->_IR_Status = 3;
  platform::ui::testing::Driver d(window);
  ASSERT_NO_FATAL_FAILURE(livetests::tapFullScreenBack(d, full));
  ASSERT_TRUE(waitForPeer([&] {
    return !page->fullScreenPage() && !full->view()->window() &&
           hub->getExistedCamDelegate(kRecorder) == std::static_pointer_cast<CameraDelegate>(page);
  })) << "the channel page registered again";
  EXPECT_EQ(page->getLeftRelayTime(), 37);
  EXPECT_EQ(page->zoomLevel(), 3);
  EXPECT_EQ(page->_IR_Status, 3);
  EXPECT_TRUE(page->camTimerRunning());
  EXPECT_TRUE(page->isStreaming());
  // The simulated recorder ends a channel's stream after a fixed number of pictures; on a slow
  // machine that end can come while the full screen shows, and the channel page then asks once more.
  EXPECT_LE(recorder->count("PLAY"), 3u) << "the channel page asked at most for its ended stream again";
  EXPECT_EQ(recorder->count("TEARDOWN"), teardowns) << "no stream of the channel was torn down by going back";
  EXPECT_FALSE(page->view()->isHidden());
}

}  // namespace
