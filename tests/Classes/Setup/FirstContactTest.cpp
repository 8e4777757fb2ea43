// The first contact with a new device, phone and tablet, on the virtual clock: the camera's
// access-point page against simulated discovery devices on the loopback LAN (one-target scan, the
// match, the not-found alert per number of setup methods, rescan), the Bluetooth-on page and the
// PIN page against setup devices on the simulated radio (the PIN field's rules, searches in series,
// the model filter, the unlock with a right, refused or wrong PIN, the second generation, and a
// lost radio, link or connection).
#include <ostream>

#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/BLETurnOnViewController.h"
#include "Classes/Setup/ConnecttoCamAPViewCtrler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/UIKit/MyProfileVerifyCell.h"
#include "GuideFixture.h"

using namespace platform::ui;
using namespace setuptest;
using platform::localizedString;

namespace {

// ---- the camera's access-point page ----

class AccessPoint : public GuideHub, public ::testing::WithParamInterface<bool> {
 protected:
  // Two passwords are stored for the camera's record before the page opens, with last arguments 0
  // and 1, so the first test can see that finding the camera drops what was saved. A failed ASSERT
  // leaves just this method, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void startWith(std::function<void(tessara::peers::WcpDeviceConfig&)> edit) {
    Options o = guideOptions(GetParam());
    o.editDevice = std::move(edit);
    ASSERT_NO_FATAL_FAILURE(startGuide(o));
    ASSERT_TRUE(hub->saveDevice(record, "earlier-pw", 0));
    ASSERT_TRUE(hub->saveDevice(record, "earlier-pw", 1));
  }
  // The defaults ask for revision "B" while the camera is a "B1": the page matches on that letter,
  // and "A" does not find it. A new page object replaces the one of the previous round.
  void openPage(const std::string& model = "TC-3000", const std::string& hw = "B") {
    page = ConnecttoCamAPViewCtrler::initWithModel(model, hw, std::nullopt);
    open(page);
  }
  // True says that one of the two outcomes came, not which, so callers look at the top page or the
  // alert next. The limit of 70 s lies above the 45 s of a full scan, so a scan that finds nothing
  // still has time to raise its alert.
  bool waitOutcome() {
    auto d = driver();
    return pump([&] { return topAs<SiteSurveyTableViewController>() || d.hasAlert(); }, 70);
  }
  std::shared_ptr<ConnecttoCamAPViewCtrler> page;
};

TEST_P(AccessPoint, NextFindsTheCameraOnItsNetworkAndOpensTheSurveyForIt) {
  ASSERT_NO_FATAL_FAILURE(startWith({}));
  ASSERT_NO_FATAL_FAILURE(openPage());
  EXPECT_EQ(page->imageName, "device_wifi_img");
  EXPECT_FALSE(page->buttonsView());
  EXPECT_TRUE(driver().findByText(localizedString("ap_wifi_subtitle")));
  EXPECT_NE(setupLog().find("P[12]"), std::string::npos);
  auto& loop = platform::RunLoop::main();
  // The time is taken from the run loop's virtual clock, so the limit below measures simulated
  // seconds and does not depend on the speed of the machine.
  const auto started = loop.now();
  ASSERT_TRUE(tapRight(page));
  ASSERT_TRUE(waitOutcome()) << driver().dump();
  // A one-target scan: it ends at the camera's answer, long before its 45 s.
  EXPECT_LT(std::chrono::duration<double>(loop.now() - started).count(), 10.0);
  auto survey = topAs<SiteSurveyTableViewController>();
  ASSERT_TRUE(survey) << driver().alertMessage();
  ASSERT_TRUE(survey->currentDeviceWCPInfo());
  EXPECT_EQ(survey->currentDeviceWCPInfo()->mac(), record.mac());
  ASSERT_TRUE(hub->getSetupDeviceInfo());
  EXPECT_EQ(hub->getSetupDeviceInfo()->mac(), record.mac());
  // Both entries stored by startWith must be gone after the match, whether they are looked up by
  // MAC or by record.
  EXPECT_FALSE(hub->getDevicePasswordWithMac(*record.mac()));
  EXPECT_FALSE(hub->isDevicePasswordSaved(record));
}

TEST_P(AccessPoint, NoCameraOfTheModelAlertsWithTheMethodsTextAndRescanScansAgain) {
  struct Case {
    const char* model;
    const char* hw;
    const char* message;
  };
  // The camera on the LAN is a "TC-3000" of revision "B1": another model's page never matches it,
  // and the text says whether the model also has a wired setup.
  ASSERT_NO_FATAL_FAILURE(startWith({}));
  // The first row has the right model and the wrong revision, the second another model. In the
  // guide document TC-3000 lists just "direct" as a manual method, while TC-4000 lists "direct"
  // and "ethernet", and that decides which text is expected.
  for (const Case& c : {Case{"TC-3000", "A", "ap_only_camera_not_detected_description"},
                        Case{"TC-4000", "A", "ap_with_Ethernet_camera_not_detected_description"}}) {
    SCOPED_TRACE(c.model);
    ASSERT_NO_FATAL_FAILURE(openPage(c.model, c.hw));
    ASSERT_TRUE(tapRight(page));
    ASSERT_TRUE(waitOutcome());
    auto d = driver();
    ASSERT_TRUE(d.hasAlert());
    EXPECT_EQ(d.alertTag(), ConnecttoCamAPViewCtrler::kTagNotFound);
    EXPECT_EQ(d.alertMessage(), localizedString(c.message));
    EXPECT_FALSE(page->currentDeviceWCPInfo());
    // Close leaves the user on the page; Rescan scans again.
    const size_t scans = device->requestCount("1");
    ASSERT_TRUE(d.answerAlert("UI_BTN_CLOSE"));
    advance(3);
    // The count was taken after the first scan had ended. If it still stands after 3 s, Close
    // started nothing in the background.
    EXPECT_EQ(device->requestCount("1"), scans);
    EXPECT_EQ(top(), page);
    ASSERT_TRUE(tapRight(page));
    ASSERT_TRUE(waitOutcome());
    ASSERT_TRUE(d.answerAlert("UI_BTN_RESCAN"));
    // The tap on Next accounts for one request above the count and Rescan has to add another.
    // Starting from 1, the tap makes 2 and the wait ends at 3, so the scan of the tap alone cannot
    // satisfy it.
    ASSERT_TRUE(pump([&] { return device->requestCount("1") > scans + 1; }, 10));
    // The rescan has to reach its own alert before the wizard is closed, otherwise it would still
    // be running when the next case opens its page and counts requests.
    ASSERT_TRUE(waitOutcome());
    ASSERT_TRUE(d.answerAlert("UI_BTN_CLOSE"));
    closeWizard();
  }
}

// Bool() runs each test with false and then true. The value reaches guideOptions as its tablet
// argument, and the lambda turns it into the readable end of the test's name.
INSTANTIATE_TEST_SUITE_P(Idioms, AccessPoint, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// ---- the Bluetooth-on page ----

class BluetoothOn : public GuideHub, public ::testing::WithParamInterface<bool> {
 protected:
  // GoogleTest skips the test body when SetUp fails fatally, so the tests can rely on a started
  // hub, a radio that is on and the model TC-3000.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startGuide(guideOptions(GetParam()))); }
};

TEST_P(BluetoothOn, NextWaitsForBluetoothAndThenOpensThePinPageOrTheSurvey) {
  // startGuide has switched the radio on, so it has to go off here, before the page is made, for
  // the first tap on Next to meet a radio that is not ready.
  testRadio()->setState(platform::ble::ManagerState::PoweredOff);
  auto page = BLETurnOnViewController::create();
  open(page);
  EXPECT_NE(setupLog().find("P[21]"), std::string::npos);
  EXPECT_EQ(page->imgDescriptLB()->text(), localizedString("BLE_TURN_ON_BT_DESC"));
  ASSERT_TRUE(tapRight(page));
  auto d = driver();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTag(), BLETurnOnViewController::kTagNotReady);
  EXPECT_EQ(d.alertMessage(), localizedString("BLE_MESSAGE_NOT_READY"));
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  advance(0.5);
  // The alert must not move the wizard on: the same page object stays on top and takes the next
  // tap.
  EXPECT_EQ(top(), page);

  testRadio()->setState(platform::ble::ManagerState::PoweredOn);
  advance(0.5);
  ASSERT_TRUE(tapRight(page));
  advance(1);
  // No PIN has been stored in the hub yet, so Next has to ask for one. The same tap leads to the
  // survey further down, once a PIN is set.
  EXPECT_TRUE(topAs<BLEDevicePinCodeViewController>());
  // The PIN page begins a search when it opens. Popping it and running 6 s gives that search time
  // to run out, and the forced close clears the progress display, so the second half starts from
  // the Bluetooth page alone.
  nav()->popViewControllerAnimated(false);
  advance(6);
  hub->forceCloseProgressHUD();
  // With the QR code's PIN the survey finds and unlocks the device itself.
  hub->setCurrentSetupDevPinCode(std::string(kPin));
  ASSERT_TRUE(tapRight(page));
  advance(1);
  EXPECT_TRUE(topAs<SiteSurveyTableViewController>());
  closeWizard();
  advance(6);
}

INSTANTIATE_TEST_SUITE_P(Idioms, BluetoothOn, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// ---- the PIN page ----

class PinPage : public GuideHub, public ::testing::WithParamInterface<bool> {
 protected:
  // The shared Bluetooth manager is created and given 0.2 s of run loop here, so that it exists
  // before a page starts its first search.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startGuide(guideOptions(GetParam())));
    DeviceBLEManager::sharedManager();
    advance(0.2);
  }
  // Opens the page and lets its first search end.
  void openPage(size_t expectedDevices) {
    page = BLEDevicePinCodeViewController::create();
    open(page);
    // open() has already run the clock for 1 s after the push, so these two checks hold because a
    // search lasts longer than that. The wait below then sees it end within 10 s.
    EXPECT_TRUE(page->hasPendingSearch());
    EXPECT_TRUE(hub->isShowProgressHUD());
    ASSERT_TRUE(pump([&] { return !page->hasPendingSearch(); }, 10));
    ASSERT_EQ(page->devices().size(), expectedDevices);
    EXPECT_FALSE(hub->isShowProgressHUD());
  }
  // The item is read from the page at each call, so a replaced button is noticed, and a missing
  // one counts as disabled.
  bool nextEnabled() const {
    auto item = page->navigationItem().rightBarButtonItem();
    return item && item->isEnabled();
  }
  // Types a PIN whole and confirms it with the keyboard's Done.
  void enterPin(const std::string& pin) {
    auto d = driver();
    // Taking the focus empties the field, so a PIN from an earlier try need not be deleted. An
    // empty string goes the same way: nothing is typed and Done is still tapped.
    ASSERT_TRUE(d.focus(page->pincodeTF())) << d.lastError();
    d.typeText(page->pincodeTF(), pin);
    ASSERT_TRUE(d.tapBarButton(page->doneItem())) << d.lastError();
  }
  void tapNext() { ASSERT_TRUE(tapRight(page)) << driver().lastError(); }
  // Stops at the first of the two outcomes, or returns false after 30 s. The caller has to check
  // which one it got.
  bool waitAlertOrSurvey() {
    auto d = driver();
    return pump([&] { return d.hasAlert() || topAs<SiteSurveyTableViewController>(); }, 30);
  }
  // Asks the page for the row directly, so the cell reflects the page's present choice and need
  // not be on screen. The result is null if the cell has another type.
  std::shared_ptr<MyProfileVerifyCell> cellAt(int64_t row) const {
    return std::dynamic_pointer_cast<MyProfileVerifyCell>(
        page->cellForRowAtIndexPath(*page->bleDeviceTable(), IndexPath::forRow(row, 0)));
  }
  // Devices made here share PIN, MAC and firmware through peripheralConfig and differ in name and
  // identifier alone. A test with several devices therefore has to pass different identifiers.
  std::shared_ptr<tessara::peers::SetupPeripheral> addDevice(const std::string& name = kBLEName,
                                                             const std::string& id = "6F1C2A34-0000-4000-8000-0000000000A1") {
    return addPeripheral(peripheralConfig(name, id));
  }
  std::shared_ptr<BLEDevicePinCodeViewController> page;
};

TEST_P(PinPage, ThePinFieldTakesSixDigitsTypedWholeAndDoneEnablesNext) {
  addDevice();
  ASSERT_NO_FATAL_FAILURE(openPage(1));
  EXPECT_NE(setupLog().find("P[22]"), std::string::npos);
  auto d = driver();
  auto field = page->pincodeTF();
  EXPECT_EQ(field->keyboardType(), KeyboardType::NumberPad);
  EXPECT_FALSE(nextEnabled());
  struct Case {
    const char* typed;
    const char* pasted;  // into the typed text
    const char* shown;
  };
  // Typing stops at six digits, so "1234567" shows "123456". A paste is taken whole or not at all:
  // "12" and "3456" make six and fit, while "123" and "4567" would make seven and leave "123". The
  // last row has to end with six digits, because the check of Next after the loop depends on it.
  for (const Case& c : {Case{"1234567", nullptr, "123456"}, Case{"", "1234567", ""}, Case{"12", "3456", "123456"},
                        Case{"123", "4567", "123"}, Case{"", "654321", "654321"}}) {
    SCOPED_TRACE(std::string(c.typed) + "+" + (c.pasted ? c.pasted : ""));
    // Starting to edit always empties the field.
    ASSERT_TRUE(d.focus(field));
    EXPECT_EQ(field->text(), "");
    d.typeText(field, c.typed);
    if (c.pasted) d.paste(field, c.pasted);
    EXPECT_EQ(field->text(), c.shown);
    ASSERT_TRUE(d.tapBarButton(page->doneItem()));
  }
  EXPECT_TRUE(nextEnabled());
  // A change placed at the seventh position is refused even in a shorter text.
  field->setText("12");
  EXPECT_FALSE(page->textFieldShouldChangeCharacters(*field, TextRange{6, 0}, "3"));
  // What counts is the length of the result: replacing both characters of "12" with six gives 2 -
  // 2 + 6 = 6, which still fits.
  EXPECT_TRUE(page->textFieldShouldChangeCharacters(*field, TextRange{0, 2}, "654321"));
}

TEST_P(PinPage, DoneOnAnEmptyFieldLeavesNextOff) {
  addDevice();
  ASSERT_NO_FATAL_FAILURE(openPage(1));
  ASSERT_NO_FATAL_FAILURE(enterPin(""));
  EXPECT_FALSE(nextEnabled());
}

TEST_P(PinPage, SearchesComeInSeriesOfThreeAndRetryStartsANewSeries) {
  ASSERT_NO_FATAL_FAILURE(openPage(0));
  auto d = driver();
  EXPECT_TRUE(page->refreshBtn()->isEnabled());
  // The search made on opening is the first of the series, and these two taps are the second and
  // third. They end without an alert although nothing is found.
  for (int tap = 1; tap <= 2; ++tap) {
    ASSERT_TRUE(d.tap(page->refreshBtn()));
    EXPECT_TRUE(page->hasPendingSearch());
    EXPECT_FALSE(page->refreshBtn()->isEnabled());
    ASSERT_TRUE(pump([&] { return !page->hasPendingSearch(); }, 10));
    EXPECT_FALSE(d.hasAlert());
  }
  ASSERT_TRUE(d.tap(page->refreshBtn()));
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTag(), BLEDevicePinCodeViewController::kTagNotFound);
  // The fourth request brings the alert in place of a search, so nothing may be pending behind it.
  EXPECT_FALSE(page->hasPendingSearch());
  ASSERT_TRUE(d.answerAlert("UI_BTN_RETRY"));
  // Retry starts counting afresh and its own search is already included, hence 1 and not 4.
  EXPECT_EQ(page->rescanCount(), 1);
  EXPECT_TRUE(page->hasPendingSearch());
  ASSERT_TRUE(pump([&] { return !page->hasPendingSearch(); }, 10));
}

TEST_P(PinPage, OnlyDevicesOfTheModelAreListedAndAnEmptySearchKeepsTheList) {
  addDevice(kBLEName, "6F1C2A34-0000-4000-8000-0000000000A1");
  addDevice("TC-3000-77EE", "6F1C2A34-0000-4000-8000-0000000000A2");
  addDevice("TC-9000-0001", "6F1C2A34-0000-4000-8000-0000000000A3");
  ASSERT_NO_FATAL_FAILURE(openPage(2));
  // The first device of the list is chosen without a tap, and the right-hand image marks the
  // chosen row.
  EXPECT_EQ(page->selectedDevice(), page->devices().front());
  EXPECT_FALSE(cellAt(0)->rightImg()->isHidden());
  EXPECT_TRUE(cellAt(1)->rightImg()->isHidden());
  EXPECT_EQ(cellAt(1)->titleLabel()->text(), page->devices()[1]->name());

  // A PIN typed for the first device goes when another one is chosen; choosing it again keeps it.
  ASSERT_NO_FATAL_FAILURE(enterPin("111111"));
  ASSERT_TRUE(nextEnabled());
  page->didSelectRowAtIndexPath(*page->bleDeviceTable(), IndexPath::forRow(0, 0));
  EXPECT_EQ(page->pincodeTF()->text(), "111111");
  EXPECT_TRUE(nextEnabled());
  page->didSelectRowAtIndexPath(*page->bleDeviceTable(), IndexPath::forRow(1, 0));
  EXPECT_EQ(page->selectedDevice(), page->devices()[1]);
  // A PIN belongs to the device it was typed for, so choosing another device clears the field and
  // switches Next off until a new PIN is confirmed.
  EXPECT_EQ(page->pincodeTF()->text(), "");
  EXPECT_FALSE(nextEnabled());

  // Only another model's device around now: the list and the choice stay.
  const auto before = page->devices();
  testRadio()->removeAllPeripherals();
  addDevice("TC-9000-0001", "6F1C2A34-0000-4000-8000-0000000000A3");
  ASSERT_TRUE(driver().tap(page->refreshBtn()));
  ASSERT_TRUE(pump([&] { return !page->hasPendingSearch(); }, 10));
  EXPECT_EQ(page->devices(), before);
  // The second device was chosen on purpose: had the empty search reset the choice to the front of
  // the list, this comparison would fail.
  EXPECT_EQ(page->selectedDevice(), before[1]);
}

TEST_P(PinPage, TheRightPinUnlocksTheDeviceAndTheSurveyOpensWithIt) {
  // This local name hides the fixture's own device, the camera on the LAN; here it is the
  // simulated Bluetooth peripheral. The tests below that declare it do the same.
  auto device = addDevice();
  ASSERT_NO_FATAL_FAILURE(openPage(1));
  ASSERT_NO_FATAL_FAILURE(enterPin(kPin));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  EXPECT_TRUE(hub->isShowProgressHUD());
  ASSERT_TRUE(waitAlertOrSurvey()) << driver().dump();
  auto survey = topAs<SiteSurveyTableViewController>();
  ASSERT_TRUE(survey) << driver().alertMessage();
  // The survey must receive the very device that was chosen on the page. The lock is then read at
  // the peripheral itself, so the test does not rely on what the app believes.
  EXPECT_EQ(survey->currentDeviceBLEInfo(), page->selectedDevice());
  EXPECT_FALSE(device->locked());
  closeWizard();
}

TEST_P(PinPage, ARefusedUnlockWriteAlertsAndANewPinUnlocks) {
  auto device = addDevice();
  // One write to A001 is refused and the following one passes. The same right PIN is used both
  // times, so the alert comes from the refused write and not from the digits.
  device->failWrites("A001", 1, setupwizard::kBLEErrorAuthentication);
  ASSERT_NO_FATAL_FAILURE(openPage(1));
  ASSERT_NO_FATAL_FAILURE(enterPin(kPin));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(waitAlertOrSurvey());
  auto d = driver();
  ASSERT_TRUE(d.hasAlert());
  EXPECT_EQ(d.alertTitle(), localizedString("BLE_TITLE_PINCODE_ERROR"));
  // The flag has to be down again after the failure, and the next PIN then goes through the unlock
  // from the start.
  EXPECT_FALSE(page->isSetOPMode());
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  EXPECT_FALSE(hub->isShowProgressHUD());
  ASSERT_NO_FATAL_FAILURE(enterPin(kPin));
  ASSERT_NO_FATAL_FAILURE(tapNext());
  ASSERT_TRUE(waitAlertOrSurvey());
  EXPECT_TRUE(topAs<SiteSurveyTableViewController>()) << d.alertMessage();
  EXPECT_FALSE(device->locked());
  closeWizard();
}

// The device still locked after the unlock was written (a wrong PIN, or a right one the device did
// not take): the PIN alert, and the next PIN writes the unlock again.
TEST_P(PinPage, ADeviceStillLockedAfterTheUnlockAlertsAndTheNextPinTriesTheUnlockAgain) {
  // In both rounds the peripheral accepts the write and stays locked, once because "000000" is not
  // its PIN and once because it ignores a single right unlock. The page can therefore not take a
  // successful write as proof and must end in the same alert.
  for (const bool rightPin : {false, true}) {
    SCOPED_TRACE(rightPin ? "right PIN not taken" : "wrong PIN");
    testRadio()->removeAllPeripherals();
    auto device = addDevice();
    if (rightPin) device->stayLockedOnUnlock(1);
    ASSERT_NO_FATAL_FAILURE(openPage(1));
    ASSERT_NO_FATAL_FAILURE(enterPin(rightPin ? kPin : "000000"));
    ASSERT_NO_FATAL_FAILURE(tapNext());
    ASSERT_TRUE(waitAlertOrSurvey());
    auto d = driver();
    ASSERT_TRUE(d.hasAlert());
    EXPECT_EQ(d.alertTitle(), localizedString("BLE_TITLE_PINCODE_ERROR"));
    EXPECT_EQ(d.alertMessage(), localizedString("BLE_REENTER_PINCODE"));
    EXPECT_TRUE(device->locked());
    const size_t unlocks = device->count("W A001");
    // Exactly one write before the alert shows that the page did not retry by itself. The second
    // PIN then has to bring the count from 1 to 2.
    EXPECT_EQ(unlocks, 1u);
    ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
    EXPECT_FALSE(page->isSetOPMode());
    ASSERT_NO_FATAL_FAILURE(enterPin(kPin));
    ASSERT_NO_FATAL_FAILURE(tapNext());
    ASSERT_TRUE(waitAlertOrSurvey());
    EXPECT_TRUE(topAs<SiteSurveyTableViewController>()) << d.alertMessage();
    EXPECT_EQ(device->count("W A001"), unlocks + 1);
    EXPECT_FALSE(device->locked());
    closeWizard();
  }
}

TEST_P(PinPage, ASecondGenerationDeviceStopsWithTheDownloadAlertAndLeavesTheSetup) {
  for (const char* button : {"UI_BTN_CANCEL", "UI_BTN_DOWNLOAD"}) {
    SCOPED_TRACE(button);
    testRadio()->removeAllPeripherals();
    auto c = peripheralConfig(kBLEName, "6F1C2A34-0000-4000-8000-0000000000A1");
    // The firmware is the one value that differs from the devices of the other tests, which report
    // 1.4.2, so it alone leads to the unsupported alert.
    c.firmware = "2.0.1";
    auto device = addPeripheral(c);
    // Both values are set in each round because the round before ended by leaving the setup flow.
    hub->setIsInSetupFlow(true);
    hub->setCurrentSetupDevModel(std::string("TC-3000"));
    ASSERT_NO_FATAL_FAILURE(openPage(1));
    ASSERT_NO_FATAL_FAILURE(enterPin(kPin));
    ASSERT_NO_FATAL_FAILURE(tapNext());
    ASSERT_TRUE(waitAlertOrSurvey());
    auto d = driver();
    ASSERT_TRUE(d.hasAlert());
    EXPECT_EQ(d.alertTag(), BLEDevicePinCodeViewController::kTagUnsupported);
    // The list of opened addresses belongs to the shared application and keeps growing, so the
    // test compares growth: Cancel adds none and Download adds one, which must be the address in
    // the guide document's "uap" entry.
    const size_t opened = Application::shared().openedURLs().size();
    ASSERT_TRUE(d.answerAlert(button));
    advance(1);
    const bool download = std::string(button) == "UI_BTN_DOWNLOAD";
    ASSERT_EQ(Application::shared().openedURLs().size(), opened + (download ? 1 : 0));
    if (download) {
      EXPECT_EQ(Application::shared().openedURLs().back(), "https://apps.example.test/tessara");
    }
    EXPECT_FALSE(hub->isInSetupFlow());
    EXPECT_FALSE(device->connected());
    // The wizard's pages are gone: phones are back on the main tab bar page, tablets' wizard
    // navigation left the root.
    if (tablet_) {
      EXPECT_FALSE(wizardNav->parentViewController());
      // The page has closed the wizard by itself, so closeWizard is not called here. Dropping the
      // pointer makes the next open() build a new navigation; otherwise it would push onto one
      // that has left the root.
      wizardNav.reset();
    } else {
      EXPECT_EQ(hub->mainNavigationController()->topViewController(), hub->mainTabBarController());
    }
  }
}

TEST_P(PinPage, ALostRadioLinkOrConnectionAlerts) {
  enum class Loss { Radio, Link, Refused };
  for (Loss loss : {Loss::Radio, Loss::Link, Loss::Refused}) {
    SCOPED_TRACE(static_cast<int>(loss));
    testRadio()->removeAllPeripherals();
    // The round that loses the radio leaves it off, so it is switched on again before each page
    // opens and searches.
    testRadio()->setState(platform::ble::ManagerState::PoweredOn);
    auto c = peripheralConfig(kBLEName, "6F1C2A34-0000-4000-8000-0000000000A1");
    // A device that answers slowly keeps the link up long enough to lose it.
    auto device = addPeripheral(c);
    if (loss == Loss::Refused) device->refuseConnections(true);
    if (loss == Loss::Link) device->setDelay("A001", 2);
    ASSERT_NO_FATAL_FAILURE(openPage(1));
    auto d = driver();
    if (loss == Loss::Radio) {
      // The radio goes off while the page is idle with a device in its list. No PIN has been
      // entered, so the alert must come from the change of state alone.
      testRadio()->setState(platform::ble::ManagerState::PoweredOff);
    } else {
      ASSERT_NO_FATAL_FAILURE(enterPin(kPin));
      ASSERT_NO_FATAL_FAILURE(tapNext());
      if (loss == Loss::Link) {
        // The link has to be up before it can be dropped. In the refused case nothing more is
        // done, since the connection attempt itself fails.
        ASSERT_TRUE(pump([&] { return device->connected(); }, 10));
        testRadio()->dropConnection(device->identifier());
      }
    }
    ASSERT_TRUE(pump([&] { return d.hasAlert(); }, 10));
    // All three losses must end in the same tag and message, and after OK no progress display may
    // be left.
    EXPECT_EQ(d.alertTag(), BLEDevicePinCodeViewController::kTagConnectionFailed);
    EXPECT_EQ(d.alertMessage(), localizedString("connection_failed_retry"));
    ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
    EXPECT_FALSE(hub->isShowProgressHUD());
    closeWizard();
  }
}

TEST_P(PinPage, ASearchRunningWhenThePageGoesLeavesTheNextPagesProgressAlone) {
  addDevice();
  // openPage is not used here because it waits for the search to end, and this test needs one that
  // is still running.
  page = BLEDevicePinCodeViewController::create();
  open(page);
  ASSERT_TRUE(page->hasPendingSearch());
  // The next page shows its own progress before the search would have ended.
  auto next = std::make_shared<ViewController>();
  nav()->pushViewController(next, false);
  advance(0.5);
  EXPECT_FALSE(page->hasPendingSearch());
  EXPECT_FALSE(hub->isShowProgressHUD());
  // The progress display belongs to the hub and is shared by the pages. The 6 s that follow reach
  // past the point where the old search would have ended, so a leftover timer closing the display
  // would show up in the check below.
  hub->showProgressHUD(true, 1, std::nullopt, nullptr);
  advance(6);
  EXPECT_TRUE(hub->isShowProgressHUD());
  hub->forceCloseProgressHUD();
}

INSTANTIATE_TEST_SUITE_P(Idioms, PinPage, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
