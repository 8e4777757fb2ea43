/*
 * Gathers events and exceptions from trackers into one bounded queue and hands them in batches to
 * a replaceable sink. Trackers only build hits; enqueue numbers and stamps them, and dispatch,
 * called directly or by the interval timer, delivers them and removes what the sink accepted. The
 * mutex guards the shared state but is released before the sink runs. An optional terminate
 * handler records an uncaught exception and dispatches at once, before the process ends.
 */
#include "platform/analytics/AnalyticsClient.h"

#include <exception>
#include <vector>

#include "platform/foundation/Timer.h"

namespace platform {
namespace {

std::terminate_handler g_previousTerminate = nullptr;

void onTerminate() {
  auto& client = AnalyticsClient::sharedInstance();
  if (client.trackUncaughtExceptions()) {
    std::string description = "uncaught exception";
    if (auto ex = std::current_exception()) {
      // Rethrowing is the way to reach the exception's text; one not derived from std::exception
      // keeps the general description.
      try {
        std::rethrow_exception(ex);
      } catch (const std::exception& e) {
        description = e.what();
      } catch (...) {
      }
    }
    client.reportUncaughtException(description);
  }
  // The earlier handler gets its turn after the report. A terminate handler must not return, so
  // abort follows in case that one does.
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

}  // namespace

// The tracker refers to its client without owning it, so the client must outlive it.
AnalyticsTracker::AnalyticsTracker(AnalyticsClient& client, std::string trackingId)
    : client_(client), trackingId_(std::move(trackingId)) {}

void AnalyticsTracker::send(AnalyticsEvent event) {
  AnalyticsHit hit;
  hit.kind = AnalyticsHit::Kind::Event;
  hit.trackingId = trackingId_;
  hit.event = std::move(event);
  client_.enqueue(std::move(hit));
}

void AnalyticsTracker::sendException(std::string description, bool fatal) {
  AnalyticsHit hit;
  hit.kind = AnalyticsHit::Kind::Exception;
  hit.trackingId = trackingId_;
  hit.description = std::move(description);
  hit.fatal = fatal;
  client_.enqueue(std::move(hit));
}

AnalyticsClient& AnalyticsClient::sharedInstance() {
  // Never destroyed: a terminate handler or a late dispatch may reach it during exit.
  static auto* client = std::make_unique<AnalyticsClient>().release();
  return *client;
}

AnalyticsClient::AnalyticsClient() = default;

AnalyticsClient::~AnalyticsClient() {
  // The timer's callback holds a plain pointer to this client, so it has to be stopped before the
  // client goes.
  if (timer_) timer_->invalidate();
}

std::shared_ptr<AnalyticsTracker> AnalyticsClient::trackerWithTrackingId(const std::string& trackingId) {
  std::lock_guard lock(mu_);
  // Asking again for an ID returns the same tracker. The first one requested becomes the default
  // unless one is already set.
  auto& t = trackers_[trackingId];
  if (!t) t = std::make_shared<AnalyticsTracker>(*this, trackingId);
  if (!default_) default_ = t;
  return t;
}

std::shared_ptr<AnalyticsTracker> AnalyticsClient::defaultTracker() const {
  std::lock_guard lock(mu_);
  return default_;
}

void AnalyticsClient::setDefaultTracker(std::shared_ptr<AnalyticsTracker> tracker) {
  std::lock_guard lock(mu_);
  default_ = std::move(tracker);
}

void AnalyticsClient::setSink(Sink sink) {
  std::lock_guard lock(mu_);
  sink_ = std::move(sink);
}

// Replaces the running timer. Zero or a negative value stops periodic sending and is stored as 0;
// hits then wait for a direct dispatch.
void AnalyticsClient::setDispatchInterval(double seconds) {
  std::shared_ptr<Timer> old;
  {
    std::lock_guard lock(mu_);
    interval_ = seconds > 0 ? seconds : 0;
    old = std::move(timer_);
  }
  if (old) old->invalidate();
  if (seconds <= 0) return;
  auto timer = Timer::scheduledUnowned(seconds, true, [this](Timer&) { dispatch(); });
  std::lock_guard lock(mu_);
  timer_ = std::move(timer);
}

double AnalyticsClient::dispatchInterval() const {
  std::lock_guard lock(mu_);
  return interval_;
}

void AnalyticsClient::setTrackUncaughtExceptions(bool on) {
  {
    std::lock_guard lock(mu_);
    trackExceptions_ = on;
  }
  // Only the shared instance installs the handler, and once per process, so it never chains to
  // itself. Switching off leaves it installed; onTerminate then just passes control on.
  if (on && &AnalyticsClient::sharedInstance() == this) {
    static std::once_flag installed;
    std::call_once(installed, [] { g_previousTerminate = std::set_terminate(&onTerminate); });
  }
}

bool AnalyticsClient::trackUncaughtExceptions() const {
  std::lock_guard lock(mu_);
  return trackExceptions_;
}

void AnalyticsClient::setLogLevel(int level) {
  std::lock_guard lock(mu_);
  logLevel_ = level;
}

int AnalyticsClient::logLevel() const {
  std::lock_guard lock(mu_);
  return logLevel_;
}

void AnalyticsClient::enqueue(AnalyticsHit hit) {
  std::lock_guard lock(mu_);
  // Numbering under the lock makes queue order equal sequence order, which the removal in dispatch
  // relies on.
  hit.sequence = nextSequence_++;
  hit.time = std::chrono::system_clock::now();
  // At the bound the oldest hit gives way to the new one and is counted as dropped.
  if (queue_.size() >= kMaxQueued) {
    queue_.pop_front();
    ++dropped_;
  }
  queue_.push_back(std::move(hit));
}

// Returns true when the queue is empty or the batch was taken. A refused batch stays queued for
// the next call. If hits 5 to 9 are delivered while 10 arrives, everything up to 9 is removed and
// 10 stays.
bool AnalyticsClient::dispatch() {
  Sink sink;
  std::vector<AnalyticsHit> batch;
  {
    std::lock_guard lock(mu_);
    if (!sink_ || dispatching_) return false;
    if (queue_.empty()) return true;
    // Keeps a second dispatch, even one made from inside the sink, from sending the same hits
    // again.
    dispatching_ = true;
    sink = sink_;
    batch.assign(queue_.begin(), queue_.end());
  }
  // The sink runs without the lock: it may send events of its own or take its time.
  bool taken = false;
  try {
    taken = sink(batch);
  } catch (...) {
    // A throwing sink counts as a refusal; letting the exception out would leave dispatching_ set
    // and block later dispatches.
    taken = false;
  }
  std::lock_guard lock(mu_);
  dispatching_ = false;
  if (!taken) return false;
  // Remove what was delivered; hits queued meanwhile (higher sequence) stay. Hits the bound pushed
  // out meanwhile are already gone.
  const uint64_t last = batch.back().sequence;
  while (!queue_.empty() && queue_.front().sequence <= last) queue_.pop_front();
  return true;
}

size_t AnalyticsClient::queuedCount() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

uint64_t AnalyticsClient::droppedCount() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

void AnalyticsClient::reportUncaughtException(const std::string& description) {
  auto tracker = defaultTracker();
  if (!tracker) return;
  tracker->sendException(description, true);
  dispatch();
}

// The sequence counter is not restarted, so a dispatch still in progress cannot remove hits queued
// after the reset.
void AnalyticsClient::reset() {
  std::shared_ptr<Timer> old;
  {
    std::lock_guard lock(mu_);
    trackers_.clear();
    default_.reset();
    queue_.clear();
    sink_ = nullptr;
    interval_ = 0;
    old = std::move(timer_);
    trackExceptions_ = false;
    logLevel_ = 0;
    dropped_ = 0;
  }
  if (old) old->invalidate();
}

}  // namespace platform
