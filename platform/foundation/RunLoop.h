#pragma once
// The application's main loop: one thread runs it, any thread posts to it. Timers and delayed calls
// run on a clock that is either the real monotonic clock or a virtual one that tests advance.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <asio/io_context.hpp>

namespace platform {

class RunLoop {
 public:
  using Task = std::function<void()>;
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  // The process's main loop. Its thread is the first thread that runs it (or calls main() first).
  static RunLoop& main();

  RunLoop();
  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Hands a task to the loop's thread; safe from any thread. Tasks run in posting order.
  void post(Task task);
  // Runs a task on the loop's thread and waits for it; runs inline when already on that thread.
  // The loop must be running (or be run by the caller's peer) for this to return.
  void runSync(const Task& task);
  bool isLoopThread() const;
  // Makes the calling thread the loop's thread (tests that recreate the main thread).
  void bindToCurrentThread();

  // Time of the loop's clock.
  TimePoint now() const;
  bool isVirtual() const { return virtual_.load(); }
  // Switches to the virtual clock, starting at an arbitrary fixed origin, or back to real time.
  void useVirtualClock(bool on);

  // Schedules a task at a time of the loop's clock; returns an id for cancel(). Loop thread only
  // in spirit, but safe from any thread. Tasks due at the same time run in scheduling order.
  uint64_t schedule(TimePoint when, Task task);
  uint64_t scheduleAfter(Duration delay, Task task) { return schedule(now() + delay, std::move(task)); }
  void cancel(uint64_t id);
  size_t pendingScheduled() const;

  // Virtual clock: runs posted work and every scheduled task due up to now+d in due order, moving
  // the clock to each deadline before it fires; ends at now+d. Real clock: runs for d of real time.
  void advance(Duration d);
  template <class Rep, class Per>
  void advance(std::chrono::duration<Rep, Per> d) {
    advance(std::chrono::duration_cast<Duration>(d));
  }
  void advanceSeconds(double s) { advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s))); }
  // Moves the loop's clock d forward at once and runs, in due order, the work and timers it passes;
  // on the real clock the loop's time stays d ahead of real time from then on. For a run against
  // simulated peers that passes a wait of its own instead of sitting it out: to every timer it is
  // as if that much time had gone by with nothing arriving (as after a stall of the machine).
  void skipAhead(Duration d);
  // Runs posted work (and due timers) until nothing is ready now; never waits. Ends after
  // kIdleDrainLimit of real time even if work keeps coming (a stream on a busy machine).
  static constexpr Duration kIdleDrainLimit = std::chrono::seconds(5);
  void runUntilIdle();
  // Processes events (sockets, posts, timers) until pred() holds or the real-time timeout passes.
  // The virtual clock does not move by itself. Returns pred().
  bool runUntil(const std::function<bool()>& pred, Duration timeout = std::chrono::seconds(10));
  // Processes one round of events, waiting at most maxWait of real time for one to come.
  void runOnce(Duration maxWait);
  // Runs until stop(); the application's main.
  void run();
  void stop();

  // Sockets and other asio objects of the loop's thread use this context.
  asio::io_context& context() { return io_; }

 private:
  struct Entry {
    uint64_t id;
    Task task;
  };
  using Key = std::pair<TimePoint, uint64_t>;
  static constexpr size_t kMaxHandlersPerRound = 256;
  static constexpr Duration kMaxRoundTime = std::chrono::milliseconds(5);
  size_t pollSome();
  bool fireOneDue(TimePoint limit);
  std::optional<TimePoint> nextDeadline() const;

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::atomic<std::thread::id> thread_;
  std::atomic<bool> virtual_{false};
  std::atomic<bool> stopped_{false};
  mutable std::mutex mu_;
  std::map<Key, Task> timers_;
  std::map<uint64_t, Key> byId_;
  uint64_t nextId_ = 1;
  std::atomic<int64_t> virtualNowNs_{0};
  // How far the real clock's time was moved ahead by skipAhead().
  std::atomic<int64_t> skippedNs_{0};
};

// Seconds of the main loop's clock since an arbitrary origin (for elapsed-time measures).
double monotonicSeconds();

}  // namespace platform
