// The repeater form, its security and key pages, and the e-mail form on a hub without devices: the
// rows a record gives by idiom, the joined network as the repeater's default, the key length table,
// a cancelled key entry, the e-mail provider derivation and switching, the checks in their order
// and the port table. What reaches a camera is in the home-network tests.
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_EmailVC.h"
#include "Classes/CameraSettings/IPCamSetting_RepeaterVC.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/Utility/myUIString.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

namespace {

using platform::Value;

// Opens the repeater and e-mail pages on a hub from a prepared settings record, acts on them
// through their own handlers, and reads back the edited record, the rows and the alert text. A
// test builds a record, push makes the page and puts it on the current navigation stack, and
// settle follows each action so its effects have happened before anything is checked. Alerts are
// shared by the pages of a test, so closeAlerts comes between checks, or an earlier message could
// be read as the next one. The bool parameter runs each test once as a phone and once as a tablet.
class CameraGroupForms : public HubOnIdiom {
 protected:
  // With a main root controller the pages live in the split view's content stack, otherwise in the
  // main navigation controller; the tests push and pop the same way in both layouts.
  std::shared_ptr<platform::ui::NavigationController> nav() {
    if (auto root = hub->mainRootController()) return root->splitViewController()->contentNavController();
    return hub->mainNavigationController();
  }
  // Failure is recorded with EXPECT and a null return, because ASSERT cannot be used in a function
  // that returns a value; callers therefore assert the result before using it. The page gets its
  // arguments and its own const copy of the record before it is pushed, so later edits by a test
  // go through modifiedData and not through the caller's record.
  template <class Page>
  std::shared_ptr<Page> push(const std::string& name, const IPCamSettingData& record) {
    auto page = std::dynamic_pointer_cast<Page>(HubPages::make(name));
    EXPECT_NE(page, nullptr);
    if (!page) return nullptr;
    page->setPageArguments(Value{{"infoDict", Value{{"korvono", "T1"}, {"mac", "B0:C5:54:00:00:01"}}}});
    page->setSettingData(std::make_shared<const IPCamSettingData>(record));
    nav()->pushViewController(page, false);
    settle();
    return page;
  }
  // Queued work runs first, then a second of loop time for anything timed, and layout comes last
  // so that rows changed by either are in place when cells are read.
  void settle() {
    platform::RunLoop::main().runUntilIdle();
    platform::RunLoop::main().advanceSeconds(1);
    window->layoutIfNeeded();
  }
  std::string alertMessage() {
    platform::ui::testing::Driver d(window);
    return d.hasAlert() ? d.alertMessage() : std::string("<none>");
  }
  // The waiting alerts are dropped before the visible ones are dismissed, so none is left to take
  // their place. The loop then runs once more for whatever the dismissal queued.
  void closeAlerts() {
    auto p = myUIString::sharedInstance();
    p->discardQueuedAlerts();
    platform::ui::Application::shared().dismissAllAlerts();
    p->reSetAlert();
    platform::RunLoop::main().runUntilIdle();
  }
  // A repeater that is off while the camera has joined "home". The extend name "0" with an empty
  // repeater name is the state in which switching on copies the joined network; tests that set "1"
  // avoid that copy. Mode 4 is the one whose key must have 8 to 63 characters.
  static IPCamSettingData repeaterRecord() {
    IPCamSettingData r;
    r.repeater_isSetting = true;
    r.repeater_status = false;
    r.repeater_wirelessSSID = "home";
    r.repeater_wirelessPreSharedKey = "homekey1";
    r.repeater_APExtendName = "0";
    r.repeater_APSSID = "";
    r.repeater_APWEPEncryption = 4;
    return r;
  }
  // The pages have to be registered before the first push, which makes them by name.
  void SetUp() override {
    HubOnIdiom::SetUp();
    registerCameraSettingsPages();
  }
};

TEST_P(CameraGroupForms, RepeaterTakesTheJoinedNetworkOnceItIsOn) {
  auto page = push<IPCamSetting_RepeaterVC>("IPCamSetting_RepeaterVC", repeaterRecord());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->rowKeys(), std::vector<std::string>{"IPCAMSETREPEATERROOTVC_TITLE_ROW_ENABLE"});
  // Opening the page while the repeater is off must not fill in the defaults already, or it would
  // count as modified before the user did anything.
  EXPECT_FALSE(page->isModified());
  page->RepeterEnableChange();
  settle();
  EXPECT_EQ(page->modifiedData().repeater_APSSID, "home");
  EXPECT_EQ(page->modifiedData().repeater_APPreShareKey, "homekey1");
  // The "0" has to be replaced when the default is taken, otherwise switching on again would
  // overwrite a name the user had since typed.
  EXPECT_NE(page->modifiedData().repeater_APExtendName, "0") << "the default is taken once";
  EXPECT_TRUE(page->isModified());
  EXPECT_TRUE(page->controlPanel()->isShow());
  // Phones show the enable row alone (the name under its title); tablets the name and security.
  const int64_t rows = page->table()->numberOfRowsInSection(0);
  if (tablet()) {
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(page->rowValue("IPCAMSETREPEATERROOTVC_TITLE_ROW_SECURITYMODE"),
              platform::localizedString("IPCAMSETTING_REPEATERVC_AUTH_WPA"));
  } else {
    EXPECT_EQ(rows, 1);
    auto cell = page->table()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->detailTextLabel()->text(), "home");
  }
  // An unknown mode gives no security row.
  page->modifiedData().repeater_APWEPEncryption = 7;
  // Writing to modifiedData goes past the page's handlers, so the rows are rebuilt by hand before
  // they are read.
  page->parseAllThings();
  EXPECT_EQ(page->rowValue("IPCAMSETREPEATERROOTVC_TITLE_ROW_SECURITYMODE"), "");
}

TEST_P(CameraGroupForms, RefusedRepeaterRequestIsSaidAndThePanelComesBack) {
  IPCamSettingData r = repeaterRecord();
  // With "1" the joined network is not taken, so the repeater name is still empty when Apply
  // checks it.
  r.repeater_APExtendName = "1";
  auto page = push<IPCamSetting_RepeaterVC>("IPCamSetting_RepeaterVC", r);
  ASSERT_NE(page, nullptr);
  page->RepeterEnableChange();  // on, with an empty name
  settle();
  ASSERT_TRUE(page->controlPanel()->isShow());
  page->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
  settle();
  EXPECT_EQ(alertMessage(), platform::localizedString("REPEATER_ERR_NAME_REQUIRED"));
  EXPECT_TRUE(page->controlPanel()->isShow());
  // The name alert must be gone before the second Apply, whose message is read the same way.
  closeAlerts();
  // A WEP mode without a key that suits it (phones have no security row to mend it).
  page->modifiedData().repeater_APSSID = "Attic";
  page->modifiedData().repeater_APWEPEncryption = 2;
  // The name is now filled in, so the check gets as far as the key: "abc" has 3 characters, while
  // mode 2 takes 5 or 10.
  page->modifiedData().repeater_APKey1 = "abc";
  page->doCheckIsThereAnyModification();
  page->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
  settle();
  EXPECT_EQ(alertMessage(), platform::localizedString("PLACEHOLDER_WEP64"));
  EXPECT_TRUE(page->controlPanel()->isShow());
}

// Mode 2 takes 5 or 10 characters, mode 3 takes 13 or 26, and mode 4 takes 8 to 63. Only the
// length counts: "abcdefghij" and 26 times "z" pass although they are not hexadecimal.
TEST_P(CameraGroupForms, KeyLengthsByMode) {
  struct Case {
    int32_t mode;
    std::string key;
    bool fits;
  };
  const std::string hex10 = "0123456789", hex26 = "0123456789abcdef0123456789";
  const std::vector<Case> cases = {
      {2, "abcde", true},           {2, hex10, true},         {2, "abcdefghij", true},  {2, "abcd", false},
      {2, "abcdef", false},         {3, "abcdefghijklm", true}, {3, hex26, true},       {3, std::string(26, 'z'), true},
      {3, std::string(12, 'a'), false}, {3, std::string(14, 'a'), false}, {4, std::string(8, 'a'), true},
      {4, std::string(63, 'a'), true}, {4, std::string(64, 'a'), false}, {4, std::string(7, 'a'), false},
      {4, std::string(5, 'a'), false}, {2, std::string(64, 'a'), false},
  };
  IPCamSettingData r = repeaterRecord();
  r.repeater_status = true;
  r.repeater_APExtendName = "1";
  auto security = std::make_shared<IPCamSetting_RepeaterSecurity>(Value::object(), std::make_shared<IPCamSettingData>(r));
  nav()->pushViewController(security, false);
  settle();
  // This key page is never pushed; it only serves as the argument of checkKey. The mode under test
  // comes from the security page, since r itself stays at mode 4.
  auto key = std::make_shared<IPCamSetting_RepeaterSecurityKeyVC>(Value::object(), r);
  for (const auto& c : cases) {
    // No key is stored in the record, so choosing a mode can open a key page on top; the pop at
    // the end of the loop returns to the security page for the next case.
    security->chooseMode(c.mode);
    closeAlerts();
    settle();
    EXPECT_EQ(security->checkKey(c.key, *key), c.fits) << c.mode << " " << c.key.size();
    if (!c.fits) {
      EXPECT_EQ(alertMessage(), platform::localizedString(IPCamSetting_RepeaterSecurityKeyVC::placeholderKey(c.mode)));
    }
    closeAlerts();
    nav()->popToViewController(security, false);
    settle();
  }
}

TEST_P(CameraGroupForms, SecurityModeWithoutAFittingKeyAsksForOneAndCancelRestoresTheMode) {
  IPCamSettingData r = repeaterRecord();
  r.repeater_status = true;
  r.repeater_APExtendName = "1";
  r.repeater_APSSID = "Attic";
  r.repeater_APPreShareKey = "attic-key-1";
  r.repeater_APKey1 = "abcde";
  // The test keeps a pointer to the same record the security page edits, so it can see the mode
  // and key change while the key page is still open.
  auto record = std::make_shared<IPCamSettingData>(r);
  auto security = std::make_shared<IPCamSetting_RepeaterSecurity>(Value::object(), record);
  nav()->pushViewController(security, false);
  settle();
  EXPECT_EQ(security->lastSelectMode(), 4);
  // WEP 64-bit with a 5-character key: taken at once.
  security->chooseMode(2);
  settle();
  EXPECT_EQ(nav()->topViewController(), security);
  EXPECT_EQ(security->lastSelectMode(), 2);
  EXPECT_TRUE(security->hasKeyRow());
  // WEP 128-bit: the key does not suit, the key page opens; Cancel puts WEP 64-bit back.
  security->chooseMode(3);
  settle();
  auto key = std::dynamic_pointer_cast<IPCamSetting_RepeaterSecurityKeyVC>(nav()->topViewController());
  ASSERT_NE(key, nullptr);
  // The new mode is already in the record before a key is entered, which is why Cancel has to
  // write the former mode 2 back.
  EXPECT_EQ(record->repeater_APWEPEncryption, 3);
  key->CancelClick();
  settle();
  EXPECT_EQ(nav()->topViewController(), security);
  EXPECT_EQ(record->repeater_APWEPEncryption, 2);
  // Again, now with a 13-character key typed and Done: stored, and the mode kept.
  security->chooseMode(3);
  settle();
  key = std::dynamic_pointer_cast<IPCamSetting_RepeaterSecurityKeyVC>(nav()->topViewController());
  ASSERT_NE(key, nullptr);
  // Five characters would suit mode 2 but not mode 3, so Done must refuse them; the next text has
  // exactly 13.
  key->field()->setText("short");
  key->DoneClick();
  settle();
  EXPECT_EQ(nav()->topViewController(), key) << "a key that does not suit keeps the page";
  closeAlerts();
  key->field()->setText("thirteen-char");
  key->DoneClick();
  settle();
  EXPECT_EQ(nav()->topViewController(), security);
  EXPECT_EQ(record->repeater_APKey1, "thirteen-char");
  EXPECT_EQ(record->repeater_APWEPEncryption, 3);
  EXPECT_EQ(security->lastSelectMode(), 3);
  // None removes the key section.
  security->chooseMode(0);
  EXPECT_EQ(security->sectionKey(), -1);
}

// EMAIL_isSetting marks the group as received, without which the page shows no sections. Server,
// port and user name keep their defaults, so tests that need them set them.
IPCamSettingData mailRecord(std::string sender) {
  IPCamSettingData r;
  r.EMAIL_isSetting = true;
  r.EMAIL_smtpEnable1 = true;
  r.EMAIL_sender1 = std::move(sender);
  r.EMAIL_smtpPass1 = "pw";
  return r;
}

TEST_P(CameraGroupForms, EmailProviderFollowsTheAddressAndSwitching) {
  auto page = push<IPCamSetting_EmailVC>("IPCamSetting_EmailVC", mailRecord("me@gmail.com"));
  ASSERT_NE(page, nullptr);
  const auto& v = page->vendors();
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v.back().vendor, "Other");
  EXPECT_EQ(page->emailServiceIdx(), 0);
  EXPECT_EQ(page->rowKeys(page->sectionSetting()).size(), 2u) << "address and password";
  // The part after the @ decides the provider. An unknown domain or an empty address gives -1,
  // which the page shows as "Other", the last entry.
  EXPECT_EQ(page->find_EmailServiceIndexWithAddress("x@" + v[2].prefix), 2);
  EXPECT_EQ(page->find_EmailServiceIndexWithAddress("x@elsewhere.org"), -1);
  EXPECT_EQ(page->find_EmailServiceIndexWithAddress(""), -1);
  // Typed while "Other": kept as the last typed values.
  page->chooseVendor("Other");
  page->storeField(IPCamSetting_EmailVC::kTagAddress, "alerts@home.example");
  page->storeField(IPCamSetting_EmailVC::kTagServer, "mail.home.example");
  page->storeField(IPCamSetting_EmailVC::kTagPort, "2525");
  EXPECT_EQ(page->rowKeys(page->sectionSetting()).size(), 5u);
  // A named provider: the same name at its domain, its server and port.
  page->chooseVendor("Yahoo");
  EXPECT_EQ(page->modifiedData().EMAIL_sender1, "alerts@" + v[2].prefix);
  EXPECT_EQ(page->modifiedData().EMAIL_smtpServer1, v[2].smtp_server);
  EXPECT_EQ(page->modifiedData().EMAIL_smtpPort1, "465");
  // "Other" again brings back what was typed.
  page->chooseVendor("Other");
  EXPECT_EQ(page->modifiedData().EMAIL_sender1, "alerts@home.example");
  EXPECT_EQ(page->modifiedData().EMAIL_smtpServer1, "mail.home.example");
  EXPECT_EQ(page->modifiedData().EMAIL_smtpPort1, "2525");
  // An empty text stores nothing.
  page->storeField(IPCamSetting_EmailVC::kTagServer, "");
  EXPECT_EQ(page->modifiedData().EMAIL_smtpServer1, "mail.home.example");
  // Typing the address with a named provider also sets the user name.
  page->chooseVendor("Gmail");
  page->storeField(IPCamSetting_EmailVC::kTagAddress, "cam@gmail.com");
  EXPECT_EQ(page->modifiedData().EMAIL_smtpUser1, "cam@gmail.com");
}

TEST_P(CameraGroupForms, EmailChecksInOrderOnTheRecordsValues) {
  struct Case {
    std::string sender, server, port, user, password;
    std::string message;  // "" passes
  };
  const std::vector<Case> cases = {
      {"a@bcom", "s", "25", "u", "p", "ERR_MSG_INVALID_EMAIL_FORMAT"},
      {"a@b.c", "s", "25", "u", "p", "ERR_MSG_INVALID_EMAIL_FORMAT"},
      {"a@b.museum", "", "25", "u", "p", "ERR_MSG_SMTP_SERVER_REQUIRED"},
      {"a@b.io", "s", "", "u", "p", "ERR_MSG_SMTP_PORT_REQUIRED"},
      {"a@b.io", "s", "0", "u", "p", "ERR_MSG_SMTP_INVALID_RANGE"},
      {"a@b.io", "s", "65536", "u", "p", "ERR_MSG_SMTP_INVALID_RANGE"},
      {"a@b.io", "s", "-5", "u", "p", "ERR_MSG_SMTP_INVALID_RANGE"},
      {"a@b.io", "s", "abc", "u", "p", "ERR_MSG_SMTP_INVALID_RANGE"},
      {"a@b.io", "s", "12a", "u", "p", "ERR_MSG_SMTP_NUMERIC_ONLY"},
      {"a@b.io", "s", "65535", "", "p", "ERR_MSG_USER_NAME_REQUIRED"},
      {"a@b.io", "s", "0080", "u", "", "ERR_MSG_PASSWD_REQUIRED"},
      {"a@b.io", "s", "0080", "u", "p", ""},
  };
  for (const auto& c : cases) {
    IPCamSettingData r = mailRecord(c.sender);
    r.EMAIL_smtpServer1 = c.server;
    r.EMAIL_smtpPort1 = c.port;
    r.EMAIL_smtpUser1 = c.user;
    // Differs from each password in the table, so putting the case's password in below always
    // counts as a modification, even when it is empty.
    r.EMAIL_smtpPass1 = "as-confirmed";
    auto page = push<IPCamSetting_EmailVC>("IPCamSetting_EmailVC", r);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->emailServiceIdx(), 3) << c.sender;
    // Rows out of view hold no cells: the checks read the record.
    page->table()->setContentOffset({0, 2000});
    page->modifiedData().EMAIL_smtpPass1 = c.password;  // edited, so Apply would send
    page->doCheckIsThereAnyModification();
    closeAlerts();
    page->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
    settle();
    if (c.message.empty()) {
      // Values that pass may still bring up the no-account message, which comes from beyond these
      // checks; any other alert is a failure.
      EXPECT_FALSE(platform::ui::testing::Driver(window).hasAlert() &&
                   alertMessage() != platform::localizedString("ERR_MSG_EMAIL_NO_ACCOUNT"))
          << alertMessage();
    } else {
      EXPECT_EQ(alertMessage(), platform::localizedString(c.message)) << c.sender << " " << c.port;
      EXPECT_TRUE(page->controlPanel()->isShow()) << "the panel stays";
    }
    closeAlerts();
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
  // A named provider with an address at another domain.
  auto page = push<IPCamSetting_EmailVC>("IPCamSetting_EmailVC", mailRecord("me@gmail.com"));
  page->chooseVendor("Hotmail");
  // Choosing Hotmail moved the address to its own domain, so the mismatch has to be written
  // straight into the record.
  page->modifiedData().EMAIL_sender1 = "me@gmail.com";
  EXPECT_FALSE(page->check_EmailAddress(true));
  settle();
  EXPECT_EQ(alertMessage(), platform::localizedString("ERR_MSG_NO_MATCH_SERVICE_PREFIX"));
}

TEST_P(CameraGroupForms, EmailOffShowsTheSwitchAloneAndWithoutAReceivedGroupNothing) {
  IPCamSettingData r = mailRecord("me@gmail.com");
  r.EMAIL_smtpEnable1 = false;
  auto page = push<IPCamSetting_EmailVC>("IPCamSetting_EmailVC", r);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->sectionTitles().size(), 1u);
  EXPECT_EQ(page->table()->numberOfRowsInSection(0), 1);
  // Switching on adds the settings section to the lone switch and, being an edit, brings up the
  // panel.
  page->EmailEnableChange();
  settle();
  EXPECT_EQ(page->sectionTitles().size(), 2u);
  EXPECT_TRUE(page->controlPanel()->isShow());
  nav()->popToRootViewControllerAnimated(false);
  settle();
  // A default record has EMAIL_isSetting unset, so not even the switch is offered.
  IPCamSettingData none;
  page = push<IPCamSetting_EmailVC>("IPCamSetting_EmailVC", none);
  EXPECT_TRUE(page->sectionTitles().empty());
}

INSTANTIATE_TEST_SUITE_P(Idioms, CameraGroupForms, ::testing::Bool(), [](const auto& info) {
  return info.param ? std::string("Tablet") : std::string("Phone");
});

}  // namespace
