// The REST client over real sockets against the simulated cloud (HTTPS with a test CA).
#include <fstream>
#include <sstream>

#include "CloudFixture.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/crypto/Digest.h"

namespace tessara::testing {
namespace {

using Kind = peers::CloudRestPeer::ReplyKind;
using platform::Value;

// The sign-in and body tests need both the clear password and its digest: the client sends some
// passwords hashed, and a digest in the log would give the password away as well.
std::string md5(const std::string& s) {
  return platform::crypto::toHex(platform::crypto::md5(s));
}

// Two kinds of refusal are told apart here: -1 for numbers the client does not take at all, and 1
// for commands it knows but cannot run as given. An accepted command returns 0 in the other tests.
// Neither kind of refusal may leave a command, or a sign-in put in front of it, in the queue.
TEST_F(CloudRestTest, RefusedCommandsLeaveTheQueueAlone) {
  makeClient();
  for (int64_t n : {0, 5, 6, 8, 9, 10, 25, 45}) EXPECT_EQ(api->oaAPI(n), -1) << n;
  EXPECT_EQ(api->oaAPI(2), 1);  // no sign-in name yet
  // The device array is empty here, and 40 below comes without a password.
  // BodiesFollowTheCommandTableAndStayOutOfTheLog sends both filled in after a sign-in and gets 0.
  EXPECT_EQ(api->oaAPI(20, Value{{"devices", Value::array()}}), 1);
  EXPECT_EQ(api->oaAPI(40, Value{{"email", "a@b.c"}}), 1);
  EXPECT_TRUE(api->queuedCommands().empty());
}

// Without a token, 24 and 11 each ask for a sign-in in front of them; the device list then goes
// with the new token, and no secret reaches the setup log.
TEST_F(CloudRestTest, CommandsWithoutTokenSignInFirstAndLogNoSecret) {
  // The path is kept because the file is read back once the logger has been removed.
  const std::string logPath = myDebug::initLogger();
  ASSERT_FALSE(logPath.empty());
  makeClient();
  api->setIsSetupLoggingActivate(true);
  api->setUserInfoWithAccount("user@example.com", "secret-pass");
  ASSERT_EQ(api->oaAPI(24), 0);
  ASSERT_EQ(api->oaAPI(11), 0);
  // 24 brings the first 2 and 11 the second, which goes in front of 24 instead of directly before
  // 11. So both sign-ins run before either command. The queue is checked before the loop runs,
  // while nothing has been taken off it.
  EXPECT_EQ(api->queuedCommands(), (std::vector<int64_t>{2, 2, 24, 11}));
  ASSERT_TRUE(waitForResult(11));

  // The second sign-in is still sent although the first one already brought a token.
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 2u);
  EXPECT_EQ(peer->requestCount("/me/user/info"), 1u);
  EXPECT_EQ(delegate->count(24), 0u);  // 24 only updates the stored flags
  EXPECT_EQ(delegate->count(2), 0u);
  const auto* list = delegate->last(11);
  EXPECT_EQ(list->code, 200);
  EXPECT_EQ(list->json()["data"][0]["tessara_id"], "T100");
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("email_verified"), "1");
  // gtest evaluates the streamed text only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(peer->violations().empty()) << peer->violations().front();
  EXPECT_TRUE(api->queuedCommands().empty());

  // Everything that went out or came back was logged, with every secret masked.
  myDebug::removeLogger();
  std::ifstream in(logPath);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string log = ss.str();
  // This guards the searches below: with an empty or unreadable log, no secret would be found and
  // they would pass without proving anything.
  EXPECT_NE(log.find("/me/device/list"), std::string::npos) << log;
  for (const std::string& secret : {std::string("secret-pass"), md5("secret-pass"), std::string("devpass-9"),
                                    std::string("AK-secret-1"), std::string("DK-secret-2")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in " << log;
  // Tokens and signatures are not known in advance, so they are taken from what the peer issued
  // and received.
  for (const std::string& token : peer->issuedTokens()) EXPECT_EQ(log.find(token), std::string::npos) << token;
  for (const auto& r : requestsOf("/oauth/authorize"))
    EXPECT_EQ(log.find(r.param("sig").value()), std::string::npos) << "signature in the log";
}

TEST_F(CloudRestTest, SignInRedirectStoresTokenAndSiteValues) {
  // The redirect names another API host of the cloud (the same peer under another name).
  peer = makePeer(ca, "eu.cloud.test:{port}");
  // The peer is replaced before the client is made, so that the sign-in meets the redirect to the
  // other host.
  makeClient();
  signIn();
  // The "{port}" in the redirect stands for the peer's own port, so the host expected in the
  // defaults and in later requests is eu.cloud.test with that port.
  const std::string eu = host("eu.cloud.test", peer->port());
  auto& d = platform::UserDefaults::standard();
  EXPECT_EQ(d.stringForKey("oa_region"), "us");
  EXPECT_EQ(d.stringForKey("oa_usersite"), "us.cloud.test");
  EXPECT_EQ(d.stringForKey("oa_host"), eu);
  EXPECT_EQ(d.stringForKey("tos"), "1");
  EXPECT_EQ(api->serverHost(), eu);
  EXPECT_EQ(requestsOf("/me/user/info").back().header("Host"), eu);
  EXPECT_FALSE(d.hasKey("oa_token"));  // the token lives in the secret store only
  // One item holds the token together with the sign-in name. TokenBelongsToItsAccount checks the
  // behaviour that needs this pairing: the token is kept for the same name and dropped for
  // another.
  const auto item = platform::SecretStore::standard().get(OpenAccessAPI::kTokenService, "current");
  ASSERT_TRUE(item);
  EXPECT_NE(item->find(api->accessToken()), std::string::npos);
  EXPECT_NE(item->find("user@example.com"), std::string::npos);
}

// A foreign host can come in by two ways, the redirect of a sign-in and setSite(). Both are tried,
// because an accepted host would receive the user's token with the commands that follow.
TEST_F(CloudRestTest, OffSuffixHostsAreRefused) {
  peer = makePeer(ca, "evil.example:{port}");
  makeClient();
  signIn();
  EXPECT_EQ(api->serverHost(), apiHost());
  EXPECT_FALSE(platform::UserDefaults::standard().hasKey("oa_host"));
  // The Host header is checked for each recorded request, as a single request to the foreign name
  // would already be a failure even if serverHost() looked right afterwards.
  for (const auto& r : peer->requests()) EXPECT_EQ(r.header("Host"), apiHost());

  api->setSite(host("evil.example", peer->port()));
  // This token differs from the one of the sign-in, so the last check can tell which of the two
  // was sent. With the site refused, the token set for it must not be used either.
  api->setAccessToken("launcher-token");
  ASSERT_EQ(api->oaAPI(19), 0);
  ASSERT_TRUE(waitForResult(19));
  // The launcher host was refused, so the command went to the API host with the user's token.
  EXPECT_EQ(requestsOf("/me/user/services").back().header("Host"), apiHost());
  EXPECT_EQ(requestsOf("/me/user/services").back().param("access_token"), api->accessToken());
}

TEST_F(CloudRestTest, LauncherHostAndTokenCarryEveryCommand) {
  makeClient();
  signIn();
  // This is a copy taken before the second client exists, because giving that client another
  // account name can remove the stored token.
  const std::string userToken = api->accessToken();
  auto launched = OpenAccessAPI::initWithSite(apiHost(), options());
  launched->setDelegate(delegate);
  const std::string eu = host("eu.cloud.test", peer->port());
  launched->setSite(eu);
  launched->setAccessToken(userToken);
  // The account name differs from the one the token was issued for. That makes a client forget a
  // stored token, but the token set from outside has to stay in use.
  launched->setUserInfoWithAccount("someone@example.com", "pw");  // no token of its own
  ASSERT_EQ(launched->oaAPI(19), 0);
  ASSERT_TRUE(waitForResult(19));
  EXPECT_EQ(delegate->last(19)->code, 200);
  EXPECT_EQ(requestsOf("/me/user/services").back().header("Host"), eu);
  EXPECT_EQ(requestsOf("/me/user/services").back().param("access_token"), userToken);
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 1u);  // only the first client's sign-in
}

// With three refusals in a row the exchange runs: sign-in, list refused, sign-in, list refused,
// sign-in, list refused, report. That gives three list requests and three sign-ins, and no fourth
// attempt.
TEST_F(CloudRestTest, ExpiredTokenIsRenewedTwiceAndTheThirdReported) {
  makeClient();
  signIn();
  for (int i = 0; i < 3; ++i) peer->script("/me/device/list", {Kind::ExpiredToken});
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_TRUE(waitAdvancing([&] { return delegate->count(11) >= 1; }));
  EXPECT_EQ(peer->requestCount("/me/device/list"), 3u);
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 3u);  // the first sign-in and two renewals
  // The result code is the client's own, while code 14 stays readable in the JSON handed to the
  // delegate.
  EXPECT_EQ(delegate->last(11)->code, OpenAccessAPI::kCodeRenewalExhausted);
  EXPECT_EQ(delegate->last(11)->json()["code"], 14);

  // A renewal that succeeds sends the command again with the new token.
  peer->script("/me/device/list", {Kind::ExpiredToken});
  // The renewals used up by the previous command do not count against this one: a single refusal
  // is renewed again and ends in 200.
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_TRUE(waitAdvancing([&] { return delegate->count(11) >= 2; }));
  EXPECT_EQ(delegate->last(11)->code, 200);
  EXPECT_EQ(requestsOf("/me/device/list").back().param("access_token"), api->accessToken());
}

TEST_F(CloudRestTest, TimestampErrorCorrectsTheClockAndResendsOnce) {
  peer->setClockSkew(1000);
  makeClient();
  signIn();  // the first sign-in is refused for its timestamp and sent again, corrected
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 2u);
  // The client learns the difference from the refusal. The tolerance of two seconds allows for
  // clocks that are read at slightly different moments.
  EXPECT_NEAR(static_cast<double>(api->serverDiffTime()), 1000.0, 2.0);
  const auto signIns = requestsOf("/oauth/authorize");
  // The second sign-in is the corrected one. Its timestamp is compared with the peer's skewed
  // clock, so an uncorrected one would be about 1000 seconds off.
  const int64_t second = std::stoll(signIns[1].param("timestamp").value());
  EXPECT_NEAR(static_cast<double>(second - peer->serverNow()), 0.0, 3.0);
  EXPECT_TRUE(peer->violations().empty());

  // A POST refused for its timestamp goes once more with the same body.
  peer->script("/me/device/update", {Kind::BadTimestamp});
  const Value params = {{"tessara_id", "T100"}, {"name", "Porch"}};
  ASSERT_EQ(api->oaAPI(13, params), 0);
  ASSERT_TRUE(waitForResult(13));
  auto updates = requestsOf("/me/device/update");
  ASSERT_EQ(updates.size(), 2u);
  // The raw text is compared, not the parsed values, so the resent request has to carry exactly
  // the same body.
  EXPECT_EQ(updates[0].body, updates[1].body);
  // The caller's parameters travel unchanged under "data" in the body.
  EXPECT_EQ(Value::parse(updates[1].body)["data"], params);
  EXPECT_EQ(delegate->last(13)->code, 200);

  // Only once: a second refusal is reported.
  peer->script("/me/device/update", {Kind::BadTimestamp});
  peer->script("/me/device/update", {Kind::BadTimestamp});
  ASSERT_EQ(api->oaAPI(13, params), 0);
  ASSERT_TRUE(waitForResult(13, 2));
  // The log is not cleared in this test: two updates came from the first command and two from this
  // one, so four means there was no third attempt.
  EXPECT_EQ(requestsOf("/me/device/update").size(), 4u);
  EXPECT_EQ(delegate->last(13)->code, 410);
}

// A GET is attempted up to three times because repeating it changes nothing in the cloud, while a
// repeated POST could apply a change twice.
TEST_F(CloudRestTest, FailedRepliesAreRetriedForGetsOnly) {
  makeClient();
  signIn();
  struct Case {
    const char* name;
    peers::CloudRestPeer::Reply reply;
    int64_t code;
  };
  const std::vector<Case> cases = {
      {"empty 200", {Kind::Empty, 200}, OpenAccessAPI::kCodeUnreadableAnswer},
      {"500 with a JSON body", {Kind::Json, 500, R"({"data": {}})"}, 500},
      {"unparsable 200", {Kind::Json, 200, "<html>not json"}, OpenAccessAPI::kCodeUnreadableAnswer},
  };
  // The delegate keeps its results across the cases while the peer's log is cleared for each, so
  // results are counted as a running total and requests per case.
  size_t reported = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer->http().clearLog();
    // The scripted replies match the expected attempts exactly. A second POST would get the peer's
    // normal answer, and its result would no longer carry the expected code.
    for (int i = 0; i < 3; ++i) peer->script("/me/device/list", c.reply);
    peer->script("/me/device/update", c.reply);
    ASSERT_EQ(api->oaAPI(11), 0);
    ASSERT_EQ(api->oaAPI(13, Value{{"tessara_id", "T100"}}), 0);
    // 13 was queued behind 11, so its result also means that the list command has been reported.
    ASSERT_TRUE(waitForResult(13, ++reported));
    EXPECT_EQ(peer->requestCount("/me/device/list"), 3u);
    EXPECT_EQ(peer->requestCount("/me/device/update"), 1u);  // a POST is not sent twice
    // No result is handed over in these cases, not even for the 500 whose body is valid JSON.
    EXPECT_TRUE(delegate->last(11)->none());
    EXPECT_EQ(delegate->last(11)->code, c.code);
    EXPECT_EQ(delegate->last(13)->code, c.code);
  }
}

TEST_F(CloudRestTest, ThreeFailedSignInsEmptyTheQueue) {
  makeClient();
  api->setUserInfoWithAccount("user@example.com", "secret-pass");
  // Six replies cover two queued sign-ins with three attempts each. If the second sign-in were
  // tried after the first had failed, the peer would count six requests instead of three.
  for (int i = 0; i < 6; ++i) peer->script("/oauth/authorize", {Kind::Json, 500, "{}"});
  ASSERT_EQ(api->oaAPI(24), 0);
  ASSERT_EQ(api->oaAPI(11), 0);
  // The failure is reported under 2, the sign-in, and not under the commands that were waiting for
  // it.
  ASSERT_TRUE(waitForResult(2));
  EXPECT_EQ(delegate->last(2)->code, 500);
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 3u);
  EXPECT_TRUE(api->queuedCommands().empty());
  // Anything still pending gets its chance to run before the check that no list request was sent.
  loop().runUntilIdle();
  EXPECT_EQ(peer->requestCount("/me/device/list"), 0u);
}

TEST_F(CloudRestTest, StallingPeerTimesOutAfterThreeGetsAndOnePost) {
  makeClient();
  signIn();
  for (int i = 0; i < 3; ++i) peer->script("/me/device/list", {Kind::Stall});
  peer->script("/me/device/update", {Kind::Stall});
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_EQ(api->oaAPI(13, Value{{"tessara_id", "T100"}}), 0);
  ASSERT_EQ(api->oaAPI(19), 0);
  // Each round first waits until the peer has the request and only then moves the clock, since
  // time that passes before an attempt starts would not count towards its timeout. A step of 20.5
  // seconds is enough for one attempt, so the three take 61.5 seconds of simulated time.
  for (size_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/device/list") >= i; }));
    loop().advanceSeconds(20.5);
  }
  ASSERT_TRUE(waitForResult(11));
  EXPECT_EQ(delegate->last(11)->code, 408);
  // The POST goes out only after the list command has been reported. One step of the clock ends
  // it, as it is not repeated.
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/device/update") >= 1; }));
  loop().advanceSeconds(20.5);
  ASSERT_TRUE(waitForResult(13));
  EXPECT_EQ(delegate->last(13)->code, 408);
  ASSERT_TRUE(waitForResult(19));  // the queue went on
  EXPECT_EQ(peer->requestCount("/me/device/list"), 3u);
  EXPECT_EQ(peer->requestCount("/me/device/update"), 1u);
}

TEST_F(CloudRestTest, BrokenAnswersEndInAReportAndTheQueueGoesOn) {
  makeClient();
  signIn();
  struct Case {
    const char* name;
    peers::CloudRestPeer::Reply reply;
    int times;  // attempts the GET gets
    int64_t code;
    // Tells whether the delegate is given a parsed body along with the code.
    bool withResult;
  };
  // Answers with status 503, 404 or 400 are final at the first attempt, while a broken connection
  // or unreadable bytes use up three and are reported as 500. An error object in a 400 adds its
  // own code to the status: 400 and 7 give 407. The 404 has a JSON body too, but it is not handed
  // on.
  const std::vector<Case> cases = {
      {"503", {Kind::Json, 503, R"({"data": {"maintenance": 1}})"}, 1, 503, true},
      {"other status", {Kind::Json, 404, R"({"x": 1})"}, 1, 404, false},
      {"400 with an error", {Kind::Json, 400, R"({"error": {"code": 7, "message": "bad"}})"}, 1, 407, true},
      {"close mid-answer", {Kind::CloseMidAnswer}, 3, 500, false},
      {"garbage", {Kind::Garbage}, 3, 500, false},
  };
  size_t n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer->http().clearLog();
    for (int i = 0; i < c.times; ++i) peer->script("/me/user/services", c.reply);
    ASSERT_EQ(api->oaAPI(19), 0);
    ASSERT_EQ(api->oaAPI(21), 0);  // waits behind it, and must not stall
    // One result of 19 and one of 21 are due in each case, so n is the expected total for both.
    ++n;
    ASSERT_TRUE(waitForResult(21, n));
    // The count has to be exactly n: the three attempts of a broken answer lead to one report, not
    // three.
    ASSERT_EQ(delegate->count(19), n);
    EXPECT_EQ(delegate->last(19)->code, c.code);
    EXPECT_EQ(delegate->last(19)->none(), !c.withResult);
    EXPECT_EQ(peer->requestCount("/me/user/services"), static_cast<size_t>(c.times));
    EXPECT_EQ(delegate->last(21)->code, 200);
  }
}

TEST_F(CloudRestTest, GzipAnswerIsInflated) {
  makeClient();
  signIn();
  // The identifier differs from the T100 of the peer's normal list, so a match proves that the
  // compressed body was the one read.
  peer->script("/me/device/list", {Kind::Gzip, 200, R"({"data": [{"tessara_id": "GZ1"}]})"});
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_TRUE(waitForResult(11));
  EXPECT_EQ(delegate->last(11)->json()["data"][0]["tessara_id"], "GZ1");
}

// A redirect is expected only as the answer to a sign-in. On another command it is not followed
// but reported as 302, and the stored token and site values are dropped.
TEST_F(CloudRestTest, StrayRedirectIsReportedAndForgetsStoredValues) {
  makeClient();
  signIn();
  peer->script("/me/device/list", {Kind::Redirect, 302, "", "https://elsewhere.example/"});
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_EQ(api->oaAPI(19), 0);
  // Only the arrival of a result for 19 matters here, as proof that the queue moved on; its code
  // is left open.
  ASSERT_TRUE(waitForResult(19));
  EXPECT_EQ(delegate->last(11)->code, 302);
  EXPECT_FALSE(platform::SecretStore::standard().get(OpenAccessAPI::kTokenService, "current"));
  EXPECT_FALSE(platform::UserDefaults::standard().hasKey("oa_region"));
}

TEST_F(CloudRestTest, CommandsStartedWhileOneIsInFlightGetTheirOwnReplies) {
  makeClient();
  signIn();
  ASSERT_EQ(api->oaAPI(11), 0);
  // The list request must have reached the peer before 4 is started, otherwise the two would not
  // overlap.
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/device/list") >= 1; }));
  ASSERT_EQ(api->oaAPI(4), 0);  // goes to the head of the queue, not over the list request
  ASSERT_TRUE(waitFor([&] { return delegate->count(11) == 1 && delegate->count(4) == 1; }));
  // The two answers have different shapes, an array for 11 and an object with "site" for 4, so
  // swapped replies would be noticed.
  EXPECT_TRUE(delegate->last(11)->json()["data"].is_array());
  EXPECT_EQ(delegate->last(4)->json()["data"]["site"], "us");
}

TEST_F(CloudRestTest, CommandWithoutTokenDuringASignInWaitsForIt) {
  makeClient();
  api->setUserInfoWithAccount("user@example.com", "secret-pass");
  peer->script("/oauth/authorize", {Kind::Stall});
  ASSERT_EQ(api->oaAPI(24), 0);
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/oauth/authorize") >= 1; }));
  ASSERT_EQ(api->oaAPI(11), 0);  // its sign-in waits behind the one in flight
  // A command in flight still stands in the queue: the first 2 is the stalled sign-in, the second
  // belongs to 11.
  EXPECT_EQ(api->queuedCommands(), (std::vector<int64_t>{2, 2, 24, 11}));
  // The condition is never true, so the loop runs for the whole 100 milliseconds and a request
  // that wrongly went ahead would have time to arrive.
  loop().runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 1u);  // nothing overtook the stalled sign-in
  loop().advanceSeconds(20.5);                            // it times out and goes again
  ASSERT_TRUE(waitForResult(11));
  std::vector<std::string> order;
  for (const auto& r : peer->requests()) order.push_back(r.path);
  // The three sign-ins are the stalled attempt, its repetition and the one 11 asked for. Then 24
  // and 11 follow in the order they were started.
  EXPECT_EQ(order, (std::vector<std::string>{"/oauth/authorize", "/oauth/authorize", "/oauth/authorize",
                                             "/me/user/info", "/me/device/list"}));
  EXPECT_EQ(delegate->last(11)->json()["data"][0]["tessara_id"], "T100");
}

TEST_F(CloudRestTest, RefusedSignInIsReportedOnceAndStopsTheQueue) {
  makeClient();
  api->setUserInfoWithAccount("user@example.com", "wrong-pass");
  ASSERT_EQ(api->oaAPI(24), 0);
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_TRUE(waitForResult(2));
  // One sign-in with the password; nothing waiting for it goes without a token.
  EXPECT_EQ(delegate->last(2)->code, 302);
  // Simulated and then real time pass, so that a delayed retry or a late answer would show up in
  // the counts below.
  loop().advanceSeconds(60);
  loop().runUntil([] { return false; }, std::chrono::milliseconds(200));
  // 24 and 11 get no results of their own; the report of the sign-in stands for them.
  EXPECT_EQ(delegate->results.size(), 1u);
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 1u);
  // This counts requests to any path, so it also rules out that 24 or 11 was sent without a token.
  EXPECT_EQ(peer->requests().size(), 1u);
  EXPECT_TRUE(api->accessToken().empty());
  EXPECT_TRUE(api->queuedCommands().empty());
}

TEST_F(CloudRestTest, SetupLogUploadAnswerLetsTheQueueGoOn) {
  makeClient();
  signIn();
  ASSERT_EQ(api->oaAPI(43, Value{{"session", "S1"}, {"setup", Value::array({"a", "b"})}}), 0);
  ASSERT_EQ(api->oaAPI(21), 0);
  // 43 has no result to wait for, so the result of 21 behind it shows that its answer was handled.
  ASSERT_TRUE(waitForResult(21));
  EXPECT_EQ(delegate->count(43), 0u);
  EXPECT_EQ(peer->requestCount("/me/log/session"), 1u);
}

// Bodies as the command table builds them; with setup logging on, none of the secrets they carry
// (clear passwords of 7 and 41, password digests, "new_password", push tokens, tokens) is logged.
TEST_F(CloudRestTest, BodiesFollowTheCommandTableAndStayOutOfTheLog) {
  const std::string logPath = myDebug::initLogger();
  ASSERT_FALSE(logPath.empty());
  makeClient();
  signIn();
  // Logging starts after the sign-in, so this log covers the command bodies; the secrets of the
  // sign-in itself are checked in CommandsWithoutTokenSignInFirstAndLogNoSecret.
  api->setIsSetupLoggingActivate(true);
  ASSERT_EQ(api->oaAPI(20, Value{{"servicename", "whatever"},
                                 {"devices", Value::array({{{"tessara_id", "T1"}, {"token", "push-tok-4"}}})}}),
            0);
  ASSERT_EQ(api->oaAPI(40, Value{{"email", "a@b.c"}, {"password", "Pw-one-1"}}), 0);
  ASSERT_EQ(api->oaAPI(44, Value{{"password", "Old-pass-2"}, {"new_password", "New-pass-3"}}), 0);
  ASSERT_EQ(api->oaAPI(41, Value{{"first_name", "A"}, {"password", "Clear-pass-5"}}), 0);
  ASSERT_EQ(api->oaAPI(7, Value{{"email", "n@b.c"}, {"password", "Clear-pass-6"}}), 0);
  ASSERT_EQ(api->oaAPI(18, Value{{"data", Value::array({{{"tessara_id", "T1"}}})}}), 0);
  // 18 was queued last, so its result means the five requests before it have been sent and can be
  // read from the peer.
  ASSERT_TRUE(waitForResult(18));
  const Value services = Value::parse(requestsOf("/me/user/services").back().body);
  // The service is named "mpn" although the caller passed another "servicename".
  EXPECT_EQ(services["data"]["services"][0]["name"], "mpn");
  EXPECT_EQ(services["data"]["services"][0]["devices"][0]["token"], "push-tok-4");
  EXPECT_EQ(Value::parse(requestsOf("/me/user/delete").back().body)["data"]["password"], md5("Pw-one-1"));
  // One body mixes two forms: the current password goes as its digest, the new one as it was
  // given.
  const Value change = Value::parse(requestsOf("/me/user/change_password").back().body)["data"];
  EXPECT_EQ(change["password"], md5("Old-pass-2"));
  EXPECT_EQ(change["new_password"], "New-pass-3");
  EXPECT_EQ(Value::parse(requestsOf("/me/user/update").back().body)["data"]["password"], "Clear-pass-5");
  // The caller's "data" array becomes the body's "data" itself and is not nested a second time.
  EXPECT_EQ(Value::parse(requestsOf("/me/device/del").back().body)["data"][0]["tessara_id"], "T1");
  EXPECT_TRUE(peer->violations().empty()) << peer->violations().front();

  myDebug::removeLogger();
  std::ifstream in(logPath);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string log = ss.str();
  EXPECT_NE(log.find("/me/user/change_password"), std::string::npos);
  for (const std::string& secret :
       {std::string("push-tok-4"), std::string("Pw-one-1"), md5("Pw-one-1"), md5("Old-pass-2"),
        std::string("New-pass-3"), std::string("Clear-pass-5"), std::string("Clear-pass-6")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in " << log;
  for (const std::string& token : peer->issuedTokens()) EXPECT_EQ(log.find(token), std::string::npos) << token;
}

TEST_F(CloudRestTest, ForeignCertificateIsRefused) {
  peers::TestCA foreign("Foreign Root");
  auto impostor = makePeer(foreign);
  // The host name belongs to the cloud's domain and the port is passed to the options, which
  // leaves the certificate as the reason for the refusal.
  api = OpenAccessAPI::initWithSite(host("api.cloud.test", impostor->port()), options({impostor->port()}));
  delegate = std::make_shared<RecordingOADelegate>();
  api->setDelegate(delegate);
  ASSERT_EQ(api->oaAPI(1), 0);
  ASSERT_TRUE(waitForResult(1));
  EXPECT_EQ(delegate->last(1)->code, 500);
  EXPECT_EQ(impostor->requests().size(), 0u);  // nothing was sent over the untrusted connection
  EXPECT_TRUE(api->accessToken().empty());
}

TEST_F(CloudRestTest, CancelMidRequestCallsNothingLater) {
  makeClient();
  signIn();
  peer->script("/me/device/list", {Kind::Stall});
  ASSERT_EQ(api->oaAPI(11), 0);
  ASSERT_EQ(api->oaAPI(19), 0);
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/device/list") >= 1; }));
  // The sign-in may already have left results, so the count is compared with this value and not
  // with zero.
  const size_t before = delegate->results.size();
  api->cancel();
  EXPECT_TRUE(api->queuedCommands().empty());
  // Sixty seconds is well past the timeout of the stalled request, so a timer that survived
  // cancel() would fire here.
  loop().advanceSeconds(60);
  loop().runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(delegate->results.size(), before);
  EXPECT_FALSE(api->accessToken().empty());  // the token is kept
}

TEST_F(CloudRestTest, TokenBelongsToItsAccount) {
  makeClient();
  signIn();
  const std::string token = api->accessToken();
  // A new client starts with the stored token for the same account...
  auto again = OpenAccessAPI::initWithSite(apiHost(), options());
  // The token is there before an account is named; it comes from the secret store.
  EXPECT_EQ(again->accessToken(), token);
  again->setUserInfoWithAccount("user@example.com", "secret-pass");
  EXPECT_EQ(again->accessToken(), token);
  // ...and forgets it for another sign-in name.
  auto other = OpenAccessAPI::initWithSite(apiHost(), options());
  other->setUserInfoWithAccount("someone@example.com", "pw");
  EXPECT_TRUE(other->accessToken().empty());
  // The stored copy goes as well, otherwise the next client would start with the token of the
  // earlier account.
  EXPECT_FALSE(platform::SecretStore::standard().get(OpenAccessAPI::kTokenService, "current"));
}

TEST_F(CloudRestTest, RevokeGoesBehindQueuedCommands) {
  makeClient();
  signIn();
  const std::string token = api->accessToken();
  ASSERT_EQ(api->oaAPI(19), 0);
  api->cleanAccessTokenWithRevoke(true);
  // The revocation waits its turn behind 19, so it cannot invalidate the token before that command
  // has gone out.
  EXPECT_EQ(api->queuedCommands(), (std::vector<int64_t>{19, 3}));
  EXPECT_TRUE(api->accessToken().empty());
  ASSERT_TRUE(waitForResult(3));
  // The client's own token is already empty at this point, so the queued revocation has to carry
  // the old one itself.
  EXPECT_EQ(requestsOf("/oauth/revoke").back().param("access_token"), token);
}

TEST_F(CloudRestTest, PortalLookupNamesTheApiHostOnlyWhenTrusted) {
  // The lookup answers with a URL and a line end, while serverHost() is expected to be the bare
  // host and port.
  const std::string good = "http://" + apiHost() + "\n";
  struct Case {
    std::string answer;
    bool fallback;
  };
  for (const auto& c : std::vector<Case>{{good, false}, {"no host here", true}, {"http://evil.example:1", true}}) {
    SCOPED_TRACE(c.answer);
    peers::HttpPeer lookup;
    lookup.handle("/openapi/", [&](peers::HttpExchange& ex) {
      peers::HttpFields f;
      f.add("Transfer-Encoding", "chunked");
      ex.writeHead(200, f);
      // Pieces of three characters split the host name over several chunks, so the client has to
      // join them before it looks for a host. "no host here" arrives in four.
      for (size_t at = 0; at < c.answer.size(); at += 3) ex.writeChunk(c.answer.substr(at, 3));
      ex.endChunks();
    });
    auto o = options({peer->port(), lookup.port()});
    auto portal = OpenAccessAPI::initWithPortal(host("www.cloud.test", lookup.port()), o);
    // The fallback host is known right after construction, before the lookup has answered.
    EXPECT_EQ(portal->bakServerHost(), host("us.cloud.test", lookup.port()));
    ASSERT_TRUE(waitFor([&] { return !portal->serverHost().empty(); }));
    EXPECT_EQ(portal->serverHost(), c.fallback ? portal->bakServerHost() : apiHost());
    // The client is stopped before the lookup peer and its handler, which refers to this case, go
    // out of scope.
    portal->cancel();
  }
}

}  // namespace
}  // namespace tessara::testing
