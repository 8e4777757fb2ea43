// What the user is told when the cloud answers badly, through the integrator against the simulated
// cloud: unreadable answers of the sign-in road and of the account operations are failures, a
// wrong password is one sign-in failure, a stored token never stands in for a typed password, and
// a token that cannot be renewed is told once.
#include <gtest/gtest.h>

#include "SignInFixture.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/Localization.h"

namespace tessara::testing {
namespace {

using platform::Value;
using Kind = peers::CloudRestPeer::ReplyKind;
using TSI = TessaraServiceIntegrator;

class SignInFaultsTest : public SignInTest {
 protected:
  std::vector<int64_t> codes() const {
    std::vector<int64_t> out;
    for (const auto& e : events->events) out.push_back(e.code);
    return out;
  }
  // Lets late answers and timers arrive: the 15 s sign-in timer is long past afterwards.
  void settle() {
    loop().runUntil([] { return false; }, std::chrono::milliseconds(100));
    loop().advanceSeconds(60);
    loop().runUntil([] { return false; }, std::chrono::milliseconds(100));
  }
};

const std::vector<std::pair<const char*, peers::CloudRestPeer::Reply>>& unreadableBodies() {
  static const std::vector<std::pair<const char*, peers::CloudRestPeer::Reply>> bodies = {
      {"empty", {Kind::Empty, 200}},
      {"not JSON", {Kind::Json, 200, "<html>maintenance</html>"}},
      {"an array", {Kind::Json, 200, "[]"}},
      {"an object without data", {Kind::Json, 200, R"({"result": "ok"})"}},
  };
  return bodies;
}

// The sign-in road: an unreadable list, details or services answer ends it with the one failure,
// never with "no device" or with devices built from nothing.
TEST_F(SignInFaultsTest, UnreadableAnswersOfTheRoadEndItAsAFailure) {
  struct Step {
    const char* path;
    int attempts;  // the list and the services are GETs, asked three times
  };
  for (const Step step : {Step{"/me/device/list", 3}, Step{"/me/device/info", 1}, Step{"/me/user/services", 3}}) {
    for (const auto& [name, reply] : unreadableBodies()) {
      SCOPED_TRACE(std::string(step.path) + ": " + name);
      TearDown();
      SetUp();
      events->events.clear();
      for (int i = 0; i < step.attempts; ++i) peer->script(step.path, reply);
      scriptAccount();  // what the other steps answer
      integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
      ASSERT_TRUE(waitFor([&] { return !events->events.empty(); }));
      settle();
      EXPECT_EQ(codes(), std::vector<int64_t>{TSI::kEventAnswerUnreadable});
      EXPECT_EQ(param(loginEvent(TSI::kEventAnswerUnreadable)),
                (Value{{"message", platform::localizedString("TSI_EVENT_ANSWER_UNREADABLE")}, {"type", "1"}}));
      EXPECT_TRUE(integrator->loginResult().empty());
      EXPECT_TRUE(fakes.workers.empty());
      EXPECT_EQ(peer->requestCount(step.path), static_cast<size_t>(step.attempts));
    }
  }
}

TEST_F(SignInFaultsTest, DetailsThatNameNoDeviceEndTheRoadAsAFailure) {
  scriptAccount(R"({"data": []})");
  integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
  ASSERT_TRUE(waitFor([&] { return !events->events.empty(); }));
  settle();
  EXPECT_EQ(codes(), std::vector<int64_t>{TSI::kEventAnswerUnreadable});
  EXPECT_EQ(peer->requestCount("/me/user/services"), 0u);
  EXPECT_TRUE(integrator->loginResult().empty());
}

// Deleting the account, changing the password or the e-mail address: an answer that cannot be read
// is shown as a failure, never as done.
TEST_F(SignInFaultsTest, UnreadableAnswersOfAccountOperationsAreNotShownAsDone) {
  scriptAccount();
  signInAndWait();
  struct Operation {
    const char* name;
    const char* path;
    std::function<bool()> start;
    int64_t done;
  };
  const std::vector<Operation> operations = {
      {"delete", "/me/user/delete",
       [&] { return integrator->deleteUserAccountWithEmail("user@example.com", "secret-pass"); },
       TSI::kEventAccountDeleted},
      // The e-mail address first: the password change makes the current password stale.
      {"e-mail", "/me/user/change_email",
       [&] { return integrator->changeAccountEmailWithNewEmail("new@example.com", "secret-pass"); },
       TSI::kEventEmailChanged},
      {"password", "/me/user/change_password",
       [&] { return integrator->changeAccountPassword("secret-pass", "new-pass-1"); }, TSI::kEventPasswordChanged},
  };
  for (const auto& op : operations) {
    for (const auto& [name, reply] : unreadableBodies()) {
      SCOPED_TRACE(std::string(op.name) + ": " + name);
      events->events.clear();
      peer->http().clearLog();
      peer->script(op.path, reply);
      ASSERT_TRUE(op.start());
      ASSERT_TRUE(waitFor([&] { return !events->events.empty(); }));
      settle();
      EXPECT_EQ(codes(), std::vector<int64_t>{TSI::kEventAnswerUnreadable});
      EXPECT_EQ(peer->requestCount(op.path), 1u);  // a POST that reached the cloud is not sent again
      EXPECT_EQ(peer->requests().size(), 1u);
    }
    // A readable answer is still done.
    events->events.clear();
    ASSERT_TRUE(op.start());
    ASSERT_TRUE(waitFor([&] { return !events->events.empty(); }));
    EXPECT_EQ(codes(), std::vector<int64_t>{op.done});
  }
}

TEST_F(SignInFaultsTest, WrongPasswordIsOneSignInFailureAboutThePassword) {
  integrator->loginAccount(std::string("user@example.com"), std::string("wrong-pass"));
  ASSERT_TRUE(waitFor([&] { return !events->events.empty(); }));
  settle();
  EXPECT_EQ(codes(), std::vector<int64_t>{TSI::kEventAuthFail});
  EXPECT_EQ(param(loginEvent(TSI::kEventAuthFail))["message"], platform::localizedString("TSI_EVENT_LOGIN_AUTH_FAIL"));
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 1u);  // the password went out once
  EXPECT_EQ(peer->requests().size(), 1u);
  EXPECT_FALSE(integrator->loginTimerRunning());
}

// A token stored for the account never stands in for a password the user types: the cloud sees a
// sign-in with that password, and the user its refusal.
TEST_F(SignInFaultsTest, StoredTokenDoesNotLetATypedPasswordIn) {
  scriptAccount();
  signInAndWait();
  ASSERT_TRUE(platform::SecretStore::standard().get(OpenAccessAPI::kTokenService, "current"));
  events->events.clear();
  peer->http().clearLog();

  integrator->loginAccount(std::string("user@example.com"), std::string("wrong-pass"));
  ASSERT_TRUE(waitFor([&] { return !events->events.empty(); }));
  settle();
  EXPECT_EQ(codes(), std::vector<int64_t>{TSI::kEventAuthFail});
  const auto signIns = requestsOf("/oauth/authorize");
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_EQ(signIns[0].param("password"), platform::crypto::toHex(platform::crypto::md5("wrong-pass")));
  EXPECT_EQ(peer->requests().size(), 1u);  // nothing went with the old token
  EXPECT_FALSE(platform::SecretStore::standard().get(OpenAccessAPI::kTokenService, "current"));

  // The right password signs in again.
  events->events.clear();
  scriptAccount();
  signInAndWait();
}

// The token keeps expiring during a refresh: two renewals, then the user is told once and nothing
// more is sent.
TEST_F(SignInFaultsTest, RenewalThatCannotSucceedIsToldOnce) {
  scriptAccount();
  signInAndWait();
  events->events.clear();
  peer->http().clearLog();
  for (int i = 0; i < 3; ++i) peer->script("/me/device/list", {Kind::ExpiredToken});
  integrator->reLogin();
  ASSERT_TRUE(waitAdvancing([&] { return !events->events.empty(); }, 0.25, 14));
  settle();
  EXPECT_EQ(codes(), std::vector<int64_t>{TSI::kEventRenewalExhausted});
  EXPECT_EQ(param(loginEvent(TSI::kEventRenewalExhausted))["message"],
            platform::localizedString("TSI_EVENT_LOGIN_RENEWAL_FAILED"));
  EXPECT_EQ(peer->requestCount("/oauth/authorize"), 2u);
  EXPECT_EQ(peer->requestCount("/me/device/list"), 3u);
  EXPECT_EQ(peer->requests().size(), 5u);
  EXPECT_FALSE(integrator->loginTimerRunning());
}

}  // namespace
}  // namespace tessara::testing
