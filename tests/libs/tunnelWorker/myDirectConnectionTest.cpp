// Direct tests against simulated devices on their own loopback addresses: the device must show
// its own MAC address; recorder and share ports without one are known by their signature.
#include <gtest/gtest.h>

#include "WorkerFixture.h"
#include "myDirectConnection.h"
#include "peers/signalling/DirectDevicePeer.h"

namespace {

using tessara::peers::DirectDevicePeer;
using tessara::peers::HttpPeer;
using workertest::workerLoop;
using workertest::workerWaitFor;

// One callback of the connection object; the fields stand in the order of the callback's arguments
// because the recorder fills them by position.
struct Result {
  std::string no;
  int64_t connType;
  bool available;
  // The service number given to the test comes back here, which lets a test tell several results
  // for one device apart.
  int64_t servc;
};

// Keeps results in order of arrival, which for tests running side by side need not be the order in
// which they were started.
class Tester : public myDirectConnectionDelegate {
 public:
  std::vector<Result> results;
  void onDirectConnResult(myDirectConnection&, const std::string& no, int64_t connType, bool available,
                          int64_t servc) override {
    results.push_back({no, connType, available, servc});
  }
};

// Feeds page bodies straight to the evaluation, with no sockets or clock, so each rule is checked
// on its own: the same body can pass for one service number and fail for another.
TEST(DirectEvaluate, TheDeviceMustShowItsOwnIdentity) {
  const std::string ours = DirectDevicePeer::infoPage("00:11:22:AA:BB:CC");
  const std::string other = DirectDevicePeer::infoPage("00:11:22:AA:BB:CD");
  struct Case {
    std::string body;
    std::string expected;
    int64_t servc;
    bool available;
    const char* why;
  };
  // The expected MAC has to come without colons, while the page shows it with them: 001122aabbcc
  // matches 00:11:22:AA:BB:CC, but an expected value that has colons itself is refused. The key
  // must start its line: "macaddr=" plus 17 characters makes 25, and the leading x makes 26, so
  // that line does not count. Signatures count only for their own services, so the recorder's
  // passes for 4 and fails for 1.
  const std::vector<Case> cases = {
      {ours, "001122aabbcc", 1, true, "own MAC, any case"},
      {ours, "001122AABBCC", 256, true, "share check port"},
      {other, "001122AABBCC", 1, false, "another device"},
      {ours, "00:11:22:AA:BB:CC", 1, false, "expected MAC stored with colons"},
      {"model=x\nmacaddr=00:11:22:AA:BB:CC\n", "001122AABBCC", 2, true, "LF lines on https"},
      {"model=x\nmacaddr=00:11:22:AA:BB:CC\n", "001122AABBCC", 16, false, "LF lines not read for share"},
      {"MACADDR=00:11:22:AA:BB:CC\r\n", "001122AABBCC", 64, true, "key in capitals"},
      {"xmacaddr=00:11:22:AA:BB:CC\r\n", "001122AABBCC", 1, false, "line of 26 characters"},
      {"NUSP/2.0 200 OK\r\n", "001122AABBCC", 4, true, "recorder live view"},
      {"NUPP/1.0 200 OK\r\n", "001122AABBCC", 8, true, "recorder playback"},
      {"NUSP/2.0 200 OK\r\n", "001122AABBCC", 1, false, "recorder signature on http"},
      {"{\"status\":\"need_login\"}", "001122AABBCC", 16, true, "share login"},
      {"{\"status\":\"need_login\"}", "001122AABBCC", 32, true, "share login over https"},
      {"{\"status\":\"need_login\"}", "001122AABBCC", 1, false, "share signature on http"},
      // A listener showing another device's identity is refused whatever else its page says.
      {other + "NUSP/2.0\r\n", "001122AABBCC", 4, false, "recorder signature with a wrong MAC"},
      {other + "status=ok\r\n", "001122AABBCC", 16, false, "share signature with a wrong MAC"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the row's text names the one that
  // failed.
  for (const auto& c : cases)
    EXPECT_EQ(myDirectConnection::evaluate(c.body, c.expected, c.servc), c.available) << c.why;
}

// The service number picks both scheme and page. A number that is no single service, such as 3 (1
// and 2 together), gives an empty URL.
TEST(DirectURL, EachServiceHasItsPage) {
  EXPECT_EQ(myDirectConnection::testURL(1, "10.0.0.2", 80), "http://10.0.0.2:80/common/info.cgi");
  EXPECT_EQ(myDirectConnection::testURL(2, "10.0.0.2", 443), "https://10.0.0.2:443/common/info.cgi");
  EXPECT_EQ(myDirectConnection::testURL(16, "10.0.0.2", 8181), "http://10.0.0.2:8181/kws/api/Login");
  EXPECT_EQ(myDirectConnection::testURL(32, "10.0.0.2", 4433), "https://10.0.0.2:4433/kws/api/Login");
  EXPECT_EQ(myDirectConnection::testURL(128, "10.0.0.2", 8186), "https://10.0.0.2:8186/common/info.cgi");
  EXPECT_EQ(myDirectConnection::testURL(3, "10.0.0.2", 80), "");
}

// Sockets run in real time here, but time-outs pass only when a test advances the virtual clock.
class DirectTest : public workertest::VirtualClockTest {
 protected:
  void SetUp() override {
    // The clock turns virtual before the connection object exists, so none of its timers can start
    // on real time.
    VirtualClockTest::SetUp();
    tester_ = std::make_shared<Tester>();
    direct_ = myDirectConnection::initWithDelegate(tester_);
  }
  void TearDown() override {
    // Dropped before the base class runs the loop until idle and restores the real clock; the
    // simulated devices, locals of the test body, are already gone by then.
    direct_.reset();
    VirtualClockTest::TearDown();
  }
  std::shared_ptr<Tester> tester_;
  std::shared_ptr<myDirectConnection> direct_;
};

// Four tests for one device number run at once, each with its own service number, so the outcomes
// can be looked up by service whatever order they arrive in.
TEST_F(DirectTest, ADeviceOnItsAddressAnswersAsItself) {
  DirectDevicePeer device({workertest::address(3), "00:11:22:AA:BB:CC", false});
  DirectDevicePeer secure({workertest::address(4), "00:11:22:AA:BB:CC", true});
  ASSERT_EQ(direct_->testDirectConn("TS1", "001122AABBCC", 1, device.address(), device.port(), 1), 0);
  ASSERT_EQ(direct_->testDirectConn("TS1", "001122AABBCC", 2, secure.address(), secure.port(), 2), 0);
  // The expected MAC ends in CD while the device shows CC, so a reachable device must still be
  // refused.
  ASSERT_EQ(direct_->testDirectConn("TS1", "001122AABBCD", 1, device.address(), device.port(), 64), 0);
  ASSERT_EQ(direct_->testDirectConn("TS1", "001122AABBCC", 1, device.address(), device.port(), 16), 0);
  ASSERT_TRUE(workerWaitFor([&] { return tester_->results.size() == 4; }));
  std::map<int64_t, bool> byServc;
  for (const auto& r : tester_->results) {
    EXPECT_EQ(r.no, "TS1");
    byServc[r.servc] = r.available;
  }
  EXPECT_TRUE(byServc[1]);
  EXPECT_TRUE(byServc[2]);
  EXPECT_FALSE(byServc[64]) << "another MAC address expected";
  EXPECT_TRUE(byServc[16]) << "share login page";
  // A test that has reported no longer counts as running; the relay tests wait for this count to
  // reach zero.
  EXPECT_EQ(direct_->runningTests(), 0u);
  // Three tests went to this device, but only the one for service 16 asks for the login page.
  EXPECT_EQ(device.loginRequests(), 1u);
}

// Every kind of failure must still produce a result, because a caller waiting for the outcome gets
// no other sign.
TEST_F(DirectTest, RefusalsAndPasswordsAreNotAvailable) {
  // This device holds the expected MAC, so the demand for a password is what makes the test fail.
  DirectDevicePeer locked({workertest::address(5), "00:11:22:AA:BB:CC", false});
  locked.http().requireAuth(HttpPeer::Auth::Digest, "admin", "secret");
  DirectDevicePeer broken({workertest::address(6), "00:11:22:AA:BB:CC", false});
  broken.setInfoStatus(500);
  DirectDevicePeer empty({workertest::address(7), "00:11:22:AA:BB:CC", false});
  empty.setInfoBody("");
  direct_->testDirectConn("TS1", "001122AABBCC", 1, locked.address(), locked.port(), 1);
  direct_->testDirectConn("TS1", "001122AABBCC", 1, broken.address(), broken.port(), 1);
  direct_->testDirectConn("TS1", "001122AABBCC", 1, empty.address(), empty.port(), 1);
  // Nobody listens on this port of that address.
  direct_->testDirectConn("TS1", "001122AABBCC", 2, workertest::address(8), 9, 1);
  // The virtual clock stands still during this wait, so these results come from the replies and
  // the failed connection, not from a time-out.
  ASSERT_TRUE(workerWaitFor([&] { return tester_->results.size() == 4; }));
  for (const auto& r : tester_->results) EXPECT_FALSE(r.available);
}

// The limit follows the connection type, 10 s for type 1 and 15 s for type 2; both tests use
// service 1 to show that the service does not decide it.
TEST_F(DirectTest, SilentDevicesTimeOutAfterTenOrFifteenSeconds) {
  DirectDevicePeer device({workertest::address(3), "00:11:22:AA:BB:CC", false});
  device.http().misbehave("/", {HttpPeer::Misbehaviour::Stall});
  direct_->testDirectConn("TS1", "001122AABBCC", 1, device.address(), device.port(), 1);
  direct_->testDirectConn("TS1", "001122AABBCC", 2, device.address(), device.port(), 1);
  // Both requests must have reached the device before the clock moves, so that the time-outs hit
  // tests waiting for a reply.
  ASSERT_TRUE(workerWaitFor([&] { return device.http().requestCount() == 2; }));
  workertest::advance(9.9);
  EXPECT_TRUE(tester_->results.empty());
  // The clock now stands at 10.2 s, past the first limit only.
  workertest::advance(0.3);
  ASSERT_TRUE(workerWaitFor([&] { return tester_->results.size() == 1; }));
  EXPECT_EQ(tester_->results[0].connType, 1);
  // 10.2 + 4.6 = 14.8 s, still short of the second limit; the next 0.3 s brings it to 15.1 s.
  workertest::advance(4.6);
  EXPECT_EQ(tester_->results.size(), 1u);
  workertest::advance(0.3);
  ASSERT_TRUE(workerWaitFor([&] { return tester_->results.size() == 2; }));
  EXPECT_EQ(tester_->results[1].connType, 2);
  EXPECT_FALSE(tester_->results[1].available);
}

// Dropping is by device number and silent: the stalled test of TS1 must not report even its
// time-out, while a test started afterwards works as usual.
TEST_F(DirectTest, DroppedTestsReportNothing) {
  DirectDevicePeer device({workertest::address(3), "00:11:22:AA:BB:CC", false});
  device.http().misbehave("/", {HttpPeer::Misbehaviour::Stall});
  DirectDevicePeer other({workertest::address(4), "00:11:22:AA:BB:CC", false});
  direct_->testDirectConn("TS1", "001122AABBCC", 1, device.address(), device.port(), 1);
  ASSERT_TRUE(workerWaitFor([&] { return device.http().requestCount() == 1; }));
  direct_->disDirectConn("TS1");
  direct_->testDirectConn("TS2", "001122AABBCC", 1, other.address(), other.port(), 1);
  // Goes beyond the 10 s limit of type 1, so a TS1 test that was still alive would have reported
  // by now.
  workertest::advance(11);
  ASSERT_TRUE(workerWaitFor([&] { return tester_->results.size() == 1; }));
  // The condition never holds, so this simply serves the sockets for 50 ms and gives a stray
  // second result time to show up; the return value does not matter.
  workerWaitFor([&] { return false; }, std::chrono::milliseconds(50));
  ASSERT_EQ(tester_->results.size(), 1u);
  EXPECT_EQ(tester_->results[0].no, "TS2");
}

}  // namespace
