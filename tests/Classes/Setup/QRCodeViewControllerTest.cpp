// The wizard's first page against the real hub and integrator on the virtual clock, phone and
// tablet: stickers drawn with libqrencode read through the camera capture stand-in and zbar into
// the hub's setup state, the camera refused or missing, codes that fail or are store links, the
// routing of each model of the feature file (WPS promotion, one guide, the method list, Bluetooth
// LE), the unsupported model, the model and version lists, going back, and the setup log.
#include "Classes/Setup/QRCodeViewController.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Setup/DeviceModelTableViewController.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/OnlineSetupListViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/WPSPromotionViewController.h"
#include "GuideFixture.h"
#include "peers/sticker/Sticker.h"
#include "platform/media/CaptureSession.h"

using namespace platform::ui;
using namespace setuptest;
using platform::localizedString;
using platform::media::CaptureDevice;

namespace {

// Models by the way they route: "TC-6000" has a WPS guide and Ethernet only; "TC-6100" Ethernet and
// the camera's access point; "TC-6200" no method; "TC-6300" power line; "TC-6400" Bluetooth LE;
// "TC-6500" Bluetooth LE and Ethernet; "TC-2100" (a model whose "B" is set up as "B1") two
// versions. "TH-100" belongs to another application of the maker.
constexpr const char* kRoutingDocument = R"({"Device": {"Camera": {
  "TC-6000": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "qrcode": ["ethernet"], "manual": ["ethernet"], "wps": ["wps_press_router"], "ethernet": ["plug_ethernet"],
      "power": ["power_camera"], "outfit": ["outfit_camera"]}}}, "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-6100": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "qrcode": ["ethernet", "direct"], "ethernet": ["plug_ethernet"], "direct": ["direct_led_blink"]}}},
      "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-6200": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {"qrcode": ["outfit"]}}},
      "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-6300": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "qrcode": ["plc"], "plc": ["plc_pair"]}}}, "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-6400": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "qrcode": ["ble"], "ble": ["ble_led_blink"]}}}, "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-6500": {"Hardware": {"A1": {"Feature": {"default": [1, 304]}, "Setup_qig": {
      "qrcode": ["ble", "ethernet"], "ble": ["ble_led_blink"], "ethernet": ["plug_ethernet"]}}},
      "Config": {"iPhone_app": ["Tessara Lite"]}},
  "TC-2100": {"Hardware": {"A": {"Feature": {"default": [1, 304]}, "Setup_qig": {"manual": ["ethernet"]}},
                           "B": {"Feature": {"default": [1, 304]}, "Setup_qig": {"manual": ["ethernet"]}}},
      "Config": {"iPhone_app": ["Tessara Lite"]}}}},
  "Unsupported": {"Tessara Home": {"models": ["TH-100"], "ios": "https://apps.example.test/home"}},
  "Config": {"uap": {"ios": "https://apps.example.test/tessara"}}})";

// A valid code in an untidy form: the MAC is lower case with colons, and line ends trail the SSID
// and the PIN. Read through the page it has to give version "A", MAC "001A2B3C4D70", SSID
// "TC-6000-4D70" and PIN "482913".
const std::string kCode = "TC-6000,A1,27182818,00:1a:2b:3c:4d:70,TC-6000-4D70\r\n,482913\r\n";

// Fixture for the wizard's first page. The parameter is true for the tablet and false for the
// phone. Tests reach the power-on page either through camera frames (scanUntil) or by handing the
// page a finished record (scanned), and go on from there with next.
class QRSetup : public GuideHub, public ::testing::WithParamInterface<bool> {
 protected:
  // The frame source, the access responder and the machine name are set through static or free
  // functions and outlive a test, so they are put into a known state before the hub starts. The
  // routing document has to be in the options before startGuide takes them.
  void SetUp() override {
    CaptureDevice::resetFrameSource();
    platform::media::setVideoAccessResponder(nullptr);
    DevicePowerOnViewController::setMachineName(std::string("iPhone9,1"));
    Options o = guideOptions(GetParam());
    o.featureDocument = kRoutingDocument;
    ASSERT_NO_FATAL_FAILURE(startGuide(o));
    // Starts without a setup device, because tests read the hub's model, MAC and PIN as the result
    // of their own scan, and one expects no model at all.
    hub->clearCurrentSetupDev();
  }
  // Undoes the process-wide settings, including a network switched off by a test, and lets go of
  // the page before the base class takes the hub down.
  void TearDown() override {
    CaptureDevice::resetFrameSource();
    platform::media::setVideoAccessResponder(nullptr);
    DevicePowerOnViewController::setMachineName(std::nullopt);
    wifi(true);
    qr.reset();
    GuideHub::TearDown();
  }
  // Replaces the reachability answer for whatever target is asked: the reachable flag when on, no
  // flags when off. The value is captured by copy because the provider is called long after this
  // function has returned.
  static void wifi(bool on) {
    platform::net::setFlagsProvider([on](const platform::net::ReachabilityTarget&) {
      return std::optional<uint32_t>(on ? uint32_t{platform::net::kReachabilityReachable} : 0u);
    });
  }
  // Opens the page as the local list does: on phones over the tab bar page, on tablets as the root
  // of the wizard's own navigation.
  void openQR() {
    // The page is built from its layout name, so the cast gives null if that name yields another
    // class. Calling this again replaces the fixture's page, which is why looping tests close the
    // wizard first.
    qr = std::dynamic_pointer_cast<QRCodeViewController>(HubPages::make(QRCodeViewController::kLayoutName));
    ASSERT_TRUE(qr);
    if (tablet_) {
      wizardNav = tessaraBaseNavigationController::create(qr);
      hub->pushViewController(wizardNav);
    } else {
      hub->mainNavigationController()->pushViewController(qr, true);
    }
    // Lets the push finish and the views get their places, since the driver touches controls where
    // they are laid out.
    advance(1);
    window->layoutIfNeeded();
  }
  bool tapYes() { return driver().tap(qr->buttonNext()); }
  // "yes", then frames until the page handled a code (or alerted).
  bool scanUntil(const std::function<bool()>& done) {
    // A failed touch ends the wait at once instead of running the clock to its limit. The frames
    // have to be pushed before this call, as "yes" needs a frame source to open the reader.
    if (!tapYes()) return false;
    return pump(done, 10);
  }
  // The outcome of a scanned record of the model, then "next" on the power-on page.
  std::shared_ptr<DevicePowerOnViewController> scanned(const std::string& model, const std::string& hw = "A") {
    // Skips the camera and the parser and calls the page's success handler with a record of its
    // own. The version is the single character the parser would produce, and SSID and PIN stay
    // empty. The result is null when another page, or an alert over the scanner, is what the
    // record led to.
    QRCodeScanInfo info;
    info.modelName = model;
    info.hardwareVer = hw;
    info.tessaraNo = "27182818";
    info.macAddr = "001A2B3C4D70";
    qr->didQRCodeScanSuccessWithResult(info);
    advance(1);
    return topAs<DevicePowerOnViewController>();
  }
  // Accepts null so that next(scanned(...)) fails as an assertion when the power-on page did not
  // open. True means the button was touched, not that a new page opened: without Wi-Fi it returns
  // true and the power-on page stays.
  bool next(const std::shared_ptr<DevicePowerOnViewController>& power) {
    if (!power || !tapRight(power)) return false;
    advance(1);
    window->layoutIfNeeded();
    return true;
  }

  // Held by the fixture so that a test can still ask the scanner for its state after another page
  // has covered it.
  std::shared_ptr<QRCodeViewController> qr;
};

// ---- the page and the camera ----

TEST_P(QRSetup, TheQuestionUnderTheIdiomsLayout) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  EXPECT_EQ(qr->nibName(), GetParam() ? "QRCodeViewController_iPad" : "QRCodeViewController");
  EXPECT_EQ(qr->title(), localizedString("qr_setup"));
  EXPECT_TRUE(driver().findByText(localizedString("find_qr")));
  EXPECT_EQ(platform::ui::testing::Driver::textOf(*qr->buttonNext()), localizedString("yes"));
  EXPECT_EQ(platform::ui::testing::Driver::textOf(*qr->button2()), localizedString("no"));
  // The camera is not touched before "yes": the reader is hidden and no capture session exists
  // yet.
  EXPECT_TRUE(qr->readerView()->isHidden());
  EXPECT_FALSE(qr->captureSession());
  EXPECT_NE(setupLog().find("P[4]"), std::string::npos);
}

// Takes the whole way from a drawn sticker to the hub's setup state, twice: once with the default
// look and once small, tilted and noisy. Each pass opens a new page and closes the wizard
// afterwards.
TEST_P(QRSetup, StickersThroughTheCameraBecomeTheSetupState) {
  struct Case {
    const char* what;
    tessara::peers::StickerLook look;
  };
  tessara::peers::StickerLook photo;
  // A module size that is not a whole number puts the edges between pixels; together with the turn
  // of 12 degrees and the noise this makes the decoder work on an uneven image.
  photo.moduleSize = 3.5;
  photo.turnDegrees = -12;
  photo.noise = 35;
  for (const Case& c : {Case{"clean", {}}, Case{"photograph", photo}}) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(openQR());
    // A frame without a code first: the reader shows it and goes on reading.
    CaptureDevice::pushFrame(tessara::peers::drawSticker({}, c.look));
    // Pushed behind the empty frame, so the page has to keep its session running past a frame
    // without a code to get here.
    CaptureDevice::pushFrame(tessara::peers::drawSticker({kCode}, c.look));
    ASSERT_TRUE(tapYes());
    ASSERT_TRUE(pump([&] { return qr->isScanning(); }, 2));
    EXPECT_FALSE(qr->readerView()->isHidden());
    // Moves on by one frame, enough for the preview to get its first image but before the page is
    // expected to have moved on.
    platform::RunLoop::main().advanceSeconds(platform::media::CaptureSession::frameInterval());
    ASSERT_TRUE(qr->videoPreviewLayer());
    EXPECT_TRUE(qr->videoPreviewLayer()->image()) << "the first frame shows";
    EXPECT_EQ(qr->videoPreviewLayer()->contentMode(), ContentMode::ScaleAspectFill);
    ASSERT_TRUE(pump([&] { return topAs<DevicePowerOnViewController>() != nullptr; }, 5));
    auto power = topAs<DevicePowerOnViewController>();
    EXPECT_EQ(power->model(), "TC-6000");
    // The sticker says "A1"; the scanned road carries the shortened "A". The model list's road
    // carries "A1" in full.
    EXPECT_EQ(power->hwVer(), "A");
    EXPECT_FALSE(power->isSkipQRCodeScan());
    // Line ends and separators gone: the scan filter is the discovery's 12 upper-case digits.
    EXPECT_EQ(hub->currentSetupDevMac(), std::optional<std::string>("001A2B3C4D70"));
    EXPECT_EQ(hub->currentSetupDevSSID(), std::optional<std::string>("TC-6000-4D70"));
    EXPECT_EQ(hub->currentSetupDevPinCode(), std::optional<std::string>("482913"));
    EXPECT_EQ(hub->currentSetupDevModel(), std::optional<std::string>("TC-6000"));
    EXPECT_EQ(qr->scanResult().tessaraNo, "27182818");
    // Success ends the reading and drops the capture session, so the camera is not held under the
    // pages that follow.
    EXPECT_FALSE(qr->isScanning());
    EXPECT_FALSE(qr->captureSession());
    closeWizard();
    // Clears the frame source so that the next look starts with its own two frames.
    CaptureDevice::resetFrameSource();
  }
  const std::string log = setupLog();
  // Checked once after both passes: the log gathers the marks of the question, the reader and the
  // power-on page in this wording.
  for (const char* line : {"P[4]", "P[5]", "P[7]"}) EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The code ends in a comma, so it still has six fields and is valid with an empty PIN. The hub has
// to hold no value then, not an empty string, so that later pages can tell "none" from a PIN.
TEST_P(QRSetup, ACodeWithoutAPinKeepsNone) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  CaptureDevice::pushFrame(tessara::peers::drawSticker({"TC-6000,A1,27182818,001A2B3C4D70,Cam,"}));
  ASSERT_TRUE(scanUntil([&] { return topAs<DevicePowerOnViewController>() != nullptr; }));
  EXPECT_EQ(hub->currentSetupDevPinCode(), std::nullopt);
}

// Delivers two valid codes back to back, with no time passing between them, while the page is
// still busy with the first. The codes differ in model, so the hub's model shows which one was
// taken, and the count of power-on pages shows that the second did not push another.
TEST_P(QRSetup, ASecondCodeWhileTheFirstIsHandledIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  // A frame without a code opens the reader but gives it nothing to report, so the two codes below
  // are the only ones.
  CaptureDevice::pushFrame(tessara::peers::drawSticker({}));
  ASSERT_TRUE(tapYes());
  ASSERT_TRUE(pump([&] { return qr->isScanning(); }, 2));
  const platform::media::MetadataObject first{platform::media::kMetadataObjectTypeQRCode, kCode};
  const platform::media::MetadataObject second{platform::media::kMetadataObjectTypeQRCode,
                                               "TC-6300,A1,31415926,001A2B3C4D71,Other,1"};
  qr->captureOutput({first});
  qr->captureOutput({second});
  advance(1);
  EXPECT_EQ(hub->currentSetupDevModel(), std::optional<std::string>("TC-6000"));
  EXPECT_EQ(pagesOnStack<DevicePowerOnViewController>(), 1u);
  EXPECT_FALSE(driver().hasAlert());
}

// Two causes with one outcome: access refused although a camera delivers frames, and access not
// refused but no frame source at all. Both have to end in the same untitled alert with the reader
// hidden again.
TEST_P(QRSetup, RefusedOrMissingCameraAlertsAndReturnsToTheQuestion) {
  for (bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "no frame source");
    ASSERT_NO_FATAL_FAILURE(openQR());
    if (refused) {
      CaptureDevice::pushFrame(tessara::peers::drawSticker({kCode}));
      // The refusal comes from another thread and not from within the request, so the page is also
      // tried with an answer that arrives late and off the main thread.
      platform::media::setVideoAccessResponder(
          [](platform::media::VideoAccessCallback answer) { std::thread([answer] { answer(false); }).detach(); });
    }
    ASSERT_TRUE(tapYes());
    ASSERT_TRUE(waitAlert(QRCodeViewController::kTagPlain, 2));
    EXPECT_EQ(driver().alertMessage(), localizedString("ALERT_MSG_CANNOT_ACCESS_CAMERA"));
    EXPECT_TRUE(driver().alertTitle().empty());
    EXPECT_FALSE(qr->isScanning());
    EXPECT_TRUE(qr->readerView()->isHidden());
    ASSERT_TRUE(driver().answerAlert("UI_BTN_OK"));
    advance(1);
    // Answering the alert leaves the user on the question, from where "yes" or "no" can be touched
    // again.
    EXPECT_EQ(top(), qr);
    closeWizard();
    CaptureDevice::resetFrameSource();
    // Has to be undone inside the loop, or the second pass would be refused as well and the
    // missing camera would go untested.
    platform::media::setVideoAccessResponder(nullptr);
  }
}

// Both answers of the failure alert, each after a different bad code: a device number of 7
// characters instead of 8, then a text without any fields.
TEST_P(QRSetup, AnUnreadableCodeOffersTheModelListOrAnotherScan) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  CaptureDevice::pushFrame(tessara::peers::drawSticker({"TC-6000,A1,2718281,001A2B3C4D70,Cam,1"}));
  ASSERT_TRUE(scanUntil([&] { return driver().hasAlert(); }));
  EXPECT_EQ(driver().alertTag(), QRCodeViewController::kTagScanFail);
  EXPECT_EQ(driver().alertTitle(), localizedString("POPUP_TITLE_SCAN_FAIL"));
  advance(0.5);
  // The reader stands still while the alert is up, so the next frame waits for the answer.
  EXPECT_FALSE(qr->isScanning());
  // Another scan reads the next frame.
  CaptureDevice::pushFrame(tessara::peers::drawSticker({kCode}));
  // "Retry" starts the reading again on the same page, without going back to the question.
  ASSERT_TRUE(driver().answerAlert("UI_BTN_RETRY"));
  EXPECT_TRUE(qr->isScanning());
  ASSERT_TRUE(pump([&] { return topAs<DevicePowerOnViewController>() != nullptr; }, 5));
  closeWizard();
  ASSERT_NO_FATAL_FAILURE(openQR());
  CaptureDevice::pushFrame(tessara::peers::drawSticker({"just text"}));
  ASSERT_TRUE(scanUntil([&] { return driver().hasAlert(); }));
  // The manual answer leads to the same model list as "no" on the question.
  ASSERT_TRUE(driver().answerAlert("BUTTON_MANUAL"));
  advance(1);
  EXPECT_TRUE(topAs<DeviceModelTableViewController>());
}

// A store link is neither a setup code nor a failure: no alert comes up and the same session reads
// on.
TEST_P(QRSetup, AStoreLinkRaisesNothingAndTheReaderGoesOn) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  // The prefix is taken from the settings the application is configured with, so the test follows
  // a change of the list. It needs at least one entry there.
  const std::string store = platform::settings("setup").at("store_link_prefixes").at(0).get<std::string>();
  CaptureDevice::pushFrame(tessara::peers::drawSticker({store + "app/id1"}));
  ASSERT_TRUE(tapYes());
  ASSERT_TRUE(pump([&] { return qr->isScanning(); }, 2));
  advance(1);
  EXPECT_FALSE(driver().hasAlert());
  EXPECT_TRUE(qr->isScanning());
  // The page must not stay marked as busy after the link. The sticker pushed next is read without
  // another touch of "yes".
  EXPECT_FALSE(qr->isParsing());
  CaptureDevice::pushFrame(tessara::peers::drawSticker({kCode}));
  ASSERT_TRUE(pump([&] { return topAs<DevicePowerOnViewController>() != nullptr; }, 5));
}

// The same left button has two meanings by the page's state: while reading it closes the reader
// and asks the question again, and on the question it leaves the wizard.
TEST_P(QRSetup, BackFromScanningAsksAgainAndFromTheQuestionLeavesTheSetup) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  CaptureDevice::pushFrame(tessara::peers::drawSticker({}));
  ASSERT_TRUE(tapYes());
  ASSERT_TRUE(pump([&] { return qr->isScanning(); }, 2));
  ASSERT_TRUE(tapLeft(qr));
  EXPECT_TRUE(qr->readerView()->isHidden());
  EXPECT_FALSE(qr->isScanning());
  EXPECT_FALSE(qr->captureSession());
  EXPECT_EQ(top(), qr);
  // The first back keeps the set-up flag on; the second one turns it off.
  ASSERT_TRUE(hub->isInSetupFlow());
  ASSERT_TRUE(tapLeft(qr));
  advance(1);
  EXPECT_FALSE(hub->isInSetupFlow());
  if (GetParam()) {
    // On the tablet the wizard's own navigation has to be detached from the root, while on the
    // phone popping back to the tab bar page is enough. The fixture's reference is then dropped,
    // as there is no wizard left to close.
    EXPECT_FALSE(wizardNav->parentViewController()) << "the wizard's navigation left the root";
    wizardNav.reset();
  } else {
    EXPECT_EQ(hub->mainNavigationController()->topViewController(), hub->mainTabBarController());
  }
}

// ---- routing ----

TEST_P(QRSetup, ModelsRouteByTheirGuides) {
  // The rows are compared only when the guide is 0. For a model that goes straight to a guide they
  // stay empty and mean nothing.
  struct Case {
    const char* model;
    uint64_t guide;              // the guide page opened after "next" (0: the method list)
    std::vector<uint64_t> rows;  // the method list's rows
  };
  // The choice follows the count of usable methods under "qrcode". One method opens its guide
  // directly: power line is 2, Bluetooth LE is 7. Two give the list in rising order of type, so
  // "TC-6500" shows Ethernet (1) before Bluetooth LE (7) although the document names "ble" first.
  // "TC-6200" names only "outfit", which is no method, and gets an empty list.
  for (const Case& c : {Case{"TC-6100", 0, {1, 3}}, Case{"TC-6200", 0, {}}, Case{"TC-6300", 2, {}},
                        Case{"TC-6400", 7, {}}, Case{"TC-6500", 0, {1, 7}}}) {
    SCOPED_TRACE(c.model);
    ASSERT_NO_FATAL_FAILURE(openQR());
    ASSERT_TRUE(next(scanned(c.model)));
    if (c.guide) {
      auto guide = topAs<QIGViewController>();
      ASSERT_TRUE(guide) << top()->className();
      EXPECT_EQ(guide->type(), c.guide);
      // A guide opens at its first step.
      EXPECT_EQ(guide->index(), 0);
      EXPECT_EQ(guide->model(), c.model);
    } else {
      auto list = topAs<OnlineSetupListViewController>();
      ASSERT_TRUE(list) << top()->className();
      EXPECT_EQ(list->arQIGType(), c.rows);
    }
    closeWizard();
  }
}

// Follows one card of the method list through to its guide. The label is read first, so that a
// change in the order of rows fails there and not as a wrong guide.
TEST_P(QRSetup, TheBluetoothCardOfTheMethodListOpensTheBluetoothGuide) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  ASSERT_TRUE(next(scanned("TC-6500")));
  auto list = topAs<OnlineSetupListViewController>();
  ASSERT_TRUE(list);
  auto table = list->camTypetableview();
  // Ethernet leads; the Bluetooth LE card follows.
  auto cell = std::dynamic_pointer_cast<OnLineSetupTypeCell>(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->camTypeLabel->text(), localizedString("ble_option"));
  ASSERT_TRUE(driver().selectRow(table, IndexPath::forRow(1, 0)));
  advance(1);
  auto guide = topAs<QIGViewController>();
  ASSERT_TRUE(guide);
  EXPECT_EQ(guide->type(), QIGViewController::kBLE);
}

// The model has a WPS guide, so the question comes between the power-on page and any guide. After
// "no" the method list is skipped, because Ethernet is the single method left.
TEST_P(QRSetup, TheWPSPromotionAnswersYesOneAndNoZero) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    ASSERT_NO_FATAL_FAILURE(openQR());
    ASSERT_TRUE(next(scanned("TC-6000")));
    auto wps = topAs<WPSPromotionViewController>();
    ASSERT_TRUE(wps);
    EXPECT_EQ(wps->title(), localizedString("wps_setup"));
    EXPECT_TRUE(driver().findByText(localizedString("find_wps")));
    // On this page the next button carries "yes" and the back button "no"; the latter goes on to a
    // guide and does not return to the power-on page.
    ASSERT_TRUE(driver().tap(yes ? wps->nextButton() : wps->backButton()));
    advance(1);
    auto guide = topAs<QIGViewController>();
    ASSERT_TRUE(guide);
    // "yes": the WPS guide; "no": the model's one method, Ethernet.
    EXPECT_EQ(guide->type(), yes ? QIGViewController::kWPS : QIGViewController::kEthernet);
    closeWizard();
  }
  EXPECT_NE(setupLog().find("P[8]"), std::string::npos);
}

// The network goes away only after the power-on page is open, so it is the step to the guide that
// is held back. This model has one method and would otherwise open the power line guide at once,
// as the routing test shows.
TEST_P(QRSetup, WithoutWiFiNoGuideOpens) {
  ASSERT_NO_FATAL_FAILURE(openQR());
  auto power = scanned("TC-6300");
  wifi(false);
  ASSERT_TRUE(next(power));
  EXPECT_EQ(top(), power);
  EXPECT_EQ(driver().alertTag(), QRCodeViewController::kTagPlain);
  EXPECT_EQ(driver().alertTitle(), localizedString("ALERT_TITLE_WIFI_REQUIRED"));
}

// "TH-100" is listed under "Unsupported", so its own application's name and address are offered.
// "TX-1" appears nowhere in the document and falls back to the name "tessara" and the address
// under "Config".
TEST_P(QRSetup, AnUnsupportedModelPointsToItsApplication) {
  struct Case {
    const char* model;
    const char* app;
    const char* address;
  };
  for (const Case& c : {Case{"TH-100", "Tessara Home", "https://apps.example.test/home"},
                        Case{"TX-1", "tessara", "https://apps.example.test/tessara"}}) {
    SCOPED_TRACE(c.model);
    ASSERT_NO_FATAL_FAILURE(openQR());
    Application::shared().openedURLs();
    // The list of opened addresses grows over both passes, so the count before the touch is kept
    // and one more is expected after it.
    const size_t opened = Application::shared().openedURLs().size();
    QRCodeScanInfo info;
    info.modelName = c.model;
    qr->didQRCodeScanSuccessWithResult(info);
    // The alert is there as soon as the handler returns, with no time passing on the clock.
    ASSERT_TRUE(driver().hasAlert());
    EXPECT_EQ(driver().alertTag(), QRCodeViewController::kTagUnsupported);
    EXPECT_EQ(driver().alertTitle(), localizedString("UNSUPPORTED_DEVICE"));
    EXPECT_NE(driver().alertMessage().find(std::string("[") + c.app + "]"), std::string::npos)
        << driver().alertMessage();
    EXPECT_EQ(qr->downloadAppURL(), c.address);
    // A model that cannot be set up must not be left behind as the hub's setup model.
    EXPECT_FALSE(hub->currentSetupDevModel());
    // A page left above the scanner goes with the answer.
    nav()->pushViewController(std::make_shared<ViewController>(), false);
    advance(0.5);
    ASSERT_TRUE(driver().answerAlert("UI_BTN_DOWNLOAD"));
    advance(1);
    ASSERT_EQ(Application::shared().openedURLs().size(), opened + 1);
    EXPECT_EQ(Application::shared().openedURLs().back(), c.address);
    // The download answer brings the scanner back to the top, taking the extra page away.
    EXPECT_EQ(top(), qr);
    closeWizard();
  }
}

// ---- the model and version lists ----

TEST_P(QRSetup, SkipListsTheModelsAndAOneVersionModelGoesStraightOn) {
  // The road by hand, without a scan: "no", then the model's row. "TC-6000" has a single hardware
  // version, so the version list is left out and the power-on page follows directly.
  ASSERT_NO_FATAL_FAILURE(openQR());
  ASSERT_TRUE(driver().tap(qr->button2()));
  advance(1);
  auto models = topAs<DeviceModelTableViewController>();
  ASSERT_TRUE(models);
  EXPECT_EQ(models->title(), localizedString("camera_setup"));
  const auto& names = models->models();
  // The row is looked up by name, so the test does not depend on the order in which the list shows
  // the models.
  auto at = std::find(names.begin(), names.end(), "TC-6000");
  ASSERT_NE(at, names.end());
  auto row = IndexPath::forRow(at - names.begin(), 0);
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(models->tableView()->cellForRowAtIndexPath(row));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->primaryLabel->text(), "TC-6000");
  ASSERT_TRUE(cell->coverImageView->image());
  // The picture is the one named under "outfit" in the model's guide entry.
  EXPECT_EQ(cell->coverImageView->image()->name(), "outfit_camera");
  EXPECT_EQ(models->tableView()->rectForRowAtIndexPath(row).height(), GetParam() ? 87 : 76);
  ASSERT_TRUE(driver().selectRow(models->tableView(), row));
  advance(1);
  auto power = topAs<DevicePowerOnViewController>();
  ASSERT_TRUE(power);
  EXPECT_EQ(power->model(), "TC-6000");
  // The version comes whole from the feature document here, "A1", whereas a sticker's version
  // arrives cut down to "A".
  EXPECT_EQ(power->hwVer(), "A1");
  // Marks the road without a scan for the pages after this one; after a scanned sticker it is
  // false.
  EXPECT_TRUE(power->isSkipQRCodeScan());
  EXPECT_EQ(hub->currentSetupDevModel(), std::optional<std::string>("TC-6000"));
  EXPECT_NE(setupLog().find("P[6]"), std::string::npos);
}

// A model with two versions asks for one before the power-on page. Choosing "B" turns the model
// into "TC-2100B1" while the version stays "B"; choosing "A" leaves the model's name as it was.
TEST_P(QRSetup, TheVersionListAndTheB1Models) {
  struct Case {
    const char* version;
    const char* model;  // the power-on page's
  };
  for (const Case& c : {Case{"B", "TC-2100B1"}, Case{"A", "TC-2100"}}) {
    SCOPED_TRACE(c.version);
    ASSERT_NO_FATAL_FAILURE(openQR());
    qr->onQRCodeScanSkipClicked();
    advance(1);
    auto models = topAs<DeviceModelTableViewController>();
    ASSERT_TRUE(models);
    const auto& names = models->models();
    auto at = std::find(names.begin(), names.end(), "TC-2100");
    ASSERT_NE(at, names.end());
    ASSERT_TRUE(driver().selectRow(models->tableView(), IndexPath::forRow(at - names.begin(), 0)));
    advance(1);
    // The model is the setup model at once, also for a user who goes back from the versions.
    EXPECT_EQ(hub->currentSetupDevModel(), std::optional<std::string>("TC-2100"));
    auto versions = topAs<DeviceHWTableViewController>();
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->versions(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(driver().findByTestId("hw-hint"));
    // The rows follow the order checked just above, "A" at 0 and "B" at 1.
    const int64_t index = std::string(c.version) == "A" ? 0 : 1;
    ASSERT_TRUE(driver().selectRow(versions->tableView(), IndexPath::forRow(index, 0)));
    advance(1);
    auto power = topAs<DevicePowerOnViewController>();
    ASSERT_TRUE(power);
    EXPECT_EQ(power->model(), c.model);
    EXPECT_EQ(power->hwVer(), c.version);
    closeWizard();
  }
  // A model without versions: only the hint.
  auto none = DeviceHWTableViewController::initWithHWSelectHandler("TC-9999", [](const std::string&) {});
  // A model the document does not know must give an empty table, not a failure, and the hint has
  // to show without any row.
  open(none);
  EXPECT_EQ(none->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_TRUE(driver().findByText(localizedString("find_hw")));
}

TEST_P(QRSetup, MethodRowsInOrderWithTheIdiomsHeights) {
  // The rows are sorted by type whatever the order of the names: "plc", "direct", "ethernet" are
  // 2, 3 and 1 and come out as 1, 2, 3. Names without a card of their own, such as "wps" and
  // "outfit", are dropped.
  EXPECT_EQ(OnlineSetupListViewController::rowsOf({"plc", "direct", "ethernet"}), (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(OnlineSetupListViewController::rowsOf({"wps", "outfit"}), std::vector<uint64_t>{});
  // The short version "A" is passed although the document has "A1" for this model, and both
  // methods are still found, as they have to be after a scan.
  auto list = OnlineSetupListViewController::initWithModel("TC-6100", "A", 0, [](uint64_t) {});
  open(list);
  auto table = list->camTypetableview();
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  const double first = table->rectForRowAtIndexPath(IndexPath::forRow(0, 0)).height();
  const double second = table->rectForRowAtIndexPath(IndexPath::forRow(1, 0)).height();
  // The tablet's rows have a fixed height of 180. On the phone the text decides, so only a lower
  // bound of 77 + 14 = 91 is checked, which leaves the exact wording of the descriptions free to
  // change.
  if (GetParam()) {
    EXPECT_EQ(first, 180);
    EXPECT_EQ(second, 180);
  } else {
    // The height follows the description's lines: above the card's fixed part of 77 points.
    EXPECT_GT(first, 77 + 14);
    EXPECT_GT(second, 77 + 14);
  }
  auto cell = std::dynamic_pointer_cast<OnLineSetupTypeCell>(table->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->camTypeLabel->text(), localizedString("direct_option"));
  // The tablet's cards are set in by 192, the phone's use the full width.
  EXPECT_EQ(cell->padding(), GetParam() ? 192.f : 0.f);
}

// Runs each test twice, false for the phone and true for the tablet, with the idiom as the ending
// of the test's name.
INSTANTIATE_TEST_SUITE_P(Idioms, QRSetup, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

}  // namespace
