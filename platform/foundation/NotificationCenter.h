#pragma once
// Application-wide notifications, delivered synchronously on the posting thread. Observers may add
// and remove observers (themselves included) while a post is being delivered: a removed observer
// gets no further delivery, one added during a post first hears the next post.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

struct Notification {
  std::string name;
  std::any object;
  Value userInfo;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;
  static NotificationCenter& defaultCenter();

  // Registers a handler for a name ("" hears every name). Returns a token for removal.
  uint64_t addObserver(const void* observer, const std::string& name, Handler handler);
  void removeObserver(const void* observer);
  void removeObserver(const void* observer, const std::string& name);
  void removeToken(uint64_t token);
  void post(const std::string& name, std::any object = {}, Value userInfo = {});
  void post(const Notification& n);
  size_t observerCount(const std::string& name) const;

 private:
  struct Entry {
    uint64_t token;
    const void* observer;
    std::string name;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<bool> alive;
  };
  mutable std::recursive_mutex mu_;
  std::vector<Entry> entries_;
  uint64_t nextToken_ = 1;
};

}  // namespace platform
