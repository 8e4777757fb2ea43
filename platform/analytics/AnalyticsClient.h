#pragma once
// The usage-analytics client: trackers by property identifier queue events (category, action,
// label, value) and exception reports; dispatch hands the queue to a pluggable sink, explicitly or
// every dispatch interval on the main run loop. Nothing leaves the process by itself: without a
// sink the hits wait in a bounded queue.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace platform {

class Timer;

struct AnalyticsEvent {
  std::string category;
  std::string action;
  std::optional<std::string> label;
  std::optional<int64_t> value;
};

struct AnalyticsHit {
  enum class Kind { Event, Exception };
  Kind kind = Kind::Event;
  std::string trackingId;
  AnalyticsEvent event;     // Event hits
  std::string description;  // Exception hits
  bool fatal = false;
  uint64_t sequence = 0;  // order of queueing, over all trackers
  std::chrono::system_clock::time_point time;
};

class AnalyticsClient;

class AnalyticsTracker {
 public:
  AnalyticsTracker(AnalyticsClient& client, std::string trackingId);
  const std::string& trackingId() const { return trackingId_; }
  void send(AnalyticsEvent event);
  void sendException(std::string description, bool fatal);

 private:
  AnalyticsClient& client_;
  std::string trackingId_;
};

class AnalyticsClient {
 public:
  // Receives a batch in queueing order; true when it took the whole batch, false to keep it queued.
  using Sink = std::function<bool(std::span<const AnalyticsHit>)>;
  static constexpr size_t kMaxQueued = 1000;

  static AnalyticsClient& sharedInstance();
  AnalyticsClient();
  ~AnalyticsClient();
  AnalyticsClient(const AnalyticsClient&) = delete;
  AnalyticsClient& operator=(const AnalyticsClient&) = delete;

  // The tracker of a property identifier (made on first request); the first one made becomes the
  // default tracker.
  std::shared_ptr<AnalyticsTracker> trackerWithTrackingId(const std::string& trackingId);
  std::shared_ptr<AnalyticsTracker> defaultTracker() const;
  void setDefaultTracker(std::shared_ptr<AnalyticsTracker> tracker);

  void setSink(Sink sink);
  // Seconds between automatic dispatches on the main run loop; 0 or less: only explicit dispatch.
  void setDispatchInterval(double seconds);
  double dispatchInterval() const;
  // When on, an uncaught exception is queued as a fatal exception hit and dispatched before the
  // process ends.
  void setTrackUncaughtExceptions(bool on);
  bool trackUncaughtExceptions() const;
  void setLogLevel(int level);
  int logLevel() const;

  // Hands every queued hit to the sink. False when there is no sink, the sink refused (the hits stay
  // queued) or another dispatch is running.
  bool dispatch();
  size_t queuedCount() const;
  // Hits dropped because the queue was full (oldest first).
  uint64_t droppedCount() const;
  // What the terminate handler does with an uncaught exception; callable directly.
  void reportUncaughtException(const std::string& description);
  // Forgets trackers, hits, sink and settings (tests).
  void reset();

 private:
  friend class AnalyticsTracker;
  void enqueue(AnalyticsHit hit);

  mutable std::mutex mu_;
  std::map<std::string, std::shared_ptr<AnalyticsTracker>> trackers_;
  std::shared_ptr<AnalyticsTracker> default_;
  std::deque<AnalyticsHit> queue_;
  Sink sink_;
  double interval_ = 0;
  std::shared_ptr<Timer> timer_;
  bool trackExceptions_ = false;
  int logLevel_ = 0;
  uint64_t nextSequence_ = 1;
  uint64_t dropped_ = 0;
  bool dispatching_ = false;
};

}  // namespace platform
