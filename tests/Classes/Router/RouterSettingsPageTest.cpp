// The tablet router settings page and its detail pages over the real hub, integrator and router
// controller, against the simulated router on loopback (local and behind a relay), on the virtual
// clock: rows by bands, the modification check, Apply read back from the router after its restart,
// Cancel, a refused apply, the hub's alerts, and the rules of the key, channel, remote access and
// mail pages.
#include <gtest/gtest.h>

#include "Classes/Router/RouterNewSettingVC.h"
#include "Classes/Router/RouterSettingMailPages.h"
#include "Classes/Router/RouterSettingRules.h"
#include "Classes/Router/RouterStatusVC.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "RouterPhoneFixture.h"
#include "platform/foundation/AppInfo.h"

using platform::Value;
using platform::localizedString;
using G = RouterNewSettingVC::Group;

namespace {

struct BarLog : PageCTLDelegate {
  std::vector<std::pair<int64_t, bool>> calls;
  void setSegmentEnable(bool enable, int64_t page, platform::ui::ViewController&) override {
    calls.emplace_back(page, enable);
  }
  void jumpToPage(int64_t, bool, platform::ui::ViewController&) override {}
};

class RouterSettingsTest : public RouterPhoneTest {
 protected:
  void SetUp() override { startHub(true); }
  void TearDown() override {
    page.reset();
    RouterPhoneTest::TearDown();
  }
  Value tabletDevice(Value features) const {
    return Value{{"korvono", kNo},
                 {"name", "Gate"},
                 {"model", "TR-100"},
                 {"device_feature", features},
                 {"app", Value::array({platform::app::infoString("CFBundleName")})}};
  }
  void open(Value features = Value::array({"2.4G", "5G"}), bool read = true) {
    page = std::make_shared<RouterNewSettingVC>();
    page->setPageArguments(Value{{"InfoDict", tabletDevice(features)}});
    page->setPageCTLDelegate(bar);
    nav = std::make_shared<platform::ui::NavigationController>(page);
    window->setRootViewController(nav);
    platform::RunLoop::main().runUntilIdle();
    if (!read) return;
    tunnelUp();
    ASSERT_TRUE(waitFor([&] { return page->hasData() && hub->iProgressHUDStackCount() == 0; }));
    settle();
  }
  template <class T>
  std::shared_ptr<T> openRow(int64_t section, int64_t row) {
    platform::ui::testing::Driver driver(window);
    driver.selectRow(page->table(), {section, row});
    settle();
    return std::dynamic_pointer_cast<T>(top());
  }
  void backToPage() {
    nav->popToViewController(page, false);
    settle();
  }
  // The mail pages only need the signed-in account's name. Its sign-in goes to a cloud name that
  // resolves to port 1 on loopback, where nobody listens: it fails there as it would without a
  // network, and asks neither the machine's resolver nor the real cloud for the account service.
  void signInOwner() {
    auto o = OpenAccessAPI::NetOptions::fromSettings();
    o.trustedSuffixes = {"cloud.test"};
    o.resolve = {"api.cloud.test:1:127.0.0.1"};
    hub->tsi()->setCloudNetOptions(o, "api.cloud.test:1");
    hub->tessaraAccountHandler()->signInToTessaraByAccount("owner@example.org", "pw");
  }
  void tapAlert(int64_t index) {
    platform::ui::testing::Driver driver(window);
    ASSERT_TRUE(driver.hasAlert());
    driver.topAlertView()->tapButtonAtIndex(index);
    platform::RunLoop::main().runUntilIdle();
  }
  void tapPanel(size_t button) {
    platform::ui::testing::Driver driver(window);
    ASSERT_TRUE(page->controlPanel()->isShow());
    ASSERT_TRUE(driver.tap(page->controlPanel()->buttons().at(button)));
    settle();  // the panel slides away under the question
  }
  // A band's radio switched off and applied (Apply, then yes to the restart): the router restarts.
  void applyRadioOff(G band) {
    page->edited(band)["f_enable"] = "0";
    page->checkModified();
    tapPanel(1);
    tapAlert(1);
    ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  }
  // The router back and its tunnel up long after the restart's wait would have ended.
  void routerBackLongAfter() {
    advance(70);
    tunnelUp();
    for (int i = 0; i < 30; ++i) advance(10);
    platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  }
  // The router as it comes out of the box, with changes.
  void routerWith(const std::function<void(tessara::peers::router::RouterState&)>& change) {
    auto s = peer->state();
    change(s);
    peer->setState(s);
  }

  std::shared_ptr<BarLog> bar = std::make_shared<BarLog>();
  std::shared_ptr<RouterNewSettingVC> page;
};

TEST_F(RouterSettingsTest, RowsFollowTheBands) {
  const struct {
    Value features;
    std::vector<int64_t> requests;
    int64_t rows24, rows5;
  } cases[] = {
      {Value::array(), {260, 266, 265, 257}, 4, 4},
      {Value::array({"2.4g"}), {260, 266, 265, 257, 258}, 4, 4},
      {Value::array({"2.4G", "5G"}), {260, 266, 265, 257, 258, 259}, 4, 4},
  };
  startRouter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.features.dump());
    open(c.features);
    EXPECT_EQ(page->requestList(), c.requests);
    auto& tv = *page->table();
    for (int64_t section : {0, 1}) {
      const bool present = section == 0 ? page->has24() : page->has5();
      EXPECT_EQ(page->heightForRowAtIndexPath(tv, {section, 0}), present ? 66 : 0);
      EXPECT_EQ(page->cellForRowAtIndexPath(tv, {section, 0})->isHidden(), !present);
    }
    // A band missing never counts as changed.
    page->edited(G::kWifi5)["f_ssid"] = "other";
    page->checkModified();
    EXPECT_EQ(page->isModified(), page->has5());
  }
  EXPECT_EQ(page->securityText(false), localizedString("ROUTERNEWSETTINGVC_SECURITY_MODE_WPA"));
  EXPECT_EQ(page->channelText(true), "36");
  EXPECT_EQ(page->eventText(), localizedString("ROUTERNEWSETTINGVC_CELL_EVENT_NOTIFICATION_ON"));
  EXPECT_EQ(page->remoteText(), localizedString("ROUTERNEWSETTINGVC_CELL_REMOTE_WEB_ACCESS_DISABLE"));
}

TEST_F(RouterSettingsTest, OverARelayTheNameIsDisabledAndTheBandRowsAreInert) {
  startRouter(true);
  open();
  ASSERT_TRUE(page->isRelay());
  EXPECT_FALSE(page->nameField(false)->isEnabled());
  for (int64_t row : {1, 2, 3}) {
    platform::ui::testing::Driver driver(window);
    driver.selectRow(page->table(), {0, row});
    settle();
    EXPECT_EQ(top(), page) << row;
  }
  // The switch works: the 5 GHz band goes off.
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.toggleSwitch(page->bandSwitch(true)));
  EXPECT_EQ(page->edited(G::kWifi5)["f_enable"], "0");
  EXPECT_TRUE(page->isGroupModified(G::kWifi5));
}

TEST_F(RouterSettingsTest, CompareWithKey) {
  const struct {
    Value a, b;
    bool differs;
  } cases[] = {
      {Value::object(), Value::object(), false},
      {Value{{"k", "1"}}, Value::object(), true},
      {Value::object(), Value{{"k", ""}}, true},
      {Value{{"k", "1"}}, Value{{"k", 1}}, false},
      {Value{{"k", "1"}}, Value{{"k", "2"}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(RouterNewSettingVC::compareWithKey("k", c.a, c.b), c.differs) << c.a << c.b;
}

TEST_F(RouterSettingsTest, EveryKeyOfEveryGroupMarksItsGroup) {
  startRouter();
  routerWith([](auto& s) { s.wireless["f_auto_channel"] = "1"; });
  open();
  const struct {
    G group;
    std::vector<const char*> keys;
  } groups[] = {
      {G::kWifi24, {"f_enable", "f_ssid", "f_authentication", "f_wep", "f_wpa_psk", "f_auto_channel"}},
      {G::kWifi5, {"f_enable", "f_ssid", "f_authentication", "f_wep", "f_wpa_psk", "f_auto_channel", "f_channel"}},
      {G::kRemote, {"server_allow_wan_http", "server_wan_port_http"}},
      {G::kNotification, {"log_userloginfo", "log_fwupgrade", "log_wirelesswarn"}},
      {G::kEmail, {"email_from_email_addr", "email_server_addr", "email_acc_name", "email_pass", "email_port",
                   "email_secret", "email_smtp_auth"}},
  };
  for (const auto& g : groups) {
    for (const char* key : g.keys) {
      SCOPED_TRACE(std::string(key) + " of group " + std::to_string(g.group));
      page->edited(g.group)[key] = "changed";
      page->checkModified();
      EXPECT_TRUE(page->isGroupModified(g.group));
      EXPECT_TRUE(page->isModified());
      EXPECT_TRUE(page->controlPanel()->isShow());
      page->applyCancelClick(nullptr);
      EXPECT_FALSE(page->isGroupModified(g.group));
    }
  }
  // The 2.4 GHz band is on automatic channel: a channel alone is no change, and it is set back.
  page->edited(G::kWifi24)["f_channel"] = "11";
  page->checkModified();
  EXPECT_FALSE(page->isModified());
  EXPECT_EQ(page->edited(G::kWifi24)["f_channel"], "6");
  // A radio off and on again: no change, no panel.
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.toggleSwitch(page->bandSwitch(false)));
  EXPECT_TRUE(page->isModified());
  settle();
  ASSERT_TRUE(driver.toggleSwitch(page->bandSwitch(false)));
  EXPECT_FALSE(page->isModified());
  settle();
  EXPECT_FALSE(page->controlPanel()->isShow());
  // Remote access "FALSE" or missing: the disabled text.
  for (const Value& remote : {Value{{"server_allow_wan_http", "FALSE"}, {"server_wan_port_http", "80"}}, Value::object()}) {
    page->edited(G::kRemote) = remote;
    EXPECT_EQ(page->remoteText(), localizedString("ROUTERNEWSETTINGVC_CELL_REMOTE_WEB_ACCESS_DISABLE"));
  }
  page->edited(G::kRemote) = Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8080"}};
  EXPECT_EQ(page->remoteText(), localizedString("ROUTERNEWSETTINGVC_CELL_REMOTE_WEB_ACCESS_PORT") + "8080");
  page->applyCancelClick(nullptr);

  // An empty or too long name is refused under a tag the page does not answer; the old name stays
  // and the edits are kept.
  for (const std::string& name : {std::string(), std::string(33, 'n')}) {
    settle();
    auto field = page->nameField(false);
    ASSERT_TRUE(driver.focus(field));
    field->setText(name);
    driver.pressReturn(field);
    settle();
    ASSERT_TRUE(driver.hasAlert());
    EXPECT_EQ(driver.alertTag(), RouterNewSettingVC::kTagNameNotice);
    tapAlert(0);
    EXPECT_EQ(page->edited(G::kWifi24)["f_ssid"], "home-2g");
    EXPECT_EQ(field->text(), "home-2g");
    EXPECT_FALSE(page->isModified());
    EXPECT_EQ(top(), page);
  }
}

TEST_F(RouterSettingsTest, ApplyFilesTheChangedGroupsRestartsAndTheRouterReadsBack) {
  startRouter();
  open();
  platform::ui::testing::Driver driver(window);
  // Name: typed into the 2.4 GHz field.
  auto field = page->nameField(false);
  ASSERT_TRUE(driver.focus(field));
  driver.deleteBackward(field, 20);
  driver.typeText(field, "attic");
  driver.pressReturn(field);
  settle();
  EXPECT_EQ(page->edited(G::kWifi24)["f_ssid"], "attic");
  // Security: WEP, whose key page opens at once as the band has no WEP key.
  auto security = openRow<RouterSettingSecurityVC>(0, 2);
  ASSERT_TRUE(security);
  driver.selectRow(security->table(), {0, 1});
  settle();
  auto key = std::dynamic_pointer_cast<RouterMustFieldVC>(top());
  ASSERT_TRUE(key);
  driver.typeText(key->field(), "0123456789abcdef0123456789");
  driver.tapBarButton(key->navigationItem().rightBarButtonItem());
  settle();
  ASSERT_EQ(top(), security);
  backToPage();
  // Channel: a fixed 11.
  auto channel = openRow<RouterSettingWirelessVC>(0, 3);
  ASSERT_TRUE(channel);
  driver.selectRow(channel->table(), {0, 11});
  backToPage();
  // Notification: firmware news on (the router has a mail account).
  auto event = openRow<RouterSettingEventVC>(2, 0);
  ASSERT_TRUE(event);
  event->flipSwitch(2);
  EXPECT_EQ(top(), event);
  backToPage();
  // Remote access on, port 1080.
  auto remote = openRow<RouterSettingRemoteVC>(3, 0);
  ASSERT_TRUE(remote);
  remote->rwaSwitchClick();
  settle();
  driver.selectRow(remote->table(), {1, 0});
  settle();
  auto port = std::dynamic_pointer_cast<RouterSettingRemotePortVC>(top());
  ASSERT_TRUE(port);
  driver.selectRow(port->table(), {0, 2});
  backToPage();

  EXPECT_TRUE(page->isModified());
  EXPECT_FALSE(page->isGroupModified(G::kWifi5));
  EXPECT_FALSE(page->isGroupModified(G::kEmail));
  tapPanel(1);  // Apply
  EXPECT_EQ(driver.alertTag(), RouterNewSettingVC::kTagReboot);
  tapAlert(1);
  // The edits are done with once the router took them; then the count-down runs.
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  EXPECT_FALSE(page->isModified());
  EXPECT_TRUE(peer->formsTo("/goform/form_wireless_5g").empty());
  EXPECT_TRUE(peer->formsTo("/goform/form_emailsetting").empty());
  // The restart's wait ends in a new read, which shows what the router holds now.
  advance(61);
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return platform::stringValue(page->original(G::kWifi24), "f_ssid") == "attic"; }));
  const auto& w = page->original(G::kWifi24);
  EXPECT_EQ(platform::stringValue(w, "f_authentication"), "1");
  EXPECT_EQ(platform::stringValue(w, "f_wep"), "0123456789abcdef0123456789");
  EXPECT_EQ(platform::stringValue(w, "f_wep_format"), "2");
  EXPECT_EQ(platform::stringValue(w, "f_wep_len"), "1");
  EXPECT_EQ(platform::stringValue(w, "f_channel"), "11");
  EXPECT_EQ(platform::stringValue(w, "f_auto_channel"), "0");
  EXPECT_EQ(platform::stringValue(page->original(G::kNotification), "log_fwupgrade"), "1");
  EXPECT_EQ(platform::stringValue(page->original(G::kRemote), "server_allow_wan_http"), "true");
  EXPECT_EQ(platform::stringValue(page->original(G::kRemote), "server_wan_port_http"), "1080");
  EXPECT_EQ(platform::stringValue(page->original(G::kWifi5), "f_ssid"), "home-5g");
  EXPECT_FALSE(page->isModified());
}

// A page that left the screen reads the router no more: neither its restart's wait nor a read of
// the hub's own takes the hub's command slot; shown again, it reads once.
TEST_F(RouterSettingsTest, AfterAnApplyALeftPageReadsTheRouterNoMore) {
  startRouter();
  open();
  auto list = std::make_shared<platform::ui::ViewController>();
  nav->setViewControllers({list, page}, false);
  settle();
  ASSERT_NO_FATAL_FAILURE(applyRadioOff(G::kWifi5));
  EXPECT_TRUE(page->isRebootTimerRunning());
  // Under its own detail page the wait goes on. The restart's count-down covers the rows, so no
  // touch opens one meanwhile: the row's action is run as code would.
  EXPECT_FALSE(platform::ui::testing::Driver(window).selectRow(page->table(), {3, 0}));
  page->didSelectRowAtIndexPath(*page->table(), {3, 0});
  settle();
  ASSERT_TRUE(std::dynamic_pointer_cast<RouterSettingRemoteVC>(top()));
  EXPECT_TRUE(page->isRebootTimerRunning());
  backToPage();
  EXPECT_TRUE(page->isRebootTimerRunning());
  nav->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(top(), list);
  EXPECT_FALSE(page->isRebootTimerRunning());
  EXPECT_FALSE(page->isLoadTimerRunning());
  EXPECT_FALSE(hub->routerDelegate());
  const size_t served = peer->pagesServed();
  // The router is back and its tunnel up long after the wait would have ended.
  routerBackLongAfter();
  EXPECT_EQ(peer->pagesServed(), served);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  EXPECT_FALSE(page->isRebootTimerRunning());
  EXPECT_FALSE(platform::ui::testing::Driver(window).hasAlert());  // no time-out, no "TRY LATER"
  // Shown again: one read of what the router holds now.
  nav->pushViewController(page, false);
  settle();
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return platform::stringValue(page->original(G::kWifi5), "f_enable") == "0"; }));
  EXPECT_GT(peer->pagesServed(), served);
}

// Another page pushed over it (a setup wizard, say) stops the wait as leaving does; the page reads
// again when it is back on top, and that answer ends the wait. The same when the page is covered
// while the router, which has taken the apply, has not answered it yet: that answer goes with the
// road, and the page must not come back showing the settings from before the apply.
class RouterSettingsCovered : public RouterSettingsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RouterSettingsCovered, AnotherPageOverItHoldsTheReadsUntilItIsBack) {
  const bool answeredLate = GetParam();
  startRouter();
  open();
  if (answeredLate) peer->holdApplyAnswer();
  ASSERT_NO_FATAL_FAILURE(applyRadioOff(G::kWifi24));
  if (!answeredLate) ASSERT_TRUE(waitFor([&] { return page->isRebootTimerRunning(); }));
  nav->pushViewController(std::make_shared<platform::ui::ViewController>(), false);
  settle();
  if (answeredLate) {
    peer->releaseApplyAnswer();
    ASSERT_TRUE(waitFor([&] { return peer->applyAnswers() == 1; }));
    settle();
  }
  EXPECT_FALSE(page->isRebootTimerRunning());
  EXPECT_FALSE(hub->routerDelegate());
  const size_t served = peer->pagesServed();
  routerBackLongAfter();
  EXPECT_EQ(peer->pagesServed(), served);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  nav->popToViewController(page, false);
  settle();
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return platform::stringValue(page->original(G::kWifi24), "f_enable") == "0"; }));
  // The router's answer ends the wait: no read follows it.
  EXPECT_FALSE(page->isRebootTimerRunning());
  const size_t readBack = peer->pagesServed();
  for (int i = 0; i < 20; ++i) advance(10);
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(peer->pagesServed(), readBack);
}

INSTANTIATE_TEST_SUITE_P(ApplyAnswer, RouterSettingsCovered, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Late" : "BeforeCovered"; });

TEST_F(RouterSettingsTest, MailSetupReachesTheRouter) {
  startRouter();
  signInOwner();
  open();
  auto event = openRow<RouterSettingEventVC>(2, 0);
  ASSERT_TRUE(event);
  platform::ui::testing::Driver driver(window);
  driver.selectRow(event->table(), {1, 0});
  settle();
  auto mail = std::dynamic_pointer_cast<RouterSettingMailVC>(top());
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->serviceType(), 99);
  mail->fieldAt(0)->setText("alerts@yahoo.com");
  mail->fieldAt(4)->setText("mail-pw");
  mail->fieldAt(2)->setText("25");
  // "Other" is chosen: Yahoo's own values come only with Yahoo chosen.
  mail->openVendorList();
  settle();
  auto vendors = std::dynamic_pointer_cast<RouterSettingMailListVC>(top());
  ASSERT_TRUE(vendors);
  driver.selectRow(vendors->table(), {0, 2});
  settle();
  ASSERT_EQ(top(), mail);
  EXPECT_EQ(mail->serviceType(), 2);
  mail->fieldAt(1)->setText("mail-pw");
  mail->doneButtonClick();
  settle();
  ASSERT_EQ(top(), event);
  const Value& email = *page->editedGroup(G::kEmail);
  EXPECT_EQ(platform::stringValue(email, "email_port"), "465");
  EXPECT_EQ(platform::stringValue(email, "email_acc_name"), "alerts");
  EXPECT_EQ(platform::stringValue(email, "email_to_addr"), "owner@example.org");
  backToPage();
  ASSERT_TRUE(page->isGroupModified(G::kEmail));
  tapPanel(1);
  tapAlert(1);
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  const auto s = peer->state();
  EXPECT_EQ(platform::stringValue(s.email, "config.smtp_email_from_email_addr"), "alerts@yahoo.com");
  EXPECT_EQ(platform::stringValue(s.email, "config.smtp_email_port"), "465");
  EXPECT_EQ(platform::stringValue(s.email, "config.smtp_email_addr"), "owner@example.org");
}

TEST_F(RouterSettingsTest, CancelRestoresAndARefusedApplyKeepsEverything) {
  startRouter();
  open();
  page->edited(G::kWifi24)["f_ssid"] = "renamed";
  page->checkModified();
  tapPanel(0);  // Cancel
  EXPECT_EQ(platform::ui::testing::Driver(window).alertTag(), RebootFormVC::kTagConfirmDiscard);
  tapAlert(1);
  EXPECT_EQ(page->edited(G::kWifi24)["f_ssid"], "home-2g");
  EXPECT_FALSE(page->isModified());
  settle();
  EXPECT_FALSE(page->controlPanel()->isShow());

  page->edited(G::kWifi24)["f_ssid"] = "renamed";
  page->checkModified();
  // The controller is gone and this integrator has no tunnel worker to ask for another: refused.
  integrator->closeTunnel(kNo);
  tapPanel(1);
  tapAlert(1);
  settle();
  platform::ui::testing::Driver driver(window);
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTER_APPLY_REFUSED"));
  tapAlert(0);
  settle();
  EXPECT_TRUE(page->isModified());
  EXPECT_TRUE(page->isGroupModified(G::kWifi24));
  EXPECT_EQ(page->edited(G::kWifi24)["f_ssid"], "renamed");
  EXPECT_TRUE(page->controlPanel()->isShow());
  EXPECT_FALSE(page->isRebootTimerRunning());
  advance(70);
  EXPECT_EQ(peer->reboots(), 0u);
}

// The router refuses the change (its form answered with an error page): one alert, the edits, their
// group and the panel stay, the router holds its name, no restart wait starts; the second Apply,
// once the router takes forms again, goes through.
TEST_F(RouterSettingsTest, ARouterRefusalKeepsTheEditsAndASecondTryApplies) {
  startRouter();
  open();
  page->edited(G::kWifi24)["f_ssid"] = "renamed";
  page->checkModified();
  peer->answerWith("/goform/form_wireless", tessara::peers::RouterPeer::Fault::ErrorPage, 1);
  tapPanel(1);
  tapAlert(1);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(waitFor([&] { return driver.hasAlert(); }));
  settle();
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTER_APPLY_REFUSED"));
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  tapAlert(0);
  settle();
  EXPECT_TRUE(page->isGroupModified(G::kWifi24));
  EXPECT_EQ(page->edited(G::kWifi24)["f_ssid"], "renamed");
  EXPECT_TRUE(page->controlPanel()->isShow());
  EXPECT_FALSE(page->isRebootTimerRunning());
  EXPECT_EQ(peer->reboots(), 0u);
  EXPECT_EQ(peer->state().wireless.value("ssid", ""), "home-2g");
  tapPanel(1);
  tapAlert(1);
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  EXPECT_EQ(peer->state().wireless.value("ssid", ""), "renamed");
  EXPECT_FALSE(page->isModified());
  EXPECT_TRUE(page->isRebootTimerRunning());
}

TEST_F(RouterSettingsTest, TryLaterWhenTheRouterDoesNotComeBack) {
  startRouter();
  open();
  ASSERT_NO_FATAL_FAILURE(applyRadioOff(G::kWifi5));
  peer.reset();  // the router never answers again
  platform::ui::testing::Driver driver(window);
  bool tryLater = false;
  for (int i = 0; i < 800 && !tryLater; ++i) {
    advance(1);
    if (driver.hasAlert()) {
      tryLater = driver.alertTitle() == "TRY LATER";
      if (!tryLater) driver.topAlertView()->tapButtonAtIndex(0);
    }
  }
  EXPECT_TRUE(tryLater);
}

TEST_F(RouterSettingsTest, TheHubsAlerts) {
  startRouter();
  open(Value::array({"2.4G", "5G"}), false);  // the tunnel never comes up
  EXPECT_TRUE(page->isLoadTimerRunning());
  advance(99);
  EXPECT_TRUE(page->isLoadTimerRunning());
  advance(1.5);
  platform::ui::testing::Driver driver(window);
  EXPECT_FALSE(page->isLoadTimerRunning());
  // The hub's own time-out notice may come first; the page's alert follows it.
  std::vector<std::string> titles;
  for (int i = 0; i < 4 && driver.hasAlert(); ++i) {
    titles.push_back(driver.alertTitle());
    tapAlert(0);
    settle();
  }
  EXPECT_NE(std::find(titles.begin(), titles.end(), localizedString("could_not_connect_title")), titles.end());
  EXPECT_FALSE(page->isLoadTimerRunning());  // answered by nothing: a tag the page does not answer

  // 257: the hub alerted; the timer stops.
  page->fetch();
  RouterResponseData failed;
  failed.event = 0x101;
  failed.data = Value{{"TSI Event", 0x101}};
  page->onRouterDidReceiveData(failed);
  EXPECT_FALSE(page->isLoadTimerRunning());

  // 260 → 2306: Retry reads again after 2 s; Cancel asks for the list's empty content.
  bool emptyContent = false;
  int anchor = 0;
  NotificationCenterHandler::sharedInstance().addObserver(&anchor, "R_NeedShowEmptyContent", nullptr,
                                                          [&](const platform::Notification&) { emptyContent = true; });
  RouterResponseData event;
  event.event = 0x104;
  event.data = Value{{"TSI Event", 0x404}, {"TSI Error Code", 3}};
  page->onRouterDidReceiveData(event);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), RouterNewSettingVC::kTagEventAlert);
  tapAlert(1);
  advance(1.9);
  EXPECT_FALSE(page->isLoadTimerRunning());
  advance(0.2);
  EXPECT_TRUE(page->isLoadTimerRunning());
  page->onRouterDidReceiveData(event);
  tapAlert(0);
  EXPECT_TRUE(emptyContent);
  NotificationCenterHandler::sharedInstance().removeObserver(&anchor, "R_NeedShowEmptyContent");
}

// ---- the detail pages' rules ----

TEST(RouterSettingRules, KeyCheck) {
  const std::string hex64(64, 'a');
  const struct {
    int64_t type;
    std::string key;
    const char* error;  // empty: accepted
    Value writes;
  } cases[] = {
      {1, "", "ROUTERSETTINGREMOTEVC_ERR_MSG_NO_KEY", {}},
      {6, "", "ROUTERSETTINGREMOTEVC_ERR_MSG_NO_KEY", {}},
      {0, "", "ROUTERSETTINGREMOTEVC_ERR_MSG_NO_KEY", {}},
      {1, "abcde", "", Value{{"f_wep_format", "1"}, {"f_wep_len", "0"}, {"f_wep", "abcde"}}},
      {1, "abcdefghijklm", "", Value{{"f_wep_format", "1"}, {"f_wep_len", "1"}, {"f_wep", "abcdefghijklm"}}},
      {1, "0123abCDef", "", Value{{"f_wep_format", "2"}, {"f_wep_len", "0"}, {"f_wep", "0123abCDef"}}},
      {1, std::string(26, 'F'), "", Value{{"f_wep_format", "2"}, {"f_wep_len", "1"}, {"f_wep", std::string(26, 'F')}}},
      {1, "0123456789g", "ROUTERSETTINGSECURITYVC_ERR_MSG_WEP_WRONG_LENGTH", {}},
      {1, "012345678g", "ROUTERSETTINGSECURITYVC_ERR_MSG_NOT_A_HEX", {}},
      {1, "ab\x01" "de", "ROUTERSETTINGSECURITYVC_ERR_MSG_INVALID_CHARACTER", {}},
      {1, "\xC3\xA9\xC3\xA9x", "ROUTERSETTINGSECURITYVC_ERR_MSG_INVALID_CHARACTER", {}},
      {6, "1234567", "ROUTERSETTINGSECURITYVC_ERR_MSG_WPA_WRONG_LENGTH", {}},
      {6, "12345678", "", Value{{"f_wpa_psk", "12345678"}}},
      {2, "with spaces in", "", Value{{"f_wpa_psk", "with spaces in"}}},
      {4, std::string(63, 'x'), "", Value{{"f_wpa_psk", std::string(63, 'x')}}},
      {6, hex64, "", Value{{"f_wpa_psk", hex64}}},
      {6, std::string(64, 'x'), "ROUTERSETTINGSECURITYVC_ERR_MSG_NOT_A_HEX", {}},
      {6, std::string(70, 'x'), "ROUTERSETTINGSECURITYVC_ERR_MSG_WPA_WRONG_LENGTH", {}},
      {6, "caf\xC3\xA9-key", "ROUTERSETTINGSECURITYVC_ERR_MSG_INVALID_CHARACTER", {}},
      {0, "anything", "", Value::object()},
      {9, "anything", "", Value::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.key);
    const auto r = routersettings::checkKey(c.type, c.key);
    EXPECT_EQ(r.accepted, std::string(c.error).empty());
    EXPECT_EQ(r.errorKey, c.error);
    if (r.accepted) {
      EXPECT_EQ(r.writes, c.writes.is_null() ? Value::object() : c.writes);
    }
  }
  for (const auto& [name, ok] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {"a", true}, {std::string(32, 'n'), true}, {std::string(33, 'n'), false},
           {std::string(16, 'n') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true},
           {std::string(31, 'n') + "\xC3\xA9", false}})
    EXPECT_EQ(routersettings::isValidSSID(name), ok) << name;
}

TEST(RouterSettingRules, MailVendorsAndPorts) {
  const struct {
    const char* address;
    int64_t vid;
  } vendors[] = {{"", 99}, {"me@gmail.com", 0}, {"Me@GMAIL.COM", 0}, {"x@hotmail.com", 1},
                 {"x@yahoo.com", 2}, {"x@example.com", 99}, {"gmail.com.evil@example.net", 99}};
  for (const auto& v : vendors) EXPECT_EQ(routersettings::findServiceType(v.address), v.vid) << v.address;
  ASSERT_TRUE(routersettings::mailVendor(2));
  EXPECT_EQ(platform::stringValue(*routersettings::mailVendor(2), "port"), "465");
  EXPECT_EQ(routersettings::mailVendors().size(), 4u);
  for (const auto& [port, ok] : std::vector<std::pair<const char*, bool>>{
           {"25", true}, {"1", true}, {"65535", true}, {"0", false}, {"65536", false}, {"70000", false},
           {"25a", false}, {" 25", false}, {"", false}, {"-1", false}, {"0000025", false}})
    EXPECT_EQ(routersettings::isValidPort(port), ok) << port;
}

class RouterDetailPagesTest : public RouterSettingsTest {
 protected:
  template <class T>
  std::shared_ptr<T> show(std::shared_ptr<T> p) {
    nav = std::make_shared<platform::ui::NavigationController>(std::make_shared<platform::ui::ViewController>());
    window->setRootViewController(nav);
    nav->pushViewController(p, false);
    settle();
    return p;
  }
};

TEST_F(RouterDetailPagesTest, SecurityPageRulesAndCancelFromAnEmptyKey) {
  auto band = std::make_shared<Value>(Value{{"f_authentication", "6"}, {"f_wpa_psk", "old-secret"}, {"f_wep", ""}});
  auto security = show(std::make_shared<RouterSettingSecurityVC>(band));
  EXPECT_EQ(security->lastSelectedRow(), 2);
  platform::ui::testing::Driver driver(window);
  // WEP without a stored key: the key page opens; its Cancel brings WPA back.
  driver.selectRow(security->table(), {0, 1});
  settle();
  auto key = std::dynamic_pointer_cast<RouterMustFieldVC>(top());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->field()->text(), "");
  driver.tapBarButton(key->navigationItem().leftBarButtonItem());
  settle();
  EXPECT_EQ(top(), security);
  EXPECT_EQ((*band)["f_authentication"], "6");
  EXPECT_EQ(security->lastSelectedRow(), 2);
  // A refused key leaves nothing in the band and the key page stays.
  driver.selectRow(security->table(), {1, 0});
  settle();
  key = std::dynamic_pointer_cast<RouterMustFieldVC>(top());
  ASSERT_TRUE(key);
  EXPECT_EQ(key->field()->text(), "old-secret");
  key->field()->setText("short");
  key->doneButtonClick();
  settle();
  EXPECT_EQ(top(), key);
  EXPECT_EQ(key->field()->text(), "old-secret");
  EXPECT_EQ((*band)["f_wpa_psk"], "old-secret");
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTERSETTINGSECURITYVC_ERR_MSG_WPA_WRONG_LENGTH"));
  driver.topAlertView()->tapButtonAtIndex(0);
  settle();
  // Cancel on a page opened with a key keeps the type.
  driver.tapBarButton(key->navigationItem().leftBarButtonItem());
  settle();
  EXPECT_EQ((*band)["f_authentication"], "6");
  // None: one section, nothing to key.
  driver.selectRow(security->table(), {0, 0});
  settle();
  EXPECT_EQ((*band)["f_authentication"], "0");
  EXPECT_EQ(security->numberOfSectionsInTableView(*security->table()), 1);
}

TEST_F(RouterDetailPagesTest, ChannelPage) {
  {
    auto band = std::make_shared<Value>(Value{{"f_auto_channel", "1"}, {"f_channel", "6"}});
    auto page24 = show(std::make_shared<RouterSettingWirelessVC>(band, false));
    EXPECT_EQ(page24->channels().front(), "Auto");
    EXPECT_EQ(page24->channels().back(), "11");
    EXPECT_EQ(page24->markedRow(), 0);
    page24->chooseRow(6);
    EXPECT_EQ(*band, (Value{{"f_auto_channel", "0"}, {"f_channel", "6"}}));
    page24->chooseRow(11);
    page24->chooseRow(0);
    EXPECT_EQ(*band, (Value{{"f_auto_channel", "1"}, {"f_channel", "6"}}));  // the channel found, not 11
  }
  {
    auto band = std::make_shared<Value>(Value{{"f_auto_channel", "0"}, {"f_channel", "36"}});
    auto page5 = show(std::make_shared<RouterSettingWirelessVC>(band, true));
    EXPECT_EQ(page5->channels().at(1), "36");
    EXPECT_EQ(std::count(page5->channels().begin(), page5->channels().end(), "11"), 0);
    EXPECT_EQ(page5->markedRow(), 1);
  }
  {
    // The router's channel is offered even when the list lacks it; an empty one marks nothing.
    auto odd = std::make_shared<Value>(Value{{"f_auto_channel", "0"}, {"f_channel", "52"}});
    auto page = show(std::make_shared<RouterSettingWirelessVC>(odd, true));
    EXPECT_EQ(page->channels().back(), "52");
    EXPECT_EQ(page->markedRow(), static_cast<int64_t>(page->channels().size()) - 1);
    auto none = std::make_shared<Value>(Value{{"f_auto_channel", "0"}, {"f_channel", ""}});
    EXPECT_FALSE(show(std::make_shared<RouterSettingWirelessVC>(none, false))->markedRow());
  }
}

TEST_F(RouterDetailPagesTest, RemoteAccessPages) {
  const struct {
    Value remote;
    std::string portAfterOn;
  } cases[] = {
      {Value{{"server_allow_wan_http", "false"}, {"server_wan_port_http", "8080"}}, "8080"},
      {Value{{"server_allow_wan_http", "false"}, {"server_wan_port_http", ""}}, "80"},
  };
  for (const auto& c : cases) {
    auto remote = std::make_shared<Value>(c.remote);
    auto page = show(std::make_shared<RouterSettingRemoteVC>("203.0.113.7", remote));
    EXPECT_EQ(page->numberOfSectionsInTableView(*page->table()), 1);
    page->rwaSwitchClick();
    settle();
    EXPECT_EQ((*remote)["server_wan_port_http"], c.portAfterOn);
    EXPECT_EQ(page->numberOfSectionsInTableView(*page->table()), 3);
    EXPECT_EQ(page->addressText(), "http://203.0.113.7:" + c.portAfterOn);
    // A port picked, then access off: the port found at opening comes back.
    auto port = std::make_shared<RouterSettingRemotePortVC>(remote);
    nav->pushViewController(port, false);
    settle();
    platform::ui::testing::Driver(window).selectRow(port->table(), {0, 2});
    EXPECT_EQ((*remote)["server_wan_port_http"], "1080");
    nav->popViewControllerAnimated(false);
    settle();
    page->rwaSwitchClick();
    EXPECT_EQ(*remote, c.remote);
  }
  // Reported on with an empty port: shows port 80.
  auto on = std::make_shared<Value>(Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", ""}});
  auto page = show(std::make_shared<RouterSettingRemoteVC>("203.0.113.7", on));
  page->table()->layoutIfNeeded();
  page->cellForRowAtIndexPath(*page->table(), {1, 0});
  settle();
  EXPECT_EQ(*on, (Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "80"}}));
  // Without the key: one section, the switch changes nothing.
  auto bare = std::make_shared<Value>(Value::object());
  auto none = show(std::make_shared<RouterSettingRemoteVC>("203.0.113.7", bare));
  none->rwaSwitchClick();
  EXPECT_EQ(*bare, Value::object());
  EXPECT_EQ(none->numberOfSectionsInTableView(*none->table()), 1);
  // The port list marks by integer value.
  for (const auto& [stored, marked] : std::vector<std::pair<const char*, int64_t>>{{"080", 0}, {"8080", 3}, {"81", -1}})
    EXPECT_EQ(RouterSettingRemotePortVC(std::make_shared<Value>(Value{{"server_wan_port_http", stored}})).markedRow(),
              marked);
}

TEST_F(RouterDetailPagesTest, MailPageChecksInOrderAndRemoveTurnsTheSwitchesOff) {
  signInOwner();
  auto log = std::make_shared<Value>(Value{{"log_userloginfo", "0"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "0"}});
  auto email = std::make_shared<Value>(Value::object());
  auto event = show(std::make_shared<RouterSettingEventVC>(log, email));
  EXPECT_EQ(event->mailRowText(), localizedString("STATUS_DISABLE"));
  // A switch turned on without a sender opens the mail page; its Cancel turns every switch off.
  event->flipSwitch(0);
  settle();
  auto mail = std::dynamic_pointer_cast<RouterSettingMailVC>(top());
  ASSERT_TRUE(mail);
  EXPECT_EQ((*log)["log_userloginfo"], "1");
  mail->cancelButtonClick();
  settle();
  EXPECT_EQ((*log)["log_userloginfo"], "0");

  event->openMailPage();
  settle();
  mail = std::dynamic_pointer_cast<RouterSettingMailVC>(top());
  ASSERT_TRUE(mail);
  platform::ui::testing::Driver driver(window);
  const struct {
    const char* address;
    const char* port;
    const char* password;
    std::string message;
  } checks[] = {
      {"no-at-sign", "0", "", localizedString("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_ADDRESS_FORMAT")},
      {"me@example.com", "0", "", localizedString("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_PORT_RANGE")},
      {"me@example.com", "70000", "pw", localizedString("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_PORT_RANGE")},
      {"me@example.com", "25a", "pw", localizedString("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_PORT_RANGE")},
      {"me@example.com", "25", "", localizedString("ERR_MSG_INVALID_SMTP_PASSWORD")},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.message);
    mail->fieldAt(0)->setText(c.address);
    mail->fieldAt(2)->setText(c.port);
    mail->fieldAt(4)->setText(c.password);
    mail->doneButtonClick();
    settle();
    EXPECT_EQ(top(), mail);
    ASSERT_TRUE(driver.hasAlert());
    EXPECT_EQ(driver.alertMessage(), c.message);
    driver.topAlertView()->tapButtonAtIndex(0);
    settle();
  }
  // "Other" accepted: authentication always "true".
  mail->fieldAt(0)->setText("me@example.com");
  mail->fieldAt(1)->setText("smtp.example.com");
  mail->fieldAt(2)->setText("25");
  mail->fieldAt(3)->setText("me");
  mail->fieldAt(4)->setText("pw");
  mail->doneButtonClick();
  settle();
  EXPECT_EQ(top(), event);
  EXPECT_EQ((*email)["email_smtp_auth"], "true");
  EXPECT_EQ((*email)["email_port"], "25");
  EXPECT_EQ((*email)["email_to_addr"], "owner@example.org");
  EXPECT_EQ(event->mailRowText(), "me@example.com");

  // A preset vendor whose domain the address does not carry.
  event->flipSwitch(1);
  event->openMailPage();
  settle();
  mail = std::dynamic_pointer_cast<RouterSettingMailVC>(top());
  ASSERT_TRUE(mail);
  mail->openVendorList();
  settle();
  driver.selectRow(std::dynamic_pointer_cast<RouterSettingMailListVC>(top())->table(), {0, 0});
  settle();
  EXPECT_EQ(mail->serviceType(), 0);
  mail->doneButtonClick();
  settle();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_VENDOR_FORMAT") + "Gmail");
  driver.topAlertView()->tapButtonAtIndex(0);
  settle();
  // Remove empties the group and the event page turns its switches off.
  ASSERT_TRUE(driver.tap(driver.findByTestId("mail-remove")));
  settle();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), RouterSettingMailVC::kTagRemove);
  driver.topAlertView()->tapButtonAtIndex(1);
  settle();
  EXPECT_EQ(top(), event);
  EXPECT_EQ((*email)["email_from_email_addr"], "");
  EXPECT_EQ((*email)["email_secret"], "false");
  EXPECT_EQ((*email)["email_smtp_auth"], "");
  EXPECT_EQ((*log)["log_wirelesswarn"], "0");
}

TEST_F(RouterDetailPagesTest, WithoutAnAccountTheMailSetupStays) {
  auto email = std::make_shared<Value>(Value::object());
  auto mail = show(std::make_shared<RouterSettingMailVC>(email));
  mail->fieldAt(0)->setText("me@example.com");
  mail->fieldAt(2)->setText("25");
  mail->fieldAt(4)->setText("pw");
  mail->doneButtonClick();
  settle();
  EXPECT_EQ(top(), mail);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTERSETTINGMAILVC_ERR_MSG_NO_RECEIVER"));
  EXPECT_EQ(*email, Value::object());
}

}  // namespace
