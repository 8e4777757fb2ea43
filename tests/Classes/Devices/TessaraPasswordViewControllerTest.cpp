// The device password page on the real hub against simulated discovery devices on loopback, phone
// and tablet: its three layouts, the typing rules, the check with the device, the remember alert
// and what the opener hears through the finish handler (once).
#include "Classes/Devices/TessaraPasswordViewController.h"

#include "Classes/Core/ContentController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "LocalNetworkFixture.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

using namespace platform::ui;
using devicetest::device;

namespace {

// Ties the two sides together: the simulated device is created with this address, and the hub's
// cached and saved passwords are looked up by it.
constexpr const char* kMac = "00:1A:2B:3C:4D:11";
constexpr const char* kAdminPassword = "admin123";

// Bar items here carry their text on a Button set as custom view. A missing item, another kind of
// view and a button without a title all give "", so a comparison with a real text fails instead of
// crashing.
std::string buttonTitle(const BarButtonItemPtr& item) {
  auto b = item ? std::dynamic_pointer_cast<Button>(item->customView()) : nullptr;
  return b ? b->titleForState(StateNormal).value_or("") : std::string();
}

// startOn() has to run first in SetUp: cam is null until then, and open() and checksSinceStart()
// dereference it. A test then calls scan() if the page must reach the device, open() to push a
// page, and typeAndSubmit() to send a password; what the page reports ends up in results.
class PasswordPageBase : public devicetest::LocalNetworkHub {
 protected:
  void startOn(bool pad) {
    tablet_ = pad;
    // The device joins the network before the hub starts, because the wait below ends only once
    // the list's first scan has checked its password.
    cam = &lan.addDevice(device(kMac, "Porch", kAdminPassword, true));
    startOnLan(pad);
    // The local list's first scan checks the device's password once; requests are counted after it.
    pump([&] { return passwordChecks(*cam) >= 1 && hub->currExecuteCommand() == TessaraGlobalHandler::kCommandNone; });
    // The condition never holds, so this runs to its time limit and lets a late check arrive
    // before the baseline is taken.
    pump([] { return false; }, 1);
    baseline = passwordChecks(*cam);
  }
  // Checks beyond those of the start-up scan: with a baseline of 1 and a count still at 1 this is
  // 0, so a test can state "no request" as 0.
  size_t checksSinceStart() const { return passwordChecks(*cam) - baseline; }
  size_t baseline = 0;
  bool tablet() const { return tablet_; }
  // The controller learns the device's address from a scan, as the list's first scan does.
  void scan() {
    auto screen = std::make_shared<devicetest::ScanScreen>();
    hub->scanWCPDeviceByTimeInterval(15, true, 0, screen);
    // A fatal failure here only leaves scan(), so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_TRUE(pump([&] { return !screen->events.empty(); }));
  }
  // The finish handler captures the fixture and appends each value it gets to results. The loop is
  // drained and the window laid out before returning, so the field and the bar buttons can be used
  // at once.
  std::shared_ptr<TessaraPasswordViewController> open(uint64_t layout) {
    auto page = TessaraPasswordViewController::initWithLayoutType(layout, recordOf(*cam),
                                                                  [this](uint64_t r) { results.push_back(r); });
    navigation()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    window->layoutIfNeeded();
    return page;
  }
  // With a main root controller the page belongs in the detail side of its split view; without one
  // it goes on the main navigation controller. That lets the same test bodies run for both idioms.
  std::shared_ptr<NavigationController> navigation() {
    if (auto root = hub->mainRootController()) return root->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  // Returns whether the bar button took the tap; a disabled button refuses it. The number of
  // characters the field accepted is not looked at, so pass only passwords the typing rules allow.
  bool typeAndSubmit(const std::shared_ptr<TessaraPasswordViewController>& page, const std::string& password) {
    auto d = driver();
    d.typeText(page->passwordField(), password);
    return d.tapBarButton(page->navigationItem().rightBarButtonItem());
  }

  // Tests name their local variable driver too, which hides this method even in its own
  // initializer, so they have to call it as this->driver().
  platform::ui::testing::Driver driver() { return platform::ui::testing::Driver(window); }

  bool tablet_ = false;
  tessara::peers::WcpDevicePeer* cam = nullptr;
  // One entry for each call of the finish handler, in order. Comparing with {1} therefore checks
  // the value and also that the opener was told exactly once.
  std::vector<uint64_t> results;
};

// The parameter is the idiom, true for tablet, and goes straight to startOn().
class PasswordPage : public PasswordPageBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { startOn(GetParam()); }
};

// The expected look of one layout on one idiom. The left field names a kind of button, not a text
// key: "back" is a picture button without a title, "later" a titled one, and "none" means no item
// and a hidden back button.
struct LayoutRow {
  const char* name;
  uint64_t layout;
  bool tablet;
  const char* left;  // "back", "later" or "none"
  const char* rightKey;
  bool rightEnabled;
  const char* titleKey;  // "" none
  bool field;
  double footer;
  bool promotionPicture;
};

// Adds no device to the network: the page is built from a decoded record and nothing is submitted,
// so the empty finish handler given to it is enough.
class PasswordLayouts : public devicetest::LocalNetworkHub, public ::testing::WithParamInterface<LayoutRow> {
 protected:
  void SetUp() override { startOnLan(GetParam().tablet); }
};

TEST_P(PasswordLayouts, BarsTitleRowAndFooterFollowTheLayout) {
  const auto& row = GetParam();
  DeviceWCPInfo info;
  info.decode(platform::Value{{"mac", kMac}, {"model", "TC-3000"}});
  auto page = TessaraPasswordViewController::initWithLayoutType(row.layout, info, {});
  auto nav = tessaraBaseNavigationController::create(page);
  // The page becomes the root of its own navigation in the hub's window, and the layout pass gives
  // its views their frames before they are measured below.
  window->setRootViewController(nav);
  window->layoutIfNeeded();
  auto& item = page->navigationItem();
  const std::string left = std::string(row.left);
  // A missing left item alone would still let the navigation show its own back button, so hiding
  // that is checked too.
  if (left == "none") {
    EXPECT_FALSE(item.leftBarButtonItem());
    EXPECT_TRUE(item.hidesBackButton());
  } else {
    auto b =
        item.leftBarButtonItem() ? std::dynamic_pointer_cast<Button>(item.leftBarButtonItem()->customView()) : nullptr;
    ASSERT_TRUE(b);
    if (left == "later") {
      EXPECT_EQ(b->titleForState(StateNormal).value_or(""), platform::localizedString("UI_BTN_LATER"));
    } else {
      // The back button is told from the others by its background picture and by having no title
      // at all, which is not the same as an empty one.
      EXPECT_TRUE(b->backgroundImageForState(StateNormal));
      EXPECT_FALSE(b->titleForState(StateNormal).has_value());
    }
  }
  auto right = item.rightBarButtonItem();
  ASSERT_TRUE(right);
  EXPECT_EQ(buttonTitle(right), platform::localizedString(row.rightKey));
  EXPECT_EQ(right->isEnabled(), row.rightEnabled);
  // An empty key stands for an empty title and is not looked up as a text.
  EXPECT_EQ(page->title(), std::string(row.titleKey).empty() ? "" : platform::localizedString(row.titleKey));
  EXPECT_EQ(static_cast<bool>(page->passwordField()), row.field);
  auto& table = *page->tableView();
  EXPECT_FALSE(table.isScrollEnabled());
  EXPECT_EQ(table.numberOfRowsInSection(0), 1);
  EXPECT_DOUBLE_EQ(page->heightForRowAtIndexPath(table, {0, 0}), row.tablet ? 66 : 44);
  EXPECT_DOUBLE_EQ(page->heightForFooterInSection(table, 0), row.footer);
  platform::ui::testing::Driver driver(window);
  auto picture = driver.findByTestId("remote_access_promotion_ad");
  EXPECT_EQ(static_cast<bool>(picture), row.promotionPicture);
  if (picture) {
    EXPECT_DOUBLE_EQ(picture->frame().width(), row.tablet ? 550 : 320);
  }
  if (row.field) {
    auto f = page->passwordField();
    EXPECT_TRUE(f->isSecureTextEntry());
    EXPECT_EQ(f->placeholder(), platform::localizedString("PROMPT_DEVICE_PASSWORD_LIMITATION"));
    EXPECT_EQ(f->returnKeyType(), ReturnKeyType::Done);
    EXPECT_TRUE(driver.findByText(platform::localizedString("PROMPT_ENTER_PASSWORD_IN_PROMOTION")));
  }
  EXPECT_EQ(page->supportedInterfaceOrientations(), row.tablet ? unsigned(MaskLandscape) : unsigned(MaskPortrait));
  EXPECT_EQ(page->shouldAutorotate(), row.tablet);
}

// Each layout number appears once per idiom. Only layout 1 has its right button enabled from the
// start, as it has no field to fill in, and only viewTablet has no title. The row's name becomes
// the test's suffix, so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordLayouts,
    ::testing::Values(
        LayoutRow{"joinPhone", 0, false, "back", "UI_BTN_JOIN", false, "JOIN_TO_TESSARA_TITLE_ROW", true, 273, false},
        LayoutRow{"promotionPhone", 1, false, "back", "UI_BTN_JOIN", true, "JOIN_TO_TESSARA_TITLE_ROW", false, 253,
                  true},
        LayoutRow{"viewPhone", 2, false, "back", "UI_BTN_DONE", false, "JOIN_TO_TESSARA_TITLE_ROW", true, 273, false},
        LayoutRow{"joinTablet", 0, true, "none", "UI_BTN_JOIN", false, "JOIN_TO_TESSARA_TITLE_ROW", true, 400, false},
        LayoutRow{"promotionTablet", 1, true, "later", "UI_BTN_JOIN", true, "JOIN_TO_TESSARA_TITLE_ROW", false, 453,
                  true},
        LayoutRow{"viewTablet", 2, true, "none", "UI_BTN_DONE", false, "", true, 400, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(PasswordPage, TypingTakesOnlyThirtyPrintableCharactersOneAtATime) {
  auto driver = this->driver();
  auto page = open(TessaraPasswordViewController::kLayoutView);
  auto field = page->passwordField();
  auto done = page->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(field);
  EXPECT_FALSE(done->isEnabled());
  // Ten letters, the fifteen signs from ! to /, then ~ and four digits: 30 characters that include
  // both ends of the printable ASCII range, the space left out.
  const std::string thirty = "abcdefghij!\"#$%&'()*+,-./~0123";
  ASSERT_EQ(thirty.size(), 30u);
  EXPECT_EQ(driver.typeText(field, thirty), 30u);
  EXPECT_EQ(page->strPassword(), thirty);
  EXPECT_TRUE(done->isEnabled());
  EXPECT_EQ(driver.typeText(field, "x"), 0u) << "a 31st character";
  // Frees one place, leaving 29 characters, so the space and the control character below are
  // refused for what they are and not for the length.
  EXPECT_TRUE(driver.deleteBackward(field));
  EXPECT_EQ(page->strPassword(), thirty.substr(0, 29));
  EXPECT_EQ(driver.typeText(field, " "), 0u) << "a space";
  EXPECT_FALSE(driver.paste(field, "zz")) << "pasted text";
  EXPECT_EQ(driver.typeText(field, "\x7f"), 0u) << "a control character";
  EXPECT_EQ(driver.typeText(field, "\xc3\xa9"), 0u) << "outside ASCII";
  EXPECT_EQ(page->strPassword(), thirty.substr(0, 29));
  // Deleting down to nothing switches Done off again.
  EXPECT_TRUE(driver.deleteBackward(field, 29));
  EXPECT_EQ(page->strPassword(), "");
  EXPECT_FALSE(done->isEnabled());
  EXPECT_FALSE(driver.tapBarButton(done));
  EXPECT_EQ(checksSinceStart(), 0u);
}

TEST_P(PasswordPage, BeginningToEditEmptiesTheFieldButKeepsTheTextUntilTheNextEdit) {
  auto driver = this->driver();
  auto page = open(TessaraPasswordViewController::kLayoutView);
  auto field = page->passwordField();
  driver.typeText(field, "secret1");
  // Return gives up the focus. Without it the field would still be in its first edit, and the
  // focus below would not begin a new one.
  driver.pressReturn(field);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_TRUE(driver.focus(field));
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(page->strPassword(), "secret1");
  // The button follows the emptied field, not the stored text: strPassword() still holds seven
  // characters here, yet nothing can be submitted.
  EXPECT_FALSE(page->navigationItem().rightBarButtonItem()->isEnabled());
}

// The promotion has no password to check, so its right button reports 1 directly: no request goes
// out and no progress display stays up.
TEST_P(PasswordPage, PromotionFinishesWithOneWithoutAnyDeviceRequest) {
  auto driver = this->driver();
  auto page = open(TessaraPasswordViewController::kLayoutPromotion);
  EXPECT_TRUE(driver.tapBarButton(page->navigationItem().rightBarButtonItem()));
  EXPECT_EQ(results, std::vector<uint64_t>{1});
  EXPECT_EQ(checksSinceStart(), 0u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  // Later (tablets) or back (phones) after the end changes nothing for the opener.
  driver.tapBarButton(page->navigationItem().leftBarButtonItem());
  EXPECT_EQ(results, std::vector<uint64_t>{1});
}

TEST_P(PasswordPage, ACorrectPasswordFinishesAtOnceOnPhonesAndAsksToRememberOnTablets) {
  auto driver = this->driver();
  ASSERT_NO_FATAL_FAILURE(scan());
  // Each idiom gets a layout that has a password field. scan() has run before, so the hub knows
  // the address at which to ask the device.
  auto page = open(tablet() ? TessaraPasswordViewController::kLayoutView : TessaraPasswordViewController::kLayoutJoin);
  // Counted after the scan, so checks made before the page was submitted do not blur the one that
  // is expected from it.
  const size_t checksBefore = devicetest::LocalNetworkHub::passwordChecks(*cam);
  ASSERT_TRUE(typeAndSubmit(page, kAdminPassword));
  // Looked at straight after the tap, before waiting for an answer: the progress display is up and
  // the password is already in the cache, though the device has not yet confirmed it.
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  EXPECT_EQ(hub->getDevicePasswordWithMac(kMac), std::optional<std::string>(kAdminPassword));  // this run's cache
  // Ends on either outcome, so the wrong one for the idiom fails at the checks below with its
  // actual values and not as a time-out.
  ASSERT_TRUE(pump([&] { return !results.empty() || driver.hasAlert(); }));
  EXPECT_EQ(devicetest::LocalNetworkHub::passwordChecks(*cam), checksBefore + 1);
  if (!tablet()) {
    EXPECT_EQ(results, std::vector<uint64_t>{1});
    EXPECT_FALSE(driver.hasAlert());
    return;
  }
  // On tablets the opener hears nothing yet: the result waits for the answer to this alert, which
  // RememberAlert goes through.
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(driver.alertTag(), TessaraPasswordViewController::kTagRememberPassword);
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("ALERT_TITLE_REMEBER_DEVICE_PASSWORD"));
}

TEST_P(PasswordPage, AWrongPasswordShowsTheDevicesTextAndThePageStays) {
  auto driver = this->driver();
  ASSERT_NO_FATAL_FAILURE(scan());
  auto page = open(TessaraPasswordViewController::kLayoutView);
  ASSERT_TRUE(typeAndSubmit(page, "wrong-pass"));
  ASSERT_TRUE(pump([&] { return driver.hasAlert(); }));
  EXPECT_EQ(driver.alertTitle(), platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_WRONG"));
  EXPECT_EQ(driver.alertMessage(), platform::localizedString("ERR_MSG_DEVICE_PASSWORD_WRONG"));
  EXPECT_EQ(driver.alertTag(), TessaraPasswordViewController::kTagPasswordWrong);
  EXPECT_TRUE(driver.answerAlert("UI_BTN_OK"));
  // A refusal is not an end: the handler stays uncalled, the page stays on top and the progress
  // display is gone, so the user can type again.
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(navigation()->topViewController(), page);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
}

TEST_P(PasswordPage, BackThenALateAnswerFinishesOnlyOnce) {
  auto driver = this->driver();
  ASSERT_NO_FATAL_FAILURE(scan());
  auto page = open(TessaraPasswordViewController::kLayoutView);
  ASSERT_TRUE(typeAndSubmit(page, kAdminPassword));
  // The user leaves while the device is still being asked.
  page->onClickBackButton();
  // Leaving reports 0 at once, without waiting for the device.
  EXPECT_EQ(results, std::vector<uint64_t>{0});
  // The progress count dropping to 0 shows that the pending check is over. The further pump gives
  // a second result, or the remember alert that a correct password brings on tablets, time to turn
  // up before both are ruled out.
  ASSERT_TRUE(pump([&] { return hub->iProgressHUDStackCount() == 0; }));
  pump([] { return false; }, 1);
  EXPECT_EQ(results, std::vector<uint64_t>{0});
  EXPECT_FALSE(driver.hasAlert());
}

// Runs each PasswordPage test twice, false for phone and true for tablet.
INSTANTIATE_TEST_SUITE_P(Idioms, PasswordPage, ::testing::Bool(), idiomName);

// The remember alert of tablets: either button finishes with 1; only accepting keeps the password
// for later runs (a new discovery handler, as after a restart, still knows it).
class RememberAlert : public PasswordPageBase, public ::testing::WithParamInterface<bool> {
 protected:
  // Always a tablet; the parameter here says whether the alert is accepted, not which idiom runs.
  void SetUp() override { startOn(true); }
};

TEST_P(RememberAlert, OnlyAcceptingKeepsThePasswordAcrossARestart) {
  const bool accept = GetParam();
  auto driver = this->driver();
  ASSERT_NO_FATAL_FAILURE(scan());
  auto page = open(TessaraPasswordViewController::kLayoutView);
  ASSERT_TRUE(typeAndSubmit(page, kAdminPassword));
  ASSERT_TRUE(pump([&] { return driver.hasAlert(); }));
  ASSERT_EQ(driver.alertTag(), TessaraPasswordViewController::kTagRememberPassword);
  EXPECT_EQ(driver.alertButtons(),
            (std::vector<std::string>{platform::localizedString("UI_BTN_NO"), platform::localizedString("UI_BTN_OK")}));
  EXPECT_TRUE(driver.answerAlert(accept ? "UI_BTN_OK" : "UI_BTN_NO"));
  EXPECT_EQ(results, std::vector<uint64_t>{1});
  // A second handler over the same hub data stands for the next run. The password cached at submit
  // does not count here; the handler knows the password only if accepting the alert stored it.
  auto restarted = WCPHandler::initWithTSI(hub->tsi());
  EXPECT_EQ(restarted->isDevicePasswordSaved(kMac), accept);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RememberAlert, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "accept" : "decline"); });

}  // namespace
