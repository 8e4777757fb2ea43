// The router facade against the fake router controller and tunnel worker: the request,
// configuration and query-type tables, reads before and after the tunnel, the controller's answers
// and events as the router handler gets them, the device logs, and the close of the tunnel 10 s
// after the restart answer (and never once sign-out, refresh or teardown has come). Timers run on
// the virtual clock.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "IntegratorFixture.h"

using platform::Value;
using tessara::fakes::FakeRouterController;
using TSI = TessaraServiceIntegrator;

namespace {

// SetUp registers the record and the delegate under this number, and the recorder expects each
// event to carry it. Tests that need a router nobody knows use 87654321 instead.
constexpr const char* kFacadeNo = "12345678";

// The two overloads feed separate lists: coded events go to `events`, data answers to `responses`.
// Tests check one list and expect the other to be empty to show which way an answer took.
class FacadeRouterRecorder : public TSIRouterDelegate {
 public:
  struct Event {
    int64_t code;
    std::string errText;
    int64_t connType;
    std::any param;
  };
  struct Response {
    std::string key;
    Value data;
    int64_t requestType;
  };
  void onTSIRouter(const std::string& key, int64_t code, const std::string& err, int64_t connType,
                   const std::any& param) override {
    EXPECT_EQ(key, kFacadeNo);
    events.push_back({code, err, connType, param});
  }
  void onTSIRouter(const std::string& key, const std::any& response, int64_t requestType) override {
    // The value form of any_cast throws when the answer holds some other type, so a wrong payload
    // fails the test here instead of being stored as an empty Value.
    responses.push_back({key, std::any_cast<Value>(response), requestType});
  }
  std::vector<Event> events;
  std::vector<Response> responses;
};

// The pointer form of any_cast gives nullptr for an empty or differently typed param, so this
// returns a null Value and the caller's comparison fails with a readable message instead of an
// exception.
Value paramOf(const FacadeRouterRecorder::Event& e) {
  const auto* v = std::any_cast<Value>(&e.param);
  return v ? *v : Value();
}

class RouterFacadeTest : public tessara::testing::IntegratorTest {
 protected:
  void SetUp() override {
    // The clock turns virtual before the base set-up runs, so a timer started from there on
    // already waits for advanceSeconds.
    platform::RunLoop::main().useVirtualClock(true);
    IntegratorTest::SetUp();
    integrator->renewTunnelWorker();
    router = addRouter();
  }
  // SetUp calls this once, and tests call it again after the device list has been dropped. The
  // result is a new record under the same number, with the delegate set again; `router` keeps
  // pointing to the old record until a test reassigns it.
  std::shared_ptr<tessaraDevice> addRouter() {
    auto d = addCloud(kFacadeNo, "ROUTER", Value::object(), false);
    integrator->setRouterDelegate(kFacadeNo, rec);
    // Neither pending nor failed, so a read goes on to ask for the tunnel. The registration tests
    // overwrite this with one of the two kCap constants.
    d->device_cap = 0;
    // The device logs end in this value as four hexadecimal digits: 0x1A becomes the "_001A" that
    // the event table below expects.
    d->device_property = 0x1A;
    return d;
  }
  // The tunnel comes up as the tunnel-ready handling brings it: connection information first.
  void tunnelUp(const std::shared_ptr<tessaraDevice>& d, int64_t connType = 3) {
    // The three fields have to be filled before routerTunnelReady, because the controller is made
    // there from tunnel_info and the waiting queue is sent to it at once.
    d->enable_Tunnel = true;
    d->connectionType = connType;
    d->tunnel_info = Value{
        {"HTTP", {{"servip", "127.0.0.1"}, {"servport", "40001"}}}, {"PASSWORD", "pw-12345678"}, {"MODEL", "TR-100"}};
    integrator->routerTunnelReady(d);
  }
  // This is the controller made last, so after a rebuilt tunnel it is the new one. It needs a
  // tunnelUp first: back() on an empty list is undefined.
  FakeRouterController& controller() { return *fakes.routers.back(); }
  // Runs what is waiting on the main loop, which is how emitted events and data reach the
  // delegate. The 10 s close is still pending after it; that one needs advanceSeconds.
  void settle() { platform::RunLoop::main().runUntilIdle(); }
  std::vector<tessara::fakes::Call> logs() { return fakes.logs().callsOf("sendReqToSignalSev"); }
  // Collects the first argument of each getConfig call, the function id, in call order, so a test
  // can compare both the ids and their sequence.
  std::vector<int64_t> getConfigCalls(const FakeRouterController& c) const {
    std::vector<int64_t> out;
    for (const auto& call : c.callsOf("getConfig")) out.push_back(call.args[0].get<int64_t>());
    return out;
  }

  std::shared_ptr<FacadeRouterRecorder> rec = std::make_shared<FacadeRouterRecorder>();
  std::shared_ptr<tessaraDevice> router;
};

// ---- tables ----

TEST(RouterTables, RequestConfigurationAndQueryTypes) {
  struct Read {
    int64_t request, func;
  };
  // Twelve request types, 0x100 to 0x10B, have a function id of their own. The last four rows lie
  // outside that range, 0xFF and 0x10C right next to it, and fall back to 15.
  const Read reads[] = {{0x100, 2},  {0x101, 6},  {0x102, 3},  {0x103, 4}, {0x104, 5}, {0x105, 10},
                        {0x106, 11}, {0x107, 12}, {0x108, 13}, {0x109, 7}, {0x10A, 9}, {0x10B, 14},
                        {0x10C, 15}, {0xFF, 15},  {0, 15},     {1, 15}};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.request);
    EXPECT_EQ(TSI::routerFuncIDOfRequest(r.request), r.func);
  }
  // Configuration types 1 to 7 are mapped; 0, 8 and -1 show that both sides of the range fall back
  // to 15 as well.
  const std::pair<int64_t, int64_t> configs[] = {{1, 3}, {2, 4},  {3, 11}, {4, 9},  {5, 7},
                                                 {6, 5}, {7, 12}, {0, 15}, {8, 15}, {-1, 15}};
  for (const auto& [config, func] : configs) {
    SCOPED_TRACE(config);
    EXPECT_EQ(TSI::routerFuncIDOfConfigType(config), func);
  }
  // Function id -> query type with the configuration flag clear / set, and the request type a data
  // answer is tagged with.
  struct Query {
    int64_t func, read, form, answer;
  };
  // The `read` and `form` columns undo the two tables above: request 0x102 and configuration type
  // 1 both gave function 3, so function 3 gives 0x102 or 1 back. Functions without a request of
  // their own (0, 1, 8 and 15) give 0 here, yet their data answers are tagged 0x100.
  const Query queries[] = {
      {1, 0, 0, 0x100},      {2, 0x100, 0, 0x100},  {3, 0x102, 1, 0x102},  {4, 0x103, 2, 0x103},
      {5, 0x104, 6, 0x104},  {6, 0x101, 0, 0x101},  {7, 0x109, 5, 0x109},  {8, 0, 0, 0x100},
      {9, 0x10A, 4, 0x10A},  {10, 0x105, 0, 0x105}, {11, 0x106, 3, 0x106}, {12, 0x107, 7, 0x107},
      {13, 0x108, 0, 0x108}, {14, 0x10B, 0, 0x10B}, {15, 0, 0, 0x100},     {0, 0, 0, 0x100},
  };
  for (const auto& q : queries) {
    SCOPED_TRACE(q.func);
    EXPECT_EQ(TSI::getRouterQueryType(false, q.func), q.read);
    EXPECT_EQ(TSI::getRouterQueryType(true, q.func), q.form);
    EXPECT_EQ(TSI::routerRequestTypeOfFuncID(q.func), q.answer);
  }
}

TEST(RouterTables, ModelsWithoutHttpsComeFromTheSettings) {
  // Adding or removing a model in the settings means changing this count too.
  EXPECT_EQ(TSI::modelsWithoutHTTPS().size(), 2u);
  for (const auto& prefix : TSI::modelsWithoutHTTPS()) {
    EXPECT_TRUE(TSI::isModelWithoutHTTPS(prefix + "-B1"));
    // One character short of a listed prefix must not match. This holds as long as no entry is
    // another entry plus one character, since the shortened text would then match the other one.
    EXPECT_FALSE(TSI::isModelWithoutHTTPS(prefix.substr(0, prefix.size() - 1)));
  }
  EXPECT_FALSE(TSI::isModelWithoutHTTPS("TC-5020"));
  EXPECT_FALSE(TSI::isModelWithoutHTTPS(""));
}

// ---- reads ----

TEST_F(RouterFacadeTest, AReadWithTheTunnelUpMakesTheControllerOnce) {
  tunnelUp(router);
  // The controller exists as soon as the tunnel is ready, before any read has been made; the reads
  // below have to reuse it.
  ASSERT_EQ(fakes.routers.size(), 1u);
  EXPECT_EQ(controller().connInfo(), router->tunnel_info);
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x102));
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x10C));  // the controller refuses 15; still YES
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x10B));
  EXPECT_EQ(fakes.routers.size(), 1u);
  // Request types 0x102, 0x10C and 0x10B arrive as function ids 3, 15 and 14. The unmapped one is
  // passed on as 15 and not held back by the facade.
  EXPECT_EQ(getConfigCalls(controller()), (std::vector<int64_t>{3, 15, 14}));
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
}

TEST_F(RouterFacadeTest, TwoReadsBeforeTheTunnelGiveOneControllerBothIdsInOrder) {
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x106));
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x100));
  // The queue holds function ids, not request types: 0x106 was stored as 11 and 0x100 as 2.
  EXPECT_EQ(router->cmdQueue, Value::parse("[11, 2]"));
  EXPECT_TRUE(router->initObject);
  // Each read asked for the tunnel (the worker refused: the router is not registered here).
  ASSERT_EQ(fakes.worker().count("getTunnel"), 2u);
  EXPECT_EQ(fakes.worker().callsOf("getTunnel")[0].args, (Value{kFacadeNo, 1, 20, false, 1}));
  EXPECT_TRUE(fakes.routers.empty());
  tunnelUp(router);
  ASSERT_EQ(fakes.routers.size(), 1u);
  EXPECT_EQ(getConfigCalls(controller()), (std::vector<int64_t>{11, 2}));
  // Sending the queue has to empty it, or the next tunnel that comes up would repeat these reads.
  EXPECT_TRUE(router->cmdQueue.empty());
}

TEST_F(RouterFacadeTest, ReadsWaitWhileTheRegistrationIsPending) {
  router->device_cap = tessaraDevice::kCapRegistrationPending;
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x101));
  EXPECT_EQ(router->cmdQueue, Value::parse("[6]"));
  // The read is kept in the queue as 6, but no tunnel is asked for while the registration is still
  // open.
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);
}

TEST_F(RouterFacadeTest, AFailedRegistrationIsReportedAndTriedAgain) {
  router->device_cap = tessaraDevice::kCapRegistrationFailed;
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x100));
  // The read itself puts the record back to pending and hands the device to the worker again.
  // Unlike a read made while pending, it is not queued, so the page has to ask once more.
  EXPECT_EQ(router->device_cap, tessaraDevice::kCapRegistrationPending);
  ASSERT_EQ(fakes.worker().count("addDevice"), 1u);
  EXPECT_EQ(fakes.worker().callsOf("addDevice")[0].args, (Value{kFacadeNo, "key-12345678", "sig-12345678.test"}));
  // No settle() before this check: the event has already arrived when routerGetConfig returns.
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].code, 0x202);
  // The digits after "0.70" are the connection digit, the two outer digits of the code and the
  // error: no connection, 0x202 and error 0 give "_0_2_2_0".
  EXPECT_EQ(rec->events[0].errText, "0.70_0_2_2_0");
  EXPECT_EQ(rec->events[0].connType, 0);
  EXPECT_FALSE(rec->events[0].param.has_value());
  EXPECT_TRUE(router->cmdQueue.empty());
}

TEST_F(RouterFacadeTest, UnknownOfflineOrDelegatelessRoutersAnswerNo) {
  EXPECT_FALSE(integrator->routerGetConfig("87654321", 0x100));
  EXPECT_FALSE(integrator->routerSetConfig("87654321", 1, Value{{"f_ssid", "x"}}));
  EXPECT_FALSE(integrator->routerApplySettingAndReboot("87654321"));
  // Without a controller the test answers NO; a change and the apply wait for the tunnel asked for
  // them (the controller the page read through is gone, the router is not), and a clean drops them.
  EXPECT_FALSE(integrator->routerTestEmail(kFacadeNo, Value::object()));
  EXPECT_TRUE(integrator->routerSetConfig(kFacadeNo, 1, Value{{"f_ssid", "x"}}));
  EXPECT_TRUE(integrator->routerApplySettingAndReboot(kFacadeNo));
  // Both the change and the apply wait here, but together they asked for the tunnel once, whereas
  // two reads ask twice.
  EXPECT_EQ(router->cmdQueue.size(), 2u);
  EXPECT_EQ(fakes.worker().count("getTunnel"), 1u);
  EXPECT_TRUE(integrator->routerCleanSetting(kFacadeNo));
  EXPECT_TRUE(router->cmdQueue.empty());
  // The online state is text, "0" or "1". It is set back before the delegate is removed, so that
  // each NO has a single cause.
  router->device_info["online"] = "0";
  EXPECT_FALSE(integrator->routerGetConfig(kFacadeNo, 0x100));
  router->device_info["online"] = "1";
  integrator->setRouterDelegate(kFacadeNo, {});
  EXPECT_FALSE(integrator->routerGetConfig(kFacadeNo, 0x100));
  EXPECT_TRUE(router->cmdQueue.empty());
  integrator->setRouterDelegate(kFacadeNo, rec);
  // With the delegate back the same read is accepted, which shows that the refusals above left the
  // record usable.
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x100));
}

TEST_F(RouterFacadeTest, AChangeAndApplyWithoutAControllerGoToTheNextOne) {
  // The page read through a tunnel since closed: its apply builds the way to the router again.
  const Value wifi = {{"f_ssid", "home & garden"}, {"f_enable", "1"}};
  // This read, the change and the apply all wait in one queue, and tunnelUp then sends the three
  // of them to the new controller.
  integrator->routerGetConfig(kFacadeNo, 0x100);
  EXPECT_TRUE(integrator->routerSetConfig(kFacadeNo, 1, wifi));
  EXPECT_TRUE(integrator->routerApplySettingAndReboot(kFacadeNo));
  tunnelUp(router);
  ASSERT_EQ(fakes.routers.size(), 1u);
  EXPECT_EQ(getConfigCalls(controller()), std::vector<int64_t>{2});
  // Configuration type 1 was stored as function 3 together with its values. The "&" in the name
  // arrives unescaped, so the facade hands the values on as they are. If the call is missing,
  // at(0) throws and fails the test.
  EXPECT_EQ(controller().callsOf("setConfig").at(0).args, (Value{3, wifi}));
  EXPECT_EQ(controller().count("applySettingAndReboot"), 1u);
  EXPECT_TRUE(router->cmdQueue.empty());
}

TEST_F(RouterFacadeTest, WritesTestAndApplyGoToTheController) {
  tunnelUp(router);
  const Value wifi = {{"f_ssid", "home & garden"}, {"f_enable", "1"}};
  // Type 9 is not in the table: it still answers YES and goes to the controller as function 15.
  for (const auto& [config, func] : std::vector<std::pair<int64_t, int64_t>>{{1, 3}, {3, 11}, {7, 12}, {9, 15}}) {
    EXPECT_TRUE(integrator->routerSetConfig(kFacadeNo, config, wifi));
    EXPECT_EQ(controller().callsOf("setConfig").back().args, (Value{func, wifi}));
  }
  EXPECT_TRUE(integrator->routerTestEmail(kFacadeNo, Value{{"mail_to", "a@b.test"}}));
  // The e-mail test travels through setConfig under the fixed function id 8, which neither the
  // request table nor the configuration table produces.
  EXPECT_EQ(controller().callsOf("setConfig").back().args, (Value{8, {{"mail_to", "a@b.test"}}}));
  EXPECT_TRUE(integrator->routerCleanSetting(kFacadeNo));
  EXPECT_TRUE(integrator->routerApplySettingAndReboot(kFacadeNo));
  EXPECT_EQ(controller().count("cleanSetting"), 1u);
  EXPECT_EQ(controller().count("applySettingAndReboot"), 1u);
  EXPECT_EQ(fakes.worker().count("getTunnel"), 0u);  // no tunnel is built for a write
}

TEST_F(RouterFacadeTest, AControllerThatCannotBeMadeReportsAConnectionError) {
  router->enable_Tunnel = true;
  router->connectionType = 1;
  router->tunnel_info = Value{{"MODEL", "TR-100"}};  // no address to reach the router at
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x109));
  EXPECT_TRUE(rec->events.empty());  // not inside the request
  settle();
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(rec->events[0].code, 0x404);
  // Connection type 1, code 0x404 and error 0 give "_1_4_4_0". The param carries the request type
  // the page used, 0x109, and not its function id 7.
  EXPECT_EQ(rec->events[0].errText, "0.70_1_4_4_0");
  EXPECT_EQ(paramOf(rec->events[0]), (Value{{"query_type", 0x109}}));
}

// ---- answers ----

TEST_F(RouterFacadeTest, DataAnswersAreTaggedWithTheirRequestType) {
  tunnelUp(router);
  auto& c = controller();
  c.emitData(3, Value{{"f_ssid", "home-2g"}});
  c.emitData(2, Value{{"lanip", "192.168.0.1"}});
  // Function 1 has no request type of its own, so this answer is tagged 0x100 just like the one
  // for function 2 before it. Both are delivered; equal tags are not merged.
  c.emitData(1, Value::object());
  c.emitData(14, Value{{"list", Value::array()}});
  settle();
  ASSERT_EQ(rec->responses.size(), 4u);
  EXPECT_EQ(rec->responses[0].requestType, 0x102);
  EXPECT_EQ(rec->responses[0].data, (Value{{"f_ssid", "home-2g"}}));
  EXPECT_EQ(rec->responses[1].requestType, 0x100);
  EXPECT_EQ(rec->responses[2].requestType, 0x100);
  EXPECT_EQ(rec->responses[3].requestType, 0x10B);
}

TEST_F(RouterFacadeTest, TestEmailResultIsOneOnlyForTestOkInAnyCase) {
  tunnelUp(router, 2);
  // A result counts as passed if the text equals "test ok" apart from case. A trailing dot, a
  // number, a missing key or an array instead of an object all give "0", and none of them throws.
  const std::vector<std::pair<Value, std::string>> cases = {
      {Value{{"email_test_result", "TEST OK"}}, "1"},
      {Value{{"email_test_result", "test ok"}}, "1"},
      {Value{{"email_test_result", "Test Ok"}}, "1"},
      {Value{{"email_test_result", "test ok."}}, "0"},
      {Value{{"email_test_result", "test fail"}}, "0"},
      {Value{{"email_test_result", 1}}, "0"},
      {Value{{"mail_to", "a@b.test"}}, "0"},
      {Value::array(), "0"},
  };
  for (const auto& [data, expected] : cases) {
    SCOPED_TRACE(data.dump());
    rec->events.clear();
    controller().emitData(8, data);
    settle();
    ASSERT_EQ(rec->events.size(), 1u);
    EXPECT_EQ(rec->events[0].code, 0x407);
    EXPECT_EQ(rec->events[0].errText, "");
    EXPECT_EQ(rec->events[0].connType, 2);
    EXPECT_EQ(paramOf(rec->events[0]), (Value{{"test_result", expected}}));
  }
  // Data for function 8 turns into event 0x407 and must not show up as a data answer as well.
  EXPECT_TRUE(rec->responses.empty());
}

TEST_F(RouterFacadeTest, ControllerEventsAsTheRouterHandlerGetsThem) {
  tunnelUp(router, 3);
  struct Row {
    int64_t configType, funcID, event, errorCode;
    int64_t code;        // 0: not reported
    const char* text;    // to the delegate
    const char* logged;  // the device log's full text (nullptr: no log)
    int64_t queryType;
  };
  // The code depends on the event: 1 gives 0x405 and 5 gives 0x403, while 9 ends up as 0x400. The
  // text ends in the low byte of the error in hexadecimal, so 0x1FF becomes "FF". configType picks
  // the query type: function 11 is reported as 0x106 with 0 and as 3 with 1. Connection type 3 is
  // written as digit 4.
  const Row rows[] = {
      {1, 1, 0, 0, 0, nullptr, "0.70_4_4_2_0_001A", 0},
      {0, 11, 1, 7, 0x405, "0.70_4_4_5_7", "0.70_4_4_5_7_001A", 0x106},
      {1, 15, 2, 0, 0x400, "0.70_4_4_0_0", nullptr, 0},  // the restart taken: told, not logged
      {1, 1, 3, 0x1FF, 0x404, "0.70_4_4_4_FF", "0.70_4_4_4_FF_001A", 0},
      {0, 3, 4, 2, 0x406, "0.70_4_4_6_2", "0.70_4_4_6_2_001A", 0x102},
      {0, 11, 5, 5, 0x403, "0.70_4_4_3_5", "0.70_4_4_3_5_001A", 0x106},
      {1, 11, 5, 5, 0x403, "0.70_4_4_3_5", "0.70_4_4_3_5_001A", 3},
      {0, 7, 9, 1, 0x400, "0.70_4_4_0_1", "0.70_4_4_0_1_001A", 0x109},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.event);
    rec->events.clear();
    // The fake keeps the logs of all rows, so each row is measured against the count before it.
    const size_t logsBefore = logs().size();
    controller().emitEvent(row.configType, row.funcID, row.event, row.errorCode);
    settle();
    if (row.code == 0) {
      EXPECT_TRUE(rec->events.empty());
    } else {
      ASSERT_EQ(rec->events.size(), 1u);
      EXPECT_EQ(rec->events[0].code, row.code);
      EXPECT_EQ(rec->events[0].errText, row.text);
      EXPECT_EQ(rec->events[0].connType, 3);
      EXPECT_EQ(paramOf(rec->events[0]), (Value{{"query_type", row.queryType}}));
    }
    const auto sent = logs();
    if (!row.logged) {
      EXPECT_EQ(sent.size(), logsBefore);
      // Without a new log, the last entry belongs to an earlier row and must not be checked
      // against this one.
      continue;
    }
    ASSERT_EQ(sent.size(), logsBefore + 1);
    const std::string text = sent.back().args[0].get<std::string>();
    // The "]" pins the start of the logged text, so a longer text that merely contains the
    // expected one does not pass.
    EXPECT_NE(text.find(std::string("]") + row.logged), std::string::npos) << text;
    EXPECT_NE(text.find(row.event == 0 ? "&status=1&" : "&status=0&"), std::string::npos) << text;
    EXPECT_NE(text.find("&ctype=Relay&"), std::string::npos);
    EXPECT_EQ(sent.back().args[2], "key-12345678");
  }
  // The sign-in of the first row set this mark, and the errors in the later rows did not take it
  // back.
  EXPECT_TRUE(router->device_login);
  // The row with event 2 started a 10 s close. It is cancelled so that no timer is left behind on
  // the main loop.
  integrator->cancelRouterCloses();
}

TEST_F(RouterFacadeTest, TheSignInIsLoggedOncePerRecord) {
  tunnelUp(router, 1);
  // Event 0 is the sign-in: three of them leave one log and the sentSucLog mark, and the delegate
  // hears nothing.
  for (int i = 0; i < 3; ++i) controller().emitEvent(1, 1, 0, 0);
  settle();
  EXPECT_EQ(logs().size(), 1u);
  EXPECT_TRUE(router->sentSucLog);
  EXPECT_TRUE(rec->events.empty());
  // A torn down and rebuilt tunnel keeps the record, and so the mark.
  ASSERT_TRUE(integrator->closeTunnel(kFacadeNo));
  // Closing the tunnel clears device_login but leaves sentSucLog set, which is why the second
  // sign-in below sets the first again without adding a log.
  EXPECT_FALSE(router->device_login);
  tunnelUp(router, 1);
  controller().emitEvent(1, 1, 0, 0);
  settle();
  EXPECT_EQ(logs().size(), 1u);
  EXPECT_TRUE(router->device_login);
  // A new record (a refresh) logs its own first sign-in.
  integrator->releaseCloudDevices(false);
  auto fresh = addRouter();
  tunnelUp(fresh, 1);
  controller().emitEvent(1, 1, 0, 0);
  settle();
  EXPECT_EQ(logs().size(), 2u);
}

TEST_F(RouterFacadeTest, AControllerNoRecordOwnsIsNotHeard) {
  tunnelUp(router);
  // Holds on to the fake controller, so the test can still make it speak after the record has let
  // go of it.
  auto old = fakes.routers.back();
  ASSERT_TRUE(integrator->closeTunnel(kFacadeNo));
  EXPECT_EQ(old->count("disconnect"), 1u);
  // From a controller in use this event would be reported as 0x403 and logged, and the data below
  // would arrive tagged 0x100.
  old->emitEvent(0, 2, 5, 5);
  old->emitData(2, Value::object());
  settle();
  EXPECT_TRUE(rec->events.empty());
  EXPECT_TRUE(rec->responses.empty());
  EXPECT_TRUE(logs().empty());
}

// ---- the close after the restart ----

TEST_F(RouterFacadeTest, TheTunnelClosesTenSecondsAfterTheRestartAnswer) {
  tunnelUp(router);
  ASSERT_TRUE(integrator->routerApplySettingAndReboot(kFacadeNo));
  controller().emitEvent(1, 15, 2, 0);
  settle();
  ASSERT_EQ(rec->events.size(), 1u);  // the page hears that the router took everything
  EXPECT_EQ(rec->events[0].code, 0x400);
  // The close is started by event 2, the restart answer, and has to be pending before the clock
  // moves.
  EXPECT_EQ(integrator->pendingRouterCloses(), 1u);
  // 9.9 s must leave the tunnel alone, and the further 0.1 s completes the 10 s. The two steps pin
  // the delay from both sides.
  platform::RunLoop::main().advanceSeconds(9.9);
  EXPECT_TRUE(router->enable_Tunnel);
  EXPECT_EQ(fakes.worker().count("stopRelay"), 0u);
  platform::RunLoop::main().advanceSeconds(0.1);
  EXPECT_FALSE(router->enable_Tunnel);
  EXPECT_FALSE(router->deviceObject);
  EXPECT_EQ(fakes.routers.back()->count("disconnect"), 1u);
  EXPECT_EQ(fakes.worker().callsOf("stopRelay").at(0).args, Value{kFacadeNo});
  EXPECT_EQ(integrator->pendingRouterCloses(), 0u);

  // The next read builds a new tunnel and, once it is up, a new controller.
  EXPECT_TRUE(integrator->routerGetConfig(kFacadeNo, 0x100));
  EXPECT_EQ(fakes.worker().count("getTunnel"), 1u);
  tunnelUp(router);
  // The fake list keeps the disconnected controller as well, so the second entry is the new one
  // and the only one that gets the read.
  EXPECT_EQ(fakes.routers.size(), 2u);
  EXPECT_EQ(getConfigCalls(controller()), std::vector<int64_t>{2});
}

TEST_F(RouterFacadeTest, NoCloseAfterSignOutRefreshOrTeardown) {
  struct Case {
    const char* name;
    std::function<void()> between;
  };
  const Case cases[] = {
      {"sign-out", [this] { integrator->releaseCloudDevices(true); }},
      {"refresh", [this] { integrator->releaseCloudDevices(false); }},
      {"release", [this] { integrator->releaseService(); }},
      {"teardown", [this] { integrator->closeTunnel(kFacadeNo); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tunnelUp(router);
    controller().emitEvent(1, 15, 2, 0);
    settle();
    // Checked first, so that the 0 after `between` proves a cancelled close and not one that was
    // never started.
    ASSERT_EQ(integrator->pendingRouterCloses(), 1u);
    platform::RunLoop::main().advanceSeconds(4);
    c.between();
    EXPECT_EQ(integrator->pendingRouterCloses(), 0u);
    // What a refresh (or a new read) builds meanwhile keeps its tunnel.
    if (integrator->loginResult().empty()) router = addRouter();
    // The new tunnel comes up 4 s after the restart answer. The 10 s that follow pass the old
    // deadline, so a close that survived would take this tunnel down.
    tunnelUp(router);
    // The calls of earlier cases, and of this case's own teardown, are already in the log, so only
    // an increase from here on counts.
    const size_t stops = fakes.worker().count("stopRelay");
    platform::RunLoop::main().advanceSeconds(10);
    EXPECT_TRUE(router->enable_Tunnel);
    EXPECT_TRUE(router->deviceObject);
    EXPECT_EQ(fakes.worker().count("stopRelay"), stops);
    // The next case has to begin without a tunnel or a controller from this one.
    integrator->closeTunnel(kFacadeNo);
  }
}

TEST_F(RouterFacadeTest, ARecordReplacedByARefreshIsNotClosedByTheOldRestart) {
  // Even a close that is not cancelled cannot reach a record built since: it holds its own record.
  tunnelUp(router);
  controller().emitEvent(1, 15, 2, 0);
  settle();
  // Emptying the list directly skips the cancelling that releaseCloudDevices does, so the old
  // close really fires in this test.
  integrator->loginResult().clear();  // the list rebuilt without the teardown path
  auto fresh = addRouter();
  tunnelUp(fresh);
  platform::RunLoop::main().advanceSeconds(10);
  EXPECT_TRUE(fresh->enable_Tunnel);
  // stopRelay is given just the router number, which both records share. A single call for the old
  // record would therefore stop the fresh tunnel.
  EXPECT_EQ(fakes.worker().count("stopRelay"), 0u);
}

}  // namespace
