// The router controller end to end against the simulated router over real sockets: sign-in and its
// 10 s reuse, page reads, forms that arrive holding exactly the values given, apply with reboot,
// the e-mail test, and every failure ending in an event. Timers run on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RouterFixture.h"
#include "peers/router/RouterPeer.h"

using namespace std::chrono_literals;
using platform::Value;
using tessara::peers::HttpPeer;
using tessara::peers::RouterPeer;
using tessara::peers::router::fieldOf;
using tessara::peers::router::FormFields;

namespace {

RouterPeer::Options localRouter() {
  RouterPeer::Options o;
  o.bindAddress = "127.0.0.2";  // a router on the local network (127.0.0.1 is a relay tunnel's end)
  return o;
}

class RouterControllerTest : public VirtualClockTest {
 protected:
  std::shared_ptr<RouterRecorder> rec = std::make_shared<RouterRecorder>();

  std::shared_ptr<tessaraRouterController> make(RouterPeer& peer) {
    auto c = tessaraRouterController::initWithDelegate(rec, peer.connInfo(), peer.config());
    EXPECT_TRUE(c);
    return c;
  }
  bool gotData(int64_t id, size_t n = 1) {
    return waitFor([&] { return rec->dataCount(id) >= n; });
  }
  size_t eventsOf(int64_t event) const {
    size_t n = 0;
    for (const auto& e : rec->events) n += e.event == event;
    return n;
  }
};

// How many times a field name occurs: an injected field would show up twice.
size_t occurrences(const FormFields& f, const std::string& name) {
  size_t n = 0;
  for (const auto& [k, v] : f) n += k == name;
  return n;
}

}  // namespace

TEST_F(RouterControllerTest, OneLoginServesQueuedPagesAndIsReportedOnce) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  c->getConfig(FUNC_ID_WIRELESS);
  c->getConfig(FUNC_ID_WIRELESS_5G);
  c->getConfig(FUNC_ID_WIRELESS);  // already waiting: asked for once
  EXPECT_EQ(c->controllerState(), tessaraRouterController::kStateLoginPosted);
  ASSERT_TRUE(gotData(FUNC_ID_WIRELESS) && gotData(FUNC_ID_WIRELESS_5G));
  EXPECT_EQ(peer.loginsAccepted(), 1u);
  EXPECT_EQ(peer.http().requestCount("/tessara/get_Wireless.asp"), 1u);
  EXPECT_EQ(rec->last(FUNC_ID_WIRELESS)->at("f_ssid"), "home-2g");
  EXPECT_EQ(rec->last(FUNC_ID_WIRELESS)->at("f_wpa_psk"), "key-2g-secret");  // displaypass=1 on a local path
  EXPECT_EQ(rec->last(FUNC_ID_WIRELESS)->at("lanip"), "127.0.0.2");
  EXPECT_EQ(rec->last(FUNC_ID_WIRELESS_5G)->at("f_ssid"), "home-5g");
  EXPECT_EQ(rec->events, (std::vector<RouterEvent>{{1, FUNC_ID_LOGIN, 0, 0}}));

  // A second login later (after the reuse window) is not reported again.
  loop().advance(11s);
  c->getConfig(FUNC_ID_NETWORK);
  ASSERT_TRUE(gotData(FUNC_ID_NETWORK));
  EXPECT_EQ(peer.loginsAccepted(), 2u);
  EXPECT_EQ(rec->events.size(), 1u);
}

TEST_F(RouterControllerTest, ALoginIsReusedForTenSeconds) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  c->getConfig(FUNC_ID_NETWORK);
  ASSERT_TRUE(gotData(FUNC_ID_NETWORK));
  loop().advance(9s);
  c->getConfig(FUNC_ID_INTERNET);
  ASSERT_TRUE(gotData(FUNC_ID_INTERNET));
  EXPECT_EQ(peer.loginsAccepted(), 1u);
  EXPECT_EQ(rec->last(FUNC_ID_INTERNET)->at("wan_ip"), "203.0.113.7");
  loop().advance(2s);  // 11 s after the login
  c->getConfig(FUNC_ID_INTERNET);
  ASSERT_TRUE(gotData(FUNC_ID_INTERNET, 2));
  EXPECT_EQ(peer.loginsAccepted(), 2u);
}

TEST_F(RouterControllerTest, EverySixthQueuedPageWaitsHalfASecond) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  const int64_t ids[] = {FUNC_ID_NETWORK, FUNC_ID_WIRELESS,   FUNC_ID_ADMIN,    FUNC_ID_INTERNET,
                         FUNC_ID_LOGOPT,  FUNC_ID_DHCPCLIENT, FUNC_ID_MACFILTER};
  for (int64_t id : ids) c->getConfig(id);
  ASSERT_TRUE(waitFor([&] { return peer.pagesServed() >= 6; }));
  ASSERT_TRUE(gotData(FUNC_ID_MACFILTER));  // the seventh went at once
  loop().runUntil([] { return false; }, 100ms);
  EXPECT_EQ(peer.pagesServed(), 6u);
  EXPECT_EQ(rec->dataCount(FUNC_ID_DHCPCLIENT), 0u);
  loop().advance(500ms);
  ASSERT_TRUE(gotData(FUNC_ID_DHCPCLIENT));
  EXPECT_EQ(peer.loginsAccepted(), 1u);
  EXPECT_EQ(rec->last(FUNC_ID_DHCPCLIENT)->at("list").size(), 3u);
}

TEST_F(RouterControllerTest, FormsArriveWithExactValuesAndReadBackAfterTheReboot) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  const std::string ssid = "x&macFltMode=0 %41+caf\xC3\xA9";
  const std::string key = "k=&%25\xE6\x97\xA5";
  const std::string host = "evil&entry_enable_0=0";
  c->setConfig(
      FUNC_ID_WIRELESS,
      Value{
          {"f_enable", "1"}, {"f_auto_channel", "0"}, {"f_ssid", ssid}, {"f_authentication", "6"}, {"f_wpa_psk", key}});
  c->setConfig(FUNC_ID_ADMIN, Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8081"}});
  c->setConfig(
      FUNC_ID_MACFILTER,
      Value{{"macFltMode", "2"}, {"entry_enable_0", "1"}, {"mac_0", "00:11:22:33:44:66"}, {"mac_hostname_0", host}});
  c->applySettingAndReboot();
  ASSERT_TRUE(waitFor([&] { return !rec->events.empty() && rec->events.back().event == 2; }));
  EXPECT_EQ(rec->events.back(), (RouterEvent{1, FUNC_ID_CONFIGURE, 2, 2}));
  EXPECT_EQ(peer.reboots(), 1u);
  EXPECT_EQ(c->controllerState(), tessaraRouterController::kStateRestarting);

  // Posted in the kept order: login, the three forms, the reboot form.
  const auto forms = peer.forms();
  ASSERT_EQ(forms.size(), 5u);
  EXPECT_EQ(forms[0].path, "/goform/form_login");
  EXPECT_EQ(forms[1].path, "/goform/form_wireless");
  EXPECT_EQ(forms[2].path, "/goform/form_admin");
  EXPECT_EQ(forms[3].path, "/goform/form_macfilter");
  EXPECT_EQ(forms[4].path, "/goform/form_apply");
  ASSERT_TRUE(forms[1].fields && forms[3].fields && forms[4].fields);
  EXPECT_EQ(fieldOf(*forms[1].fields, "f_ssid"), ssid);
  EXPECT_EQ(fieldOf(*forms[1].fields, "f_wpa_psk"), key);
  EXPECT_EQ(occurrences(*forms[1].fields, "macFltMode"), 0u);
  EXPECT_EQ(fieldOf(*forms[3].fields, "mac_hostname_0"), host);
  EXPECT_EQ(occurrences(*forms[3].fields, "entry_enable_0"), 1u);
  EXPECT_EQ(*forms[4].fields, (FormFields{{"settingsChanged", "1"}, {"Sta_type", "0"}, {"Sta_reboot", "1"}}));

  // The apply is over: later answers are pages again, showing what the forms wrote.
  c->getConfig(FUNC_ID_WIRELESS);
  c->getConfig(FUNC_ID_ADMIN);
  c->getConfig(FUNC_ID_MACFILTER);
  ASSERT_TRUE(gotData(FUNC_ID_WIRELESS) && gotData(FUNC_ID_ADMIN) && gotData(FUNC_ID_MACFILTER));
  EXPECT_EQ(rec->last(FUNC_ID_WIRELESS)->at("f_ssid"), ssid);
  EXPECT_EQ(rec->last(FUNC_ID_WIRELESS)->at("f_wpa_psk"), key);
  EXPECT_EQ(*rec->last(FUNC_ID_ADMIN), (Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8081"}}));
  const Value& list = rec->last(FUNC_ID_MACFILTER)->at("list");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("host_name"), host);
  EXPECT_EQ(list[0].at("mac"), "00:11:22:33:44:66");
  // Kept forms stay until cleaned; a second apply posts them again and is answered again.
  c->applySettingAndReboot();
  ASSERT_TRUE(waitFor([&] { return peer.reboots() == 2 && eventsOf(2) == 2; }));
}

TEST_F(RouterControllerTest, ApplyWithNothingKeptPostsLoginThenReboot) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  c->applySettingAndReboot();
  ASSERT_TRUE(waitFor([&] { return eventsOf(2) == 1; }));
  const auto forms = peer.forms();
  ASSERT_EQ(forms.size(), 2u);
  EXPECT_EQ(forms[0].path, "/goform/form_login");
  EXPECT_EQ(forms[1].path, "/goform/form_apply");
}

TEST_F(RouterControllerTest, EmailTestAnswersAndTimesOut) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  const Value mail{{"email_to_addr", "me@example.com"}, {"email_pass", "a&b"}, {"email_port", "25"}};
  c->setConfig(FUNC_ID_TEST_EMAIL, mail);
  ASSERT_TRUE(gotData(FUNC_ID_TEST_EMAIL));
  EXPECT_EQ(rec->last(FUNC_ID_TEST_EMAIL)->at("email_test_result"), "test ok");
  const auto sent = peer.formsTo("/goform/form_emailsetting");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(fieldOf(*sent[0].fields, "config.smtp_email_action"), "true");
  EXPECT_EQ(fieldOf(*sent[0].fields, "config.smtp_email_pass"), "a&b");
  EXPECT_TRUE(c->routerdata().postCGIDictionary.empty());  // not kept for the apply

  // A silent mail server: "test fail" after 25 s, and no event.
  peer.setEmailTestSilent(true);
  c->setConfig(FUNC_ID_TEST_EMAIL, mail);
  ASSERT_TRUE(waitFor([&] { return peer.emailTests() == 2; }));
  ASSERT_TRUE(pumpVirtual([&] { return rec->dataCount(FUNC_ID_TEST_EMAIL) == 2; }, 1s, 60));
  EXPECT_EQ(rec->last(FUNC_ID_TEST_EMAIL)->at("email_test_result"), "test fail");
  EXPECT_TRUE(rec->events.empty());
  EXPECT_FALSE(c->routerApi()->bEmailTest());
  // The next answer is a page again, not a test result.
  c->getConfig(FUNC_ID_NETWORK);
  ASSERT_TRUE(gotData(FUNC_ID_NETWORK));
  EXPECT_EQ(rec->dataCount(FUNC_ID_TEST_EMAIL), 2u);
}

TEST_F(RouterControllerTest, RefusedLoginKeepsTheWaitingListForTheNextLogin) {
  RouterPeer::Options o = localRouter();
  o.password = "the-right-one";
  RouterPeer peer(o);
  auto c = tessaraRouterController::initWithDelegate(rec, peer.connInfo(), Value{{"PASSWORD", "wrong&login_pass=x"}});
  ASSERT_TRUE(c);
  c->getConfig(FUNC_ID_NETWORK);
  // The router answers "fail": a refused login, reported, with the waiting list kept.
  ASSERT_TRUE(waitFor([&] { return !rec->events.empty(); }));
  EXPECT_EQ(rec->events.back(), (RouterEvent{1, FUNC_ID_LOGIN, 3, 3}));
  EXPECT_EQ(c->controllerState(), tessaraRouterController::kStateFailed);
  const auto login = peer.formsTo("/goform/form_login");
  ASSERT_EQ(login.size(), 1u);
  EXPECT_EQ(fieldOf(*login[0].fields, "login_pass"), "wrong&login_pass=x");
  EXPECT_EQ(occurrences(*login[0].fields, "login_pass"), 1u);
  EXPECT_EQ(rec->dataCount(FUNC_ID_NETWORK), 0u);
  EXPECT_EQ(c->getCgiArray(), std::vector<int64_t>{FUNC_ID_NETWORK});
  // The next read tries again.
  c->getConfig(FUNC_ID_INTERNET);
  ASSERT_TRUE(waitFor([&] { return peer.loginsRefused() == 2 && rec->events.size() == 2; }));
  EXPECT_EQ(c->getCgiArray(), (std::vector<int64_t>{FUNC_ID_NETWORK, FUNC_ID_INTERNET}));
}

TEST_F(RouterControllerTest, FailuresBecomeEventsOfTheirGroup) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  // A refused 5 GHz form ends the apply: event 3 for group 4, and no reboot.
  peer.http().misbehave("/goform/form_wireless_5g", {HttpPeer::Misbehaviour::WrongStatus, 500, 0, -1});
  c->setConfig(FUNC_ID_WIRELESS_5G,
               Value{{"f_enable", "1"}, {"f_auto_channel", "1"}, {"f_ssid", "s"}, {"f_authentication", "0"}});
  c->setConfig(FUNC_ID_ADMIN, Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "1"}});
  c->applySettingAndReboot();
  ASSERT_TRUE(waitFor([&] { return !rec->events.empty(); }));
  EXPECT_EQ(rec->events.back(), (RouterEvent{1, FUNC_ID_WIRELESS_5G, 3, 3}));
  EXPECT_EQ(c->routerApi()->confignum(), -1);
  EXPECT_FALSE(c->routerApi()->bAfterConfig());
  // Later answers are pages, not steps of the failed apply.
  c->getConfig(FUNC_ID_NETWORK);
  ASSERT_TRUE(gotData(FUNC_ID_NETWORK));
  EXPECT_EQ(peer.reboots(), 0u);
  EXPECT_EQ(peer.formsTo("/goform/form_admin").size(), 0u);

  // A page that never comes: event 5 of that page after the 10 s time-out.
  peer.http().misbehave("/tessara/get_Internet.asp", {HttpPeer::Misbehaviour::Stall, 0, 0, -1});
  c->getConfig(FUNC_ID_INTERNET);
  ASSERT_TRUE(waitFor([&] { return peer.http().requestCount("/tessara/get_Internet.asp") == 1; }));
  ASSERT_TRUE(pumpVirtual([&] { return eventsOf(5) == 1; }, 1s, 40));
  EXPECT_EQ(rec->events.back(), (RouterEvent{0, FUNC_ID_INTERNET, 5, 5}));
  EXPECT_EQ(c->controllerState(), tessaraRouterController::kStateTimedOut);
}

TEST_F(RouterControllerTest, RelayPathHidesKeysAndRefusesWirelessFormsItCannotCarry) {
  RouterPeer peer;  // on 127.0.0.1: the end of a relay tunnel
  auto c = make(peer);
  c->getConfig(FUNC_ID_WIRELESS);
  ASSERT_TRUE(gotData(FUNC_ID_WIRELESS));
  EXPECT_EQ(peer.http().lastRequest("/tessara/get_Wireless.asp")->query, "displaypass=0");
  Value page = *rec->last(FUNC_ID_WIRELESS);
  EXPECT_EQ(page.at("f_wpa_psk"), "");

  // Switching the radio off with everything else as read: the two-field form is kept.
  page["f_enable"] = "0";
  c->setConfig(FUNC_ID_WIRELESS, page);
  ASSERT_TRUE(c->routerdata().postCGIDictionary.contains("wireless"));
  EXPECT_EQ(c->routerdata().postCGIDictionary["wireless"], "settingsChanged=1&f_enable=0&f_auto_channel=0");

  // A new SSID cannot go over the relay: refused with an event, nothing kept for it.
  c->cleanSetting();
  page["f_ssid"] = "new-name";
  c->setConfig(FUNC_ID_WIRELESS, page);
  EXPECT_FALSE(c->routerdata().postCGIDictionary.contains("wireless"));
  ASSERT_TRUE(waitFor([&] { return eventsOf(3) == 1; }));
  EXPECT_EQ(rec->events.back(),
            (RouterEvent{1, FUNC_ID_WIRELESS, 3, tessaraRouterController::kErrorWirelessOverRelay}));
}

TEST_F(RouterControllerTest, ListsAndDnsLogAreFreshOnEveryRead) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  c->getConfig(FUNC_ID_DHCPCLIENT);
  c->getConfig(FUNC_ID_LOGDNSQUERY);
  ASSERT_TRUE(gotData(FUNC_ID_DHCPCLIENT) && gotData(FUNC_ID_LOGDNSQUERY));
  c->getConfig(FUNC_ID_DHCPCLIENT);
  c->getConfig(FUNC_ID_LOGDNSQUERY);
  ASSERT_TRUE(gotData(FUNC_ID_DHCPCLIENT, 2) && gotData(FUNC_ID_LOGDNSQUERY, 2));
  EXPECT_EQ(rec->last(FUNC_ID_DHCPCLIENT)->at("list").size(), 3u);
  EXPECT_EQ(rec->last(FUNC_ID_LOGDNSQUERY)->at("a4:5e:60:01:02:03").size(), 2u);
  EXPECT_TRUE(c->routerdata().dnsRecordDictionary.empty());
}

TEST_F(RouterControllerTest, HttpsRouterWithDigestChallenge) {
  RouterPeer::Options o = localRouter();
  o.tls = true;
  o.auth = HttpPeer::Auth::Digest;
  RouterPeer peer(o);
  auto c = make(peer);
  EXPECT_TRUE(c->isSecure());
  c->getConfig(FUNC_ID_NETWORK);
  ASSERT_TRUE(gotData(FUNC_ID_NETWORK));
  EXPECT_EQ(rec->last(FUNC_ID_NETWORK)->at("router_name"), "TR-1200");
}

TEST_F(RouterControllerTest, DisconnectStopsPendingPages) {
  RouterPeer peer(localRouter());
  auto c = make(peer);
  for (int64_t id : {2, 3, 5, 6, 7, 9}) c->getConfig(id);
  ASSERT_TRUE(waitFor([&] { return peer.pagesServed() >= 5; }));
  c->disconnect();
  loop().advance(1s);
  loop().runUntil([] { return false; }, 100ms);
  EXPECT_EQ(peer.pagesServed(), 5u);
  EXPECT_EQ(rec->dataCount(FUNC_ID_LOGOPT), 0u);
}
