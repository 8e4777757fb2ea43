/*
 * Runs queued tasks in order on one worker thread, which shares the state block with the queue
 * object. async appends a task and wakes the worker, while sync builds on async and waits for a
 * promise.
 */
#include "platform/foundation/DispatchQueue.h"

#include <future>

namespace platform {

DispatchQueue::DispatchQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
  worker_ = std::thread([state = state_] { loop(state); });
}

DispatchQueue::~DispatchQueue() {
  {
    std::lock_guard lk(state_->mu);
    state_->stopping = true;
  }
  state_->cv.notify_all();
  if (worker_.joinable()) {
    if (worker_.get_id() == std::this_thread::get_id()) {
      worker_.detach();  // the last task released its own queue; the loop ends by itself
    } else {
      worker_.join();
    }
  }
}

void DispatchQueue::async(std::function<void()> task) {
  {
    std::lock_guard lk(state_->mu);
    state_->tasks.push_back(std::move(task));
  }
  state_->cv.notify_one();
}

void DispatchQueue::sync(const std::function<void()>& task) {
  // Waiting here on the worker's own thread would deadlock, since the queued task could not start
  // until this one ended.
  if (isCurrent()) {
    task();
    return;
  }
  std::promise<void> done;
  auto fut = done.get_future();
  // Capturing locals by reference works because fut.get() blocks until the task has finished; it
  // also rethrows the task's exception to the caller.
  async([&] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  fut.get();
}

void DispatchQueue::drain() {
  sync([] {});
}

bool DispatchQueue::isCurrent() const { return worker_.get_id() == std::this_thread::get_id(); }

void DispatchQueue::loop(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lk(state->mu);
      state->cv.wait(lk, [&] { return state->stopping || !state->tasks.empty(); });
      if (state->tasks.empty()) return;  // stopping and drained
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    // Runs with the mutex released, so a task may queue more work or destroy the queue, both of
    // which lock it.
    task();
  }
}

}  // namespace platform
