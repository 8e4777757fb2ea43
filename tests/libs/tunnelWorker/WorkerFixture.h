#pragma once
// What the tunnel worker's tests share: a user that records every answer, the loop helpers
// (sockets in real time, timers on the virtual clock), and a test's own block of 127.x.y.z
// addresses so that tests running side by side never meet on an address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "myTunnelWorker.h"
#include "platform/foundation/RunLoop.h"

inline bool operator==(const tunnelInfo& a, const tunnelInfo& b) {
  return a.ip == b.ip && a.port == b.port;
}
inline std::ostream& operator<<(std::ostream& os, const tunnelInfo& t) {
  return os << t.ip << ":" << t.port;
}

namespace workertest {

struct Answer {
  std::string no;
  int64_t state = 0;
  int64_t connType = 0;
  tunnelInfoDic servcInfo;  // as it was when told
  int64_t event = 0;
  int64_t errorCode = 0;
  double at = 0;  // loop clock, seconds
};

struct InfoCall {
  std::string no;
  int64_t capability = 0;
  int64_t infoCode = 0;
};

class RecordingUser : public myTunnelWorkerDelegate {
 public:
  std::vector<Answer> answers;
  std::vector<InfoCall> infos;
  std::function<void(const Answer&)> onAnswer;

  void onGetTunnelState(const std::string& no, int64_t state, int64_t connType, const tunnelInfoDic& servcInfo,
                        int64_t event, int64_t errorCode) override {
    answers.push_back({no, state, connType, servcInfo, event, errorCode, platform::monotonicSeconds()});
    if (onAnswer) onAnswer(answers.back());
  }
  void onGetDeviceInfo(const std::string& no, int64_t capability, int64_t infoCode) override {
    infos.push_back({no, capability, infoCode});
  }
};

inline platform::RunLoop& workerLoop() {
  return platform::RunLoop::main();
}

// Real-time socket work until pred holds, without moving the virtual clock.
inline bool workerWaitFor(const std::function<bool()>& pred, std::chrono::milliseconds t = std::chrono::seconds(10)) {
  return workerLoop().runUntil(pred, t);
}

// Sockets in real time between steps of the virtual clock, until pred holds or the virtual time
// budget is spent.
inline bool pump(const std::function<bool()>& pred, double budgetSeconds, double stepSeconds = 0.1) {
  const int rounds = static_cast<int>(budgetSeconds / stepSeconds + 0.5);
  for (int i = 0; i < rounds; ++i) {
    if (workerLoop().runUntil(pred, std::chrono::milliseconds(15))) return true;
    workerLoop().advanceSeconds(stepSeconds);
  }
  // The budget is spent: what it set off may still be on its way over the sockets.
  return workerLoop().runUntil(pred, std::chrono::seconds(3));
}

// Moves the virtual clock by total seconds in steps, serving sockets between the steps.
inline void advance(double totalSeconds, double stepSeconds = 0.1) {
  double left = totalSeconds;
  while (left > 1e-9) {
    const double step = std::min(stepSeconds, left);
    workerLoop().runUntil([] { return false; }, std::chrono::milliseconds(3));
    workerLoop().advanceSeconds(step);
    left -= step;
  }
}

// Addresses 127.<a>.<b>.<n> with a and b from the process id, so parallel test programs differ.
inline std::string address(int n) {
  const int pid = static_cast<int>(::getpid());
  return "127." + std::to_string(1 + (pid >> 8) % 250) + "." + std::to_string(pid % 256) + "." + std::to_string(n);
}

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { workerLoop().useVirtualClock(true); }
  void TearDown() override {
    workerLoop().runUntilIdle();
    workerLoop().useVirtualClock(false);
  }
};

}  // namespace workertest
