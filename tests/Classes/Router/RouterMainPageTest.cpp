// The phone router main page against the simulated router: the rows and their details by the
// router's features, the rates, the Wi-Fi picture, apply with its count-down, reboot, reset and
// discard, the refused apply, and the hub's connection alerts.
#include <gtest/gtest.h>

#include "RouterPhoneFixture.h"

using platform::Value;
using platform::localizedString;

namespace {

// Fills only the two radio groups. The other groups stay as a new routerDataPool has them, so a
// test adds just the group it checks before it delivers the pool.
std::shared_ptr<routerDataPool> poolWith(const Value& lan, const Value& lan5g) {
  auto p = std::make_shared<routerDataPool>();
  p->lanDictionary = lan;
  p->lan5gDictionary = lan5g;
  return p;
}

// Calls the page's receive callback directly with event 0x100, so a test can show a hand-made pool
// without a simulated router or a tunnel. The page gets the same shared pointer, not a copy, so a
// test may go on changing the pool after the delivery.
void deliver(CloudGateViewController& page, const std::shared_ptr<routerDataPool>& pool, int64_t conn = 1) {
  RouterResponseData r;
  r.event = 0x100;
  r.data = pool;
  r.connType = conn;
  page.onRouterDidReceiveData(r);
}

using platform::L;

// One feature list with the rows it must produce. lanDetail is compared only when the LAN row is
// the last title, which is why the "Internet only" case leaves it empty.
struct RowsCase {
  const char* name;
  Value features;
  // The case list gives these two in this order, 5 GHz first. Each decides only whether its
  // radio's dictionary carries f_ssid.
  bool with5gSsid, with24Ssid;
  std::vector<std::string> titles;
  std::string lanDetail;
};

// The clients and mail rows stand in each case. "Internet" adds its own row, and the LAN row is
// missing only when "Internet" is the single feature: with an empty list it is still there.
TEST_F(RouterPhoneTest, FeaturesChooseTheRowsAndTheLanDetail) {
  const std::string ssid = L("ROUTERNEWSETTINGVC_CELL_SSID");
  const std::string clients = L("ROUTERDEVICEVC_CONNECTED_DEVICE"), mail = L("ROUTERDEVICEVC_EMAIL_NOTIFICATION"),
                    net = L("ROUTERDEVICEVC_INTERNET"), lan = L("ROUTERDEVICEVC_LAN");
  // "5G" in the list gives both names a band prefix and adds the 5GHz line, even when "2.4G" is
  // not listed. A missing name leaves its label ending at the colon. With no feature at all the
  // detail is the address, a line break and one space.
  const RowsCase cases[] = {
      {"Internet+Basic", Value::array({"Internet", "Basic", "2.4G"}), false, true, {clients, mail, net, lan},
       "10.0.0.1\n" + ssid + ": home"},
      {"Internet only", Value::array({"Internet"}), false, true, {clients, mail, net}, ""},
      {"2.4G with SSID", Value::array({"2.4G"}), false, true, {clients, mail, lan}, "10.0.0.1\n" + ssid + ": home"},
      {"2.4G without SSID", Value::array({"2.4G"}), false, false, {clients, mail, lan}, "192.168.0.1\n" + ssid + ":"},
      {"5G with its SSID", Value::array({"2.4G", "5G"}), true, true, {clients, mail, lan},
       "10.0.0.1\n2.4GHz " + ssid + ": home\n5GHz " + ssid + ": home-5"},
      {"5G without its SSID", Value::array({"5G"}), false, true, {clients, mail, lan},
       "10.0.0.1\n2.4GHz " + ssid + ": home\n5GHz " + ssid + ":"},
      {"none", Value::array(), false, true, {clients, mail, lan}, "10.0.0.1\n "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The features are handed over when the page opens, so each case has to open it again.
    openGate(c.features, false);
    Value lan24{{"router_ip", "10.0.0.1"}};
    if (c.with24Ssid) lan24["f_ssid"] = "home";
    deliver(*gate, poolWith(lan24, c.with5gSsid ? Value{{"f_ssid", "home-5"}} : Value::object()));
    // A wrong count ends the test here, before the loop below asks the page for rows it may not
    // have.
    ASSERT_EQ(gate->rowCount(), static_cast<int64_t>(c.titles.size()));
    for (size_t r = 0; r < c.titles.size(); ++r) EXPECT_EQ(gate->rowTitle(static_cast<int64_t>(r)), c.titles[r]);
    // Where the LAN row exists it comes last, so rowCount() - 1 finds it whether or not the
    // Internet row stands before it.
    if (c.titles.back() == lan) {
      EXPECT_EQ(gate->rowDetail(gate->rowCount() - 1), c.lanDetail);
    }
    // The table must report the same count as the page, since the checks above ask the page
    // directly and would not notice a difference.
    EXPECT_EQ(gate->table()->numberOfRowsInSection(0), gate->rowCount());
  }
}

TEST_F(RouterPhoneTest, ClientsCountOnlyTheAddressServersAndInternetShowsItsAddress) {
  openGate(Value::array({"Internet", "Basic"}), false);
  auto pool = poolWith(Value::object(), Value::object());
  // Five entries with the groups 1, 2, 4, 1 and 3 must give a count of 2, which matches the two in
  // group 1. Counting each entry would give 5 and fail.
  pool->connDictionary = Value::array({Value{{"mac", "a"}, {"group", 1}}, Value{{"mac", "b"}, {"group", 2}},
                                       Value{{"mac", "c"}, {"group", 4}}, Value{{"mac", "d"}, {"group", 1}},
                                       Value{{"mac", "e"}, {"group", 3}}});
  pool->netDictionary = Value{{"Ip_address", "203.0.113.9"}, {"server_allow_wan_http", "true"}};
  deliver(*gate, pool);
  EXPECT_EQ(gate->rowDetail(0), "2 " + L("ROUTERDEVICEVC_CELL_DEVICES"));
  EXPECT_EQ(gate->rowDetail(2), "203.0.113.9\n" + L("ROUTERDEVICEVC_REMOTE_WEB_ACCESS") + " " + L("STAUTS_ON"));
  // The pool is changed after the delivery and not delivered again, so rowDetail has to read the
  // shared pool each time it is asked. Without Ip_address the address goes together with its line
  // break, and the detail is the web access text alone.
  pool->netDictionary = Value{{"server_allow_wan_http", "false"}};
  EXPECT_EQ(gate->rowDetail(2), L("ROUTERDEVICEVC_REMOTE_WEB_ACCESS") + " " + L("STATUS_OFF"));
}

// What the router reports about its mail account and options, with the change that may be waiting
// on the page, and whether the row must then say on.
struct MailCase {
  const char* name;
  Value email;
  Value noti;
  // Null puts no entry in the pool. That differs from an entry whose options are all "0", which is
  // a waiting change that turns the row off.
  Value waiting;  // a "logopt" entry, or null
  bool on;
};

// On needs both a usable sender and at least one option at "1". A sender that is missing, empty or
// the literal text "(null)" does not count. A waiting logopt entry takes the place of the router's
// options: with "none" from the router and "all" waiting, the row says on.
TEST_F(RouterPhoneTest, MailNotificationIsOnWithASenderAndAnOption) {
  // Only log_userloginfo is "1" here, so the "on" cases also show that a single option is enough.
  const Value all{{"log_userloginfo", "1"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "0"}};
  const Value none{{"log_userloginfo", "0"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "0"}};
  const Value from{{"email_from_email_addr", "me@example.com"}};
  const MailCase cases[] = {
      {"sender and option", from, all, Value(), true},
      {"no option", from, none, Value(), false},
      {"(null) sender", Value{{"email_from_email_addr", "(null)"}}, all, Value(), false},
      {"empty sender", Value{{"email_from_email_addr", ""}}, all, Value(), false},
      {"no sender key", Value::object(), all, Value(), false},
      {"waiting logopt turns it on", from, none, all, true},
      {"waiting logopt turns it off", from, all, none, false},
  };
  openGate(Value::array({"2.4G"}), false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The page stays open for the whole loop, so each case needs its own pool. A logopt entry left
    // from the case before would otherwise decide this one.
    auto pool = poolWith(Value::object(), Value::object());
    pool->emailDictionary = c.email;
    pool->notiDictionary = c.noti;
    if (!c.waiting.is_null()) pool->postCGIDictionary["logopt"] = c.waiting;
    deliver(*gate, pool);
    EXPECT_EQ(gate->rowDetail(1),
              L("ROUTERDEVICEVC_CELL_EMAIL_NOTIFICATION") + " " + L(c.on ? "STAUTS_ON" : "STATUS_OFF"));
  }
}

// Three deliveries in a row to the same page: both radios off gives the dead picture, 5 GHz on
// gives the alive one, and both off again must not bring the dead one back. The order matters,
// because the first and third deliveries carry the same values and differ only in what the page
// saw before.
TEST_F(RouterPhoneTest, TheWifiPictureStaysAliveOnceARadioWasSeenOn) {
  openGate(Value::array({"2.4G", "5G"}), false);
  // Gives an empty name while no image is set, so a missing picture fails the comparison instead
  // of dereferencing null.
  auto named = [&] { return gate->wifiImage()->image() ? gate->wifiImage()->image()->name() : std::string(); };
  deliver(*gate, poolWith(Value{{"f_enable", "0"}}, Value{{"f_enable", "0"}}));
  EXPECT_EQ(named(), "routermenu_status_dead");
  deliver(*gate, poolWith(Value{{"f_enable", "0"}}, Value{{"f_enable", "1"}}));
  EXPECT_EQ(named(), "routermenu_status_alive");
  // With only the 5 GHz radio reported on, the mask is exactly 2: its second-lowest bit alone is
  // set.
  EXPECT_EQ(gate->wifiMask(), 2u);
  deliver(*gate, poolWith(Value{{"f_enable", "0"}}, Value{{"f_enable", "0"}}));
  EXPECT_EQ(named(), "routermenu_status_alive");
}

TEST_F(RouterPhoneTest, TheReadFillsThePageAndEnablesItsButtons) {
  startRouter();
  openGate(Value::array({"Basic", "2.4G", "5G", "Internet"}), false);
  // The page opens before the tunnel is up, so nothing has been read yet. This has to be checked
  // before tunnelUp(), which lets the read through that enables both buttons.
  EXPECT_FALSE(gate->backButton()->isEnabled());
  EXPECT_FALSE(gate->rebootButton()->isEnabled());
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return gate->pool() != nullptr; }));
  settle();
  // The page holds the handler's own pool, not a copy, so what is filed through gate->pool() is
  // also in the handler's data.
  EXPECT_EQ(gate->pool(), handler->routerData());
  EXPECT_TRUE(gate->backButton()->isEnabled());
  EXPECT_TRUE(gate->rebootButton()->isEnabled());
  EXPECT_EQ(gate->rowCount(), 4);
  EXPECT_EQ(gate->rowDetail(0), "2 " + L("ROUTERDEVICEVC_CELL_DEVICES"));
  EXPECT_EQ(gate->uploadText(), "5.3 kbps");
  EXPECT_EQ(gate->wifiImage()->image()->name(), "routermenu_status_alive");
  EXPECT_NE(gate->rowDetail(3).find("home-5g"), std::string::npos);
  // The progress of the read must be gone again once the page is filled.
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  // A tap on the rates reads them again into the same pool.
  auto state = peer->state();
  // The expected text fits 200000 * 8 / 1024 / 1024 = 1.53, shown as "1.5 mbps". Dividing by 1000
  // twice would give 1.6.
  state.internet["up_value"] = "200000";
  // state is a copy of the router's state, so the new rate reaches the router only through this
  // call.
  peer->setState(state);
  // Kept from before the tap, because a rate refresh must fill the pool the page already has. A
  // reconnect, tested further down, must replace it.
  const auto pool = gate->pool();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->ratesButton()));
  ASSERT_TRUE(waitFor([&] { return gate->uploadText() == "1.5 mbps"; }));
  EXPECT_EQ(gate->pool(), pool);
}

TEST_F(RouterPhoneTest, BackIsEnabledAfter25SecondsWhenTheReadHangs) {
  startRouter();
  openGate(Value::array({"2.4G"}), false);  // no tunnel: nothing answers
  // The steps add up to exactly 25.0 s, so the button has to be off at 24.9 and on one tenth
  // later. The 15.5 s after that bring the total to 40.5, just past the hub's time-out.
  advance(24.9);
  EXPECT_FALSE(gate->backButton()->isEnabled());
  advance(0.1);
  EXPECT_TRUE(gate->backButton()->isEnabled());
  // 40 s of silence: the hub's time-out answers 263 and shows its alert, whose button leaves.
  advance(15.5);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2324);
  // No data ever came, so the page has no pool while the alert is up. Code that runs then must
  // expect a null pool().
  EXPECT_FALSE(gate->pool());
  driver.answerAlert("UI_BTN_OK");
  settle();
  EXPECT_EQ(top(), list);
}

// Follows one apply from the entries to the list: the panel appears, its second button asks, yes
// sends the forms, the router restarts, the count-down runs and the page leaves. The checks
// between the steps fix when the entries may be dropped: not at the yes, but once the router has
// answered.
TEST_F(RouterPhoneTest, ApplySendsEachGroupAndRestartsUnderACountDown) {
  startRouter();
  openGate();
  auto pool = gate->pool();
  // This entry must reach form_wireless_5g alone, and its f_enable "0" must end as Wireless_sta
  // "0" in the router. No "wireless" entry is filed, so form_wireless must get nothing.
  pool->postCGIDictionary["wireless_5g"] =
      Value{{"settingsChanged", "1"}, {"f_enable", "0"}, {"f_auto_channel", "0"}, {"f_ssid", "home-5g"},
            {"f_authentication", "6"}, {"f_cipher", "3"}, {"f_wpa_psk", "key-5g-secret"}, {"f_wpa_psk_type", "2"}};
  pool->postCGIDictionary["logopt"] = Value{{"settingsChanged", "1"}, {"log_enable", "1"}};
  // The entries went straight into the pool, so the page is made to look at them as it does when
  // it appears again. That brings up the panel.
  gate->viewWillAppear(false);
  settle();
  ASSERT_TRUE(gate->panel()->isShow());
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTitle(), L("ROUTER_REBOOT"));
  // Taken before the yes, so the comparison below covers the whole time from the answer into the
  // count-down.
  const size_t pagesBefore = peer->pagesServed();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  // Until the router answered, the changes are the user's and a progress shows.
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  // Both entries have to outlive the sending, since a refusal must leave them for another try.
  EXPECT_EQ(pool->postCGIDictionary.size(), 2u);
  EXPECT_FALSE(gate->backButton()->isEnabled());
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  EXPECT_TRUE(pool->postCGIDictionary.empty());
  EXPECT_EQ(peer->formsTo("/goform/form_wireless_5g").size(), 1u);
  EXPECT_EQ(peer->formsTo("/goform/form_wireless").size(), 0u);
  EXPECT_EQ(peer->state().wireless5g.value("Wireless_sta", ""), "0");
  // The router's restart drops its connection: that answer neither ends the count-down nor reads.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(top(), gate);
  EXPECT_EQ(peer->pagesServed(), pagesBefore);
  // The page is still on top after 80 s and gone after 91 s, so the count-down ends between the
  // two.
  advance(80);
  EXPECT_EQ(top(), gate);
  advance(11);
  settle();
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(top(), list);
  EXPECT_EQ(nav->viewControllers().size(), 1u);  // back at the list once
}

// A plain restart also goes through form_apply, so the test cannot ask for no forms at all. It
// checks that no settings form was among those sent.
TEST_F(RouterPhoneTest, RebootAloneRestartsWithNothingToApply) {
  startRouter();
  openGate();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->rebootButton()));
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTitle(), L("ROUTER_APPLY_AND_REBOOT"));
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
  for (const auto& f : peer->forms())  // the login and the restart only
    EXPECT_TRUE(f.path == "/goform/form_login" || f.path == "/goform/form_apply") << f.path;
}

// The reboot button discards what is waiting and the panel's second button sends it. The separate
// tag 2362 marks the question that covers this loss.
TEST_F(RouterPhoneTest, RebootWithWaitingEntriesDropsThemFirst) {
  startRouter();
  openGate();
  gate->pool()->postCGIDictionary["wireless"] = Value{{"settingsChanged", "1"}, {"f_enable", "0"}};
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->rebootButton()));
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2362);
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1; }));
  EXPECT_TRUE(peer->formsTo("/goform/form_wireless").empty());
  EXPECT_TRUE(gate->pool()->postCGIDictionary.empty());
}

// Suspects in the pool's own group are named by the restart question; yes drops waiting entries
// and restarts the router as the plain question does.
class RouterSuspectRebootTest : public RouterPhoneTest {
 protected:
  // entries decides whether a "wireless" change waits beside the suspect; tag and message are
  // those of the question expected for it. Both cases must end alike: one restart, no wireless
  // form and nothing waiting. The last two checks tell something only when entries is true.
  void check(bool entries, int64_t tag, const char* message) {
    startRouter();
    openGate();
    gate->pool()->suspectDictionary = Value::array({Value{{"mac", "DE:AD:00:00:00:01"}, {"group", 4}}});
    if (entries) gate->pool()->postCGIDictionary["wireless"] = Value{{"settingsChanged", "1"}, {"f_enable", "0"}};
    platform::ui::testing::Driver driver(window);
    ASSERT_TRUE(driver.tap(gate->rebootButton()));
    ASSERT_TRUE(driver.hasAlert());
    EXPECT_EQ(driver.alertTag(), tag);
    EXPECT_EQ(driver.alertMessage(), L(message));
    ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
    ASSERT_TRUE(waitFor([&] { return peer->reboots() == 1 && hub->isCountDownProgressHUDShowing(); }));
    EXPECT_TRUE(peer->formsTo("/goform/form_wireless").empty());
    EXPECT_TRUE(gate->pool()->postCGIDictionary.empty());
  }
};

TEST_F(RouterSuspectRebootTest, SuspectsWithoutEntries) {
  check(false, CloudGateViewController::kTagSuspects, "ROUTER_APPLY_SUSPECT");
}

TEST_F(RouterSuspectRebootTest, SuspectsWithWaitingEntries) {
  check(true, CloudGateViewController::kTagSuspectsWithEntries, "ROUTER_NO_APPLY_SUSPECT");
}

// Checks that no changes nothing: the router is not restarted, no count-down starts and the
// waiting entry is still there to be applied.
TEST_F(RouterPhoneTest, AnsweringNoToTheSuspectQuestionKeepsTheEntries) {
  startRouter();
  openGate();
  gate->pool()->suspectDictionary = Value::array({Value{{"mac", "DE:AD:00:00:00:01"}}});
  gate->pool()->postCGIDictionary["wireless"] = Value{{"settingsChanged", "1"}, {"f_enable", "0"}};
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->rebootButton()));
  ASSERT_TRUE(driver.answerAlert("UI_BTN_NO"));
  settle();
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(peer->reboots(), 0u);
  EXPECT_TRUE(gate->pool()->postCGIDictionary.contains("wireless"));
}

// The refresh before the reset is the point. Its answer carries the pool with the edit in it, so a
// page that took each answer as the router's own values would put "edited" back. Reset must return
// to what the router really reported.
TEST_F(RouterPhoneTest, ResetAfterARateRefreshShowsTheRoutersValues) {
  startRouter();
  openGate();
  auto pool = gate->pool();
  // An edit leaves traces in several places, all set by hand here: the group's dictionary, the
  // waiting entry and a client's new_block. Reset has to undo each of these.
  pool->lanDictionary["f_ssid"] = "edited";
  pool->lanDictionary["changeflag"] = "NO";
  pool->postCGIDictionary["wireless"] = Value{{"f_ssid", "edited"}};
  pool->connDictionary[0]["new_block"] = "1";
  // A rate refresh answers with the same pool, the edit still in it.
  gate->getDownload();
  // The reset must come after the refresh was answered, so the test first waits for the progress
  // to go.
  ASSERT_TRUE(waitFor([&] { return hub->iProgressHUDStackCount() == 0; }));
  settle();
  gate->viewWillAppear(false);
  settle();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(0)));  // Reset
  // Back with waiting entries asks under this same tag. Here the yes must keep the page open,
  // where after Back it leaves.
  ASSERT_EQ(driver.alertTag(), 2360);
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  settle();
  EXPECT_EQ(gate->pool(), pool);
  EXPECT_EQ(pool->lanDictionary.value("f_ssid", ""), "home-2g");
  // The two defaults differ, "" against "x", so the check cannot pass just because both keys are
  // missing.
  EXPECT_EQ(pool->connDictionary[0].value("new_block", ""), pool->connDictionary[0].value("ori_block", "x"));
  EXPECT_TRUE(pool->postCGIDictionary.empty());
  EXPECT_EQ(top(), gate);
  EXPECT_FALSE(gate->panel()->isShow());
}

TEST_F(RouterPhoneTest, BackWithWaitingEntriesAsksAndFilesNothing) {
  startRouter();
  openGate();
  gate->pool()->postCGIDictionary["wireless"] = Value{{"f_ssid", "edited"}};
  platform::ui::testing::Driver driver(window);
  back();
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2360);
  ASSERT_TRUE(driver.answerAlert("UI_BTN_NO"));
  settle();
  EXPECT_EQ(top(), gate);
  back();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  settle();
  EXPECT_EQ(top(), list);
  // The condition never holds, so the loop runs for the whole 200 ms. A form sent by mistake gets
  // that time to arrive before the forms are counted.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(peer->forms().size(), 1u);  // the login alone
  EXPECT_EQ(peer->forms().at(0).path, "/goform/form_login");
  EXPECT_FALSE(hub->routerDelegate());  // the page closed the router on leaving
}

TEST_F(RouterPhoneTest, ARefusedApplyAlertsKeepsTheEntriesAndEnablesBack) {
  startRouter();
  openGate();
  // The controller is gone and no tunnel can be asked for it (this integrator has no tunnel
  // worker): the apply is refused at once.
  integrator->closeTunnel(kNo);
  gate->pool()->postCGIDictionary["wireless"] = Value{{"settingsChanged", "1"}, {"f_enable", "0"}};
  gate->viewWillAppear(false);
  settle();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  settle();
  // After the refusal the page must stand as it did before the question, with the entry waiting
  // and Back enabled, so the user can try again or leave.
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertMessage(), L("ROUTER_APPLY_REFUSED"));
  EXPECT_TRUE(gate->backButton()->isEnabled());
  EXPECT_EQ(gate->pool()->postCGIDictionary.size(), 1u);
  EXPECT_EQ(peer->reboots(), 0u);
  // The panel that slid out for the question is back, also once every slide ended.
  advance(2);
  EXPECT_TRUE(gate->panel()->isShow());
  // isShow() alone would not notice a panel whose view was taken off at the end of a slide, so its
  // place in the view tree is checked too.
  EXPECT_TRUE(gate->panel()->superview());
}

TEST_F(RouterPhoneTest, ReconnectReadsIntoANewPoolAndListLeaves) {
  startRouter();
  openGate();
  // Holding the first pool keeps it alive, so a new pool cannot get the same address and the
  // pointer comparison below is reliable.
  const auto first = gate->pool();
  first->postCGIDictionary["wireless"] = Value{{"f_ssid", "x"}};
  NotificationCenterHandler::sharedInstance().postNotificationName("reconnect");
  // The page can be without a pool while it reads, so null must not pass for the new one.
  ASSERT_TRUE(waitFor([&] { return gate->pool() && gate->pool() != first; }));
  EXPECT_TRUE(gate->pool()->postCGIDictionary.empty());
  NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
  settle();
  EXPECT_EQ(top(), list);
}

TEST_F(RouterPhoneTest, ATunnelTimeOutOffersReconnectAndTooManyConnectionsLeaves) {
  startRouter();
  openGate(Value::array({"2.4G"}), false);
  // The tunnel worker's time-out, past the handler's repeats: tag 2322, whose second button reads again.
  for (int i = 0; i < RouterHanlder::kMaxRetries; ++i) {
    integrator->onGetTunnelState(kNo, -1, 3, {}, 3, 0);
    advance(10);
  }
  // The loop used up kMaxRetries repeats with 10 s after each. Only this further time-out may
  // reach the user as an alert.
  integrator->onGetTunnelState(kNo, -1, 3, {}, 3, 0);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.hasAlert());
  ASSERT_EQ(driver.alertTag(), 2322);
  ASSERT_TRUE(driver.answerAlert("UI_BTN_RECONNECT"));
  // The reconnect needs a tunnel again, so it is brought up after the answer; only then can a pool
  // arrive.
  tunnelUp();
  ASSERT_TRUE(waitFor([&] { return gate->pool() != nullptr; }));
  // Too many connections (tag 2323) has only the way back to the list.
  hub->setCurrExecuteCommand(TessaraGlobalHandler::kCommandRouterConfiguration);
  handler->onTSIRouter(kNo, 0x204, "0.70_4", 1, std::any(Value{{"query_type", 0x100}}));
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2323);
  driver.answerAlert("UI_BTN_LIST");
  settle();
  EXPECT_EQ(top(), list);
}

// The router refuses the change (its form answered with an error page): one alert, the change is
// still waiting on the page with its panel, the router holds what it held and did not restart.
// Once the router takes forms again, a second Apply goes through.
TEST_F(RouterPhoneTest, ARouterRefusalKeepsTheChangesAndASecondTryApplies) {
  startRouter();
  openGate();
  // A copy from before the apply, to show later that the refused form changed nothing in the
  // router.
  const auto before = peer->state();
  auto pool = gate->pool();
  pool->postCGIDictionary["logopt"] =
      Value{{"log_userloginfo", "0"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "1"}};
  // The final 1 limits the fault to one answer, so the second Apply goes through without any
  // further change to the router.
  peer->answerWith("/goform/form_tessara_log_opt", tessara::peers::RouterPeer::Fault::ErrorPage, 1);
  gate->viewWillAppear(false);
  settle();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));  // Apply
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return driver.hasAlert(); }));
  // The wait ends as soon as the alert shows. The rest of the refusal, such as taking down the
  // progress, must be finished before it is checked.
  settle();
  EXPECT_EQ(driver.alertMessage(), L("ROUTER_APPLY_REFUSED"));
  EXPECT_FALSE(hub->isCountDownProgressHUDShowing());
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_FALSE(gate->isApplying());
  EXPECT_TRUE(gate->backButton()->isEnabled());
  EXPECT_EQ(top(), gate);
  ASSERT_EQ(pool->postCGIDictionary.size(), 1u);
  EXPECT_TRUE(gate->panel()->isShow());
  EXPECT_EQ(peer->reboots(), 0u);
  EXPECT_EQ(peer->state().logopt, before.logopt);
  driver.answerAlert("UI_BTN_OK");
  settle();
  // The router takes it now.
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return hub->isCountDownProgressHUDShowing(); }));
  EXPECT_EQ(peer->reboots(), 1u);
  EXPECT_EQ(peer->state().logopt.value("config.log_fwupgrade", ""), "1");
  EXPECT_TRUE(pool->postCGIDictionary.empty());
}

// A router that never answers the apply: the request's time-out ends it as a refusal.
TEST_F(RouterPhoneTest, AnApplyNeverAnsweredEndsInTheRefusalAlert) {
  startRouter();
  openGate();
  gate->pool()->postCGIDictionary["net"] = Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8081"}};
  peer->answerWith("/goform/form_admin", tessara::peers::RouterPeer::Fault::Silent);
  gate->viewWillAppear(false);
  settle();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  // The request must have reached the router before the clock moves, or the 9.5 s would not be
  // measured against its time-out.
  ASSERT_TRUE(waitFor([&] { return peer->http().requestCount("/goform/form_admin") == 1; }));
  advance(9.5);
  EXPECT_FALSE(driver.hasAlert());
  ASSERT_TRUE(waitFor([&] { return driver.hasAlert(); }));
  EXPECT_EQ(driver.alertMessage(), L("ROUTER_APPLY_REFUSED"));
  EXPECT_EQ(gate->pool()->postCGIDictionary.size(), 1u);
  EXPECT_EQ(peer->reboots(), 0u);
  // The router still holds 8080 and not the filed 8081, so the entry kept on the page is still a
  // real difference.
  EXPECT_EQ(peer->state().adminWanPort, "8080");
}

// Opening and closing the router page many times leaves nothing behind that stops the next
// visit's apply: every visit closes its way to the router, and the last one applies.
TEST_F(RouterPhoneTest, ManyVisitsThenApplyTakesTheChanges) {
  startRouter();
  for (int visit = 0; visit < 13; ++visit) {
    SCOPED_TRACE(visit);
    openGate();
    // Each visit must complete its read. A way to the router left open by an earlier visit could
    // show here already, before the last apply.
    ASSERT_TRUE(gate->pool());
    back();
    ASSERT_EQ(top(), list);
    EXPECT_FALSE(router->deviceObject);  // the page closed the router
  }
  openGate();
  gate->pool()->postCGIDictionary["net"] = Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8081"}};
  gate->viewWillAppear(false);
  settle();
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.tap(gate->panel()->buttons().at(1)));
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(driver.answerAlert("UI_BTN_YES"));
  ASSERT_TRUE(waitFor([&] { return hub->isCountDownProgressHUDShowing(); }));
  EXPECT_FALSE(driver.hasAlert());
  EXPECT_EQ(peer->reboots(), 1u);
  EXPECT_EQ(peer->state().adminWanPort, "8081");
  // Exactly one form: the earlier visits must not add a second sending of the same change.
  EXPECT_EQ(peer->formsTo("/goform/form_admin").size(), 1u);
}

}  // namespace
