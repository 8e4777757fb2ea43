// The live pages the device lists open, over the real hub and integrator on the virtual clock: the
// phone live page shows frames of a simulated camera on 127.0.0.1 and stops when it leaves; what
// each page registers under; the tablet page's page bar and relay times; the multi view's return.
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"

using platform::Value;
using namespace platform::ui;
namespace cam = tessara::peers::camera;

namespace {

// Written with colons because the page tells devices apart by that form: in
// WhatEachPageRegistersUnder this MAC gives type 1 even beside a number, while "b0c554000001"
// beside the same number gives type 2.
constexpr const char* kLiveMac = "B0:C5:54:12:34:56";

// A list that serves the page bar and hears the multi view's return.
struct RecordingList : PageCTLDelegate, IPCamMultiViewVCDelegate {
  std::vector<std::string> calls;
  std::string backNumber;
  // Stays -1 until onBackFromMultiView is called, so a return that never came differs from one
  // that hands back 0 seconds.
  int64_t backSeconds = -1;
  void setSegmentEnable(bool enable, int64_t page, ViewController&) override {
    // std::to_string turns the bool into 1 or 0, so "setSegmentEnable:0,8" would read as disabled
    // for page 8.
    calls.push_back("setSegmentEnable:" + std::to_string(enable) + "," + std::to_string(page));
  }
  void jumpToPage(int64_t page, bool, ViewController&) override {
    calls.push_back("jumpToPage:" + std::to_string(page));
  }
  void onBackFromMultiView(ViewController&, const std::string& number, int64_t seconds) override {
    backNumber = number;
    backSeconds = seconds;
    // The two fields above hold just the latest return, so this count is what reveals a second
    // one.
    ++backs;
  }
  int backs = 0;
};

class LivePagesTest : public HubTestBase {
 protected:
  void SetUp() override { startHub(false); }
  // Disconnect before clearing: an emptied list would leave the loop nothing to disconnect. The
  // hub is still used here, so the base's TearDown comes last. An entry without a deviceObject is
  // skipped.
  void TearDown() override {
    for (const auto& d : hub->tsi()->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    HubTestBase::TearDown();
  }
  // Answers the integrator's feature lookups from fixed values, so a local camera resolves to the
  // same family the peer is built with. The chain is group "CAMERA", then code 304 for kind 1,
  // then the feature "GANTO".
  void useCameraFamily() {
    TessaraServiceIntegrator::FeatureQueries q;
    q.modelGroup = [](const std::string&) -> std::optional<std::string> { return "CAMERA"; };
    q.deviceConfig = [](uint64_t kind, const std::string&, const std::string&, const std::string&) {
      return kind == 1 ? Value::array({304}) : Value::array();
    };
    // Keeps one feature per code 304 and drops other codes: [304] gives ["GANTO"], and the empty
    // array returned for the other kinds gives an empty array.
    q.featureArray = [](const Value& codes, const std::string&, int64_t, const std::string&) {
      Value out = Value::array();
      for (const auto& c : codes)
        if (platform::intValue(c) == 304) out.push_back("GANTO");
      return out;
    };
    hub->tsi()->setFeatureQueries(q);
  }
  // Runs the main loop until the predicate holds, for at most ten seconds. Callers wrap the result
  // in ASSERT_TRUE or EXPECT_TRUE, so a frame or a closing stream that never comes fails the test
  // instead of hanging it.
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
};

TEST_F(LivePagesTest, PhoneLivePageShowsTheCamerasFramesAndStopsWhenItLeaves) {
  useCameraFamily();
  tessara::peers::CameraPeer peer{{.family = "GANTO"}};
  peer.setStreamInfo(
      "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
      "vprofileres1=640x360\r\n");
  // The pictures are 64x36 while the stream info announces 640x360, so the size checks below show
  // that the page reports the size of the picture that arrived, not the announced one.
  std::vector<std::string> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(cam::makeJpeg(64, 36, i));
  peer.setJpegFrames(frames, 0);
  peer.setFrameInterval(std::chrono::milliseconds(15));
  // The page arguments below carry just a MAC and a name, so the address, ports and password have
  // to come from this record, and it must exist before the page is pushed. The ports are read from
  // the running peer rather than fixed.
  ASSERT_TRUE(hub->tsi()->camAddDelLocalDevice(true, hub->cameraHandler(), kLiveMac, "TC-2100", "127.0.0.1",
                                               peer.http().port(), peer.https().port(), "cam-secret"));
  auto page = std::make_shared<StandardLiveViewController>();
  page->setPageArguments(Value{{"tessaraDevice", {{"mac", kLiveMac}, {"name", "Desk"}}}});
  EXPECT_TRUE(page->isLocalDevice()) << "a MAC address with \":\" is a local device's";
  EXPECT_EQ(page->cameraType(), 1u);
  EXPECT_EQ(page->title(), "Desk");
  auto nav = hub->mainNavigationController();
  nav->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(page->isStreaming());
  // At least three rather than exactly three, because the peer goes on sending every 15 ms while
  // the loop runs.
  ASSERT_TRUE(waitFor([&] { return page->framesShown() >= 3; }));
  EXPECT_EQ(page->frameWidth(), 64);
  EXPECT_EQ(page->frameHeight(), 36);
  auto picture =
      std::dynamic_pointer_cast<ImageView>(platform::ui::testing::Driver(window).findByTestId("live-picture"));
  // The cast gives null both when no view has the test id and when that view is not an ImageView,
  // so this has to hold before the picture is read.
  ASSERT_TRUE(picture && picture->image());
  EXPECT_EQ(picture->image()->pixelWidth(), 64);
  ASSERT_TRUE(page->liveView());
  EXPECT_EQ(hub->getExistedCamDelegate(kLiveMac), std::static_pointer_cast<CameraDelegate>(page->liveView()))
      << "the page registers its panel, not itself";

  // "jumpToList" takes the page off; the video stream to the camera closes.
  ASSERT_GT(peer.openStreams(), 0);
  NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_NE(nav->topViewController(), page);
  EXPECT_FALSE(page->isStreaming());
  // The page has stopped by now, but the peer learns of it over a real connection, so its count is
  // waited for. The check that a stream was open before the notification keeps this from passing
  // trivially.
  EXPECT_TRUE(waitFor([&] { return peer.openStreams() == 0; }));
}

TEST_F(LivePagesTest, WhatEachPageRegistersUnder) {
  // Type 1 is keyed by MAC address, type 2 by device number, and type 3, an NVR channel, by the
  // number of the recorder it belongs to.
  struct Case {
    Value arguments;
    uint64_t type;
    std::string key;
    Value param;
  };
  // A MAC with colons wins over the number, unless "isLocalDevice" is explicitly false, as in the
  // third row. The fourth row is a channel because its group is "NVR" and it has an index.
  const std::vector<Case> phone = {
      {Value{{"tessaraDevice", {{"korvono", "10000001"}, {"mac", "b0c554000001"}}}}, 2, "10000001", nullptr},
      {Value{{"tessaraDevice", {{"korvono", "10000001"}, {"mac", kLiveMac}}}}, 1, kLiveMac, nullptr},
      {Value{{"tessaraDevice", {{"korvono", "10000001"}, {"mac", kLiveMac}}}, {"isLocalDevice", false}}, 2, "10000001",
       nullptr},
      {Value{
           {"tessaraDevice", {{"korvono", "30000001"}, {"group", "NVR"}, {"nvrCamIndex", 2}, {"CameraName", "Ch 2"}}}},
       3, "30000001", Value{{"Camera-ID", 2}}},
  };
  for (const auto& c : phone) {
    auto page = std::make_shared<StandardLiveViewController>();
    page->setPageArguments(c.arguments);
    EXPECT_EQ(page->cameraType(), c.type) << c.arguments.dump();
    EXPECT_EQ(page->deviceKey(), c.key) << c.arguments.dump();
  }
  auto tablet = std::make_shared<IPCamLiveVC>();
  // The tablet page reads "InfoDict" where the phone page reads "tessaraDevice". Here even a MAC
  // without colons gives type 1, since there is no number to go by.
  tablet->setPageArguments(Value{{"InfoDict", {{"mac", "b0c554000001"}}}, {"Mode", 1}});
  EXPECT_EQ(tablet->cameraType(), 1u) << "no number: by MAC address";
  // The same page takes new arguments, and the type follows them from 1 to 3. The channel index
  // comes as text here and as a number in the phone case.
  tablet->setPageArguments(Value{{"InfoDict", {{"korvono", "30000001"}, {"nvrCamIndex", "3"}}}, {"Mode", 4}});
  EXPECT_EQ(tablet->cameraType(), 3u);
  EXPECT_EQ(tablet->deviceKey(), "30000001");
}

TEST_F(LivePagesTest, TabletLivePageAsksForItsBarAndKeepsItsRelayTimes) {
  auto list = std::make_shared<RecordingList>();
  auto page = std::make_shared<IPCamLiveVC>();
  // "StartStreamFlag" false keeps the page from opening a stream, so this test needs no camera
  // peer.
  page->setPageArguments(Value{{"InfoDict", {{"korvono", "10000001"}, {"model", "TC-5020"}}},
                               {"Mode", 1},
                               {"StartStreamFlag", false},
                               {"InitRelayTime", 300},
                               {"LeftRelayTime", 120},
                               {"HDFlag", false}});
  page->setPageCTLDelegate(list);
  EXPECT_EQ(page->getLeftRelayTime(), 120);
  EXPECT_EQ(page->initRelayTime(), 300);
  EXPECT_TRUE(page->hdFlag()) << "the HD argument has no effect";
  page->view();
  // No container shows this page, so the test sends the appearance calls itself, after view() has
  // loaded the view. The device title and the first request to the bar are checked once both are
  // through.
  page->beginAppearanceTransition(true, false);
  page->endAppearanceTransition();
  EXPECT_EQ(currentDeviceTitle, "TC-5020");
  EXPECT_FALSE(page->isStreaming()) << "no start flag";
  EXPECT_EQ(list->calls, (std::vector<std::string>{"setSegmentEnable:0,0"}));
  // Any answer of its camera leaves the bar; its configuration read enables it.
  page->onCameraDidReceiveData(CameraResponseData{0x500, Value::object(), "", 3});
  EXPECT_EQ(list->calls.back(), "setSegmentEnable:0,0");
  // 0x512 is the answer that enables the bar; the 0x500 before it did not. The last field of the
  // answer, 3, is what lastConnType() returns below.
  page->onCameraDidReceiveData(CameraResponseData{0x512, Value::object(), "", 3});
  EXPECT_EQ(list->calls.back(), "setSegmentEnable:1,0");
  EXPECT_EQ(page->lastConnType(), 3);

  auto channel = std::make_shared<IPCamLiveVC>();
  channel->setPageArguments(Value{{"InfoDict", {{"korvono", "30000001"}}}, {"Mode", 4}, {"StartStreamFlag", false}});
  channel->setPageCTLDelegate(list);
  channel->view();
  channel->beginAppearanceTransition(true, false);
  channel->endAppearanceTransition();
  // In mode 4 the bar is enabled as soon as the page appears, with page 8 and no camera answer
  // needed. The list is shared with the first page, so just the latest entry is read.
  EXPECT_EQ(list->calls.back(), "setSegmentEnable:1,8");
}

TEST_F(LivePagesTest, MultiViewHandsBackItsFocusedTileAndFlipsBack) {
  // On a tablet: the multi view is a child of the hub's root beside the split view.
  startHub(true);
  auto list = std::make_shared<RecordingList>();
  auto multi = std::make_shared<IPCamMultiViewVC>();
  const Value cameras = Value::array({Value{{"korvono", "10000001"}, {"group", "CAMERA"}, {"name", "A"}},
                                      Value{{"korvono", "10000002"}, {"group", "ROUTER"}, {"name", "R"}},
                                      Value{{"korvono", "10000003"}, {"group", "CAMERA"}, {"name", "B"}}});
  multi->setPageArguments(
      Value{{"withArray", cameras}, {"startID", "10000001"}, {"InitRelayTime", 300}, {"LeftRelayTime", 77}});
  // The router between the two cameras gets no tile, so "10000003" is tile 1 although it is entry
  // 2 of the array.
  EXPECT_EQ(multi->tileNumbers(), (std::vector<std::string>{"10000001", "10000003"}));
  EXPECT_EQ(multi->leftRelayTime(), 77);
  multi->setMultiViewDelegate(list);
  auto root = hub->mainRootController();
  std::shared_ptr<ViewController> split = root->splitViewController();
  root->addChildViewController(multi);
  // Both controllers have to be children of the root for this call, hence addChildViewController
  // first.
  root->transitionFromViewController(split, multi, 0, TransitionNone, {}, {});
  platform::RunLoop::main().advanceSeconds(0.1);
  // The start tile continues the time handed in; a tile that takes the focus later has its own
  // budget, and that tile's time goes back, once.
  EXPECT_EQ(multi->tiles()[0]->getLeftRelayTime(), 77);
  EXPECT_EQ(multi->tiles()[1]->getLeftRelayTime(), 300);
  multi->focusTile("10000003");
  multi->tiles()[1]->setLeftRelayTime(250);
  // The focused tile is now the second, so its 250 is reported and not the 77 of the start tile.
  // The second close() must add nothing, which the count of 1 confirms.
  multi->close();
  multi->close();
  EXPECT_EQ(list->backNumber, "10000003");
  EXPECT_EQ(list->backSeconds, 250);
  EXPECT_EQ(list->backs, 1);
  // Flipping back takes time on the virtual clock. Only after it are the child count and the split
  // view's place under the root checked.
  platform::RunLoop::main().advanceSeconds(1.1);
  EXPECT_EQ(root->childViewControllers().size(), 1u);
  EXPECT_EQ(split->view()->superview(), root->view());

  // Without a start device the budget is the time left and the start number is empty.
  auto bare = std::make_shared<IPCamMultiViewVC>();
  // The null start ID reads back as an empty string. With no start tile to continue the 5 seconds
  // left, leftRelayTime() gives the initial 300.
  bare->setPageArguments(
      Value{{"withArray", cameras}, {"startID", nullptr}, {"InitRelayTime", 300}, {"LeftRelayTime", 5}});
  EXPECT_EQ(bare->startID(), "");
  EXPECT_EQ(bare->leftRelayTime(), 300);
}

}  // namespace
