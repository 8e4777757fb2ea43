// Binding a camera found on the local network to the account, end to end: the hub with its real
// integrator signs in to the simulated cloud over HTTPS (test CA, names under "cloud.test" resolved to
// 127.0.0.1), finds the camera over UDP among simulated discovery devices, reads its registration
// from it, asks the cloud to bind it, has the camera register, and answers the list 6 s later on the
// virtual clock. Signed in and signed out (the stored account signs in first), and the cloud's DFP
// refusal with its one retry.
#include <filesystem>
#include <optional>

#include "Classes/Core/KeychainHelper.h"
#include "Classes/Core/WCPHandler.h"
#include "HubFixture.h"
#include "TestCloud.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/SignInFixture.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_wcp.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/TessaraServiceIntegrator/fakes/FakeModules.h"
#include "peers/TcpEchoPeer.h"
#include "peers/discovery/WcpDevicePeer.h"
#include "platform/foundation/SecretStore.h"
#include "support/ProcessQuiet.h"

namespace {

using platform::Value;
using tessara::peers::CloudRestPeer;
using tessara::peers::HeldPort;
using tessara::peers::WcpDeviceConfig;
using tessara::peers::WcpDevicePeer;
using tessara::peers::WcpLan;
using namespace std::chrono_literals;

constexpr const char* kBindingCameraMac = "B0:C5:54:00:00:02";
constexpr const char* kBindingCameraPassword = "cam-pass-1";
constexpr const char* kDeviceToken = "dfp-7f3a9c";
constexpr const char* kCloudNumber = "31415926";

struct Answers : TessaraAccountDelegate {
  std::vector<TessaraAccountResponseData> answers;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { answers.push_back(d); }
  std::vector<uint64_t> events() const {
    std::vector<uint64_t> out;
    for (const auto& a : answers) out.push_back(a.event);
    return out;
  }
};

struct ListScreen : WCPDelegate {
  std::vector<WCPResponseData> answers;
  void onWCPDidReceiveData(const WCPResponseData& d) override { answers.push_back(d); }
};

class BindingCloudTest : public HubTestBase {
 protected:
  void SetUp() override {
    edition.emplace();
    clearAccountState();
    WcpDeviceConfig c;
    c.mac = kBindingCameraMac;
    c.model = "TC-5020";
    c.hwVer = "A1";
    c.password = kBindingCameraPassword;
    c.token = kDeviceToken;
    c.cloudNumber = kCloudNumber;
    camera = &lan.addDevice(c);
    httpCheck = std::make_unique<HeldPort>(camera->address());
    tessaraWCPTransport t;
    t.bindAddress = "127.0.0.1";
    t.broadcastAddress = lan.broadcastAddress();
    t.broadcastPort = lan.port();
    t.httpCheckPort = httpCheck->port();
    // The hub's own integrator: the real discovery controller over UDP, the feature file naming the
    // camera's model for this edition, the other modules recording stand-ins.
    TessaraGlobalHandler::setIntegratorMaker([this, t] {
      TSIModuleFactories f = fakes.factories();
      f.wcpController = makeWCPControllerFactory(t);
      f.featureManager = [](std::shared_ptr<FeatureManagerDelegate> delegate) {
        auto m = std::make_shared<FeatureManager>(FeatureManager::Token{}, delegate, FeatureManager::Options{});
        Value doc = tessara::testing::featureDocument();
        doc["Device"]["Camera"]["TC-5020"]["Config"]["iPhone_app"].push_back("Tessara Lite");
        m->setConfigDict(doc);
        return m;
      };
      return TessaraServiceIntegrator::initService(f);
    });
    startHub(false);
    HubIntegratorSeam::install(nullptr);
    cloud = std::make_unique<tessara::testing::TestCloud>("bindingcloud", "wwwapi.cloud.test");
    peer = cloud->peer.get();
    cloud->connect(*hub->tsi());
  }
  void TearDown() override {
    if (hub && hub->tsi()) {
      hub->tsi()->releaseCloudDevices(false);
      hub->tsi()->releaseService();
    }
    HubTestBase::TearDown();
    TessaraGlobalHandler::setIntegratorMaker({});
    peer = nullptr;
    cloud.reset();
    clearAccountState();
    edition.reset();
  }
  static void clearAccountState() {
    tessara::testing::clearStoredAccount({WCPHandler::kPasswordDefaultsKey});
    platform::SecretStore::standard().removeService(WCPHandler::kPasswordService);
  }
  // Datagrams and HTTPS travel in real time; the virtual clock moves on in 0.1 s steps while the
  // condition is not met. Bounded in virtual and in real time.
  bool pump(const std::function<bool()>& done, double maxVirtualSeconds = 20) {
    return testsupport::stepUntil(done, maxVirtualSeconds, std::chrono::milliseconds(20));
  }
  // The account's list: the camera "T1", and the new camera once the cloud has bound it.
  void scriptList(bool withNewCamera) {
    peer->script("/me/user/info",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": {"email": "user@example.com", "email_verified": 1, "account_expired": 0}})"});
    std::string list = R"({"tessara_id": "T1", "mac": "B0:C5:54:00:00:01"})";
    std::string info = R"({"tessara_id": "T1", "device_model": "TC-5020", "online": "1", "hw_ver": "A1",
                           "auth_key": "ak-1", "signal_addr": "sig1.cloud.test", "password": "pw1",
                           "device_name": "Hall"})";
    if (withNewCamera) {
      list += R"(, {"tessara_id": ")" + std::string(kCloudNumber) + R"(", "mac": ")" + kBindingCameraMac + R"("})";
      info += R"(, {"tessara_id": ")" + std::string(kCloudNumber) + R"(", "device_model": "TC-5020",
                  "online": "1", "hw_ver": "A1", "auth_key": "ak-2", "signal_addr": "sig1.cloud.test",
                  "password": ")" +
              kBindingCameraPassword + R"(", "device_name": "Porch"})";
    }
    peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [)" + list + "]}"});
    peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [)" + info + "]}"});
    peer->script("/me/user/services",
                 {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": [{"name": "mpn", "devices": []}]}})"});
  }
  void signIn() {
    scriptList(false);
    auto first = std::make_shared<Answers>();
    hub->signInToTessaraByAccount("user@example.com", "secret-pass", first);
    ASSERT_TRUE(pump([&] { return !first->answers.empty(); })) << requestLog();
    ASSERT_EQ(first->events(), std::vector<uint64_t>{0x100}) << ::testing::PrintToString(peer->violations());
  }
  // The local list scan finds the camera; its password is the one the user typed.
  DeviceWCPInfo findCamera() {
    auto list = std::make_shared<ListScreen>();
    hub->scanWCPDeviceByTimeInterval(15, true, 0, list);
    EXPECT_TRUE(pump([&] { return !list->answers.empty(); }));
    if (!hub->localDevice() || hub->localDevice()->count() != 1) {
      ADD_FAILURE() << "the camera was not found";
      return DeviceWCPInfo();
    }
    DeviceWCPInfo cam = std::get<DeviceWCPInfo>(hub->localDevice()->allDevicesArray()->at(0));
    hub->saveDevice(cam, kBindingCameraPassword, 0);
    return cam;
  }
  std::vector<tessara::peers::HttpPeerRequest> binds() const {
    std::vector<tessara::peers::HttpPeerRequest> out;
    for (const auto& r : peer->requests())
      if (r.path == "/me/device/add") out.push_back(r);
    return out;
  }
  size_t deviceRequests(const std::string& type) const { return camera->requestCount(type); }
  // Reads of the camera's registration (the registration itself is the same type with "G=1").
  size_t registrationReads() const {
    size_t n = 0;
    for (const auto& r : camera->requests()) n += r.type == "2" && r.text.find(";G=1") == std::string::npos;
    return n;
  }
  std::string requestLog() const {
    std::string out;
    for (const auto& r : peer->requests()) out += " " + r.method + " " + r.path;
    return out;
  }
  // After a bound device registered: the list comes 6 s later and answers 0x106 with it.
  void expectBoundList() {
    ASSERT_EQ(answers->events(), std::vector<uint64_t>{0x106}) << requestLog();
    const auto* list = std::any_cast<Value>(&answers->answers[0].data);
    ASSERT_TRUE(list);
    std::vector<std::string> numbers;
    for (const auto& d : *list) numbers.push_back(platform::stringValue(d, "korvono"));
    EXPECT_EQ(numbers, (std::vector<std::string>{"T1", kCloudNumber}));
    ASSERT_TRUE(hub->remoteDevice());
    EXPECT_EQ(hub->remoteDevice()->count(), 2u);
    EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
    EXPECT_FALSE(hub->renewDFP());
    EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
    EXPECT_TRUE(camera->state().registered);
    EXPECT_TRUE(peer->violations().empty()) << ::testing::PrintToString(peer->violations());
  }
  // What the cloud received: the camera's MAC without colons, its cloud number and its token.
  void expectBindBody(const tessara::peers::HttpPeerRequest& r) {
    EXPECT_EQ(r.method, "POST");
    const Value body = Value::parse(r.body, nullptr, false);
    ASSERT_TRUE(body.is_object() && body.contains("data")) << r.body;
    EXPECT_EQ(platform::stringValue(body["data"], "mac"), "B0C554000002");
    EXPECT_EQ(platform::stringValue(body["data"], "tessara_id"), kCloudNumber);
    EXPECT_EQ(platform::stringValue(body["data"], "session_id"), kDeviceToken);
    // The device's password stays between the phone and the device.
    EXPECT_EQ(r.body.find(kBindingCameraPassword), std::string::npos);
  }

  std::optional<tessara::testing::LiteEditionScope> edition;
  tessara::fakes::FakeModules fakes;
  WcpLan lan;
  WcpDevicePeer* camera = nullptr;
  std::unique_ptr<HeldPort> httpCheck;
  std::unique_ptr<tessara::testing::TestCloud> cloud;
  CloudRestPeer* peer = nullptr;
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();
};

TEST_F(BindingCloudTest, SignedInTheCameraIsBoundRegisteredAndListed) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const DeviceWCPInfo cam = findCamera();
  peer->script("/me/device/add", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"mac": "B0C554000002"}})"});
  scriptList(true);
  hub->bindDevice(cam, answers);
  EXPECT_EQ(hub->currExecuteCommand(), 0x103u);
  // The camera's registration is read, the cloud binds, the camera registers and restarts, and
  // the hub hears of it.
  ASSERT_TRUE(pump([&] { return camera->state().registered && hub->isNeedReSelect(); })) << requestLog();
  ASSERT_EQ(binds().size(), 1u);
  expectBindBody(binds()[0]);
  EXPECT_TRUE(answers->answers.empty());
  // The list is asked for 6 s after the camera registered, not before.
  const size_t listsBefore = peer->requestCount("/me/device/list");
  ASSERT_TRUE(pump([&] { return !answers->answers.empty(); }, 30)) << requestLog();
  EXPECT_EQ(peer->requestCount("/me/device/list"), listsBefore + 1);
  expectBoundList();
}

TEST_F(BindingCloudTest, SignedOutTheStoredAccountSignsInFirst) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const DeviceWCPInfo cam = findCamera();
  hub->signOutWithClearAccount(false);
  ASSERT_FALSE(hub->isSignIn());
  ASSERT_TRUE(hub->getStoredAccount());
  const size_t reads = registrationReads();
  scriptList(false);  // the sign-in's list
  peer->script("/me/device/add", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"mac": "B0C554000002"}})"});
  hub->bindDevice(cam, answers);
  EXPECT_EQ(hub->currExecuteCommand(), 0x102u);
  // The stored account signs in; its list goes on with the camera's registration read.
  ASSERT_TRUE(pump([&] { return hub->isSignIn() && hub->currExecuteCommand() == 0x103u; })) << requestLog();
  scriptList(true);  // the list after the binding
  ASSERT_TRUE(pump([&] { return camera->state().registered; })) << requestLog();
  EXPECT_EQ(registrationReads(), reads + 1);
  ASSERT_EQ(binds().size(), 1u);
  expectBindBody(binds()[0]);
  ASSERT_TRUE(pump([&] { return !answers->answers.empty(); }, 30)) << requestLog();
  expectBoundList();
}

TEST_F(BindingCloudTest, ADFPRefusalReadsTheCameraAgainOnceThenTheSecondBindSucceeds) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const DeviceWCPInfo cam = findCamera();
  peer->script("/me/device/add",
               {CloudRestPeer::ReplyKind::Json, 417, R"({"error": {"code": 417, "message": "device token refused"}})"});
  peer->script("/me/device/add", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"mac": "B0C554000002"}})"});
  scriptList(true);
  hub->bindDevice(cam, answers);
  ASSERT_TRUE(pump([&] { return camera->state().registered; })) << requestLog();
  EXPECT_EQ(binds().size(), 2u);
  // The refusal sent the hub back to the camera for its registration once more.
  EXPECT_EQ(registrationReads(), 2u);
  // The second read asked for a renewed token: the camera's agent restarts first.
  EXPECT_EQ(deviceRequests("S"), 1u);
  ASSERT_TRUE(pump([&] { return !answers->answers.empty(); }, 30)) << requestLog();
  expectBoundList();
}

TEST_F(BindingCloudTest, ASecondDFPRefusalAnswers107AndNothingIsRegistered) {
  ASSERT_NO_FATAL_FAILURE(signIn());
  const DeviceWCPInfo cam = findCamera();
  for (int i = 0; i < 2; ++i)
    peer->script("/me/device/add", {CloudRestPeer::ReplyKind::Json, 417,
                                    R"({"error": {"code": 417, "message": "device token refused"}})"});
  hub->bindDevice(cam, answers);
  ASSERT_TRUE(pump([&] { return !answers->answers.empty(); })) << requestLog();
  ASSERT_EQ(answers->events(), std::vector<uint64_t>{0x107});
  EXPECT_EQ(answers->answers[0].strMessage,
            platform::localizedString("ERR_MSG_DEVICE_SETTING_CHECK_CONNECTIVITY_FAILED"));
  EXPECT_EQ(binds().size(), 2u);
  EXPECT_EQ(registrationReads(), 2u);
  EXPECT_TRUE(hub->renewDFP());
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_FALSE(camera->state().registered);
  // No list refresh follows a refused binding.
  const size_t lists = peer->requestCount("/me/device/list");
  pump([] { return false; }, 8);
  EXPECT_EQ(peer->requestCount("/me/device/list"), lists);
}

}  // namespace
