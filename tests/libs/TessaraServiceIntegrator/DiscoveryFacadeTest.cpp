// The local discovery facade against the fake discovery controller: the event table as data, the
// five chains the facade drives by itself, events of other devices, the restart of a discovery
// (waited for on the loop), the discovery list filtered by the feature file, and the commands'
// answers. Timers run on the virtual clock.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "IntegratorFixture.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "platform/foundation/Timer.h"

using platform::Value;
using tessara::fakes::FakeWCPController;
using Ev = TSIWCPControllerDelegate::Event;
using TSI = TessaraServiceIntegrator;

namespace {

constexpr const char* kFacadeMac = "00:1A:2B:3C:4D:01";
// The second MAC stands for a device the facade has no pending command for. It differs in the last
// digit alone, so a comparison has to cover the whole address.
constexpr const char* kOtherMac = "00:1A:2B:3C:4D:02";
constexpr const char* kFacadeModel = "TC-3000";

// Stores what the facade reports, in order. The parameter is a Value holding a MAC for some codes
// and a record dictionary for others; macOf() and dict() in the fixture take the two forms apart.
class FacadeWCPRecorder : public TSIWCPDelegate {
 public:
  struct Event {
    int64_t code;
    std::any param;
  };
  void onTSIWCP(int64_t code, const std::any& param) override { events.push_back({code, param}); }
  std::vector<Event> events;
};

// A complete token record by default. An empty model leaves that field unset, which is how the
// table gets a record the facade cannot convert and reports with an empty dictionary. The host
// name is left unset too, to show what an absent text turns into.
tessaraInfo cloudState(const std::string& mac, const std::string& model = kFacadeModel) {
  tessaraInfo t;
  t.setMac(mac);
  if (!model.empty()) t.setModel(model);
  t.setOperated(true);
  t.setReg(true);
  t.setDeviceToken("dfp-7f3a9c");
  t.setTessaraID("31415926");
  t.setHasDFP(true);
  return t;
}

// Returned by value because the controller's events carry the record itself inside std::any, not a
// pointer to it. The facade can convert this record, unlike the table's partial one, which has
// nothing but its MAC set.
deviceNetInfo netSettings(const std::string& mac) {
  auto n = deviceNetInfo::initWithNetInfo(nullptr);
  n->setMac(mac);
  n->setModel(kFacadeModel);
  n->setDhcp(true);
  n->setCurIP("192.168.1.77");
  n->setHttpPort(80);
  return *n;
}

wirelessAPInfo accessPoint(std::optional<std::string> ssid, uint64_t signal) {
  wirelessAPInfo ap;
  // With nullopt the name stays unset, which is not the same as an empty name. The facade leaves
  // such an access point out of the list.
  if (ssid) ap.setSsid(*ssid);
  ap.setWirelessSecuType(3);
  ap.setWirelessSignal(signal);
  return ap;
}

// A record complete enough to be listed. Firmware version and group are left unset: the first must
// come out as absent, the second has to be filled in by the facade. The revision must name a
// Hardware entry of the model, which is why TC-9999 is built with A1.
deviceWCPInfo found(const std::string& mac, const std::string& model, const std::string& hwVer = "B1") {
  deviceWCPInfo d;
  d.setMac(mac);
  d.setModel(model);
  d.setName("Front door");
  d.setIp("192.168.1.77");
  d.setAgentVer("VERSION=3.2");
  d.setHwVer(hwVer);
  d.setWcpVer(2.0f);
  d.setHasPW(1);
  d.setReg(false);
  return d;
}

// A feature file with one model this application opens, one it does not.
constexpr const char* kFeatureDoc = R"({
  "Device": {
    "Camera": {
      "TC-3000": {"Hardware": {"B1": {"Feature": {"default": [1, 27]}, "xhdpi": {"image": "tc3000.png"}}},
                  "Config": {"iPhone_app": ["tessara", "tessara+"]}},
      "TC-9999": {"Hardware": {"A1": {"Feature": {"default": [1]}, "xhdpi": {"image": "tc9999.png"}}},
                  "Config": {"iPhone_app": ["another-app"]}}
    }
  }
})";

// Adds a recorder, a feature file and a recording feature source to the shared integrator fixture.
// Controllers are fakes kept in fakes.wcp in order of creation, so a test plays the device by
// emitting controller events and reads back the calls the facade made.
class DiscoveryFacadeTest : public tessara::testing::IntegratorTest {
 protected:
  void SetUp() override {
    // Done before the base class sets up the integrator, so that its timers run on virtual time
    // from the start.
    platform::RunLoop::main().useVirtualClock(true);
    IntegratorTest::SetUp();
    integrator->setWCPDelegate(rec);
    FeatureManager::Options o;
    o.server = "https://127.0.0.1:9";  // never asked: nothing refreshes here
    features = std::make_shared<FeatureManager>(FeatureManager::Token{}, nullptr, o);
    features->setConfigDict(Value::parse(kFeatureDoc));
    TSI::WCPFeatureSource source;
    source.featureManager = [this] { return features; };
    source.featureArray = [this](const Value& codes, const std::string& model, int64_t connType,
                                 const std::string& hwVer) {
      // Notes each question and answers with a tag per code, so the result shows which codes were
      // asked for: the codes 1 and 27 give F1 and F27.
      featureCalls.push_back({codes, model, connType, hwVer});
      Value tags = Value::array();
      for (const auto& c : codes) tags.push_back("F" + platform::describe(c));
      return tags;
    };
    integrator->setWCPFeatureSource(source);
  }

  // A discovery started, its controller there (after the restart wait when one ran before).
  FakeWCPController& discover() {
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(integrator->wcpDiscoveryTessaraDevice(10, true, false, false, ""));
    // After an earlier discovery the new controller appears when the wait is over. Without this
    // step back() would still be the old, disconnected one.
    if (integrator->wcpRestartWaiting()) platform::RunLoop::main().advanceSeconds(TSI::kWCPRestartWaitSeconds);
    return *fakes.wcp.back();
  }
  void emit(FakeWCPController& c, int64_t event, std::any result) {
    // The loop is drained after the event, so anything the facade queued in answer has been
    // delivered before the test looks at the recorder.
    c.emit(event, std::move(result));
    platform::RunLoop::main().runUntilIdle();
  }
  std::string macOf(const FacadeWCPRecorder::Event& e) const {
    const auto* v = std::any_cast<Value>(&e.param);
    return v && v->contains("mac") ? (*v)["mac"].get<std::string>() : std::string("<none>");
  }
  const TSI::TSIRecordDictionary& dict(const FacadeWCPRecorder::Event& e) const {
    // The reference form throws when the parameter is not a dictionary. The result refers into the
    // recorded event, so it must not be used after the events are cleared.
    return std::any_cast<const TSI::TSIRecordDictionary&>(e.param);
  }
  // Gives 0 when nothing is pending. The numbers seen in these tests are 4 for a password change,
  // 5 for a token, 6 for a registration, 7 for a quick read and 8 for a network change.
  int64_t pendingNumber() const {
    const Value& p = integrator->pendingWCPCommand();
    return p.contains("wcp_cmd") ? p["wcp_cmd"].get<int64_t>() : 0;
  }
  std::vector<int64_t> codes() const {
    std::vector<int64_t> out;
    for (const auto& e : rec->events) out.push_back(e.code);
    return out;
  }

  struct FeatureCall {
    Value codes;
    std::string model;
    int64_t connType;
    std::string hwVer;
  };
  std::shared_ptr<FacadeWCPRecorder> rec = std::make_shared<FacadeWCPRecorder>();
  std::shared_ptr<FeatureManager> features;
  std::vector<FeatureCall> featureCalls;
};

// ---- the table ----

enum class Expect { kNothing, kMac, kInfo, kEmptyInfo, kList };
// One controller event with the answer expected for it. The mac field counts just for kMac rows,
// and a kNothing row ignores the code as well. kEmptyInfo means that the event is reported, but
// with an empty dictionary because no record could be made.
struct Row {
  const char* name;
  int64_t event;
  std::any result;
  int64_t code;
  Expect expect;
  std::string mac;
};

TEST_F(DiscoveryFacadeTest, EveryControllerEventTranslatesAsTheTableSays) {
  auto& c = discover();
  deviceNetInfo partial;  // texts missing: no record can be made of it
  partial.setMac(kFacadeMac);
  // No command is pending while these rows run, so each shows the plain translation. A MAC is
  // found whether the controller sends a text, a cloud record, network settings or a failed
  // search. A number the table does not know, such as 99, becomes 0x600. A restart answered with
  // nothing pending shares the password codes: 0x605 for success, 0x604 for failure.
  const std::vector<Row> rows = {
      {"fail", Ev::WCP_EVENT_FAIL, std::string(kFacadeMac), 0x600, Expect::kMac, kFacadeMac},
      {"unnamed 2, MAC text", Ev::WCP_EVENT_UNKNOWN_KEY, std::string(kFacadeMac), 0x602, Expect::kMac, kFacadeMac},
      {"unnamed 2, old device's record", Ev::WCP_EVENT_UNKNOWN_KEY, cloudState(kOtherMac), 0x602, Expect::kMac,
       kOtherMac},
      {"password correct", Ev::WCP_EVENT_PASSWORD_CORRECT, std::string(kFacadeMac), 0x603, Expect::kMac, kFacadeMac},
      {"password fail", Ev::WCP_EVENT_PASSWORD_FAIL, cloudState(kFacadeMac), 0x604, Expect::kMac, kFacadeMac},
      {"password set, nothing pending", Ev::WCP_EVENT_PASSWORD_SUCCESS, std::string(kFacadeMac), 0, Expect::kNothing, ""},
      {"token fail", Ev::WCP_EVENT_DEVICE_TOKEN_FAIL, cloudState(kFacadeMac), 0x606, Expect::kMac, kFacadeMac},
      {"token", Ev::WCP_EVENT_DEVICE_TOKEN_SUCCESS, cloudState(kFacadeMac), 0x607, Expect::kInfo, ""},
      {"token, record without model", Ev::WCP_EVENT_DEVICE_TOKEN_SUCCESS, cloudState(kFacadeMac, ""), 0x607,
       Expect::kEmptyInfo, ""},
      {"register fail", Ev::WCP_EVENT_REG_FAIL, cloudState(kFacadeMac), 0x608, Expect::kMac, kFacadeMac},
      {"registered, nothing pending", Ev::WCP_EVENT_REG_SUCCESS, std::string(kFacadeMac), 0x600, Expect::kMac, kFacadeMac},
      {"read fail", Ev::WCP_EVENT_NETWORK_INFO_FAIL, netSettings(kFacadeMac), 0x60A, Expect::kMac, kFacadeMac},
      {"read", Ev::WCP_EVENT_NETWORK_INFO_SUCCESS, netSettings(kFacadeMac), 0x60B, Expect::kInfo, ""},
      {"read, texts missing", Ev::WCP_EVENT_NETWORK_INFO_SUCCESS, partial, 0x60B, Expect::kEmptyInfo, ""},
      {"write fail", Ev::WCP_EVENT_SET_NETWORK_FAIL, netSettings(kFacadeMac), 0x60C, Expect::kMac, kFacadeMac},
      {"written", Ev::WCP_EVENT_SET_NETWORK_SUCCESS, netSettings(kFacadeMac), 0x60D, Expect::kInfo, ""},
      {"search fail", Ev::WCP_EVENT_SEARCH_AP_FAIL, TSIWCPFailedAPSearch{kFacadeMac}, 0x60E, Expect::kMac, kFacadeMac},
      {"search fail, bare MAC", Ev::WCP_EVENT_SEARCH_AP_FAIL, std::string(kOtherMac), 0x60E, Expect::kMac, kOtherMac},
      {"search", Ev::WCP_EVENT_SEARCH_AP_SUCCESS, std::vector<wirelessAPInfo>{accessPoint("home", 70)}, 0x60F,
       Expect::kList, ""},
      {"internet fail", Ev::WCP_EVENT_INTERNET_FAIL, std::string(kFacadeMac), 0x610, Expect::kMac, kFacadeMac},
      {"internet", Ev::WCP_EVENT_INTERNET_SUCCESS, std::string(kFacadeMac), 0x611, Expect::kMac, kFacadeMac},
      {"restart fail, nothing pending", Ev::WCP_EVENT_RESTART_FAIL, std::string(kFacadeMac), 0x604, Expect::kMac, kFacadeMac},
      {"restarted, nothing pending", Ev::WCP_EVENT_RESTART_SUCCESS, std::string(kFacadeMac), 0x605, Expect::kMac, kFacadeMac},
      {"agent restart fail, nothing pending", Ev::WCP_EVENT_S_CMD_FAIL, std::string(kFacadeMac), 0x600, Expect::kMac, kFacadeMac},
      {"agent restarted, nothing pending", Ev::WCP_EVENT_S_CMD_SUCCESS, std::string(kFacadeMac), 0x600, Expect::kMac, kFacadeMac},
      {"direct check with a record", Ev::WCP_EVENT_DIRECT_CHECK_RESULT, netSettings(kFacadeMac), 0x60B, Expect::kInfo, ""},
      {"direct check without, nothing pending", Ev::WCP_EVENT_DIRECT_CHECK_RESULT, std::any(), 0, Expect::kNothing, ""},
      {"general success", Ev::WCP_EVENT_SUCCESS, std::string(kFacadeMac), 0x600, Expect::kMac, kFacadeMac},
      {"unknown number", 99, std::string(kFacadeMac), 0x600, Expect::kMac, kFacadeMac},
      {"no MAC at all", Ev::WCP_EVENT_FAIL, std::any(), 0x600, Expect::kMac, "<none>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one controller and one recorder, so the events of the row before must go, or
    // the count of 1 below would not hold.
    rec->events.clear();
    emit(c, row.event, row.result);
    if (row.expect == Expect::kNothing) {
      EXPECT_TRUE(rec->events.empty());
      continue;
    }
    // This has to be an ASSERT: with no event recorded, events[0] below would read past the end.
    ASSERT_EQ(rec->events.size(), 1u);
    const auto& e = rec->events[0];
    EXPECT_EQ(e.code, row.code);
    switch (row.expect) {
      case Expect::kMac:
        EXPECT_EQ(macOf(e), row.mac);
        break;
      case Expect::kInfo:
        ASSERT_EQ(dict(e).count("info"), 1u);
        break;
      case Expect::kEmptyInfo:
        EXPECT_TRUE(dict(e).empty());
        break;
      case Expect::kList:
        ASSERT_EQ(dict(e).count("list"), 1u);
        break;
      // Handled before the switch; the case is here so that the switch names every value of the
      // enum.
      case Expect::kNothing:
        break;
    }
  }
  EXPECT_TRUE(integrator->pendingWCPCommand().empty());
  // Counts cannot be negative, so a sum of 0 means each of the three is 0. In particular, a direct
  // check without a record does not start a full read unless a quick read is pending.
  EXPECT_EQ(c.count("restartDeviceHTTPNetwork") + c.count("getDeviceToken") + c.count("setDeviceNetwork"), 0u);
}

TEST_F(DiscoveryFacadeTest, RecordsCarryWhatTheControllerReported) {
  auto& c = discover();
  emit(c, Ev::WCP_EVENT_DEVICE_TOKEN_SUCCESS, cloudState(kFacadeMac));
  // Events pile up through this test, so back() picks the answer to the latest emit.
  auto token = std::any_cast<std::shared_ptr<tsiTessaraInfo>>(dict(rec->events.back()).at("info"));
  EXPECT_EQ(token->mac(), kFacadeMac);
  EXPECT_EQ(token->deviceToken(), "dfp-7f3a9c");
  EXPECT_EQ(token->tessaraID(), "31415926");
  EXPECT_EQ(token->hostName(), "");  // absent at the source: an empty text
  EXPECT_TRUE(token->hasDFP() && token->operated() && token->reg());

  emit(c, Ev::WCP_EVENT_NETWORK_INFO_SUCCESS, netSettings(kFacadeMac));
  auto net = std::any_cast<std::shared_ptr<tsiDeviceNetInfo>>(dict(rec->events.back()).at("info"));
  EXPECT_EQ(net->curIP(), "192.168.1.77");
  EXPECT_TRUE(net->dhcp());
  EXPECT_EQ(net->httpPort(), 80u);

  // Three access points go in and the middle one has no name. The other two must keep their order,
  // so "cafe" moves up to index 1.
  emit(c, Ev::WCP_EVENT_SEARCH_AP_SUCCESS,
       std::vector<wirelessAPInfo>{accessPoint("home", 70), accessPoint(std::nullopt, 50), accessPoint("cafe", 20)});
  auto list = std::any_cast<std::vector<std::shared_ptr<tsiAPInfo>>>(dict(rec->events.back()).at("list"));
  ASSERT_EQ(list.size(), 2u);  // an access point without a name cannot be offered
  EXPECT_EQ(list[0]->ssid(), "home");
  EXPECT_EQ(list[0]->wirelessSignal(), 70u);
  EXPECT_EQ(list[0]->wirelessSecuType(), 3u);
  EXPECT_EQ(list[1]->ssid(), "cafe");
}

// ---- the chains ----

TEST_F(DiscoveryFacadeTest, PasswordChangeRestartsTheHttpServiceWithTheNewPassword) {
  auto& c = discover();
  ASSERT_TRUE(integrator->wcpSetDevicePassword(kFacadeMac, kFacadeModel, "old", "n3w pass"));
  // The pending command keeps the new password, not the old one, because the restart that follows
  // must be signed with what the device accepts by then.
  EXPECT_EQ(integrator->pendingWCPCommand(),
            (Value{{"wcp_cmd", 4}, {"mac", kFacadeMac}, {"model", kFacadeModel}, {"pw", "n3w pass"}}));
  emit(c, Ev::WCP_EVENT_PASSWORD_SUCCESS, std::string(kFacadeMac));
  // The device's yes to the change is not reported yet; it just moves the chain on to the restart.
  EXPECT_TRUE(rec->events.empty());
  ASSERT_EQ(c.count("restartDeviceHTTPNetwork"), 1u);
  // The last two arguments choose what restarts: true, false is the HTTP service, as here, and
  // false, true is the network, as after a registration or a network change.
  EXPECT_EQ(c.callsOf("restartDeviceHTTPNetwork")[0].args, (Value{kFacadeMac, kFacadeModel, "n3w pass", true, false}));
  // The pending command is dropped when the restart is sent, not when it is answered. The answer
  // is then translated as with nothing pending, which gives 0x605 or 0x604, the codes for a
  // password change.
  EXPECT_TRUE(integrator->pendingWCPCommand().empty());
  emit(c, Ev::WCP_EVENT_RESTART_SUCCESS, std::string(kFacadeMac));
  EXPECT_EQ(codes(), std::vector<int64_t>{0x605});

  // The restart fails: 0x604; a refused change: 0x604 too.
  ASSERT_TRUE(integrator->wcpSetDevicePassword(kFacadeMac, kFacadeModel, "n3w pass", "third"));
  emit(c, Ev::WCP_EVENT_PASSWORD_SUCCESS, std::string(kFacadeMac));
  emit(c, Ev::WCP_EVENT_RESTART_FAIL, std::string(kFacadeMac));
  ASSERT_TRUE(integrator->wcpSetDevicePassword(kFacadeMac, kFacadeModel, "third", "fourth"));
  emit(c, Ev::WCP_EVENT_PASSWORD_FAIL, std::string(kFacadeMac));
  // The events were not cleared in between, so the vector tells the whole story: a change that
  // worked, one whose restart failed, and one the device refused.
  EXPECT_EQ(codes(), (std::vector<int64_t>{0x605, 0x604, 0x604}));
}

TEST_F(DiscoveryFacadeTest, RegistrationRestartsTheNetworkThenReports) {
  auto& c = discover();
  ASSERT_TRUE(integrator->wcpSetDeviceRegister(kFacadeMac, kFacadeModel, "pw", true));
  EXPECT_EQ(pendingNumber(), 6);
  // The flag passed to the facade and the password reach the controller unchanged; the same
  // password is kept for the restart.
  EXPECT_EQ(c.callsOf("setDeviceRegister")[0].args, (Value{kFacadeMac, kFacadeModel, "pw", true}));
  emit(c, Ev::WCP_EVENT_REG_SUCCESS, std::string(kFacadeMac));
  EXPECT_TRUE(rec->events.empty());
  EXPECT_EQ(c.callsOf("restartDeviceHTTPNetwork").at(0).args, (Value{kFacadeMac, kFacadeModel, "pw", false, true}));
  EXPECT_EQ(pendingNumber(), 6);  // kept until the restart answers
  emit(c, Ev::WCP_EVENT_RESTART_SUCCESS, std::string(kFacadeMac));
  // Here the pending number is still 6 when the restart is answered, so the same controller event
  // that ended the password change with 0x605 becomes 0x609.
  EXPECT_EQ(codes(), std::vector<int64_t>{0x609});
  EXPECT_EQ(pendingNumber(), 0);

  rec->events.clear();
  ASSERT_TRUE(integrator->wcpSetDeviceRegister(kFacadeMac, kFacadeModel, "pw", true));
  emit(c, Ev::WCP_EVENT_REG_SUCCESS, std::string(kFacadeMac));
  emit(c, Ev::WCP_EVENT_RESTART_FAIL, std::string(kFacadeMac));
  EXPECT_EQ(pendingNumber(), 6);  // a failed restart keeps it
  // The command kept after the failed restart does not get in the way of a later refusal, which is
  // reported as 0x608 in its own right. The two equal codes below come from two different causes.
  emit(c, Ev::WCP_EVENT_REG_FAIL, cloudState(kFacadeMac));
  EXPECT_EQ(codes(), (std::vector<int64_t>{0x608, 0x608}));
}

TEST_F(DiscoveryFacadeTest, NetworkChangeRestartsAndOpensTheTokenWindowFor240Seconds) {
  auto& c = discover();
  auto settings = tsiDeviceNetInfo::initWithObj(netSettings(kFacadeMac));
  // The settings start as a converted controller record and are then edited, the way an
  // application would change what it has read.
  settings->setDhcp(false);
  settings->setStaticIP("192.168.1.60");
  ASSERT_TRUE(integrator->wcpSetDeviceNetwork(kFacadeMac, kFacadeModel, "pw", settings));
  EXPECT_EQ(pendingNumber(), 8);
  // The last argument separates writing from reading: true sends new settings, false asks for the
  // current ones. Both go through the same controller method.
  EXPECT_EQ(c.callsOf("setDeviceNetwork").at(0).args, (Value{kFacadeMac, kFacadeModel, "pw", true}));
  emit(c, Ev::WCP_EVENT_SET_NETWORK_SUCCESS, netSettings(kFacadeMac));
  EXPECT_TRUE(rec->events.empty());
  EXPECT_EQ(c.callsOf("restartDeviceHTTPNetwork").at(0).args, (Value{kFacadeMac, kFacadeModel, "pw", false, true}));
  // The window opens when the restart is answered, not when the settings are accepted.
  EXPECT_FALSE(integrator->localRestartNet());
  emit(c, Ev::WCP_EVENT_RESTART_SUCCESS, std::string(kFacadeMac));
  EXPECT_EQ(codes(), std::vector<int64_t>{0x60D});
  ASSERT_TRUE(integrator->localRestartNet());

  // Within the window a forced token request keeps the token; it also closes the window.
  platform::RunLoop::main().advanceSeconds(240);
  // Exactly 240 seconds after the restart still counts as inside the window, so the controller is
  // told false, meaning no new token.
  ASSERT_TRUE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", true));
  EXPECT_EQ(c.callsOf("forceDeviceAgentRestart").at(0).args, (Value{kFacadeMac, kFacadeModel, "pw", false}));
  EXPECT_FALSE(integrator->localRestartNet());
  // The window serves one forced request. The second, with no time gone by, already asks for a new
  // token.
  ASSERT_TRUE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", true));
  EXPECT_EQ(c.callsOf("forceDeviceAgentRestart").at(1).args, (Value{kFacadeMac, kFacadeModel, "pw", true}));

  // After the window: a new token.
  ASSERT_TRUE(integrator->wcpSetDeviceNetwork(kFacadeMac, kFacadeModel, "pw", settings));
  emit(c, Ev::WCP_EVENT_SET_NETWORK_SUCCESS, netSettings(kFacadeMac));
  emit(c, Ev::WCP_EVENT_RESTART_SUCCESS, std::string(kFacadeMac));
  // Half a second past the limit. Together with the request at exactly 240 seconds this pins the
  // edge of the window from both sides.
  platform::RunLoop::main().advanceSeconds(240.5);
  ASSERT_TRUE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", true));
  EXPECT_EQ(c.callsOf("forceDeviceAgentRestart").at(2).args, (Value{kFacadeMac, kFacadeModel, "pw", true}));

  // A refused change, and a failed restart after it, report 0x60C.
  rec->events.clear();
  ASSERT_TRUE(integrator->wcpSetDeviceNetwork(kFacadeMac, kFacadeModel, "pw", settings));
  // The refusal is reported but leaves the change pending, which is why the read answer on the
  // next line can still set off a restart.
  emit(c, Ev::WCP_EVENT_SET_NETWORK_FAIL, netSettings(kFacadeMac));
  emit(c, Ev::WCP_EVENT_NETWORK_INFO_SUCCESS, netSettings(kFacadeMac));  // a read answer restarts as well
  emit(c, Ev::WCP_EVENT_RESTART_FAIL, std::string(kFacadeMac));
  EXPECT_EQ(codes(), (std::vector<int64_t>{0x60C, 0x60C}));
  // Two restarts came from the accepted changes above and one from the read answer. The refused
  // change started none.
  EXPECT_EQ(c.count("restartDeviceHTTPNetwork"), 3u);
}

TEST_F(DiscoveryFacadeTest, QuickReadFallsBackToTheFullRead) {
  auto& c = discover();
  ASSERT_TRUE(integrator->wcpSpeedGetDeviceNetwork(kFacadeMac, kFacadeModel, "pw"));
  // The quick check is sent without a password. The pending command keeps it, and the full read
  // below takes it from there.
  EXPECT_EQ(c.callsOf("checkDeviceNetwork").at(0).args, (Value{kFacadeMac, kFacadeModel}));
  EXPECT_EQ(pendingNumber(), 7);
  emit(c, Ev::WCP_EVENT_DIRECT_CHECK_RESULT, std::any());
  EXPECT_TRUE(rec->events.empty());
  EXPECT_EQ(c.callsOf("setDeviceNetwork").at(0).args, (Value{kFacadeMac, kFacadeModel, "pw", false}));
  // Cleared as soon as the full read goes out, so its answer is reported as a plain read. With a
  // network change pending, the same event would restart the device instead.
  EXPECT_EQ(pendingNumber(), 0);
  emit(c, Ev::WCP_EVENT_NETWORK_INFO_SUCCESS, netSettings(kFacadeMac));
  ASSERT_EQ(codes(), std::vector<int64_t>{0x60B});
  EXPECT_EQ(dict(rec->events[0]).count("info"), 1u);

  // The full read fails: 0x60A. A direct answer: 0x60B at once.
  ASSERT_TRUE(integrator->wcpSpeedGetDeviceNetwork(kFacadeMac, kFacadeModel, "pw"));
  emit(c, Ev::WCP_EVENT_DIRECT_CHECK_RESULT, std::any());
  emit(c, Ev::WCP_EVENT_NETWORK_INFO_FAIL, netSettings(kFacadeMac));
  ASSERT_TRUE(integrator->wcpSpeedGetDeviceNetwork(kFacadeMac, kFacadeModel, "pw"));
  emit(c, Ev::WCP_EVENT_DIRECT_CHECK_RESULT, netSettings(kFacadeMac));
  EXPECT_EQ(codes(), (std::vector<int64_t>{0x60B, 0x60A, 0x60B}));
  // Three quick reads, two full ones: the last check came back with a record and needed no second
  // question.
  EXPECT_EQ(c.count("setDeviceNetwork"), 2u);
}

TEST_F(DiscoveryFacadeTest, ForcedTokenAsksForTheTokenAfterEitherAgentRestartAnswer) {
  // A failed agent restart must not end the chain: the token is asked for in both cases, and the
  // delegate is not told of the failure.
  for (int64_t answer : {int64_t{Ev::WCP_EVENT_S_CMD_SUCCESS}, int64_t{Ev::WCP_EVENT_S_CMD_FAIL}}) {
    SCOPED_TRACE(answer);
    // In the second round this restarts the discovery and returns a new controller, so the call
    // counts start from 0 again. The events are cleared because the recorder is shared by both
    // rounds.
    auto& c = discover();
    rec->events.clear();
    ASSERT_TRUE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", true));
    EXPECT_EQ(pendingNumber(), 5);
    EXPECT_EQ(c.count("getDeviceToken"), 0u);
    emit(c, answer, std::string(kFacadeMac));
    EXPECT_TRUE(rec->events.empty());
    EXPECT_EQ(c.callsOf("getDeviceToken").at(0).args, (Value{kFacadeMac, kFacadeModel, "pw"}));
    EXPECT_EQ(pendingNumber(), 0);
    emit(c, Ev::WCP_EVENT_DEVICE_TOKEN_SUCCESS, cloudState(kFacadeMac));
    EXPECT_EQ(codes(), std::vector<int64_t>{0x607});
  }
  // Without the force flag the token is asked for at once.
  auto& c = *fakes.wcp.back();
  ASSERT_TRUE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", false));
  EXPECT_EQ(c.count("getDeviceToken"), 2u);
  EXPECT_EQ(c.count("forceDeviceAgentRestart"), 1u);
  // The request is kept as pending even without the force flag.
  EXPECT_EQ(pendingNumber(), 5);
  emit(c, Ev::WCP_EVENT_DEVICE_TOKEN_FAIL, cloudState(kFacadeMac));
  EXPECT_EQ(rec->events.back().code, 0x606);
}

// ---- events of other devices ----

TEST_F(DiscoveryFacadeTest, AnotherDevicesEventNeitherAdvancesNorClearsThePendingCommand) {
  auto& c = discover();
  // This makes 6 pending for kFacadeMac. Each of the next five events would move or end some chain
  // if the facade looked at the event number alone.
  ASSERT_TRUE(integrator->wcpSetDeviceRegister(kFacadeMac, kFacadeModel, "pw", true));
  emit(c, Ev::WCP_EVENT_REG_SUCCESS, std::string(kOtherMac));
  emit(c, Ev::WCP_EVENT_RESTART_SUCCESS, std::string(kOtherMac));
  emit(c, Ev::WCP_EVENT_RESTART_FAIL, std::string(kOtherMac));
  emit(c, Ev::WCP_EVENT_S_CMD_SUCCESS, std::string(kOtherMac));
  // With nothing pending for its device, this event is not reported at all, so five events lead to
  // four codes.
  emit(c, Ev::WCP_EVENT_PASSWORD_SUCCESS, std::string(kOtherMac));
  // Each reported as with nothing pending, for the device it names.
  EXPECT_EQ(codes(), (std::vector<int64_t>{0x600, 0x605, 0x604, 0x600}));
  for (const auto& e : rec->events) EXPECT_EQ(macOf(e), kOtherMac);
  EXPECT_EQ(c.count("restartDeviceHTTPNetwork"), 0u);
  EXPECT_EQ(c.count("getDeviceToken"), 0u);
  EXPECT_EQ(pendingNumber(), 6);

  // The pending device's own events still drive the chain (MAC letter case aside).
  rec->events.clear();
  // The same address in lower case must still match the pending one; otherwise the registration
  // would stall before its restart.
  emit(c, Ev::WCP_EVENT_REG_SUCCESS, std::string("00:1a:2b:3c:4d:01"));
  emit(c, Ev::WCP_EVENT_RESTART_SUCCESS, std::string(kFacadeMac));
  EXPECT_EQ(codes(), std::vector<int64_t>{0x609});
  EXPECT_EQ(c.count("restartDeviceHTTPNetwork"), 1u);

  // A network read of another device while a network change is pending is its own answer.
  rec->events.clear();
  auto settings = tsiDeviceNetInfo::initWithObj(netSettings(kFacadeMac));
  ASSERT_TRUE(integrator->wcpSetDeviceNetwork(kFacadeMac, kFacadeModel, "pw", settings));
  // For the pending device this event would count as the answer to the change and restart it.
  // Coming from another device it is reported as a read, and the count stays at the 1 left by the
  // registration above.
  emit(c, Ev::WCP_EVENT_NETWORK_INFO_SUCCESS, netSettings(kOtherMac));
  EXPECT_EQ(codes(), std::vector<int64_t>{0x60B});
  EXPECT_EQ(c.count("restartDeviceHTTPNetwork"), 1u);
  EXPECT_EQ(pendingNumber(), 8);
}

// ---- the commands' answers ----

TEST_F(DiscoveryFacadeTest, CommandsBeforeTheFirstDiscoveryAnswerNo) {
  // No discover() call here: a controller comes into being with a discovery, and no command may
  // create one on its own. The empty fakes.wcp at the end confirms that.
  auto settings = tsiDeviceNetInfo::initWithObj(netSettings(kFacadeMac));
  EXPECT_FALSE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", false));
  EXPECT_FALSE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", true));
  EXPECT_FALSE(integrator->wcpSetDeviceRegister(kFacadeMac, kFacadeModel, "pw", true));
  EXPECT_FALSE(integrator->wcpGetDeviceNetwork(kFacadeMac, kFacadeModel, "pw"));
  EXPECT_FALSE(integrator->wcpSpeedGetDeviceNetwork(kFacadeMac, kFacadeModel, "pw"));
  EXPECT_FALSE(integrator->wcpSetDeviceNetwork(kFacadeMac, kFacadeModel, "pw", settings));
  EXPECT_FALSE(integrator->wcpSearchAP(kFacadeMac, kFacadeModel, "pw", 5));
  EXPECT_FALSE(integrator->wcpCheckDevicePassword(kFacadeMac, kFacadeModel, "pw"));
  EXPECT_FALSE(integrator->wcpSetDevicePassword(kFacadeMac, kFacadeModel, "pw", "new"));
  EXPECT_FALSE(integrator->wcpCheckDeviceInternet(kFacadeMac, kFacadeModel, "pw", 10));
  EXPECT_TRUE(integrator->pendingWCPCommand().empty());
  EXPECT_TRUE(fakes.wcp.empty());
}

TEST_F(DiscoveryFacadeTest, MissingTextsAndRefusalsAnswerNoAndKeepThePendingCommand) {
  auto& c = discover();
  ASSERT_TRUE(integrator->wcpSetDeviceRegister(kFacadeMac, kFacadeModel, "pw", true));
  // Taken as a copy, since a reference to the facade's own value would compare equal to itself
  // whatever happened to it.
  const Value pending = integrator->pendingWCPCommand();
  const size_t before = c.calls().size();
  // The calls below each lack one thing: the MAC, the model, the new password, the settings, or
  // again the MAC. They are turned down before the controller is asked, as the unchanged call
  // count shows.
  EXPECT_FALSE(integrator->wcpSetDeviceRegister("", kFacadeModel, "pw", true));
  EXPECT_FALSE(integrator->wcpSetDeviceRegister(kFacadeMac, "", "pw", true));
  EXPECT_FALSE(integrator->wcpSetDevicePassword(kFacadeMac, kFacadeModel, "pw", ""));
  EXPECT_FALSE(integrator->wcpSetDeviceNetwork(kFacadeMac, kFacadeModel, "pw", nullptr));
  EXPECT_FALSE(integrator->wcpSpeedGetDeviceNetwork("", kFacadeModel, "pw"));
  EXPECT_EQ(c.calls().size(), before);  // nothing sent
  // From here on the controller itself says no. A command it cannot build must not take the place
  // of the registration that is already pending.
  c.script("setDevicePassword", TSIWCPController::kCannotBuild);
  EXPECT_FALSE(integrator->wcpSetDevicePassword(kFacadeMac, kFacadeModel, "pw", "new"));
  c.script("checkDeviceNetwork", TSIWCPController::kCannotBuild);
  EXPECT_FALSE(integrator->wcpSpeedGetDeviceNetwork(kFacadeMac, kFacadeModel, "pw"));
  c.script("forceDeviceAgentRestart", TSIWCPController::kCannotBuild);
  EXPECT_FALSE(integrator->wcpGetDeviceToken(kFacadeMac, kFacadeModel, "pw", true));
  // Unlike the calls above, this one is passed on with the empty MAC, and the no comes from the
  // controller.
  EXPECT_FALSE(integrator->wcpGetDeviceToken("", kFacadeModel, "pw", false));  // the controller's -2
  EXPECT_EQ(integrator->pendingWCPCommand(), pending);

  // A device without a password signs with the empty one; the other commands leave the pending
  // command alone.
  EXPECT_TRUE(integrator->wcpCheckDevicePassword(kFacadeMac, kFacadeModel, ""));
  EXPECT_TRUE(integrator->wcpSearchAP(kFacadeMac, kFacadeModel, "", 8.5));
  EXPECT_TRUE(integrator->wcpCheckDeviceInternet(kFacadeMac, kFacadeModel, "", 30));
  EXPECT_TRUE(integrator->wcpGetDeviceNetwork(kFacadeMac, kFacadeModel, ""));
  // The number of seconds keeps its fraction on the way to the controller.
  EXPECT_EQ(c.callsOf("searchAP").at(0).args, (Value{kFacadeMac, kFacadeModel, "", 8.5}));
  EXPECT_EQ(c.callsOf("checkDeviceInternet").at(0).args, (Value{kFacadeMac, kFacadeModel, "", 30}));
  EXPECT_EQ(c.callsOf("setDeviceNetwork").at(0).args, (Value{kFacadeMac, kFacadeModel, "", false}));
  EXPECT_EQ(integrator->pendingWCPCommand(), pending);
}

// ---- discovery start and results ----

TEST_F(DiscoveryFacadeTest, ARestartWaitsOnTheLoopWhileTimersFire) {
  auto& first = discover();
  // The arguments of the start reach the controller in the same order: the time, three flags, and
  // a MAC that is empty when no particular device is meant.
  EXPECT_EQ(first.callsOf("discovery").at(0).args, (Value{10.0, true, false, false, ""}));
  EXPECT_EQ(first.callsOf("setIsSetupLoggingActivate").at(0).args, Value{false});

  // This timer falls in the middle of the wait. It would come late if the facade blocked the
  // thread instead of waiting on the loop.
  bool timerFired = false;
  auto timer = platform::Timer::scheduled(0.5, false, [&](platform::Timer&) { timerFired = true; });
  ASSERT_TRUE(integrator->wcpDiscoveryTessaraDevice(3, false, true, true, kFacadeMac));  // returns at once
  EXPECT_EQ(first.count("disconnect"), 1u);
  // The fake notes whether a delegate was given; false means the old controller was cut off from
  // the facade.
  EXPECT_EQ(first.callsOf("setDelegate").at(0).args, Value{false});
  EXPECT_EQ(fakes.wcp.size(), 1u);
  EXPECT_TRUE(integrator->wcpRestartWaiting());
  // Meanwhile: no controller to send to, the old one is not heard, a timer fires.
  EXPECT_FALSE(integrator->wcpCheckDevicePassword(kFacadeMac, kFacadeModel, "pw"));
  // The fake stays in fakes.wcp after its disconnect, so it can still send. What it says now must
  // not reach the recorder.
  first.emit(Ev::WCP_EVENT_INTERNET_SUCCESS, std::string(kFacadeMac));
  platform::RunLoop::main().advanceSeconds(0.5);
  EXPECT_TRUE(timerFired);
  EXPECT_TRUE(rec->events.empty());
  EXPECT_EQ(fakes.wcp.size(), 1u);
  // A third start during the wait only changes what the new controller is asked.
  ASSERT_TRUE(integrator->wcpDiscoveryTessaraDevice(4, true, true, false, ""));
  // The second start set the wait: 0.5 + 0.4 = 0.9 s have passed, so there is no controller yet,
  // and the next 0.1 s completes the second. The third start did not begin the wait anew.
  platform::RunLoop::main().advanceSeconds(0.4);
  EXPECT_EQ(fakes.wcp.size(), 1u);
  platform::RunLoop::main().advanceSeconds(0.1);
  ASSERT_EQ(fakes.wcp.size(), 2u);
  EXPECT_FALSE(integrator->wcpRestartWaiting());
  auto& second = *fakes.wcp.back();
  // These are the third start's arguments. Those of the second, with 3 seconds and a MAC, are not
  // sent to any controller.
  EXPECT_EQ(second.callsOf("discovery").at(0).args, (Value{4.0, true, true, false, ""}));
  EXPECT_TRUE(integrator->wcpCheckDevicePassword(kFacadeMac, kFacadeModel, "pw"));
  // Time for a further controller to show up if the third start had queued a wait of its own.
  platform::RunLoop::main().advanceSeconds(5);
  EXPECT_EQ(fakes.wcp.size(), 2u);
}

TEST_F(DiscoveryFacadeTest, ResultsKeepOnlyModelsThisApplicationOpens) {
  auto& c = discover();
  deviceWCPInfo nameless;  // no name, address or agent version: cannot be set up
  nameless.setMac("00:1A:2B:3C:4D:03");
  nameless.setModel(kFacadeModel);
  // Four devices, three of them dropped for different reasons: TC-9999 is in the file but opens
  // with another app, UNKNOWN-1 is not in the file, and the last has too few texts to make a
  // record.
  emit(c, Ev::WCP_EVENT_DISCOVERY_RESULT,
       std::vector<deviceWCPInfo>{found(kFacadeMac, kFacadeModel), found(kOtherMac, "TC-9999", "A1"),
                                  found("00:1A:2B:3C:4D:04", "UNKNOWN-1"), nameless});
  ASSERT_EQ(codes(), std::vector<int64_t>{0x601});
  auto list = std::any_cast<std::vector<std::shared_ptr<tsiDeviceWCPInfo>>>(dict(rec->events[0]).at("list"));
  ASSERT_EQ(list.size(), 1u);
  const auto& d = *list[0];
  EXPECT_EQ(d.mac(), kFacadeMac);
  EXPECT_EQ(d.name(), "Front door");
  EXPECT_EQ(d.ip(), "192.168.1.77");
  // The agent version comes through as the controller gave it, prefix included; the facade does
  // not shorten it.
  EXPECT_EQ(d.agentVer(), "VERSION=3.2");
  EXPECT_EQ(d.hwVer(), "B1");
  // An absent firmware version stays absent here, unlike the host name of a token record, which
  // turns into an empty text.
  EXPECT_EQ(d.fwVer(), std::nullopt);
  EXPECT_TRUE(d.hasPW());
  EXPECT_FLOAT_EQ(d.wcpVer(), 2.0f);
  // The controller's record had no group, so this comes from the feature file, where the model
  // stands under "Camera".
  EXPECT_EQ(d.group(), "CAMERA");
  EXPECT_EQ(d.image(), "tc3000.png");
  EXPECT_EQ(d.feature(), (std::vector<std::string>{"F1", "F27"}));
  // The two lists are equal because the stub gives the same answer to the same question. The
  // facade still asks once for each, which makes the two calls checked below.
  EXPECT_EQ(d.deviceFeature(), d.feature());
  EXPECT_EQ(d.openApp(), (std::vector<std::string>{"tessara", "tessara+"}));
  // Both lists asked for the same way: the type-1 codes, the model, a local connection, the revision.
  ASSERT_EQ(featureCalls.size(), 2u);
  for (const auto& call : featureCalls) {
    EXPECT_EQ(call.codes, Value::parse("[1, 27]"));
    EXPECT_EQ(call.model, kFacadeModel);
    EXPECT_EQ(call.connType, 1);
    EXPECT_EQ(call.hwVer, "B1");
  }
  ASSERT_EQ(integrator->localResult().size(), 1u);
  // Compares pointers: the delegate gets the very records that localResult() holds, not copies of
  // them.
  EXPECT_EQ(integrator->localResult()[0], list[0]);

  // An empty result empties the list.
  emit(c, Ev::WCP_EVENT_DISCOVERY_RESULT, std::vector<deviceWCPInfo>{});
  EXPECT_TRUE(std::any_cast<std::vector<std::shared_ptr<tsiDeviceWCPInfo>>>(dict(rec->events[1]).at("list")).empty());
  EXPECT_TRUE(integrator->localResult().empty());
}

TEST_F(DiscoveryFacadeTest, WithoutTheFeatureFileNoDeviceIsShown) {
  // An empty source has no feature manager to call, so no model can be looked up.
  integrator->setWCPFeatureSource({});
  auto& c = discover();
  emit(c, Ev::WCP_EVENT_DISCOVERY_RESULT, std::vector<deviceWCPInfo>{found(kFacadeMac, kFacadeModel)});
  // The result is reported all the same, with nothing in it, so a delegate waiting for the end of
  // the discovery still hears of it.
  ASSERT_EQ(codes(), std::vector<int64_t>{0x601});
  EXPECT_TRUE(integrator->localResult().empty());
}

TEST_F(DiscoveryFacadeTest, ReleaseServiceForgetsTheDiscoveryState) {
  auto& c = discover();
  emit(c, Ev::WCP_EVENT_DISCOVERY_RESULT, std::vector<deviceWCPInfo>{found(kFacadeMac, kFacadeModel)});
  // Together with the result above and the start below, this fills all three kinds of state that
  // the release has to clear: the list, the pending command and the waiting restart.
  ASSERT_TRUE(integrator->wcpSetDeviceRegister(kFacadeMac, kFacadeModel, "pw", true));
  ASSERT_TRUE(integrator->wcpDiscoveryTessaraDevice(3, false, false, false, ""));  // waiting for its controller
  integrator->releaseService();
  EXPECT_TRUE(integrator->localResult().empty());
  EXPECT_TRUE(integrator->pendingWCPCommand().empty());
  EXPECT_FALSE(integrator->wcpRestartWaiting());
  // Twice the restart wait. If the release had left the timer running, a second controller would
  // have been created by now.
  platform::RunLoop::main().advanceSeconds(2);
  EXPECT_EQ(fakes.wcp.size(), 1u);  // the waiting start was dropped
  EXPECT_FALSE(integrator->wcpCheckDevicePassword(kFacadeMac, kFacadeModel, "pw"));
}

}  // namespace
