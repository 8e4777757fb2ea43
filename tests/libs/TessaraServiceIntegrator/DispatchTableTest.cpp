// The dispatcher's failure table as data: response code and command to event, message and type;
// the 503 notices by region with the "us" fallback; answers that report nothing; every answer stops
// the sign-in timer.
#include <gtest/gtest.h>

#include "IntegratorFixture.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"

namespace tessara::testing {
namespace {

using platform::Value;
using TSI = TessaraServiceIntegrator;

// Feeds made-up answers straight into onResult() and compares the events the recording delegate
// collects with the expected ones. The delegate is set after the base class has built the
// integrator, and answer() empties the recorded list before the call, so what it returns was
// caused by that one answer. Besides single answers, the tests cover two states that outlast an
// answer: the running sign-in timer and the silence after sign-out. Region and push token live in
// the process-wide UserDefaults, so the tests that set them remove them at the end.
class DispatchTest : public IntegratorTest {
 protected:
  void SetUp() override {
    IntegratorTest::SetUp();
    integrator->setLoginDelegate(delegate);
  }
  std::vector<RecordingDelegate::Event> answer(const std::any& result, int64_t command, int64_t code) {
    delegate->events.clear();
    // onResult() takes the command before the code, the reverse of the column order in the failure
    // table.
    integrator->onResult(result, command, code);
    return delegate->events;
  }
  // Sends command 20 with code 200 and returns the number of events raised, so 0 means the answer
  // was swallowed.
  size_t pushReports(const Value& services) {
    auto events = answer(std::any(services), 20, 200);
    return events.size();
  }
  static Value param(const RecordingDelegate::Event& e) {
    // The pointer form of any_cast gives null on another type instead of throwing, so an event
    // without a Value shows up as "(none)" in a failed comparison.
    if (auto v = std::any_cast<Value>(&e.param)) return *v;
    return Value("(none)");
  }
};

std::string text(const char* key) {
  return platform::localizedString(key);
}

TEST_F(DispatchTest, FailureTable) {
  struct Row {
    int64_t code;
    int64_t command;
    // {} in a row makes an empty std::any, which is an answer without a body.
    std::any result;
    int64_t event;
    std::string message;
    std::string type;
  };
  const std::string api = text("TSI_EVENT_LOGIN_API_ERROR");
  // The body's own "code" of 14 differs from the response codes in the rows. Its "message"
  // replaces the general text for 414, 451 and 417 and gets an "[A] " prefix for 416, while 513
  // keeps the general text even with this body.
  const Value withMessage = {{"code", 14}, {"message", "token expired"}};
  const std::vector<Row> rows = {
      {404, 11, {}, 0x107, api, "1"},
      {500, 2, {}, 0x107, api, "1"},
      {404, 18, {}, 0x107, api, "1"},  // the last row, same event
      {408, 23, {}, 0x107, api, "1"},
      {410, 11, {}, 0x10A, text("MAINTIMER_EXPIRE"), "2"},
      {411, 7, {}, 0x10A, text("MAINTIMER_EXPIRE"), "2"},
      {412, 2, {}, 0x106, text("TSI_EVENT_LOGIN_AUTH_FAIL"), "2"},
      {413, 2, {}, 0x106, text("TSI_EVENT_LOGIN_AUTH_FAIL"), "2"},
      {414, 11, std::any(withMessage), 0x107, "token expired", "1"},
      {414, 11, {}, 0x107, api, "1"},
      {423, 12, std::any(Value{{"message", 5}}), 0x107, api, "1"},  // a message that is no text
      {451, 12, std::any(withMessage), 0x107, "token expired", "1"},
      {416, 17, std::any(withMessage), 0x119, "[A] token expired", "1"},
      {416, 17, {}, 0x119, api, "1"},
      {417, 17, std::any(withMessage), 0x108, "token expired", "1"},
      {419, 17, {}, 0x108, api, "1"},
      {513, 20, std::any(withMessage), 0x11A, api, "1"},
      {503, 11, {}, 0x107, api, "1"},  // no notice at all
      {501, 11, std::any(Value{{"code", 101}, {"type", "OAuthException"}}), 0x117, text("acl_signin_fail_msg"), "1"},
      {501, 11, std::any(Value{{"code", 101}, {"type", "Other"}}), 0x107, api, "1"},
      {302, 23, {}, 0x107, api, "1"},
  };
  for (const auto& row : rows) {
    auto events = answer(row.result, row.command, row.code);
    // The assertion stops the test before events[0] could index an empty list.
    ASSERT_EQ(events.size(), 1u) << row.code << "/" << row.command;
    EXPECT_EQ(events[0].code, row.event) << row.code << "/" << row.command;
    // Whole objects are compared, so an extra key fails too, and "type" has to be the text "1" or
    // "2", not a number.
    EXPECT_EQ(param(events[0]), (Value{{"message", row.message}, {"type", row.type}})) << row.code;
  }
}

TEST_F(DispatchTest, ServiceNoticeByRegionWithUsFallback) {
  // The mixed case is deliberate test data: region "DE" has to find "de", and the fallback has to
  // find "US". Region "it" has no entry and so gets "maintenance".
  const Value notices = Value::parse(R"([{"lang": "US", "msg": "maintenance"}, {"lang": "de", "msg": "Wartung"},
                                         {"lang": "fr"}])");
  struct Row {
    std::string region;
    Value expected;
  };
  const std::vector<Row> rows = {
      {"DE", Value{{"message", "Wartung"}, {"type", "1"}}},
      {"it", Value{{"message", "maintenance"}, {"type", "1"}}},
      {"fr", Value{{"message", "maintenance"}, {"type", "1"}}},  // the match has no "msg"
  };
  for (const auto& row : rows) {
    platform::UserDefaults::standard().setObject("oa_region", row.region);
    // The REST client hands over the reply's "data"; a notice list one level deeper is read too.
    for (const Value& shape : {Value{{"info", notices}}, Value{{"data", {{"info", notices}}}}}) {
      auto events = answer(std::any(shape), 11, 503);
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].code, 0x109);
      EXPECT_EQ(param(events[0]), row.expected) << row.region;
    }
  }
  // With neither the region nor "us" in the list, the 0x109 event is still raised, but its
  // parameter is an empty object without message or type.
  platform::UserDefaults::standard().setObject("oa_region", "de");
  auto events = answer(std::any(Value{{"info", Value::parse(R"([{"lang": "jp", "msg": "x"}])")}}), 11, 503);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 0x109);
  EXPECT_EQ(param(events[0]), Value::object());
  platform::UserDefaults::standard().removeObjectForKey("oa_region");
}

TEST_F(DispatchTest, SuccessRoutesAsData) {
  // The route lookup is static and needs no answer to be sent, so the command lists can be checked
  // directly.
  for (int64_t c : {7, 14, 15, 17, 18, 20, 21, 23, 32, 33, 39, 40, 41, 42, 44})
    EXPECT_EQ(TSI::successRoute(c), TSI::SuccessRoute::Account) << c;
  EXPECT_EQ(TSI::successRoute(11), TSI::SuccessRoute::DeviceList);
  EXPECT_EQ(TSI::successRoute(12), TSI::SuccessRoute::DeviceDetails);
  EXPECT_EQ(TSI::successRoute(19), TSI::SuccessRoute::Services);
  EXPECT_EQ(TSI::successRoute(4), TSI::SuccessRoute::Site);
  for (int64_t c : {1, 2, 3, 13, 16, 22, 24, 26, 43}) EXPECT_EQ(TSI::successRoute(c), TSI::SuccessRoute::None) << c;

  // Command 13 has the route None, so a successful answer raises nothing. Command 4 has the route
  // Site and raises 0x1004.
  EXPECT_TRUE(answer(std::any(Value{{"data", {}}}), 13, 200).empty());
  const Value site = {{"data", {{"site", "eu"}}}};
  auto events = answer(std::any(site), 4, 200);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 0x1004);
  // The site event carries the whole body including "data", whereas the account event for command
  // 23 in the next test carries only what is inside "data".
  EXPECT_EQ(param(events[0]), site);
}

TEST_F(DispatchTest, AnyAnswerStopsTheSignInTimer) {
  // The virtual clock is on before reLogin() starts the timer, so that advanceSeconds() below can
  // drive it.
  platform::RunLoop::main().useVirtualClock(true);
  integrator->reLogin();  // no client yet: only the timer starts
  ASSERT_TRUE(integrator->loginTimerRunning());
  auto events = answer(std::any(Value{{"data", {{"email", "a@b.c"}}}}), 23, 200);
  EXPECT_FALSE(integrator->loginTimerRunning());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, 0x110);
  EXPECT_EQ(param(events[0]), (Value{{"email", "a@b.c"}}));
  // The account event is cleared first, so that 20 virtual seconds later an empty list proves that
  // no late time-out was reported.
  delegate->events.clear();
  platform::RunLoop::main().advanceSeconds(20);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(DispatchTest, PushServiceAnswerIsSilentAfterSignOutUntilTheNextSwitch) {
  // This local hides the member function answer(), which is why the test sends through
  // pushReports().
  const Value answer = Value::parse(R"({"data": {"services": [{"name": "mpn", "devices": [
      {"tessara_id": "T1", "type": "email", "enabled": 1}]}]}})");
  EXPECT_EQ(pushReports(answer), 1u);
  platform::UserDefaults::standard().setObject("push_token", "phone-token");
  integrator->logoutAccount();
  EXPECT_EQ(pushReports(answer), 0u);
  // The same answer gave 1 event before sign-out and 0 after it. Switching a service on a device
  // lifts the silence, and it counts 1 again.
  integrator->setDeviceService(Value{"T1"}, Value::array({Value{{"email", 1}}}));
  EXPECT_EQ(pushReports(answer), 1u);
  platform::UserDefaults::standard().removeObjectForKey("push_token");
}

}  // namespace
}  // namespace tessara::testing
