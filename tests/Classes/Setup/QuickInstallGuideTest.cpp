// The power-on page and the install guide's step pages against the real hub on the virtual clock,
// phone and tablet: buttons and titles from the feature file's guides, the step content per type
// and idiom, where "ready" leads per guide type, and the discovery scan of the wired guides against
// simulated devices on the loopback LAN (which record matches, what happens to its stored
// passwords, the failure alert and a new scan).
#include <ostream>

#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/BLETurnOnViewController.h"
#include "Classes/Setup/ConnecttoCamAPViewCtrler.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "GuideFixture.h"

using namespace platform::ui;
using namespace setuptest;
using platform::localizedString;

namespace {

// The bool parameter picks the idiom, true for tablet and false for phone. It reaches the fixture
// through guideOptions, so each test below runs twice, and tests that check frames read GetParam()
// again.
class Guide : public GuideHub, public ::testing::WithParamInterface<bool> {
 protected:
  // A fatal failure inside startGuide returns from startGuide alone. The wrapper makes SetUp stop
  // as well, and GoogleTest then skips the test body instead of running it on a half-built hub.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startGuide(guideOptions(GetParam()))); }
  std::shared_ptr<QIGViewController> openGuide(uint64_t type, int64_t index, std::function<void(bool)> handler = {},
                                               const std::string& hw = "B") {
    // The model stays fixed, so a test varies the guide by type, step index and hardware revision.
    // An omitted handler is an empty std::function, which a page must tolerate.
    auto page = QIGViewController::initWithFinishHandler(std::move(handler), "TC-3000", hw, index, type);
    open(page);
    return page;
  }
};

TEST_P(Guide, ButtonsFollowTheStepIndexAndTitlesTheGuideType) {
  struct Case {
    uint64_t type;
    int64_t index;
    const char* button;
    const char* title;
  };
  // The index counts from 0 and the button turns to "ready" on the last step: type 1 has three
  // steps, so 0 and 1 give "next" and 2 gives "ready", while type 3 has one step and is "ready" at
  // 0.
  for (const Case& c : {Case{1, 0, "next", "camera_setup"}, Case{1, 1, "next", "camera_setup"},
                        Case{1, 2, "ready", "camera_setup"}, Case{3, 0, "ready", "camera_setup"},
                        Case{4, 0, "next", "wps_setup"}, Case{4, 1, "ready", "wps_setup"},
                        Case{7, 1, "ready", "camera_setup"}}) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
    // The page isn't put on the navigation stack here. The view is loaded by hand, which is enough
    // for the bar button and the title.
    auto page = QIGViewController::initWithFinishHandler(nullptr, "TC-3000", "B", c.index, c.type);
    page->view();
    page->viewDidLoad();
    EXPECT_EQ(barTitle(page->navigationItem().rightBarButtonItem()), localizedString(c.button));
    EXPECT_EQ(page->title(), localizedString(c.title));
  }
  // The guide's call records its type for the pages after it.
  QIGViewController::initWithFinishHandler(nullptr, "TC-3000", "B", 0, 4);
  // Creating the page is enough to record the type, with no view loaded. The loop above ended with
  // type 7, so the 4 can't be left over from it.
  EXPECT_EQ(hub->currentSetupQIGType(), 4u);
}

// With an empty data array there is no step after index 0, so the page is its own last step. The
// picture and the step label aren't created at all, unlike a step without text, whose label exists
// but is hidden.
TEST_P(Guide, AGuideWithoutStepsShowsOnePageWithReadyAndNoPicture) {
  auto page = openGuide(2, 0);
  EXPECT_TRUE(page->dataArray().empty());
  EXPECT_EQ(barTitle(page->navigationItem().rightBarButtonItem()), localizedString("ready"));
  EXPECT_FALSE(page->pictureView());
  EXPECT_FALSE(page->stepLabel());
}

TEST_P(Guide, StepContentPerTypeWithTheUnplugStepAndTheIdiomsFrames) {
  const bool pad = GetParam();
  struct Case {
    uint64_t type;
    int64_t index;
    const char* subTitle;  // null: none
    const char* text;      // null: hidden
  };
  // The cases cover the combinations of the two labels: both shown (7/0, 3/0), subtitle alone
  // (7/1), text alone (1/0) and neither (1/2).
  for (const Case& c : {Case{7, 0, "led_sub_title", "ble_led_blink"}, Case{7, 1, "ble_qr_unplug_eth", nullptr},
                        Case{1, 2, nullptr, nullptr}, Case{1, 0, nullptr, "plug_ethernet"},
                        Case{3, 0, "led_sub_title", "direct_led_blink"}}) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.index));
    auto page = openGuide(c.type, c.index);
    ASSERT_TRUE(page->pictureView());
    // The step's picture is the step's own (the unplug step's too).
    auto picture = std::dynamic_pointer_cast<ImageView>(page->pictureView());
    ASSERT_TRUE(picture && picture->image());
    EXPECT_EQ(picture->image()->name(), page->dataArray()[size_t(c.index)]);
    // The tablet picture is centred: 368 + 288 + 368 = 1024. The phone one starts at 69, which
    // leaves 71 of the 320 points to its right.
    EXPECT_EQ(page->pictureView()->frame(), pad ? Rect(368, 130, 288, 288) : Rect(69, 40, 180, 180));
    EXPECT_EQ(page->overlayView()->frame(), page->pictureView()->frame());
    const double w = pad ? 1024 : 320;
    EXPECT_EQ(page->scrollView()->contentSize(), (Size{w, pad ? 704.0 : 414.0}));
    if (c.subTitle) {
      ASSERT_TRUE(page->subTitleLabel());
      EXPECT_EQ(page->subTitleLabel()->text(), localizedString(c.subTitle));
      // The subtitle keeps a margin of 17 on both sides, hence w - 34: 990 wide on the tablet and
      // 286 on the phone.
      EXPECT_EQ(page->subTitleLabel()->frame(), pad ? Rect(17, 428, w - 34, 100) : Rect(17, 210, w - 34, 100));
    } else {
      EXPECT_FALSE(page->subTitleLabel());
    }
    ASSERT_TRUE(page->stepLabel());
    // The step label is created even when the step has no text. Code that looks for text must
    // therefore check isHidden() and not whether the label exists.
    EXPECT_EQ(page->stepLabel()->isHidden(), c.text == nullptr);
    if (c.text) {
      EXPECT_EQ(page->stepLabel()->text(), localizedString(c.text));
    }
    // The label's place follows the guide type and not whether this step has a subtitle or text.
    // Step 7/1 hides its label but still gives it the lower frame that leaves room for a subtitle.
    const bool led = c.type == 3 || c.type == 7;
    EXPECT_EQ(page->stepLabel()->frame(), led ? (pad ? Rect(17, 468, w - 34, 100) : Rect(17, 260, w - 34, 100))
                                              : (pad ? Rect(262, 458, 500, 72) : Rect(17, 240, w - 34, 100)));
    // Each case leaves the stack as it found it, so that the next page opens from the same base.
    nav()->popViewControllerAnimated(false);
    advance(0.5);
  }
}

TEST_P(Guide, NextOpensTheFollowingStepAndBackTellsTheHandler) {
  std::vector<bool> answers;
  auto first = openGuide(1, 0, [&](bool ok) { answers.push_back(ok); });
  ASSERT_TRUE(tapRight(first));
  advance(1);
  auto second = topAs<QIGViewController>();
  // Both steps are the same class, so topAs alone would also accept the first page if the tap had
  // opened nothing. The comparison rules that out.
  ASSERT_TRUE(second && second != first);
  EXPECT_EQ(second->index(), 1);
  EXPECT_EQ(second->type(), 1u);
  // The later steps have no handler: going back from them tells nobody.
  ASSERT_TRUE(tapLeft(second));
  advance(1);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(top(), first);
  ASSERT_TRUE(tapLeft(first));
  advance(1);
  // Comparing the whole vector checks the count as well as the value: going back from the first
  // step calls the handler once, with false.
  EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_P(Guide, ReadyLeadsWhereTheGuideTypeGoes) {
  // Direct: the camera's access-point page.
  auto direct = openGuide(3, 0);
  ASSERT_TRUE(tapRight(direct));
  advance(1);
  EXPECT_TRUE(topAs<ConnecttoCamAPViewCtrler>());
  closeWizard();

  struct BleCase {
    bool on;
    bool pin;
    const char* expect;
  };
  // The radio is decided before the PIN: with Bluetooth off both PIN cases lead to the turn-on
  // page. With it on, a known PIN goes straight to the survey and a missing one to the page that
  // asks for it.
  for (const BleCase& c : {BleCase{true, true, "SiteSurveyTableViewController"},
                           BleCase{true, false, "BLEDevicePinCodeViewController"},
                           BleCase{false, true, "BLETurnOnViewController"},
                           BleCase{false, false, "BLETurnOnViewController"}}) {
    SCOPED_TRACE(std::string(c.expect) + (c.pin ? " with PIN" : ""));
    testRadio()->setState(c.on ? platform::ble::ManagerState::PoweredOn : platform::ble::ManagerState::PoweredOff);
    // The hub outlives the loop's cases, so the PIN is written or cleared each time and none is
    // carried over from the case before.
    hub->setCurrentSetupDevPinCode(c.pin ? std::optional<std::string>(kPin) : std::nullopt);
    auto page = openGuide(7, 1);
    advance(0.5);
    // Counted with the guide page already on the stack, so one opened page makes pages + 1.
    const size_t pages = nav()->viewControllers().size();
    ASSERT_TRUE(tapRight(page));
    advance(1);
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->className(), c.expect);
    // "ready" again with the page already on top opens no second one.
    if (c.on) {
      // The guide is covered by the page it opened, so its button handler is called directly to
      // stand for a second tap that arrives late.
      page->onClickReadyButton();
      advance(1);
      EXPECT_EQ(nav()->viewControllers().size(), pages + 1);
    }
    closeWizard();
    advance(6);
  }
}

TEST_P(Guide, GuidePagesWriteTheirSetupLogLines) {
  // Four guides are opened on top of one another and three log lines are looked for. The test
  // doesn't tie a line to a type or check their order.
  for (uint64_t type : {4u, 1u, 3u, 7u}) openGuide(type, 0);
  const std::string log = setupLog();
  for (const char* line : {"P[9]", "P[10]", "P[11]"}) EXPECT_NE(log.find(line), std::string::npos) << line;
}

// ---- the wired guides' discovery scan ----

struct MatchCase {
  const char* name;
  // Changes the main simulated device before the hub starts. An empty function keeps the fixture's
  // device, which matches the guide.
  std::function<void(tessara::peers::WcpDeviceConfig&)> edit;
  std::vector<tessara::peers::WcpDeviceConfig> more;
  // True when the scan must end on the password page, false when it must end in the failure alert.
  bool found;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

tessara::peers::WcpDeviceConfig lanDevice(const std::string& mac, const std::string& model, const std::string& hw,
                                          bool registered) {
  auto c = devicetest::device(mac, "Other", "", registered, model);
  // The revision is set afterwards because the helper call above takes none. An explicit value
  // keeps the match independent of the helper's default.
  c.hwVer = hw;
  return c;
}

class GuideScan : public GuideHub {
 protected:
  // Called from the test body and not from SetUp, because the derived suites have different
  // parameter types. The devices must be in the options before startGuide, and the passwords can
  // be saved only once the hub and the record exist. The guide opened is type 1 at its last step,
  // where the button is "ready".
  void startWith(const MatchCase& c, bool tablet) {
    Options o = guideOptions(tablet);
    o.editDevice = c.edit;
    o.moreDevices = c.more;
    ASSERT_NO_FATAL_FAILURE(startGuide(o));
    // Passwords the phone kept for the camera's MAC from an earlier life of the device.
    ASSERT_TRUE(hub->saveDevice(record, "earlier-pw", 0));
    ASSERT_TRUE(hub->saveDevice(record, "earlier-pw", 1));
    guide = QIGViewController::initWithFinishHandler(nullptr, "TC-3000", "B", 2, 1);
    open(guide);
  }
  // Ends at whichever outcome comes first, so the caller must check which one it was. It returns
  // false on a timeout; the limit of 70 has to stay above the 45 s scan plus the read after it. A
  // password page or alert left from an earlier scan would end the wait at once, so clear it
  // first.
  bool waitOutcome() {
    auto d = driver();
    return pump([&] { return topAs<DevicePasswordSettingViewController>() || d.hasAlert(); }, 70);
  }
  std::shared_ptr<QIGViewController> guide;
};

// The match table runs on the phone; the idioms share the page's matching.
class GuideMatch : public GuideScan, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(GuideMatch, ReadyScansAndOpensThePasswordPageOnlyForANewDeviceOfTheModel) {
  const auto& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(startWith(c, false));
  ASSERT_TRUE(tapRight(guide));
  ASSERT_TRUE(waitOutcome()) << driver().dump();
  auto d = driver();
  if (!c.found) {
    ASSERT_TRUE(d.hasAlert());
    EXPECT_EQ(d.alertTag(), QIGViewController::kTagFailed);
    EXPECT_EQ(d.alertMessage(), localizedString("qig_failed_content"));
    // The cloud information is requested from a matching device only, so a rejected one must see
    // no request "2".
    EXPECT_EQ(device->requestCount("2"), 0u);
    EXPECT_EQ(top(), guide);
    // The user may scan again from the same page.
    const size_t scans = device->requestCount("1");
    ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
    ASSERT_TRUE(tapRight(guide));
    // This waits for the new scan to start, not for its outcome, so a short limit will do.
    ASSERT_TRUE(pump([&] { return device->requestCount("1") > scans; }, 10));
    return;
  }
  ASSERT_TRUE(topAs<DevicePasswordSettingViewController>()) << d.alertMessage();
  EXPECT_EQ(pagesOnStack<DevicePasswordSettingViewController>(), 1u);
  // The page and the hub each hold the chosen device, and the pages that follow may read either,
  // so both must name the same camera.
  ASSERT_TRUE(guide->currentDevice());
  EXPECT_EQ(guide->currentDevice()->mac(), record.mac());
  ASSERT_TRUE(hub->getSetupDeviceInfo());
  EXPECT_EQ(hub->getSetupDeviceInfo()->mac(), record.mac());
  EXPECT_EQ(device->requestCount("2"), 1u);
  // Both kept passwords are gone.
  EXPECT_FALSE(hub->getDevicePasswordWithMac(*record.mac()));
  EXPECT_FALSE(hub->isDevicePasswordSaved(record));
}

// Most rejected cases change one property of a device that would otherwise match. The second case
// splits the match over two devices, the right model with revision A1 and the wrong model with the
// fixture's revision, so mixing fields of different answers would show. Names use letters, digits
// and underscores because they become test names.
INSTANTIATE_TEST_SUITE_P(
    Devices, GuideMatch,
    ::testing::Values(
        MatchCase{"revision_B1_for_B", {}, {}, true},
        MatchCase{"another_revision_and_another_model",
                  [](auto& c) { c.model = "TC-0000"; },
                  {lanDevice("00:1A:2B:3C:4D:71", "TC-3000", "A1", false)},
                  false},
        MatchCase{"revision_A1_only", [](auto& c) { c.hwVer = "A1"; }, {}, false},
        // A device that reports no revision is revision "A".
        MatchCase{"no_revision_is_revision_A", [](auto& c) { c.hwVer = ""; }, {}, false},
        MatchCase{"registered", [](auto& c) { c.registered = true; }, {}, false},
        MatchCase{"other_model_only", [](auto& c) { c.model = "TC-0000"; }, {}, false},
        MatchCase{"with_a_password", [](auto& c) { c.password = "set"; }, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

class GuideScanIdioms : public GuideScan, public ::testing::WithParamInterface<bool> {};

TEST_P(GuideScanIdioms, ADeviceAnsweringTwiceOpensOnePasswordPage) {
  // startWith reads just the edit and the extra devices of a case. The name and the expected
  // outcome have no effect here.
  ASSERT_NO_FATAL_FAILURE(startWith(MatchCase{"twice", {}, {}, true}, GetParam()));
  device->setDuplicateReplies(true);
  ASSERT_TRUE(tapRight(guide));
  ASSERT_TRUE(waitOutcome());
  // The extra time lets a late duplicate answer arrive before the pages are counted.
  advance(3);
  EXPECT_EQ(pagesOnStack<DevicePasswordSettingViewController>(), 1u);
  EXPECT_FALSE(driver().hasAlert());
}

TEST_P(GuideScanIdioms, RefusedCloudInformationGivesTheFailureAlertAndReadyTriesAgain) {
  ASSERT_NO_FATAL_FAILURE(startWith(MatchCase{"refused", {}, {}, true}, GetParam()));
  // The first try and both resends refused: the read fails.
  device->refuse("2", 3);
  ASSERT_TRUE(tapRight(guide));
  ASSERT_TRUE(waitOutcome());
  auto d = driver();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTag(), QIGViewController::kTagFailed);
  // The alert has to go before the second wait, which would otherwise end on it at once. The three
  // refusals are used up by now, so the new read gets its answer.
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  ASSERT_TRUE(tapRight(guide));
  ASSERT_TRUE(waitOutcome());
  EXPECT_TRUE(topAs<DevicePasswordSettingViewController>());
}

// The wired guides' "ready" (Ethernet, WPS) is a scan that hears the whole LAN for 45 s (it does not
// end at the first answer), then the new camera's password page; the cloud information told twice
// opens no second page.
TEST_P(GuideScanIdioms, ReadyOfTheWiredGuidesHearsTheLanFortyFiveSecondsThenOpensOnePasswordPage) {
  ASSERT_NO_FATAL_FAILURE(startWith(MatchCase{"wired", {}, {}, true}, GetParam()));
  auto& loop = platform::RunLoop::main();
  for (const auto& [type, index] : {std::pair<uint64_t, int64_t>{1, 2}, std::pair<uint64_t, int64_t>{4, 1}}) {
    SCOPED_TRACE(type);
    // startWith has already opened the type 1 page. The second round replaces the member with the
    // WPS guide's last step.
    if (type != 1) {
      guide = QIGViewController::initWithFinishHandler(nullptr, "TC-3000", "B", index, type);
      open(guide);
    }
    const auto scans = device->requestCount("1");
    // Taken before the tap, so the measured time covers the scan's start, the full scan and the
    // cloud read. The upper bound of 10 s more leaves room for the read: with a 45 s scan the
    // result must lie from 45 up to, but not including, 55.
    const auto started = loop.now();
    ASSERT_TRUE(tapRight(guide));
    ASSERT_TRUE(pump([&] { return device->requestCount("1") > scans; }, 10));
    ASSERT_TRUE(waitOutcome()) << driver().dump();
    const double seconds = std::chrono::duration<double>(loop.now() - started).count();
    EXPECT_GE(seconds, QIGViewController::kScanSeconds);
    EXPECT_LT(seconds, QIGViewController::kScanSeconds + 10);
    ASSERT_TRUE(topAs<DevicePasswordSettingViewController>()) << driver().alertMessage();
    // The repeated answer is handed straight to the guide page, which is now under the password
    // page and must not push another.
    guide->onWCPDidReceiveData(WCPResponseData{267, {}, ""});
    advance(2);
    EXPECT_EQ(pagesOnStack<DevicePasswordSettingViewController>(), 1u);
    // Without this the password page would stay on top and the next round's wait would end before
    // its scan had run.
    closeWizard();
  }
}

// Two new cameras of the model on the network: the one the QR code names (its MAC as a sticker may
// print it, lower case with colons) is set up, not the one that answers first.
TEST_P(GuideScanIdioms, TheCodesMacPicksItsCameraAmongNewCamerasOfTheModel) {
  ASSERT_NO_FATAL_FAILURE(
      startWith(MatchCase{"two_new", {}, {lanDevice("00:1A:2B:3C:4D:71", "TC-3000", "B1", false)}, true}, GetParam()));
  hub->setCurrentSetupDevMac(std::string("00:1a:2b:3c:4d:71"));
  // The hub stores the code's MAC in upper case without colons, while device records keep the
  // colons. The two forms must be brought together before they are compared, or the named camera
  // would not be found.
  EXPECT_EQ(hub->currentSetupDevMac(), std::optional<std::string>("001A2B3C4D71"));
  ASSERT_TRUE(tapRight(guide));
  ASSERT_TRUE(waitOutcome()) << driver().dump();
  ASSERT_TRUE(topAs<DevicePasswordSettingViewController>()) << driver().alertMessage();
  ASSERT_TRUE(guide->currentDevice());
  EXPECT_EQ(guide->currentDevice()->mac(), std::optional<std::string>("00:1A:2B:3C:4D:71"));
  ASSERT_TRUE(hub->getSetupDeviceInfo());
  EXPECT_EQ(hub->getSetupDeviceInfo()->mac(), std::optional<std::string>("00:1A:2B:3C:4D:71"));
  ASSERT_EQ(others.size(), 1u);
  // The named camera alone is asked for its cloud information. A request to the other one would
  // mean that the choice was made too late.
  EXPECT_EQ(others[0]->requestCount("2"), 1u);
  EXPECT_EQ(device->requestCount("2"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Idioms, GuideScanIdioms, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// ---- the power-on page ----

class PowerOn : public GuideHub, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startGuide(guideOptions(GetParam()))); }
  // The machine name is static and would leak into later tests in the same process. The override
  // hides the base version, so GuideHub::TearDown must be called explicitly.
  void TearDown() override {
    DevicePowerOnViewController::setMachineName(std::nullopt);
    GuideHub::TearDown();
  }
};

TEST_P(PowerOn, ShowsThePowerStepAndNextAnswersTheOpener) {
  DevicePowerOnViewController::setMachineName(std::string("iPhone9,1"));
  std::vector<bool> answers;
  auto page = DevicePowerOnViewController::initWithModel("TC-3000", "B", std::nullopt);
  page->setCompletionBlock([&](bool ok) { answers.push_back(ok); });
  open(page);
  EXPECT_EQ(page->imageName, "power_camera");
  EXPECT_FALSE(page->buttonsView());
  EXPECT_TRUE(driver().findByText(localizedString("power_cube")));
  EXPECT_FALSE(driver().hasAlert());
  ASSERT_TRUE(tapRight(page));
  // The vector is compared right after the tap, with no advance of the clock, and must hold
  // exactly one true.
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_NE(setupLog().find("P[7]"), std::string::npos);
}

TEST_P(PowerOn, ABluetoothGuideOnAMachineWithoutBluetoothLE4AlertsAndGoesBack) {
  struct Case {
    const char* machine;
    bool manual;  // the setup type: the model list's guides have no "ble"
    bool alert;
  };
  // The two iPhone3,1 cases differ in the setup type alone, which shows that an old machine raises
  // the alert only when the guide came from a QR code.
  for (const Case& c : {Case{"iPhone3,1", false, true}, Case{"iPod4,1", false, true}, Case{"iPhone3,1", true, false},
                        Case{"iPhone9,1", false, false}}) {
    SCOPED_TRACE(std::string(c.machine) + (c.manual ? " manual" : " qrcode"));
    DevicePowerOnViewController::setMachineName(std::string(c.machine));
    auto page = DevicePowerOnViewController::initWithModel("TC-3000", "B", std::nullopt);
    // Set before the page opens, because the alert is expected as soon as it is shown.
    page->setIsSkipQRCodeScan(c.manual);
    open(page);
    auto d = driver();
    ASSERT_EQ(d.hasAlert(), c.alert);
    if (c.alert) {
      EXPECT_EQ(d.alertTag(), DevicePowerOnViewController::kTagNoBLE);
      EXPECT_EQ(d.alertMessage(), localizedString("BLE_NOT_SUPPORT_DESC"));
      ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
      advance(1);
      // Answering the alert makes the page leave by itself. In the other branch the page stays, so
      // the test pops it.
      EXPECT_NE(top(), page);
      EXPECT_FALSE(myUIString::sharedInstance()->isAlertShowing());
    } else {
      nav()->popViewControllerAnimated(false);
      advance(0.5);
    }
  }
}

// Bool() yields false and then true, matching the phone and tablet meaning of the parameter. A
// TEST_P suite without an instantiation runs no tests.
INSTANTIATE_TEST_SUITE_P(Idioms, Guide, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });
INSTANTIATE_TEST_SUITE_P(Idioms, PowerOn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
