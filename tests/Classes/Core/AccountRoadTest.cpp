// The hub's account road against the simulated cloud over HTTPS (test CA, names under "cloud.test"
// resolved to 127.0.0.1), on the virtual clock: sign-in results by account state, what is stored and
// where, the install identifier, the answer table by command, and the account operations.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "Classes/Core/KeychainHelper.h"
#include "Classes/Utility/NSStringEncode.h"
#include "HubFixture.h"
#include "TestCloud.h"
#include "libs/TessaraServiceIntegrator/CloudFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"

#include <unicode/locid.h>

namespace {

using platform::Value;
using tessara::peers::CloudRestPeer;

struct AccountAnswerLog : TessaraAccountDelegate {
  std::vector<TessaraAccountResponseData> answers;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { answers.push_back(d); }
  std::vector<uint64_t> events() const {
    std::vector<uint64_t> out;
    for (const auto& a : answers) out.push_back(a.event);
    return out;
  }
};

// Every file under the data directory, as text (the defaults, the secret store, logs).
std::string everythingStored() {
  std::string all;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(platform::paths::dataDirectory(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    all += s.str();
  }
  return all;
}

class AccountRoadTest : public HubTestBase {
 protected:
  void SetUp() override {
    edition.emplace();
    clearAccountState();
    startHub(false);
    // The integrator's own operations, not the recorder of the hub tests.
    HubIntegratorSeam::install(nullptr);
    cloud = std::make_unique<tessara::testing::TestCloud>("accountroad", "wwwapi.cloud.test");
    peer = cloud->peer.get();
    connectHub();
  }
  void TearDown() override {
    HubTestBase::TearDown();
    peer = nullptr;
    cloud.reset();
    clearAccountState();
    edition.reset();
  }
  void connectHub(std::vector<uint16_t> ports = {}) { cloud->connect(*hub->tsi(), std::move(ports)); }

  static void clearAccountState() { tessara::testing::clearStoredAccount(); }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  void userInfo(int verified, int expired) {
    peer->script("/me/user/info",
                 {CloudRestPeer::ReplyKind::Json, 200,
                  R"({"data": {"email": "user@example.com", "email_verified": )" + std::to_string(verified) +
                      R"(, "account_expired": )" + std::to_string(expired) + "}}"});
  }
  void deviceList() {
    peer->script("/me/device/list", {CloudRestPeer::ReplyKind::Json, 200,
                                     R"({"data": [{"tessara_id": "T1", "mac": "B0:C5:54:00:00:01"}]})"});
    peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 200, R"({"data": [
        {"tessara_id": "T1", "device_model": "TC-5020", "online": "1", "hw_ver": "A1", "auth_key": "ak-1",
         "signal_addr": "sig1.cloud.test", "password": "pw1", "device_name": "Hall"}]})"});
    peer->script("/me/user/services",
                 {CloudRestPeer::ReplyKind::Json, 200, R"({"data": {"services": [{"name": "mpn", "devices": []}]}})"});
  }
  // Signs in and waits for the answer or an alert.
  void signInAs(const std::string& name, const std::string& password) {
    hub->signInToTessaraByAccount(name, password, screen);
    ASSERT_TRUE(
        waitFor([&] { return !screen->answers.empty() || (myUIString::sharedInstance()->errorAlert() != nullptr); }));
  }
  std::string requestLog() const {
    std::string out;
    for (const auto& r : peer->requests()) out += " " + r.method + " " + r.path;
    return out;
  }
  std::string storedName() const {
    auto s = hub->getStoredAccount();
    return s ? s->account : std::string("<none>");
  }

  std::optional<tessara::testing::LiteEditionScope> edition;
  std::unique_ptr<tessara::testing::TestCloud> cloud;
  CloudRestPeer* peer = nullptr;
  std::shared_ptr<AccountAnswerLog> screen = std::make_shared<AccountAnswerLog>();
};

struct SignInRow {
  const char* name;
  int verified, expired;
  bool launched;
  int64_t answer;  // 0: the expired-account alert instead
  bool stored;
};

class SignInByAccountState : public AccountRoadTest, public ::testing::WithParamInterface<SignInRow> {};

TEST_P(SignInByAccountState, AnswersAndStoresByState) {
  const auto& row = GetParam();
  userInfo(row.verified, row.expired);
  deviceList();
  hub->setLaunchTag(row.launched);
  auto old =
      std::make_shared<tessaraDevices>(tessaraDevices::Entries{Value{{"korvono", "T0"}, {"mac", "b0c554000000"}}});
  hub->setRemoteDevice(old);
  signInAs("user@example.com", "secret-pass");
  auto& d = platform::UserDefaults::standard();
  if (row.answer == 0) {
    EXPECT_TRUE(screen->answers.empty());
    ASSERT_NE(myUIString::sharedInstance()->errorAlert(), nullptr);
    EXPECT_EQ(myUIString::sharedInstance()->errorAlert()->tag(), TessaraGlobalHandler::kTagAccountExpired);
    EXPECT_FALSE(hub->isSignIn());
  } else {
    EXPECT_EQ(screen->events(), std::vector<uint64_t>{static_cast<uint64_t>(row.answer)})
        << (screen->answers.empty() ? "" : screen->answers.front().strMessage) << " "
        << ::testing::PrintToString(peer->violations()) << requestLog();
    EXPECT_TRUE(hub->isSignIn());
    EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
    // A new container for the new list; the old one is emptied and let go.
    ASSERT_TRUE(hub->remoteDevice());
    EXPECT_NE(hub->remoteDevice(), old);
    EXPECT_FALSE(old->allDevicesArray());
  }
  EXPECT_EQ(d.hasKey("username"), row.stored);
  EXPECT_EQ(d.boolForKey("password_saved"), row.stored);
  EXPECT_EQ(storedName(), row.stored ? "user@example.com" : "<none>");
  if (row.stored) {
    EXPECT_EQ(hub->getStoredAccount()->password, "secret-pass");
  }
  EXPECT_FALSE(d.hasKey("password"));
  d.synchronize();
  EXPECT_EQ(everythingStored().find("secret-pass"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rows, SignInByAccountState,
                         ::testing::Values(SignInRow{"verified", 1, 0, false, 0x100, true},
                                           SignInRow{"unverified", 0, 0, false, 0x10D, true},
                                           SignInRow{"expired", 0, 1, false, 0, false},
                                           SignInRow{"expiredLaunched", 0, 1, true, 0x100, false},
                                           SignInRow{"unverifiedLaunched", 0, 0, true, 0x100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountRoadTest, WrongPasswordAnswers10E) {
  signInAs("user@example.com", "not-the-password");
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x10E});
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  EXPECT_FALSE(hub->isSignIn());
}

TEST_F(AccountRoadTest, SilentCloudAnswers10EAfter15Seconds) {
  peer->script("/me/user/info", {CloudRestPeer::ReplyKind::Stall});
  hub->signInToTessaraByAccount("user@example.com", "secret-pass", screen);
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/user/info") > 0; }));
  advance(14);
  EXPECT_TRUE(screen->answers.empty());
  advance(1.5);
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x10E});
}

TEST_F(AccountRoadTest, FailedSignInWithAnotherNameKeepsTheStoredAccount) {
  userInfo(1, 0);
  deviceList();
  signInAs("user@example.com", "secret-pass");
  ASSERT_EQ(storedName(), "user@example.com");
  screen->answers.clear();
  signInAs("other@example.com", "whatever");
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x10E});
  ASSERT_TRUE(hub->getStoredAccount());
  EXPECT_EQ(hub->getStoredAccount()->account, "user@example.com");
  EXPECT_EQ(hub->getStoredAccount()->password, "secret-pass");
}

TEST_F(AccountRoadTest, InstallIdentifierIsMadeOnceAndTheKeychainWins) {
  auto handler = hub->tessaraAccountHandler();
  const std::string first = handler->appUuid();
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("app_uuid"), first);
  // A restart of the application: a new hub and handler read the same keychain.
  TessaraGlobalHandler::resetSharedInstance();
  hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  EXPECT_EQ(hub->tessaraAccountHandler()->appUuid(), first);
  // A differing default is not compared, nor changed.
  platform::UserDefaults::standard().setObject("app_uuid", "stale");
  EXPECT_EQ(hub->tessaraAccountHandler()->appUuid(), first);
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("app_uuid"), "stale");
  // Reinstalled (defaults gone, keychain kept): the keychain value comes back into the defaults.
  platform::UserDefaults::standard().removeObjectForKey("app_uuid");
  EXPECT_EQ(hub->tessaraAccountHandler()->appUuid(), first);
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("app_uuid"), first);
  // The keychain holds it enciphered.
  auto raw = platform::SecretStore::standard().get("com.tessaracloud.tessaralite", "app_uuid");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->find(first), std::string::npos);
}

TEST_F(AccountRoadTest, AScrambledPasswordOfAnOlderVersionMovesToTheKeychainOnce) {
  auto& d = platform::UserDefaults::standard();
  d.setObject("username", *nsstring::encString("old@example.com"));
  d.setObject("password", *nsstring::encString("old-pass"));
  d.synchronize();
  TessaraGlobalHandler::resetSharedInstance();
  hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  EXPECT_FALSE(d.hasKey("password"));
  EXPECT_TRUE(d.boolForKey("password_saved"));
  ASSERT_TRUE(hub->getStoredAccount());
  EXPECT_EQ(hub->getStoredAccount()->account, "old@example.com");
  EXPECT_EQ(hub->getStoredAccount()->password, "old-pass");
  d.synchronize();
  EXPECT_EQ(everythingStored().find(*nsstring::encString("old-pass")), std::string::npos);
}

TEST_F(AccountRoadTest, ARefusedRequestLeavesNoCommandBehind) {
  // Not signed in: the integrator has no client and refuses the request.
  hub->changeAccountPassword("a", "b", screen);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  hub->changeAccountEmail("x@example.com", "b", screen);
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  EXPECT_FALSE(hub->isShowProgressHUD());
}

TEST_F(AccountRoadTest, DeviceNameWriteAfterASetupRefreshKeepsTheWaitingScreen) {
  userInfo(1, 0);
  deviceList();
  signInAs("user@example.com", "secret-pass");
  screen->answers.clear();
  hub->wcpHandler()->setCurrWCPDeviceTessaraInfo(WCPHandler::TessaraInfo{"T1", "TC-5020"});
  auto waiting = std::make_shared<AccountAnswerLog>();
  hub->setTessaraAccountDelegate(waiting);
  userInfo(1, 0);
  deviceList();
  hub->refreshDeviceList();
  ASSERT_TRUE(waitFor([&] { return !waiting->answers.empty(); }));
  EXPECT_EQ(peer->requestCount("/me/device/update"), 0u);
  advance(TessaraGlobalHandler::kDeviceNameWriteDelay);
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/device/update") == 1; }));
  const auto update = peer->requests().back();
  EXPECT_NE(update.body.find("T1"), std::string::npos);
  EXPECT_NE(update.body.find("TC-5020"), std::string::npos);
  EXPECT_EQ(hub->tessaraAccountDelegate(), waiting);
}

// ---- account operations against the cloud ----

struct CreateRow {
  const char* name;
  const char* locale;
  const char* language;
  const char* country;
};

class CreateAccount : public AccountRoadTest, public ::testing::WithParamInterface<CreateRow> {
 protected:
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale, status);
    AccountRoadTest::TearDown();
  }
  icu::Locale savedLocale = icu::Locale::getDefault();
};

TEST_P(CreateAccount, SendsTheCloudsLanguageAndLoadsTheList) {
  const auto& row = GetParam();
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(row.locale), status);
  userInfo(0, 0);
  deviceList();
  // The device being set up names its portal; the portal's lookup names the API host.
  tessara::peers::HttpPeer lookup;
  const std::string answer = "http://api.cloud.test:" + std::to_string(peer->port()) + "\n";
  lookup.handle("/openapi/", [&](tessara::peers::HttpExchange& ex) { ex.respond(200, answer, "text/plain"); });
  connectHub({lookup.port()});
  hub->setSetupDeviceHostName([&] { return "www.cloud.test:" + std::to_string(lookup.port()); });
  hub->createTessaraAccount(TessaraAccountData("Ann", "Lee", "new@example.com", "new-pass", true), screen);
  EXPECT_EQ(hub->currExecuteCommand(), 0x105u);
  ASSERT_TRUE(waitFor([&] { return !screen->answers.empty(); })) << requestLog();
  EXPECT_EQ(screen->events(), std::vector<uint64_t>{0x108});
  std::string body;
  for (const auto& r : peer->requests())
    if (r.path == "/me/user/add") body = r.body;
  ASSERT_FALSE(body.empty());
  const Value whole = Value::parse(body, nullptr, false);
  ASSERT_TRUE(whole.is_object() && whole.contains("data")) << body;
  const Value sent = whole["data"];
  EXPECT_EQ(sent.value("language", ""), row.language);
  EXPECT_EQ(sent.value("country", ""), row.country);
  EXPECT_EQ(sent.value("email", ""), "new@example.com");
  // The created account is the one stored by the list result.
  ASSERT_TRUE(hub->getStoredAccount());
  EXPECT_EQ(hub->getStoredAccount()->account, "new@example.com");
}

INSTANTIATE_TEST_SUITE_P(Rows, CreateAccount,
                         ::testing::Values(CreateRow{"zhTW", "zh_TW", "zh_TW", "TW"},
                                           CreateRow{"ptBR", "pt_BR", "pt_BR", "BR"},
                                           CreateRow{"ptPT", "pt_PT", "pt", "PT"},
                                           CreateRow{"enUS", "en_US", "en", "US"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountRoadTest, SiteMaintenanceSignsOutAndKeepsTheAccount) {
  userInfo(1, 0);
  deviceList();
  signInAs("user@example.com", "secret-pass");
  ASSERT_TRUE(hub->isSignIn());
  platform::UserDefaults::standard().setObject("full_duplex", Value::array({"b0c554000001"}));
  peer->script("/me/device/list",
               {CloudRestPeer::ReplyKind::Json, 400, R"({"error": {"code": 113, "message": "under maintenance"}})"});
  userInfo(1, 0);
  hub->refreshDeviceList();
  ASSERT_TRUE(waitFor([&] {
    auto alert = myUIString::sharedInstance()->errorAlert();
    return alert && alert->tag() == TessaraGlobalHandler::kTagSiteMaintenance;
  })) << requestLog();
  advance(1);  // the push of the tabs ends
  EXPECT_FALSE(hub->isSignIn());
  EXPECT_FALSE(platform::UserDefaults::standard().hasKey("full_duplex"));
  ASSERT_TRUE(hub->getStoredAccount());
  EXPECT_EQ(hub->getStoredAccount()->account, "user@example.com");
  EXPECT_EQ(hub->getStoredAccount()->password, "secret-pass");
  EXPECT_FALSE(hub->remoteDevice());
  EXPECT_EQ(hub->mainTabBarController()->selectedIndex(), 1);
  EXPECT_EQ(hub->mainNavigationController()->topViewController(),
            std::static_pointer_cast<platform::ui::ViewController>(hub->mainTabBarController()));
}

struct OperationRow {
  const char* name;
  std::function<void(TessaraGlobalHandler&, std::shared_ptr<AccountAnswerLog>)> run;
  const char* path;
  const char* reply;  // scripted answer of the path; empty: the simulator's own
  std::vector<uint64_t> answers;
  std::vector<const char*> sent;  // texts the request must carry
};

class CloudOperation : public AccountRoadTest, public ::testing::WithParamInterface<OperationRow> {};

TEST_P(CloudOperation, AnswersTheScreen) {
  const auto& row = GetParam();
  userInfo(1, 0);
  deviceList();
  signInAs("user@example.com", "secret-pass");
  ASSERT_EQ(screen->events(), std::vector<uint64_t>{0x100});
  screen->answers.clear();
  if (*row.reply) peer->script(row.path, {CloudRestPeer::ReplyKind::Json, 200, row.reply});
  userInfo(1, 0);
  deviceList();
  row.run(*hub, screen);
  ASSERT_TRUE(waitFor([&] { return screen->answers.size() >= row.answers.size() && peer->requestCount(row.path); }))
      << requestLog();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->events(), row.answers) << requestLog();
  EXPECT_EQ(hub->currExecuteCommand(), TessaraGlobalHandler::kCommandNone);
  std::string body;
  for (const auto& r : peer->requests())
    if (r.path == row.path) body += r.target + " " + r.body + "\n";
  for (const char* text : row.sent) EXPECT_NE(body.find(text), std::string::npos) << text << " in " << body;
}

TessaraAccountProfileData consentingProfile() {
  TessaraAccountProfileData p(std::string("Ann"), std::string("Lee"), std::string("ann"),
                              std::string("user@example.com"), std::string(""), std::string("en"), std::string("US"),
                              false);
  p.setPrivacyPolicyAgree(true);
  p.setTosAgree(true);
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CloudOperation,
    ::testing::Values(
        OperationRow{"profile",
                     [](TessaraGlobalHandler& h, auto s) { h.setUserAccountInfo(consentingProfile(), s); },
                     "/me/user/update",
                     "",
                     {0x112},
                     {"privacy_policy_agree", "tos_agree", "receive_news"}},
        OperationRow{"email",
                     [](TessaraGlobalHandler& h, auto s) { h.changeAccountEmail("new@example.com", "secret-pass", s); },
                     "/me/user/change_email",
                     "",
                     {0x113},
                     {"new@example.com"}},
        OperationRow{"delete",
                     [](TessaraGlobalHandler& h, auto s) { h.deleteAccount("user@example.com", "secret-pass", s); },
                     "/me/user/delete",
                     "",
                     {0x115},
                     {"user@example.com"}},
        OperationRow{"unbind",
                     [](TessaraGlobalHandler& h, auto s) { h.unbindDevice("T1", s); },
                     "/me/device/del",
                     R"({"data": [{"tessara_id": "T1"}]})",
                     {0x116},
                     {"T1"}},
        OperationRow{"unbindRefused",
                     [](TessaraGlobalHandler& h, auto s) { h.unbindDevice("T1", s); },
                     "/me/device/del",
                     R"({"data": []})",
                     {0x117},
                     {"T1"}},
        OperationRow{"order",
                     [](TessaraGlobalHandler& h, auto s) { h.setDeviceOrder(Value::array({"T1"}), s); },
                     "/me/device/order_list",
                     R"({"data": {"orders": [{"tessara_id": "T1", "order": 0}]}})",
                     {0x10A},
                     {"T1"}},
        OperationRow{"push",
                     [](TessaraGlobalHandler& h, auto s) {
                       h.setDeviceServiceStatus(Value::array({"T1"}), Value::array({Value{{"email", 1}}}), s);
                     },
                     "/me/user/services",
                     R"({"data": {"services": [{"name": "mpn", "devices": [{"tessara_id": "T1", "type": "email"}]}]}})",
                     {0x109},
                     {"T1", "mpn"}},
        OperationRow{"deviceInfo",
                     [](TessaraGlobalHandler& h, auto s) { h.getDeviceInfo(Value::array({"T1"}), s); },
                     "/me/device/info",
                     "",
                     {0x118},
                     {"T1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- answers by command, straight through the handler's onTSILogin ----

struct DispatchRow {
  const char* name;
  uint64_t command;
  int64_t event;
  const char* param;
  std::vector<uint64_t> answers;
  uint64_t commandAfter;
  int64_t alertTag;  // 0: none
};

class AccountDispatch : public HubTestBase, public ::testing::WithParamInterface<DispatchRow> {
 protected:
  void SetUp() override { startHub(false); }
};

TEST_P(AccountDispatch, AnswersByCommand) {
  const auto& row = GetParam();
  auto screen = std::make_shared<AccountAnswerLog>();
  hub->setTessaraAccountDelegate(screen);
  hub->setCurrExecuteCommand(row.command);
  hub->tessaraAccountHandler()->onTSILogin(row.event, Value::parse(row.param));
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->events(), row.answers);
  EXPECT_EQ(hub->currExecuteCommand(), row.commandAfter);
  auto alert = myUIString::sharedInstance()->errorAlert();
  if (row.alertTag == 0) {
    EXPECT_TRUE(!alert || !alert->isVisible());
  } else {
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), row.alertTag);
  }
  if (!screen->answers.empty() && std::string(row.param).find("\"message\"") != std::string::npos) {
    EXPECT_EQ(screen->answers.front().strMessage, "m");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AccountDispatch,
    ::testing::Values(
        DispatchRow{"errBind", 0x103, 0x105, R"({"message": "m"})", {0x107}, 0x100, 0},
        DispatchRow{"errOrder", 0x107, 0x107, R"({"message": "m"})", {0x10B}, 0x100, 0},
        DispatchRow{"errEmail", 0x118, 0x117, R"({"message": "m"})", {0x114}, 0x100, 0},
        DispatchRow{"errPassword", 0x119, 0x119, R"({"message": "m"})", {0x11B}, 0x100, 0},
        DispatchRow{"errOther", 0x101, 0x109, R"({"message": "m"})", {0x10E}, 0x100, 0},
        DispatchRow{"errIdle", 0x100, 0x102, R"({"message": "m"})", {0x10E}, 0x100, 0},
        DispatchRow{"unreadableSignIn", 0x101, 0x11B, R"({"message": "m"})", {0x10E}, 0x100, 0},
        DispatchRow{"unreadablePassword", 0x119, 0x11B, R"({"message": "m"})", {0x11B}, 0x100, 0},
        DispatchRow{"unreadableDelete", 0x100, 0x11B, R"({"message": "m"})", {0x10E}, 0x100, 0},
        DispatchRow{"renewalExhausted", 0x100, 0x11C, R"({"message": "m"})", {0x10E}, 0x100, 0},
        DispatchRow{"authSignIn", 0x101, 0x106, R"({"message": "m"})", {0x10E}, 0x100, 0},
        DispatchRow{"authBind", 0x103, 0x106, R"({"message": "m"})", {0x10E}, 0x100, 0},
        DispatchRow{"authPassword", 0x119, 0x106, R"({"message": "m"})", {0x11B}, 0x100, 0},
        DispatchRow{"authEmail", 0x118, 0x106, R"({"message": "m"})", {0x114}, 0x100, 0},
        DispatchRow{"authIdle", 0x100, 0x106, R"({"message": "m"})", {}, 0x100, TessaraGlobalHandler::kTagAuthFailed},
        DispatchRow{
            "authPollTabsOnTop", 0x104, 0x106, R"({"message": "m"})", {}, 0x100, TessaraGlobalHandler::kTagAuthFailed},
        DispatchRow{"authOk", 0x100, 0x111, R"({"message": "m"})", {0x10C}, 0x100, 0},
        DispatchRow{"unbindRefused", 0x109, 0x114, R"({"list": []})", {0x117}, 0x100, 0},
        DispatchRow{"orderSaved", 0x107, 0x115, R"({"list": []})", {0x10A}, 0x100, 0},
        DispatchRow{"orderNoList", 0x107, 0x115, R"({})", {}, 0x107, 0},
        // The push page that asked waits for the refusal and shows the one alert itself.
        DispatchRow{"pushNotSaved", 0x106, 0x10E, R"({})", {0x10E}, 0x100, 0},
        DispatchRow{"deviceInfo", 0x100, 0x10D, R"({"list": [{"tessara_id": "T1"}]})", {0x118}, 0x100, 0},
        DispatchRow{"emailChanged", 0x118, 0x1002, R"({})", {0x113}, 0x100, 0},
        DispatchRow{"passwordChanged", 0x119, 0x1003, R"({})", {0x11A}, 0x100, 0},
        DispatchRow{"deleted", 0x100, 0x1000, R"({})", {0x115}, 0x100, 0},
        DispatchRow{"site", 0x100, 0x1004, R"({"site": "us"})", {0x11C}, 0x100, 0},
        DispatchRow{"profile", 0x100, 0x110, R"({"first_name": "A", "receive_news": 1})", {0x111}, 0x100, 0},
        DispatchRow{"profileSaved", 0x100, 0x1001, R"({"first_name": "A"})", {0x112}, 0x100, 0},
        DispatchRow{"activationDropped", 0x100, 0x112, R"({})", {}, 0x100, 0},
        DispatchRow{"unknownDropped", 0x100, 0x7777, R"({})", {}, 0x100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountRoadTest, PollAuthenticationFailureAwayFromTheTabsOnlyMarksTheAccount) {
  auto page = std::make_shared<platform::ui::ViewController>();
  hub->mainNavigationController()->pushViewController(page, false);
  platform::RunLoop::main().runUntilIdle();
  hub->setTessaraAccountDelegate(screen);
  hub->setCurrExecuteCommand(0x104);
  hub->tessaraAccountHandler()->onTSILogin(0x106, Value{{"message", "m"}});
  EXPECT_TRUE(screen->answers.empty());
  EXPECT_TRUE(hub->isAuthenticationInvalid());
  auto alert = myUIString::sharedInstance()->errorAlert();
  EXPECT_TRUE(!alert || alert->tag() != TessaraGlobalHandler::kTagAuthFailed);
}

}  // namespace

// ---- what a loaded list does, by the command in progress ----

struct ListRow {
  const char* name;
  uint64_t command;
  std::vector<uint64_t> answers;
  uint64_t commandAfter;
  bool recordingAnswered;
  bool listsRefreshed;
};

struct RecordingLog : RecordingDelegate {
  std::vector<uint64_t> events;
  void onRecordingDidReceiveData(const RecordingResponseData& d) override { events.push_back(d.event); }
};

class ListReaction : public HubTestBase, public ::testing::WithParamInterface<ListRow> {
 protected:
  void SetUp() override {
    startHub(false);
    auto& d = platform::UserDefaults::standard();
    d.setObject("email_verified", "1");
    d.setObject("account_expired", "0");
  }
  void TearDown() override {
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"email_verified", "account_expired", "username", "password_saved", "signin"})
      d.removeObjectForKey(k);
    HubTestBase::TearDown();
  }
};

TEST_P(ListReaction, ByCommand) {
  const auto& row = GetParam();
  auto screen = std::make_shared<AccountAnswerLog>();
  auto recording = std::make_shared<RecordingLog>();
  hub->setTessaraAccountDelegate(screen);
  hub->setRecordingDelegate(recording);
  std::vector<std::string> reads;
  hub->setBindingDiscoveryRead([&](const std::string& model, const std::string& mac, bool renew) {
    reads.push_back(model + "/" + mac + "/" + (renew ? "1" : "0"));
    return true;
  });
  DeviceWCPInfo setup;
  setup.decode(Value{{"model", "TC-5020"}, {"mac", "b0c554000002"}});
  hub->setSetupDeviceInfo(setup);
  hub->setCurrRemoteDeviceMac(std::string("b0c554000002"));
  hub->setCurrExecuteCommand(row.command);
  NotificationLog notes({kUpdateDeviceListNotification});
  hub->tessaraAccountHandler()->onTSILogin(
      0x103, Value{{"list", Value::array({Value{{"korvono", "T1"}, {"mac", "b0c554000001"}},
                                          Value{{"korvono", "T2"}, {"mac", "b0c554000002"}}})}});
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(screen->events(), row.answers);
  EXPECT_EQ(hub->currExecuteCommand(), row.commandAfter);
  EXPECT_EQ(recording->events, row.recordingAnswered ? std::vector<uint64_t>{0x100} : std::vector<uint64_t>{});
  ASSERT_TRUE(hub->remoteDevice());
  EXPECT_EQ(hub->remoteDevice()->count(), 2u);
  EXPECT_EQ(hub->currRemoteDeviceIndex(), 1);
  EXPECT_TRUE(hub->isSignIn());
  if (row.command == 0x102) {
    EXPECT_EQ(reads, std::vector<std::string>{"TC-5020/b0c554000002/0"});
    EXPECT_FALSE(hub->getSetupDeviceInfo());
  } else {
    EXPECT_TRUE(reads.empty());
  }
  if (row.command == 0x103) {
    ASSERT_EQ(screen->answers.size(), 1u);
    auto list = std::any_cast<Value>(&screen->answers[0].data);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
  }
  EXPECT_EQ(notes.count(kUpdateDeviceListNotification), row.listsRefreshed ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ListReaction,
                         ::testing::Values(ListRow{"bindAfterSignIn", 0x102, {}, 0x103, false, true},
                                           ListRow{"bind", 0x103, {0x106}, 0x100, false, true},
                                           ListRow{"create", 0x105, {0x108}, 0x100, false, true},
                                           ListRow{"push", 0x106, {0x109}, 0x100, false, true},
                                           ListRow{"renew", 0x108, {0x110}, 0x100, false, true},
                                           ListRow{"unbind", 0x109, {0x116}, 0x100, false, true},
                                           ListRow{"recording", 0x116, {}, 0x100, true, true},
                                           ListRow{"signIn", 0x101, {0x100}, 0x100, false, false},
                                           ListRow{"idle", 0x100, {0x100}, 0x100, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });
