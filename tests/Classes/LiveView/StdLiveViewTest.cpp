// The phone live panel over the real hub and integrator on the virtual clock: its construction on
// both phone screens, the rate tick fed by a simulated camera's real stream, the relay count-down,
// the main timer, tunnel failures, swipe moves that the simulated camera logs, taps and HUD types,
// sliding sub menus, automatic hiding, the status strip and the full stop.
#include <cmath>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/LiveFixture.h"
#include "Classes/LiveView/StdLiveViewFixture.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/LiveView/StdLiveView.h"
#include "Classes/LiveView/StdLiveViewGallery.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"

using platform::Value;
using namespace platform::ui;
namespace cam = tessara::peers::camera;

namespace {

using namespace stdlive_testing;
using StdLiveViewTest = StdLiveViewFixture;

// ---- construction ----

TEST_F(StdLiveViewTest, ConstructionOnBothPhoneScreens) {
  // Expected places for one screen height. On both rows the feature bar starts 44 below the
  // toolbar's top and the count-down label 12 below it: 240 gives 284 and 252, 328 gives 372 and
  // 340. The full-screen bar is as wide as the screen is high, since it belongs to landscape.
  struct Case {
    double screen;
    double pictureY, toolBarY, featureBarY, countdownY, fullBarWidth;
  };
  // The screen is set before the panel is built, because panelFor() takes the panel's height from
  // StdLiveView::screenHeight(). Changing the order would measure the second row on the first
  // row's screen.
  for (const Case& c : {Case{480, 0, 240, 284, 252, 480}, Case{568, 44, 328, 372, 340, 568}}) {
    setScreen(c.screen);
    auto p = panelFor(camera({}));
    EXPECT_EQ(p->_liveScrollView->frame().y(), c.pictureY) << c.screen;
    EXPECT_EQ(p->stdtoolBar->frame().y(), c.toolBarY) << c.screen;
    EXPECT_EQ(p->_scrollView->frame().y(), c.featureBarY) << c.screen;
    EXPECT_EQ(p->countDownLabel->frame().y(), c.countdownY) << c.screen;
    EXPECT_EQ(p->_fullscrollView->frame().width(), c.fullBarWidth) << c.screen;
    EXPECT_EQ(p->fulltoolBar->frame().width(), c.screen);
    EXPECT_TRUE(p->fulltoolBar->isHidden());
    EXPECT_FALSE(p->connectingview->isHidden()) << "connecting until the first frame";
    EXPECT_TRUE(p->infoview->isHidden());
    EXPECT_EQ(p->_currLayoutHudType, StdLiveView::kHudPicture);
    EXPECT_EQ(p->countdownsec, 60) << "a relay budget below 60 s is raised to 60";
    EXPECT_EQ(p->countDownLabel->text(), "Timeout: 60 secs");
    EXPECT_EQ(p->cameraType(), 1u);
    EXPECT_EQ(p->deviceKey(), kMac);
    EXPECT_EQ(p->_korvono, "") << "a local device is named by its MAC";
  }
  // The same record opened as not local: the camera type becomes 2 and the key becomes the
  // record's korvono instead of its MAC.
  auto cloud = panelFor(camera({}), false);
  EXPECT_EQ(cloud->cameraType(), 2u);
  EXPECT_EQ(cloud->deviceKey(), "10000001");
}

// Both the privacy cover and the main timer are decided while the panel is built, so a fresh panel
// is made for each record. The cover exists when the record lists PRIVACY, and it starts hidden.
TEST_F(StdLiveViewTest, PrivacyCoverAndMainTimerFollowTheRecord) {
  EXPECT_FALSE(panelFor(camera({"PTZ"}))->_privacyView);
  auto withPrivacy = panelFor(camera({"PRIVACY"}));
  ASSERT_TRUE(withPrivacy->_privacyView);
  EXPECT_TRUE(withPrivacy->_privacyView->isHidden());

  // A missing fw_uptodate counts like "1" and starts the timer. An empty string does not count as
  // missing: like "0", it leaves the panel without a timer.
  struct Case {
    Value extra;
    bool timer;
  };
  for (const Case& c : {Case{Value::object(), true}, Case{Value{{"fw_uptodate", "1"}}, true},
                        Case{Value{{"fw_uptodate", "0"}}, false}, Case{Value{{"fw_uptodate", ""}}, false}}) {
    auto p = panelFor(camera({}, c.extra));
    EXPECT_EQ(static_cast<bool>(p->mainTimer), c.timer) << c.extra.dump();
  }
}

TEST_F(StdLiveViewTest, TutorialOnThreeOpeningsPerCamera) {
  // Builds a new panel for the given MAC and tells whether it came up with the tutorial. Each call
  // is one opening and uses up one of that camera's three.
  auto opened = [&](const char* mac) {
    auto p = panelFor(camera({"PTZ"}, Value{{"mac", mac}}));
    return static_cast<bool>(p->_ptTutorialView);
  };
  EXPECT_TRUE(opened(kMac));
  EXPECT_TRUE(opened(kMac));
  EXPECT_TRUE(opened(kMac));
  EXPECT_FALSE(opened(kMac)) << "a fourth opening";
  EXPECT_TRUE(opened("B0:C5:54:00:00:01")) << "another camera gets its own three";
  // The count is stored under the MAC in lower case without colons, and the fourth opening leaves
  // it at 3. SetUp() removes this key, so the test starts from no openings at all.
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("pt_tutorial")["b0c554123456"], 3);
  // A stored value of the wrong type counts as none.
  platform::UserDefaults::standard().setObject("pt_tutorial", "junk");
  // The junk value replaced the whole table, the count of 3 for this camera included, so the
  // tutorial comes up again for it.
  auto p = panelFor(camera({"PTZ"}));
  ASSERT_TRUE(p->_ptTutorialView);
  advance(StdLiveView::kTutorialTime + 0.1);
  EXPECT_FALSE(p->_ptTutorialView) << "closes after 3 s";
  EXPECT_FALSE(panelFor(camera({}))->_ptTutorialView) << "no pan/tilt, no tutorial";
}

// ---- the rate tick and the count-down ----

TEST_F(StdLiveViewTest, RateTickFromTheCamerasStream) {
  // The camera has to be a local device of the integrator before the page opens. The test holds
  // the returned peer, because the stream ends when the peer is destroyed.
  auto peer = startCamera();
  auto page = pushDeskLivePage();
  auto p = page->liveView();
  ASSERT_TRUE(p);
  ASSERT_TRUE(waitFor([&] { return p->infotimer && p->frameCount >= 4; })) << "video connected, frames counted";
  EXPECT_FALSE(p->mainTimer) << "the video-connected report stops the main timer";
  EXPECT_TRUE(p->connectingview->isHidden()) << "the first frame hides the cover";
  EXPECT_EQ(page->lastConnType(), 1);

  // Tick n fills slot n mod 5 (tick 0 the fifth). The first tick averages all five slots, four of
  // them still empty; ticks 1 to 4 the slots 1 to n; from tick 5 on the whole window.
  std::vector<double> slotFrames(5, 0), slotBytes(5, 0);
  // Runs one tick by hand and compares the panel's averages with a model kept in slotFrames and
  // slotBytes. The counters are read before InfoUpdate(), which sets frameCount back to 0. The
  // check on sec also proves that the panel's own timer has not ticked in between.
  auto expectTick = [&](int64_t tick) {
    ASSERT_TRUE(waitFor([&] { return p->frameCount >= 2; }));
    const double frames = p->frameCount, bytes = p->totalbytes;
    EXPECT_GT(bytes, 0);
    ASSERT_EQ(p->sec, tick);
    slotFrames[tick % 5] = frames;
    slotBytes[tick % 5] = bytes;
    p->InfoUpdate();
    // Worked through: tick 2 has k = 2 and averages slots 1 and 2, leaving out tick 0's slot. Tick
    // 5 has k = 0, overwrites slot 0 and averages five slots. Tick 6 has k = 1 but lies past 4, so
    // it also takes the whole window.
    const int64_t k = tick % 5;
    double f = 0, b = 0, n = 5;
    if (k != 0 && tick <= 4) {
      for (int64_t i = 1; i <= k; ++i) f += slotFrames[i], b += slotBytes[i];
      n = static_cast<double>(k);
    } else {
      for (int64_t i = 0; i < 5; ++i) f += slotFrames[i], b += slotBytes[i];
    }
    EXPECT_DOUBLE_EQ(p->avgFrameCount, f / n) << "tick " << tick;
    // Bytes per tick become thousands of bits per second: 50000 bytes over a window of five give
    // 50000 * 8 / 5000 = 80.
    EXPECT_DOUBLE_EQ(p->avgBitRate, b * 8 / (n * 1000)) << "tick " << tick;
    if (tick == 0) EXPECT_DOUBLE_EQ(p->avgFrameCount, frames / 5) << "a fifth of the first second's rate";
    EXPECT_EQ(p->frameCount, 0);
  };
  // Seven ticks go round the five slots and overwrite the first two, so replaced values are
  // checked as well as filled ones. A failed ASSERT leaves just the lambda; the macro is what ends
  // the test.
  for (int64_t tick = 0; tick < 7; ++tick) ASSERT_NO_FATAL_FAILURE(expectTick(tick));
  // The information overlay shows the figures.
  p->setLiveViewHudType(StdLiveView::kHudInfo);
  // The overlay's label is looked at after a further tick, which runs with the overlay already
  // shown. The figure must carry a decimal point.
  ASSERT_NO_FATAL_FAILURE(expectTick(7));
  EXPECT_NE(p->infoview->frLabel->text().find("."), std::string::npos);

  // A reconnect keeps the tick count and the window: the figures go on sliding.
  const double windowFrames = p->count1 + p->count2 + p->count3 + p->count4 + p->count5;
  // Ticks 0 to 7 have run, so the count stands at 8 and has to stay there. A restart from 0 would
  // bring back the short averages of the first ticks.
  p->reconnectNextVideo();
  EXPECT_EQ(p->sec, 8);
  EXPECT_DOUBLE_EQ(p->count1 + p->count2 + p->count3 + p->count4 + p->count5, windowFrames);
  EXPECT_FALSE(p->infotimer) << "until the camera reports the video connected again";
  ASSERT_TRUE(waitFor([&] { return p->infotimer && p->frameCount >= 2; }));
  // Tick 8 writes slot 3 and averages the whole window, so it passes only if both the count and
  // the other four slots outlived the reconnect.
  ASSERT_NO_FATAL_FAILURE(expectTick(8));
}

TEST_F(StdLiveViewTest, RelayCountdownTextsExpiryAndAnswers) {
  auto peer = startCamera();
  auto page = pushDeskLivePage();
  auto p = page->liveView();
  ASSERT_TRUE(waitFor([&] { return p->infotimer && peer->openStreams() > 0; }));
  // With the timer stopped, countdownsec changes just when the test calls InfoUpdate(), and each
  // row below can set the value it wants to see.
  p->infotimer->invalidate();  // the test ticks by hand
  // The simulated camera is a local one, so the connection type of a relay stream is put in by
  // hand. The expiry further down has to bring it back to 0.
  p->tunnelConnType = 3;

  struct Case {
    int64_t left;
    std::string text;
  };
  p->countDownLabel->setText("before");
  // 61 is the first value outside the last minute. The marker text set before it would be replaced
  // if the label were written too early.
  p->countdownsec = 61;
  p->InfoUpdate();
  EXPECT_EQ(p->countDownLabel->text(), "before") << "above 60 the text stays";
  EXPECT_TRUE(p->countDownLabel->isHidden());
  // The label shows the value from before the decrement, and the word turns singular at 1 and
  // stays so at 0. The last row leaves countdownsec at -1, which the expiry below needs.
  for (const Case& c : {Case{60, "Timeout: 60 secs"}, Case{2, "Timeout: 2 secs"}, Case{1, "Timeout: 1 sec"},
                        Case{0, "Timeout: 0 sec"}}) {
    p->countdownsec = c.left;
    p->InfoUpdate();
    EXPECT_EQ(p->countDownLabel->text(), c.text);
    EXPECT_EQ(p->countdownsec, c.left - 1);
  }
  EXPECT_FALSE(p->countDownLabel->isHidden()) << "shown in the last minute";

  // Past 0: the stream stops at the camera and the relay alert offers to resume.
  p->InfoUpdate();
  auto alert = myUIString::sharedInstance()->errorAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), StdLiveView::kTagRelayExpired);
  EXPECT_EQ(alert->message(), platform::localizedString("RELAYTIMER_EXPIRE"));
  EXPECT_EQ(p->tunnelConnType, 0);
  EXPECT_TRUE(waitFor([&] { return peer->openStreams() == 0; })) << "video stopped at the camera";

  // Resume: a fresh budget and the stream again.
  p->countdownsec = -5;
  // Button 1 resumes and button 0 goes back to the list. The main timer is started again along
  // with the video.
  p->alertViewClickedButtonAtIndex(*alert, 1);
  EXPECT_EQ(p->countdownsec, 60);
  EXPECT_TRUE(p->mainTimer);
  EXPECT_TRUE(waitFor([&] { return peer->openStreams() > 0; })) << "the video restarted";

  // Cancel: back to the list.
  PostedNotifications posted({"jumpToList"});
  // A bare alert is enough here: the tag tells the handler which alert was answered, so the one on
  // screen need not be reused.
  auto again = std::make_shared<AlertView>();
  again->setTag(StdLiveView::kTagRelayExpired);
  p->alertViewClickedButtonAtIndex(*again, 0);
  EXPECT_EQ(posted.posts, (std::vector<PostedNotifications::Post>{{"jumpToList", ""}}));
  // The list comes back through an animated pop: let it finish before the hub is torn down.
  advance(1.0);
  platform::RunLoop::main().runUntilIdle();
}

// No camera is attached, so nothing reports a connected video and the main timer runs out. The
// connection type is set to 2 first, which makes the 0 after the alert a visible result of the
// stop.
TEST_F(StdLiveViewTest, MainTimeoutAlertsAndStops) {
  auto p = panelFor(camera({}));
  ASSERT_TRUE(p->mainTimer);
  p->tunnelConnType = 2;
  // Stops one second short of the limit to prove that no alert comes early; the next step of 1.1 s
  // then goes 0.1 s past it.
  advance(StdLiveView::kMainTimeout - 1);
  EXPECT_FALSE(myUIString::sharedInstance()->errorAlert());
  advance(1.1);
  auto alert = myUIString::sharedInstance()->errorAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(), platform::localizedString("MAINTIMER_EXPIRE"));
  EXPECT_EQ(p->tunnelConnType, 0) << "stream stopped";
  EXPECT_FALSE(p->mainTimer);
  p->startMainTimer();
  auto first = p->mainTimer;
  // A second start while the timer runs must keep the same timer object. A new one would push the
  // limit back with each call.
  p->startMainTimer();
  EXPECT_EQ(p->mainTimer, first) << "one timer";
}

TEST_F(StdLiveViewTest, TunnelFailureCodes) {
  struct Case {
    int64_t event;
    // The connection type reported to the panel before the failure arrives; 0 means that no
    // connection was reported.
    int64_t connType;
    bool alerts;
    std::vector<std::string> buttons;
  };
  const std::string ok = platform::localizedString("UI_BTN_OK");
  const std::string list = platform::localizedString("UI_BTN_LIST");
  const std::string reconnect = platform::localizedString("UI_BTN_RECONNECT");
  // 514, 517 and 518 raise an alert when nothing is connected and are ignored while a stream runs.
  // 515, 516, 519, 520 and 521 are shown over a running stream and stop it. 515 and 521 offer the
  // list and a reconnect instead of a plain OK. 512 and 522 lie just outside the range and do
  // nothing.
  const std::vector<Case> cases = {
      {513, 0, true, {ok}},         {514, 0, true, {ok}},   {514, 3, false, {}}, {515, 1, true, {list, reconnect}},
      {516, 2, true, {ok}},         {517, 0, true, {ok}},   {517, 1, false, {}}, {518, 0, true, {ok}},
      {518, 2, false, {}},          {519, 1, true, {ok}},   {520, 3, true, {ok}}, {521, 3, true, {list, reconnect}},
      {512, 0, false, {}},          {522, 0, false, {}},
  };
  for (const auto& c : cases) {
    // The alert is looked up on a shared object, so each row has to begin without the one the
    // previous row raised. Rows that expect no alert depend on this.
    resetPresenter();
    auto p = panelFor(camera({}));
    // 0x500 is the report of a connected video, and its last field becomes the panel's
    // tunnelConnType. It has to come before the failure code.
    if (c.connType) p->onCameraDidReceiveData(CameraResponseData{0x500, {}, "", c.connType});
    p->onCameraDidReceiveData(CameraResponseData{static_cast<uint64_t>(c.event), {}, "", 0});
    auto alert = myUIString::sharedInstance()->errorAlert();
    EXPECT_EQ(static_cast<bool>(alert), c.alerts) << c.event << " at " << c.connType;
    if (!alert) {
      EXPECT_EQ(p->tunnelConnType, c.connType) << c.event << ": the running stream goes on";
      continue;
    }
    // The alert carries the event code as its tag, which lets the common button handler tell the
    // failures apart.
    EXPECT_EQ(alert->tag(), c.event);
    std::vector<std::string> titles;
    for (int64_t i = 0; i < alert->numberOfButtons(); ++i) titles.push_back(alert->buttonTitleAtIndex(i));
    EXPECT_EQ(titles, c.buttons) << c.event;
    EXPECT_EQ(p->tunnelConnType, 0) << c.event << ": stopped";
  }
}

// ---- swipes ----

TEST_F(StdLiveViewTest, SwipeMovesTheCameraByTheSteps) {
  setScreen(568);
  auto peer = startCamera();
  // Keeps the values the camera was last sent for each settings path, so the test can read back
  // the position that really arrived.
  tessara::peers::CameraSettingsPeer settings(*peer);
  // One swipe. The expected move is the absolute position sent to the camera, not the step count:
  // the current position is 10, 5, so "-35 + 10" means the camera is told to go to -25. No value
  // means that nothing may be sent.
  struct Case {
    const char* name;
    bool same;
    bool fullScreen;
    bool zoomed;
    const char* missingKey;
    Point delta;  // finger movement from the start point
    std::optional<std::pair<int64_t, int64_t>> move;
  };
  // The half step is added before the direction's sign: one way a full width gives 35 steps
  // (35.05 truncated), the other way 34 (-34.95 turned round and truncated).
  const std::vector<Case> cases = {
      {"left, same direction", true, false, false, nullptr, {-54, 0}, std::pair{-35 + 10, 5}},
      {"right, same direction", true, false, false, nullptr, {54, 0}, std::pair{34 + 10, 5}},
      {"left, opposite", false, false, false, nullptr, {-54, 0}, std::pair{35 + 10, 5}},
      {"right, opposite", false, false, false, nullptr, {54, 0}, std::pair{-34 + 10, 5}},
      {"up, same direction", true, false, false, nullptr, {0, -64}, std::pair{10, 30 + 5}},
      {"down, opposite", false, false, false, nullptr, {0, 64}, std::pair{10, 29 + 5}},
      {"left, full screen", true, true, false, nullptr, {-54, 0}, std::pair{-21 + 10, 5}},
      {"zoomed", true, false, true, nullptr, {-54, 0}, std::nullopt},
      // The move needs only the camera's own position; the ranges serve the miniature.
      {"no MinY", true, false, false, "MinY", {-54, 0}, std::pair{-35 + 10, 5}},
      {"no CurrentY", true, false, false, "CurrentY", {-54, 0}, std::nullopt},
  };
  // The live page streams from the camera; its panel takes the swipes.
  auto page = std::make_shared<StandardLiveViewController>();
  // The record has to list PTZ for the panel to take swipes. That is why the page is opened here
  // with its own arguments and not through pushDeskLivePage(), whose record has no features.
  page->setPageArguments(Value{{"tessaraDevice", camera({"PTZ"})}, {"isLocalDevice", true}});
  hub->mainNavigationController()->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  auto p = page->liveView();
  ASSERT_TRUE(p);
  ASSERT_TRUE(waitFor([&] { return p->framesShown() > 0; }));
  p->stopPTTutorialTimer();
  int moves = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::UserDefaults::standard().setObject("pt_pan_direction", c.same);
    // The rows share one panel, so the toolbar hidden or the zoom set by an earlier row is undone
    // before the next swipe.
    p->stdtoolBar->setHidden(false);
    p->_liveScrollView->setZoomScale(1.0);
    p->_ptDic = Value{{"CurrentX", 10}, {"CurrentY", 5}, {"MinX", -170}, {"MaxX", 170}, {"MinY", -30}, {"MaxY", 90}};
    if (c.missingKey) p->_ptDic.erase(c.missingKey);
    // Called after _ptDic is filled and at zoom 1; the pan recogniser must exist afterwards, even
    // in the rows where a key was taken out.
    p->scrollViewDidZoom(*p->_liveScrollView);  // the bounce back to the smallest zoom
    ASSERT_TRUE(p->_startPan);
    p->_startPan->setEnabled(true);
    // The hidden portrait toolbar stands for full screen here; no rotation takes place. The same
    // 54 points then give 21 steps instead of 35.
    if (c.fullScreen) p->stdtoolBar->setHidden(true);
    if (c.zoomed) p->_liveScrollView->setZoomScale(2.0);
    // Two steps: the recogniser begins at the middle point, so the swipe is measured from there.
    const Point end{160 + c.delta.x, 120 + c.delta.y};
    // The start mirrors the end round the middle of the picture. For a delta of -54 the finger
    // goes from 214 over 160 to 106, and the panel measures the 54 points from 160 to 106.
    const Point start{160 - c.delta.x, 120 - c.delta.y};
    ASSERT_TRUE(platform::ui::testing::Driver(window).pan(p->_liveScrollView, start, end, 2));
    EXPECT_FALSE(p->_draggingImg) << "marker removed";
    EXPECT_EQ(p->_oriPoint.x, 0);
    if (!c.move) {
      EXPECT_FALSE(p->_isPTZOperating) << "no move sent";
      continue;
    }
    EXPECT_TRUE(p->_isPTZOperating);
    ++moves;
    const int64_t x = c.move->first, y = c.move->second;
    // Both axes are awaited together, since the camera gets the full target even when the finger
    // moved along one axis. The first row waits for p = "-25" and t = "5".
    EXPECT_TRUE(waitFor([&] {
      return settings.value("/config/ptz_pos.cgi", "p") == std::to_string(x) &&
             settings.value("/config/ptz_pos.cgi", "t") == std::to_string(y);
    })) << settings.value("/config/ptz_pos.cgi", "p") << "," << settings.value("/config/ptz_pos.cgi", "t");
    // A later swipe waits for the camera's answer; without one it is free after 10 s.
    EXPECT_TRUE(p->ptzAnswerTimer());
    advance(StdLiveView::kPTZAnswerWait + 0.1);
    EXPECT_FALSE(p->_isPTZOperating);
    EXPECT_TRUE(p->connectingview->isHidden()) << "the cover goes with the wait";
    // Clears the logged position with a value that is no row's target. The "no MinY" row expects
    // the same -25, 5 as the first row and would otherwise pass on the old entry.
    settings.set("/config/ptz_pos.cgi", "p", "0");
    settings.set("/config/ptz_pos.cgi", "t", "0");
  }
  // Ten rows less the two without a move. The count guards against rows that skip the check on the
  // camera's side.
  EXPECT_EQ(moves, 8);
}

TEST_F(StdLiveViewTest, SwipeWhilePendingOrInPadModeDoesNothing) {
  auto p = panelFor(camera({"PTZ"}));
  p->stopPTTutorialTimer();
  // A complete position and range at zoom 1, so that pad mode and the pending flag are the sole
  // reasons left for ignoring the swipe.
  p->_ptDic = Value{{"CurrentX", 0}, {"CurrentY", 0}, {"MinX", -10}, {"MaxX", 10}, {"MinY", -10}, {"MaxY", 10}};
  p->scrollViewDidZoom(*p->_liveScrollView);
  p->ptMode = 1;
  ASSERT_TRUE(platform::ui::testing::Driver(window).pan(p->_liveScrollView, {200, 120}, {100, 120}, 2));
  EXPECT_FALSE(p->_isPTZOperating) << "pad mode";
  // Pad mode is switched off again before the pending flag is set, so that each of the two
  // conditions is tried alone.
  p->ptMode = 0;
  p->_isPTZOperating = true;
  ASSERT_TRUE(platform::ui::testing::Driver(window).pan(p->_liveScrollView, {200, 120}, {100, 120}, 2));
  EXPECT_FALSE(p->_draggingImg);
  EXPECT_EQ(p->_oriPoint.x, 0);
}

// A swipe that ends without a move (the touch cancelled, or the picture zoomed before the finger
// left) leaves no start and no marker: the next swipe moves by its own distance.
TEST_F(StdLiveViewTest, ASwipeEndedWithoutAMoveLeavesNoStartBehind) {
  auto p = panelFor(camera({"PTZ"}));
  p->stopPTTutorialTimer();
  platform::UserDefaults::standard().setObject("pt_pan_direction", false);
  p->_ptDic = Value{{"CurrentX", 0}, {"CurrentY", 0}, {"MinX", -170}, {"MaxX", 170}, {"MinY", -30}, {"MaxY", 90}};
  p->_liveScrollView->setZoomScale(1.0);
  p->scrollViewDidZoom(*p->_liveScrollView);
  ASSERT_TRUE(p->_startPan);
  // Turns a point of the picture into a touch in window coordinates, the form in which the
  // recogniser is fed here.
  const auto at = [&](Point inPicture) { return Touches{Touch{p->_liveScrollView->toWindow(inPicture)}}; };
  for (const bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed ? "zoomed before the end" : "cancelled");
    // The touches go straight to the recogniser, step by step, so the test can look at the marker
    // and cancel or zoom while the finger is still down.
    p->_startPan->touchesBegan(at({100, 120}));
    p->_startPan->touchesMoved(at({130, 120}));
    p->_startPan->touchesMoved(at({160, 120}));
    ASSERT_TRUE(p->_draggingImg) << "the marker shows while the finger moves";
    ASSERT_NE(p->_oriPoint.x, 0);
    if (zoomed) {
      // The zoom changes between the last movement and the lift, so the end of the swipe meets a
      // picture on which no move may be sent. The start point has to be cleared on this way out
      // too.
      p->_liveScrollView->setZoomScale(2.0);
      p->_startPan->touchesEnded(at({160, 120}));
      p->_liveScrollView->setZoomScale(1.0);
    } else {
      p->_startPan->touchesCancelled(at({160, 120}));
    }
    EXPECT_FALSE(p->_draggingImg);
    EXPECT_EQ(p->_oriPoint.x, 0);
    EXPECT_EQ(p->_oriPoint.y, 0);
    EXPECT_FALSE(p->_isPTZOperating) << "nothing sent";
    // The recogniser was driven by hand, so it is also put back by hand; the next pass needs it
    // ready for a new touch.
    p->_startPan->reset();
  }
}

// ---- taps and HUD types ----

TEST_F(StdLiveViewTest, TapsOnThePictureSwitchTheHud) {
  struct Case {
    const char* name;
    std::vector<std::string> features;
    bool portrait;
    uint64_t hud;
    bool infoShown;
    uint64_t expected;
  };
  // The numbers are the HUD types: 256 the picture alone, 257 the information, 258 the controls.
  // With pan/tilt a tap swaps 256 and 258 and leads from 257 to 258. Without pan/tilt the result
  // is 256 in both rows.
  const std::vector<Case> cases = {
      {"pan/tilt, picture alone", {"PTZ"}, true, 256, false, 258},
      {"pan/tilt, controls shown", {"PTZ"}, true, 258, false, 256},
      {"pan/tilt, information shown", {"PTZ"}, true, 257, true, 258},
      {"no pan/tilt, information shown", {}, true, 257, true, 256},
      {"no pan/tilt, picture alone", {}, true, 256, false, 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = panelFor(camera(c.features));
    p->stopPTTutorialTimer();
    p->setConnectingViewVisible(true);  // streaming: the cover is gone
    if (c.hud == 257) {
      // The information is reached by way of the controls, because entering 257 remembers the type
      // shown before it. The pan/tilt row then has 258 to return to, while the row without
      // pan/tilt still ends at 256.
      p->setLiveViewHudType(258);
      p->setLiveViewHudType(257);
    } else {
      p->setLiveViewHudType(c.hud);
    }
    ASSERT_EQ(p->infoview->isHidden(), !c.infoShown);
    ASSERT_TRUE(platform::ui::testing::Driver(window).tap(p->_liveScrollView, Point{160, 120}));
    advance(0.5);  // the single tap waits out the double tap
    EXPECT_EQ(p->_currLayoutHudType, c.expected);
  }
  // Landscape without pan/tilt: the first tap shows the full-screen bars, the next hides them.
  auto p = panelFor(camera({}));
  p->resizeLeftFired();
  // Less than a minute is left, so the count-down label has to appear together with the
  // full-screen bars.
  p->countdownsec = 45;
  p->tunnelConnType = 3;
  ASSERT_TRUE(platform::ui::testing::Driver(window).tap(p->_liveScrollView, Point{160, 120}));
  advance(0.5);
  EXPECT_FALSE(p->fulltoolBar->isHidden());
  EXPECT_FALSE(p->countDownLabel->isHidden());
  ASSERT_TRUE(platform::ui::testing::Driver(window).tap(p->_liveScrollView, Point{160, 120}));
  advance(0.5);
  EXPECT_TRUE(p->fulltoolBar->isHidden());
  EXPECT_EQ(p->_currLayoutHudType, 256u);
}

TEST_F(StdLiveViewTest, TapWithASubMenuOpenOnlyClosesItAndPadModePassesTheTapOn) {
  auto page = std::make_shared<RecordingPage>();
  auto p = panelFor(camera({"PTZ"}));
  p->stopPTTutorialTimer();
  p->subMenuAppearenceDelegate = page;
  // Opening the preset list slides it in for about a second. The clock is moved 1.1 s so that the
  // menu is at rest when the tap comes.
  p->showPresetList();
  advance(1.1);
  ASSERT_TRUE(p->_actSubMenu);
  ASSERT_TRUE(platform::ui::testing::Driver(window).tap(p->_liveScrollView, Point{160, 120}));
  advance(0.5);
  EXPECT_EQ(p->_currLayoutHudType, 256u) << "the tap only closed the menu";
  // The closing slide also needs its second. _actSubMenu is released and the page told of the
  // disappearance once the slide is over, not at the tap.
  advance(1.1);
  EXPECT_FALSE(p->_actSubMenu);
  EXPECT_FALSE(p->_presetListView);
  EXPECT_EQ(page->didDisappear, 1);

  // Pad mode with the controls shown: the tap goes to the direction pad.
  p->ptMode = 1;
  // The controls are shown first, since the pad that takes the tap sits in the toolbar. Otherwise
  // a tap at 258 would switch the HUD to 256, as in the tap table above.
  p->setLiveViewHudType(258);
  auto pad = p->stdtoolBar->ptBtnView;
  ASSERT_TRUE(pad);
  ASSERT_TRUE(platform::ui::testing::Driver(window).tap(p->_liveScrollView, Point{160, 120}));
  advance(0.5);
  EXPECT_EQ(p->_currLayoutHudType, 258u) << "the HUD stays";
}

// The steps run on one panel and build on each other: 257 has to find the bars that 258 showed,
// and 300 the information that 257 showed. The final 256 then hides both.
TEST_F(StdLiveViewTest, HudTypesInLandscape) {
  auto p = panelFor(camera({"PTZ"}));
  p->resizeRightFired();
  p->countdownsec = 120;
  p->setLiveViewHudType(258);
  EXPECT_FALSE(p->fulltoolBar->isHidden());
  EXPECT_FALSE(p->_fullscrollView->isHidden());
  EXPECT_TRUE(p->countDownLabel->isHidden()) << "more than a minute left: no count-down";
  p->setLiveViewHudType(257);
  EXPECT_FALSE(p->infoview->isHidden());
  EXPECT_EQ(p->_lastTimePTUIStatus, 258u);
  EXPECT_FALSE(p->fulltoolBar->isHidden()) << "257 leaves the bars";
  p->setLiveViewHudType(300);
  EXPECT_EQ(p->_currLayoutHudType, 300u);
  EXPECT_FALSE(p->infoview->isHidden()) << "an unknown type is only stored";
  p->setLiveViewHudType(256);
  EXPECT_TRUE(p->fulltoolBar->isHidden());
  EXPECT_TRUE(p->infoview->isHidden());
}

// ---- slides, automatic hiding, layout ----

TEST_F(StdLiveViewTest, LullabyOverOpenPresetsTakesTwoSecondsAndOneAppearance) {
  auto page = std::make_shared<RecordingPage>();
  auto p = panelFor(camera({"PTZ", "LULLABY"}));
  p->stopPTTutorialTimer();
  p->subMenuAppearenceDelegate = page;
  // The resting height of the bars. They move down while a sub menu is open and must return to
  // exactly this value after the last one closes.
  const double barY = p->fullscrollView->center().y;
  p->showPresetList();
  EXPECT_EQ(page->willAppear, 1);
  EXPECT_GT(p->fullscrollView->center().y, barY) << "bars down";
  advance(1.1);
  ASSERT_TRUE(p->_presetListView);

  p->showLullabyPlayPanel();
  // A switch is two slides of a second each, the old panel down and then the new one up. At 1.9 s
  // the second is still moving; the further 0.2 s carries the clock to 2.1 s, past its end.
  advance(1.9);
  EXPECT_EQ(page->willAppear, 2) << "the new panel is on its way up";
  EXPECT_TRUE(p->_lullabyPanelView);
  EXPECT_EQ(p->_actSubMenu, std::static_pointer_cast<View>(p->_lullabyPanelView));
  advance(0.2);
  EXPECT_FALSE(p->_presetListView) << "the preset panel went";
  EXPECT_EQ(page->willAppear, 2);
  EXPECT_EQ(page->didDisappear, 0) << "a switch tells only the appearance";
  EXPECT_TRUE(p->_lullabyPanelView->superview());
  auto lullaby = p->_lullabyPanelView;
  p->showLullabyPlayPanel();
  EXPECT_EQ(p->_lullabyPanelView, lullaby) << "a second request does nothing";
  // The return value tells whether there was a menu to close: true here, and false once the slide
  // has finished and none is open.
  EXPECT_TRUE(p->closeCurrentSubMenuAnimated(true));
  advance(1.1);
  EXPECT_FALSE(p->closeCurrentSubMenuAnimated(true));
  EXPECT_DOUBLE_EQ(p->fullscrollView->center().y, barY) << "bars back";
}

TEST_F(StdLiveViewTest, AutomaticHidingAfterFiveOrEightSeconds) {
  auto p = panelFor(camera({"PTZ"}));
  p->stopPTTutorialTimer();
  p->setLiveViewHudType(258);
  // Restarts the wait. 4.9 s and then 0.2 s bracket the 5 s limit, and the 7.9 s and 0.2 s further
  // down do the same for 8 s.
  p->resetAutomaticallyHideTimer();
  advance(4.9);
  EXPECT_EQ(p->_currLayoutHudType, 258u);
  advance(0.2);
  EXPECT_EQ(p->_currLayoutHudType, 256u);

  p->setLiveViewHudType(258);
  // The flag is set before the timer is restarted, so the longer wait applies to this run.
  p->_isPTZOperating = true;
  p->resetAutomaticallyHideTimer();
  advance(7.9);
  EXPECT_EQ(p->_currLayoutHudType, 258u) << "a move pending keeps the controls 8 s";
  advance(0.2);
  EXPECT_EQ(p->_currLayoutHudType, 256u);

  // Portrait with the information shown: nothing changes.
  p->setLiveViewHudType(257);
  p->resetAutomaticallyHideTimer();
  advance(8.1);
  EXPECT_EQ(p->_currLayoutHudType, 257u);

  // Landscape without pan/tilt: the first hiding shows the bars, the next hides them.
  auto q = panelFor(camera({}));
  q->countdownsec = 45;
  // The rotation starts the hiding timer by itself, as no reset is called before the first 5.1 s.
  // The second round does need the explicit reset.
  q->resizeLeftFired();
  advance(5.1);
  EXPECT_FALSE(q->fulltoolBar->isHidden());
  EXPECT_FALSE(q->countDownLabel->isHidden());
  q->resetAutomaticallyHideTimer();
  advance(5.1);
  EXPECT_TRUE(q->fulltoolBar->isHidden());
}

TEST_F(StdLiveViewTest, RotationFramesAndTheStatusStrip) {
  setScreen(568);
  auto p = panelFor(camera({"STATUS"}));
  p->countdownsec = 50;
  p->resizeLeftFired();
  EXPECT_FALSE(p->bPortrait);
  EXPECT_TRUE(p->stdtoolBar->isHidden());
  EXPECT_TRUE(p->_scrollView->isHidden());
  EXPECT_EQ(p->_liveScrollView->frame(), (Rect{0, 0, 568, 320}));
  EXPECT_EQ(p->countDownLabel->frame(), (Rect{52, 217, 130, 18}));

  auto frame = platform::media::RGBImage::make(640, 480);
  // The frame is handed to the panel directly, without a camera, because the status strip is
  // placed by the size of the picture.
  p->didIPCamVideoImg(kMac, frame, 0, 100, nullptr);
  const Rect strip = p->indicatorview->frame();
  // The 640 x 480 picture is scaled to the height of 320 and becomes 426.67 wide, which leaves
  // (568 - 426.67) / 2 = 70.67 free on each side. With the margin of 12 the strip lands at -82.67.
  EXPECT_NEAR(strip.x(), -12 - (568 - 640 * (320.0 / 480)) / 2, 0.01);
  EXPECT_NEAR(strip.x(), -82.7, 0.05);
  EXPECT_NEAR(strip.y(), 12, 0.01);
  EXPECT_EQ(strip.width(), 568);

  p->resizePortraitFired();
  EXPECT_TRUE(p->bPortrait);
  EXPECT_FALSE(p->stdtoolBar->isHidden());
  // Back in portrait the picture and the count-down label have the same places as on a newly built
  // panel for the 568 screen.
  EXPECT_EQ(p->_liveScrollView->frame(), (Rect{0, 44, 320, 240}));
  EXPECT_EQ(p->countDownLabel->frame(), (Rect{8, 340, 130, 18}));
}

// ---- full stop ----

TEST_F(StdLiveViewTest, FullStopForACameraAndARecorderChannel) {
  std::vector<std::pair<std::string, int64_t>> recorderStops;
  CameraRoadSeam seam;
  // Takes the place of the recorder's stop call and records the key and channel, so no recorder is
  // needed.
  seam.nvrStopLiveView = [&](std::string_view key, int64_t channel) {
    recorderStops.emplace_back(std::string(key), channel);
    return true;
  };
  hub->cameraHandler()->setRoadSeam(seam);
  auto channel = panelFor(Value{{"korvono", "30000001"}, {"group", "NVR"}, {"Camera-ID", 2}, {"name", "Ch 2"}}, false);
  channel->tunnelConnType = 2;
  channel->disconnAllFired();
  // The second stop finds the connection type already 0 and is still passed on to the recorder,
  // hence the two equal entries.
  channel->disconnAllFired();
  EXPECT_EQ(recorderStops, (std::vector<std::pair<std::string, int64_t>>{{"30000001", 2}, {"30000001", 2}}));
  EXPECT_EQ(channel->tunnelConnType, 0);

  auto peer = startCamera();
  auto page = pushDeskLivePage();
  auto p = page->liveView();
  ASSERT_TRUE(waitFor([&] { return p->infotimer && peer->openStreams() > 0 && p->framesShown() > 0; }));
  // The information overlay is opened first, so that finding it hidden afterwards is an effect of
  // the stop.
  p->setLiveViewHudType(257);
  p->disconnAllFired();
  EXPECT_FALSE(p->infotimer);
  EXPECT_TRUE(p->infoview->isHidden());
  EXPECT_FALSE(p->cameraLiveView->image());
  EXPECT_EQ(p->tunnelConnType, 0);
  // The panel's own state is cleared at once, while the camera sees its stream close a little
  // later, so this is waited for.
  EXPECT_TRUE(waitFor([&] { return peer->openStreams() == 0; }));
  p->disconnAllFired();  // repeatable
  EXPECT_EQ(p->tunnelConnType, 0);
}

// The sound button of the local live page, muted by a touch and unmuted again: each time it shows
// its loudspeaker picture, drawn from the picture table, never the neutral square of a name the
// table lacks (a muted button once showed a blank square).
TEST_F(StdLiveViewTest, TheSoundButtonShowsItsPictureMutedAndUnmuted) {
  auto peer = startCamera();
  auto page = pushDeskLivePage();
  auto p = page->liveView();
  ASSERT_TRUE(p);
  const auto button = p->stdscrollView->muteButton;
  // The button is disabled until the stream allows sound control, and a tap before that would not
  // switch the sound.
  ASSERT_TRUE(waitFor([&] { return p->framesShown() > 0 && button->isEnabled(); }));
  platform::ui::testing::Driver d(window);
  // SetUp() removed the stored mute setting, so the page opens with sound: the first touch mutes
  // and the second unmutes.
  for (const bool muted : {true, false}) {
    SCOPED_TRACE(muted ? "muted" : "unmuted");
    p->setLiveViewHudType(StdLiveView::kHudPicture);
    ASSERT_TRUE(d.tap(button)) << d.lastError();
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(p->bMute, muted);
    const auto picture = button->backgroundImageForState(StateNormal);
    ASSERT_TRUE(picture);
    EXPECT_FALSE(picture->isPlaceholder()) << picture->name() << " is not in the picture table";
    // Drawn: the toolbar button's dark square with a white glyph, not the pale neutral box.
    const auto img = render::renderView(*button, 1);
    // Counts two kinds of pixel. Pale lies within 0.03 of the neutral square's colour, white has
    // its three channels above 0.95. A pixel can't be both, because a pale one has less than 0.93
    // red.
    int pale = 0, white = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
      for (int x = 0; x < img->pixelWidth(); ++x) {
        const Color c = img->pixelAt(x, y);
        if (std::abs(c.r - 0.9) < 0.03 && std::abs(c.g - 0.91) < 0.03 && std::abs(c.b - 0.93) < 0.03) ++pale;
        if (c.r > 0.95 && c.g > 0.95 && c.b > 0.95) ++white;
      }
    // The limits follow the button's size: with 1000 pixels fewer than 100 may be pale and more
    // than 20 must be white.
    const int all = img->pixelWidth() * img->pixelHeight();
    EXPECT_LT(pale, all / 10) << picture->name() << ": the neutral square";
    EXPECT_GT(white, all / 50) << picture->name() << ": no glyph";
  }
  // The peer is a local of the test and is destroyed before TearDown() runs, so the stream is
  // ended while the camera can still answer.
  p->disconnAllFired();
  EXPECT_TRUE(waitFor([&] { return peer->openStreams() == 0; }));
}

// ---- renders from the camera's stream ----

TEST_F(StdLiveViewTest, RendersFromTheCamerasStream) {
  auto peer = startCamera();
  // The simulated camera sends a picture with real content: the drawn frames of the camera peer.
  std::vector<std::string> frames;
  // These frames replace the small 64 x 48 ones that startCamera() set, so the rendered screens
  // show a full-size picture.
  for (int i = 0; i < 4; ++i) frames.push_back(cam::makeJpeg(640, 480, i));
  peer->setJpegFrames(frames, 0);
  peer->setFrameInterval(std::chrono::milliseconds(66));
  for (const auto& screen : StdLiveViewGallery::gallery().screens()) {
    SCOPED_TRACE(screen);
    std::shared_ptr<StdLiveView> fed;
    // The callback gets the panel while the screen is being built and attaches the live stream to
    // it. fed stays empty for a screen that does not call it, which is why it is tested before the
    // stop below.
    auto win = StdLiveViewGallery::buildFed(screen, [&](StdLiveView& panel) {
      auto self = std::static_pointer_cast<StdLiveView>(panel.shared_from_this());
      fed = self;
      // The gallery's record is a cloud camera's; this stream is the local camera's.
      panel._isLocalDevice = true;
      // For a local device the MAC is the key under which the hub reaches the panel, so both
      // fields are set before the panel registers as delegate.
      panel._mac = kMac;
      // The delegate is registered before the video starts, so that the connected report and the
      // first frames reach the panel. The leading 1 is the camera type of a local device.
      hub->camSetDelegate(1, kMac, self, nullptr);
      hub->camStartVideo(1, kMac, std::nullopt);
      EXPECT_TRUE(waitFor([&] { return panel.framesShown() > 0 && panel.infotimer; }));
    });
    ASSERT_TRUE(win);
    win->layoutIfNeeded();
    if (screen == "stdlive-talktip") {
      // The tip lies over the streamed picture when it is drawn: the check below weighs its
      // contrast against the camera's scene, not against a cover.
      ASSERT_TRUE(fed);
      EXPECT_FALSE(fed->connectingview->isHidden());
      EXPECT_FALSE(fed->connectingview->tiplabel->isHidden());
      EXPECT_GT(fed->framesShown(), 0u);
    }
    // Rendered at scale 1, so a pixel is a point and the image size can be compared with the
    // screen size directly.
    auto img = render::renderView(*win, 1);
    ASSERT_TRUE(img);
    const Size size = StdLiveViewGallery::screenSize(screen);
    EXPECT_EQ(img->pixelWidth(), static_cast<int>(size.width));
    EXPECT_EQ(img->pixelHeight(), static_cast<int>(size.height));
    const auto st = render::statsOf(*img);
    // More than ten colours rules out a blank or single-coloured window.
    EXPECT_GT(st.distinctColors, 10u);
    const std::string name = "phone/" + screen;
    // The standard allow list takes out the accepted layout findings for this screen name; each
    // one that remains is reported as a failure of its own.
    for (const auto& f : layout::AllowList::standard().filter(name, layout::check(*win, img.get(), 1)))
      ADD_FAILURE() << name << ": " << f.line();
    EXPECT_TRUE(render::writePNG(*img, (platform::paths::temporaryDirectory() / (screen + ".png")).string()));
    if (fed) {
      fed->disconnAllFired();
      hub->camStopVideo(1, kMac);  // the gallery's record is a cloud camera's; this stream is local
      // The old stream has to be gone before the next screen is built, as the same camera serves
      // them in turn.
      EXPECT_TRUE(waitFor([&] { return peer->openStreams() == 0; }));
    }
    // Gallery screens can differ in size, so the application's state is put back before the next
    // one is built.
    Application::shared().reset();
  }
}

}  // namespace
