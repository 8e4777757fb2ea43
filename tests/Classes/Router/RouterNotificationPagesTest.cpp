// The phone's notification page and e-mail account page against the simulated router: what the
// switches file, the account page a switch opens without a sender, waiting entries kept across
// visits, an account change of any field filed, Remove, the router's pages after Apply, and the
// first-change notice once per device visit across the pages.
#include <gtest/gtest.h>

#include "RouterMailPagesFixture.h"

using platform::Value;
using platform::localizedString;
using tessara::peers::router::RouterState;

namespace {

// Changes the router's state before it starts: no sender and each option off. These are the
// router's own keys with their "config." prefix, while the pages use names such as
// email_from_email_addr. The last option is spelled without "log_" here.
void noSender(RouterState& s) {
  s.email["config.smtp_email_from_email_addr"] = "";
  s.logopt = Value{{"config.log_enable", "0"},
                   {"config.log_userloginfo", "0"},
                   {"config.log_fwupgrade", "0"},
                   {"config.wirelesswarn", "0"}};
}

// An empty logopt means that no entry may be filed. That is not the same as an entry with all
// options "0", which tells the router to turn them off.
struct SwitchCase {
  const char* name;
  std::vector<int64_t> taps;  // rows toggled in order
  std::optional<Value> logopt;
};

// What counts is the difference from the router, not the number of taps: 0, 0, 2, 2 ends where it
// began and files nothing. log_enable follows the three options. After rows 0 and 1 go off it is
// "0"; with row 2 then switched on it is "1" again, though only log_fwupgrade is set.
TEST_F(RouterMailPagesTest, SwitchesFileTheirFormOnlyWhenTheyDifferFromTheRouter) {
  // The router mails new devices and failed connections (rows 0 and 1), not new firmware.
  const SwitchCase cases[] = {
      {"changed back", {0, 0, 2, 2}, std::nullopt},
      {"all off", {0, 1},
       Value{{"settingsChanged", "1"}, {"log_enable", "0"}, {"log_userloginfo", "0"}, {"log_wirelesswarn", "0"},
             {"log_fwupgrade", "0"}}},
      {"one on", {0, 1, 2},
       Value{{"settingsChanged", "1"}, {"log_enable", "1"}, {"log_userloginfo", "0"}, {"log_wirelesswarn", "0"},
             {"log_fwupgrade", "1"}}},
  };
  startRouter();
  openGate();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto page = openNotify();
    ASSERT_TRUE(page);
    platform::ui::testing::Driver driver(window);
    for (int64_t row : c.taps) ASSERT_TRUE(driver.toggleSwitch(page->switchAt(row)));
    // The entries are looked at only after leaving the page, when the final state of the switches
    // is known.
    back();
    ASSERT_EQ(top(), gate);
    if (c.logopt) {
      ASSERT_TRUE(waiting().contains("logopt"));
      EXPECT_EQ(waiting()["logopt"], *c.logopt);
    } else {
      EXPECT_FALSE(waiting().contains("logopt"));
    }
    EXPECT_FALSE(waiting().contains("email"));
    // The gate stays open for all cases, and a waiting entry is shown on the next visit. Clearing
    // it lets each case start from the router's own switches.
    gate->pool()->postCGIDictionary = Value::object();
  }
}

// Notifications need a sender, so a switch turned on without one leads to the account page. Cancel
// there must undo that switch too; otherwise Back would file a notification that has no account to
// send from.
TEST_F(RouterMailPagesTest, ASwitchOnWithoutSenderOpensTheAccountPageWhoseCancelTurnsAllOff) {
  startWith(noSender);
  openGate();
  auto page = openNotify();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->emailRowDetail(), localizedString("STATUS_DISABLE"));
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.toggleSwitch(page->switchAt(1)));
  settle();
  auto email = std::dynamic_pointer_cast<EmailSettingView>(top());
  ASSERT_TRUE(email);
  // There is no account yet, so there is nothing to remove.
  EXPECT_TRUE(email->removeButton()->isHidden());
  ASSERT_TRUE(driver.tapBarButton(email->cancelButton()));
  settle();
  ASSERT_EQ(top(), page);
  for (int64_t r = 0; r < 3; ++r) EXPECT_FALSE(page->switchAt(r)->isOn()) << r;
  back();
  EXPECT_TRUE(waiting().empty());
}

// Filing one changed field sends the whole account, so the fields that were not touched must carry
// the router's values. The revisit then changes nothing, and Back must neither drop nor alter the
// waiting entry.
TEST_F(RouterMailPagesTest, AServerOnlyChangeFilesTheAccountAndARevisitKeepsIt) {
  startRouter();
  openGate();
  auto page = openNotify();
  ASSERT_TRUE(page);
  // The router's server names no preset: the page is "Other" with six rows.
  EXPECT_EQ(platform::stringValue(*page->routerDataDictionary(), "email_service"), "Other");
  auto email = openEmail(*page);
  ASSERT_TRUE(email);
  ASSERT_FALSE(email->defaultSettingMode());
  EXPECT_EQ(email->table()->numberOfRowsInSection(1), 6);
  typeInto(email->serverField(), "mail.example.net");
  platform::ui::testing::Driver driver(window);
  // Focus moves to another field, which ends the editing of the server field before Done is
  // checked.
  ASSERT_TRUE(driver.focus(email->accountField()));
  ASSERT_TRUE(email->doneButton()->isEnabled());
  ASSERT_TRUE(driver.tapBarButton(email->doneButton()));
  settle();
  ASSERT_EQ(top(), page);
  ASSERT_TRUE(waiting().contains("email"));
  // A copy, compared after the second visit with what is waiting then.
  const Value filed = waiting()["email"];
  EXPECT_EQ(filed["email_server_addr"], "mail.example.net");
  EXPECT_EQ(filed["email_from_email_addr"], "router@example.com");
  EXPECT_EQ(filed["email_to_addr"], kReceiver);
  EXPECT_EQ(filed["email_secret"], "true");
  EXPECT_EQ(filed["email_action"], "false");
  // All 13 keys are filed although only the server changed.
  EXPECT_EQ(filed.size(), 13u);
  EXPECT_FALSE(waiting().contains("logopt"));  // no switch changed
  back();
  // A second visit shows the waiting account, and Back keeps it waiting.
  page = openNotify();
  ASSERT_TRUE(page);
  EXPECT_EQ(platform::stringValue(*page->routerDataDictionary(), "email_server_addr"), "mail.example.net");
  back();
  ASSERT_TRUE(waiting().contains("email"));
  EXPECT_EQ(waiting()["email"], filed);
}

// Remove files two entries: the account with its sender and server fields empty, and the options
// off. The receiver stays. Applying them and reading the pages again shows that the router stored
// the empty values and did not keep the old ones.
TEST_F(RouterMailPagesTest, RemoveFilesAnEmptyAccountAndNotificationsOffAndTheRouterReadsThemBack) {
  startRouter();
  openGate();
  auto page = openNotify();
  ASSERT_TRUE(page);
  auto email = openEmail(*page);
  ASSERT_TRUE(email);
  EXPECT_FALSE(email->removeButton()->isHidden());
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(email->removeButton()));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTitle(), localizedString("ALERT_REMOVE_EMAIL_SETTING"));
  ASSERT_TRUE(driver.answerAlert("UI_BTN_REMOVE"));
  settle();
  ASSERT_EQ(top(), page);
  ASSERT_TRUE(waiting().contains("email"));
  const Value filed = waiting()["email"];
  EXPECT_EQ(filed["email_to_addr"], kReceiver);
  // Each of these keys must be in the entry with an empty text. A key left out would not tell the
  // router to clear its value.
  for (const char* k : {"email_from_email_addr", "email_server_addr", "email_acc_name", "email_pass", "email_port",
                        "email_smtp_auth", "email_secret"})
    EXPECT_EQ(filed[k], "") << k;
  ASSERT_TRUE(waiting().contains("logopt"));
  EXPECT_EQ(waiting()["logopt"]["log_enable"], "0");
  EXPECT_EQ(page->emailRowDetail(), localizedString("STATUS_DISABLE"));
  back();
  ASSERT_TRUE(applyAndWait());
  const auto read = readBack("/tessara/get_Email.asp");
  const auto opts = readBack("/tessara/get_Logopt.asp");
  EXPECT_EQ(platform::stringValue(read.mailDictionary, "email_from_email_addr"), "");
  EXPECT_EQ(platform::stringValue(read.mailDictionary, "email_to_addr"), kReceiver);
  EXPECT_EQ(platform::stringValue(opts.notiDictionary, "log_enable"), "0");
  EXPECT_EQ(platform::stringValue(opts.notiDictionary, "log_userloginfo"), "0");
}

TEST_F(RouterMailPagesTest, APresetAccountIsWrittenWithTheProviderValuesAndReadBackAfterApply) {
  startRouter();
  openGate();
  auto page = openNotify();
  ASSERT_TRUE(page);
  auto email = openEmail(*page);
  ASSERT_TRUE(email);
  platform::ui::testing::Driver driver(window);
  driver.selectRow(email->table(), {0, 0});
  settle();
  auto providers = std::dynamic_pointer_cast<EmailService>(top());
  ASSERT_TRUE(providers);
  driver.selectRow(providers->table(), {0, 2});  // Yahoo
  settle();
  ASSERT_EQ(top(), email);
  ASSERT_TRUE(email->defaultSettingMode());
  // The example.com sender cannot send through Yahoo: address and password start over.
  EXPECT_EQ(email->addressField()->text(), "");
  // Done has to be off again, because choosing the provider emptied the fields it depends on.
  EXPECT_FALSE(email->doneButton()->isEnabled());
  typeInto(email->addressField(), "Home.Router@Yahoo.com");
  typeInto(email->passwordField(), "pw-1");
  ASSERT_TRUE(driver.focus(email->addressField()));
  ASSERT_TRUE(email->doneButton()->isEnabled());
  ASSERT_TRUE(driver.tapBarButton(email->doneButton()));
  settle();
  ASSERT_EQ(top(), page);
  const Value filed = waiting()["email"];
  EXPECT_EQ(filed["email_from_email_addr"], "Home.Router@Yahoo.com");
  EXPECT_EQ(filed["email_server_addr"], "smtp.mail.yahoo.com");
  EXPECT_EQ(filed["email_acc_name"], "Home.Router");
  EXPECT_EQ(filed["email_port"], "587");
  EXPECT_EQ(filed["email_smtp_auth"], "true");
  EXPECT_EQ(filed["email_secret"], "true");
  back();
  ASSERT_TRUE(applyAndWait());
  const auto read = readBack("/tessara/get_Email.asp").mailDictionary;
  EXPECT_EQ(platform::stringValue(read, "email_server_addr"), "smtp.mail.yahoo.com");
  EXPECT_EQ(platform::stringValue(read, "email_acc_name"), "Home.Router");
  EXPECT_EQ(platform::stringValue(read, "email_secret"), "true");
}

// The router stores the server name alone, so the provider has to be found from it.
// "SMTP.GMAIL.COM" must give "Gmail" and the short page with two rows, not the six rows of
// "Other".
TEST_F(RouterMailPagesTest, TheProviderIsRecognisedFromTheServerInAnyLetterCase) {
  startWith([](auto& s) {
    s.email["config.smtp_email_server_addr"] = "SMTP.GMAIL.COM";
    s.email["config.smtp_email_from_email_addr"] = "home@gmail.com";
  });
  openGate();
  auto page = openNotify();
  ASSERT_TRUE(page);
  EXPECT_EQ(platform::stringValue(*page->routerDataDictionary(), "email_service"), "Gmail");
  auto email = openEmail(*page);
  ASSERT_TRUE(email);
  EXPECT_TRUE(email->defaultSettingMode());
  EXPECT_EQ(email->table()->numberOfRowsInSection(1), 2);
  EXPECT_EQ(email->addressField()->emailType(), 0);
  auto cell = email->cellForRowAtIndexPath(*email->table(), {0, 0});
  EXPECT_EQ(cell->detailTextLabel()->text(), "Gmail");
}

// The notice belongs to the device visit, not to a page. The Internet page uses it up, so neither
// a switch on the notification page nor typing on the account page may show it again.
TEST_F(RouterMailPagesTest, TheFirstChangeNoticeShowsOncePerDeviceVisitAcrossThePages) {
  startRouter();
  // Comes before the page opens; the notice is expected at the first change after it.
  hub->readyToModify();
  openGate();
  auto remote = openInternet();
  ASSERT_TRUE(remote);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.toggleSwitch(remote->accessSwitch()));
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertMessage(), localizedString("ALERT_FIRST_MODIFY_NOFITICATION_SETTINGS"));
  answerNotice();
  back();
  auto page = openNotify();
  ASSERT_TRUE(page);
  // Switch 2 is off in the router, so this is a real change and would raise the notice if it were
  // still due.
  ASSERT_TRUE(driver.toggleSwitch(page->switchAt(2)));
  EXPECT_FALSE(driver.hasAlert());
  auto email = openEmail(*page);
  ASSERT_TRUE(email);
  driver.focus(email->serverField());
  driver.typeText(email->serverField(), "x");
  EXPECT_FALSE(driver.hasAlert());
}

}  // namespace
