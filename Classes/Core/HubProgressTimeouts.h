#pragma once
// How many times the hub's progress display has run out of time in this process. Each time-out
// closes the display and tells the user (alert 2324); a page that waits on a camera's answer notes
// the count when it asks, and so knows whether the user has heard of that silence already when the
// camera connection's own, later time-out arrives. Main thread only.
#include <cstdint>

uint64_t hubProgressTimeoutCount();
