#pragma once
// One-shot and repeating timers and delayed calls on the main run loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"

namespace platform {

// A scheduled timer. It never calls into an owner that is gone: when created with an owner, the
// timer invalidates itself instead of firing once the owner has been destroyed. A repeating timer
// keeps its cadence from its start time (like the platform, missed beats are skipped, not queued).
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, Callback cb,
                                          std::weak_ptr<const void> owner = {},
                                          RunLoop& loop = RunLoop::main());
  // For owners that are not held by a shared pointer: they must invalidate in their destructor.
  static std::shared_ptr<Timer> scheduledUnowned(double intervalSeconds, bool repeats, Callback cb,
                                                 RunLoop& loop = RunLoop::main());
  ~Timer();

  void invalidate();
  bool isValid() const { return valid_; }
  bool repeats() const { return repeats_; }
  double interval() const { return interval_; }
  // Fires now, as the platform's fire: a one-shot timer is then invalid.
  void fire();

 private:
  Timer(RunLoop& loop, double interval, bool repeats, Callback cb, std::weak_ptr<const void> owner, bool owned);
  void arm(RunLoop::TimePoint when);
  void onDue();

  RunLoop& loop_;
  double interval_;
  bool repeats_;
  Callback cb_;
  std::weak_ptr<const void> owner_;
  bool owned_;
  bool valid_ = true;
  uint64_t scheduledId_ = 0;
  RunLoop::TimePoint next_{};
};

// Delayed calls keyed by their target, the platform's "perform after delay" with
// "cancel every pending call of this object" (optionally of one selector name only).
// With a weak owner the call is skipped when the owner is gone.
uint64_t performAfter(std::weak_ptr<const void> owner, double delaySeconds, std::function<void()> fn,
                      std::string selector = {});
// For targets not held by a shared pointer: the target must cancel its calls in its destructor.
uint64_t performAfter(const void* target, double delaySeconds, std::function<void()> fn,
                      std::string selector = {});
void cancelPreviousPerformRequests(const void* target);
void cancelPreviousPerformRequests(const void* target, const std::string& selector);
size_t pendingPerformRequests(const void* target);

}  // namespace platform
