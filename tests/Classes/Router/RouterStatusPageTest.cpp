// The tablet router status page and client page against the simulated router: rows by features,
// the three lists, the icon table, a choice with its panel, Cancel, Apply read back from the router
// after its restart, a refused apply, the speed refresh that keeps choices, and the load time-out.
#include <gtest/gtest.h>

#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Router/RouterDeviceVC.h"
#include "Classes/Router/RouterStatusVC.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "RouterPhoneFixture.h"
#include "platform/foundation/AppInfo.h"

using platform::Value;
using platform::localizedString;

namespace {

// Fixture for the page tests: openStatus puts a status page in a navigation controller on the
// window and, unless told otherwise, lets it read the simulated router; openClient goes on from
// there to a client page, and tapAlert answers the questions in between. The clock is moved by
// advance, so time limits are tested just below and just above their value.
class RouterTabletTest : public RouterPhoneTest {
 protected:
  void SetUp() override { startHub(true); }
  // Drops the page and clears the lifecycle delegate before the base class takes down the rest, so
  // neither is left over for the next test.
  void TearDown() override {
    status.reset();
    platform::ui::lifecycle::setDelegate(nullptr);
    RouterPhoneTest::TearDown();
  }
  // The features decide which band rows the page gets. The app list carries the bundle name looked
  // up at run time, so it matches the running test program without a fixed string.
  Value tabletDevice(Value features) const {
    return Value{{"korvono", kNo},  {"name", "Gate"}, {"model", "TR-100"}, {"hw_ver", "A1"},
                 {"device_feature", features}, {"app", Value::array({platform::app::infoString("CFBundleName")})}};
  }
  // With read false the page is left as it stands before the tunnel is up, for tests of the load
  // timer. The ASSERT lines end this helper, not the calling test, as gtest only returns from the
  // function they stand in.
  void openStatus(bool read = true) {
    status = std::make_shared<RouterStatusVC>();
    status->setPageArguments(Value{{"InfoDict", tabletDevice(Value::array({"2.4G", "5G"}))}});
    nav = std::make_shared<platform::ui::NavigationController>(status);
    window->setRootViewController(nav);
    platform::RunLoop::main().runUntilIdle();
    if (!read) return;
    tunnelUp();
    // The empty check comes first because element 0 of an empty list must not be read.
    ASSERT_TRUE(waitFor([&] { return !status->rowValues().empty() && !status->rowValues()[0].empty(); }));
    // Filled rows alone don't prove that the read is over, so this also waits until no progress
    // overlay is stacked.
    ASSERT_TRUE(waitFor([&] { return hub->iProgressHUDStackCount() == 0; }));
    settle();
  }
  // Returns the first match or -1. The comparison is exact, case included, so callers write the
  // address as the router's lists hold it, here in upper case.
  static int64_t indexOf(const Value& list, const std::string& mac) {
    for (size_t i = 0; i < list.size(); ++i)
      if (platform::stringValue(list[i], "mac") == mac) return static_cast<int64_t>(i);
    return -1;
  }
  // Section 1 is the connections, 2 the suspects, and other values mean the blocked list. The list
  // index is used as the table row, so the table must show a list in its own order. Returns null
  // if the address is not listed or no client page comes to the top in time.
  std::shared_ptr<RouterDeviceVC> openClient(int64_t section, const std::string& mac) {
    const Value& list = section == 1 ? status->connectionList() : section == 2 ? status->suspectList() : status->blockedList();
    const int64_t row = indexOf(list, mac);
    if (row < 0) return nullptr;
    platform::ui::testing::Driver driver(window);
    driver.selectRow(status->table(), {section, row});
    if (!waitFor([&] { return std::dynamic_pointer_cast<RouterDeviceVC>(top()) != nullptr; })) return nullptr;
    settle();
    return std::dynamic_pointer_cast<RouterDeviceVC>(top());
  }
  // In these tests index 1 confirms or retries and index 0 cancels or dismisses. Running the loop
  // until idle lets the button's handler finish before the caller checks its effects.
  void tapAlert(int64_t index) {
    platform::ui::testing::Driver driver(window);
    ASSERT_TRUE(driver.hasAlert());
    driver.topAlertView()->tapButtonAtIndex(index);
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<RouterStatusVC> status;
};

// Seven requests and three rows are fixed; a band adds one row and one request at the end. With
// both bands that makes 3 + 2 = 5 rows and 258, 259 last. The "2.4g" of the first case shows that
// the feature's case does not matter.
TEST_F(RouterTabletTest, RowsFollowTheFeatures) {
  const struct {
    Value features;
    size_t rows;
    std::vector<int64_t> requests;
  } cases[] = {
      {Value::array({"2.4g", "5G"}), 5, {256, 257, 261, 264, 262, 263, 267, 258, 259}},
      {Value::array({"2.4G"}), 4, {256, 257, 261, 264, 262, 263, 267, 258}},
      {Value::array(), 3, {256, 257, 261, 264, 262, 263, 267}},
  };
  // A new page per case keeps rows and requests from an earlier case out of the next; arguments
  // alone are enough, without window or router.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    RouterStatusVC page;
    page.setPageArguments(Value{{"InfoDict", tabletDevice(c.features)}});
    EXPECT_EQ(page.rowTitles().size(), c.rows);
    EXPECT_EQ(page.rowTitles().back(), localizedString("ROUTERSTATUSVC_CELL_LAN_IP"));
    EXPECT_EQ(page.requestList(), c.requests);
  }
}

// The same group can give different icons by section: group 4 is blocked in section 3 but online
// in section 2. For groups 2 and 3 in section 1 the enable value decides, "1" blocked and "0"
// online. Numbers may come as text, and an unknown group such as 9 gives an empty name.
TEST_F(RouterTabletTest, IconsByGroupAndState) {
  const struct {
    Value client;
    int64_t section;
    const char* icon;
  } cases[] = {
      {Value{{"new_group", 1}}, 1, "routermenu_connection_online"},
      {Value{{"new_group", "2"}, {"enable", "1"}}, 1, "routermenu_connection_blocked"},
      {Value{{"new_group", 3}, {"enable", "0"}}, 1, "routermenu_connection_online"},
      {Value{{"new_group", 4}}, 3, "routermenu_connection_blocked"},
      {Value{{"new_group", 9}}, 1, ""},
      {Value{{"new_group", 2}}, 2, "routermenu_connection_blocked"},
      {Value{{"new_group", 4}}, 2, "routermenu_connection_online"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.client.dump());
    EXPECT_EQ(RouterStatusVC::iconName(c.client, c.section), c.icon);
  }
}

TEST_F(RouterTabletTest, TheReadFillsRowsAndListsAndAChoiceReachesTheRouterAfterApply) {
  startRouter();
  openStatus();
  // With both bands there are five rows, so index 1 is the 2.4G network name and index 3 the
  // internet address. The address is also kept at class level, readable without a page.
  EXPECT_EQ(status->rowValues()[1], "home-2g");
  EXPECT_EQ(status->rowValues()[3], "203.0.113.7");
  EXPECT_EQ(RouterStatusVC::lastInternetAddress(), "203.0.113.7");
  // Laptop, television and the console the router holds inactive; the unwelcome device; the
  // printer (an address-server client that is also filtered) and the access list entry.
  EXPECT_EQ(status->connectionList().size(), 3u);
  EXPECT_EQ(status->suspectList().size(), 1u);
  EXPECT_EQ(status->blockedList().size(), 2u);
  EXPECT_GE(indexOf(status->connectionList(), "66:77:88:99:AA:BB"), 0);
  EXPECT_GE(indexOf(status->blockedList(), "00:11:22:33:44:55"), 0);
  EXPECT_TRUE(status->rebootButton()->isEnabled());

  auto client = openClient(1, "A4:5E:60:01:02:03");
  ASSERT_TRUE(client);
  EXPECT_EQ(client->records().size(), 2u);  // logged in lower case
  platform::ui::testing::Driver driver(window);
  // Section 1, row 0 of the client page is the block choice. Selecting it returns to the status
  // page, which holds the choice as unsaved until Apply or Cancel.
  driver.selectRow(client->table(), {1, 0});  // Block
  settle();
  ASSERT_EQ(top(), status);
  EXPECT_TRUE(status->isModified());
  EXPECT_TRUE(status->controlPanel()->isShow());
  // A rate refresh keeps the choice and its panel.
  driver.tap(status->uploadImage());
  ASSERT_TRUE(waitFor([&] { return hub->iProgressHUDStackCount() == 0; }));
  settle();
  EXPECT_TRUE(status->checkModifyAllSetting());
  EXPECT_TRUE(status->controlPanel()->isShow());

  // Button 0 of the panel is Cancel and button 1 Apply. Neither acts at once: a confirming alert
  // comes first, told apart by its tag.
  ASSERT_TRUE(driver.tap(status->controlPanel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(driver.alertTag(), RebootFormVC::kTagConfirmApply);
  tapAlert(1);
  // Both conditions are needed: the first shows that the router really restarted, exactly once,
  // the second that the page went on to its count-down.
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  // Each list keeps the router's entries, their states and its mode; only the laptop is added.
  const auto after = peer->state();
  // Keyed by address, so the check does not depend on the order in which the filter entries were
  // written.
  std::map<std::string, std::string> enable;
  for (const auto& e : after.macFilter) enable[e.mac] = e.enable;
  EXPECT_EQ(enable.size(), 3u);
  EXPECT_EQ(enable["A4:5E:60:01:02:03"], "1");
  EXPECT_EQ(enable["66:77:88:99:AA:BB"], "0");
  EXPECT_EQ(enable["00:11:22:33:44:55"], "1");
  EXPECT_EQ(after.macFilterEnable, "2");
  ASSERT_EQ(after.acl.size(), 2u);
  EXPECT_EQ(after.acl[0].mac, "C0:FF:EE:00:00:01");
  EXPECT_EQ(after.acl[1].mac, "A4:5E:60:01:02:03");
  EXPECT_EQ(after.aclMode, "1");
  // The count-down ends in a new load.
  const size_t pages = peer->pagesServed();
  // The page count was taken before the clock moves, so a higher count afterwards can only come
  // from the new load. 61 seconds takes the count-down past its end.
  advance(61);
  settle();
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  // The new load needs the tunnel again after the restart.
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return peer->pagesServed() > pages && hub->iProgressHUDStackCount() == 0; }));
  // Two entries were blocked before and the laptop joins them, which makes three. That the page is
  // no longer modified shows the choice now comes from the router, not from a pending edit.
  ASSERT_TRUE(waitFor([&] { return status->blockedList().size() == 3u; }));
  EXPECT_FALSE(status->isModified());
}

TEST_F(RouterTabletTest, CancelRestoresTheListsAndReenablesReboot) {
  startRouter();
  openStatus();
  // Kept to compare the whole list after Cancel, so a client that came back changed or in another
  // place would show up, not just a wrong count.
  const Value before = status->connectionList();
  auto client = openClient(1, "66:77:88:99:AA:BB");
  ASSERT_TRUE(client);
  // This client has no log records, unlike the laptop with its two, and its page must still open
  // and offer the choice.
  EXPECT_TRUE(client->records().empty());
  platform::ui::testing::Driver driver(window);
  driver.selectRow(client->table(), {1, 0});
  settle();
  ASSERT_TRUE(status->isModified());
  ASSERT_TRUE(driver.tap(status->controlPanel()->buttons().at(0)));  // Cancel
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(driver.alertTag(), RebootFormVC::kTagConfirmDiscard);
  tapAlert(1);
  settle();
  EXPECT_FALSE(status->isModified());
  EXPECT_FALSE(status->controlPanel()->isShow());
  EXPECT_EQ(status->connectionList(), before);
  EXPECT_TRUE(status->rebootButton()->isEnabled());
}

TEST_F(RouterTabletTest, TheTabletIsNeverOfferedToBlockItself) {
  startRouter();
  // The tablet's own address is given in lower case while the list has it in upper case, so the
  // match must ignore case. The block section then has no rows.
  hub->setNetworkInterfaceInfo(Value::array(
      {Value{{"NetworkInterfaceInfo_Ip", "192.168.0.23"}, {"NetworkInterfaceInfo_Mac", "a4:5e:60:01:02:03"}}}));
  openStatus();
  auto client = openClient(1, "A4:5E:60:01:02:03");
  ASSERT_TRUE(client);
  EXPECT_EQ(client->table()->numberOfRowsInSection(1), 0);
  // The refresh overlay hides at the latest after 10 s.
  client->refreshButtonClick();
  EXPECT_TRUE(client->isOverlayShown());
  peer.reset();  // nothing answers now
  // 9.9 s and then 0.2 s more make 10.1 s, one check on either side of the limit. With the router
  // gone no answer can end the overlay earlier.
  advance(9.9);
  EXPECT_TRUE(client->isOverlayShown());
  advance(0.2);
  EXPECT_FALSE(client->isOverlayShown());
}

TEST_F(RouterTabletTest, NoAnswerInAHundredSecondsAlerts) {
  startRouter();
  openStatus(false);  // the tunnel never comes up
  EXPECT_TRUE(status->isLoadTimerRunning());
  // 99 s leaves the timer running; 1.5 s more makes 100.5 s, just past the limit, when the timer
  // stops and the alert appears.
  advance(99);
  platform::ui::testing::Driver driver(window);
  EXPECT_TRUE(status->isLoadTimerRunning());
  advance(1.5);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(status->isLoadTimerRunning());
  EXPECT_TRUE(driver.hasAlert());
}

TEST_F(RouterTabletTest, ARefusedApplyAlertsAndKeepsPanelChoicesAndReboot) {
  startRouter();
  openStatus();
  auto client = openClient(1, "A4:5E:60:01:02:03");
  ASSERT_TRUE(client);
  platform::ui::testing::Driver driver(window);
  driver.selectRow(client->table(), {1, 0});  // Block
  settle();
  ASSERT_TRUE(status->isModified());
  // The controller is gone and this integrator has no tunnel worker to ask for another: refused.
  integrator->closeTunnel(kNo);
  ASSERT_TRUE(driver.tap(status->controlPanel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  // Confirms the Apply question; the alert checked further down is a second one, which carries the
  // refusal.
  tapAlert(1);
  settle();
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTER_APPLY_REFUSED"));
  EXPECT_TRUE(status->isModified());
  EXPECT_TRUE(status->rebootButton()->isEnabled());
  // Also once every slide ended, the panel stays with the choice.
  advance(2);
  EXPECT_TRUE(status->controlPanel()->isShow());
  // Checks that the panel is still attached to a view, not merely reported as shown.
  EXPECT_TRUE(status->controlPanel()->superview());
  EXPECT_EQ(peer->reboots(), 0u);
}

// The router itself refuses the choice (its filter form answered with an error page): one alert,
// the choice and its panel stay, the router holds its lists as before and did not restart; the
// second Apply, once the router takes forms again, goes through.
TEST_F(RouterTabletTest, ARouterRefusalKeepsTheChoiceAndASecondTryApplies) {
  startRouter();
  openStatus();
  const auto before = peer->state();
  auto client = openClient(1, "A4:5E:60:01:02:03");
  ASSERT_TRUE(client);
  platform::ui::testing::Driver driver(window);
  driver.selectRow(client->table(), {1, 0});  // Block
  settle();
  ASSERT_TRUE(status->isModified());
  // The fault covers one answer, so the first Apply fails and the second meets a router that takes
  // the form.
  peer->answerWith("/goform/form_wlan_acl", tessara::peers::RouterPeer::Fault::ErrorPage, 1);
  ASSERT_TRUE(driver.tap(status->controlPanel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  tapAlert(1);
  // Here the refusal comes back from the router, so the alert has to be waited for.
  ASSERT_TRUE(waitFor([&] { return driver.hasAlert(); }));
  settle();
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTER_APPLY_REFUSED"));
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_TRUE(status->isModified());
  EXPECT_TRUE(status->rebootButton()->isEnabled());
  advance(2);
  EXPECT_TRUE(status->controlPanel()->isShow());
  EXPECT_EQ(peer->reboots(), 0u);
  EXPECT_EQ(peer->state().acl.size(), before.acl.size());
  EXPECT_EQ(peer->state().aclMode, before.aclMode);
  // Dismisses the refusal first, so that the next alert answered is the question of the second
  // Apply.
  tapAlert(0);
  settle();
  ASSERT_TRUE(driver.tap(status->controlPanel()->buttons().at(1)));  // Apply again
  platform::RunLoop::main().runUntilIdle();
  tapAlert(1);
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  // Exactly one entry more: the failed try left nothing behind and the second did not add the
  // laptop twice.
  EXPECT_EQ(peer->state().acl.size(), before.acl.size() + 1);
}

TEST_F(RouterTabletTest, RebootWithoutChoicesRestartsTheRouterAlone) {
  startRouter();
  openStatus();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(status->rebootButton()));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), RouterStatusVC::kTagReboot);
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTER_APPLY_AND_REBOOT"));
  tapAlert(1);
  // The button is off as soon as the restart is confirmed, before the router has carried it out,
  // so a second restart can't be started meanwhile.
  EXPECT_FALSE(status->rebootButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  EXPECT_TRUE(peer->formsTo("/goform/form_macfilter").empty());
}

TEST_F(RouterTabletTest, RebootWithChoicesAsksAndRestartsWithoutFilingThem) {
  startRouter();
  openStatus();
  auto client = openClient(1, "A4:5E:60:01:02:03");
  ASSERT_TRUE(client);
  platform::ui::testing::Driver driver(window);
  driver.selectRow(client->table(), {1, 0});  // Block
  settle();
  ASSERT_TRUE(status->isModified());
  // Same alert tag as without choices, but another text, which tells the user that the choices
  // will not be applied. The empty form lists below prove that neither filter form was sent.
  status->runRebootRouter();
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), RouterStatusVC::kTagReboot);
  EXPECT_EQ(driver.alertMessage(), localizedString("ROUTER_NO_APPLY_AND_REBOOT"));
  tapAlert(1);
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  EXPECT_TRUE(peer->formsTo("/goform/form_macfilter").empty());
  EXPECT_TRUE(peer->formsTo("/goform/form_aclfilter").empty());
}

TEST_F(RouterTabletTest, AWaitingFirmwareIsOfferedOncePerDeviceAndUpgradeCoversThePage) {
  auto app = tessaraLiteAppDelegate::create();
  startRouter();
  // Builds a new page per call for the same device, marked as having a firmware waiting. The
  // tunnel is not brought up, so the offer does not depend on a read.
  auto open = [&] {
    status = std::make_shared<RouterStatusVC>();
    Value device = tabletDevice(Value::array({"2.4G", "5G"}));
    device["fw_uptodate"] = "0";
    status->setPageArguments(Value{{"InfoDict", device}});
    nav = std::make_shared<platform::ui::NavigationController>(status);
    window->setRootViewController(nav);
    platform::RunLoop::main().runUntilIdle();
  };
  open();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), RouterStatusVC::kTagFirmware);
  EXPECT_FALSE(status->upgradeOverlay());
  tapAlert(1);  // Upgrade
  ASSERT_TRUE(status->upgradeOverlay());
  EXPECT_TRUE(status->upgradeOverlay()->superview());
  // The same router opened again: no second offer.
  window->setRootViewController(nullptr);
  // Lets go of the old navigation controller before the second opening. As that one uses a new
  // page object, the memory of the offer must live outside the page.
  nav.reset();
  open();
  EXPECT_FALSE(driver.hasAlert());
}

TEST_F(RouterTabletTest, NotUpgradingReadsTheRouter) {
  auto app = tessaraLiteAppDelegate::create();
  startRouter();
  status = std::make_shared<RouterStatusVC>();
  Value device = tabletDevice(Value::array({"2.4G", "5G"}));
  device["fw_uptodate"] = "0";
  status->setPageArguments(Value{{"InfoDict", device}});
  nav = std::make_shared<platform::ui::NavigationController>(status);
  window->setRootViewController(nav);
  platform::RunLoop::main().runUntilIdle();
  // Declining lets the normal read go ahead: once the tunnel is up the rows fill, and no upgrade
  // overlay is made.
  tapAlert(0);  // not now
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return !status->rowValues().empty() && !status->rowValues()[0].empty(); }));
  EXPECT_FALSE(status->upgradeOverlay());
}

TEST_F(RouterTabletTest, ARouterEventAlertsRetryReadsAfterTwoSecondsAndCancelAsksForTheEmptyContent) {
  startRouter();
  openStatus();
  platform::ui::testing::Driver driver(window);
  bool emptyContent = false;
  // Its address serves as the observer's identity, for adding and for removing. The removal at the
  // end matters because the callback refers to a local variable, while the notification centre is
  // shared and outlives the test.
  int anchor = 0;
  NotificationCenterHandler::sharedInstance().addObserver(&anchor, "R_NeedShowEmptyContent", nullptr,
                                                          [&](const platform::Notification&) { emptyContent = true; });
  RouterResponseData event;
  event.event = 0x104;
  event.data = Value{{"TSI Event", 0x404}, {"TSI Error Code", 3}};
  status->onRouterDidReceiveData(event);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), RouterStatusVC::kTagEventAlert);
  tapAlert(1);  // Retry
  EXPECT_FALSE(status->rebootButton()->isEnabled());
  // 1.9 s is still short of the two-second delay and 0.2 s more passes it, so the load timer must
  // start between the two checks. Until the read is in, the reboot button stays off.
  advance(1.9);
  EXPECT_FALSE(status->isLoadTimerRunning());
  advance(0.2);
  EXPECT_TRUE(status->isLoadTimerRunning());
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return !status->isLoadTimerRunning(); }));  // the read came in again
  settle();
  EXPECT_TRUE(status->rebootButton()->isEnabled());
  // The same event raised again must bring a new alert, this time answered with Cancel, which
  // posts the notification observed above.
  status->onRouterDidReceiveData(event);
  ASSERT_TRUE(driver.hasAlert());
  tapAlert(0);  // Cancel
  EXPECT_TRUE(emptyContent);
  NotificationCenterHandler::sharedInstance().removeObserver(&anchor, "R_NeedShowEmptyContent");
}

TEST_F(RouterTabletTest, JumpToListPopsThePage) {
  startRouter();
  openStatus();
  auto root = std::make_shared<platform::ui::ViewController>();
  // Puts a plain page beneath the status page, which was the root until now, so that the pop has
  // somewhere to go.
  nav->setViewControllers({root, status}, false);
  settle();
  NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
  settle();
  EXPECT_EQ(top(), root);
}

}  // namespace
