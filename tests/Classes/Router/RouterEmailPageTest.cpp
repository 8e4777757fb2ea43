// The phone's e-mail account page entered from the router main page: when Done is offered (address
// forms, another provider's domain, password, the ports and account name of "Other"), what Done,
// Cancel and Remove tell the notification page, and the provider and SSL/TLS pickers.
#include <gtest/gtest.h>

#include "RouterMailPagesFixture.h"

using platform::Value;
using platform::localizedString;

namespace {

// Each test drives the pages through simulated taps and typing, then checks the buttons, the
// shared record and what the notification page has put in the hub's waiting dictionary.
// openAccount must run first: it starts the simulated router, walks from the main page through the
// notification page to the account page, and keeps the notification page in notify. Tests later
// compare top() with that pointer, so returning means landing on the same page object and not on a
// fresh one.
class RouterEmailPageTest : public RouterMailPagesTest {
 protected:
  // The account page over a Gmail account (preset) or the router's own server ("Other").
  std::shared_ptr<EmailSettingView> openAccount(bool preset) {
    // The state has to be changed before openGate reads it. Without a preset the lambda changes
    // nothing, so the "Other" tests rest on the simulated router's default account, such as
    // SSL/TLS being on in the secret picker test.
    startWith([&](auto& s) {
      if (!preset) return;
      s.email["config.smtp_email_server_addr"] = "smtp.gmail.com";
      s.email["config.smtp_email_from_email_addr"] = "home@gmail.com";
    });
    openGate();
    notify = openNotify();
    // openNotify gives null when the row is missing or another page is on top. Passing null on
    // lets the caller's ASSERT_TRUE stop the test instead of dereferencing it here.
    return notify ? openEmail(*notify) : nullptr;
  }
  std::shared_ptr<EventNotificationView> notify;
};

struct DoneCase {
  const char* name;
  std::string address, password;
  bool done;
  std::string reason;     // provider's name after the vendor message, or none
  std::string afterEnd;   // the address once editing ended (the field takes its proposal)
  bool doneAfterEnd;
};

TEST_F(RouterEmailPageTest, APresetOffersDoneForAnAddressOfItsDomainWithAPassword) {
  auto page = openAccount(true);
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->defaultSettingMode());
  const DoneCase cases[] = {
      {"plain", "bob@gmail.com", "pw", true, "", "bob@gmail.com", true},
      {"capitals", "Bob.Smith@GMail.com", "pw", true, "", "Bob.Smith@GMail.com", true},
      {"no at", "bob", "pw", false, "", "bob@gmail.com", true},
      {"no dot after at", "bob@gmail", "pw", false, "", "bob@gmail.com", true},
      {"two at", "bob@x@gmail.com", "pw", false, "", "bob@x@gmail.com", false},
      {"another domain", "bob@yahoo.com", "pw", false, "Gmail", "bob@yahoo.com", false},
      {"name of the provider in another domain", "gmail.bob@example.com", "pw", false, "Gmail", "gmail.bob@example.com",
       false},
      {"empty password", "bob@gmail.com", "", false, "", "bob@gmail.com", false},
  };
  const std::string vendor = localizedString("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_VENDOR_FORMAT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The password goes in first so that the address field still has the focus during the first
    // round of checks. In the other order its editing would already have ended and the proposal
    // been taken.
    typeInto(page->passwordField(), c.password);
    typeInto(page->addressField(), c.address);
    EXPECT_EQ(page->doneButton()->isEnabled(), c.done);
    // Only another provider's domain produces a reason. An incomplete address, a second @ or an
    // empty password turns Done off without any text.
    EXPECT_EQ(page->reasonText(), c.reason.empty() ? std::string() : vendor + c.reason);
    platform::ui::testing::Driver driver(window);
    ASSERT_TRUE(driver.focus(page->passwordField()));
    // What was typed stays, another provider's domain included.
    EXPECT_EQ(page->addressField()->text(), c.afterEnd);
    EXPECT_EQ(page->doneButton()->isEnabled(), c.doneAfterEnd);
    EXPECT_EQ(page->reasonText(), c.reason.empty() ? std::string() : vendor + c.reason);
  }
}

struct OtherCase {
  const char* name;
  std::string port, account;
  bool done;
};

TEST_F(RouterEmailPageTest, OtherOffersDoneForAPortFrom1To65535AndAnAccountName) {
  auto page = openAccount(false);
  ASSERT_TRUE(page);
  ASSERT_FALSE(page->defaultSettingMode());
  // The pairs 0/1 and 65535/65536 pin both ends of the port range, and "25a" shows that a valid
  // number at the start is not enough. Both fields are retyped for each case, so the closing "port
  // 25" also proves that Done comes back after refusals.
  const OtherCase cases[] = {
      {"port 0", "0", "router", false},          {"port 1", "1", "router", true},
      {"port 65535", "65535", "router", true},   {"port 65536", "65536", "router", false},
      {"port 25a", "25a", "router", false},      {"empty port", "", "router", false},
      {"empty account name", "25", "", false},   {"port 25", "25", "router", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    typeInto(page->portField(), c.port);
    typeInto(page->accountField(), c.account);
    EXPECT_EQ(page->doneButton()->isEnabled(), c.done);
  }
}

TEST_F(RouterEmailPageTest, CancelLeavesTheDictionaryAndUnchangedDoneReportsNoChange) {
  auto page = openAccount(false);
  ASSERT_TRUE(page);
  // Held as a Value of its own, not a reference, so that the check after Cancel doesn't compare
  // the dictionary with itself.
  const Value before = *notify->routerDataDictionary();
  typeInto(page->serverField(), "other.example.net");
  typeInto(page->passwordField(), "changed");
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tapBarButton(page->cancelButton()));
  settle();
  ASSERT_EQ(top(), notify);
  EXPECT_EQ(*notify->routerDataDictionary(), before);
  EXPECT_FALSE(waiting().contains("email"));
  // Done without a change: nothing to file.
  page = openEmail(*notify);
  ASSERT_TRUE(page);
  // Done is enabled on an untouched form, so the absence of a change has to be noticed when it is
  // tapped. The SSL/TLS picker differs: there Done stays off until the value differs.
  ASSERT_TRUE(page->doneButton()->isEnabled());
  ASSERT_TRUE(driver.tapBarButton(page->doneButton()));
  settle();
  ASSERT_EQ(top(), notify);
  EXPECT_FALSE(waiting().contains("email"));
  EXPECT_FALSE(waiting().contains("logopt"));
}

TEST_F(RouterEmailPageTest, TheProviderPickerMarksByServerAndWritesThePresetIntoTheRecord) {
  auto page = openAccount(false);
  ASSERT_TRUE(page);
  // The picker writes into this same record, so the pointer taken here shows the preset's values
  // later without being fetched again.
  auto record = page->record();
  ASSERT_TRUE(record);
  struct MarkCase {
    std::string server;
    int64_t marked;
  };
  // Rows: Gmail, Hotmail, Yahoo, Sina, Other.
  const MarkCase marks[] = {{"", 4}, {"smtp.GMAIL.com", 0}, {"smtp.live.com", 1}, {"smtp.hotmail.com", 1},
                            {"Other", 4}, {"mail.example.net", -1}};
  for (const auto& m : marks) {
    // Only the server changes from case to case and emailService is left alone, so the mark must
    // come from the server.
    record->emailServerAddress = m.server;
    EmailService picker(record);
    for (int64_t r = 0; r < 5; ++r) EXPECT_EQ(picker.isMarked(r), r == m.marked) << m.server << " row " << r;
  }
  record->emailServerAddress = "mail.example.net";
  platform::ui::testing::Driver driver(window);
  driver.selectRow(page->table(), {0, 0});
  settle();
  auto picker = std::dynamic_pointer_cast<EmailService>(top());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->table()->numberOfRowsInSection(0), 5);
  // Tapping a row is enough: the picker writes the record and closes itself without a Done button.
  // Section 1 then has 2 rows instead of the 6 shown for "Other", and the address field's type 3
  // equals Sina's row.
  driver.selectRow(picker->table(), {0, 3});  // Sina
  settle();
  ASSERT_EQ(top(), page);
  EXPECT_EQ(*record->emailService, "Sina");
  EXPECT_EQ(*record->emailServerAddress, "smtp.sina.com");
  EXPECT_EQ(*record->emailPort, "25");
  EXPECT_EQ(*record->emailSecret, "false");
  EXPECT_EQ(page->table()->numberOfRowsInSection(1), 2);
  EXPECT_EQ(page->addressField()->emailType(), 3);
  // Back to "Other": the fields of a server of one's own come back, the server empty.
  driver.selectRow(page->table(), {0, 0});
  settle();
  picker = std::dynamic_pointer_cast<EmailService>(top());
  ASSERT_TRUE(picker);
  driver.selectRow(picker->table(), {0, 4});
  settle();
  EXPECT_EQ(*record->emailService, "Other");
  // The earlier mail.example.net is not restored; picking "Other" leaves an empty server, and Done
  // is off.
  EXPECT_EQ(*record->emailServerAddress, "");
  EXPECT_EQ(page->table()->numberOfRowsInSection(1), 6);
  EXPECT_FALSE(page->doneButton()->isEnabled());
}

TEST_F(RouterEmailPageTest, TheSecretPickerOffersDoneOnlyForAnotherValueAndItReachesTheForm) {
  auto page = openAccount(false);
  ASSERT_TRUE(page);
  platform::ui::testing::Driver driver(window);
  // Row 5 is the last of the six rows that section 1 has only for "Other", so this test needs an
  // account without a preset.
  driver.selectRow(page->table(), {1, 5});
  settle();
  auto secret = std::dynamic_pointer_cast<EmailSecret>(top());
  ASSERT_TRUE(secret);
  auto mark = [&](int64_t r) {
    return secret->cellForRowAtIndexPath(*secret->table(), {0, r})->accessoryType() ==
           platform::ui::TableViewCellAccessory::Checkmark;
  };
  EXPECT_FALSE(mark(0));
  EXPECT_TRUE(mark(1));  // the router uses SSL/TLS
  EXPECT_FALSE(secret->doneButton()->isEnabled());
  // Tapping the row already marked keeps Done off: what counts is a differing value, not a tap.
  driver.selectRow(secret->table(), {0, 1});
  EXPECT_FALSE(secret->doneButton()->isEnabled());
  driver.selectRow(secret->table(), {0, 0});
  EXPECT_TRUE(mark(0));
  EXPECT_TRUE(secret->doneButton()->isEnabled());
  ASSERT_TRUE(driver.tapBarButton(secret->doneButton()));
  settle();
  ASSERT_EQ(top(), page);
  EXPECT_EQ(page->cellForRowAtIndexPath(*page->table(), {1, 5})->detailTextLabel()->text(),
            localizedString("STATUS_DISABLE"));
  // The picker's Done only brings the value to the account page, which shows it as disabled. The
  // account page's own Done is what files it, as the text "false".
  ASSERT_TRUE(driver.tapBarButton(page->doneButton()));
  settle();
  ASSERT_EQ(top(), notify);
  ASSERT_TRUE(waiting().contains("email"));
  EXPECT_EQ(waiting()["email"]["email_secret"], "false");
}

TEST_F(RouterEmailPageTest, RemoveAnswersTrueEvenWithoutAnAccount) {
  startWith([](auto& s) {
    s.email["config.smtp_email_from_email_addr"] = "";
    s.email["config.smtp_email_server_addr"] = "";
  });
  openGate();
  notify = openNotify();
  ASSERT_TRUE(notify);
  auto page = openEmail(*notify);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->removeButton()->isHidden());
  // The button is hidden without an account, so the handler is called directly. It still asks
  // first, and the page closes after the alert is answered.
  page->removeClicked();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  ASSERT_TRUE(driver.answerAlert("UI_BTN_REMOVE"));
  settle();
  ASSERT_EQ(top(), notify);
  // The router's group still had a server, port and account name: the empty account is filed.
  ASSERT_TRUE(waiting().contains("email"));
  EXPECT_EQ(waiting()["email"]["email_port"], "");
}

TEST_F(RouterEmailPageTest, TheAddressFieldProposesThePresetDomainAndAcceptsIt) {
  auto page = openAccount(true);
  ASSERT_TRUE(page);
  platform::ui::testing::Driver driver(window);
  typeInto(page->passwordField(), "pw");
  typeInto(page->addressField(), "ann");
  EXPECT_EQ(page->addressField()->autocompleteLabel()->text(), "@gmail.com");
  EXPECT_FALSE(page->doneButton()->isEnabled());
  // The proposal stands in a separate label, so the field's text is still "ann" and Done is off.
  // Return moves it into the text and on into the record, a second way to accept it besides
  // leaving the field.
  ASSERT_TRUE(driver.pressReturn(page->addressField()));
  EXPECT_EQ(page->addressField()->text(), "ann@gmail.com");
  EXPECT_TRUE(page->doneButton()->isEnabled());
  EXPECT_EQ(*page->record()->emailFromEmailAddress, "ann@gmail.com");
}

}  // namespace
