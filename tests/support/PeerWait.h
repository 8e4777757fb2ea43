#pragma once
// Waiting on a simulated peer from a test that runs the main loop on the virtual clock: the loop
// runs for real until the peer's observable state is seen, and the clock moves in small steps only
// while nothing has happened, so a page's timers still come due. Bounded by steps, not by the wall
// clock, so a slow machine waits longer and a missing answer still ends the wait.
#include <chrono>
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

inline bool waitForPeer(const std::function<bool()>& seen, int steps = 1200) {
  auto& loop = platform::RunLoop::main();
  for (int step = 0; step < steps; ++step) {
    if (loop.runUntil(seen, std::chrono::milliseconds(50))) return true;
    loop.advanceSeconds(0.05);
  }
  return seen();
}

}  // namespace testsupport
