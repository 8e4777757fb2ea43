#pragma once
// What the live view's view tests share: a phone on the virtual clock with the real string table,
// and a recorder of the application notifications heard through NotificationCenterHandler.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

// Every post of the named notifications, with its object as text ("" for none, numbers in decimal).
class PostedNotifications {
 public:
  explicit PostedNotifications(std::vector<std::string> names) : names_(std::move(names)) {
    for (const auto& n : names_)
      NotificationCenterHandler::sharedInstance().addObserver(this, n, nullptr,
                                                              [this](const platform::Notification& p) {
                                                                posts.push_back({p.name, textOf(p.object)});
                                                              });
  }
  ~PostedNotifications() { NotificationCenterHandler::sharedInstance().removeObserver(this); }
  PostedNotifications(const PostedNotifications&) = delete;
  PostedNotifications& operator=(const PostedNotifications&) = delete;

  struct Post {
    std::string name, object;
    bool operator==(const Post&) const = default;
  };
  std::vector<Post> posts;

  static std::string textOf(const std::any& o) {
    if (!o.has_value()) return "";
    if (auto s = std::any_cast<std::string>(&o)) return *s;
    if (auto i = std::any_cast<int64_t>(&o)) return std::to_string(*i);
    return "<" + std::string(o.type().name()) + ">";
  }

 private:
  std::vector<std::string> names_;
};

inline void PrintTo(const PostedNotifications::Post& p, std::ostream* os) {
  *os << p.name << " \"" << p.object << "\"";
}

class LiveViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::reloadLocalizedStrings();
    platform::ui::Application::shared().reset();
  }
  void TearDown() override {
    platform::ui::Application::shared().reset();
    platform::RunLoop::main().runUntilIdle();
  }
  static void advance(double s) { platform::RunLoop::main().advanceSeconds(s); }
};
