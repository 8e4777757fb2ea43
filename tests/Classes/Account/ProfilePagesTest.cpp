// The profile pages over the real hub and integrator against the simulated home network: the
// verification mark and the resent e-mail, the settings page's Apply panel, save and refusal, the
// country choice, and the e-mail and password changes that the cloud simulator checks and applies.
#include "Classes/Account/ChangeCountryViewController.h"
#include "Classes/Account/ChangeEmailAndPWViewController.h"
#include "Classes/Account/MyProfileNameCell.h"
#include "Classes/Account/deleteAccountInfoViewController.h"
#include "Classes/Account/myProfileSettingViewController.h"
#include "Classes/UIKit/TitleandSwitchCell.h"
#include "Classes/Utility/myUtility.h"
#include "SettingMenuFixture.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "peers/home/HomeNetwork.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace accounttests {
namespace {

using Menu = SettingTableViewController;
using Change = ChangeEmailAndPWViewController;

// Each test here signs in against the simulated home and drives the pages as a user would.
// openProfile goes through the cloud list's menu, select opens a page from a table row, and retype
// edits a field. applyShown and tapApply work the sliding Apply panel, while alertUp and answer
// deal with the alerts. The bool parameter picks tablet or phone, and shownPage reads the
// navigation stack that belongs to it. Request counts are read at the simulated cloud, so a test
// can also prove that nothing was sent.
class ProfilePagesTest : public SettingMenuHome {
 protected:
  // Runs after a fatal assertion too, so a password or e-mail test that stops halfway still leaves
  // the usual account for the next one.
  void TearDown() override {
    // A test that changed the account at the simulator puts the home's back.
    cloud().setAccount(account(), password());
    SettingMenuHome::TearDown();
  }
  // The profile page opened from the cloud list's menu with the cloud's answer.
  std::shared_ptr<MyProfileViewController> openProfile() {
    openMenu(false);
    // No such row in the menu, or a refused selection, gives nullptr; callers assert on the result
    // before they use it.
    if (!tapRow(Menu::kProfile)) return nullptr;
    // The page is not there at once after the tap, so its type is polled instead of being read
    // straight away.
    if (!waitFor([&] { return std::dynamic_pointer_cast<MyProfileViewController>(shownPage()) != nullptr; }))
      return nullptr;
    driver->advance(1);
    auto page = std::dynamic_pointer_cast<MyProfileViewController>(shownPage());
    page->tableView()->layoutIfNeeded();
    return page;
  }
  // Section comes first here, while IndexPath::forRow takes the row first. The layout pass lets a
  // pending reload settle before the cell is looked up.
  std::shared_ptr<TableViewCell> row(const std::shared_ptr<TableView>& table, int64_t section, int64_t r) {
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(IndexPath::forRow(r, section));
  }
  // Selects a row and returns the page now on top if it is of the wanted type. It gives nullptr
  // when the row opened nothing or some other page, so the caller's assertion also checks which
  // page came up.
  template <class Page>
  std::shared_ptr<Page> select(const std::shared_ptr<TableView>& table, int64_t section, int64_t r) {
    driver->selectRow(table, IndexPath::forRow(r, section));
    driver->advance(1);
    window->layoutIfNeeded();
    auto page = std::dynamic_pointer_cast<Page>(shownPage());
    // The new page is laid out here so that its cells and fields exist before a test types into
    // them.
    if (page) page->view()->layoutIfNeeded();
    return page;
  }
  // Waits for the presenter's alert (the page's answer arrives over the network).
  bool alertUp() {
    // False means that the wait ran out. Alerts that a page raises within the tap itself are
    // checked with driver->hasAlert() instead, which proves that no network answer was needed.
    return waitFor([&] { return driver->hasAlert(); });
  }
  // Takes the localization key of the button, not its text. The fatal assertion needs a void
  // function and ends only this helper, not the test that called it.
  void answer(const std::string& key) {
    ASSERT_TRUE(driver->answerAlert(key)) << driver->lastError() << " " << driver->alertMessage();
    driver->advance(1);
  }
  // The name cell is the first row of the settings page; a cell of another type gives nullptr.
  std::shared_ptr<TextField> nameField(const std::shared_ptr<myProfileSettingViewController>& page) {
    auto cell = std::dynamic_pointer_cast<MyProfileNameCell>(row(page->tableview(), 0, 0));
    return cell ? cell->inputName() : nullptr;
  }
  void retype(const std::shared_ptr<TextField>& f, const std::string& text) {
    // The delete count is the UTF-8 byte length, which is never below the number of characters:
    // eight letters with one "ä" give 9. An empty field is skipped, and an empty new text just
    // clears the field.
    if (!f->text().empty()) driver->deleteBackward(f, static_cast<int>(f->text().size()));
    if (!text.empty()) driver->typeText(f, text);
  }
  // Tests compare this with an earlier reading instead of with a fixed number.
  size_t updates() const { return requestsTo("/me/user/update"); }
  // The panel as it stands once its slide has ended.
  bool applyShown(const std::shared_ptr<ControlPanel>& panel) {
    // The panel slides in and out, so its state is read only after time has moved on.
    driver->advance(1);
    return panel->isShow();
  }
  // False when the panel is hidden, has no button or the tap fails. The first button of the panel
  // is taken as Apply.
  bool tapApply(const std::shared_ptr<ControlPanel>& panel) {
    if (!applyShown(panel) || panel->buttons().empty()) return false;
    const auto button = panel->buttons().front();
    return driver->tap(button);
  }
};

TEST_P(ProfilePagesTest, VerifiedAccountShowsTheMarkAndOpensBothChangePages) {
  start(tablet());
  signInToHome();
  auto page = openProfile();
  ASSERT_TRUE(page);
  // The test never sets the verified state, so it relies on the simulator's account counting as
  // verified by default.
  EXPECT_TRUE(page->isAccountVerified());
  EXPECT_EQ(page->title(), platform::localizedString("my_profile"));
  auto email = row(page->tableView(), 0, 0);
  ASSERT_TRUE(email);
  EXPECT_EQ(email->detailTextLabel()->text(), account());
  ASSERT_TRUE(email->accessoryView());
  EXPECT_EQ(email->accessoryView()->testId(), "profile-verified");
  // The profile rows show the cloud's values and take no touches.
  EXPECT_EQ(row(page->tableView(), 1, 1)->detailTextLabel()->text(), "Demo");
  EXPECT_EQ(row(page->tableView(), 1, 2)->detailTextLabel()->text(), "US");
  EXPECT_FALSE(row(page->tableView(), 1, 3)->isUserInteractionEnabled());
  // The stored password goes with the record to the change pages.
  EXPECT_EQ(page->newProfileData().password().value_or(""), password());
  // Row 1 opens page type 0, the e-mail change, and row 2 opens type 1, the password change; hence
  // r - 1.
  for (int64_t r : {1, 2}) {
    auto change = select<Change>(page->tableView(), 0, r);
    ASSERT_TRUE(change) << r;
    EXPECT_EQ(change->pageType(), static_cast<uint64_t>(r - 1));
    EXPECT_FALSE(driver->hasAlert());
    if (!tablet() || true) change->onClickBackButton();
    driver->advance(1);
  }
  // Section 2 holds the row for deleting the account. The test opens that page and reads its texts
  // but goes no further, so the account stays.
  auto del = select<deleteAccountInfoViewController>(page->tableView(), 2, 0);
  ASSERT_TRUE(del);
  EXPECT_EQ(del->lblDeleteTitle()->text(), platform::localizedString("del_account_title"));
  EXPECT_EQ(del->txtDeleteDescripton()->text(), platform::localizedString("del_account_desc"));
}

TEST_P(ProfilePagesTest, UnverifiedMarkResendsTheMailAndThePasswordRowIsRefused) {
  start(tablet());
  // Set before the sign-in, so that the hub already has the unverified state when the profile page
  // opens.
  cloud().setEmailVerified(false);
  signInToHome();
  ASSERT_FALSE(hub->isAccountVerified());
  auto page = openProfile();
  ASSERT_TRUE(page);
  auto mark = row(page->tableView(), 0, 0)->accessoryView();
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->testId(), "profile-not-verified");
  // The password row: the alert, no page.
  const auto before = pageStack();
  // The row is selected directly, not through select, because no page is expected to open.
  driver->selectRow(page->tableView(), IndexPath::forRow(2, 0));
  driver->advance(1);
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), MyProfileViewController::kTagNotVerified);
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"));
  // The whole stack is compared, so a page pushed and hidden below another would show up as well.
  EXPECT_EQ(pageStack(), before);
  answer("UI_BTN_OK");
  EXPECT_FALSE(driver->hasAlert());
  // The e-mail change stays open to an unverified account.
  auto change = select<Change>(page->tableView(), 0, 1);
  ASSERT_TRUE(change);
  change->onClickBackButton();
  driver->advance(1);
  // The mark offers the resend; the success shows at once and the cloud gets the request.
  const size_t asked = requestsTo("/me/user/activate_email");
  // The mark is fetched again because the table may have built new cells while the change page was
  // on top.
  mark = row(page->tableView(), 0, 0)->accessoryView();
  ASSERT_TRUE(driver->tap(mark)) << driver->lastError();
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), MyProfileViewController::kTagNotVerified);
  answer("UI_BTN_RESEND_EMAIL");
  // There is no wait here: the success text must be up before the cloud has answered, and only the
  // request itself is waited for below.
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("RESEND_EMAIL_SUCCESS"));
  // The lambda after the stream operator runs only when the expectation fails. It then lists the
  // requests that the cloud did get.
  EXPECT_TRUE(waitFor([&] { return requestsTo("/me/user/activate_email") > asked; })) << [&] {
    std::string log;
    for (const auto& r : cloud().requests()) log += r.method + " " + r.path + "\n";
    return log;
  }();
}

TEST_P(ProfilePagesTest, SettingsApplyShowsWhileTheCopyDiffersAndSavesOnce) {
  start(tablet());
  signInToHome();
  auto profile = openProfile();
  ASSERT_TRUE(profile);
  auto page = select<myProfileSettingViewController>(profile->tableView(), 1, 0);
  ASSERT_TRUE(page);
  auto field = nameField(page);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->text(), "Demo");
  EXPECT_FALSE(applyShown(page->controlPanel()));
  retype(field, "Alice");
  EXPECT_TRUE(applyShown(page->controlPanel()));
  // Apply follows the comparison with the record, not the fact that something was typed: "Demo" to
  // "Alice" shows it, and back to "Demo" hides it.
  retype(field, "Demo");
  EXPECT_FALSE(applyShown(page->controlPanel()));
  // The newsletter switch counts as an edit too; switched back, the copy equals the record.
  auto news = std::dynamic_pointer_cast<TitleandSwitchCell>(row(page->tableview(), 2, 0));
  ASSERT_TRUE(news);
  ASSERT_TRUE(driver->toggleSwitch(news->switchBtn));
  EXPECT_TRUE(applyShown(page->controlPanel()));
  ASSERT_TRUE(driver->toggleSwitch(news->switchBtn));
  EXPECT_FALSE(applyShown(page->controlPanel()));

  retype(field, "Alice");
  // Read before the tap, so the typing above would be noticed if it had already sent a save on its
  // own.
  const size_t before = updates();
  driver->advance(1);
  ASSERT_TRUE(tapApply(page->controlPanel())) << driver->lastError();
  // The panel goes away with the tap, which leaves no second Apply to press while the save is
  // under way.
  EXPECT_FALSE(applyShown(page->controlPanel()));
  ASSERT_TRUE(alertUp());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("SET_ACCOUNT_INFO_SUCCESSFUL"));
  ASSERT_EQ(updates(), before + 1);
  // The body of the newest update request is checked, so the test proves what was sent and not
  // just what the page shows.
  const auto body = platform::Value::parse(requestsOf("/me/user/update").back().body);
  EXPECT_EQ(platform::stringValue(body["data"], "first_name"), "Alice") << body.dump();
  answer("UI_BTN_OK");
  // Back on the profile page with the saved name; nothing is sent a second time.
  EXPECT_EQ(shownPage(), std::static_pointer_cast<ViewController>(profile));
  EXPECT_EQ(row(profile->tableView(), 1, 1)->detailTextLabel()->text(), "Alice");
  // Extra time for a late second save or a second alert to appear; without it the two checks below
  // could pass too early.
  driver->advance(2);
  EXPECT_EQ(updates(), before + 1);
  EXPECT_FALSE(driver->hasAlert());
}

TEST_P(ProfilePagesTest, SettingsRefusalAndLeavingWithChanges) {
  start(tablet());
  signInToHome();
  auto profile = openProfile();
  ASSERT_TRUE(profile);
  auto page = select<myProfileSettingViewController>(profile->tableView(), 1, 0);
  ASSERT_TRUE(page);
  retype(nameField(page), "Bob");
  // The next save meets a 500 answer with an error body in place of the simulator's normal reply.
  cloud().script("/me/user/update", {tessara::peers::CloudRestPeer::ReplyKind::Json, 500,
                                     R"({"error": {"code": 9, "message": "profile store busy"}})"});
  ASSERT_TRUE(tapApply(page->controlPanel()));
  ASSERT_TRUE(alertUp());
  // rfind with position 0 matches only at the start, so this is a "begins with" test; the rest of
  // the title is left open.
  EXPECT_EQ(driver->alertTitle().rfind("Error : ", 0), 0u) << driver->alertTitle();
  EXPECT_FALSE(driver->alertMessage().empty());
  EXPECT_EQ(driver->alertTag(), 2305);
  answer("UI_BTN_OK");
  // After the refusal Apply is hidden although the copy still holds "Bob". The user's text is
  // kept, and only a further edit brings the panel back.
  EXPECT_FALSE(applyShown(page->controlPanel()));
  EXPECT_EQ(page->newProfileData().firstName().value_or(""), "Bob");
  if (tablet()) return;  // tablets have no leaving prompt of their own
  // A fresh edit is needed here, since leaving prompts only while there are changes to apply.
  retype(nameField(page), "Bobby");
  ASSERT_TRUE(applyShown(page->controlPanel()));
  page->onClickBackButton();
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), myProfileSettingViewController::kTagLeave);
  // Cancel keeps both the page and the edited name, so the second try at leaving starts from the
  // same state.
  answer("UI_BTN_CANCEL");
  EXPECT_EQ(shownPage(), std::static_pointer_cast<ViewController>(page));
  EXPECT_EQ(page->newProfileData().firstName().value_or(""), "Bobby");
  page->onClickBackButton();
  answer("UI_BTN_OK");
  EXPECT_EQ(shownPage(), std::static_pointer_cast<ViewController>(profile));
  // Neither "Bob" nor "Bobby" was ever accepted, so the profile page must still show the name from
  // the cloud.
  EXPECT_EQ(row(profile->tableView(), 1, 1)->detailTextLabel()->text(), "Demo");
}

// The rule of the record: a field missing on either side is a difference, so a record without a
// nickname keeps Apply once edited, even when the edit is undone.
TEST_P(ProfilePagesTest, RecordWithoutNicknameKeepsApply) {
  start(tablet());
  // The third value, the nickname, is missing. The page is built straight from this record, with
  // no sign-in and no delegate.
  TessaraAccountProfileData record("Ann", "Lee", std::nullopt, "a@x.test", "pw", "en", "DE", false);
  auto page = myProfileSettingViewController::initWithDelegate({}, record);
  auto nav = std::make_shared<NavigationController>(page);
  window->setRootViewController(nav);
  window->layoutIfNeeded();
  auto field = nameField(page);
  ASSERT_TRUE(field);
  // The missing nickname alone does not show Apply when the page opens; it takes an edit to bring
  // the comparison into play.
  EXPECT_FALSE(applyShown(page->controlPanel()));
  retype(field, "Anna");
  retype(field, "Ann");
  EXPECT_TRUE(applyShown(page->controlPanel()));
}

// Collects every reported code in order, so a choice reported twice would fail the comparison with
// the single "DE".
struct CountryChoice : ChangeCountryDelegate {
  std::vector<std::string> chosen;
  void didSelectCountry(const std::string& code) override { chosen.push_back(code); }
};

TEST_P(ProfilePagesTest, CountriesSortWithoutCaseAndMarkOnlyTheExactCode) {
  start(tablet());
  // Country names depend on ICU's default locale, which holds for the whole process. It is pinned
  // to US English so that "Germany" can be looked up on any machine, and put back at the end.
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  struct Case {
    std::optional<std::string> current;
    bool marked;
  };
  // Only "DE" matches a code exactly. "de" differs in case, "XX" is not in the list, and the empty
  // and the absent code must both leave the list unmarked.
  for (const auto& c : {Case{"DE", true}, Case{"de", false}, Case{"XX", false}, Case{"", false},
                        Case{std::nullopt, false}}) {
    SCOPED_TRACE(c.current.value_or("none"));
    auto page = ChangeCountryViewController::initWithNibName();
    page->setCurrentCountry(c.current);
    auto choice = std::make_shared<CountryChoice>();
    page->setDelegate(choice);
    // A plain page lies below the country page, so that choosing a row has something to go back
    // to.
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window->setRootViewController(nav);
    nav->pushViewController(page, false);
    driver->advance(1);
    window->layoutIfNeeded();
    const auto& names = page->countries();
    ASSERT_GT(names.size(), 200u);
    // Comparing each name with the one before it is enough to prove the whole order. A result of 0
    // is allowed, for names that differ only in case.
    for (size_t i = 1; i < names.size(); ++i) {
      icu::UnicodeString a = icu::UnicodeString::fromUTF8(names[i - 1]), b = icu::UnicodeString::fromUTF8(names[i]);
      EXPECT_LE(a.caseCompare(b, U_FOLD_CASE_DEFAULT), 0) << names[i - 1] << " / " << names[i];
    }
    EXPECT_EQ(page->countriesDic().at("Germany"), "DE");
    int checks = 0;
    for (int64_t r = 0; r < static_cast<int64_t>(names.size()); ++r) {
      // The data source is asked directly, so rows outside the visible part are checked too. That
      // is what makes the count of marks cover the whole list.
      auto cell = page->tableView()->dataSource().lock()->cellForRowAtIndexPath(*page->tableView(), IndexPath::forRow(r, 0));
      if (cell->accessoryType() == TableViewCellAccessory::Checkmark) ++checks;
    }
    EXPECT_EQ(checks, c.marked ? 1 : 0);
    // currentRow is set only when the code was found; the block below may therefore dereference
    // it.
    EXPECT_EQ(page->currentRow().has_value(), c.marked);
    if (c.marked) {
      // Scrolled so the marked row is at the top.
      EXPECT_NEAR(page->tableView()->contentOffset().y,
                  page->tableView()->rectForRowAtIndexPath(IndexPath::forRow(*page->currentRow(), 0)).y(), 1);
      auto cell = page->tableView()->cellForRowAtIndexPath(IndexPath::forRow(*page->currentRow(), 0));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), "DE, Germany");
      // Choosing the marked row still reports it, and the page goes back.
      driver->selectRow(page->tableView(), IndexPath::forRow(*page->currentRow(), 0));
      driver->advance(1);
      EXPECT_EQ(choice->chosen, std::vector<std::string>{"DE"});
      EXPECT_NE(nav->topViewController(), std::static_pointer_cast<ViewController>(page));
    } else {
      // With no marked row the list stays at its top.
      EXPECT_DOUBLE_EQ(page->tableView()->contentOffset().y, 0);
    }
  }
  icu::Locale::setDefault(saved, status);
}

TEST(ChangeEmailPattern, ANonBlankRunEitherSideOfTheAtSign) {
  struct Case {
    const char* text;
    bool ok;
  };
  // The text needs a non-blank character directly before and directly after an at sign. "a@ b"
  // fails because a blank follows it. "write to x@y now" passes because a match anywhere in the
  // text is enough, and "a@@b" passes because a second at sign is itself non-blank.
  for (auto c : {Case{"a@b", true}, Case{"@b", false}, Case{"a@", false}, Case{"a @b", false}, Case{"a@ b", false},
                 Case{" @ ", false}, Case{"", false}, Case{"write to x@y now", true}, Case{"a@@b", true},
                 Case{"user@example.com", true}})
    EXPECT_EQ(Change::looksLikeEmail(c.text), c.ok) << c.text;
}

// Adds the steps shared by the e-mail and password pages: opening one from the profile, filling
// its fields, and checking the sign-out that follows an accepted change. signInAccepted then asks
// the cloud which credentials it takes now.
class ChangePagesTest : public ProfilePagesTest {
 protected:
  // The row in the profile's first section: 1 for the e-mail page, 2 for the password page.
  std::shared_ptr<Change> openChange(int64_t r) {
    auto profile = openProfile();
    if (!profile) return nullptr;
    return select<Change>(profile->tableView(), 0, r);
  }
  std::shared_ptr<TextField> field(const std::shared_ptr<Change>& page, int64_t s, int64_t r) {
    page->tableView()->layoutIfNeeded();
    return page->field(s, r);
  }
  // Section 0 holds the current password, section 1 the new one and its repetition. Each field is
  // cleared first, so the cases of a loop do not run into each other.
  void fill(const std::shared_ptr<Change>& page, const std::string& current, const std::string& fresh,
            const std::string& confirm) {
    retype(field(page, 0, 0), current);
    retype(field(page, 1, 0), fresh);
    retype(field(page, 1, 1), confirm);
  }
  // After an accepted change: signed out, the account forgotten, the cloud list's sign-in shown.
  void expectSignedOutToTheCloudList() {
    EXPECT_FALSE(hub->isSignIn());
    EXPECT_FALSE(hub->getStoredAccount());
    // A tablet presents the sign-in over the split view; a phone goes back to the tab bar with tab
    // 1, the cloud list, selected.
    if (tablet()) {
      auto split = hub->mainRootController()->splitViewController();
      EXPECT_TRUE(std::dynamic_pointer_cast<AccountFlowPage>(split->presentedViewController()));
    } else {
      EXPECT_EQ(hub->mainNavigationController()->topViewController(),
                std::static_pointer_cast<ViewController>(hub->mainTabBarController()));
      EXPECT_EQ(hub->mainTabBarController()->selectedIndex(), 1);
    }
  }
  // What the cloud answers a sign-in with these values (0x10C-family success or a refusal).
  bool signInAccepted(const std::string& name, const std::string& pw) {
    auto answers = std::make_shared<devicetests::AccountAnswers>();
    hub->signInToTessaraByAccount(name, pw, answers);
    if (!waitFor([&] { return !answers->events.empty(); })) return false;
    hub->forceCloseProgressHUD();
    // The outcome is read before the clean-up below, which signs out again after a success.
    const bool ok = hub->isSignIn();
    // Queued alerts are dropped before the visible one is dismissed, so that none of them can come
    // up in its place.
    myUIString::sharedInstance()->discardQueuedAlerts();
    if (auto a = driver->topAlertView()) a->dismissWithClickedButtonIndex(0, false);
    myUIString::sharedInstance()->reSetAlert();
    driver->advance(1);
    // Signing out with the account cleared lets the next call start from the same state as this
    // one.
    if (ok) hub->signOutWithClearAccount(true);
    return ok;
  }
};

TEST_P(ChangePagesTest, PasswordRulesWrongCurrentAndTheChangeAtTheCloud) {
  start(tablet());
  signInToHome();
  auto page = openChange(2);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), platform::localizedString("CHANGE_PASSWORD"));
  struct Case {
    const char *fresh, *confirm;
    bool apply;
  };
  // Five characters are too few and six are enough; a repetition that differs in its last letter
  // hides Apply again. The current password stays empty throughout, which shows that the panel
  // does not depend on it.
  for (auto c : {Case{"abcde", "abcde", false}, Case{"abcdef", "abcdef", true}, Case{"abcdef", "abcdeg", false},
                 Case{"", "", false}}) {
    fill(page, "", c.fresh, c.confirm);
    EXPECT_EQ(applyShown(page->controlPanel()), c.apply) << c.fresh << "/" << c.confirm;
  }
  // Wrong or empty current password: the alert, nothing sent.
  const size_t sent = requestsTo("/me/user/change_password");
  const size_t changes = cloud().accountChanges();
  // Both values are compared on the device: the alert is up right after the tap, and the request
  // count read before the loop stays as it was.
  for (const std::string current : {"", "not-the-password"}) {
    fill(page, current, "n3w-secret", "n3w-secret");
    ASSERT_TRUE(applyShown(page->controlPanel()));
    ASSERT_TRUE(tapApply(page->controlPanel()));
    ASSERT_TRUE(driver->hasAlert());
    EXPECT_EQ(driver->alertTitle(), platform::localizedString("incorrect_password"));
    EXPECT_EQ(driver->alertMessage(), platform::localizedString("old_password_incorrect"));
    answer("UI_BTN_OK");
    // The refusal hides Apply; the next fill edits the fields and brings it back.
    EXPECT_FALSE(applyShown(page->controlPanel()));
  }
  EXPECT_EQ(requestsTo("/me/user/change_password"), sent);
  // The current password typed last still counts: the check is on Apply.
  fill(page, "", "n3w-secret", "n3w-secret");
  retype(field(page, 0, 0), password());
  ASSERT_TRUE(tapApply(page->controlPanel()));
  ASSERT_TRUE(alertUp());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("SET_ACCOUNT_INFO_SUCCESSFUL"));
  EXPECT_EQ(driver->alertTag(), Change::kTagSignOut);
  // Exactly one change was accepted at the cloud, so the two refused tries above left no trace
  // there.
  EXPECT_EQ(cloud().accountChanges(), changes + 1);
  answer("UI_BTN_OK");
  expectSignedOutToTheCloudList();
  // The old password must fail as well as the new one work; otherwise a cloud that accepts
  // anything would pass.
  EXPECT_FALSE(signInAccepted(account(), password()));
  EXPECT_TRUE(signInAccepted(account(), "n3w-secret"));
}

TEST_P(ChangePagesTest, EmailChangeConfirmCancelAndTheNewAddressSignsIn) {
  start(tablet());
  signInToHome();
  auto page = openChange(1);
  ASSERT_TRUE(page);
  const size_t sent = requestsTo("/me/user/change_email");
  auto f = field(page, 1, 0);
  ASSERT_TRUE(f);
  // The current address is shown but cannot be edited; only the field in section 1 takes input.
  EXPECT_FALSE(field(page, 0, 0)->isEnabled());
  // Nothing follows the at sign yet, so Apply stays hidden until the address is complete.
  retype(f, "new@");
  EXPECT_FALSE(applyShown(page->controlPanel()));
  retype(f, "moved@example.com");
  ASSERT_TRUE(applyShown(page->controlPanel()));
  ASSERT_TRUE(tapApply(page->controlPanel()));
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), Change::kTagConfirmEmail);
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("CHANGE_EMAIL_CONFIRM_MSG1") + "\n\n" +
                                        platform::localizedString("CHANGE_EMAIL_CONFIRM_MSG2"));
  // Cancel brings Apply back and sends nothing, so the same address can be applied again without
  // retyping.
  answer("UI_BTN_CANCEL");
  EXPECT_TRUE(applyShown(page->controlPanel()));
  EXPECT_EQ(requestsTo("/me/user/change_email"), sent);
  ASSERT_TRUE(tapApply(page->controlPanel()));
  // OK on the confirmation is what sends the request; the alert awaited next carries the cloud's
  // answer.
  answer("UI_BTN_OK");
  ASSERT_TRUE(alertUp());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("SET_ACCOUNT_EMAIL_SUCCESSFUL"));
  EXPECT_EQ(cloud().accountName(), "moved@example.com");
  answer("UI_BTN_OK");
  expectSignedOutToTheCloudList();
  EXPECT_FALSE(signInAccepted(account(), password()));
  // Only the address has changed: the new one signs in with the old password.
  EXPECT_TRUE(signInAccepted("moved@example.com", password()));
}

TEST_P(ChangePagesTest, RefusedChangesShowTheirOwnAlerts) {
  start(tablet());
  signInToHome();
  auto page = openChange(1);
  ASSERT_TRUE(page);
  const size_t changes = cloud().accountChanges();
  cloud().script("/me/user/change_email", {tessara::peers::CloudRestPeer::ReplyKind::Json, 400,
                                           R"({"error": {"code": 5, "message": "address in use"}})"});
  retype(field(page, 1, 0), "taken@example.com");
  ASSERT_TRUE(tapApply(page->controlPanel()));
  // This OK belongs to the confirmation. The refusal comes later over the network, which is why it
  // is waited for separately.
  answer("UI_BTN_OK");
  ASSERT_TRUE(alertUp());
  EXPECT_EQ(driver->alertTitle(), platform::localizedString("CHANGE_ACCOUNT_EMAIL_FAILED"));
  EXPECT_FALSE(driver->alertMessage().empty());
  answer("UI_BTN_OK");
  // A refused change must not run the sign-out that follows an accepted one.
  EXPECT_TRUE(hub->isSignIn());
  page->onClickBackButton();
  driver->advance(1);

  // After going back the profile page is on top again, and its row 2 opens the password page.
  auto pw = std::dynamic_pointer_cast<Change>(
      select<Change>(std::dynamic_pointer_cast<MyProfileViewController>(shownPage())->tableView(), 0, 2));
  ASSERT_TRUE(pw);
  cloud().script("/me/user/change_password", {tessara::peers::CloudRestPeer::ReplyKind::Json, 400,
                                              R"({"error": {"code": 6, "message": "too weak"}})"});
  fill(pw, password(), "weak-one", "weak-one");
  ASSERT_TRUE(tapApply(pw->controlPanel()));
  ASSERT_TRUE(alertUp());
  // The password refusal has an empty title, unlike the e-mail refusal with its own title text.
  // There is also no confirmation before it, so a single tap on Apply leads to the request.
  EXPECT_EQ(driver->alertTitle(), "");
  EXPECT_FALSE(driver->alertMessage().empty());
  answer("UI_BTN_OK");
  EXPECT_TRUE(hub->isSignIn());
  // Both refusals left the account at the simulator as it was.
  EXPECT_EQ(cloud().accountChanges(), changes);
}

// The camera's admin password: the current one must match, the new one must keep the camera's
// limits; a cancelled confirmation shows Apply again. Nothing reaches the camera in these cases.
TEST_P(ChangePagesTest, DevicePasswordRulesSendNothing) {
  start(tablet());
  auto page = Change::initWithNibName();
  // The page gets its values as arguments and no one is signed in. Type 2 selects the device
  // password, and currentPassword is what the first field is compared with.
  page->setPageArguments(Value{{"nibName", "ChangeEmailAndPWViewController"},
                               {"deviceID", "TSDEMO01"},
                               {"pageType", 2},
                               {"currentPassword", "devpass-9"}});
  auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  window->setRootViewController(nav);
  nav->pushViewController(page, false);
  driver->advance(1);
  window->layoutIfNeeded();
  EXPECT_EQ(page->title(), "Change Device Password");
  ASSERT_EQ(page->pageType(), Change::kDevicePassword);
  struct Case {
    const char *current, *fresh;
    const char* title;  // the alert's title key; null: the confirmation
  };
  // The first case has a good new password, so its alert can only come from the wrong current one.
  // The next three have the right current password and fail on a blank, a letter outside ASCII and
  // a length of 31 characters. The last one passes and reaches the confirmation.
  for (auto c : {Case{"wrong", "abcdef", "incorrect_password"}, Case{"devpass-9", "with space", "ERR_TITLE_DEVICE_PASSWORD_INVALID"},
                 Case{"devpass-9", "p\xC3\xA4sswort", "ERR_TITLE_DEVICE_PASSWORD_INVALID"},
                 Case{"devpass-9", "0123456789012345678901234567890", "ERR_TITLE_DEVICE_PASSWORD_INVALID"},
                 Case{"devpass-9", "n3w-pass", nullptr}}) {
    SCOPED_TRACE(c.fresh);
    fill(page, c.current, c.fresh, c.fresh);
    ASSERT_TRUE(tapApply(page->controlPanel()));
    ASSERT_TRUE(driver->hasAlert());
    if (c.title) {
      EXPECT_EQ(driver->alertTitle(), platform::localizedString(c.title));
      answer("UI_BTN_OK");
      // After a rule alert Apply stays hidden until the next edit, whereas a cancelled
      // confirmation shows it again.
      EXPECT_FALSE(applyShown(page->controlPanel()));
    } else {
      EXPECT_EQ(driver->alertTag(), Change::kTagConfirmDevice);
      EXPECT_EQ(driver->alertMessage(), platform::localizedString("IPCAMSETTING_MSG_CANCEL_APPLY"));
      answer("UI_BTN_CANCEL");
      EXPECT_TRUE(applyShown(page->controlPanel()));
    }
  }
  EXPECT_FALSE(hub->isShowProgressHUD());
}

// The camera's admin password over the camera connection to the simulated camera: what the camera
// takes is the Base64 of the UTF-8 text; the application then keeps the plain text in each of its
// stores (the camera records by number and by MAC, the cloud list's entry, the discovery store).
class DevicePasswordTest : public ChangePagesTest {
 protected:
  void TearDown() override {
    // The camera lives for the whole suite: its own password goes back.
    home()->cameraSettings().setPasswordChangeAnswer(0);
    // An accepted change leaves the Base64 text as the camera's password, which later tests could
    // not use as the current one.
    home()->cameraSettings().setPassword(cameraPassword());
    ChangePagesTest::TearDown();
  }
  // Read from the description of the simulated home, so the test and the camera start from the
  // same value.
  static std::string cameraPassword() {
    const Value demo = devicetests::demo();
    return devicetests::homeText(demo.value("camera", Value::object()), "password");
  }
  // Ignores the data it receives; it only fills the delegate's place on the camera connection.
  struct Viewer : CameraDelegate {
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  // Signed in, the camera's connection open as its live page leaves it, the change page pushed.
  std::shared_ptr<Change> openForCamera() {
    signInToHome();
    // A negative index means that the cloud list has no camera; the function then returns nullptr.
    const int64_t i = cloudIndexOfGroup("CAMERA");
    const Value* d = i >= 0 ? hub->remoteDevice()->dictionaryAt(i) : nullptr;
    if (!d) return nullptr;
    // A copy, so that key_ and mac() stay the same when the hub changes its own entry during the
    // password change.
    camera_ = *d;
    key_ = platform::stringValue(camera_, "korvono");
    hub->camSetDelegate(2, key_, viewer_);
    hub->camStartVideo(2, key_, std::nullopt);
    // The configuration arrives over the connection, so a "DATETIME" entry shows that the camera
    // is answering. Without this wait the password could be sent before the connection is up.
    EXPECT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(key_);
      return c.is_object() && c.contains("DATETIME");
    }));
    // Any progress display left from connecting is closed, so the later checks speak only of the
    // password change.
    hub->forceCloseProgressHUD();
    auto page = Change::initWithNibName();
    page->setPageArguments(Value{{"deviceID", key_}, {"pageType", 2}, {"currentPassword", cameraPassword()}});
    nav_ = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window->setRootViewController(nav_);
    nav_->pushViewController(page, false);
    driver->advance(1);
    window->layoutIfNeeded();
    return page;
  }
  // Ends right after the confirmation, with the camera's answer still to come. Its assertions are
  // fatal only in here, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
  void applyAndConfirm(const std::shared_ptr<Change>& page, const std::string& fresh) {
    fill(page, cameraPassword(), fresh, fresh);
    ASSERT_TRUE(tapApply(page->controlPanel())) << driver->lastError();
    ASSERT_EQ(driver->alertTag(), Change::kTagConfirmDevice);
    answer("UI_BTN_OK");
  }
  std::string mac() const { return platform::stringValue(camera_, "mac"); }
  // Looks the entry up anew on each call, unlike mac(), because the test wants the value after the
  // change.
  std::string listedPassword() const {
    const int64_t i = cloudIndexOfGroup("CAMERA");
    const Value* d = i >= 0 ? hub->remoteDevice()->dictionaryAt(i) : nullptr;
    return d ? platform::stringValue(*d, "password") : std::string();
  }
  // Encodes the bytes of the text as they are, without a terminating zero. Ten bytes, for example,
  // give 16 characters including the padding.
  static std::string base64(const std::string& text) {
    return myUtility::base64StringFromData(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }

  // Held by the fixture, so the delegate outlives openForCamera and lasts for the whole test.
  std::shared_ptr<Viewer> viewer_ = std::make_shared<Viewer>();
  // Kept so that the tests can see whether the change page was popped or is still on top.
  std::shared_ptr<NavigationController> nav_;
  Value camera_;
  std::string key_;
};

TEST_P(DevicePasswordTest, TheCameraTakesTheBase64AndEveryStoreTheNewPassword) {
  start(tablet());
  auto page = openForCamera();
  ASSERT_TRUE(page);
  const std::string fresh = "N3w~cam-pw";
  ASSERT_NO_FATAL_FAILURE(applyAndConfirm(page, fresh));
  // The camera's own value is awaited first; only after that does the test expect the page to go
  // back and the stores to be filled.
  ASSERT_TRUE(waitFor([&] { return home()->cameraSettings().password() == base64(fresh); }))
      << home()->cameraSettings().password();
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() != std::static_pointer_cast<ViewController>(page); }));
  EXPECT_FALSE(driver->hasAlert()) << driver->alertTitle() << " " << driver->alertMessage();
  EXPECT_FALSE(hub->isShowProgressHUD());
  // The three stores must hold the plain text, not the Base64 that went to the camera.
  EXPECT_EQ(hub->camGetDevicePassword(key_).value_or(""), fresh);
  EXPECT_EQ(listedPassword(), fresh);
  EXPECT_EQ(hub->getDevicePasswordWithMac(mac()).value_or(""), fresh);
  // The pop's animation ends before the hub goes (left running it holds the page at exit).
  platform::RunLoop::main().advanceSeconds(1);
}

TEST_P(DevicePasswordTest, RefusalAndFailureAreToldAndApplyComesBack) {
  start(tablet());
  auto page = openForCamera();
  ASSERT_TRUE(page);
  // Both answers are tried on the same open page, so the second round also proves that a failed
  // change can be repeated.
  for (int status : {400, 500}) {
    SCOPED_TRACE(status);
    home()->cameraSettings().setPasswordChangeAnswer(status);
    ASSERT_NO_FATAL_FAILURE(applyAndConfirm(page, "n3w-pass-" + std::to_string(status)));
    ASSERT_TRUE(alertUp());
    EXPECT_EQ(driver->alertTitle().rfind("Error : ", 0), 0u) << driver->alertTitle();
    EXPECT_EQ(driver->alertTag(), account::kAlertTagPlain);
    EXPECT_FALSE(hub->isShowProgressHUD());
    // Apply must be back already while the alert is still up, before the user answers it.
    EXPECT_TRUE(applyShown(page->controlPanel()));
    answer("UI_BTN_OK");
    EXPECT_EQ(nav_->topViewController(), std::static_pointer_cast<ViewController>(page));
    // The camera and the hub's record must both keep the old password. If the hub stored the
    // refused one, the two would no longer agree.
    EXPECT_EQ(home()->cameraSettings().password(), cameraPassword());
    EXPECT_EQ(hub->camGetDevicePassword(key_).value_or(""), cameraPassword());
  }
}

// Each suite runs twice, with false for the phone and true for the tablet. The derived fixtures
// need their own line, because a TEST_P belongs only to the fixture it names; deriving from
// ProfilePagesTest does not repeat its tests.
INSTANTIATE_TEST_SUITE_P(Idioms, ProfilePagesTest, ::testing::Bool(), idiomName);
INSTANTIATE_TEST_SUITE_P(Idioms, ChangePagesTest, ::testing::Bool(), idiomName);
INSTANTIATE_TEST_SUITE_P(Idioms, DevicePasswordTest, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace accounttests
