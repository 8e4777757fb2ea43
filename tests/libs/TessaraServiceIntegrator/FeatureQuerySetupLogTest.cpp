// The setup log switch (copy to "setup.log", upload with command 43 carrying the lines and no secret,
// the flag passed on), the site query before any sign-in, and the boot-up chime's lookups.
#include <gtest/gtest.h>

#include "SignInFixture.h"
#include "libs/myDebugModule/myDebug.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/Paths.h"

namespace tessara::testing {
namespace {

using platform::Value;
using TSI = TessaraServiceIntegrator;

// The address is loopback port 9, so even a stray connection attempt would stay on this machine.
// The delegate argument is empty, so a test that uses this camera gets no callbacks from it.
std::shared_ptr<tessaraCameraController> idleCamera(const std::string& no) {
  // Made but never asked for anything: nothing is sent.
  return tessaraCameraController::initWithDelegate({},
                                                   Value{{"FEATURE", Value::array({"GANTO"})},
                                                         {"HTTP", {{"servip", "127.0.0.1"}, {"servport", 9}}},
                                                         {"USERNAME", "admin"},
                                                         {"PASSWORD", "pw"}},
                                                   std::make_shared<Value>(Value::object()), no);
}

TEST_F(SignInTest, SetupLogSwitchCopiesUploadsAndPassesTheFlag) {
  scriptAccount();
  signInAndWait();
  auto wcp = std::make_shared<fakes::FakeWCPController>(std::weak_ptr<TSIWCPControllerDelegate>());
  integrator->setWCPController(wcp);
  auto cam = idleCamera("T1");
  ASSERT_TRUE(cam);
  // The camera and the controller are attached before the switch goes on, because the checks below
  // expect the single call on the integrator to reach both of them.
  integrator->findDevice("T1", false)->deviceObject = TSIDeviceObject(cam);
  const auto copy = platform::paths::documentsDirectory() / "setup.log";
  // A copy left by an earlier run would satisfy the read further down, so it goes first.
  std::filesystem::remove(copy);

  integrator->setIsSetupLoggingActivate(true);
  EXPECT_FALSE(integrator->logFilePath().empty());
  EXPECT_TRUE(integrator->oaAPI()->isSetupLoggingActivate());
  EXPECT_TRUE(cam->isSetupLoggingActivate());
  EXPECT_EQ(wcp->callsOf("setIsSetupLoggingActivate").back().args, (Value{true}));
  // Both secrets begin with "hunter", one under password= and one under pw=, so a single search
  // for that prefix covers both spellings. The page line after it is the harmless marker that has
  // to survive.
  myDebug::logMessage("setDevicePassword password=hunter2&pw=hunter3", myDebug::kLogTypeCommand);
  myDebug::logMessage("camera_page_shown", myDebug::kLogTypePage);

  // Switching off does the work: the log path empties and the flag is cleared everywhere. The copy
  // is read below without running the loop, so it must be complete when this call returns.
  integrator->setIsSetupLoggingActivate(false);
  EXPECT_TRUE(integrator->logFilePath().empty());
  EXPECT_FALSE(cam->isSetupLoggingActivate());
  EXPECT_FALSE(integrator->oaAPI()->isSetupLoggingActivate());
  EXPECT_EQ(wcp->callsOf("setIsSetupLoggingActivate").back().args, (Value{false}));
  std::string copied;
  ASSERT_TRUE(platform::paths::readFile(copy, copied));
  EXPECT_NE(copied.find("camera_page_shown"), std::string::npos);
  EXPECT_EQ(copied.find("hunter"), std::string::npos);

  // Unlike the copy, the upload needs the loop to run before the peer counts it.
  ASSERT_TRUE(waitFor([&] { return peer->requestCount("/me/log/session") == 1; }));
  const auto body = requestsOf("/me/log/session")[0].body;
  // The whole raw body is searched, so a secret would be noticed in any field, not just in the
  // setup lines.
  EXPECT_EQ(body.find("hunter"), std::string::npos);
  const Value sent = Value::parse(body)["data"];
  EXPECT_TRUE(isUUIDText(sent["session"].get<std::string>()));
  ASSERT_TRUE(sent["setup"].is_array());
  bool found = false;
  for (const auto& line : sent["setup"])
    found = found || line.get<std::string>().find("camera_page_shown") != std::string::npos;
  EXPECT_TRUE(found);

  // Off again: nothing more is uploaded.
  integrator->setIsSetupLoggingActivate(false);
  // The predicate never holds, so the loop runs for the full 100 ms and a second upload would have
  // time to arrive and raise the count.
  loop().runUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(peer->requestCount("/me/log/session"), 1u);
  integrator->findDevice("T1", false)->deviceObject.reset();
  integrator->setWCPController(nullptr);
}

TEST_F(SignInTest, SiteQueryBeforeAnySignInMakesAClient) {
  EXPECT_FALSE(integrator->oaAPI());
  ASSERT_TRUE(integrator->getCurrentTessaraSite());
  ASSERT_TRUE(integrator->oaAPI());
  EXPECT_EQ(integrator->oaAPI()->serverHost(), apiHost());
  // The query's return value only says that it was started; the site itself arrives later as a
  // login event.
  ASSERT_TRUE(waitFor([&] { return loginEvent(TSI::kEventCurrentSite) != nullptr; }));
  EXPECT_EQ(param(loginEvent(TSI::kEventCurrentSite)), (Value{{"data", {{"site", "us"}}}}));
  // A later sign-in replaces the client.
  auto first = integrator->oaAPI();
  // The stalled reply keeps this sign-in from completing, so the next check sees only what
  // loginAccount does before it returns.
  peer->script("/oauth/authorize", {peers::CloudRestPeer::ReplyKind::Stall});
  integrator->loginAccount(std::string("user@example.com"), std::string("secret-pass"));
  // Holding the first client in a local keeps it alive, so a new client cannot reuse its address
  // and the pointer comparison stays meaningful.
  EXPECT_NE(integrator->oaAPI(), first);
}

// Each step supplies one missing condition, so every refusal has a single cause: first no address,
// then a record without a delegate, then a delegate without a camera, and finally all of them
// present.
TEST_F(SignInTest, BootUpChimeNeedsADelegateAndAController) {
  EXPECT_FALSE(integrator->getBootUpMusicState(std::nullopt));
  auto local = tessaraDevice::initWithDict(Value{{"mac", "B0:C5:54:00:00:AA"}});
  integrator->localDevice().push_back(local);
  EXPECT_FALSE(integrator->getBootUpMusicState(std::string("B0:C5:54:00:00:AA")));  // no delegate
  local->delegate = events;
  EXPECT_FALSE(integrator->setBootUpMusicState(std::string("B0:C5:54:00:00:AA"), true));  // no controller
  local->deviceObject = TSIDeviceObject(idleCamera(""));
  EXPECT_TRUE(integrator->getBootUpMusicState(std::string("B0:C5:54:00:00:AA")));
  EXPECT_FALSE(integrator->getBootUpMusicState(std::string("T1")));  // no such cloud device
  local->deviceObject.reset();
}

}  // namespace
}  // namespace tessara::testing
