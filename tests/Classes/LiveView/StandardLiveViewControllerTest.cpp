// The phone live page over the real hub and integrator on the virtual clock: what it registers and
// starts for a local camera, a cloud camera and a recorder channel, the promotion and first-tap
// checks, the menu button, leaving with and without closing, feature actions, pan/tilt by
// direction, and phone-side recording with its free-space check, permission and 180 s limit.
#include "Classes/Core/tessaraDevices.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "Classes/LiveView/AnalyticsCapture.h"
#include "Classes/LiveView/LiveFixture.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/LiveView/StdLiveViewFixture.h"
#include "Classes/Utility/myUIString.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/media/PhotoAlbum.h"
#include "platform/ui/testing/Driver.h"
#include "support/StandInPages.h"

namespace {

using namespace stdlive_testing;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;
using platform::media::PhotoAlbum;
using Page = StandardLiveViewController;

// The hub's configuration with or without the published promotion.
struct ConfigSeam : RecordingSeam {
  // Stays off unless a test turns it on, so a page opened without touching it gets no promotion
  // alert even for a promoted model.
  bool published = false;
  // Builds the answer afresh on each call, so a test can flip the flag between two openings and
  // the next read of the configuration sees it, with no need to install the seam again.
  Value getTessaraConfig(Tsi&) override { return Value{{"published", published}, {"ios", ""}}; }
};

// Drives real pages on the hub's navigation controller. A test opens a page, reads its state and
// the presented alert, and moves the virtual clock by hand; nothing that is timed, such as a push
// animation or the recording limit, happens until it does.
class StandardLiveViewControllerTest : public StdLiveViewFixture {
 protected:
  // The base set-up comes first, and this class's seam is installed after it so that it is the one
  // in force. The two stored keys belong to the once-only start checks: left over from an earlier
  // test, they could keep an alert from showing.
  void SetUp() override {
    StdLiveViewFixture::SetUp();
    configSeam = std::make_shared<ConfigSeam>();
    HubIntegratorSeam::install(configSeam);
    app_ = tessaraLiteAppDelegate::create();
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"firsttap", "promote_gen2"}) d.removeObjectForKey(k);
  }
  // The order matters: the free-space and album overrides are process-wide, so they go back first;
  // the pages are then popped and the loop run dry while the hub still exists; the lifecycle
  // delegate is cleared before the base class takes the rest down.
  void TearDown() override {
    Page::setFreeSpaceForTesting(std::nullopt);
    PhotoAlbum::setAuthorizationStatus(PhotoAlbum::kAuthorizationAuthorized);
    hub->mainNavigationController()->popToRootViewControllerAnimated(false);
    platform::RunLoop::main().runUntilIdle();
    platform::ui::lifecycle::setDelegate(nullptr);
    StdLiveViewFixture::TearDown();
  }
  // Makes a new driver on each call, so a lookup works on the window as it is now. An error text
  // is therefore read from another driver object than the one that failed.
  platform::ui::testing::Driver driver() { return platform::ui::testing::Driver(window); }
  // Pushes a page the way the app does and returns once the loop is idle, so the start checks have
  // already run: the page has either started or is waiting on an alert. Keys in extra are laid
  // over the page arguments, so one named tessaraDevice would replace the device.
  std::shared_ptr<Page> open(Value device, Value extra = Value::object()) {
    auto page = std::make_shared<Page>();
    Value args{{"tessaraDevice", device}};
    for (auto& [k, v] : extra.items()) args[k] = v;
    page->setPageArguments(args);
    hub->mainNavigationController()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  // A camera that passes the start checks with no alert: its model is not a promoted one and it
  // has no fw_uptodate. Entries in extra replace whole values rather than merging, so giving a
  // feature list drops the empty one.
  static Value cloudCamera(Value extra = Value::object()) {
    Value d{{"mac", "b0c554000001"}, {"korvono", "10000001"}, {"name", "Porch"}, {"model", "TC-5020"},
            {"group", "CAMERA"}, {"feature", Value::array()}, {"device_feature", Value::array()}};
    for (auto& [k, v] : extra.items()) d[k] = v;
    return d;
  }
  // Answers the alert on top by the localisation key of its button, then runs the loop so that
  // whatever the answer leads to, a start or a further alert, is in place on return. The
  // assertions end only this helper; the calling test goes on after a failure here.
  void answer(const char* key) {
    ASSERT_TRUE(driver().hasAlert());
    ASSERT_TRUE(driver().answerAlert(key));
    platform::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<ConfigSeam> configSeam;
  // Held for the whole test so that the delegate outlives the pages; one test calls it directly to
  // make the app resign active.
  std::shared_ptr<tessaraLiteAppDelegate> app_;
};

// ---- open and leave ----

TEST_F(StandardLiveViewControllerTest, LocalCameraStreamsThroughTheMenuAndClosesWhenPopped) {
  auto peer = startCamera();
  auto page = std::make_shared<Page>();
  page->setPageArguments(Value{{"tessaraDevice", camera({"PTZ"})}, {"isLocalDevice", true}});
  // Loads the view before the page is pushed, which is the one moment to catch the menu button in
  // its first, disabled state.
  page->view();
  ASSERT_TRUE(page->menuButton());
  EXPECT_FALSE(page->menuButton()->isEnabled()) << "until the camera's road is up";
  hub->mainNavigationController()->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  // The type tells how the page was reached: 1 for this local camera, 3 for a recorder channel in
  // the test further down.
  EXPECT_EQ(page->cameraType(), 1u);
  EXPECT_EQ(page->startPath(), "video") << "no promotion and no privacy for a plain local camera";
  EXPECT_FALSE(page->started()) << "a local camera never sets it";
  ASSERT_TRUE(page->liveView());
  // The hub holds the panel as the camera's delegate, not the page. The cast brings both sides to
  // the same pointer type for the comparison.
  EXPECT_EQ(hub->getExistedCamDelegate(kMac), std::static_pointer_cast<CameraDelegate>(page->liveView()));
  // Frames come over a real socket, so this waits on a condition instead of advancing the clock by
  // a fixed time. Two frames show a running stream, not just a first picture.
  ASSERT_TRUE(waitFor([&] { return page->framesShown() >= 2; }));
  EXPECT_TRUE(page->menuButton()->isEnabled()) << "the local panel's first frame enables it";

  // The menu covers the page: the panel stops, nothing closes, the camera stays registered.
  auto first = page->liveView();
  ASSERT_TRUE(driver().tapBarButton(page->menuButton())) << driver().lastError();
  platform::RunLoop::main().advanceSeconds(1);
  auto nav = hub->mainNavigationController();
  ASSERT_NE(nav->topViewController(), page);
  EXPECT_EQ(nav->topViewController()->className(), "DeviceMenuViewController");
  // Counted at the camera's end: the streams are closed there only after the socket work is done,
  // hence the wait.
  EXPECT_TRUE(waitFor([&] { return peer->openStreams() == 0; })) << "the panel stopped its video";

  // Back: a new panel streams again.
  nav->popViewControllerAnimated(false);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(page->liveView());
  // The old panel is still held by first, so the new one cannot have been given its address and
  // the comparison really tells two objects apart.
  EXPECT_NE(page->liveView(), first);
  // The old panel must have left the view tree as well; otherwise each return from the menu would
  // stack one more panel on the page.
  EXPECT_EQ(std::count(page->view()->subviews().begin(), page->view()->subviews().end(),
                       std::static_pointer_cast<View>(first)),
            0);
  // The count starts again with the new panel. Without this check, the frames of the first panel
  // could satisfy the wait that follows.
  const size_t before = page->framesShown();
  EXPECT_EQ(before, 0u);
  ASSERT_TRUE(waitFor([&] { return page->framesShown() >= 2; }));

  // Popped: the camera is closed and its delegate dropped.
  page->onClickBackButton();
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_NE(nav->topViewController(), page);
  EXPECT_FALSE(hub->getExistedCamDelegate(kMac));
  EXPECT_TRUE(waitFor([&] { return peer->openStreams() == 0; }));
  // The page object is still held here, so its emptied view shows that leaving takes the panel out
  // instead of relying on the page's destruction.
  EXPECT_TRUE(page->view()->subviews().empty());
}

// Opening tells the analytics client which camera's live view was entered; the back button which
// pan/tilt control and resolution were in use (label "1" for swiping, "0" for the direction pad).
TEST_F(StandardLiveViewControllerTest, AnalyticsOnOpeningAndOnTheBackButton) {
  using livetests::AnalyticsRow;
  // One row per stored setting. The label runs opposite to the stored mode: mode 0 is reported as
  // "1" and mode 1 as "0". The resolution label joins resolution, model and hardware version, and
  // a resolution never stored leaves its place empty, giving ", TC-5020, B2".
  struct Case {
    int64_t ptUIMode;
    const char* resolution;  // nullptr: never stored
    const char* ptLabel;
    const char* resolutionLabel;
  };
  const std::vector<Case> cases = {
      {0, "720P", "1", "720P, TC-5020, B2"},
      {1, "480P", "0", "480P, TC-5020, B2"},
      {0, nullptr, "1", ", TC-5020, B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ptLabel);
    // A new capture for each case, made before the page opens, so that the entry event is caught
    // and no row of the previous case is counted.
    livetests::AnalyticsCapture analytics;
    auto& d = platform::UserDefaults::standard();
    d.setObject("pt_ui_mode", c.ptUIMode);
    if (c.resolution)
      d.setObject("resolution", c.resolution);
    else
      d.removeObjectForKey("resolution");
    auto page = open(cloudCamera(Value{{"hw_ver", "B2"}}));
    EXPECT_EQ(analytics.take(),
              (std::vector<AnalyticsRow>{{"Liveview", "Enter_Liveview", "Enter_Liveview, TC-5020, B2, 10000001", 1}}));
    // Taps the bar button itself instead of calling its handler, so the button's wiring is tested
    // too.
    ASSERT_TRUE(driver().tapBarButton(page->navigationItem().leftBarButtonItem())) << driver().lastError();
    platform::RunLoop::main().advanceSeconds(1);
    EXPECT_NE(hub->mainNavigationController()->topViewController(), page);
    // Only the two rows of the back button are expected, in this order; the entry row was already
    // handed over by the first take.
    EXPECT_EQ(analytics.take(), (std::vector<AnalyticsRow>{{"Liveview", "PT_Control", c.ptLabel, 1},
                                                           {"Liveview", "Resolution_Type", c.resolutionLabel, 1}}));
  }
  // The set-up clears only the start-check keys, so these two have to be removed here or they
  // would reach later tests.
  platform::UserDefaults::standard().removeObjectForKey("pt_ui_mode");
  platform::UserDefaults::standard().removeObjectForKey("resolution");
}

TEST_F(StandardLiveViewControllerTest, RecorderChannelRegistersWithItsChannelAndIsNotClosed) {
  auto page = open(Value{{"korvono", "30000001"}, {"group", "NVR"}, {"Camera-ID", 2}, {"CameraName", "Ch 3"},
                         {"name", "Recorder"}});
  EXPECT_EQ(page->cameraType(), 3u);
  // The key is the recorder's number, not the channel's, while the title prefers CameraName over
  // the recorder's own name.
  EXPECT_EQ(page->deviceKey(), "30000001");
  EXPECT_EQ(page->title(), "Ch 3");
  EXPECT_FALSE(page->menuButton()) << "no device menu for a channel";
  EXPECT_EQ(page->startPath(), "channel") << "its registration starts it";
  ASSERT_TRUE(page->liveView());
  EXPECT_EQ(hub->getExistedCamDelegate("30000001"), std::static_pointer_cast<CameraDelegate>(page->liveView()));
  page->onClickBackButton();
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_TRUE(hub->getExistedCamDelegate("30000001")) << "the channel list logs out; the page does not close";
}

// ---- start checks ----

TEST_F(StandardLiveViewControllerTest, PromotionAndFirstTapChecks) {
  // Each row is opened twice with the same device. Every second opening expects no alert, which
  // pins down that both the promotion and the firmware offer are made once per number.
  struct Case {
    const char* name;
    const char* model;
    bool published;
    const char* fwUptodate;  // nullptr: absent
    int64_t firstAlert;      // 0: none
    int64_t secondAlert;     // on the second opening of the same number
  };
  const std::vector<Case> cases = {
      {"promoted, published", "TC-2100", true, "1", Page::kTagPromotion, 0},
      {"promoted, not published", "TC-2110", false, "1", 0, 0},
      {"promoted, published, outdated", "TC-2100", true, "0", Page::kTagPromotion, 0},
      {"other model, outdated", "TC-5020", true, "0", Page::kTagUpgrade, 0},
      {"other model, up to date", "TC-5020", true, "1", 0, 0},
      {"other model, no fw_uptodate", "TC-5020", true, nullptr, 0, 0},
  };
  // Gives each row its own number, 10000100 to 10000105. With a shared one, the first row's alert
  // would count as already shown for the rows after it.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configSeam->published = c.published;
    Value d = cloudCamera(Value{{"model", c.model}, {"korvono", "1000010" + std::to_string(n++)}});
    if (c.fwUptodate) d["fw_uptodate"] = c.fwUptodate;
    for (int64_t expected : {c.firstAlert, c.secondAlert}) {
      auto page = open(d);
      if (expected) {
        ASSERT_TRUE(driver().hasAlert());
        EXPECT_EQ(driver().alertTag(), expected);
        EXPECT_EQ(page->startPath(), "alert");
        EXPECT_FALSE(page->started()) << "no stream until the answer";
        // Cancel of the promotion goes on with the firmware check; "not upgrade" starts.
        answer(expected == Page::kTagPromotion ? "UI_BTN_CANCEL" : "UI_BTN_NOT_UPGRADE");
        // Reached with an alert by the promoted and outdated camera: its promotion comes first,
        // Cancel leads on to the firmware offer, and declining that starts the stream. For the
        // promoted camera with current firmware, Cancel starts it straight away.
        if (driver().hasAlert()) {
          EXPECT_EQ(driver().alertTag(), Page::kTagUpgrade);
          answer("UI_BTN_NOT_UPGRADE");
        }
      } else {
        EXPECT_FALSE(driver().hasAlert());
      }
      EXPECT_TRUE(page->started());
      EXPECT_EQ(page->startPath(), "video");
      EXPECT_EQ(hub->getExistedCamDelegate(page->deviceKey()), std::static_pointer_cast<CameraDelegate>(page->liveView()));
      // Leaves before the next opening, so that the second page registers its own panel under the
      // same key.
      page->onClickBackButton();
      platform::RunLoop::main().advanceSeconds(1);
    }
  }
}

TEST_F(StandardLiveViewControllerTest, UpgradeAnswerAsksTheHubAndLeaves) {
  // An outdated camera that is not promoted goes straight to the firmware offer. Accepting it
  // takes the user off the page, and the stream must never have been started.
  auto page = open(cloudCamera(Value{{"fw_uptodate", "0"}}));
  ASSERT_EQ(driver().alertTag(), Page::kTagUpgrade);
  answer("UI_BTN_UPGRADE");
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_NE(hub->mainNavigationController()->topViewController(), page);
  EXPECT_FALSE(page->started());
}

TEST_F(StandardLiveViewControllerTest, CheckRaisedUnderAnotherAlertWaitsAndStartsOnce) {
  // Puts up an unrelated alert before the page opens. The firmware offer has to queue behind it,
  // and the page must hold its start until that offer, not the first alert, has been answered.
  myUIString::sharedInstance()->errorAlert("", "busy", {}, 2305);
  auto page = open(cloudCamera(Value{{"fw_uptodate", "0"}}));
  EXPECT_EQ(driver().alertTag(), 2305) << "the check waits in the queue";
  EXPECT_FALSE(page->started());
  answer("UI_BTN_OK");
  ASSERT_EQ(driver().alertTag(), Page::kTagUpgrade);
  answer("UI_BTN_NOT_UPGRADE");
  EXPECT_TRUE(page->started());
  // The panel's main timer serves as the mark of the start: the same timer after the second answer
  // means the panel was not started over.
  auto timer = page->liveView()->mainTimer;
  // A second "not upgrade" (the same offer from a feature) starts nothing again.
  myUIString::sharedInstance()->errorAlert("", "", page, Page::kTagUpgrade);
  answer("UI_BTN_NOT_UPGRADE");
  EXPECT_EQ(page->liveView()->mainTimer, timer);
}

// ---- feature actions ----

TEST_F(StandardLiveViewControllerTest, FeatureActionsOfferUpgradeReportOrOpen) {
  // The outcome depends on where the feature is listed. In the model only, the firmware lacks it
  // and an upgrade is offered; in both lists with the button marked, a not-working report appears;
  // in both and unmarked, the tap opens the menu or panel.
  struct Case {
    const char* name;
    std::vector<std::string> model, firmware;
    bool local;
    std::function<void(Page&, const std::shared_ptr<StdLiveView>&)> tap;
    int64_t alertTag;  // 0: opens a sub menu or panel
  };
  // Each action looks up its button when it runs, because every row opens a new page with a new
  // panel and its own buttons.
  auto wled = [](Page& p, const std::shared_ptr<StdLiveView>& v) { p.doWLedClick(v->stdscrollView->wledButton, false); };
  auto ir = [](Page& p, const std::shared_ptr<StdLiveView>& v) { p.doIRClick(v->stdscrollView->irButton, false); };
  auto fe = [](Page& p, const std::shared_ptr<StdLiveView>& v) { p.doFEClick(v->stdscrollView->feButton, false); };
  auto preset = [](Page& p, const std::shared_ptr<StdLiveView>& v) { p.doPTZClick(v->stdscrollView->ptButton); };
  auto talk = [](Page& p, const std::shared_ptr<StdLiveView>& v) { p.do2WAYClick(v->stdscrollView->talkButton); };
  const std::vector<Case> cases = {
      {"white light in the model only: upgrade", {"WLED"}, {}, false, wled, Page::kTagUpgrade},
      {"white light marked by the camera: not working", {"WLED"}, {"WLED"}, false, wled, Page::kTagWLEDNotWorking},
      {"white light present: opens", {"WLED"}, {"WLED"}, false, wled, 0},
      {"night view in the model only: upgrade", {"IR"}, {}, false, ir, Page::kTagUpgrade},
      {"night view marked on a local camera: not working", {"IR"}, {"IR"}, true, ir, Page::kTagIRNotWorking},
      {"fisheye marked: not working", {"FISHEYE"}, {"FISHEYE"}, false, fe, Page::kTagFENotWorking},
      {"presets marked: not working", {"PTZ"}, {"PTZ"}, false, preset, Page::kTagPresetNotWorking},
      {"presets present: open", {"PTZ"}, {"PTZ"}, false, preset, 0},
      {"talk without the feature: upgrade", {"2WA"}, {}, false, talk, Page::kTagUpgrade},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value d = cloudCamera();
    d["feature"] = Value(c.model);
    d["device_feature"] = Value(c.firmware);
    auto page = open(d, Value{{"isLocalDevice", c.local}});
    HubTestBase::resetPresenter();
    auto v = page->liveView();
    // The row's name decides whether the buttons get their warning mark, so the word "marked" in a
    // name is part of the test and rewording a name can change what is tested.
    const bool marked = std::string(c.name).find("marked") != std::string::npos;
    if (marked)
      for (auto* b : {&v->stdscrollView->wledButton, &v->stdscrollView->irButton, &v->stdscrollView->feButton,
                      &v->stdscrollView->ptButton})
        if (*b) UIButton_TessaraFeatureButton::setStatus(**b, 1);
    // The buttons that exist are marked by now; a panel may lack some of the four, which is why
    // each is checked for null before it is marked.
    c.tap(*page, v);
    platform::RunLoop::main().runUntilIdle();
    if (c.alertTag) {
      ASSERT_TRUE(driver().hasAlert());
      EXPECT_EQ(driver().alertTag(), c.alertTag);
      EXPECT_FALSE(v->_actSubMenu);
    } else {
      EXPECT_FALSE(driver().hasAlert());
      // The menu or panel opens over time, so the clock moves before the open state is read.
      platform::RunLoop::main().advanceSeconds(1);
      EXPECT_TRUE(v->_actSubMenu) << "the sub menu or panel opened";
      ASSERT_TRUE(page->focusFeatureButton());
      EXPECT_TRUE(page->focusFeatureButton()->isSelected());
      // The open feature's button closes it.
      c.tap(*page, v);
      platform::RunLoop::main().advanceSeconds(1);
      EXPECT_FALSE(v->_actSubMenu);
      EXPECT_FALSE(page->focusFeatureButton());
    }
    HubTestBase::resetPresenter();
    page->onClickBackButton();
    platform::RunLoop::main().advanceSeconds(1);
  }
}

TEST_F(StandardLiveViewControllerTest, RetryReasksTheCameraAndDirectionsMoveIt) {
  startSettingsCamera({"PTZ", "IR", "WLED", "FISHEYE"});
  Value d = camera({"IR", "PTZ"});
  auto page = open(d, Value{{"isLocalDevice", true}});
  HubTestBase::resetPresenter();
  auto v = page->liveView();
  UIButton_TessaraFeatureButton::setStatus(*v->stdscrollView->irButton, 1);
  page->doIRClick(v->stdscrollView->irButton, false);
  ASSERT_EQ(driver().alertTag(), Page::kTagIRNotWorking);
  // Counted just before Retry, since opening the page may already have read the night mode; only a
  // further request proves that the retry asked again.
  const size_t reads = cam_->requestCount("/config/icr.cgi");
  answer("UI_BTN_RETRY");
  EXPECT_TRUE(waitFor([&] { return cam_->requestCount("/config/icr.cgi") > reads; })) << "the night mode read again";

  // Directions 1 to 8 are relative moves at the camera; 0 goes home.
  for (uint64_t dir : {1u, 8u}) {
    // The two ends of the range, 1 and 8, stand for the directions between them. The count is
    // taken anew for each, so the first move cannot pass for the second.
    const size_t before = cam_->requestCount("/config/ptz_move_rel.cgi");
    page->PTZwithDirection(dir);
    EXPECT_TRUE(waitFor([&] { return cam_->requestCount("/config/ptz_move_rel.cgi") > before; })) << dir;
    // Puts the panel's operating flag back by hand, so that the next direction starts from the
    // same state as the first.
    v->_isPTZOperating = false;
  }
  // The resolution sub menu offers the camera's own choices.
  v->hdButtonArray = {"480P", "720P", "4K"};
  page->doHDClick(v->stdscrollView->hdButton, false);
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(v->_actSubMenu, page->hdModeView->view());
  EXPECT_EQ(page->hdModeView->shownButtons().size(), 2u) << "a resolution without a button is left out";
  v->closeCurrentSubMenuAnimated(false);
  platform::RunLoop::main().advanceSeconds(1);
  // Help explains the relay limit.
  page->doQnaClick(*v->stdtoolBar);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(driver().alertMessage(), platform::localizedString("IPCAMLIVEVC_RELAY_LIMIT"));
}

// ---- binding a local camera ----

TEST_F(StandardLiveViewControllerTest, JoinHintLeadsThroughThePasswordPageToBindingOrSignIn) {
  // The hub needs a record of the camera on the local network, not yet registered and chosen as
  // the current one, for the binding to have something to work on.
  DeviceWCPInfo record;
  record.decode(Value{{"mac", kMac}, {"model", "TC-2100"}, {"name", "Desk"}, {"reg", false}});
  hub->setLocalDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{record}));
  hub->setCurrLocalDeviceMac(std::string(kMac));
  auto nav = hub->mainNavigationController();
  struct Case {
    bool signedIn;
    uint64_t flowResult;   // the sign-in flow's result when not signed in
    bool answersBinding;   // the binding alert shows and is answered Yes
    bool bindingAsked;     // the hub was asked to bind (the road answers 263: alert 2305)
  };
  // Signed in, the page asks with its own alert. Otherwise the result of the sign-in flow decides:
  // 1 goes on to the binding, while 3 and 5 end it without a word, even though the user is signed
  // in by then.
  for (const Case& c : {Case{true, 0, true, true}, Case{false, 1, false, true}, Case{false, 3, false, false},
                        Case{false, 5, false, false}}) {
    SCOPED_TRACE(std::to_string(c.signedIn) + "/" + std::to_string(c.flowResult));
    // Stored before the page opens, and set again on each pass because the sign-in branch below
    // leaves it true.
    platform::UserDefaults::standard().setObject("signin", c.signedIn);
    auto page = open(camera({}), Value{{"isLocalDevice", true}, {"isJoinHintShown", true}});
    HubTestBase::resetPresenter();
    ASSERT_TRUE(page->joinHintView());
    EXPECT_EQ(page->view()->viewWithTag(999), page->joinHintView());
    page->bindDevice();
    platform::RunLoop::main().advanceSeconds(1);
    auto password = std::dynamic_pointer_cast<TessaraPasswordViewController>(nav->topViewController());
    ASSERT_TRUE(password);
    EXPECT_EQ(password->layoutType(), TessaraPasswordViewController::kLayoutPromotion);
    password->onClickDoneButton();
    platform::RunLoop::main().advanceSeconds(1);
    EXPECT_EQ(nav->topViewController(), page) << "the password page pops";
    if (c.signedIn) {
      ASSERT_EQ(driver().alertTag(), Page::kTagBinding);
      EXPECT_EQ(driver().alertTitle(), platform::localizedString("account_binding_title"));
      // Not verified: 2319 first, then the binding goes on with either button.
      answer("UI_BTN_YES");
      ASSERT_EQ(driver().alertTag(), Page::kTagNotVerified);
      answer("UI_BTN_OK");
    } else {
      auto flow = std::dynamic_pointer_cast<StandInAccountFlow>(nav->presentedViewController());
      ASSERT_TRUE(flow) << "the sign-in flow is presented";
      // The flow signed the user in before it ended.
      platform::UserDefaults::standard().setObject("signin", true);
      // The signed-in state is stored before this call, since the page acts on the result as soon
      // as the flow ends.
      flow->finish(c.flowResult);
      platform::RunLoop::main().advanceSeconds(1);
      EXPECT_FALSE(nav->presentedViewController());
    }
    // The hub asks for the device's state up to ten times, 0.5 s apart, before it gives up.
    platform::RunLoop::main().advanceSeconds(6);
    if (c.bindingAsked) {
      ASSERT_TRUE(driver().hasAlert()) << "the hub's failed binding reaches the page";
      EXPECT_EQ(driver().alertTag(), Page::kTagNotice);
    } else {
      EXPECT_FALSE(driver().hasAlert());
    }
    HubTestBase::resetPresenter();
    // A bound camera loses its hint for good.
    page->onTessaraAccountDidReceiveData(TessaraAccountResponseData{262, "", {}});
    EXPECT_FALSE(page->view()->viewWithTag(999));
    EXPECT_FALSE(page->isJoinHintShown());
    page->onClickBackButton();
    platform::RunLoop::main().advanceSeconds(1);
  }
}

// ---- phone-side recording ----

TEST_F(StandardLiveViewControllerTest, RecordingFreeSpaceAndPermission) {
  auto page = open(cloudCamera());
  HubTestBase::resetPresenter();
  auto button = page->liveView()->stdscrollView->snapshotButton;
  struct Case {
    uint64_t free;
    PhotoAlbum::AuthorizationStatus album;
    const char* title;
    const char* message;
  };
  // Album access is denied in both rows, which fixes the order of the checks. One byte short, the
  // free-space message wins; with exactly the minimum the space is enough, so the limit itself is
  // allowed, and the denied album is what gets reported.
  for (const Case& c : {Case{Page::kRecordingMinFreeBytes - 1, PhotoAlbum::kAuthorizationDenied, "", "CAPACITY_ALERT_MSG"},
                        Case{Page::kRecordingMinFreeBytes, PhotoAlbum::kAuthorizationDenied,
                             "ERR_MSG_TITLE_MANUALREC_ERROR", "IPCAM_SNAPSHOT_DENIED_ALERT_MSG"}}) {
    SCOPED_TRACE(c.free);
    Page::setFreeSpaceForTesting(c.free);
    PhotoAlbum::setAuthorizationStatus(c.album);
    page->doStartStopLiveViewRecording(button);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(driver().hasAlert());
    EXPECT_EQ(driver().alertMessage(), platform::localizedString(c.message));
    // An empty title in the table means that the alert has none, so it is not looked up as a key.
    EXPECT_EQ(driver().alertTitle(), *c.title ? platform::localizedString(c.title) : "");
    EXPECT_FALSE(page->isRecording());
    HubTestBase::resetPresenter();
  }
  // The album is still denied from the last row. A snapshot needs the same permission as a
  // recording but reports its refusal under a title of its own.
  page->doSnapshotClick(button);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(driver().alertTitle(), platform::localizedString("IPCAM_SNAPSHOT_DENIED_ALERT_TITLE"));
}

TEST_F(StandardLiveViewControllerTest, IgnoredStartLeavesItIdleAndTheLimitFollowsEachRecording) {
  auto page = open(camera({}), Value{{"isLocalDevice", true}});
  HubTestBase::resetPresenter();
  // Just enough space, so that the disabled button is the only reason left for the start to be
  // ignored.
  Page::setFreeSpaceForTesting(Page::kRecordingMinFreeBytes);
  auto v = page->liveView();
  // The panel's recording button is off before the stream: the start is ignored.
  v->setButtons(&LiveViewScrollView::mRecordingButton, false);
  // The panel may have no recording button of its own; the snapshot button then stands in as the
  // sender.
  page->doStartStopLiveViewRecording(v->stdscrollView->mRecordingButton ? v->stdscrollView->mRecordingButton
                                                                        : v->stdscrollView->snapshotButton);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(page->isRecording());
  EXPECT_FALSE(page->recordingTimer());
  page->onClickBackButton();
  EXPECT_FALSE(driver().hasAlert()) << "nothing to stop: back leaves";
  platform::RunLoop::main().advanceSeconds(1);

  page = open(camera({}), Value{{"isLocalDevice", true}});
  HubTestBase::resetPresenter();
  // The panel reports a recording that then fails: no limit notice later.
  page->stdLiveViewRecordingReady();
  EXPECT_TRUE(page->isRecording());
  EXPECT_FALSE(page->menuButton()->isEnabled());
  // Puts the failed recording 60 s into its limit. Were its timer left running, it would go off
  // 120 s into the next recording, well before the 179 s at which that one is checked.
  advance(60);
  HubTestBase::resetPresenter();
  page->stdLiveViewRecordingFailed();
  EXPECT_FALSE(page->isRecording());
  EXPECT_TRUE(page->menuButton()->isEnabled());
  EXPECT_EQ(driver().alertMessage(), platform::localizedString("RECORDING_FAIL_MSG"));
  HubTestBase::resetPresenter();
  // A new recording runs its full 180 s.
  page->stdLiveViewRecordingReady();
  advance(Page::kRecordingLimit - 1);
  EXPECT_TRUE(page->isRecording()) << "the failed one's limit does not stop it";
  EXPECT_FALSE(driver().hasAlert());
  // Brings the second recording to 180.5 s, just past its limit: the page stops it by itself and
  // says why.
  advance(1.5);
  EXPECT_FALSE(page->isRecording());
  EXPECT_EQ(driver().alertMessage(), platform::localizedString("OVER_RECORDING_ALERT_MSG"));
  HubTestBase::resetPresenter();

  // Back while recording asks first; Cancel stays and keeps recording; OK stops and leaves.
  page->stdLiveViewRecordingReady();
  page->onClickBackButton();
  ASSERT_EQ(driver().alertTag(), Page::kTagStopRecording);
  // Cancel has to leave everything as it was, which is why the second press of back below brings
  // up the same question again.
  answer("UI_BTN_CANCEL");
  EXPECT_TRUE(page->isRecording());
  EXPECT_EQ(hub->mainNavigationController()->topViewController(), page);
  page->onClickBackButton();
  answer("UI_BTN_OK");
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_FALSE(page->isRecording());
  EXPECT_NE(hub->mainNavigationController()->topViewController(), page);
}

TEST_F(StandardLiveViewControllerTest, ResigningActiveStopsTheRecording) {
  auto page = open(cloudCamera());
  page->stdLiveViewRecordingReady();
  ASSERT_TRUE(page->isRecording());
  // The loop is not run between this call and the checks, so the recording and its timer must be
  // gone by the time the call returns; work put off to a later turn of the loop would fail here.
  app_->applicationWillResignActive();
  EXPECT_FALSE(page->isRecording());
  EXPECT_FALSE(page->recordingTimer());
}

}  // namespace
