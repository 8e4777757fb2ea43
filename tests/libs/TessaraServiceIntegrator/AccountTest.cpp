// Account and device operations against the simulated cloud after a sign-in: each operation's
// command (path, method, body) and the event its answer gives, as a table; the details refresh
// dictionary, the security check's new key, push answers merged, the subscription document,
// binding, and what the operations answer without any REST client.
#include <gtest/gtest.h>

#include "SignInFixture.h"
#include "libs/TessaraServiceIntegrator/OpenAccessAPI.h"

namespace tessara::testing {
namespace {

using platform::Value;
using Kind = peers::CloudRestPeer::ReplyKind;
using TSI = TessaraServiceIntegrator;

// Fixture for tests that need a signed-in account. It extends SignInTest, so the tests inherit its
// peer, integrator and recorders, and each test gets a fresh sign-in from SetUp.
class AccountTest : public SignInTest {
 protected:
  // The order matters: the base builds the objects used here, the cloud's answers are scripted
  // before the sign-in asks for them, and the sign-in's own events are cleared last so that a test
  // finds just those its operations cause.
  void SetUp() override {
    SignInTest::SetUp();
    // Phone entries in push settings carry this token, and entries in an answer count as this
    // phone's when their token equals it.
    platform::UserDefaults::standard().setObject("push_token", "phone-token");
    scriptAccount();
    signInAndWait();
    events->events.clear();
  }
  // The last request of a path, its body parsed.
  Value lastBody(const std::string& path) {
    // With no request the result is a marker string, so a comparison fails readably instead of
    // calling back() on an empty list. A request without a body gives a null Value, which stays
    // distinct from the marker.
    auto r = requestsOf(path);
    if (r.empty()) return Value("(no request)");
    return r.back().body.empty() ? Value() : Value::parse(r.back().body);
  }
  // Looks at recorded events without consuming them. An event of the same code left from an
  // earlier step satisfies it at once, so clear the list before repeating an operation.
  bool waitForEvent(int64_t code) {
    return waitFor([&] { return loginEvent(code) != nullptr; });
  }
};

TEST_F(AccountTest, OperationTable) {
  // One operation with what it must send and report. The call is kept as a lambda so that it runs
  // in its turn in the loop, not while the table is built.
  struct Row {
    std::string name;
    std::function<bool()> op;
    std::string path;
    std::string method;
    Value body;         // what the cloud receives
    std::string reply;  // scripted answer ("" for the simulator's own)
    int64_t event;
    Value param;  // "(any)" to skip the check
  };
  // The operations take passwords as typed; the delete row expects this digest in the request.
  const std::string md5pw = OpenAccessAPI::calcMD5("pw");
  const std::string md5current = OpenAccessAPI::calcMD5("secret-pass");
  auto& tsi = *integrator;
  const std::vector<Row> rows = {
      {"info", [&] { return tsi.getAccountInfo(); }, "/me/user/info", "GET", Value(), "", 0x110,
       // The simulated cloud keeps the account's whole profile; the answer's data is handed on as it came.
       Value{{"first_name", "Demo"}, {"last_name", "User"}, {"nickname", "demo"}, {"email", "user@example.com"},
             {"language", "en"}, {"country", "US"}, {"receive_news", 0}, {"privacy_policy_agree", 0},
             {"tos_agree", 0}, {"email_verified", 1}, {"account_expired", 0}}},
      {"activate", [&] { return tsi.activateAccount(); }, "/me/user/activate_email", "GET", Value(), "", 0x112,
       Value("(none)")},
      {"unbind",
       [&] {
         // Two devices are asked for but the answer names only T1, so the event's list must come
         // from the answer, not from the request.
         return tsi.unbindDeviceFromAcc(Value{"T1", "T2"});
       },
       "/me/device/del", "POST", Value::parse(R"({"data": [{"tessara_id": "T1"}, {"tessara_id": "T2"}]})"),
       R"({"data": ["T1"]})", 0x114, Value{{"list", Value{"T1"}}}},
      {"unbind, no list", [&] { return tsi.unbindDeviceFromAcc(Value{"T3"}); }, "/me/device/del", "POST",
       Value::parse(R"({"data": [{"tessara_id": "T3"}]})"), R"({"data": {}})", 0x114, Value::object()},
      {"order",
       [&] {
         // The ids travel under "orders" in both directions, while the event hands them on under
         // "list".
         return tsi.setDeviceOrder(Value{"T2", "T1"});
       },
       "/me/device/order_list", "POST", Value::parse(R"({"data": {"orders": ["T2", "T1"]}})"),
       R"({"data": {"orders": ["T2", "T1"]}})", 0x115, Value{{"list", Value{"T2", "T1"}}}},
      {"upgrade", [&] { return tsi.cmdDeviceFWUpgrade("T1"); }, "/me/device/fw_upgrade", "POST",
       Value::parse(R"({"data": {"mac": "B0:C5:54:00:00:01", "tessara_id": "T1"}})"), R"({"data": {"fw": "2.0.0"}})",
       0x116, Value{{"fw", "2.0.0"}}},
      {"delete", [&] { return tsi.deleteUserAccountWithEmail("user@example.com", "pw"); }, "/me/user/delete", "POST",
       Value{{"data", {{"email", "user@example.com"}, {"password", md5pw}}}}, "", 0x1000, Value("(none)")},
      {"update",
       [&] {
         return tsi.updateAccountInfo(Value{{"first_name", "Ann"}});
       },
       "/me/user/update", "POST", Value{{"data", {{"first_name", "Ann"}}}}, R"({"data": {"first_name": "Ann"}})",
       0x1001, Value{{"first_name", "Ann"}}},
      // The simulated cloud changes these only with the account's current password; the e-mail
      // address first, so the password change does not make it stale.
      {"email", [&] { return tsi.changeAccountEmailWithNewEmail("new@example.com", "secret-pass"); }, "/me/user/change_email",
       "POST", Value{{"data", {{"email", "new@example.com"}, {"password", md5current}}}}, "", 0x1002, Value("(none)")},
      {"password", [&] { return tsi.changeAccountPassword("secret-pass", "new-pw"); }, "/me/user/change_password", "POST",
       Value{{"data", {{"password", md5current}, {"new_password", "new-pw"}}}}, "", 0x1003, Value("(none)")},
  };
  // The rows share one session and one simulated account, so a change made by one row is seen by
  // the later ones. Keep that in mind when reordering.
  for (const auto& row : rows) {
    // Both unbind rows report 0x114; without this the second would pass on the first one's event.
    events->events.clear();
    if (!row.reply.empty()) peer->script(row.path, {Kind::Json, 200, row.reply});
    // Counted as a difference because a path may have been used already, as /me/device/del is by
    // the second unbind row. Exactly one more request must have gone out by the time the event
    // arrives.
    const size_t before = peer->requestCount(row.path);
    ASSERT_TRUE(row.op()) << row.name;
    ASSERT_TRUE(waitForEvent(row.event)) << row.name;
    ASSERT_EQ(peer->requestCount(row.path), before + 1) << row.name;
    const auto req = requestsOf(row.path).back();
    EXPECT_EQ(req.method, row.method) << row.name;
    // For GET rows the body column is not compared.
    if (row.method == "POST") {
      EXPECT_EQ(Value::parse(req.body), row.body) << row.name;
    }
    const auto* e = loginEvent(row.event);
    // An event without a parameter differs from one with an empty object, which the "unbind, no
    // list" row expects.
    if (row.param == Value("(none)")) {
      EXPECT_FALSE(e->param.has_value()) << row.name;
    } else {
      EXPECT_EQ(param(e), row.param) << row.name;
    }
  }
  // A device update is sent and reports nothing.
  events->events.clear();
  ASSERT_TRUE(integrator->setDeviceInfo(Value{{"tessara_id", "T1"}, {"device_name", "Porch"}}));
  // There is no event to wait for here, so the arrival of the request is the signal.
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/device/update") == 1; }));
  EXPECT_EQ(lastBody("/me/device/update"), (Value{{"data", {{"tessara_id", "T1"}, {"device_name", "Porch"}}}}));
  // The condition is never true, so the loop runs for the full 50 ms. That gives the answer time
  // to come back, and a wrongly reported event time to show up before the check.
  loop().runUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(events->events.empty());
  // The upgrade body holds a MAC the caller did not pass, so the device must be known to the
  // integrator; T9 is not. The next two lines cover an empty list and a null one.
  EXPECT_FALSE(integrator->cmdDeviceFWUpgrade("T9"));
  EXPECT_FALSE(integrator->unbindDeviceFromAcc(Value::array()));
  EXPECT_FALSE(integrator->setDeviceOrder(Value()));
  // Covers all requests up to here, the sign-in included.
  EXPECT_TRUE(peer->violations().empty());
}

TEST_F(AccountTest, DetailsRefreshDictionary) {
  peer->script("/me/device/info", {Kind::Json, 200, R"({"data": [
      {"tessara_id": "T1", "device_name": "Porch", "password": "p2", "online": true, "fw_uptodate": "0",
       "fw_ver": "2.1", "auth_key": "ak-9", "private_ip": "10.0.0.2"}]})"});
  // T9 is unknown and is left out of the request, while T1 still goes out with its MAC added.
  ASSERT_TRUE(integrator->getDevicesInfo(Value{"T1", "T9"}));
  ASSERT_TRUE(waitForEvent(TSI::kEventDevicesRefreshed));
  EXPECT_EQ(lastBody("/me/device/info"),
            Value::parse(R"({"data": [{"mac": "B0:C5:54:00:00:01", "tessara_id": "T1"}]})"));
  const Value list = param(loginEvent(TSI::kEventDevicesRefreshed))["list"];
  ASSERT_EQ(list.size(), 1u);
  const Value& d = list[0];
  EXPECT_EQ(d["korvono"], "T1");
  // The answer has no MAC. It comes from the record already held, and is given here in lower case
  // without colons, unlike the form in the request.
  EXPECT_EQ(d["mac"], "b0c554000001");
  EXPECT_EQ(d["name"], "Porch");
  // The answer's boolean true becomes the string "1".
  EXPECT_EQ(d["online"], "1");
  EXPECT_EQ(d["fw_uptodate"], "0");
  // Absent from the answer, yet present as the number 0. By contrast, "gen" and "public_ip" below
  // are left out altogether when nothing is known.
  EXPECT_EQ(d["lat"], 0);
  EXPECT_EQ(d["auth_key"], "ak-9");
  EXPECT_EQ(d["device_feature"], (Value{"Basic", "2WA", "GANTO"}));
  EXPECT_EQ(d["force_upgrade"], "1");
  EXPECT_FALSE(d.contains("gen"));
  EXPECT_FALSE(d.contains("public_ip"));
  EXPECT_FALSE(integrator->updatingDeviceInfo());
  EXPECT_EQ(peer->requestCount("/me/user/services"), 1u);  // no services request after a refresh

  // An empty list answers NO and leaves the flag set: the next details answer is handled here.
  EXPECT_FALSE(integrator->getDevicesInfo(Value::array()));
  EXPECT_TRUE(integrator->updatingDeviceInfo());
}

TEST_F(AccountTest, SecurityCheckWithNewKeyChangesTheDeviceLogKey) {
  peer->script("/me/device/info", {Kind::Json, 200, R"({"data": [{"tessara_id": "T1", "auth_key": "ak-new"}]})"});
  // The event carries no parameter, so the new key can only be observed on the device record and
  // in what is sent with it afterwards.
  ASSERT_TRUE(integrator->checkDeviceAndAccountSecurity(std::string("T1")));
  ASSERT_TRUE(waitForEvent(TSI::kEventSecurityChecked));
  EXPECT_FALSE(loginEvent(TSI::kEventSecurityChecked)->param.has_value());
  auto rec = integrator->findDevice("T1", false);
  // The key is readable in two places, the accessor and the device_info dictionary, and both have
  // to follow the change.
  EXPECT_EQ(rec->auth_key(), "ak-new");
  EXPECT_EQ(rec->device_info["auk_key"], "ak-new");
  rec->delegate = events;
  integrator->sendDeviceLog(*rec, true, "check");
  const auto sent = fakes.logs().callsOf("sendReqToSignalSev");
  ASSERT_EQ(sent.size(), 1u);
  // Searches the dumped arguments, so the check holds wherever the key sits in the call.
  EXPECT_NE(sent[0].args.dump().find("ak-new"), std::string::npos);
  // An unknown device and a missing id are both refused.
  EXPECT_FALSE(integrator->checkDeviceAndAccountSecurity(std::string("T9")));
  EXPECT_FALSE(integrator->checkDeviceAndAccountSecurity(std::nullopt));
}

TEST_F(AccountTest, PushServicesMergedPerDevice) {
  // T1 has an e-mail entry and one with this phone's token; T2 has only an entry of another phone.
  // The merged event therefore gives T1 both values and T2 no setting at all.
  peer->script("/me/user/services", {Kind::Json, 200, R"({"data": {"services": [{"name": "mpn", "devices": [
      {"tessara_id": "T1", "type": "email", "enabled": 1},
      {"tessara_id": "T1", "type": "ios", "token": "phone-token", "enabled": 0},
      {"tessara_id": "T2", "type": "ios", "token": "other-phone", "enabled": 1}]}]}})"});
  // Settings pair with devices by position, so two devices with one setting are refused.
  EXPECT_FALSE(integrator->setDeviceService(Value{"T1", "T2"}, Value::array({Value{{"email", 1}}})));
  ASSERT_TRUE(integrator->setDeviceService(Value{"T1"},
                                           Value::array({Value{{"email", 1}, {"account", "a@b.c"}, {"ios", "1"}}})));
  ASSERT_TRUE(waitForEvent(TSI::kEventPushServices));
  const auto posts = requestsOf("/me/user/services");
  // The account becomes the e-mail entry's token, the string "1" becomes the number 1, and the
  // phone's type gains the application identifier.
  EXPECT_EQ(Value::parse(posts.back().body)["data"]["services"][0]["devices"], Value::parse(R"([
      {"tessara_id": "T1", "type": "email", "enabled": 1, "token": "a@b.c"},
      {"tessara_id": "T1", "type": "ios;com.example.tessaralite", "enabled": 1, "token": "phone-token"}])"));
  // The values follow the answer, not the request: ios was sent as 1 but is reported as 0, as the
  // scripted answer says.
  EXPECT_EQ(param(loginEvent(TSI::kEventPushServices)),
            Value::parse(R"({"list": [{"korvono": "T1", "email": 1, "ios": 0}, {"korvono": "T2"}]})"));
}

// Without a push token the phone's entries cannot be made: nothing goes out (an empty list would
// be answered as a success), while e-mail entries still do.
TEST_F(AccountTest, PushSettingWithoutTokenSendsNothing) {
  platform::UserDefaults::standard().removeObjectForKey("push_token");
  const size_t before = requestsOf("/me/user/services").size();
  EXPECT_FALSE(
      integrator->setDeviceService(Value{"T1", "T2"}, Value::array({Value{{"ios", "1"}}, Value{{"ios", "0"}}})));
  EXPECT_EQ(requestsOf("/me/user/services").size(), before);
  EXPECT_TRUE(integrator->setDeviceService(Value{"T1"}, Value::array({Value{{"email", 1}, {"ios", "1"}}})));
  // The defaults are shared, so the token is put back for whatever runs next.
  platform::UserDefaults::standard().setObject("push_token", "phone-token");
}

TEST_F(AccountTest, SubscriptionDropsThePushServiceByName) {
  // The state is a string here, while the document sent to the cloud carries it as a number.
  const auto subscription = [](std::string uid, std::string plan, std::string state) {
    TSI::CNVRSubscription s;
    s.uid = std::move(uid);
    s.plan = std::move(plan);
    s.state = std::move(state);
    return s;
  };
  const std::vector<TSI::CNVRSubscription> devices = {subscription("T1", "basic", "1"), subscription("T2", "pro", "0")};
  // Puts "mpn" first, in the middle and last among the three services. Dropping an entry by a
  // fixed position would pass for one place and fail for the others.
  for (size_t at : {0u, 1u, 2u}) {
    Value services = Value::parse(R"([{"name": "cnvr", "devices": []}, {"name": "other"}])");
    services.insert(services.begin() + static_cast<long>(at), Value{{"name", "mpn"}, {"devices", Value::array()}});
    const Value doc = TSI::cnvrSubscriptionDocument(Value{{"data", {{"services", services}}}}, devices);
    const Value& out = doc["data"]["services"];
    ASSERT_EQ(out.size(), 2u) << at;
    for (const auto& s : out) EXPECT_NE(s["name"], "mpn") << at;
  }
  // Over the cloud: the answer to 32 becomes command 33; its answer refreshes and reports 0x753.
  integrator->setCNVRServiceDevices(devices);
  // Hands in the answer to command 32 directly, with status 200, so no request for it is needed.
  integrator->onResult(std::any(Value::parse(R"({"data": {"services": [{"name": "other"}, {"name": "x"},
      {"name": "mpn"}, {"name": "cnvr", "devices": [{"tessara_id": "old"}]}]}})")),
                       32, 200);
  peer->script("/me/user/services", {Kind::Json, 200, R"({"data": {}})"});  // the answer to 33
  scriptAccount();
  ASSERT_TRUE(waitForEvent(TSI::kEventCNVRSubscribed));
  // Read before waiting for the end of the refresh, since the last request on this path has to be
  // that of command 33.
  const auto posts = requestsOf("/me/user/services");
  const Value sent = Value::parse(posts.back().body);
  // The old cnvr device list is replaced, not extended: "old" is gone. T1 with state "1" keeps its
  // plan, while T2 with state "0" is sent without "pro". The services "other" and "x" pass through
  // unchanged.
  EXPECT_EQ(sent, Value::parse(R"({"data": {"services": [{"name": "other"}, {"name": "x"}, {"name": "cnvr",
      "devices": [{"tessara_id": "T1", "plan": "basic", "state": 1}, {"tessara_id": "T2", "state": 0}]}]}})"));
  ASSERT_TRUE(waitForEvent(TSI::kEventLoginDone));  // the refresh ran
}

TEST_F(AccountTest, BindingRegistersOnTheDiscoveryControllerOrReports0x100) {
  // The model and the password are not part of the add request, and the MAC goes out without its
  // colons.
  const Value device = {
      {"mac", "B0:C5:54:00:00:09"}, {"model", "TC-5020"}, {"pw", "devpw"}, {"tessara_id", "T9"}, {"session_id", "S1"}};
  peer->script("/me/device/add", {Kind::Json, 200, R"({"data": {"mac": "B0C554000009"}})"});
  // No discovery controller is set yet, so the result is reported as event 0x100 with the answer's
  // data.
  ASSERT_TRUE(integrator->bindDeviceToAcc(device));
  ASSERT_TRUE(waitFor([&] { return wcpEvents->events.size() == 1; }));
  EXPECT_EQ(lastBody("/me/device/add"),
            Value::parse(R"({"data": {"mac": "B0C554000009", "tessara_id": "T9", "session_id": "S1"}})"));
  EXPECT_EQ(wcpEvents->events[0].first, 0x100);
  EXPECT_EQ(std::any_cast<Value>(wcpEvents->events[0].second), (Value{{"mac", "B0C554000009"}}));

  auto wcp = std::make_shared<fakes::FakeWCPController>(std::weak_ptr<TSIWCPControllerDelegate>());
  integrator->setWCPController(wcp);
  // Scripted again for the second binding.
  peer->script("/me/device/add", {Kind::Json, 200, R"({"data": {"mac": "B0C554000009"}})"});
  ASSERT_TRUE(integrator->bindDeviceToAcc(device));
  ASSERT_TRUE(waitFor([&] { return wcp->count("setDeviceRegister") == 1; }));
  // The controller gets the MAC as the caller wrote it, with colons, although the answer's form
  // has none.
  EXPECT_EQ(wcp->callsOf("setDeviceRegister")[0].args[0], "B0:C5:54:00:00:09");
  // Still the one event from the first binding: with a controller set, registering takes the place
  // of 0x100, and the login delegate does not get it either.
  EXPECT_EQ(wcpEvents->events.size(), 1u);
  EXPECT_TRUE(loginEvents(0x100) == 0);
  integrator->setWCPController(nullptr);
}

// Built on SignInTest rather than AccountTest, so the account is created without a sign-in
// beforehand.
TEST_F(SignInTest, AccountCreationAsksThePortalForTheApiHost) {
  peers::HttpPeer lookup;
  // The portal answers with a scheme and a trailing newline; both must be gone from the server
  // host checked at the end.
  const std::string answer = "http://" + apiHost() + "\n";
  lookup.handle("/openapi/", [&](peers::HttpExchange& ex) { ex.respond(200, answer, "text/plain"); });
  integrator->setCloudNetOptions(options({peer->port(), lookup.port()}), apiHost());
  const Value account = {{"email", "new@example.com"}, {"password", "pw"}, {"first_name", "Ann"}};
  // A null account is refused before the portal is asked, which the single lookup counted below
  // confirms.
  EXPECT_FALSE(integrator->createAccount(Value(), host("www.cloud.test", lookup.port())));
  ASSERT_TRUE(integrator->createAccount(account, host("www.cloud.test", lookup.port())));
  ASSERT_TRUE(waitFor([&] { return loginEvent(TSI::kEventAccountCreated) != nullptr; }));
  EXPECT_FALSE(loginEvent(TSI::kEventAccountCreated)->param.has_value());
  EXPECT_EQ(lookup.requestCount("/openapi/"), 1u);
  EXPECT_EQ(Value::parse(requestsOf("/me/user/add").at(0).body), (Value{{"data", account}}));
  EXPECT_EQ(integrator->oaAPI()->serverHost(), apiHost());
}

TEST(AccountWithoutClient, OperationsAnswerNo) {
  // Declared before the integrator, so it is destroyed after it.
  fakes::FakeModules fakes;
  auto tsi = TessaraServiceIntegrator::initService(fakes.factories());
  // These arguments are usable ones, so the refusal comes from the missing client; the null device
  // at the end has to be refused without a crash as well.
  EXPECT_FALSE(tsi->bindDeviceToAcc(Value{{"mac", "B0:C5:54:00:00:09"}}));
  EXPECT_FALSE(tsi->unbindDeviceFromAcc(Value{"T1"}));
  EXPECT_FALSE(tsi->getAccountInfo());
  EXPECT_FALSE(tsi->setDeviceService(Value{"T1"}, Value::array({Value{{"email", 1}}})));
  EXPECT_FALSE(tsi->bindDeviceToAcc(Value()));
}

}  // namespace
}  // namespace tessara::testing
