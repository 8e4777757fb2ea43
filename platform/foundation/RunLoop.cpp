#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <future>

#include <asio/post.hpp>

namespace platform {

namespace {
// The virtual clock starts far from zero so that "now - interval" never underflows.
constexpr int64_t kVirtualOrigin = int64_t{1000} * 3600 * 1000000000;

RunLoop::TimePoint realNow() {
  return std::chrono::time_point_cast<RunLoop::Duration>(std::chrono::steady_clock::now());
}
}  // namespace

RunLoop& RunLoop::main() {
  static RunLoop loop;
  return loop;
}

RunLoop::RunLoop() : guard_(asio::make_work_guard(io_)), thread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() {
  guard_.reset();
  // A pending task may own a timer whose destructor cancels itself here: the maps are taken out
  // under the lock and destroyed after it is released.
  std::map<Key, Task> timers;
  std::map<uint64_t, Key> byId;
  {
    std::lock_guard lk(mu_);
    timers.swap(timers_);
    byId.swap(byId_);
  }
}

void RunLoop::post(Task task) {
  asio::post(io_, std::move(task));
}

void RunLoop::runSync(const Task& task) {
  if (isLoopThread()) {
    task();
    return;
  }
  std::promise<void> done;
  auto fut = done.get_future();
  post([&] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  fut.get();
}

bool RunLoop::isLoopThread() const {
  return thread_.load() == std::this_thread::get_id();
}

void RunLoop::bindToCurrentThread() {
  thread_.store(std::this_thread::get_id());
}

RunLoop::TimePoint RunLoop::now() const {
  if (virtual_.load()) return TimePoint(Duration(virtualNowNs_.load()));
  return realNow() + Duration(skippedNs_.load());
}

void RunLoop::useVirtualClock(bool on) {
  if (on) virtualNowNs_.store(kVirtualOrigin);
  virtual_.store(on);
}

uint64_t RunLoop::schedule(TimePoint when, Task task) {
  uint64_t id;
  {
    std::lock_guard lk(mu_);
    id = nextId_++;
    Key key{when, id};
    timers_.emplace(key, std::move(task));
    byId_.emplace(id, key);
  }
  // A loop blocked waiting for I/O must wake up to recompute its next deadline.
  if (!isLoopThread()) asio::post(io_, [] {});
  return id;
}

void RunLoop::cancel(uint64_t id) {
  Task doomed;  // destroyed outside the lock: its captures may cancel other timers
  std::lock_guard lk(mu_);
  auto it = byId_.find(id);
  if (it == byId_.end()) return;
  auto t = timers_.find(it->second);
  if (t != timers_.end()) {
    doomed = std::move(t->second);
    timers_.erase(t);
  }
  byId_.erase(it);
}

size_t RunLoop::pendingScheduled() const {
  std::lock_guard lk(mu_);
  return timers_.size();
}

std::optional<RunLoop::TimePoint> RunLoop::nextDeadline() const {
  std::lock_guard lk(mu_);
  if (timers_.empty()) return std::nullopt;
  return timers_.begin()->first.first;
}

bool RunLoop::fireOneDue(TimePoint limit) {
  Task task;
  TimePoint when;
  {
    std::lock_guard lk(mu_);
    if (timers_.empty()) return false;
    auto it = timers_.begin();
    if (it->first.first > limit) return false;
    when = it->first.first;
    task = std::move(it->second);
    byId_.erase(it->first.second);
    timers_.erase(it);
  }
  if (virtual_.load()) {
    int64_t w = when.time_since_epoch().count();
    if (w > virtualNowNs_.load()) virtualNowNs_.store(w);
  }
  if (task) task();
  return true;
}

void RunLoop::runOnce(Duration maxWait) {
  const size_t ran = pollSome();
  // Fire what is due now; a timer that schedules another already-due one does not starve I/O:
  // the newcomer waits for the next round.
  TimePoint limit = now();
  uint64_t lastId;
  {
    std::lock_guard lk(mu_);
    lastId = nextId_;
  }
  bool fired = false;
  for (;;) {
    {
      std::lock_guard lk(mu_);
      if (timers_.empty() || timers_.begin()->first.first > limit || timers_.begin()->first.second >= lastId) break;
    }
    if (!fireOneDue(limit)) break;
    fired = true;
    pollSome();
  }
  // Work that just ran may have made the caller's condition true (runUntil): report back at once
  // instead of sleeping out a whole slice first.
  if (fired || ran > 0 || stopped_.load()) return;
  Duration wait = maxWait;
  if (!virtual_.load()) {
    if (auto next = nextDeadline()) wait = std::clamp(*next - now(), Duration::zero(), maxWait);
  }
  if (wait > Duration::zero()) {
    io_.run_one_for(wait);
    pollSome();
  }
}

void RunLoop::advance(Duration d) {
  if (!virtual_.load()) {
    auto end = realNow() + d;
    while (realNow() < end && !stopped_.load()) runOnce(end - realNow());
    return;
  }
  const int64_t target = virtualNowNs_.load() + d.count();
  const TimePoint targetTp{Duration(target)};
  for (;;) {
    pollSome();
    if (!fireOneDue(targetTp)) break;
  }
  virtualNowNs_.store(std::max(target, virtualNowNs_.load()));
  pollSome();
}

void RunLoop::skipAhead(Duration d) {
  if (d <= Duration::zero()) return;
  if (virtual_.load()) return advance(d);
  skippedNs_.fetch_add(d.count());
  // Everything now due fires in due order, each timer once however many beats it missed.
  const TimePoint target = now();
  for (;;) {
    pollSome();
    if (!fireOneDue(target)) break;
  }
  pollSome();
}

void RunLoop::runUntilIdle() {
  // A stream that arrives faster than a busy machine handles it never lets the loop fall idle; the
  // drain is bounded in real time as well as in rounds, or it would follow the stream for minutes.
  const auto end = realNow() + kIdleDrainLimit;
  for (int rounds = 0; rounds < 10000 && realNow() < end; ++rounds) {
    size_t n = pollSome();
    bool fired = fireOneDue(now());
    if (n == 0 && !fired) return;
  }
}

bool RunLoop::runUntil(const std::function<bool()>& pred, Duration timeout) {
  const auto end = realNow() + timeout;
  while (!pred()) {
    auto left = end - realNow();
    if (left <= Duration::zero()) return pred();
    runOnce(std::min<Duration>(left, std::chrono::milliseconds(10)));
  }
  return true;
}

void RunLoop::run() {
  stopped_.store(false);
  bindToCurrentThread();
  while (!stopped_.load()) runOnce(std::chrono::seconds(1));
}

void RunLoop::stop() {
  stopped_.store(true);
  asio::post(io_, [] {});
}

size_t RunLoop::pollSome() {
  // A socket that is always readable (a fast stream on loopback) re-arms its read at once; running
  // ready handlers until none is left would then never return, starving timers and predicates.
  // Bounded by count and by time, since one handler may carry a lot of work (a burst of frames).
  const auto start = realNow();
  size_t n = 0;
  while (n < kMaxHandlersPerRound && io_.poll_one() > 0) {
    ++n;
    if (realNow() - start > kMaxRoundTime) break;
  }
  return n;
}

double monotonicSeconds() {
  return std::chrono::duration<double>(RunLoop::main().now().time_since_epoch()).count();
}

}  // namespace platform
