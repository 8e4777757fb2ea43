/*
 * Builds timers and delayed calls on RunLoop's schedule and cancel. An armed Timer is held by the
 * closure it queued; when due, onDue checks validity and owner, re-arms a repeating timer and then
 * runs the callback. Delayed calls go to the main loop and have an entry in g_pending, guarded by
 * g_pendingMu: whichever erases the entry first, the due closure or a cancel, decides whether the
 * call runs.
 */
#include "platform/foundation/Timer.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace platform {

namespace {
RunLoop::Duration toDuration(double seconds) {
  // The platform treats intervals below 0.1 ms as 0.1 ms; a zero interval would spin.
  seconds = std::max(seconds, 0.0001);
  return std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(seconds));
}
}  // namespace

Timer::Timer(RunLoop& loop, double interval, bool repeats, Callback cb, std::weak_ptr<const void> owner, bool owned)
    : loop_(loop), interval_(interval), repeats_(repeats), cb_(std::move(cb)), owner_(std::move(owner)), owned_(owned) {}

Timer::~Timer() {
  if (scheduledId_) loop_.cancel(scheduledId_);
}

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, bool repeats, Callback cb,
                                        std::weak_ptr<const void> owner, RunLoop& loop) {
  // A weak pointer that never pointed anywhere shares no control block with an empty one.
  const std::weak_ptr<const void> none;
  // Compares control blocks, so an owner that has already expired still counts as an owner, which
  // expired() could not tell from none given.
  const bool owned = owner.owner_before(none) || none.owner_before(owner);
  std::shared_ptr<Timer> t(new Timer(loop, intervalSeconds, repeats, std::move(cb), std::move(owner), owned));
  t->next_ = loop.now() + toDuration(intervalSeconds);
  // Arming waits until t exists because shared_from_this() needs an owning shared pointer.
  t->arm(t->next_);
  return t;
}

std::shared_ptr<Timer> Timer::scheduledUnowned(double intervalSeconds, bool repeats, Callback cb, RunLoop& loop) {
  return scheduled(intervalSeconds, repeats, std::move(cb), {}, loop);
}

void Timer::arm(RunLoop::TimePoint when) {
  // The run loop keeps a scheduled timer alive, as the platform's run loop retains its timers.
  scheduledId_ = loop_.schedule(when, [self = shared_from_this()] { self->onDue(); });
}

void Timer::onDue() {
  scheduledId_ = 0;
  if (!valid_) return;
  std::shared_ptr<const void> ownerAlive;
  if (owned_) {
    ownerAlive = owner_.lock();
    if (!ownerAlive) {
      invalidate();
      return;
    }
  }
  auto self = shared_from_this();
  if (repeats_) {
    const auto step = toDuration(interval_);
    const auto now = loop_.now();
    next_ += step;
    if (next_ <= now) {
      // Missed beats are skipped, keeping the cadence of the start time.
      auto behind = (now - next_) / step + 1;
      // With a 1 s step, a beat due at 10 s but handled at 13.5 s first moves next_ to 11 s;
      // behind is 2 + 1 = 3, giving 14 s, strictly after now.
      next_ += step * behind;
    }
    // Armed before the callback runs, so an invalidate() inside it finds the new id to cancel.
    arm(next_);
  } else {
    valid_ = false;
  }
  Callback cb = cb_;  // the callback may invalidate or drop this timer
  if (cb) cb(*this);
  // Releases what the callback captured even if someone still holds the timer.
  if (!repeats_) cb_ = nullptr;
}

void Timer::invalidate() {
  valid_ = false;
  if (scheduledId_) {
    auto id = scheduledId_;
    // Cleared before cancel(), which may drop the last reference to this timer; no member is
    // touched afterwards.
    scheduledId_ = 0;
    loop_.cancel(id);
  }
}

// A repeating timer keeps its queued beat and cadence. A one-shot stays valid during the callback,
// and invalidate() then cancels its queued firing.
void Timer::fire() {
  if (!valid_) return;
  std::shared_ptr<const void> ownerAlive;
  if (owned_) {
    ownerAlive = owner_.lock();
    if (!ownerAlive) {
      invalidate();
      return;
    }
  }
  auto self = shared_from_this();
  Callback cb = cb_;
  if (cb) cb(*this);
  if (!repeats_) invalidate();
}

// ---- delayed calls ----

namespace {
// The target is only compared as an address, never dereferenced; loopId is 0 until the loop has
// returned its id.
struct Pending {
  const void* target;
  std::string selector;
  uint64_t loopId;
};
std::mutex g_pendingMu;
std::map<uint64_t, Pending> g_pending;
uint64_t g_nextId = 1;

uint64_t enqueue(const void* target, double delaySeconds, std::function<void()> call, std::string selector) {
  auto& loop = RunLoop::main();
  uint64_t id;
  {
    std::lock_guard lk(g_pendingMu);
    id = g_nextId++;
    // Entered before scheduling: the loop's thread may run the closure before scheduleAfter()
    // returns, and a missing entry would read as cancelled.
    g_pending[id] = Pending{target, std::move(selector), 0};
  }
  auto delay = std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(std::max(delaySeconds, 0.0)));
  uint64_t loopId = loop.scheduleAfter(delay, [id, call = std::move(call)] {
    {
      std::lock_guard lk(g_pendingMu);
      if (g_pending.erase(id) == 0) return;  // cancelled meanwhile
    }
    call();
  });
  std::lock_guard lk(g_pendingMu);
  // Looked up again because the call may have run or been cancelled by now.
  auto it = g_pending.find(id);
  if (it != g_pending.end()) it->second.loopId = loopId;
  return id;
}

void cancelMatching(const void* target, const std::string* selector) {
  std::vector<uint64_t> loopIds;
  {
    std::lock_guard lk(g_pendingMu);
    for (auto it = g_pending.begin(); it != g_pending.end();) {
      if (it->second.target == target && (!selector || it->second.selector == *selector)) {
        loopIds.push_back(it->second.loopId);
        it = g_pending.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The loop is called without g_pendingMu held. A 0 id needs no cancel, since the closure will
  // find its entry gone.
  for (auto lid : loopIds)
    if (lid) RunLoop::main().cancel(lid);
}
}  // namespace

uint64_t performAfter(std::weak_ptr<const void> owner, double delaySeconds, std::function<void()> fn,
                      std::string selector) {
  auto locked = owner.lock();
  // 0 means nothing was queued; real ids start at 1.
  if (!locked) return 0;
  const void* target = locked.get();
  return enqueue(target, delaySeconds,
                 [owner = std::move(owner), fn = std::move(fn)] {
                   // Keep the owner alive for the whole call; skip the call once it is gone.
                   if (auto alive = owner.lock()) fn();
                 },
                 std::move(selector));
}

uint64_t performAfter(const void* target, double delaySeconds, std::function<void()> fn, std::string selector) {
  return enqueue(target, delaySeconds, std::move(fn), std::move(selector));
}

void cancelPreviousPerformRequests(const void* target) { cancelMatching(target, nullptr); }

void cancelPreviousPerformRequests(const void* target, const std::string& selector) {
  cancelMatching(target, &selector);
}

// A call already running is not counted, as its entry is erased first.
size_t pendingPerformRequests(const void* target) {
  std::lock_guard lk(g_pendingMu);
  return static_cast<size_t>(std::count_if(g_pending.begin(), g_pending.end(),
                                           [&](const auto& p) { return p.second.target == target; }));
}

}  // namespace platform
