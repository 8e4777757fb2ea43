#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: pages still queued on the main loop at exit (an unfinished transition) stop
  // observing from their destructors after every other static has gone.
  static NotificationCenter* const center = new NotificationCenter;
  return *center;
}

uint64_t NotificationCenter::addObserver(const void* observer, const std::string& name, Handler handler) {
  std::lock_guard lk(mu_);
  uint64_t token = nextToken_++;
  entries_.push_back(Entry{token, observer, name, std::make_shared<Handler>(std::move(handler)),
                           std::make_shared<bool>(true)});
  return token;
}

void NotificationCenter::removeObserver(const void* observer) {
  std::lock_guard lk(mu_);
  std::erase_if(entries_, [&](Entry& e) {
    if (e.observer != observer) return false;
    *e.alive = false;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
  std::lock_guard lk(mu_);
  std::erase_if(entries_, [&](Entry& e) {
    if (e.observer != observer || e.name != name) return false;
    *e.alive = false;
    return true;
  });
}

void NotificationCenter::removeToken(uint64_t token) {
  std::lock_guard lk(mu_);
  std::erase_if(entries_, [&](Entry& e) {
    if (e.token != token) return false;
    *e.alive = false;
    return true;
  });
}

void NotificationCenter::post(const std::string& name, std::any object, Value userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& n) {
  // Deliver to a snapshot of the observers; the alive flag stops delivery to one removed meanwhile.
  std::vector<std::pair<std::shared_ptr<Handler>, std::shared_ptr<bool>>> targets;
  {
    std::lock_guard lk(mu_);
    for (auto& e : entries_)
      if (e.name.empty() || e.name == n.name) targets.emplace_back(e.handler, e.alive);
  }
  for (auto& [handler, alive] : targets) {
    bool live;
    {
      std::lock_guard lk(mu_);
      live = *alive;
    }
    if (live) (*handler)(n);
  }
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard lk(mu_);
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

}  // namespace platform
