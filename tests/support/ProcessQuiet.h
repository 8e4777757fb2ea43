#pragma once
// Whether anything is still on its way inside this test process. The simulated peers run as threads
// of the test program and loopback delivery is immediate: a datagram or segment sent is already in
// the receiver's queue, and its thread already woken, when the send returns. So while any other
// thread is runnable something is being handled; once all of them sleep and the main loop has
// taken what they posted, nothing is in flight, and a test may move the virtual clock at once
// instead of after a fixed real pause.
// Only for exchanges of request and answer (discovery datagrams, HTTP): a peer that works on its
// own real-time beat, as a camera streaming pictures, sleeps between them and looks idle, and a
// clock moved at once would run the page's time-outs past pictures still to come.
#include <chrono>
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

// True when every thread of this process other than the caller's is asleep (blocked in poll, a
// lock, a condition or a timed wait), read from /proc.
bool otherThreadsAsleep();

// Runs the main loop until the predicate holds (true) or the process is quiet (false), for at most
// `cap` of real time (false then as well).
bool settle(const std::function<bool()>& done, std::chrono::milliseconds cap);

// Moves the virtual clock in 0.1 s steps while the predicate does not hold, each step once the
// process is quiet or `cap` has passed (settle), for at most `maxVirtualSeconds`; then waits a last
// 200 ms of real time for anything still on its way.
bool stepUntil(const std::function<bool()>& done, double maxVirtualSeconds, std::chrono::milliseconds cap);

}  // namespace testsupport
