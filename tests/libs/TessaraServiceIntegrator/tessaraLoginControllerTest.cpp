// The portal's form sign-in over real sockets against the simulated portal (HTTPS, test CA).
#include <gtest/gtest.h>

#include <filesystem>

#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "libs/TessaraServiceIntegrator/tessaraLoginController.h"
#include "peers/cloud/PortalPeer.h"
#include "peers/cloud/TestCA.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace tessara::testing {
namespace {

// Keeps each result instead of just the last, so a test can tell one report from two, or from none
// after a cancel.
class RecordingLoginDelegate : public tessaraLogincControllerDelegate {
 public:
  void LoginResult(int64_t code, const std::string& message) override { results.emplace_back(code, message); }
  std::vector<std::pair<int64_t, std::string>> results;
};

// The keys a configuration can write. The standard defaults are shared between tests, so SetUp
// clears these; a value left by an earlier test would upset the checks that a key is absent.
const char* const kConfigKeys[] = {"keyPolicy",           "keyCountdown",    "keyNewVersionNumber",
                                   "keySupportOSVersion", "keyForceUpgrade", "keyTarget"};

// Twelve comma-separated fields make a line that counts as a device; the answer table shows that
// lines of 11 and 13 are skipped.
std::string twelveFields() {
  return "a,b,c,d,e,f,g,h,i,j,k,l";
}

// A test scripts the peer, calls start(), waits for the delegate and then reads the results, the
// device list and the peer's log. The run loop and the user defaults outlive a test, so SetUp and
// TearDown must put both back in order.
class PortalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the virtual clock a test can jump past the 30-second limit without waiting for it.
    // TearDown switches it off again because the main loop is shared.
    loop().useVirtualClock(true);
    // The process id in the file name keeps test processes running at the same time from
    // overwriting each other's root certificate.
    caFile =
        ca.writeRoot(std::filesystem::temp_directory_path() / ("portal-ca-" + std::to_string(::getpid()) + ".pem"));
    peers::PortalPeer::Options o;
    // The wildcard covers both www and www2, so a redirect between them passes the certificate
    // check on the same peer.
    o.certificate = ca.issue({"*.cloud.test"});
    peer = std::make_unique<peers::PortalPeer>(o);
    auto& d = platform::UserDefaults::standard();
    for (const char* k : kConfigKeys) d.removeObjectForKey(k);
    d.removeObjectForKey("keySite");
  }
  // The order matters: the controller is cancelled and released first, then the loop runs its
  // remaining work while the peer still exists, and only then is the peer destroyed. The
  // controller may already be null, since some tests release it themselves.
  void TearDown() override {
    if (controller) controller->cancel();
    controller.reset();
    loop().runUntilIdle();
    peer.reset();
    loop().useVirtualClock(false);
    std::filesystem::remove(caFile);
  }
  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  std::string portalHost(const std::string& name = "www.cloud.test") const {
    return name + ":" + std::to_string(peer->portalPort());
  }
  // The limits here set numbers expected elsewhere: three redirects allow four requests in total,
  // and a jump of 31 seconds passes the timeout. Each name is mapped to the loopback address at
  // the peer's port, so the tests need no DNS.
  tessaraLoginController::NetOptions options() const {
    tessaraLoginController::NetOptions o;
    o.trustedSuffixes = {"cloud.test"};
    o.timeoutSeconds = 30;
    o.redirectLimit = 3;
    o.caFile = caFile.string();
    for (const char* n : {"www.cloud.test", "www2.cloud.test", "evil.example"})
      o.resolve.push_back(std::string(n) + ":" + std::to_string(peer->portalPort()) + ":127.0.0.1");
    return o;
  }
  // Creates a fresh delegate and device list, so nothing from an earlier sign-in is counted. With
  // the default arguments the strings are temporaries, so the pointers handed over are good just
  // for the length of the call. The default password contains an ampersand and a space, which
  // makes the form's escaping visible.
  void start(const std::string& user = "user@example.com", const std::string& pass = "p&ss word") {
    delegate = std::make_shared<RecordingLoginDelegate>();
    devices = std::make_shared<std::vector<std::shared_ptr<tessaraDevice>>>();
    controller = tessaraLoginController::initWithServer(portalHost(), &user, &pass, devices, delegate, options());
  }
  // Call it after start(), because it reads through delegate, which is null until then. It returns
  // false if no result came in time, hence the ASSERT_TRUE around it.
  bool waitForResult() {
    return loop().runUntil([&] { return !delegate->results.empty(); }, std::chrono::seconds(10));
  }

  peers::TestCA ca;
  std::filesystem::path caFile;
  std::unique_ptr<peers::PortalPeer> peer;
  std::shared_ptr<RecordingLoginDelegate> delegate;
  // Shared with the controller, which fills it during sign-in; tests read its size after the
  // result has arrived.
  tessaraLoginController::DeviceList devices;
  std::shared_ptr<tessaraLoginController> controller;
};

TEST_F(PortalTest, AnswerTable) {
  const std::string apiError = platform::localizedString("TSI_EVENT_LOGIN_API_ERROR");
  struct Case {
    std::string name;
    std::vector<std::string> answers;
    int status;
    int64_t code;
    std::string message;
    // Counts requests at the sign-in page, including those made by following a redirect.
    size_t signIns;
    size_t devices;
  };
  // A second host name for the same peer, so both steps of a redirect land in one count.
  const std::string www2 = "www2.cloud.test:" + std::to_string(peer->portalPort());
  // A redirect may end in "/" or a line end but not carry a path. The endless one makes 1 + 3 = 4
  // requests before giving up. For msg the third field is the message; with two fields the code
  // stays 0x109 but the general text is used. Escapes are decoded before the commas are split, so
  // "fail%2CAccount%20locked" works, while "%zz" turns the answer into an API error. A success
  // without a usable device line has its own code, 0x104.
  const std::vector<Case> cases = {
      {"lines of 11 and 13 fields",
       {"success,\na,b,c,d,e,f,g,h,i,j,k\na,b,c,d,e,f,g,h,i,j,k,l,m"},
       200,
       0x104,
       "Your account has no device yet.",
       1,
       0},
      {"redirect with a line end", {"redirect,https://" + www2 + "\r\n", "fail,moved"}, 200, 0x105, "moved", 2, 0},
      {"redirect to a host ended by /",
       {"redirect,https://" + www2 + "/\r\n", "fail,moved"},
       200,
       0x105,
       "moved",
       2,
       0},
      {"redirect to a path", {"redirect,https://" + www2 + "/m/x"}, 200, 0x107, apiError, 1, 0},
      {"redirect off the cloud's domains", {"redirect,https://evil.example:1"}, 200, 0x107, apiError, 1, 0},
      {"endless redirects", {"redirect,https://" + www2}, 200, 0x107, apiError, 4, 0},
      {"redirect without a host", {"redirect,nowhere"}, 200, 0x107, apiError, 1, 0},
      {"msg with two fields", {"msg,only"}, 200, 0x109, apiError, 1, 0},
      {"msg with three fields", {"msg,x,Service closed tonight,y"}, 200, 0x109, "Service closed tonight", 1, 0},
      {"fail", {"fail,Account locked"}, 200, 0x105, "Account locked", 1, 0},
      {"percent-escaped", {"fail%2CAccount%20locked"}, 200, 0x105, "Account locked", 1, 0},
      {"broken escape", {"fail,%zz"}, 200, 0x107, apiError, 1, 0},
      {"invalid account",
       {"Invalid Account/Password!"},
       200,
       0x106,
       platform::localizedString("TSI_EVENT_LOGIN_AUTH_FAIL"),
       1,
       0},
      {"anything else", {"hello"}, 200, 0x107, apiError, 1, 0},
      {"status other than 200", {"success,\n" + twelveFields()}, 500, 0x107, apiError, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one peer, so its log is cleared first to keep requests of the previous row
    // out of this one's counts.
    peer->portal().clearLog();
    // A single scripted answer serves repeated requests: the endless redirect gives one answer and
    // expects four sign-ins.
    peer->setSignInAnswers(c.answers, c.status);
    start();
    ASSERT_TRUE(waitForResult());
    // Lets leftover work finish, so that a second report would be caught by the size check that
    // follows.
    loop().runUntilIdle();
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].first, c.code);
    EXPECT_EQ(delegate->results[0].second, c.message);
    EXPECT_EQ(peer->signInCount(), c.signIns);
    // No row gets as far as the configuration, not even the success whose lines have the wrong
    // number of fields.
    EXPECT_EQ(peer->configCount(), 0u);
    EXPECT_EQ(devices->size(), c.devices);
    controller.reset();
  }
}

TEST_F(PortalTest, SuccessReadsTheConfigurationOfApp5) {
  // Two full lines and a short one: the short line is skipped without spoiling the others, so two
  // devices are expected.
  peer->setSignInAnswers({"success,\n" + twelveFields() + "\n" + twelveFields() + "\nshort,line"});
  // App 4 comes first with version 4.0, so the expected 5.2 proves that the block is chosen by its
  // id and not by position. policy and timeout stand outside any App; timeout is stored as
  // keyCountdown.
  peer->setConfig(R"(<?xml version="1.0"?><config><policy>P1</policy><timeout>30</timeout>)"
                  R"(<App id="4"><version_number>4.0</version_number></App>)"
                  R"(<App id="5"><version_number>5.2</version_number><support_os_version>15</support_os_version>)"
                  R"(<forced>1</forced><target>store</target></App></config>)");
  start();
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(delegate->results[0].first, 0x103);
  EXPECT_EQ(delegate->results[0].second, "success");
  EXPECT_EQ(devices->size(), 2u);
  auto& d = platform::UserDefaults::standard();
  // The stored site includes the port, exactly as the host was given to the controller.
  EXPECT_EQ(d.stringForKey("keySite"), portalHost());
  EXPECT_EQ(d.stringForKey("keyPolicy"), "P1");
  EXPECT_EQ(d.stringForKey("keyCountdown"), "30");
  EXPECT_EQ(d.stringForKey("keyNewVersionNumber"), "5.2");
  EXPECT_EQ(d.stringForKey("keySupportOSVersion"), "15");
  EXPECT_EQ(d.stringForKey("keyForceUpgrade"), "1");
  EXPECT_EQ(d.stringForKey("keyTarget"), "store");

  // The form went as the portal expects it.
  const auto form = peer->portal().lastRequest("/m/index.php");
  (void)form;
  const auto all = peer->portal().requests();
  // Stops the test before front() is called on an empty list. The sign-in is the first request,
  // ahead of the configuration.
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front().method, "POST");
  EXPECT_EQ(all.front().query, "signin");
  // The ampersand must become %26, or the password would end after "p" and the rest would read as
  // another field. A space is sent as %20, not as a plus sign.
  EXPECT_EQ(all.front().body, "email=user%40example.com&password=p%26ss%20word");
  EXPECT_EQ(all.front().header("User-Agent"), "Mobile Safari 1.1.3 (iPhone; U; CPU like Mac OS X; en)");
}

// policy and timeout count even inside another app's block, whereas version and target are taken
// from the app's own block alone. The absence checks rely on SetUp having removed the keys.
TEST_F(PortalTest, ConfigurationOfAnotherAppStoresOnlyPolicyAndTimeout) {
  peer->setSignInAnswers({"success,\n" + twelveFields()});
  peer->setConfig(R"(<config><App id="4"><timeout>12</timeout><policy>P</policy>)"
                  R"(<version_number>9</version_number><target>t</target></App></config>)");
  start();
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(delegate->results[0].first, 0x103);
  auto& d = platform::UserDefaults::standard();
  EXPECT_EQ(d.stringForKey("keyCountdown"), "12");
  EXPECT_EQ(d.stringForKey("keyPolicy"), "P");
  EXPECT_FALSE(d.hasKey("keyNewVersionNumber"));
  EXPECT_FALSE(d.hasKey("keyTarget"));
}

TEST_F(PortalTest, ConfigurationWithADocumentTypeIsRefused) {
  peer->setSignInAnswers({"success,\n" + twelveFields()});
  peer->setConfig(R"(<?xml version="1.0"?><!DOCTYPE c [<!ENTITY x "EXPANDED">]><config><policy>&x;</policy></config>)");
  start();
  ASSERT_TRUE(waitForResult());
  // The portal accepted the sign-in, yet a refused configuration turns the whole outcome into an
  // API error.
  EXPECT_EQ(delegate->results[0].first, 0x107);
  EXPECT_NE(platform::UserDefaults::standard().stringForKey("keyPolicy"), "EXPANDED");
}

TEST_F(PortalTest, TimeOutAndNetworkFailureHaveTheirOwnCodes) {
  peer->stallSignIn(true);
  start();
  // The form must have reached the peer before the clock moves; otherwise the jump would not test
  // a request that is waiting for its answer.
  ASSERT_TRUE(loop().runUntil([&] { return peer->signInCount() >= 1; }));
  // One second more than timeoutSeconds, which is 30.
  loop().advanceSeconds(31);
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(delegate->results[0].first, 0x10A);
  EXPECT_EQ(delegate->results[0].second, platform::localizedString("TSI_EVENT_LOGIN_FAIL"));
  controller.reset();

  // A portal whose certificate comes from another authority is a network failure, not a sign-in.
  peers::TestCA foreign("Foreign Root");
  // The certificate names the same hosts as the real one, so the issuer is the sole reason for
  // refusal.
  peers::PortalPeer::Options o;
  o.certificate = foreign.issue({"*.cloud.test"});
  peers::PortalPeer impostor(o);
  delegate = std::make_shared<RecordingLoginDelegate>();
  auto opts = options();
  // Replaces the whole list, because the impostor listens on its own port. caFile stays, so the
  // client still trusts the fixture's root and not the foreign one.
  opts.resolve = {"www.cloud.test:" + std::to_string(impostor.portalPort()) + ":127.0.0.1"};
  const std::string user = "u", pass = "p";
  controller = tessaraLoginController::initWithServer("www.cloud.test:" + std::to_string(impostor.portalPort()), &user,
                                                      &pass, nullptr, delegate, opts);
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(delegate->results[0].first, 0x102);
  EXPECT_EQ(delegate->results[0].second, platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"));
  // The connection fails during the TLS handshake, before any HTTP request, so the user name and
  // password are never sent.
  EXPECT_EQ(impostor.portal().requestCount(), 0u);
}

TEST_F(PortalTest, EndlessHttpRedirectsEndInAnApiError) {
  // These redirects come from HTTP itself and not from a "redirect," answer, but the same limit of
  // three applies.
  peer->loopSignIn(true);
  start();
  ASSERT_TRUE(waitForResult());
  EXPECT_EQ(delegate->results[0].first, 0x107);
  EXPECT_EQ(peer->signInCount(), 4u);  // the form and three redirects
}

TEST_F(PortalTest, CancelReportsNothing) {
  peer->stallSignIn(true);
  start();
  ASSERT_TRUE(loop().runUntil([&] { return peer->signInCount() >= 1; }));
  controller->cancel();
  // Well past the 30-second limit, so a timeout still armed after the cancel would fire and be
  // recorded.
  loop().advanceSeconds(61);
  // The condition is never true, so the loop keeps running for the full 100 milliseconds and a
  // late report has time to show up.
  loop().runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(delegate->results.empty());
}

}  // namespace
}  // namespace tessara::testing
