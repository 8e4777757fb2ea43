#pragma once
// A controller on loopback against a simulated network of devices; the controller's timers run on
// the virtual clock, the datagrams over real sockets. Every step waits until what was sent has
// been handled on both sides before the clock moves on.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peers/discovery/WcpDevicePeer.h"
#include "platform/foundation/RunLoop.h"
#include "tessaraWCPController.h"

struct WcpEvent {
  int32_t event;
  std::any result;
  double at;  // seconds of the virtual clock since the test began
};

class WcpRecorder : public tessaraWCPDelegate {
 public:
  std::vector<WcpEvent> events;
  std::function<double()> clock;
  void onWCPEvent(tessaraWCPController&, int32_t event, const std::any& result) override {
    events.push_back({event, result, clock ? clock() : 0.0});
  }
  size_t count(int32_t e) const {
    size_t n = 0;
    for (const auto& x : events) n += x.event == e;
    return n;
  }
};

inline platform::RunLoop& wcpLoop() {
  return platform::RunLoop::main();
}

class WcpTest : public ::testing::Test {
 protected:
  tessara::peers::WcpLan lan;
  std::shared_ptr<WcpRecorder> rec = std::make_shared<WcpRecorder>();
  std::shared_ptr<tessaraWCPController> ctl;
  tessaraWCPTransport transport;
  double start = 0;

  void SetUp() override {
    wcpLoop().useVirtualClock(true);
    start = platform::monotonicSeconds();
    rec->clock = [this] { return platform::monotonicSeconds() - start; };
    transport.bindAddress = "127.0.0.1";
    transport.bindPort = 0;
    transport.broadcastAddress = lan.broadcastAddress();
    transport.broadcastPort = lan.port();
  }
  void TearDown() override {
    if (ctl) ctl->disconnect();
    ctl.reset();
    wcpLoop().runUntilIdle();
    wcpLoop().useVirtualClock(false);
  }
  void makeController() {
    ctl = tessaraWCPController::initWithDelegate(rec, transport);
    ASSERT_TRUE(ctl);
  }
  double now() const { return platform::monotonicSeconds() - start; }
  // Event times are measured from here on.
  void resetClock() { start = platform::monotonicSeconds(); }

  // Everything the controller sent has reached the devices, and every answer has been read.
  bool sync() {
    return wcpLoop().runUntil(
        [&] {
          return lan.datagramsHandled() >= ctl->sentDatagramCount() &&
                 ctl->receivedDatagramCount() >= lan.repliesSent() + extraDatagrams;
        },
        std::chrono::seconds(10));
  }
  // Moves the virtual clock in steps of 0.1 s (exact nanoseconds, so deadlines on the tenth are
  // met exactly), letting the network settle at each one.
  static constexpr std::chrono::nanoseconds kStep{100'000'000};
  void advance(double seconds) {
    ASSERT_TRUE(sync());
    const auto total = std::chrono::nanoseconds(static_cast<int64_t>(std::llround(seconds * 1e9)));
    auto left = total;
    while (left.count() > 0) {
      const auto d = std::min(left, std::chrono::nanoseconds(kStep));
      wcpLoop().advance(d);
      left -= d;
      ASSERT_TRUE(sync());
    }
  }
  // Advances until an event arrives or the limit passes; returns whether it came.
  bool advanceUntilEvent(int32_t e, double limit) {
    const auto steps = static_cast<int64_t>(std::llround(limit * 10));
    for (int64_t i = 0; i < steps && rec->count(e) == 0; ++i) {
      if (!sync()) return false;
      wcpLoop().advance(kStep);
    }
    sync();
    return rec->count(e) > 0;
  }
  const WcpEvent* last() const { return rec->events.empty() ? nullptr : &rec->events.back(); }
  template <class T>
  T lastResult() const {
    return std::any_cast<T>(rec->events.back().result);
  }
  size_t extraDatagrams = 0;  // forged datagrams a test sent itself
};
