// The sign-in road against the simulated cloud over HTTPS on 127.0.0.1, on the virtual clock: the
// device dictionaries of a fixture account, the registrations at the fake tunnel worker, the
// hand-over to the recording modules, the 15 s timer, refresh, sign-out and the portal's result.
#include <gtest/gtest.h>

#include "SignInFixture.h"
#include "platform/foundation/Localization.h"

namespace tessara::testing {
namespace {

using platform::Value;
using Kind = peers::CloudRestPeer::ReplyKind;
using TSI = TessaraServiceIntegrator;

std::vector<std::string> paths(const std::vector<peers::HttpPeerRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests)
    if (r.path.rfind("/me/", 0) == 0) out.push_back(r.method + " " + r.path);
  return out;
}

TEST_F(SignInTest, FixtureAccountGivesTheDictionariesRegistrationsAndHandOver) {
  platform::UserDefaults::standard().setObject("push_token", "phone-token");
  scriptAccount();
  signInAndWait();

  EXPECT_EQ(paths(peer->requests()), (std::vector<std::string>{"GET /me/user/info", "GET /me/device/list",
                                                               "POST /me/device/info", "GET /me/user/services"}));
  // The details request: null skipped, a number "mac" sent as "", a missing "gen" as 1.
  const Value details = Value::parse(requestsOf("/me/device/info").at(0).body);
  ASSERT_EQ(details["data"].size(), 5u);
  EXPECT_EQ(details["data"][0], (Value{{"mac", "B0:C5:54:00:00:01"}, {"tessara_id", "T1"}, {"gen", 1}}));
  EXPECT_EQ(details["data"][2], (Value{{"mac", ""}, {"tessara_id", "T3"}, {"gen", 2}}));

  const Value list = param(loginEvent(TSI::kEventLoginDone))["list"];
  std::vector<std::string> numbers;
  for (const auto& d : list) numbers.push_back(d["korvono"].get<std::string>());
  EXPECT_EQ(numbers, (std::vector<std::string>{"T1", "T2", "T4", "T5"}));  // "gen" 2 gets no dictionary

  const Value t1 = byKey(list, "T1");
  EXPECT_EQ(t1["device_feature"], (Value{"Basic", "2WA", "GANTO"}));  // 27 has no tag; 302 with 304 is GANTO
  EXPECT_EQ(t1["feature"], (Value{"Basic", "TAVRA", "GANTO", "GANTO"}));
  EXPECT_EQ(t1["gen"], 1);
  EXPECT_EQ(t1["group"], "CAMERA");
  EXPECT_EQ(t1["image"], "tc5020.png");
  EXPECT_EQ(t1["push_enable"], "1");
  EXPECT_EQ(t1["force_upgrade"], "1");
  EXPECT_EQ(t1["lat"], 12);
  EXPECT_EQ(t1["name"], "Hall");
  EXPECT_EQ(t1["auth_key"], "ak-1");
  EXPECT_FALSE(t1.contains("tessara_service"));  // its "mpn" element has a null token
  EXPECT_EQ(t1["cnvr_service"]["cnvr_plan"], "basic");
  const Value t2 = byKey(list, "T2");
  EXPECT_EQ(t2["online"], "0");
  EXPECT_EQ(t2["device_feature"], Value::array());  // no codes: not even the family
  EXPECT_EQ(t2["push_enable"], "0");
  EXPECT_FALSE(t2.contains("force_upgrade"));
  EXPECT_FALSE(t2.contains("cnvr_service"));
  EXPECT_EQ(byKey(list, "T4")["tessara_service"]["token"], "phone-token");
  EXPECT_EQ(byKey(list, "T5")["app"], (Value{"tessaraBaby"}));  // looked up under the sibling model
  for (const auto& d : list) EXPECT_EQ(d.dump().find("HLS"), std::string::npos) << d.dump();

  // Registrations: only online devices whose applications name one of the three editions.
  ASSERT_EQ(fakes.workers.size(), 1u);
  EXPECT_EQ(fakes.worker().relayTunnels(), 2u);
  const auto adds = fakes.worker().callsOf("addDevice");
  ASSERT_EQ(adds.size(), 2u);
  EXPECT_EQ(adds[0].args, (Value{"T1", "ak-1", "sig1.cloud.test"}));
  EXPECT_EQ(adds[1].args[0], "T5");
  EXPECT_EQ(fakes.signalling.size(), 1u);

  ASSERT_EQ(integrator->loginResult().size(), 5u);
  EXPECT_EQ(integrator->findDevice("T1", false)->device_type, tessaraDevice::kTypeCamera);
  EXPECT_EQ(integrator->findDevice("T4", false)->device_type, tessaraDevice::kTypeRouter);
  EXPECT_EQ(integrator->findDevice("T5", false)->device_type, tessaraDevice::kTypeRecorder);
  EXPECT_EQ(integrator->findDevice("T1", false)->device_cap, tessaraDevice::kCapRegistrationPending);

  // Hand-over: policy 1 + 4 (the router recorder is blacklisted for this site), the device_infos
  // with their group, the plans with their numbers; no cache reset for the same account.
  ASSERT_EQ(handOver->callsOf("setSupportStoragePolicy").size(), 1u);
  EXPECT_EQ(handOver->callsOf("setSupportStoragePolicy")[0].args[0], 5);
  const Value infos = handOver->callsOf("initWithDeviceList").at(0).args[0];
  ASSERT_EQ(infos.size(), 4u);
  EXPECT_EQ(infos[0]["model"], "CAMERA");
  EXPECT_EQ(handOver->count("setDelegateToIntegrator"), 1u);
  EXPECT_EQ(handOver->count("resetSQLiteFile"), 0u);
  const auto start = handOver->callsOf("start").at(0).args;
  EXPECT_EQ(start[0], integrator->oaAPI()->accessToken());
  EXPECT_EQ(start[2].size(), 4u);
  EXPECT_EQ(start[2][0]["tessara_no"], "T1");
  EXPECT_EQ(start[2][0]["cnvr_plan"], "basic");
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("keyCountdown"), "300");
  EXPECT_FALSE(integrator->loginTimerRunning());
  EXPECT_TRUE(peer->violations().empty());
}

TEST_F(SignInTest, AnotherAccountResetsTheCacheAndNoDelegateReportsNothing) {
  scriptAccount();
  integrator->setIsLoginSameAccount(false);
  signInAndWait();
  EXPECT_EQ(handOver->count("resetSQLiteFile"), 1u);

  // Without a sign-in delegate: registrations and the local hand-over still happen, no report.
  events->events.clear();
  integrator->setLoginDelegate(std::weak_ptr<TSILoginDelegate>());
  integrator->LoginResult(TSI::kEventLoginDone, "");
  EXPECT_TRUE(events->events.empty());
  EXPECT_EQ(handOver->count("initWithDeviceList"), 2u);
  EXPECT_EQ(handOver->count("start"), 1u);
  EXPECT_EQ(fakes.workers.size(), 2u);
  EXPECT_EQ(fakes.worker().count("addDevice"), 2u);
}

TEST_F(SignInTest, EmptyListReportsNoDevice) {
  peer->script("/me/device/list", {Kind::Json, 200, R"({"data": []})"});
  integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
  ASSERT_TRUE(waitFor([&] { return loginEvent(TSI::kEventNoDevice) != nullptr; }));
  EXPECT_EQ(param(loginEvent(TSI::kEventNoDevice)),
            (Value{{"message", "Your account has no device yet."}, {"type", "1 info"}}));
  EXPECT_TRUE(integrator->loginResult().empty());
  EXPECT_TRUE(fakes.workers.empty());
  EXPECT_FALSE(integrator->loginTimerRunning());
}

TEST_F(SignInTest, ServicesAnswerWithoutServicesIsUnreadable) {
  for (int i = 0; i < 3; ++i)  // every attempt, before the account's own
    peer->script("/me/user/services", {Kind::Json, 200, R"({"data": {}})"});
  scriptAccount();
  integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
  ASSERT_TRUE(waitFor([&] { return loginEvent(TSI::kEventAnswerUnreadable) != nullptr; }));
  EXPECT_EQ(param(loginEvent(TSI::kEventAnswerUnreadable))["type"], "1");
  EXPECT_EQ(loginEvents(TSI::kEventAnswerUnreadable), 1u);
  EXPECT_EQ(loginEvents(TSI::kEventLoginDone), 0u);
  EXPECT_TRUE(integrator->loginResult().empty());
  EXPECT_EQ(integrator->pendingList().size(), 5u);  // kept until the next sign-in or refresh
}

TEST_F(SignInTest, AbsentNameOrPasswordStartsNothing) {
  integrator->loginAccount(std::string("user@example.com"), std::nullopt);
  integrator->loginAccount(std::nullopt, std::string("x"));
  // An empty name, as the hub passes when no account is stored, is as absent.
  integrator->loginAccount(std::string(), std::string());
  integrator->loginAccount(std::string(), std::string("x"));
  EXPECT_EQ(loginEvents(TSI::kEventLoginEmpty), 4u);
  EXPECT_EQ(param(loginEvent(TSI::kEventLoginEmpty)),
            (Value{{"message", platform::localizedString("TSI_EVENT_LOGIN_EMPTY_IDPASS")}, {"type", "2"}}));
  EXPECT_FALSE(integrator->loginTimerRunning());
  EXPECT_FALSE(integrator->oaAPI());
  // An empty password is a password: the road starts.
  peer->script("/oauth/authorize", {Kind::Stall});
  integrator->loginAccount(std::string("user@example.com"), std::string(""));
  EXPECT_TRUE(integrator->loginTimerRunning());
  EXPECT_TRUE(integrator->oaAPI());
}

TEST_F(SignInTest, SecondSignInMovesTheTimerAndRefreshMeanwhileDoesNothing) {
  peer->script("/oauth/authorize", {Kind::Stall});
  peer->script("/oauth/authorize", {Kind::Stall});
  integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/oauth/authorize") >= 1; }));
  loop().advanceSeconds(10);
  integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/oauth/authorize") >= 2; }));
  loop().advanceSeconds(2);
  integrator->reLogin();     // the timer runs: nothing at all
  loop().advanceSeconds(3);  // 15 s after the first sign-in
  loop().runUntilIdle();
  EXPECT_EQ(loginEvents(TSI::kEventTimerExpired), 0u);
  loop().advanceSeconds(9.9);
  loop().runUntilIdle();
  EXPECT_EQ(loginEvents(TSI::kEventTimerExpired), 0u);
  loop().advanceSeconds(0.2);  // 15 s after the second
  ASSERT_TRUE(waitFor([&] { return loginEvents(TSI::kEventTimerExpired) == 1; }));
  EXPECT_EQ(param(loginEvent(TSI::kEventTimerExpired)),
            (Value{{"message", platform::localizedString("MAINTIMER_EXPIRE")}, {"type", "2 alert"}}));
  EXPECT_FALSE(integrator->loginTimerRunning());
  EXPECT_FALSE(integrator->oaAPI()->requestRunning());  // cancelled
  EXPECT_EQ(peer->requestCount("/me/device/list"), 0u);
  EXPECT_TRUE(fakes.workers.empty());
}

TEST_F(SignInTest, RefreshRebuildsWithTheSameClient) {
  scriptAccount();
  signInAndWait();
  auto client = integrator->oaAPI();
  events->events.clear();
  scriptAccount();
  integrator->reLogin();
  EXPECT_TRUE(integrator->loginResult().empty());
  // The old worker forgot every device before it went.
  EXPECT_EQ(fakes.workers[0]->count("delDevice"), 5u);
  ASSERT_TRUE(waitFor([&] { return loginEvent(TSI::kEventLoginDone) != nullptr; }));
  EXPECT_EQ(integrator->oaAPI(), client);
  EXPECT_EQ(fakes.workers.size(), 2u);
  EXPECT_EQ(fakes.worker().count("addDevice"), 2u);
  EXPECT_EQ(param(loginEvent(TSI::kEventLoginDone))["list"].size(), 4u);
}

TEST_F(SignInTest, SignOutSendsThePushSwitchOnlyWithAToken) {
  scriptAccount();
  signInAndWait();
  auto client = integrator->oaAPI();
  integrator->logoutAccount();  // no push token: no command 20
  EXPECT_TRUE(integrator->loginResult().empty());
  EXPECT_EQ(fakes.worker().count("delDevice"), 5u);
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("force_http_relay"), "");
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/oauth/revoke") >= 1; }));
  EXPECT_EQ(peer->requestCount("/me/user/services"), 1u);  // the sign-in's own GET only
  EXPECT_TRUE(client->accessToken().empty());

  // Again with a push token: the camera whose features hold 5, whose push entry is true and whose
  // applications name this one is switched off; the command goes even when none qualifies.
  platform::UserDefaults::standard().setObject("push_token", "phone-token");
  platform::app::setInfo("CFBundleName", "tessara Lite");
  scriptAccount(R"({"data": [
      {"tessara_id": "T1", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
       "signal_addr": "sig1.cloud.test", "features": [1, 5]},
      {"tessara_id": "T2", "device_model": "TC-2100", "online": "1", "hw_ver": "A1", "features": [5]}]})");
  events->events.clear();
  signInAndWait();
  integrator->logoutAccount();
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/oauth/revoke") >= 2; }));
  std::vector<Value> posts;
  for (const auto& r : requestsOf("/me/user/services"))
    if (r.method == "POST") posts.push_back(Value::parse(r.body));
  ASSERT_EQ(posts.size(), 1u);
  const Value devices = posts[0]["data"]["services"][0]["devices"];
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(
      devices[0],
      (Value{{"tessara_id", "T1"}, {"type", "ios;com.example.tessaralite"}, {"enabled", 0}, {"token", "phone-token"}}));
}

TEST_F(SignInTest, PortalResultEndsTheRoad) {
  integrator->LoginResult(TSI::kEventAuthFail, "wrong password");
  EXPECT_EQ(param(loginEvent(TSI::kEventAuthFail)), (Value{{"message", "wrong password"}, {"type", "1 info"}}));
  EXPECT_TRUE(fakes.workers.empty());
  integrator->LoginResult(TSI::kEventLoginDone, "");
  EXPECT_EQ(fakes.workers.size(), 1u);
  EXPECT_EQ(param(loginEvent(TSI::kEventLoginDone)), (Value{{"list", Value::array()}}));
}

TEST_F(SignInTest, StoredHostMustLieUnderTheCloudDomainDotBounded) {
  const std::string port = std::to_string(peer->port());
  struct Row {
    std::string stored;
    std::string used;
  };
  const std::vector<Row> rows = {
      {"eu.cloud.test:" + port, "eu.cloud.test:" + port},
      {"api.evilcloud.test:" + port, apiHost()},
      {"cloud.test.evil.example:" + port, apiHost()},
      {"", apiHost()},
  };
  for (const auto& row : rows) {
    if (row.stored.empty()) {
      platform::UserDefaults::standard().removeObjectForKey("oa_host");
    } else {
      platform::UserDefaults::standard().setObject("oa_host", row.stored);
    }
    peer->script("/oauth/authorize", {Kind::Stall});
    integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
    EXPECT_EQ(integrator->oaAPI()->serverHost(), row.used) << row.stored;
  }
}

}  // namespace
}  // namespace tessara::testing
