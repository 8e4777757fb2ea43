// What the router answers is read as what it is, over real sockets against the simulated router
// taught each fault on demand: every page read and every form of an apply against the login page,
// binary, nothing, half an answer, an HTTP error, an error page sent with 200 and no answer at all.
// Each ends in exactly one outcome (the page, or one event of its group), and a form that was not
// taken leaves the router as it was. Timers (the requests' time-outs) run on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RouterFixture.h"
#include "peers/router/RouterPeer.h"

using namespace std::chrono_literals;
using platform::Value;
using tessara::peers::HttpPeer;
using tessara::peers::RouterPeer;
using tessara::peers::router::fieldOf;
using Fault = RouterPeer::Fault;

namespace {

RouterPeer::Options onTheLan() {
  RouterPeer::Options o;
  o.bindAddress = "127.0.0.2";  // a router on the local network (127.0.0.1 is a relay tunnel's end)
  return o;
}

struct FaultCase {
  const char* name;
  Fault fault;
  int times;
};

// Every fault once for a whole request, and the login page once (a session that ran out, which a
// new login mends) and for good (which it does not).
const FaultCase kFaults[] = {
    {"login page once", Fault::LoginPage, 1},
    {"login page always", Fault::LoginPage, -1},
    {"binary", Fault::Binary, -1},
    {"empty", Fault::Empty, -1},
    {"half", Fault::HalfPage, -1},
    {"HTTP error", Fault::HttpError, -1},
    {"error page with 200", Fault::ErrorPage, -1},
    {"never answered", Fault::Silent, -1},
};

struct PageCase {
  int64_t funcID;
  const char* path;
};
const PageCase kPages[] = {
    {FUNC_ID_NETWORK, "/tessara/get_Network.asp"},
    {FUNC_ID_WIRELESS, "/tessara/get_Wireless.asp"},
    {FUNC_ID_WIRELESS_5G, "/tessara/get_Wireless_5g.asp"},
    {FUNC_ID_ADMIN, "/tessara/get_Admin.asp"},
    {FUNC_ID_INTERNET, "/tessara/get_Internet.asp"},
    {FUNC_ID_EMAIL, "/tessara/get_Email.asp"},
    {FUNC_ID_LOGOPT, "/tessara/get_Logopt.asp"},
    {FUNC_ID_DHCPCLIENT, "/tessara/get_Dhcpclient.asp"},
    {FUNC_ID_MACFILTER, "/tessara/get_Macfilter.asp"},
    {FUNC_ID_WLANACL, "/tessara/get_WlanAcl.asp"},
    {FUNC_ID_SUSPECT, "/tessara/get_TriggedEventHistory.asp"},
    {FUNC_ID_LOGDNSQUERY, "/tessara/get_LogDnsQuery.asp"},
};

class RouterAnswersTest : public VirtualClockTest {
 protected:
  std::shared_ptr<RouterRecorder> rec = std::make_shared<RouterRecorder>();

  std::shared_ptr<tessaraRouterController> make(RouterPeer& peer) {
    auto c = tessaraRouterController::initWithDelegate(rec, peer.connInfo(), peer.config());
    EXPECT_TRUE(c);
    return c;
  }
  // One outcome for the request: a page of that id or an event.
  bool settled(int64_t funcID, Fault fault, RouterPeer& peer, const std::string& path) {
    return outcome([&] { return rec->dataCount(funcID) > 0 || eventsBesidesLogin() > 0; }, fault, peer, path);
  }
  // Answers travel in real time and are waited for so, without moving the clock: a busy machine
  // must not turn a late answer into a time-out. Only an outcome that waits on the clock moves it:
  // a silent router's request times out 10 s after it arrived; a cut-off answer is tried again
  // after up to half a second.
  bool outcome(const std::function<bool()>& pred, Fault fault, RouterPeer& peer, const std::string& path) {
    if (fault == Fault::Silent) {
      if (!waitFor([&] { return peer.http().requestCount(path) > 0; })) return false;
      loop().advance(11s);
    } else if (fault == Fault::HalfPage) {
      return pumpVirtual(pred, 250ms, 200);
    }
    return waitFor(pred, 10s);
  }
  size_t eventsBesidesLogin() const {
    size_t n = 0;
    for (const auto& e : rec->events) n += e.event != tessaraRouterController::kEventLoginAccepted;
    return n;
  }
  // Lets late answers (a retry, a second report) show up before counting.
  void drain() {
    for (int i = 0; i < 5; ++i) {
      loop().runUntil([] { return false; }, 20ms);
      loop().advance(1s);
    }
  }
};

}  // namespace

TEST_F(RouterAnswersTest, EveryPageAgainstEveryFaultEndsInOneOutcome) {
  for (const auto& page : kPages) {
    for (const auto& f : kFaults) {
      SCOPED_TRACE(std::string(page.path) + " / " + f.name);
      rec = std::make_shared<RouterRecorder>();
      RouterPeer peer(onTheLan());
      const auto before = peer.state();
      auto c = make(peer);
      // The page's first read logs in; the fault hits the answer.
      peer.answerWith(page.path, f.fault, f.times);
      c->getConfig(page.funcID);
      ASSERT_TRUE(settled(page.funcID, f.fault, peer, page.path));
      drain();
      const bool mended = f.fault == Fault::LoginPage && f.times == 1;
      if (mended) {
        // One new login, the page asked again and read.
        EXPECT_EQ(rec->dataCount(page.funcID), 1u);
        EXPECT_EQ(eventsBesidesLogin(), 0u);
        EXPECT_EQ(peer.loginsAccepted(), 2u);
        EXPECT_EQ(peer.http().requestCount(page.path), 2u);
      } else {
        EXPECT_EQ(rec->dataCount(page.funcID), 0u);  // nothing delivered, nothing half-read
        ASSERT_EQ(eventsBesidesLogin(), 1u);
        const int64_t event =
            f.fault == Fault::Silent ? tessaraRouterController::kEventTimeout : tessaraRouterController::kEventFailed;
        EXPECT_EQ(rec->events.back().configType, 0);
        EXPECT_EQ(rec->events.back().funcID, page.funcID);
        EXPECT_EQ(rec->events.back().event, event);
        EXPECT_LE(peer.loginsAccepted(), 2u);  // at most one new login for the login page
      }
      // A read changes nothing on the router.
      EXPECT_EQ(peer.state().wireless, before.wireless);
      EXPECT_EQ(peer.state().macFilter.size(), before.macFilter.size());
      c->disconnect();
    }
  }
}

TEST_F(RouterAnswersTest, AnExpiredSessionIsMendedByOneLoginForEveryPageWaiting) {
  RouterPeer peer(onTheLan());
  auto c = make(peer);
  c->getConfig(FUNC_ID_NETWORK);
  ASSERT_TRUE(waitFor([&] { return rec->dataCount(FUNC_ID_NETWORK) == 1; }));
  peer.expireSession();
  c->getConfig(FUNC_ID_INTERNET);  // the controller's login is still fresh: asked at once
  ASSERT_TRUE(waitFor([&] { return rec->dataCount(FUNC_ID_INTERNET) == 1; }));
  EXPECT_EQ(rec->last(FUNC_ID_INTERNET)->at("wan_ip"), "203.0.113.7");
  EXPECT_EQ(peer.loginsAccepted(), 2u);
  EXPECT_EQ(eventsBesidesLogin(), 0u);
}

TEST_F(RouterAnswersTest, AnEmailTestAfterTheSessionRanOutGoesAgainAfterOneLogin) {
  RouterPeer peer(onTheLan());
  auto c = make(peer);
  c->getConfig(FUNC_ID_NETWORK);
  ASSERT_TRUE(waitFor([&] { return rec->dataCount(FUNC_ID_NETWORK) == 1; }));
  peer.expireSession();
  c->setConfig(FUNC_ID_TEST_EMAIL, Value{{"email_to_addr", "me@example.com"}, {"email_pass", "typed"}});
  ASSERT_TRUE(waitFor([&] { return rec->dataCount(FUNC_ID_TEST_EMAIL) == 1; }));
  EXPECT_EQ(rec->last(FUNC_ID_TEST_EMAIL)->at("email_test_result"), "test ok");
  EXPECT_EQ(peer.loginsAccepted(), 2u);
  EXPECT_EQ(peer.emailTests(), 1u);
}

namespace {

// One settings form of an apply, the group it writes, and how to see the router hold it.
struct FormCase {
  const char* name;
  const char* path;
  int64_t funcID;
  Value settings;
  std::function<std::string(const tessara::peers::router::RouterState&)> held;
  std::string changed;
};

std::vector<FormCase> formCases() {
  using State = tessara::peers::router::RouterState;
  return {
      {"wireless", "/goform/form_wireless", FUNC_ID_WIRELESS,
       Value{{"f_enable", "1"}, {"f_auto_channel", "0"}, {"f_ssid", "new-2g"}, {"f_authentication", "0"}},
       [](const State& s) { return s.wireless.value("ssid", ""); }, "new-2g"},
      {"wireless 5 GHz", "/goform/form_wireless_5g", FUNC_ID_WIRELESS_5G,
       Value{{"f_enable", "1"}, {"f_auto_channel", "0"}, {"f_ssid", "new-5g"}, {"f_authentication", "0"}},
       [](const State& s) { return s.wireless5g.value("ssid", ""); }, "new-5g"},
      {"remote access", "/goform/form_admin", FUNC_ID_ADMIN,
       Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8081"}},
       [](const State& s) { return s.adminWanPort; }, "8081"},
      {"e-mail", "/goform/form_emailsetting", FUNC_ID_EMAIL,
       Value{{"email_to_addr", "new@example.com"}, {"email_pass", "typed"}, {"email_port", "25"}},
       [](const State& s) { return s.email.value("config.smtp_email_addr", ""); }, "new@example.com"},
      {"notifications", "/goform/form_tessara_log_opt", FUNC_ID_LOGOPT,
       Value{{"log_userloginfo", "0"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "1"}},
       [](const State& s) { return s.logopt.value("config.log_fwupgrade", ""); }, "1"},
      {"mac filter", "/goform/form_macfilter", FUNC_ID_MACFILTER,
       Value{{"macFltMode", "2"}, {"entry_enable_0", "1"}, {"mac_0", "00:11:22:33:44:99"}, {"mac_hostname_0", "x"}},
       [](const State& s) { return s.macFilter.empty() ? std::string() : s.macFilter.back().mac; },
       "00:11:22:33:44:99"},
      {"access list", "/goform/form_wlan_acl", FUNC_ID_WLANACL,
       Value{{"mode", "1"}, {"enable_0", "1"}, {"mac_0", "c0:ff:ee:00:00:99"}},
       [](const State& s) { return s.acl.empty() ? std::string() : s.acl.back().mac; }, "c0:ff:ee:00:00:99"},
  };
}

}  // namespace

TEST_F(RouterAnswersTest, EveryFormAgainstEveryFaultIsAFailureOfThatFormAndNoRestart) {
  for (const auto& form : formCases()) {
    for (const auto& f : kFaults) {
      SCOPED_TRACE(std::string(form.name) + " / " + f.name);
      rec = std::make_shared<RouterRecorder>();
      RouterPeer peer(onTheLan());
      const std::string before = form.held(peer.state());
      auto c = make(peer);
      c->setConfig(form.funcID, form.settings);
      peer.answerWith(form.path, f.fault, f.times);
      c->applySettingAndReboot();
      ASSERT_TRUE(outcome([&] { return eventsBesidesLogin() > 0; }, f.fault, peer, form.path));
      drain();
      ASSERT_EQ(eventsBesidesLogin(), 1u);
      const RouterEvent& e = rec->events.back();
      if (f.fault == Fault::LoginPage && f.times == 1) {
        // The session ran out: one new login, the form again, and the apply goes through.
        EXPECT_EQ(e, (RouterEvent{1, FUNC_ID_CONFIGURE, tessaraRouterController::kEventApplyAnswered,
                                  tessaraRouterController::kEventApplyAnswered}));
        EXPECT_EQ(peer.reboots(), 1u);
        EXPECT_EQ(form.held(peer.state()), form.changed);
        continue;
      }
      EXPECT_EQ(e.configType, 1);
      EXPECT_EQ(e.funcID, form.funcID);
      EXPECT_EQ(e.event, f.fault == Fault::Silent ? tessaraRouterController::kEventTimeout
                                                  : tessaraRouterController::kEventFailed);
      EXPECT_EQ(peer.reboots(), 0u);
      EXPECT_TRUE(peer.formsTo("/goform/form_apply").empty());
      EXPECT_EQ(form.held(peer.state()), before);
      // Nothing of the failed sequence catches later answers: a page reads as a page.
      c->getConfig(FUNC_ID_NETWORK);
      ASSERT_TRUE(waitFor([&] { return rec->dataCount(FUNC_ID_NETWORK) == 1; }));
      c->disconnect();
    }
  }
}

TEST_F(RouterAnswersTest, TheRestartFormAgainstEveryFault) {
  for (const auto& f : kFaults) {
    SCOPED_TRACE(f.name);
    rec = std::make_shared<RouterRecorder>();
    RouterPeer peer(onTheLan());
    auto c = make(peer);
    c->setConfig(FUNC_ID_ADMIN, Value{{"server_allow_wan_http", "true"}, {"server_wan_port_http", "8081"}});
    peer.answerWith("/goform/form_apply", f.fault, f.times);
    c->applySettingAndReboot();
    ASSERT_TRUE(outcome([&] { return eventsBesidesLogin() > 0; }, f.fault, peer, "/goform/form_apply"));
    drain();
    ASSERT_EQ(eventsBesidesLogin(), 1u);
    const RouterEvent& e = rec->events.back();
    if (f.fault == Fault::LoginPage && f.times == 1) {
      EXPECT_EQ(e.event, tessaraRouterController::kEventApplyAnswered);
      EXPECT_EQ(peer.reboots(), 1u);
      continue;
    }
    EXPECT_EQ(e.configType, 1);
    EXPECT_EQ(e.funcID, FUNC_ID_CONFIGURE);
    EXPECT_EQ(e.event, f.fault == Fault::Silent ? tessaraRouterController::kEventTimeout
                                                : tessaraRouterController::kEventFailed);
    EXPECT_EQ(peer.reboots(), 0u);
    c->disconnect();
  }
}

// A router on the home network asking for HTTP Basic or Digest, and one behind a relay: pages are
// read and a form is kept.
TEST_F(RouterAnswersTest, ReachedOnTheLanWithBasicOrDigestAndThroughTheRelay) {
  struct Case {
    const char* name;
    const char* address;
    HttpPeer::Auth auth;
  } cases[] = {{"LAN, Basic", "127.0.0.2", HttpPeer::Auth::Basic},
               {"LAN, Digest", "127.0.0.2", HttpPeer::Auth::Digest},
               {"relay, Basic", "127.0.0.1", HttpPeer::Auth::Basic},
               {"relay, Digest", "127.0.0.1", HttpPeer::Auth::Digest}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    rec = std::make_shared<RouterRecorder>();
    RouterPeer::Options o;
    o.bindAddress = k.address;
    o.auth = k.auth;
    RouterPeer peer(o);
    auto c = make(peer);
    c->getConfig(FUNC_ID_NETWORK);
    c->getConfig(FUNC_ID_LOGOPT);
    ASSERT_TRUE(waitFor([&] { return rec->dataCount(FUNC_ID_NETWORK) == 1 && rec->dataCount(FUNC_ID_LOGOPT) == 1; }));
    EXPECT_EQ(rec->last(FUNC_ID_NETWORK)->at("router_name"), "TR-1200");
    c->setConfig(FUNC_ID_LOGOPT, Value{{"log_userloginfo", "0"}, {"log_wirelesswarn", "0"}, {"log_fwupgrade", "1"}});
    c->applySettingAndReboot();
    ASSERT_TRUE(waitFor([&] { return peer.reboots() == 1; }));
    EXPECT_EQ(peer.state().logopt.value("config.log_fwupgrade", ""), "1");
    EXPECT_EQ(eventsBesidesLogin(), 1u);
    EXPECT_EQ(rec->events.back().event, tessaraRouterController::kEventApplyAnswered);
    const auto login = peer.http().lastRequest("/goform/form_login");
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->header("Authorization").starts_with(k.auth == HttpPeer::Auth::Basic ? "Basic " : "Digest "));
  }
}

// Over a relay the e-mail page is read with its password hidden: a change of the other values
// leaves the router's mail password as it is; a password the user typed is sent.
TEST_F(RouterAnswersTest, AMailChangeOverTheRelayKeepsThePasswordUnlessOneWasTyped) {
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "not typed");
    rec = std::make_shared<RouterRecorder>();
    RouterPeer peer;  // 127.0.0.1: the end of a relay tunnel
    auto c = make(peer);
    c->getConfig(FUNC_ID_EMAIL);
    ASSERT_TRUE(waitFor([&] { return rec->dataCount(FUNC_ID_EMAIL) == 1; }));
    Value mail = *rec->last(FUNC_ID_EMAIL);
    EXPECT_EQ(mail.at("email_pass"), "");  // hidden
    mail["email_to_addr"] = "someone@example.com";
    if (typed) mail["email_pass"] = "new-secret";
    c->setConfig(FUNC_ID_EMAIL, mail);
    c->applySettingAndReboot();
    ASSERT_TRUE(waitFor([&] { return peer.reboots() == 1; }));
    const auto sent = peer.formsTo("/goform/form_emailsetting");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(fieldOf(*sent[0].fields, "config.smtp_email_pass").has_value(), typed);
    EXPECT_EQ(peer.state().email.value("config.smtp_email_addr", ""), "someone@example.com");
    EXPECT_EQ(peer.state().email.value("config.smtp_email_pass", ""), typed ? "new-secret" : "smtp-secret");
  }
}
