/*
 * Signs a test account in from end to end and keeps what comes out of it. SetUp builds the
 * integrator from the fake factories, with its own feature manager and recording modules put in,
 * and then attaches the recording delegates. A test calls scriptAccount before signInAndWait,
 * because the replies have to be ready when the requests go out. Login events gather in `events`,
 * where loginEvent, loginEvents and param read them, and the calls to the recording modules gather
 * in `handOver`. TearDown lets go of the integrator before the base class cleans up.
 */
#pragma once
// An integrator made with the fake modules, a feature file fed with a small test document, recording
// stand-ins for the two recording modules, and REST clients that reach the simulated cloud on
// 127.0.0.1 through names under "cloud.test". The run loop's clock is virtual.
#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "IntegratorFixture.h"
#include "fakes/FakeModules.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

namespace tessara::testing {

// What the sign-in road hands the recording modules, in order.
struct RecordingHandOver : TSILocalRecordingHandOver, TSICloudRecordingHandOver, fakes::CallLog {
  void setSupportStoragePolicy(uint64_t policy) override { record("setSupportStoragePolicy", {policy}); }
  // Braces around one JSON value copy it under clang and wrap it in an array under GCC: say which.
  void initWithDeviceList(const platform::Value& infos) override {
    // The whole list becomes one argument, so a test finds it at args[0] however many devices it
    // holds.
    record("initWithDeviceList", platform::Value::array({infos}));
  }
  void setDelegateToIntegrator() override { record("setDelegateToIntegrator", platform::Value::array()); }
  void resetSQLiteFile() override { record("resetSQLiteFile", platform::Value::array()); }
  // The arguments are recorded in the order token, site, plans; tests that read them by index
  // depend on it.
  void start(const std::string& token, const std::string& site, const platform::Value& plans) override {
    record("start", {token, site, plans});
  }
};

// 36 characters: upper-case hexadecimal digits in groups of 8-4-4-4-12 joined by "-".
inline bool isUUIDText(const std::string& s) {
  if (s.size() != 36) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Fails both ways: a "-" missing at 8, 13, 18 or 23, and a "-" anywhere else. The positions
    // follow from the groups: 8, then 8+1+4=13, 18 and 23.
    if (dash != (s[i] == '-')) return false;
    // Lower-case a to f are refused, so a UUID that was not put in upper case does not pass.
    if (!dash && !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F'))) return false;
  }
  return true;
}

// Keeps a copy of each event with its param, so tests can look at them after the callback has
// returned.
class WCPRecordingDelegate : public TSIWCPDelegate {
 public:
  void onTSIWCP(int64_t event, const std::any& param) override { events.push_back({event, param}); }
  std::vector<std::pair<int64_t, std::any>> events;
};

// Models: a camera whose feature entry holds 302, 304 and "HLS" (app "tessara Lite"), an offline-
// capable second camera family, a router no edition opens, a recorder looked up under its sibling.
inline platform::Value featureDocument() {
  // The models that scriptAccount gives to T1 to T5 have to exist here: TC-5020, TC-2100, TR-100
  // and TN-8104. T5 reports hardware "B1", which is why TN-8104 has an entry for it beside "A1".
  // Changing a model or a hardware version in one place means changing the other.
  return platform::Value::parse(R"({
    "Device": {
      "Camera": {
        "TC-5020": {"Hardware": {"A1": {"Setup_qig": {"qrcode": ["scan"], "manual": ["wifi"], "ble": ["pair"], "": ["none"]},
                                        "Feature": {"default": [1, 302, 304, "HLS"], "2.0.1": [1, 10, 12]},
                                        "Push_sub": 1, "xhdpi": "tc5020.png",
                                        "NotSupportSite": ["cn"], "ForceUpgrade": ["1.0.0"]}},
                     "Config": {"iPhone_app": ["tessara Lite", "Tessara"], "SSID_Prefix": "TC5020-"}},
        "TC-2100": {"Hardware": {"A1": {"Setup_qig": {"manual": ["wifi"]}, "Feature": {"default": [1, 303]},
                                        "Push_sub": 0, "NotSupportSite": []}},
                    "Config": {"iPhone_app": ["tessara+"]}},
        "TC-9300": {"Hardware": {"A1": {"Setup_qig": {"manual": ["wifi"]}, "Feature": {"default": [1]},
                                        "NotSupportSite": ["us"]}},
                    "Config": {"iPhone_app": ["tessara Lite"]}}
      },
      "Router": {
        "TR-100": {"Hardware": {"A1": {"Setup_qig": {"manual": ["router"]}, "Feature": {"default": [310]}}},
                   "Config": {"iPhone_app": ["OtherApp"]}}
      },
      "NVR": {
        "TN-8104": {"Hardware": {"A1": {"Setup_qig": {"manual": ["nvr"]}, "Feature": {"default": [1]}},
                                 "B1": {"Setup_qig": {"manual": ["nvr"]}, "Feature": {"default": [1]}}},
                    "Config": {"iPhone_app": ["OtherApp"]}},
        "TN-8004": {"Hardware": {"A1": {"Setup_qig": {"manual": ["nvr"]}, "Feature": {"default": [1]}}},
                    "Config": {"iPhone_app": ["tessaraBaby"]}}
      }
    },
    "Config": {"RelayCountDown": {"nowhere": 60},
               "RecorderBlacklist": {"2Cloud_free": [], "2Cloud_paid": [], "2Router": ["us.cloud.test"]},
               "web_pages": {"help": "https://help.example/"}, "uap": {"ios": "https://apps.example/tessara"}}
  })");
}

class SignInTest : public CloudRestTest {
 protected:
  void SetUp() override {
    // Read before anything is changed. The name is saved along with the identifier, so a test may
    // set either one and TearDown puts both back.
    savedInfo = {platform::app::infoString("CFBundleName"), platform::app::infoString("CFBundleIdentifier")};
    CloudRestTest::SetUp();
    // The same identifier stands in the "type" of the mpn entries in scriptAccount; the two have
    // to stay equal for those entries to belong to this app.
    platform::app::setInfo("CFBundleIdentifier", "com.example.tessaralite");
    auto& d = platform::UserDefaults::standard();
    // Values an earlier test stored under these keys would otherwise carry over into this one.
    for (const char* k : {"push_token", "keyCountdown", "force_http_relay"}) d.removeObjectForKey(k);
    d.synchronize();
    TSIModuleFactories f = fakes.factories();
    f.featureManager = [this](std::shared_ptr<FeatureManagerDelegate> delegate) {
      // Kept so that a test can reach the delegate the integrator passed in. It stays null until
      // the integrator calls this factory.
      featureDelegate = delegate;
      auto m = std::make_shared<FeatureManager>(FeatureManager::Token{}, delegate, FeatureManager::Options{});
      m->setConfigDict(featureDocument());
      return m;
    };
    // Both factories return the same object, so the calls to the local and the cloud recording
    // module end up in one log, in the order they were made.
    f.localRecording = [this](TessaraServiceIntegrator&) { return handOver; };
    f.cloudRecording = [this](TessaraServiceIntegrator&) { return handOver; };
    integrator = TessaraServiceIntegrator::initService(f);
    integrator->setCloudNetOptions(options(), apiHost());
    integrator->setLoginDelegate(events);
    integrator->setWCPDelegate(wcpEvents);
  }
  void TearDown() override {
    // The order matters: the integrator goes first, then the loop runs whatever is still queued,
    // and only then does the base class tear down its own part.
    integrator.reset();
    loop().runUntilIdle();
    CloudRestTest::TearDown();
    // The bundle's entries belong to the whole program: later tests read the ones it started with.
    platform::app::setInfo("CFBundleName", savedInfo.first);
    platform::app::setInfo("CFBundleIdentifier", savedInfo.second);
  }

  // The account of the tests: five devices of the list, their details and the services.
  void scriptAccount(const std::string& details = {}) {
    // Replies to a path are used in the order they were scripted, so a test that wants a fault
    // first scripts it before calling this. The list also holds a null entry and a mac that is a
    // number, and the sign-in has to get past both.
    peer->script("/me/device/list", {peers::CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "T1", "mac": "B0:C5:54:00:00:01"},
        {"tessara_id": "T2", "mac": "B0:C5:54:00:00:02", "gen": 1},
        null,
        {"tessara_id": "T3", "mac": 7, "gen": 2},
        {"tessara_id": "T4", "mac": "B0:C5:54:00:00:04"},
        {"tessara_id": "T5", "mac": "B0:C5:54:00:00:05"}]})"});
    // Empty `details` select the standard answer, so an empty body cannot be scripted this way;
    // use peer->script for that. In the standard answer T2 is offline with an empty feature list,
    // and T3 has no feature list at all.
    peer->script("/me/device/info",
                 {peers::CloudRestPeer::ReplyKind::Json, 200, !details.empty() ? details : R"({"data": [
        {"tessara_id": "T1", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
         "signal_addr": "sig1.cloud.test", "password": "pw1", "features": [1, 27, 10], "device_name": "Hall",
         "agent_ver": "1.0.0", "lat": 12},
        {"tessara_id": "T2", "device_model": "TC-2100", "online": "0", "hw_ver": "A1", "auth_key": "ak-2",
         "signal_addr": "sig2.cloud.test", "features": []},
        {"tessara_id": "T3", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-3",
         "signal_addr": "sig3.cloud.test"},
        {"tessara_id": "T4", "device_model": "TR-100", "online": "1", "hw_ver": "A1", "auth_key": "ak-4",
         "signal_addr": "sig4.cloud.test"},
        {"tessara_id": "T5", "device_model": "TN-8104", "online": "1", "hw_ver": "B1", "auth_key": "ak-5",
         "signal_addr": "sig5.cloud.test"}]})"});
    // The two mpn entries differ in their token: null for T1 and a text for T4. Only T1 has a
    // recording plan.
    peer->script("/me/user/services", {peers::CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": [
        {"name": "mpn", "devices": [
            {"tessara_id": "T1", "type": "ios;com.example.tessaralite", "token": null},
            {"tessara_id": "T4", "type": "ios;com.example.tessaralite", "token": "phone-token"}]},
        {"name": "cnvr", "devices": [{"tessara_id": "T1", "plan": "basic", "state": "1"}]}]}})"});
  }

  // Needs scriptAccount first. Clear `events->events` before a second sign-in, or the earlier done
  // event ends the wait at once. A failed ASSERT leaves just this function, and the calling test
  // carries on.
  void signInAndWait() {
    integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
    ASSERT_TRUE(waitFor([&] { return loginEvent(TessaraServiceIntegrator::kEventLoginDone) != nullptr; }));
  }

  // Returns the first event with this code, or nullptr. The pointer goes into the vector, so it is
  // valid only until another event is added or the list is cleared.
  const RecordingDelegate::Event* loginEvent(int64_t code) const {
    for (const auto& e : events->events)
      if (e.code == code) return &e;
    return nullptr;
  }
  size_t loginEvents(int64_t code) const {
    size_t n = 0;
    // Each comparison adds 1 or 0, so a test can tell an event told once from one that was
    // repeated.
    for (const auto& e : events->events) n += e.code == code;
    return n;
  }
  // Takes the nullptr of loginEvent too: a missing event, or a param of another type, gives a null
  // Value, so the two calls can be nested inside one comparison.
  static platform::Value param(const RecordingDelegate::Event* e) {
    if (!e) return platform::Value();
    if (auto v = std::any_cast<platform::Value>(&e->param)) return *v;
    return platform::Value();
  }
  // Returns a copy of the first entry whose "korvono" equals `no`, or a null Value if there is
  // none.
  static platform::Value byKey(const platform::Value& list, const std::string& no) {
    for (const auto& d : list)
      if (d.value("korvono", "") == no) return d;
    return platform::Value();
  }

  std::pair<std::string, std::string> savedInfo;
  fakes::FakeModules fakes;
  std::shared_ptr<FeatureManagerDelegate> featureDelegate;
  // Made with the fixture, before SetUp runs, because the factories hand out this very object.
  std::shared_ptr<RecordingHandOver> handOver = std::make_shared<RecordingHandOver>();
  std::shared_ptr<RecordingDelegate> events = std::make_shared<RecordingDelegate>();
  std::shared_ptr<WCPRecordingDelegate> wcpEvents = std::make_shared<WCPRecordingDelegate>();
  // Declared last and so destroyed first: even if TearDown did not reset it, it would go before
  // the fakes and recorders it works with.
  std::shared_ptr<TessaraServiceIntegrator> integrator;
};

}  // namespace tessara::testing
