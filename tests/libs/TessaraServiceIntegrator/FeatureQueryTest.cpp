// Feature queries over the test document, the feature array rules, the HLS switch, the feature
// file's ready event, and the small text helpers.
#include <gtest/gtest.h>

#include "SignInFixture.h"

namespace tessara::testing {
namespace {

using platform::Value;
using TSI = TessaraServiceIntegrator;

// Holds an integrator whose feature manager is filled from the test document. The delegate handed
// to that manager is kept, so a test can raise the ready event by hand.
class IntegratorFeatureQueries : public IntegratorTest {
 protected:
  // The base SetUp is not called, since it would build the integrator with the plain factories.
  // The bundle name and the site are set before initService, so they are already in place while
  // the integrator is made.
  void SetUp() override {
    savedName = platform::app::infoString("CFBundleName");
    platform::app::setInfo("CFBundleName", "Tessara Lite");
    platform::UserDefaults::standard().setObject("oa_usersite", "us.cloud.test");
    TSIModuleFactories f = fakes.factories();
    // The lambda writes to the fixture through this, so the factories must not be used after the
    // fixture is gone.
    f.featureManager = [this](std::shared_ptr<FeatureManagerDelegate> d) {
      featureDelegate = d;
      auto m = std::make_shared<FeatureManager>(FeatureManager::Token{}, d, FeatureManager::Options{});
      // The document goes straight into the manager, so queries have answers although no ready
      // event has been raised yet.
      m->setConfigDict(featureDocument());
      return m;
    };
    integrator = TessaraServiceIntegrator::initService(f);
    integrator->setLoginDelegate(delegate);
  }
  // The base TearDown drops the integrator and drains the loop before the bundle name is put back,
  // so late work still sees the name it started with.
  void TearDown() override {
    platform::UserDefaults::standard().removeObjectForKey("oa_usersite");
    IntegratorTest::TearDown();
    platform::app::setInfo("CFBundleName", savedName);
  }
  std::string savedName;
  std::shared_ptr<FeatureManagerDelegate> featureDelegate;
};

TEST_F(IntegratorFeatureQueries, FeatureArrayTable) {
  struct Row {
    Value codes;
    std::string model;
    int64_t conn;
    Value tags;
  };
  // The first two rows differ only in connection type, 0 against 1, and only the second gains HLS.
  // The fifth mixes text, integer, object and floating-point codes, and the entries that mean
  // nothing must not spoil the others. In the last, tags still come from the codes although the
  // model is unknown.
  const std::vector<Row> rows = {
      {Value{1, 27, 10}, "TC-5020", 0, Value{"Basic", "2WA", "GANTO"}},         // 302 and 304: GANTO only
      {Value{1, 27, 10}, "TC-5020", 1, Value{"Basic", "2WA", "GANTO", "HLS"}},  // HLS locally only
      {Value::array(), "TC-5020", 1, Value::array()},                           // no codes: nothing at all
      {Value(), "TC-5020", 1, Value::array()},
      {Value{"12", 1102, 9999, Value::object(), 2.0}, "TC-2100", 0, Value{"PTZ", "LR-M", "2.4G", "ORVEL"}},
      {Value{5, 38, 45}, "NO-SUCH", 1, Value{"MPN", "PRIVACY", "HOME"}},
  };
  // The dumped codes identify the failing row, since every row shares this one line.
  for (const auto& row : rows)
    EXPECT_EQ(integrator->getDeviceFeatureArray(row.codes, row.model, row.conn, "A1"), row.tags) << row.codes.dump();
}

TEST_F(IntegratorFeatureQueries, QueryTable) {
  EXPECT_EQ(integrator->getModelSupportedQIGTypeBySetupType(0, "TC-5020", "A1"), Value{"scan"});
  EXPECT_EQ(integrator->getModelSupportedQIGTypeBySetupType(1, "TC-5020", "A1"), Value{"wifi"});
  EXPECT_EQ(integrator->getModelSupportedQIGTypeBySetupType(5, "TC-5020", "A1"), Value{"none"});  // the "" key
  EXPECT_EQ(integrator->getModelSetupQIGByType(7, "TC-5020", "A1"), Value{"pair"});
  // A known type without an entry and an unknown type differ: type 3 gives null here, while type
  // 99 below gives "none".
  EXPECT_EQ(integrator->getModelSetupQIGByType(3, "TC-5020", "A1"), Value());
  EXPECT_EQ(integrator->getModelSetupQIGByType(99, "TC-5020", "A1"), Value{"none"});
  // Key choice by the revision's first character: "A7" reads the "A1" entry.
  EXPECT_EQ(integrator->getModelSupportedQIGTypeBySetupType(1, "TC-5020", "A7"), Value{"wifi"});
  // This list keeps GANTO twice, whereas getDeviceFeatureArray gives it once for the same model in
  // the table above.
  EXPECT_EQ(integrator->getModelFeature("TC-5020", "A1"), (Value{"Basic", "TAVRA", "GANTO", "GANTO", "HLS"}));
  EXPECT_EQ(integrator->getConfigRelayCountdown(), 300);
  // The same integrator answers 300 and then 60 once the stored site changes, so the site is read
  // at each call and not fixed at initService. It is put back afterwards because the support
  // checks below depend on it.
  platform::UserDefaults::standard().setObject("oa_usersite", "nowhere");
  EXPECT_EQ(integrator->getConfigRelayCountdown(), 60);
  platform::UserDefaults::standard().setObject("oa_usersite", "us.cloud.test");
  EXPECT_TRUE(integrator->isSupportRecorderByType(0));
  EXPECT_FALSE(integrator->isSupportRecorderByType(2));
  EXPECT_TRUE(integrator->isSupportRecorderByType(3));
  EXPECT_FALSE(integrator->getModelSupportSite("TC-9300", "A1"));  // the "us" site is not served
  EXPECT_TRUE(integrator->getModelSupportSite("TC-5020", "A1"));
  EXPECT_FALSE(integrator->getModelSupportSite("NO-SUCH", "A1"));
  EXPECT_EQ(integrator->getModelGroup("TN-8104"), std::optional<std::string>("NVR"));
  EXPECT_TRUE(integrator->isSupportedInTessaraLiteByModel("TR-100"));
  EXPECT_FALSE(integrator->isSupportedInTessaraLiteByModel("NO-SUCH"));
  EXPECT_EQ(integrator->getSSIDPrefix("TC-5020"), "TC5020-");
  EXPECT_EQ(integrator->getWebPagesURLByTag("help"), std::optional<std::string>("https://help.example/"));
  EXPECT_EQ(integrator->getAppDownloadURLByAPPName("any"), std::optional<std::string>("https://apps.example/tessara"));
  // TC-9300 is listed although getModelSupportSite refuses it above, so the group list is not
  // filtered by site. The image key appears only for the model that has one.
  EXPECT_EQ(
      integrator->getSupportedModelsInGroup("Camera", 0),
      Value::parse(R"([{"model": "TC-2100"}, {"model": "TC-5020", "image": "tc5020.png"}, {"model": "TC-9300"}])"));
  EXPECT_EQ(integrator->getSupportedHWVersion("TN-8104"), (std::optional<std::vector<std::string>>({"A1", "B1"})));
}

TEST_F(IntegratorFeatureQueries, HLSSwitchAndReadyEvent) {
  auto cam = addCloud("T1", "CAMERA", Value{{"device_model", "TC-5020"}, {"hw_ver", "A1"}});
  auto other = addCloud("T2", "CAMERA", Value{{"device_model", "TC-2100"}, {"hw_ver", "A1"}});
  // The answer follows the model in the record: TC-5020 has HLS among its features, as QueryTable
  // shows, and TC-2100 is refused.
  EXPECT_TRUE(integrator->isEnableHLS(*cam));
  EXPECT_FALSE(integrator->isEnableHLS(*other));

  // Readiness comes from the event, not from the data: the HLS answers above already used the
  // document, yet this is still false.
  EXPECT_FALSE(integrator->checkConfigReady());
  ASSERT_TRUE(featureDelegate);
  // Status 0 makes the configuration ready and reaches the login delegate as event 0x10C, with the
  // number turned into the text "0".
  featureDelegate->onFeatureManagerEvent(0);
  EXPECT_TRUE(integrator->checkConfigReady());
  ASSERT_EQ(delegate->events.size(), 1u);
  EXPECT_EQ(delegate->events[0].code, 0x10C);
  EXPECT_EQ(std::any_cast<Value>(delegate->events[0].param), (Value{{"status", "0"}}));
  featureDelegate->onFeatureManagerEvent(1);
  EXPECT_EQ(std::any_cast<Value>(delegate->events[1].param), (Value{{"status", "1"}}));

  // The feature manager holds its delegate; that must not keep the integrator alive.
  std::weak_ptr<TessaraServiceIntegrator> weak = integrator;
  // The test still holds featureDelegate here, so the weak pointer can expire only if that object
  // does not own the integrator.
  integrator.reset();
  EXPECT_TRUE(weak.expired());
  featureDelegate->onFeatureManagerEvent(1);  // reaches nobody
}

// The plain factories replace the fixture's feature manager, so this integrator never sees the
// test document. Model lookups fail, but code 1 still gives "Basic" and the relay countdown is
// still 300.
TEST_F(IntegratorFeatureQueries, WithoutFeatureFileEveryModelIsUnknown) {
  auto bare = TessaraServiceIntegrator::initService(fakes.factories());
  EXPECT_FALSE(bare->getModelGroup("TC-5020"));
  EXPECT_FALSE(bare->getModelSupportSite("TC-5020", "A1"));
  EXPECT_EQ(bare->getDeviceFeatureArray(Value{1}, "TC-5020", 1, "A1"), Value{"Basic"});
  EXPECT_EQ(bare->getConfigRelayCountdown(), 300);
}

TEST(TextHelpers, UUIDAndUrlEncode) {
  const std::string a = TessaraServiceIntegrator::GetUUID(), b = TessaraServiceIntegrator::GetUUID();
  EXPECT_TRUE(isUUIDText(a)) << a;
  // The digits and dashes are valid, but the groups run 12-4-4-4-12 where a UUID has 8-4-4-4-12,
  // so isUUIDText has to check the positions too.
  EXPECT_FALSE(isUUIDText("0123456789ab-cdef-0123-4567-89abcdef0123"));
  EXPECT_NE(a, b);
  // Unreserved characters pass unchanged and reserved ones become upper-case hex. A space turns
  // into %20, not a plus sign, and a two-byte UTF-8 letter is encoded byte by byte as %C3%A9.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"abcXYZ019-._~", "abcXYZ019-._~"},
      {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
      {"a b", "a%20b"},
      {"\xC3\xA9", "%C3%A9"},
      {"", ""},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(TessaraServiceIntegrator::urlEncode(in), out) << in;
}

}  // namespace
}  // namespace tessara::testing
