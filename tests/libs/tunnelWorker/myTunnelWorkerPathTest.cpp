// Path requests over real sockets with the timers on the virtual clock: the preference order of the
// 0.1 s poll, seamless switches, time-outs, several relay tunnels, relay retries and the switch to
// the HTTP relay, supervision, loss and release of relay tunnels.
#include <gtest/gtest.h>

#include "RelayWorld.h"

namespace {

using namespace workertest;
using relaypeer::RelayTcpServer;
using tessara::peers::SignallingPeer;

// Builds a device information reply. Tests without an external path pass an empty address and port
// 0; the keys are then still present in the text.
std::string infoFor(const std::string& local, uint16_t localPort, const std::string& external, uint16_t externalPort,
                    int caps) {
  return "mac=001122AABBCC&caps=" + std::to_string(caps) + "&intip=" + local + "&lhttp=" + std::to_string(localPort) +
         "&extip=" + external + "&uphttp=" + std::to_string(externalPort);
}

// local and external say whether that peer answers as the right device. The relay exists in every
// row. winner is the expected connType: 1 local, 2 external, 3 relay.
struct Preference {
  bool local, external;
  int64_t winner;
  const char* name;
};
// GoogleTest finds this function by the argument's type and uses it to print the parameter.
// Without it a failure would show the raw bytes of the struct.
[[maybe_unused]] void PrintTo(const Preference& p, std::ostream* os) {
  *os << p.name;
}

class PathPreference : public WorkerTest, public ::testing::WithParamInterface<Preference> {};

TEST_P(PathPreference, LocalBeforeExternalBeforeRelay) {
  const Preference p = GetParam();
  auto& behindRelay = device(0);
  auto& local = device(3);
  auto& external = device(4);
  // A path that must not exist answers as another device.
  if (!p.local) local.setMac("00:11:22:AA:BB:FF");
  if (!p.external) external.setMac("00:11:22:AA:BB:FF");
  tcpRelay(1, behindRelay.port(), 0);
  // Every service of one device peer answers on its one port.
  worker_->setLocalMediaPorts(local.port(), 9);
  registerDevice(infoFor(local.address(), local.port(), external.address(), external.port(), 0) +
                 "&upview=" + std::to_string(external.port()));
  ASSERT_TRUE(directTestsDone());
  // HTTP and live view: the poll waits 2 s for the live view test, and every path that exists is
  // found before it decides.
  ASSERT_EQ(worker_->getTunnel(kNo, 5, 20, false, 1), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(pump([&] { return conn().createdTunnelCount == 1; }, 1.5));
  ASSERT_TRUE(directTestsDone());
  // The relay is ready and the direct tests are done, yet no answer may come before the 2 s are
  // over. Otherwise the relay could win merely by being first.
  EXPECT_TRUE(user_->answers.empty());
  ASSERT_TRUE(answered(1, 3));
  const Answer& a = user_->answers[0];
  EXPECT_EQ(a.state, 1);
  EXPECT_EQ(a.connType, p.winner);
  EXPECT_EQ(a.event, 0);
  // The answer lists every direct path that was found and not just the winner. In the first row
  // connType is 1 and the external end points are there as well.
  if (p.local) {
    EXPECT_EQ(a.servcInfo.at("011"), (tunnelInfo{local.address(), local.port()}));
    EXPECT_EQ(a.servcInfo.at("014"), (tunnelInfo{local.address(), local.port()}));
  }
  if (p.external) {
    EXPECT_EQ(a.servcInfo.at("021"), (tunnelInfo{external.address(), external.port()}));
    EXPECT_EQ(a.servcInfo.at("024"), (tunnelInfo{external.address(), external.port()}));
  }
  if (p.winner == 3) {
    for (const char* key : {"031", "034"}) {
      ASSERT_TRUE(a.servcInfo.count(key)) << key;
      // Relay end points are local ends of the tunnel. Their address is loopback and their port is
      // known only at run time, so the test asks only that it is not 0.
      EXPECT_EQ(a.servcInfo.at(key).ip, "127.0.0.1");
      EXPECT_GT(a.servcInfo.at(key).port, 0u);
    }
    EXPECT_EQ(worker_->relayConnection().runningTunnels(), 1u);
  } else {
    // A direct winner ends the relay: its tunnel, its end points, its channel.
    EXPECT_EQ(worker_->relayConnection().runningTunnels(), 0u);
    EXPECT_EQ(conn().servcInfoDic->count("031"), 0u);
    EXPECT_FALSE(conn().triggerRelay);
    ASSERT_TRUE(workerWaitFor([&] { return signalling_->count("/tssmc.php") == 1; }));
    const auto release = signalling_->requests("/tssmc.php")[0];
    // The release names the channel by both ids from the trigger's reply, so the server can tell
    // which relay is meant.
    EXPECT_EQ(release.params.at("did"), did(1));
    EXPECT_EQ(release.params.at("bid"), bid(1));
  }
  EXPECT_FALSE(worker_->isPolling());
}

// The rows take away the preferred path one at a time, so each shows who wins once the one before
// it is gone.
INSTANTIATE_TEST_SUITE_P(Paths, PathPreference,
                         ::testing::Values(Preference{true, true, 1, "all_three"},
                                           Preference{false, true, 2, "external_and_relay"},
                                           Preference{false, false, 3, "relay_only"}));

TEST_F(WorkerTest, LiveViewTestedOnTheLocalNetworkWithinTwoSeconds) {
  auto& local = device(3);
  // A second peer on the same address with a port of its own. This lets the test tell the live
  // view end point "014" from the HTTP one "011".
  auto& live = device(3);
  tcpRelay(1, device(0).port(), 0);
  worker_->setLocalMediaPorts(live.port(), 9);
  registerDevice(infoFor(local.address(), local.port(), "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  const double t0 = platform::monotonicSeconds();
  ASSERT_EQ(worker_->getTunnel(kNo, 5, 20, false, 1), 0);
  // The relay is up long before the poll's first look: the poll waits 2 s for the live view test.
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(pump([&] { return conn().createdTunnelCount == 1; }, 1.5));
  // The pump above used up an unknown part of the time. Advancing by the remainder puts the clock
  // at 1.9 s after the request: if 0.3 s are gone, this adds 1.6 s.
  advance(t0 + 1.9 - platform::monotonicSeconds());
  EXPECT_TRUE(user_->answers.empty());
  ASSERT_TRUE(answered(1, 1));
  EXPECT_EQ(user_->answers[0].connType, 1);
  EXPECT_EQ(user_->answers[0].servcInfo.at("014"), (tunnelInfo{local.address(), live.port()}));
  EXPECT_EQ(user_->answers[0].servcInfo.at("011"), (tunnelInfo{local.address(), local.port()}));
  EXPECT_EQ(worker_->relayConnection().runningTunnels(), 0u);
}

TEST_F(WorkerTest, SeamlessSwitchWhenTheLocalPathComesBack) {
  auto& local = device(3);
  local.setMac("00:11:22:AA:BB:FF");
  tcpRelay(1, device(0).port(), 0);
  registerDevice(infoFor(local.address(), local.port(), "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  // The fourth argument, true, asks for the seamless switch: the worker keeps looking for a better
  // path after the relay has been reported, and may answer a second time.
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, true, 1), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(user_->answers[0].connType, 3);
  // Only the peer's MAC changes here. The worker learns of it at its next 90 s re-test, hence the
  // 95 s allowed below.
  local.setMac(kMacShown);
  ASSERT_TRUE(pump([&] { return user_->answers.size() == 2; }, 95, 0.5));
  const Answer& a = user_->answers[1];
  EXPECT_EQ(a.state, 1);
  EXPECT_EQ(a.connType, 1);
  EXPECT_EQ(a.servcInfo.at("011"), (tunnelInfo{local.address(), local.port()}));
  // The relay stays: a seamless switch does not stop it.
  EXPECT_EQ(worker_->relayConnection().runningTunnels(), 1u);
}

// A time-out of 0 selects the default of 45 s. The second pass reuses the device registered in the
// first, so it also shows that a timed-out request does not block a new one.
TEST_F(WorkerTest, NoPathTimesOutAfterTwentyOrFortyFiveSeconds) {
  for (const auto& [timeout, expected] : std::vector<std::pair<int64_t, double>>{{20, 20.0}, {0, 45.0}}) {
    user_->answers.clear();
    // The time-out value, 20 or 0, doubles as the relay's number, so each pass gets a silent relay
    // of its own.
    auto& silent = tcpRelay(static_cast<int>(timeout), device(0).port(), 0, true, RelayTcpServer::Fault::Silent);
    if (!worker_->connInfoOf(kNo)) registerDevice(infoFor(address(5), 9, "", 0, 0));
    ASSERT_TRUE(directTestsDone());
    const double start = platform::monotonicSeconds();
    ASSERT_EQ(worker_->getTunnel(kNo, 1, timeout, false, 1), 0);
    // The connection is made in real time and the time-out runs on the virtual clock. Without this
    // wait the clock could jump ahead before the relay was even contacted.
    ASSERT_TRUE(workerWaitFor([&] { return silent.controlConnections() >= 1; }));
    advance(expected - 0.3, 0.5);
    EXPECT_TRUE(user_->answers.empty()) << timeout;
    ASSERT_TRUE(answered(1, 1)) << timeout;
    const Answer& a = user_->answers[0];
    EXPECT_NEAR(a.at - start, expected, 0.25);
    EXPECT_EQ(a.state, -2);
    EXPECT_EQ(a.event, 3);
    // The second lowest hex digit is the class of the failure. 0x30 is the time-out, and it goes
    // with event 3.
    EXPECT_EQ(a.errorCode & 0xF0, 0x30);
    EXPECT_NE(a.errorCode & 0x800000000, 0);
    EXPECT_EQ(worker_->relayConnection().startingTunnels(), 0u) << "the relay is stopped";
    EXPECT_EQ(conn().servcInfoDic->count("031"), 0u);
  }
}

TEST_F(WorkerTest, TheUserMayAskAgainFromInsideAnAnswer) {
  tcpRelay(1, device(0).port(), 0, true, RelayTcpServer::Fault::Silent);
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  int again = 0;
  user_->onAnswer = [&](const Answer&) {
    // Only the first answer asks again. Without the counter each time-out would start another
    // request and the test would never settle.
    if (again++ == 0) {
      EXPECT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
    }
  };
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(answered(1, 21));
  // The new request was made while the old one was still being answered. Whatever the worker
  // tidies up after the callback must not end the new poll.
  EXPECT_TRUE(worker_->isPolling()) << "the new request is pending";
  ASSERT_TRUE(answered(2, 21)) << "and ends in its own answer";
  EXPECT_EQ(user_->answers[1].event, 3);
  EXPECT_NEAR(user_->answers[1].at - user_->answers[0].at, 20.0, 0.25);
  EXPECT_EQ(signalling_->count("/tssmw.php"), 2u) << "a fresh relay for the new request";
}

TEST_F(WorkerTest, RelayCountsOnlyOnceEveryTunnelIsReady) {
  auto& behind = device(0);
  tcpRelay(1, behind.port(), 0x10, false);
  // The second trigger's reply waits until the test lets it go.
  tcpRelay(2, behind.port(), 0x10, false, RelayTcpServer::Fault::None, true);
  registerDevice(infoFor(address(5), 9, "", 0, 0x10));
  ASSERT_TRUE(directTestsDone());
  // 3 is 1 + 2, two services, over two relay tunnels. Four end points are therefore expected:
  // "031" and "032" for the first tunnel, "131" and "132" for the second.
  ASSERT_EQ(worker_->getTunnel(kNo, 3, 20, false, 2), 0);
  ASSERT_TRUE(relayReady(1));
  // Waits for the state in between: one tunnel is up and the second trigger is parked at the
  // server. Only then does the second without an answer prove anything.
  ASSERT_TRUE(pump([&] { return conn().createdTunnelCount == 1 && signalling_->held() == 1; }, 1));
  advance(1);
  EXPECT_TRUE(user_->answers.empty()) << "one of two tunnels is not a relay path";
  signalling_->release();
  ASSERT_TRUE(relayReady(2));
  ASSERT_TRUE(pump([&] { return conn().createdTunnelCount == 2; }, 2));
  ASSERT_TRUE(answered(1, 1));
  const Answer& a = user_->answers[0];
  EXPECT_EQ(a.connType, 3);
  for (const char* key : {"031", "032", "131", "132"}) EXPECT_TRUE(a.servcInfo.count(key)) << key;
  EXPECT_NE(a.servcInfo.at("031").port, a.servcInfo.at("131").port);
  EXPECT_EQ(worker_->relayConnection().runningTunnels(), 2u);
}

TEST_F(WorkerTest, NoMoreTunnelsThanTheWorkerKeepsPerDevice) {
  // The new worker keeps at most one tunnel per device. It has to replace the old one before
  // registerDevice, because the registration belongs to the worker.
  worker_ = myTunnelWorker::initWithDelegate(user_, 1);
  tcpRelay(1, device(0).port(), 0);
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 2), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(user_->answers[0].connType, 3);
  EXPECT_EQ(user_->answers[0].servcInfo.count("131"), 0u);
  // Two tunnels were asked for, but only one was triggered. The answer must not wait for a second
  // that will never be built.
  EXPECT_EQ(signalling_->count("/tssmw.php"), 1u);
}

TEST_F(WorkerTest, KeepAliveCheckAndReleaseOfARunningTunnel) {
  auto& behind = device(0);
  tcpRelay(1, behind.port(), 0);
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1));
  ASSERT_EQ(user_->answers[0].connType, 3);
  EXPECT_TRUE(worker_->relayConnection().supervisionTimersRunning());
  // A request through the tunnel every 20 s reaches the device's information page.
  const size_t before = behind.infoRequests();
  advance(19.5);
  EXPECT_EQ(behind.infoRequests(), before);
  // 19.5 + 0.6 = 20.1 s, just past the first keep-alive. The 70 s below then lead to 90.1 s, past
  // the first report to the signalling server.
  advance(0.6);
  ASSERT_TRUE(workerWaitFor([&] { return behind.infoRequests() == before + 1; }));
  // The signalling server hears of the relay every 90 s.
  advance(70, 0.5);
  ASSERT_TRUE(workerWaitFor([&] { return signalling_->count("/tssmg.php") == 1; }));
  EXPECT_EQ(signalling_->requests("/tssmg.php")[0].params.at("key"), did(1));
  // Stopping releases the channel and stops the supervision.
  ASSERT_EQ(worker_->stopRelay(kNo), 0);
  EXPECT_EQ(worker_->relayConnection().runningTunnels(), 0u);
  EXPECT_FALSE(worker_->relayConnection().supervisionTimersRunning());
  ASSERT_TRUE(workerWaitFor([&] { return signalling_->count("/tssmc.php") == 1; }));
  EXPECT_EQ(user_->answers.size(), 1u) << "a stop is no answer";
  // The upper half is back to the value it has right after registration, where the whole code is
  // 0x100030000.
  EXPECT_EQ(conn().errorCode >> 32, 0x1);
  EXPECT_EQ(conn().servcInfoDic->count("031"), 0u);
}

TEST_F(WorkerTest, WithAKeepAliveLimitASilentDeviceClosesItsTunnel) {
  auto& behind = device(0);
  tcpRelay(1, behind.port(), 0);
  // Three keep-alives in a row may fail before the tunnel is closed.
  worker_->setRelayRetryCount(3);
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1));
  // The tunnel stays up, but the device behind it stops answering: each keep-alive times out
  // after 15 s; a success in between starts the count again.
  behind.http().misbehave("/common/info.cgi", {tessara::peers::HttpPeer::Misbehaviour::Stall});
  advance(55.5, 0.5);  // keep-alives at 20 and 40 s have failed
  // The failures fall at 20 + 15 = 35 s and 40 + 15 = 55 s, so at 55.5 s the count is 2, one short
  // of the limit.
  EXPECT_EQ(worker_->relayConnection().record(kNo, 0)->tryTimes, 2u);
  behind.http().behave("/common/info.cgi");
  advance(5, 0.5);  // the one at 60 s succeeds
  ASSERT_TRUE(workerWaitFor([&] { return worker_->relayConnection().record(kNo, 0)->tryTimes == 0; }));
  behind.http().misbehave("/common/info.cgi", {tessara::peers::HttpPeer::Misbehaviour::Stall});
  advance(54, 0.5);  // 80 and 100 s have failed
  // If the success at 60 s had not cleared the count, the failure of the 80 s keep-alive would
  // have been the third, and the tunnel would have been closed at 95 s.
  EXPECT_EQ(user_->answers.size(), 1u);
  ASSERT_TRUE(pump([&] { return user_->answers.size() == 2; }, 25, 0.5));  // 120 s: the third
  const Answer& a = user_->answers[1];
  EXPECT_EQ(a.state, -2);
  EXPECT_EQ(a.event, 1);
  EXPECT_EQ(a.errorCode & 0xF0, 0x80);
  // The last keep-alive starts at 120 s and is given up 15 s later, which makes 135 s.
  EXPECT_NEAR(a.at - user_->answers[0].at, 135, 1.0);
  ASSERT_TRUE(workerWaitFor([&] { return signalling_->count("/tssmc.php") == 1; }));
}

TEST_F(WorkerTest, DeletingAtTheEndReleasesSynchronously) {
  tcpRelay(1, device(0).port(), 0);
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1));
  // The true makes the release wait for the server's reply. The count below can thus be checked at
  // once, where the other tests have to wait for "/tssmc.php".
  ASSERT_EQ(worker_->delDevice(kNo, true), 0);
  // Sent and answered before the call returned.
  EXPECT_EQ(signalling_->count("/tssmc.php"), 1u);
  EXPECT_EQ(worker_->connInfoOf(kNo), nullptr);
  EXPECT_EQ(worker_->relayConnection().runningTunnels(), 0u);
  EXPECT_FALSE(worker_->isRefreshing());
}

TEST_F(WorkerTest, ARelayThatDiesIsReportedWithinTwoSeconds) {
  auto& relay = tcpRelay(1, device(0).port(), 0);
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1));
  relay.dropTunnel();
  // The tunnel library notices the loss in real time. The clock must not move until its status has
  // left 2 in the upper part, or the supervision could look while the tunnel still seems up.
  ASSERT_TRUE(
      workerWaitFor([&] { return (tsa_get_status(worker_->relayConnection().record(kNo, 0)->relayBID.c_str()) >> 8) != 2; }));
  ASSERT_TRUE(answered(2, 2.2));
  const Answer& a = user_->answers[1];
  EXPECT_EQ(a.state, -2);
  EXPECT_EQ(a.event, 1);
  EXPECT_EQ(a.errorCode & 0xF0, 0x80);
  EXPECT_EQ(a.servcInfo.count("031"), 0u) << "no end point of a lost tunnel";
  EXPECT_EQ(worker_->relayConnection().runningTunnels(), 0u);
  ASSERT_TRUE(workerWaitFor([&] { return signalling_->count("/tssmc.php") == 1; }));
  // Asked again, the worker builds a new relay.
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  // The same simulated relay serves the second request too, so the new tunnel comes from a new
  // trigger and not from a new relay.
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(3));
  EXPECT_EQ(user_->answers[2].connType, 3);
  EXPECT_EQ(signalling_->count("/tssmw.php"), 2u);
}

// klass and detail are the two hex digits of the error code's low byte. The "fail" row, for
// instance, expects 0x20 and 3, together 0x23.
struct Refusal {
  std::string reply;
  int64_t event;
  int64_t klass;
  int64_t detail;
  const char* name;
};
[[maybe_unused]] void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class RelayRefusal : public WorkerTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RelayRefusal, ThreeTriesThenTheFailure) {
  const Refusal r = GetParam();
  // The reply is a standing one, so each of the three tries gets the same refusal.
  signalling_->setStanding("/tssmw.php", kNo, {.body = r.reply, .encoded = true});
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  // 5 s is far below the request's 20 s: once the relay has failed for good and no direct path
  // exists, the answer comes without waiting for the time-out.
  ASSERT_TRUE(answered(1, 5));
  EXPECT_EQ(signalling_->count("/tssmw.php"), 3u);
  const Answer& a = user_->answers[0];
  EXPECT_EQ(a.state, -2);
  EXPECT_EQ(a.event, r.event);
  EXPECT_EQ(a.errorCode & 0xF0, r.klass);
  EXPECT_EQ(a.errorCode & 0x0F, r.detail);
}

// The "!" decides how a reply is read. "-1!" is a refusal with its own class, 0x40, while "-1" is
// taken for a list of fields and fails as a malformed one. The last two rows have all their
// fields, but one of them is unusable.
INSTANTIATE_TEST_SUITE_P(
    Replies, RelayRefusal,
    ::testing::Values(Refusal{"-1!", 4, 0x40, 0, "connection_full"}, Refusal{"-2!", 4, 0x50, 0, "server_full"},
                      Refusal{"-9!", 1, 0x60, 0, "not_delivered"}, Refusal{"FAIL", 2, 0x20, 3, "fail"},
                      Refusal{"-1", 2, 0x20, 2, "no_bang_is_a_bad_field_list"},
                      Refusal{"1,r,127.0.0.1,nothex,B1B0000000000101,1,2,t", 2, 0x20, 2, "bad_device_id"},
                      Refusal{"1,r," + std::string(70, 'h') + ",D1D0000000000101,B1B0000000000101,1,2,t", 2, 0x20, 2,
                              "relay_host_too_long"}));

TEST_F(WorkerTest, TcpRelaySilentForSevenSecondsGivesWayToTheHttpRelay) {
  auto& behind = device(0);
  auto& silent = tcpRelay(1, behind.port(), 0x10, true, RelayTcpServer::Fault::Silent);
  // Both relays have the number 1 and serve the same channel, so the worker can change over with
  // the ids it already has.
  auto& http = httpRelay(1, behind.port(), 0x10);
  registerDevice(infoFor(address(5), 9, "", 0, 0x10));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(workerWaitFor([&] { return worker_->relayConnection().startingTunnels() == 1; }));
  ASSERT_TRUE(workerWaitFor([&] { return silent.controlConnections() >= 1; }));
  // The record is fetched once and read again after the switch, so the change of relay type has to
  // happen within this record and not by making a new one.
  const auto* rec = worker_->relayConnection().record(kNo, 0);
  ASSERT_NE(rec, nullptr);
  // 6.8 s is just before the limit, and 6.8 + 0.4 = 7.2 s just after it. Type 2 is the TCP relay
  // and type 1 the HTTP relay.
  advance(6.8);
  EXPECT_EQ(rec->tunnelServcType, 2);
  EXPECT_EQ(http.uploads(), 0);
  advance(0.4);
  EXPECT_EQ(rec->tunnelServcType, 1);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1, 5));
  EXPECT_EQ(user_->answers[0].state, 1);
  EXPECT_EQ(user_->answers[0].connType, 3);
  EXPECT_EQ(signalling_->count("/tssmw.php"), 1u) << "the switch needs no new trigger";
}

TEST_F(WorkerTest, WithoutTheHttpRelayCapabilityTheTcpRelayIsKept) {
  auto& silent = tcpRelay(1, device(0).port(), 0, true, RelayTcpServer::Fault::Silent);
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(workerWaitFor([&] { return silent.controlConnections() >= 1; }));
  // 10 s is well past the 7 s of the test above. With caps 0 instead of 0x10 the relay type must
  // still be 2.
  advance(10);
  EXPECT_EQ(worker_->relayConnection().record(kNo, 0)->tunnelServcType, 2);
}

TEST_F(WorkerTest, ARefusedFirstRelayRequestStillEndsInAnAnswer) {
  registerDevice(infoFor(address(5), 9, "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  // A relay of this device is already being set up outside the worker's request (its relay never
  // answers, so it neither fails nor succeeds within the request's time).
  tcpRelay(1, device(0).port(), 0, true, RelayTcpServer::Fault::Silent);
  // This takes tunnel 0 of the device directly at the relay connection, so the worker's own
  // trigger below finds it in use.
  ASSERT_EQ(
      worker_->relayConnection().triggerRelayTunnel(kNo, 0, kKey, 1, 80, 0, 0, 0, 0, 0, 0, signalling_->address(), 0),
      0);
  // The relay part is refused, but the poll goes on for the direct paths. A caller that gets -1
  // here must therefore still expect an answer through the delegate.
  EXPECT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), -1);
  EXPECT_TRUE(worker_->isPolling());
  ASSERT_TRUE(answered(1, 21));
  EXPECT_EQ(user_->answers[0].state, -2);
  EXPECT_EQ(user_->answers[0].event, 3);
  EXPECT_FALSE(worker_->isPolling()) << "the poll ends with the answer";
}

TEST_F(WorkerTest, AFailedDirectPathLeavesTheAnswer) {
  auto& local = device(3);
  tcpRelay(1, device(0).port(), 0);
  registerDevice(infoFor(local.address(), local.port(), "", 0, 0));
  ASSERT_TRUE(directTestsDone());
  // The local path has to be on record first, otherwise its absence after the re-test would prove
  // nothing.
  ASSERT_TRUE(conn().servcInfoDic->count("011"));
  local.setMac("00:11:22:AA:BB:FF");
  advance(90.2, 0.5);
  ASSERT_TRUE(directTestsDone());
  // The re-test takes the end point out as well as marking the path as failed. If it stayed, the
  // answer below would offer an address where another device now replies.
  EXPECT_EQ(conn().servcInfoDic->count("011"), 0u);
  ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
  ASSERT_TRUE(relayReady(1));
  ASSERT_TRUE(answered(1));
  EXPECT_EQ(user_->answers[0].connType, 3);
  EXPECT_EQ(user_->answers[0].servcInfo.count("011"), 0u);
}

}  // namespace
