#pragma once
// Local recording tests: the client on the main loop against the simulated router and camera over
// real loopback sockets; time-outs on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LocalRecordingAPIs.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/DeviceCertificates.h"

namespace lrtest {

inline platform::RunLoop& lrLoop() {
  return platform::RunLoop::main();
}

inline bool lrWaitFor(const std::function<bool()>& pred, std::chrono::milliseconds t = std::chrono::seconds(10)) {
  return lrLoop().runUntil(pred, t);
}

// What one operation reported: exactly one of the two callbacks, counted.
struct Outcome {
  int calls = 0;
  bool ok = false;
  platform::Value dict;
  std::string code;
  std::string message;

  LocalRecordingAPIs::CompleteCallback complete() {
    return [this](platform::Value d) {
      ++calls;
      ok = true;
      dict = std::move(d);
    };
  }
  LocalRecordingAPIs::FailCallback fail() {
    return [this](const std::string& c, const std::string& m) {
      ++calls;
      ok = false;
      code = c;
      message = m;
    };
  }
  bool done() const { return calls > 0; }
};

class LRTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lrLoop().useVirtualClock(true);
    platform::net::DeviceCertificates::shared().forgetAll();
  }
  void TearDown() override {
    lrLoop().runUntilIdle();
    lrLoop().useVirtualClock(false);
  }

  // Waits for an outcome, then a little longer to see that no second callback follows.
  static bool settle(const Outcome& o) {
    const bool done = lrWaitFor([&] { return o.done(); });
    lrLoop().runUntil([] { return false; }, std::chrono::milliseconds(20));
    return done && o.calls == 1;
  }
};

}  // namespace lrtest
