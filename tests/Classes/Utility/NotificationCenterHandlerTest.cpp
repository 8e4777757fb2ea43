/*
 * Checks the shared notification handler: posts reach observers before the call returns, and
 * registrations can be dropped by observer, by name or by sender. Observers are either a shared
 * object with a member function or a plain address with a callback. The handler outlives each
 * test, so every test that registers something must also remove it.
 */
#include "Classes/Utility/NotificationCenterHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Logs each call as a prefix plus the name or value, so one comparison shows which method ran, how
// often and in what order.
struct Page {
  std::vector<std::string> heard;
  void onJump(const platform::Notification& n) { heard.push_back("jump:" + n.name); }
  void onJumpAgain(const platform::Notification& n) { heard.push_back("again:" + n.name); }
  void onMode(const platform::Notification& n) {
    // The cast throws unless the posted object is exactly an int, so posts that reach this method
    // must carry one.
    heard.push_back("mode:" + std::to_string(std::any_cast<int>(n.object)));
  }
};

class NotificationCenterHandlerTest : public ::testing::Test {
 protected:
  NotificationCenterHandler& h = NotificationCenterHandler::sharedInstance();
};

TEST_F(NotificationCenterHandlerTest, OneSharedInstance) {
  EXPECT_EQ(&NotificationCenterHandler::sharedInstance(), &h);
}

TEST_F(NotificationCenterHandlerTest, PostReachesObserverSynchronouslyWithObject) {
  auto page = std::make_shared<Page>();
  h.addObserver(page, &Page::onMode, kModeSwitchNotification);
  h.postNotificationName(kModeSwitchNotification, 2);
  EXPECT_EQ(page->heard, std::vector<std::string>{"mode:2"});
  h.removeObserver(page.get());
}

TEST_F(NotificationCenterHandlerTest, RemovalByNameDropsEveryRegistrationOfThatObserverOnly) {
  auto page = std::make_shared<Page>();
  auto other = std::make_shared<Page>();
  h.addObserver(page, &Page::onJump, kJumpToListNotification);
  h.addObserver(page, &Page::onJumpAgain, kJumpToListNotification);
  h.addObserver(page, &Page::onMode, kModeSwitchNotification);
  h.addObserver(other, &Page::onJump, kJumpToListNotification);
  // The page has two registrations under this name and one under another. Both of the former must
  // go, while its mode registration and the other page's jump registration stay.
  h.removeObserver(page.get(), kJumpToListNotification);
  h.postNotificationName(kJumpToListNotification);
  h.postNotificationName(kModeSwitchNotification, 1);
  EXPECT_EQ(page->heard, std::vector<std::string>{"mode:1"});
  EXPECT_EQ(other->heard, std::vector<std::string>{"jump:jumpToList"});
  h.removeObserver(page.get());
  h.removeObserver(other.get());
  EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(kJumpToListNotification), 0u);
}

TEST_F(NotificationCenterHandlerTest, DestroyedObserverIsNeverCalled) {
  auto page = std::make_shared<Page>();
  // Taken while the page is alive, because page.get() is null after the reset and the address is
  // still needed to remove the registration.
  const void* id = page.get();
  h.addObserver(page, &Page::onJump, kJumpToListNotification);
  page.reset();
  h.postNotificationName(kJumpToListNotification);  // would touch freed memory under ASan if called
  h.removeObserver(id);
}

TEST_F(NotificationCenterHandlerTest, ObjectFilterHearsOnlyThatSender) {
  int sender = 0, stranger = 0;
  int calls = 0;
  h.addObserver(this, kUpdateDeviceListNotification, &sender, [&](const platform::Notification&) { ++calls; });
  h.postNotificationName(kUpdateDeviceListNotification, static_cast<const void*>(&stranger));
  h.postNotificationName(kUpdateDeviceListNotification);
  h.postNotificationName(kUpdateDeviceListNotification, static_cast<const void*>(&sender));
  // Of the three posts, one carries another address and one carries nothing, so only the post from
  // &sender counts.
  EXPECT_EQ(calls, 1);
  h.removeObserver(this, kUpdateDeviceListNotification, &sender);
  h.postNotificationName(kUpdateDeviceListNotification, static_cast<const void*>(&sender));
  EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterHandlerTest, PostWithoutObserversDoesNothing) {
  EXPECT_NO_THROW(h.postNotificationName("nobodyListens"));
}

}  // namespace
