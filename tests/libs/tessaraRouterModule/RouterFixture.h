#pragma once
// A delegate of the router controller that records what it is told, and the loop helpers: sockets
// run in real time, timers (login reuse, pacing, time-outs) on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "tessaraRouterController.h"

struct RouterEvent {
  int64_t configType, funcID, event, errorCode;
  bool operator==(const RouterEvent&) const = default;
};

class RouterRecorder : public tessaraRouterControllerDelegate {
 public:
  std::vector<std::pair<int64_t, platform::Value>> data;  // copies, as a receiver keeps them
  std::vector<RouterEvent> events;
  std::function<void(tessaraRouterController&, int64_t, const platform::Value&)> onData;

  void onRouterController(tessaraRouterController& c, int64_t funcID, const platform::Value& d) override {
    data.emplace_back(funcID, d);
    if (onData) onData(c, funcID, d);
  }
  void onRouterController(tessaraRouterController&, int64_t configType, int64_t funcID, int64_t event,
                          int64_t errorCode) override {
    events.push_back({configType, funcID, event, errorCode});
  }
  size_t dataCount(int64_t funcID) const {
    size_t n = 0;
    for (const auto& [id, d] : data) n += id == funcID;
    return n;
  }
  const platform::Value* last(int64_t funcID) const {
    for (auto it = data.rbegin(); it != data.rend(); ++it)
      if (it->first == funcID) return &it->second;
    return nullptr;
  }
};

inline platform::RunLoop& loop() {
  return platform::RunLoop::main();
}

inline bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds t = std::chrono::seconds(10)) {
  return loop().runUntil(pred, t);
}

// Real-time socket work interleaved with virtual time, bounded by rounds.
inline bool pumpVirtual(const std::function<bool()>& pred, std::chrono::milliseconds step, int rounds = 200) {
  for (int i = 0; i < rounds && !pred(); ++i) {
    loop().runUntil(pred, std::chrono::milliseconds(30));
    if (pred()) break;
    loop().advance(step);
  }
  return pred();
}

class VirtualClockTest : public ::testing::Test {
 protected:
  void SetUp() override { loop().useVirtualClock(true); }
  void TearDown() override {
    loop().runUntilIdle();
    loop().useVirtualClock(false);
  }
};
