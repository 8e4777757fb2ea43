// The REST client against a cloud that answers badly, over real sockets: unreadable answers are
// failures of their command, a refused sign-in stops what waited for it, renewals are bounded and
// spaced, and a clock error is corrected before any renewal.
#include <optional>

#include "CloudFixture.h"

namespace tessara::testing {
namespace {

using Kind = peers::CloudRestPeer::ReplyKind;
using platform::Value;

constexpr int64_t kUnreadable = OpenAccessAPI::kCodeUnreadableAnswer;

struct AccountCommand {
  int64_t command;
  const char* path;
  bool get;
  Value params;
};

// Every account and device command the application issues, with the route it goes to.
std::vector<AccountCommand> accountCommands() {
  return {
      {4, "/service/req_src", true, Value()},
      {11, "/me/device/list", true, Value()},
      {12, "/me/device/info", false, Value{{"data", Value::array({{{"tessara_id", "T100"}}})}}},
      {14, "/me/device/fw_upgrade", false, Value{{"tessara_id", "T100"}}},
      {15, "/me/device/order_list", false, Value{{"orders", Value::array()}}},
      {17, "/me/device/add", false, Value{{"mac", "B0C554000001"}}},
      {18, "/me/device/del", false, Value{{"data", Value::array({{{"tessara_id", "T100"}}})}}},
      {19, "/me/user/services", true, Value()},
      {21, "/me/user/activate_email", true, Value()},
      {23, "/me/user/info", true, Value()},
      {40, "/me/user/delete", false, Value{{"email", "user@example.com"}, {"password", "secret-pass"}}},
      {41, "/me/user/update", false, Value{{"first_name", "A"}}},
      {42, "/me/user/change_email", false, Value{{"email", "new@example.com"}, {"password", "secret-pass"}}},
      {44, "/me/user/change_password", false, Value{{"password", "secret-pass"}, {"new_password", "n"}}},
  };
}

TEST_F(CloudRestTest, UnreadableAnswersAreFailuresOfEveryCommand) {
  makeClient();
  signIn();
  auto& d = platform::UserDefaults::standard();
  d.setObject("email_verified", "kept");
  d.synchronize();
  struct Body {
    const char* name;
    peers::CloudRestPeer::Reply reply;
  };
  const std::vector<Body> bodies = {
      {"empty", {Kind::Empty, 200}},
      {"not JSON", {Kind::Json, 200, "<html>maintenance</html>"}},
      {"an array", {Kind::Json, 200, R"([{"data": {}}])"}},
      {"an object without data", {Kind::Json, 200, R"({"result": "ok"})"}},
      {"a text", {Kind::Json, 200, R"("done")"}},
  };
  for (const auto& b : bodies) {
    for (const auto& c : accountCommands()) {
      SCOPED_TRACE(std::string(b.name) + " to command " + std::to_string(c.command));
      peer->http().clearLog();
      delegate->results.clear();
      const int attempts = c.get ? 3 : 1;  // a GET is asked again, a POST never twice
      for (int i = 0; i < attempts; ++i) peer->script(c.path, b.reply);
      ASSERT_EQ(api->oaAPI(c.command, c.params), 0);
      ASSERT_TRUE(waitForResult(c.command));
      loop().runUntil([] { return false; }, std::chrono::milliseconds(20));
      ASSERT_EQ(delegate->results.size(), 1u);
      EXPECT_EQ(delegate->results[0].code, kUnreadable);
      EXPECT_TRUE(delegate->results[0].none());
      EXPECT_EQ(peer->requestCount(c.path), static_cast<size_t>(attempts));
      EXPECT_EQ(peer->requests().size(), static_cast<size_t>(attempts));
      EXPECT_EQ(peer->scriptedLeft(c.path), 0u);
    }
  }
  EXPECT_EQ(d.stringForKey("email_verified"), "kept");  // nothing was stored from any of them
}

// Answers that parse but lack what their command is read for.
TEST_F(CloudRestTest, AnswersWithoutTheirCommandsFieldsAreUnreadable) {
  makeClient();
  signIn();
  struct Case {
    int64_t command;
    const char* path;
    const char* body;
    bool readable;
  };
  const Value details = Value{{"data", Value::array({{{"tessara_id", "T100"}}})}};
  for (const auto& c : std::vector<Case>{
           {11, "/me/device/list", R"({"data": {}})", false},
           {11, "/me/device/list", R"({"data": [1, 2]})", false},
           {11, "/me/device/list", R"({"data": [null, {"tessara_id": "T1"}]})", true},
           {11, "/me/device/list", R"({"data": []})", true},  // an account without devices
           {12, "/me/device/info", R"({"data": [{"tessara_id": "T1"}, "x"]})", false},
           {19, "/me/user/services", R"({"data": {"services": {}}})", false},
           {19, "/me/user/services", R"({"data": {"services": []}})", true},
           {23, "/me/user/info", R"({"data": []})", false},
       }) {
    SCOPED_TRACE(c.body);
    delegate->results.clear();
    for (int i = 0; i < 3; ++i) peer->script(c.path, {Kind::Json, 200, c.body});
    ASSERT_EQ(api->oaAPI(c.command, c.command == 12 ? details : Value()), 0);
    ASSERT_TRUE(waitForResult(c.command));
    EXPECT_EQ(delegate->last(c.command)->code, c.readable ? 200 : kUnreadable);
    while (peer->scriptedLeft(c.path) > 0) {  // unused replies go, so the next case starts clean
      ASSERT_EQ(api->oaAPI(c.command, c.command == 12 ? details : Value()), 0);
      ASSERT_TRUE(waitForResult(c.command, delegate->count(c.command) + 1));
    }
  }
}

// However the first sign-in is refused, the password goes out once and nothing waiting for it is
// sent: the caller hears the sign-in's failure alone.
TEST_F(CloudRestTest, RefusedSignInStopsWhatWaitedForIt) {
  using Reply = peers::CloudRestPeer::Reply;
  struct Case {
    const char* name;
    std::optional<peers::CloudRestPeer::Reply> reply;  // none: the cloud's own answer
    int64_t code;
  };
  const std::vector<Case> cases = {
      {"wrong password", std::nullopt, 302},
      {"error code 12", Reply{Kind::Json, 400, R"({"error": {"code": 12, "message": "locked"}})"}, 412},
      {"error code 13", Reply{Kind::Json, 400, R"({"error": {"code": 13, "message": "disabled"}})"}, 413},
      {"503", Reply{Kind::Json, 503, R"({"data": {"info": []}})"}, 503},
      {"another status", Reply{Kind::Json, 403, R"({"x": 1})"}, 403},
      {"a 200 without a token", Reply{Kind::Json, 200, R"({"data": {}})"}, kUnreadable},
      {"a redirect without a token", Reply{Kind::Redirect, 302, "", "http://localhost?state=1"}, 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    makeClient();
    api->setUserInfoWithAccount("user@example.com", c.reply ? "secret-pass" : "wrong-pass");
    if (c.reply) peer->script("/oauth/authorize", *c.reply);
    ASSERT_EQ(api->oaAPI(24), 0);
    ASSERT_EQ(api->oaAPI(11), 0);
    ASSERT_EQ(api->oaAPI(40, Value{{"email", "a@b.c"}, {"password", "x"}}), 0);
    ASSERT_TRUE(waitForResult(2));
    loop().advanceSeconds(60);
    loop().runUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].command, 2);
    EXPECT_EQ(delegate->results[0].code, c.code);
    EXPECT_EQ(peer->requests().size(), 1u);
    EXPECT_TRUE(api->queuedCommands().empty());
  }
}

// Three time-outs of a sign-in are its outcome: the commands behind it fail with it and are not
// sent later with a token of another sign-in.
TEST_F(CloudRestTest, SignInThatTimesOutFailsWhatWaitedBehindIt) {
  makeClient();
  api->setUserInfoWithAccount("user@example.com", "secret-pass");
  for (int i = 0; i < 3; ++i) peer->script("/oauth/authorize", {Kind::Stall});
  ASSERT_EQ(api->oaAPI(24), 0);
  ASSERT_EQ(api->oaAPI(11), 0);
  for (size_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(waitFor([&] { return peer->requestCount("/oauth/authorize") >= i; }));
    loop().advanceSeconds(20.5);
  }
  ASSERT_TRUE(waitForResult(2));
  loop().advanceSeconds(60);
  loop().runUntil([] { return false; }, std::chrono::milliseconds(200));
  ASSERT_EQ(delegate->results.size(), 1u);
  EXPECT_EQ(delegate->results[0].code, 408);
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 3u);
  EXPECT_EQ(peer->requests().size(), 3u);
  EXPECT_TRUE(api->accessToken().empty());
}

// A renewal refused in any way ends the row: one report, no sign-in loop with the password.
TEST_F(CloudRestTest, RefusedRenewalIsReportedOnceAndStopsTheQueue) {
  struct Case {
    const char* name;
    peers::CloudRestPeer::Reply reply;
    int64_t code;
  };
  const std::vector<Case> cases = {
      {"error code 12", {Kind::Json, 400, R"({"error": {"code": 12, "message": "locked"}})"}, 412},
      {"error code 13", {Kind::Json, 400, R"({"error": {"code": 13, "message": "disabled"}})"}, 413},
      {"503", {Kind::Json, 503, R"({"data": {"info": []}})"}, 503},
      {"another status", {Kind::Json, 429, R"({})"}, 429},
      {"a redirect without a token", {Kind::Redirect, 302, "", "http://localhost?error=access_denied"}, 302},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    makeClient();
    signIn();
    peer->http().clearLog();
    delegate->results.clear();
    for (int i = 0; i < 5; ++i) peer->script("/me/device/list", {Kind::ExpiredToken});
    peer->script("/oauth/authorize", c.reply);
    ASSERT_EQ(api->oaAPI(11), 0);
    ASSERT_EQ(api->oaAPI(19), 0);
    ASSERT_TRUE(waitAdvancing([&] { return delegate->count(2) >= 1; }));
    loop().advanceSeconds(120);
    loop().runUntil([] { return false; }, std::chrono::milliseconds(200));
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].command, 2);
    EXPECT_EQ(delegate->results[0].code, c.code);
    EXPECT_EQ(peer->requestCount("/oauth/authorize"), 1u);
    EXPECT_EQ(peer->requestCount("/me/device/list"), 1u);
    EXPECT_EQ(peer->requestCount("/me/user/services"), 0u);
  }
}

// A token the cloud keeps refusing: two renewals, each after its back-off (2 s, then 4 s), then the
// queue stops with one report; nothing is sent after it.
TEST_F(CloudRestTest, RenewalsAreBoundedAndSpacedByTheirBackoff) {
  makeClient();
  signIn();
  peer->http().clearLog();
  for (int i = 0; i < 3; ++i) peer->script("/me/device/list", {Kind::ExpiredToken});
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_EQ(api->oaAPI(19), 0);
  for (size_t signIns : {0u, 1u}) {
    const double backoff = signIns == 0 ? 2.0 : 4.0;
    const size_t lists = signIns + 1;
    // Waiting out the back-off: nothing in flight, the sign-in queued in front of 11 and 19, and
    // every request so far seen by the cloud.
    ASSERT_TRUE(waitFor([&] {
      return !api->requestRunning() && api->queuedCommands() == std::vector<int64_t>{2, 11, 19} &&
             peer->requestCount("/me/device/list") == lists && peer->requestCount("/oauth/authorize") == signIns;
    }));
    loop().runUntil([] { return false; }, std::chrono::milliseconds(100));
    loop().advanceSeconds(backoff - 0.1);
    loop().runUntil([] { return false; }, std::chrono::milliseconds(100));
    if (signIns == 0) {
      EXPECT_EQ(peer->requestCount("/oauth/authorize"), 0u) << "a renewal before its back-off";
    }
    ASSERT_TRUE(waitAdvancing([&] { return peer->requestCount("/me/device/list") == lists + 1; }, 0.2));
    EXPECT_EQ(peer->requestCount("/oauth/authorize"), signIns + 1);
  }
  ASSERT_TRUE(waitForResult(11));
  loop().advanceSeconds(120);
  loop().runUntil([] { return false; }, std::chrono::milliseconds(200));
  ASSERT_EQ(delegate->results.size(), 2u);  // the sign-in's 23, and this one report
  EXPECT_EQ(delegate->last(11)->code, OpenAccessAPI::kCodeRenewalExhausted);
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 2u);
  EXPECT_EQ(peer->requestCount("/me/device/list"), 3u);
  EXPECT_EQ(peer->requestCount("/me/user/services"), 0u);
  EXPECT_TRUE(api->queuedCommands().empty());

  // The row is over: the next command the user starts goes out again.
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_TRUE(waitForResult(11, 2));
  EXPECT_EQ(delegate->last(11)->code, 200);
}

// A clock error that also says the token expired: the clock is corrected and the command sent
// again first; the token was good all along, so no sign-in follows.
TEST_F(CloudRestTest, ClockErrorIsCorrectedBeforeAnyRenewal) {
  makeClient();
  signIn();
  peer->setClockSkew(1000);
  peer->http().clearLog();
  peer->script("/me/device/list", {Kind::ExpiredWithClock});
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_TRUE(waitAdvancing([&] { return delegate->count(11) >= 1; }));
  EXPECT_EQ(delegate->last(11)->code, 200);
  EXPECT_NEAR(static_cast<double>(api->serverDiffTime()), 1000.0, 3.0);
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 0u);
  EXPECT_EQ(peer->requestCount("/me/device/list"), 2u);
  EXPECT_EQ(peer->issuedTokens().size(), 1u);
}

}  // namespace
}  // namespace tessara::testing
