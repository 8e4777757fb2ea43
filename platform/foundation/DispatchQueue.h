#pragma once
// A serial background queue: tasks run one after another on one worker thread, in order.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class DispatchQueue {
 public:
  explicit DispatchQueue(std::string label);
  // Runs every task already queued, then joins the worker.
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  void async(std::function<void()> task);
  // Waits until the task has run; runs inline when called from the queue's own thread.
  void sync(const std::function<void()>& task);
  // Waits until everything queued so far has run.
  void drain();
  bool isCurrent() const;
  const std::string& label() const { return label_; }

 private:
  // The worker owns the queue's state too, so a task that destroys its own queue leaves the worker
  // running on state that is still alive until it has drained and ended.
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };
  static void loop(const std::shared_ptr<State>& state);
  std::string label_;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace platform
