// A "liveview" launch by a registered caller, through the hub's default account road and the real
// integrator, to the simulated cloud over HTTPS (test CA, names under "cloud.test" resolved to
// 127.0.0.1), on the virtual clock: the list is asked for at the caller's site with the caller's
// token, the hub keeps the device number the caller named while it waits, and the caller's devices
// are what the integrator lists.
#include <filesystem>

#include "AppGlobals.h"
#include "Classes/Core/KeychainHelper.h"
#include "HubFixture.h"
#include "TestCloud.h"
#include "libs/TessaraServiceIntegrator/CloudFixture.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/SignInFixture.h"
#include "libs/TessaraServiceIntegrator/TSIRealModules.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/SecretStore.h"

namespace {

using platform::Value;
using tessara::peers::CloudRestPeer;

class LaunchAtCloud : public HubTestBase, public ::testing::WithParamInterface<bool> {
 protected:
  struct HttpPeerRequestView {
    std::string path, token;
  };
  void SetUp() override {
    clearAccountState();
    // The feature file names the callers' camera model for this application: the hub's list holds
    // what the integrator hands it, and that is what the feature file lets this application show.
    TessaraGlobalHandler::setIntegratorMaker([] {
      TSIModuleFactories f = defaultModuleFactories();
      f.featureManager = [](std::shared_ptr<FeatureManagerDelegate> delegate) {
        auto m = std::make_shared<FeatureManager>(FeatureManager::Token{}, delegate, FeatureManager::Options{});
        m->setConfigDict(tessara::testing::featureDocument());
        return m;
      };
      return TessaraServiceIntegrator::initService(f);
    });
    startHub(GetParam());
    // The caller is registered in the maker's application list the hub reads at its creation.
    seam->appList = Value{{"Tessara Cam", {{"LID", "tessaracam"}, {"Scheme", "tessaracam://"}}}};
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    window = CoreGallery::installRoots(hub);
    // From here on the integrator's own operations, not the recorder of the hub tests.
    HubIntegratorSeam::install(nullptr);
    platform::ui::Application::shared().registerInstalledScheme("tessaracam");
    isFirstLaunch = false;
    pendingTessaraNo.clear();

    cloud = std::make_unique<tessara::testing::TestCloud>("launchcloud", "");
    peer = cloud->peer.get();
    cloud->connect(*hub->tsi());
    platform::RunLoop::main().runUntilIdle();
  }
  void TearDown() override {
    if (hub && hub->tsi()) hub->tsi()->releaseCloudDevices(false);
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
    peer = nullptr;
    cloud.reset();
    clearAccountState();
  }
  static void clearAccountState() { tessara::testing::clearStoredAccount(); }
  std::string site() const { return "api.cloud.test:" + std::to_string(peer->port()); }
  std::string launchURL(const std::string& siteName, const std::string& token) const {
    const auto arg = *launchargs::encrypt({"caller@example.com", "caller pw", "12345678"}, launchargs::launchKey());
    return "tessaralite://?arg=" + arg +
           "&arg2=" + *launchargs::encrypt({siteName, token, "tessaracam", "liveview", "m"}, launchargs::launchKey());
  }
  // The caller's account lists two devices; the simulator answers only what the test scripted.
  void scriptCallersList() {
    peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200,
                                     R"({"data": [{"tessara_id": "12345678", "mac": "B0:C5:54:00:00:01"},
                                                  {"tessara_id": "12345679", "mac": "B0:C5:54:00:00:02"}]})"});
    peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "12345678", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
         "signal_addr": "sig1.cloud.test", "password": "pw1", "device_name": "Hall"},
        {"tessara_id": "12345679", "device_model": "TC-5020", "online": "0", "hw_ver": "A1", "auth_key": "ak-2",
         "signal_addr": "sig1.cloud.test", "password": "pw2", "device_name": "Yard"}]})"});
    peer->script("/me/user/services",
                 {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": [{"name": "mpn", "devices": []}]}})"});
  }
  std::vector<HttpPeerRequestView> meRequests() const {
    std::vector<HttpPeerRequestView> out;
    for (const auto& r : peer->requests())
      if (r.path.rfind("/me/", 0) == 0) out.push_back({r.path, r.param("access_token").value_or("<none>")});
    return out;
  }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  std::string requestLog() const {
    std::string out;
    for (const auto& r : peer->requests()) out += " " + r.method + " " + r.path;
    return out;
  }

  std::unique_ptr<tessara::testing::TestCloud> cloud;
  CloudRestPeer* peer = nullptr;
};

TEST_P(LaunchAtCloud, LiveViewListsWithTheCallersToken) {
  scriptCallersList();
  ASSERT_TRUE(hub->startLaunch(launchURL(site(), "caller token ü")));
  EXPECT_EQ(pendingTessaraNo, "12345678");
  EXPECT_TRUE(hub->isShowProgressHUD());
  ASSERT_TRUE(waitFor([&] { return hub->isSignIn(); })) << requestLog();
  // The caller's two devices are the integrator's list now.
  std::vector<std::string> listed;
  for (const auto& d : hub->tsi()->loginResult())
    if (d) listed.push_back(d->tessara_no);
  EXPECT_EQ(listed, (std::vector<std::string>{"12345678", "12345679"})) << requestLog();
  // And the hub's own list (the pages' container) holds the same devices.
  ASSERT_TRUE(hub->remoteDevice());
  std::vector<std::string> held;
  for (size_t i = 0; i < hub->remoteDevice()->count(); ++i)
    held.push_back(platform::stringValue(*hub->remoteDevice()->dictionaryAt(static_cast<int64_t>(i)), "korvono"));
  EXPECT_EQ(held, listed);
  const auto asked = meRequests();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front().path, "/me/device/list");
  for (const auto& r : asked) EXPECT_EQ(r.token, "caller token ü") << r.path;
  EXPECT_TRUE(peer->violations().empty()) << ::testing::PrintToString(peer->violations());
  // Nothing went to the caller: the launch waits for the list, not for an answer.
  EXPECT_TRUE(platform::ui::Application::shared().openedURLs().empty());
  // A launched list is the caller's: this device's stored account is not replaced by it.
  EXPECT_FALSE(hub->getStoredAccount());
}

TEST_P(LaunchAtCloud, ASiteOutsideTheCloudIsNeverAsked) {
  scriptCallersList();
  tessara::peers::HttpPeer elsewhere;
  ASSERT_TRUE(hub->startLaunch(launchURL("127.0.0.1:" + std::to_string(elsewhere.port()), "caller-token")));
  // The integrator refuses the site before any client exists, so nothing is on its way.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(peer->requests().size(), 0u) << requestLog();
  EXPECT_EQ(elsewhere.requests().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Idioms, LaunchAtCloud, ::testing::Bool(), idiomName);

}  // namespace
