// The tablet multi view over the real hub and integrator against the simulated home network: the
// demo account's nine cameras (the demo camera and the further cloud cameras, each behind its own
// relay), paged four at a time. What the cameras see is what counts: which of them stream, which
// tunnels close, and that no delayed call starts a page no longer shown or reaches a camera after
// the multi view is gone. Delays run on the virtual clock; the peers are waited for, never the time.
#include <set>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Devices/RemoteDeviceListViewController.h"
#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "DeviceListHome.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "peers/camera/CameraPeer.h"
#include "peers/relay/RelayTcpServer.h"
#include "platform/media/OpenALOutput.h"
#include "support/PeerWait.h"

using namespace devicetests;
using platform::Value;
using namespace platform::ui;

using testsupport::waitForPeer;

namespace {

// The loopback device needs no sound system; keep OpenAL Soft from probing one.
const bool kNullSoundDriver = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

struct BackLog : IPCamMultiViewVCDelegate {
  std::vector<std::pair<std::string, int64_t>> calls;
  void onBackFromMultiView(ViewController&, const std::string& number, int64_t seconds) override {
    calls.emplace_back(number, seconds);
  }
};

class MultiViewHome : public DeviceListHome {
 protected:
  void SetUp() override {
    platform::app::setInfo("RunExe", "plus");
    platform::UserDefaults::standard().setObject("keyCountdown", "300");
    ASSERT_NO_FATAL_FAILURE(startHub(true, true, realLists()));
    registerLiveViewPages();
  }
  void TearDown() override {
    if (multi) {
      if (multi->parentViewController()) multi->removeFromParentViewController();
      multi->view()->removeFromSuperview();
      multi.reset();
    }
    waitForPeer([] { return allStreams() == 0; });
    for (size_t i = 0; i < home()->cloudCameraCount(); ++i) home()->cloudCamera(i).setStreamFault({});
    resetPresenter();
    platform::media::setOpenALOutputFactory({});
    isAudioMuted = false;
    DeviceListHome::TearDown();
    platform::app::setInfo("RunExe", "lite");
  }
  virtual bool realLists() const { return false; }

  // The hub's cloud list as the list hands it over.
  Value allDevices() const {
    Value all = Value::array();
    for (size_t i = 0; i < hub->remoteDevice()->count(); ++i)
      all.push_back(*hub->remoteDevice()->dictionaryAt(static_cast<int64_t>(i)));
    return all;
  }
  // A multi view made, put on the hub's root and shown as the list does it.
  std::shared_ptr<IPCamMultiViewVC> show(const Value& startID, int64_t left = 300) {
    multi = std::make_shared<IPCamMultiViewVC>();
    multi->setPageArguments(Value{{"nibName", "IPCamMultiViewVC_iPad"},
                                  {"withArray", allDevices()},
                                  {"startID", startID},
                                  {"InitRelayTime", 300},
                                  {"LeftRelayTime", left}});
    multi->setMultiViewDelegate(backs);
    auto root = hub->mainRootController();
    std::shared_ptr<ViewController> split = root->splitViewController();
    root->addChildViewController(multi);
    root->transitionFromViewController(split, multi, 0, TransitionNone, {}, {});
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    return multi;
  }
  void swipeTo(int64_t page) {
    multi->_scrollView->setContentOffset({static_cast<double>(page) * multi->_scrollView->frame().width(), 0});
  }

  // Live video streams each camera of the account sends right now, by device number.
  static int streamsAt(const std::string& number) {
    if (number == platform::stringValue(demo()["camera"], "tessara_id"))
      return home()->camera().openStreams() - home()->camera().openNotifyStreams();
    for (size_t i = 0; i < home()->cloudCameraCount(); ++i)
      if (home()->cloudCameraNumber(i) == number) return home()->cloudCameraVideoStreams(i);
    return 0;
  }
  // Which cameras stream, for a failure's message.
  static std::string streamReport() {
    std::string out = "demo:" + std::to_string(home()->camera().openStreams() - home()->camera().openNotifyStreams());
    for (size_t i = 0; i < home()->cloudCameraCount(); ++i)
      out += " " + home()->cloudCameraNumber(i) + ":" + std::to_string(home()->cloudCameraVideoStreams(i));
    return out;
  }
  static int allStreams() {
    int n = home()->camera().openStreams() - home()->camera().openNotifyStreams();
    for (size_t i = 0; i < home()->cloudCameraCount(); ++i) n += home()->cloudCameraVideoStreams(i);
    return n;
  }
  // The account's cameras streaming now: the demo camera (MJPEG) and the cloud cameras (H.264).
  static std::set<std::string> streaming() {
    std::set<std::string> out;
    if (home()->camera().openStreams() - home()->camera().openNotifyStreams() > 0)
      out.insert(platform::stringValue(demo()["camera"], "tessara_id"));
    for (size_t i = 0; i < home()->cloudCameraCount(); ++i)
      if (home()->cloudCameraVideoStreams(i) > 0) out.insert(home()->cloudCameraNumber(i));
    return out;
  }
  // The cameras of a page that can stream: online and not in privacy mode.
  std::set<std::string> streamable(int64_t page) const {
    std::set<std::string> out;
    const auto& tiles = multi->tiles();
    for (size_t i = static_cast<size_t>(page) * 4; i < tiles.size() && i < static_cast<size_t>(page) * 4 + 4; ++i) {
      const Value& d = tiles[i]->device();
      if (platform::intValue(d.value("online", Value(1))) == 0) continue;
      bool privacy = false;
      for (const auto& f : d.value("device_feature", Value::array()))
        if (f == "PRIVACY") privacy = true;
      if (!privacy) out.insert(tiles[i]->getTessaraID());
    }
    return out;
  }
  static size_t relayIndexOf(const std::string& number) {
    for (size_t i = 0; i < home()->cloudCameraCount(); ++i)
      if (home()->cloudCameraNumber(i) == number) return i;
    return SIZE_MAX;
  }
  static std::string number(size_t i) { return home()->cloudCameraNumber(i); }
  // A single tap on a tile's picture: it counts as one only once the double tap's window passed.
  bool singleTap(const std::shared_ptr<IPCamLiveVC>& tile) {
    if (!driver->tap(tile->_liveImage)) {
      ADD_FAILURE() << driver->lastError();
      return false;
    }
    platform::RunLoop::main().advanceSeconds(TapGestureRecognizer::kTapInterval);
    return true;
  }
  static bool focusedColour(const std::shared_ptr<View>& border) {
    return border->backgroundColor() == IPCamMultiViewVC::focusedBorderColor();
  }

  std::shared_ptr<IPCamMultiViewVC> multi;
  std::shared_ptr<BackLog> backs = std::make_shared<BackLog>();
};

TEST_F(MultiViewHome, NineCamerasInPagesOfFourWithTheStartCameraFocused) {
  struct Case {
    const char* name;
    Value start;
    int64_t index, page;
  };
  const std::vector<Case> cases = {
      {"a camera of the first page", number(1), 2, 0},
      {"a camera of the second page", number(6), 7, 1},
      {"the last camera, alone on its page", number(7), 8, 2},
      {"a number matching none", "TSNOSUCH", -1, 0},
      {"no start number", Value(), -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show(c.start);
    ASSERT_EQ(multi->tiles().size(), 9u);
    EXPECT_EQ(multi->pageCount(), 3u);
    for (const auto& n : multi->tileNumbers())
      for (const char* kind : {"router", "recorder"})
        EXPECT_NE(n, platform::stringValue(demo()[kind], "tessara_id")) << "only cameras get tiles";
    // Four, four and one: each tile's page is where its x lies.
    const double width = multi->_scrollView->frame().width();
    std::vector<int> perPage(3, 0);
    for (const auto& t : multi->tiles()) {
      EXPECT_EQ(t->view()->frame().size, (Size{400, 300}));
      ++perPage[static_cast<size_t>(t->view()->frame().x() / width)];
    }
    EXPECT_EQ(perPage, (std::vector<int>{4, 4, 1}));
    EXPECT_EQ(multi->tiles()[0]->view()->frame().origin, (Point{105, 35}));
    EXPECT_EQ(multi->tiles()[3]->view()->frame().origin, (Point{105 + 414, 35 + 314}));
    EXPECT_EQ(multi->lastIndex(), c.index);
    EXPECT_EQ(multi->shownPage(), c.page);
    EXPECT_EQ(multi->_pageControl->currentPage(), c.page);
    for (size_t i = 0; i < multi->tiles().size(); ++i) {
      const bool focused = static_cast<int64_t>(i) == c.index;
      EXPECT_EQ(multi->tiles()[i]->isMultiViewFocus(), focused) << i;
      EXPECT_EQ(focusedColour(multi->borders()[i]), focused) << i;
    }
    // The shown page's other tiles start after 0.5 s, no other page's.
    platform::RunLoop::main().advanceSeconds(0.45);
    for (size_t i = 0; i < 9; ++i) {
      if (static_cast<int64_t>(i) != c.index) {
        EXPECT_FALSE(multi->tiles()[i]->isStreaming()) << i;
      }
    }
    platform::RunLoop::main().advanceSeconds(0.1);
    for (size_t i = 0; i < 9; ++i) {
      const bool shown = static_cast<int64_t>(i / 4) == c.page;
      const bool online = platform::intValue(multi->tiles()[i]->device().value("online", Value(1))) != 0;
      EXPECT_EQ(multi->tiles()[i]->isStreaming() || multi->tiles()[i]->privacyCoverShown(), shown && online) << i;
    }
    multi->removeFromParentViewController();
    multi->view()->removeFromSuperview();
    multi.reset();
    ASSERT_TRUE(waitForPeer([] { return allStreams() == 0; })) << "the tiles' cameras closed with the multi view: " << streamReport();
  }
}

// The page's tiles start while their cameras' tunnels are still being asked for, and the multi
// view closes before any tunnel came up: the requests that waited for those tunnels go with it, so
// no camera starts streaming for a tile that is gone once its tunnel would have been ready.
TEST_F(MultiViewHome, TilesClosedWhileTheirTunnelsAreAskedForLeaveTheirCamerasClosed) {
  auto record = [&](const std::string& no) -> std::shared_ptr<tessaraDevice> {
    for (const auto& d : hub->tsi()->loginResult())
      if (d && d->tessara_no == no) return d;
    return nullptr;
  };
  show(Value(number(0)));
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(0); })) << streamReport();
  const std::set<std::string> second = streamable(1);
  ASSERT_FALSE(second.empty());
  // The second page's starts run on the virtual clock alone: no socket event is handled between
  // them and the close, so every one of them still waits for its tunnel.
  swipeTo(1);
  platform::RunLoop::main().advanceSeconds(IPCamMultiViewVC::kPageDelay);
  for (const auto& no : second) {
    auto d = record(no);
    ASSERT_TRUE(d) << no;
    ASSERT_FALSE(d->enable_Tunnel) << no;
    ASSERT_TRUE(d->initObject && !d->cmdQueue.empty()) << "a start waits for the tunnel of " << no;
  }
  multi->removeFromParentViewController();
  multi->view()->removeFromSuperview();
  multi.reset();
  for (const auto& no : second) {
    auto d = record(no);
    EXPECT_FALSE(d->initObject) << no;
    EXPECT_TRUE(d->cmdQueue.empty()) << "nothing waits for the tunnel of " << no << ": " << d->cmdQueue.dump();
  }
  // The first page's streams end at their cameras. Then a new multi view on the last page asks for
  // a tunnel of its own after those requests: once that camera streams and the worker has checked
  // its paths a few times more, the second page still sends nothing.
  ASSERT_TRUE(waitForPeer([] { return allStreams() == 0; })) << streamReport();
  show(Value(number(7)));
  ASSERT_EQ(multi->shownPage(), 2);
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(2); })) << streamReport();
  for (int tick = 0; tick < 10; ++tick) {
    platform::RunLoop::main().advanceSeconds(0.1);
    platform::RunLoop::main().runUntilIdle();
  }
  EXPECT_EQ(streaming(), streamable(2)) << streamReport();
  for (const auto& no : second) EXPECT_EQ(streamsAt(no), 0) << no;
}

TEST_F(MultiViewHome, FourTilesShowTheirOwnCamerasAndOnlyTheFocusedOneIsHeard) {
  std::vector<std::shared_ptr<platform::media::OpenALOutput>> outputs;
  platform::media::setOpenALOutputFactory([&outputs] {
    auto out = std::make_shared<platform::media::OpenALOutput>(platform::media::OpenALOutput::Kind::Loopback, 8000);
    outputs.push_back(out);
    return out;
  });
  show(Value(number(0)));
  const auto& tiles = multi->tiles();
  ASSERT_TRUE(waitForPeer([&] {
    for (size_t i = 0; i < 4; ++i)
      if (tiles[i]->framesShown() == 0) return false;
    return tiles[1]->audioPacketsPlayed() > 0;
  }));
  // Four decoded pictures on screen at once, each its own camera's.
  std::set<std::vector<uint32_t>> pictures;
  for (size_t i = 0; i < 4; ++i) {
    auto image = tiles[i]->_liveImage->image();
    ASSERT_TRUE(image) << i;
    EXPECT_TRUE(tiles[i]->view()->window()) << i;
    pictures.insert(image->pixels());
  }
  EXPECT_EQ(pictures.size(), 4u) << "each tile shows a picture of its own";
  EXPECT_EQ(tiles[1]->frameWidth(), 1280);
  EXPECT_EQ(tiles[1]->frameHeight(), 720);
  // Only the focused tile plays sound, and the loopback device hears its tone.
  for (size_t i : {0, 2, 3}) EXPECT_EQ(tiles[i]->audioPacketsPlayed(), 0u) << i;
  ASSERT_FALSE(outputs.empty());
  std::vector<int16_t> heard(800);
  ASSERT_TRUE(outputs.back()->render(heard));
  int peak = 0;
  for (int16_t s : heard) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 1000);
}

TEST_F(MultiViewHome, PagingMovesTheStreamsAndFastSwipesLeaveOnlyTheFinalPage) {
  show(Value(number(0)));
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(0); }));
  // To the second page: the first page stops at once, its tunnels close after 0.2 s; the second
  // page starts after 0.2 s.
  std::vector<int> endedBefore;
  for (size_t i = 0; i < home()->cloudCameraCount(); ++i)
    endedBefore.push_back(home()->cloudCameraRelay(i).endedTunnels());
  swipeTo(1);
  EXPECT_EQ(multi->oldPageNumber(), 1);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(multi->tiles()[i]->isStreaming()) << i;
  for (size_t i = 4; i < 8; ++i) EXPECT_FALSE(multi->tiles()[i]->isStreaming()) << "not before 0.2 s: " << i;
  platform::RunLoop::main().advanceSeconds(0.2);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(multi->tiles()[i]->tunnelsClosed(), 1u) << i;
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(1); }));
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(waitForPeer([&] { return home()->cloudCameraRelay(i).endedTunnels() > endedBefore[i]; }))
        << "the tunnel of " << number(i) << " closed at its relay";

  // Three swipes within 0.2 s: only the last page's cameras stream once the delays are over, and
  // no late call changes that.
  swipeTo(2);
  platform::RunLoop::main().advanceSeconds(0.05);
  swipeTo(1);
  platform::RunLoop::main().advanceSeconds(0.05);
  swipeTo(0);
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(0); })) << streaming().size();
  platform::RunLoop::main().advanceSeconds(1.0);
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(0); }));
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(multi->pendingCalls(i), 0u) << i;
  EXPECT_EQ(streaming(), streamable(0));

  // Gone: every tile's camera closed; nothing more reaches any camera.
  multi->removeFromParentViewController();
  multi->view()->removeFromSuperview();
  multi.reset();
  ASSERT_TRUE(waitForPeer([] { return allStreams() == 0; }));
  std::vector<size_t> requests;
  for (size_t i = 0; i < home()->cloudCameraCount(); ++i)
    requests.push_back(home()->cloudCamera(i).requestCount("/video/ACVS-H264.cgi"));
  platform::RunLoop::main().advanceSeconds(2.0);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(200));
  for (size_t i = 0; i < home()->cloudCameraCount(); ++i)
    EXPECT_EQ(home()->cloudCamera(i).requestCount("/video/ACVS-H264.cgi"), requests[i]) << number(i);
  EXPECT_EQ(allStreams(), 0);
}

TEST_F(MultiViewHome, FocusMovesTheAudioAndMessagesAndOfflineTilesGiveItUp) {
  show(Value(number(0)));
  const auto& tiles = multi->tiles();
  ASSERT_TRUE(waitForPeer([&] { return tiles[2]->framesShown() > 0 && tiles[1]->framesShown() > 0; }));
  // A tap on the third tile: once the double tap's window has passed without a second touch its
  // border turns blue, and the audio follows in two steps.
  ASSERT_TRUE(singleTap(tiles[2]));
  EXPECT_EQ(multi->lastIndex(), 2);
  EXPECT_TRUE(focusedColour(multi->borders()[2]));
  EXPECT_FALSE(focusedColour(multi->borders()[1]));
  EXPECT_FALSE(tiles[1]->isMultiViewFocus());
  EXPECT_EQ(multi->pendingCalls(1), 1u) << "stopAudio of the tile that lost the focus";
  EXPECT_EQ(multi->pendingCalls(2), 1u) << "startAudio of the tile that took it";
  platform::RunLoop::main().advanceSeconds(0.2);
  EXPECT_EQ(multi->pendingCalls(1), 0u);
  EXPECT_EQ(multi->pendingCalls(2), 1u);
  platform::RunLoop::main().advanceSeconds(0.1);
  EXPECT_EQ(multi->pendingCalls(2), 0u);
  const size_t heardBefore = tiles[2]->audioPacketsPlayed();
  ASSERT_TRUE(waitForPeer([&] { return tiles[2]->audioPacketsPlayed() > heardBefore + 2; }));
  const size_t oldHeard = tiles[1]->audioPacketsPlayed();
  platform::RunLoop::main().advanceSeconds(0.5);
  EXPECT_EQ(tiles[1]->audioPacketsPlayed(), oldHeard) << "the old focus is silent";
  // Tapping the focused tile again changes nothing.
  ASSERT_TRUE(singleTap(tiles[2]));
  EXPECT_EQ(multi->pendingCalls(2), 0u);

  // Mute and info act on every tile of the page.
  ASSERT_TRUE(driver->tap(multi->_titleButtonMuteOrigin));
  EXPECT_TRUE(isAudioMuted);
  EXPECT_EQ(multi->_titleButtonMuteOrigin->imageForState(StateNormal)->name(),
            "device_menu_native_multiview_mute_normal");
  ASSERT_TRUE(driver->tap(multi->_titleButtonMuteOrigin));
  EXPECT_FALSE(isAudioMuted);
  EXPECT_EQ(multi->_titleButtonMuteOrigin->imageForState(StateNormal)->name(),
            "device_menu_native_multiview_mute_focus");
  ASSERT_TRUE(driver->tap(multi->_titleButtonInfoOrigin));
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(tiles[i]->_infoView->isHidden()) << i;
  for (size_t i = 4; i < 9; ++i) EXPECT_TRUE(tiles[i]->_infoView->isHidden()) << i;
  ASSERT_TRUE(driver->tap(multi->_titleButtonInfoOrigin));
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(tiles[i]->_infoView->isHidden()) << i;

  // A tile that shows a message gives the focus up and falls back to snapshots.
  tiles[2]->showMessage("The camera stopped answering", "", true);
  EXPECT_EQ(multi->lastIndex(), -1);
  EXPECT_FALSE(focusedColour(multi->borders()[2]));
  EXPECT_FALSE(tiles[2]->isMultiViewFocus());
  EXPECT_FALSE(tiles[2]->isStreaming());
  platform::RunLoop::main().advanceSeconds(0.5);
  EXPECT_EQ(tiles[2]->tunnelsClosed(), 1u);
  // Over the relay a tile asks for a snapshot at its snapshot interval.
  EXPECT_TRUE(waitForPeer([&] { return tiles[2]->snapshotsAsked() > 0; }));

  // On the second page: the offline camera's tile cannot take the focus.
  swipeTo(1);
  size_t offline = SIZE_MAX;
  for (size_t i = 4; i < 8; ++i)
    if (platform::intValue(tiles[i]->device().value("online", Value(1))) == 0) offline = i;
  ASSERT_NE(offline, SIZE_MAX);
  window->layoutIfNeeded();
  ASSERT_TRUE(singleTap(tiles[offline]));
  EXPECT_EQ(multi->lastIndex(), -1);
  EXPECT_FALSE(tiles[offline]->isMultiViewFocus());
  EXPECT_FALSE(focusedColour(multi->borders()[offline]));
}

// With the application's own cloud list: the multi button opens the multi view, a double tap
// takes a tile to full screen and back, and back to the list hands the focused camera over once.
class MultiViewFromTheList : public MultiViewHome {
 protected:
  bool realLists() const override { return true; }
  void TearDown() override {
    // The live page the list opened again streams until it leaves.
    if (hub && hub->mainRootController() && hub->mainRootController()->splitViewController())
      if (auto c = content()) c->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
    MultiViewHome::TearDown();
  }
  std::shared_ptr<RemoteDeviceListViewController> list() const {
    return std::dynamic_pointer_cast<RemoteDeviceListViewController>(
        serviceController() ? serviceController()->remoteList() : nullptr);
  }
  std::shared_ptr<NavigationController> content() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
  std::shared_ptr<IPCamLiveVC> livePage() const {
    return std::dynamic_pointer_cast<IPCamLiveVC>(content()->topViewController());
  }
};

TEST_F(MultiViewFromTheList, FullScreenAndBackThenBackToTheListOnce) {
  auto l = list();
  ASSERT_TRUE(l);
  l->view();
  l->reloadData(hub->remoteDevice());
  window->layoutIfNeeded();
  ASSERT_TRUE(driver->selectRow(l->listtableView(), IndexPath::forRow(0, 0)));
  ASSERT_TRUE(waitForPeer([&] { return livePage() && livePage()->framesShown() > 0; }));
  window->layoutIfNeeded();
  // The multi button of the live page's bar.
  auto button = std::dynamic_pointer_cast<Button>(driver->findByTestId("page-bar-4"));
  ASSERT_TRUE(button) << driver->dump();
  ASSERT_TRUE(driver->tap(button)) << driver->lastError();
  auto root = hub->mainRootController();
  ASSERT_EQ(root->childViewControllers().size(), 2u);
  multi = std::dynamic_pointer_cast<IPCamMultiViewVC>(root->childViewControllers().back());
  ASSERT_TRUE(multi);
  platform::RunLoop::main().advanceSeconds(1.1);
  ASSERT_TRUE(multi->isOnRootController());
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(0); }));

  // A double tap: that tile's full screen; the others of the page close their tunnels.
  // The camera sending is not yet the tile showing it: until its first picture the tile's
  // connecting indicator takes the touches.
  const auto tile = multi->tiles()[1];
  ASSERT_TRUE(waitForPeer([&] { return tile->framesShown() > 0; }));
  // The demo camera (MJPEG) was the list's open row: its tile keeps the focus and shows its video.
  ASSERT_TRUE(waitForPeer([&] { return multi->tiles()[0]->framesShown() > 0; }));
  EXPECT_EQ(multi->lastIndex(), 0);
  EXPECT_TRUE(multi->tiles()[0]->isMultiViewFocus());
  EXPECT_TRUE(multi->tiles()[0]->isStreaming());
  ASSERT_TRUE(driver->doubleTap(tile->_liveImage)) << driver->lastError();
  ASSERT_TRUE(tile->fullScreenPage());
  EXPECT_EQ(multi->startID(), tile->getTessaraID());
  EXPECT_EQ(multi->lastIndex(), 1);
  ASSERT_TRUE(waitForPeer([&] { return streaming() == std::set<std::string>{tile->getTessaraID()}; }))
      << streamReport();
  auto full = tile->fullScreenPage();
  ASSERT_TRUE(waitForPeer([&] { return full->framesShown() > 2; }));
  // Back from full screen: the page's tiles start again.
  full->fullScreenBackButtonClick(nullptr);
  platform::RunLoop::main().advanceSeconds(0.5);
  ASSERT_TRUE(waitForPeer([&] { return streaming() == streamable(0) && !hub->isShowProgressHUD(); }));
  full.reset();

  // Back to the list: the focused tile's camera and its time left go back once, and the list's row
  // opens that camera and streams again.
  tile->setLeftRelayTime(123);
  multi->backButtonClick();
  multi->backButtonClick();
  ASSERT_TRUE(waitForPeer([&] { return livePage() && livePage()->getTessaraID() == tile->getTessaraID(); }))
      << (driver->hasAlert() ? driver->alertMessage() : std::string("no alert"));
  auto page = livePage();
  EXPECT_EQ(page->getLeftRelayTime(), 123);
  ASSERT_TRUE(waitForPeer([&] { return page->framesShown() > 0; }));
  platform::RunLoop::main().advanceSeconds(1.1);
  EXPECT_EQ(root->childViewControllers().size(), 1u) << "the multi view left the root";
  multi.reset();
  platform::RunLoop::main().advanceSeconds(0.5);
  ASSERT_TRUE(waitForPeer([&] { return streaming() == std::set<std::string>{tile->getTessaraID()}; }))
      << "only the camera the list took over streams";
  EXPECT_EQ(livePage(), page) << "no second hand-back opened it again";
}

}  // namespace
