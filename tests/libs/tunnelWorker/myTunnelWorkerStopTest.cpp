// Requests ended half-way: a camera closed while its relay is being triggered, while its tunnel
// client is still being set up, or after its relay failed but before that was answered must leave
// nothing behind that holds up the next request, its own or another camera's.
#include <gtest/gtest.h>

#include "RelayWorld.h"

namespace {

using namespace workertest;
using relaypeer::RelayTcpServer;

constexpr const char* kA = "TS012346";
constexpr const char* kB = "TS012347";
constexpr const char* kC = "TS012348";

// Where the request of a camera that is closed stands when it is closed.
enum class Stage {
  JustAsked,         // nothing came back yet
  TriggerInFlight,   // the signalling server holds the trigger's reply
  TunnelHandshake,   // the relay took the tunnel client's connection and stays silent
  FailureUnanswered  // the relay was refused three times; the poll has not answered that yet
};

class MidWayWorld : public WorkerTest {
 protected:
  // A device known only through its relay: its information names an address where nothing answers.
  void addCamera(const std::string& no) {
    signalling_->addDevice(no, kKey);
    signalling_->setStanding("/tssmi.php", no,
                             {.body = "mac=001122AABBCC&caps=0&intip=" + address(5) + "&lhttp=9", .encoded = true});
    const size_t before = user_->infos.size();
    ASSERT_EQ(worker_->addDevice(no, kKey, signalling_->address()), 0);
    ASSERT_TRUE(workerWaitFor([&] { return user_->infos.size() > before; }));
  }
  // The relay the signalling server names for this device: in every trigger reply (standing) or in
  // the next one only.
  RelayTcpServer& relayFor(const std::string& no, int n, bool standing, bool hold = false,
                           RelayTcpServer::Fault fault = RelayTcpServer::Fault::None) {
    return tcpRelayFor(no, n, behind_->port(), 0, standing, fault, hold);
  }
  // The first request of the device meets the stage's trouble; the device's later ones meet relay
  // n, which behaves.
  void troubleFirst(Stage stage, const std::string& no, int n) {
    if (stage == Stage::FailureUnanswered) {
      for (int i = 0; i < 3; ++i) signalling_->push("/tssmw.php", no, {.body = "FAIL", .encoded = true});
    } else {
      troubled_.push_back(&relayFor(no, 10 + n, false, stage == Stage::TriggerInFlight,
                                    stage == Stage::TunnelHandshake ? RelayTcpServer::Fault::Silent
                                                                    : RelayTcpServer::Fault::None));
    }
    relayFor(no, n, true);
  }
  // Until every troubled request stands where the stage says (sockets only, no virtual time).
  bool reached(Stage stage, const std::vector<std::string>& nos) {
    switch (stage) {
      case Stage::JustAsked:
        return true;
      case Stage::TriggerInFlight:
        return workerWaitFor([&] { return signalling_->held() == nos.size(); });
      case Stage::TunnelHandshake:
        return workerWaitFor([&] {
          return std::all_of(troubled_.begin(), troubled_.end(),
                             [](RelayTcpServer* r) { return r->controlConnections() >= 1; });
        });
      case Stage::FailureUnanswered:
        return workerWaitFor([&] {
          return std::all_of(nos.begin(), nos.end(), [&](const std::string& no) {
            return worker_->connInfoOf(no)->State == deviceConnInfo::kStateFailed;
          });
        });
    }
    return false;
  }
  size_t answersFor(const std::string& no) {
    return static_cast<size_t>(
        std::count_if(user_->answers.begin(), user_->answers.end(), [&](const Answer& a) { return a.no == no; }));
  }
  const Answer* lastFor(const std::string& no) {
    for (auto it = user_->answers.rbegin(); it != user_->answers.rend(); ++it)
      if (it->no == no) return &*it;
    return nullptr;
  }
  // Camera `no` asked for again: a relay path within 5 s of virtual time, far less than the
  // request's own time-out and far more than a fresh relay needs.
  void comesUpAgain(const std::string& no, size_t answersBefore) {
    ASSERT_EQ(worker_->getTunnel(no, 1, 20, false, 1), 0);
    ASSERT_TRUE(pump([&] { return answersFor(no) == answersBefore + 1; }, 5)) << "the request after the stop waits";
    EXPECT_EQ(lastFor(no)->state, 1);
    EXPECT_EQ(lastFor(no)->connType, 3);
    EXPECT_EQ(lastFor(no)->event, 0);
  }

  void SetUp() override {
    WorkerTest::SetUp();
    behind_ = &device(0);
  }
  tessara::peers::DirectDevicePeer* behind_ = nullptr;
  std::vector<RelayTcpServer*> troubled_;
};

struct StopCase {
  Stage stage;
  bool askSameAgain;  // the next request is the closed camera's own, else another camera's
  const char* name;
};
[[maybe_unused]] void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

class StoppedMidWay : public MidWayWorld, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedMidWay, TheNextRequestComesUpAsQuicklyAsAFreshOne) {
  const StopCase c = GetParam();
  for (const char* no : {kA, kB, kC}) addCamera(no);
  ASSERT_TRUE(directTestsDone());
  troubleFirst(c.stage, kA, 1);
  relayFor(kB, 2, true);
  relayFor(kC, 3, true);

  ASSERT_EQ(worker_->getTunnel(kA, 1, 20, false, 1), 0);
  ASSERT_EQ(worker_->getTunnel(kB, 1, 20, false, 1), 0);
  ASSERT_TRUE(reached(c.stage, {kA}));
  // Camera A is closed while its request is under way; camera B's goes on.
  ASSERT_EQ(worker_->stopRelay(kA), 0);
  signalling_->release();
  ASSERT_TRUE(pump([&] { return answersFor(kB) == 1; }, 10));
  EXPECT_EQ(lastFor(kB)->connType, 3);
  EXPECT_EQ(answersFor(kA), 0u) << "a stopped request is never answered";

  comesUpAgain(c.askSameAgain ? kA : kC, 0);
  EXPECT_EQ(answersFor(kA), c.askSameAgain ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoppedMidWay,
                         ::testing::Values(StopCase{Stage::JustAsked, false, "JustAskedThenAnother"},
                                           StopCase{Stage::JustAsked, true, "JustAskedThenSame"},
                                           StopCase{Stage::TriggerInFlight, false, "TriggerInFlightThenAnother"},
                                           StopCase{Stage::TriggerInFlight, true, "TriggerInFlightThenSame"},
                                           StopCase{Stage::TunnelHandshake, false, "HandshakeThenAnother"},
                                           StopCase{Stage::TunnelHandshake, true, "HandshakeThenSame"},
                                           StopCase{Stage::FailureUnanswered, false, "FailureThenAnother"},
                                           StopCase{Stage::FailureUnanswered, true, "FailureThenSame"}),
                         [](const auto& info) { return std::string(info.param.name); });

// As a multi view turns its pages, with the library's own time-outs: the first camera's two
// tunnels come up and are closed, the next page's cameras are asked for and closed half-way, then
// the first camera is asked for again.
class ClosedPage : public MidWayWorld, public ::testing::WithParamInterface<Stage> {};

TEST_P(ClosedPage, LeavesTheFirstCameraFreeToComeBack) {
  const Stage stage = GetParam();
  tsa_set_config(tsa_config_from_settings());
  for (const char* no : {kA, kB, kC}) addCamera(no);
  ASSERT_TRUE(directTestsDone());
  relayFor(kA, 1, true);
  troubleFirst(stage, kB, 2);
  troubleFirst(stage, kC, 3);
  ASSERT_EQ(worker_->getTunnel(kA, 1, 20, false, 2), 0);
  ASSERT_TRUE(pump([&] { return answersFor(kA) == 1; }, 10));
  ASSERT_EQ(lastFor(kA)->connType, 3);
  ASSERT_EQ(worker_->stopRelay(kA), 0);

  ASSERT_EQ(worker_->getTunnel(kB, 1, 20, false, 2), 0);
  ASSERT_EQ(worker_->getTunnel(kC, 1, 20, false, 2), 0);
  ASSERT_TRUE(reached(stage, {kB, kC}));
  ASSERT_EQ(worker_->stopRelay(kB), 0);
  ASSERT_EQ(worker_->stopRelay(kC), 0);
  signalling_->release();

  comesUpAgain(kA, 1);
  EXPECT_EQ(answersFor(kB) + answersFor(kC), 0u);
  // And the closed page's cameras come back as well.
  comesUpAgain(kB, 0);
}

std::string stageName(Stage stage) {
  switch (stage) {
    case Stage::JustAsked:
      return "JustAsked";
    case Stage::TriggerInFlight:
      return "TriggerInFlight";
    case Stage::TunnelHandshake:
      return "TunnelHandshake";
    case Stage::FailureUnanswered:
      return "FailureUnanswered";
  }
  return "Unknown";
}
[[maybe_unused]] void PrintTo(Stage stage, std::ostream* os) {
  *os << stageName(stage);
}

INSTANTIATE_TEST_SUITE_P(Stages, ClosedPage,
                         ::testing::Values(Stage::JustAsked, Stage::TriggerInFlight, Stage::TunnelHandshake,
                                           Stage::FailureUnanswered),
                         [](const ::testing::TestParamInfo<Stage>& info) { return stageName(info.param); });

}  // namespace
