/*
 * Posts to local centers and checks who hears what, above all when observers are added or removed
 * while a post is running.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <vector>

using platform::Notification;
using platform::NotificationCenter;

TEST(NotificationCenter, DeliversSynchronouslyWithObjectAndUserInfo) {
  NotificationCenter nc;
  // Only its address is used, as the observer's identity; the value is not read.
  int observer;
  int seenObject = 0;
  std::string seenInfo;
  nc.addObserver(&observer, "modeSwitch", [&](const Notification& n) {
    seenObject = std::any_cast<int>(n.object);
    seenInfo = n.userInfo.value("k", "");
  });
  nc.post("modeSwitch", 2, {{"k", "v"}});
  EXPECT_EQ(seenObject, 2);
  EXPECT_EQ(seenInfo, "v");
  nc.post("other");
  EXPECT_EQ(seenObject, 2);
}

TEST(NotificationCenter, ObserverRemovedDuringPostGetsNoFurtherDelivery) {
  NotificationCenter nc;
  int a, b, c;
  std::vector<std::string> heard;
  // Registered first and called first, so b is removed before its turn and the first post gives a,
  // c.
  nc.addObserver(&a, "x", [&](const Notification&) {
    heard.push_back("a");
    nc.removeObserver(&b);  // b has not been called yet in this post
    nc.removeObserver(&a);  // removing oneself while running is allowed
  });
  nc.addObserver(&b, "x", [&](const Notification&) { heard.push_back("b"); });
  nc.addObserver(&c, "x", [&](const Notification&) {
    heard.push_back("c");
    // Each run of c adds one more observer. The second post hears the one added in the first,
    // while the one it adds itself has to wait.
    nc.addObserver(&c, "x", [&](const Notification&) { heard.push_back("c-late"); });
  });
  nc.post("x");
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "c"})) << "an observer added during a post hears the next one";
  heard.clear();
  nc.post("x");
  EXPECT_EQ(heard, (std::vector<std::string>{"c", "c-late"}));
}

TEST(NotificationCenter, RemoveByNameKeepsOtherNames) {
  NotificationCenter nc;
  int o;
  int n1 = 0, n2 = 0;
  nc.addObserver(&o, "one", [&](const Notification&) { ++n1; });
  nc.addObserver(&o, "two", [&](const Notification&) { ++n2; });
  // Takes away one name only; the same observer still hears "two".
  nc.removeObserver(&o, "one");
  nc.post("one");
  nc.post("two");
  EXPECT_EQ(n1, 0);
  EXPECT_EQ(n2, 1);
  EXPECT_EQ(nc.observerCount("two"), 1u);
}
