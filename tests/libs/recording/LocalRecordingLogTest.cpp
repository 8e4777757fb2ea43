// A run of every local recording operation with known secrets and the trace on: no log line holds
// a password, the session or an authorisation value in any form.
#include <gtest/gtest.h>

#include <mutex>

#include "LRFixture.h"
#include "LRLog.h"
#include "NSStringEncoding.h"
#include "myDebugPrint.h"
#include "peers/localrecording/LRCameraPeer.h"
#include "peers/localrecording/LRRouterPeer.h"
#include "platform/crypto/Base64.h"

using namespace lrtest;
using platform::Value;

namespace {

// The trace sink appends under this mutex and the test holds it while it scans, so a line logged
// from another thread in the meantime cannot move the vector under the loop.
std::mutex g_logMu;
std::vector<std::string> g_logLines;

void captureLogLine(const char* line) {
  std::lock_guard lk(g_logMu);
  g_logLines.emplace_back(line);
}

class LocalRecordingLogTest : public LRTest {
 protected:
  void SetUp() override {
    LRTest::SetUp();
    // Emptied before the sink goes in, so that the line count at the end speaks for this run
    // alone.
    g_logLines.clear();
    mytrace::setSink(&captureLogLine);
    mytrace::setMask(~uint64_t{0});
  }
  void TearDown() override {
    mytrace::setMask(0);
    mytrace::setSink(nullptr);
    LRTest::TearDown();
  }
};

}  // namespace

TEST_F(LocalRecordingLogTest, NoSecretReachesTheLog) {
  // The & and = are characters that URL encoding normally changes, which gives the encoded search
  // below something the plain search would miss.
  const std::string routerPw = "Rtr-Secret-9&x";
  const std::string cameraPw = "Cam-Secret-7=y";
  const std::string storedPw = "Stored-Router-Pw-3";
  const std::string session = "SessionValue4242";
  tessara::peers::LRRouterPeer router(routerPw);
  tessara::peers::LRCameraPeer camera(cameraPw);
  router.setNextSession(session);

  auto r = LocalRecordingAPIs::init();
  Outcome o;
  r->loginWithIPAddress(router.host(), router.httpPort(), "admin", routerPw, false, false, router.host(),
                        router.httpPort(), o.complete(), o.fail());
  ASSERT_TRUE(settle(o));
  auto cam = LocalRecordingAPIs::init();
  // Both callbacks are null, so this login's own result is not checked; it shows only through the
  // camera operations in the list.
  cam->loginWithIPAddress(camera.host(), camera.httpPort(), "admin", cameraPw, true, false, camera.host(),
                          camera.httpPort(), nullptr, nullptr);
  std::vector<std::function<void(Outcome&)>> ops = {
      [&](Outcome& x) { r->routerGetUnbindMappingWithIsCamera(false, x.complete(), x.fail()); },
      [&](Outcome& x) { r->routerGetUsedTimeWithTessaraId("C", false, x.complete(), x.fail()); },
      [&](Outcome& x) { r->routerGetPlayListFromLocalRecordingWithTessaraId("C", "1", false, x.complete(), x.fail()); },
      [&](Outcome& x) { r->routerGetPreviewImageWithTessaraId("C", "1", false, x.complete(), x.fail()); },
      [&](Outcome& x) {
        cam->camSetLocalRecordingConfig(Value{{"password", storedPw}, {"no", "R1"}}, x.complete(), x.fail());
      },
      [&](Outcome& x) { cam->camGetLocalRecordingConfigWithComplete(x.complete(), x.fail()); },
  };
  // Each operation gets its own Outcome and is settled before the next one starts. Success is
  // required because a failed operation might skip the logging this test is about.
  for (auto& op : ops) {
    Outcome x;
    op(x);
    ASSERT_TRUE(settle(x));
    EXPECT_TRUE(x.ok) << x.code;
  }
  // A refused login logs too.
  router.script("form_login", 401, "denied for " + routerPw, "text/plain", 1);
  // The scripted 401 body repeats the router password, so tracing a refused answer word for word
  // would fail the scan.
  auto bad = LocalRecordingAPIs::init();
  Outcome b;
  bad->loginWithIPAddress(router.host(), router.httpPort(), "admin", routerPw, false, false, "h", "1", b.complete(),
                          b.fail());
  ASSERT_TRUE(settle(b));

  // Held until the test body ends. The mutex is not recursive, so a call that logs on this thread
  // after this line would deadlock in the sink.
  std::lock_guard lk(g_logMu);
  // Without a minimum of lines and a request header among them, the searches would also pass on an
  // empty log.
  ASSERT_GT(g_logLines.size(), 10u);
  bool sawRequest = false;
  for (const auto& line : g_logLines) {
    sawRequest |= line.find("REQUEST HEADER") != std::string::npos;
    for (const std::string& s : {routerPw, cameraPw, storedPw, session}) {
      EXPECT_EQ(line.find(s), std::string::npos) << line;
      EXPECT_EQ(line.find(nsstring::urlEncode(s)), std::string::npos) << line;
    }
    // Base64 hides the password from a plain search, so the whole user and password pair is
    // encoded as basic authorisation sends it.
    EXPECT_EQ(line.find(platform::crypto::base64Encode("admin:" + cameraPw)), std::string::npos) << line;
  }
  EXPECT_TRUE(sawRequest);
}
