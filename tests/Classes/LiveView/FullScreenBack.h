#pragma once
// Leaving a tablet full-screen live page as a person does: its bars are hidden over the picture, a
// tap on the picture brings them back (once the double tap's wait is over), and Back is touched in
// the bar where it is drawn. The picture and its toolbar stay where they were while the bar shows.
#include <gtest/gtest.h>

#include "Classes/LiveView/IPCamLiveVC.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/Driver.h"
#include "support/PeerWait.h"

namespace livetests {

inline void tapFullScreenBack(platform::ui::testing::Driver& driver, const std::shared_ptr<IPCamLiveVC>& full) {
  using platform::ui::Point;
  ASSERT_TRUE(testsupport::waitForPeer([&] { return full->isViewLoaded() && full->view()->window(); }))
      << "the full-screen page is on screen";
  auto nav = full->navigationController();
  ASSERT_TRUE(nav);
  const Point picture = full->_liveScrollView->toWindow({0, 0});
  if (nav->isNavigationBarHidden()) {
    ASSERT_TRUE(driver.tap(full->_liveImage)) << driver.lastError();
    ASSERT_TRUE(testsupport::waitForPeer([&] { return !nav->isNavigationBarHidden(); }, 100))
        << "a tap on the picture shows the bar";
  }
  driver.window().layoutIfNeeded();
  const Point now = full->_liveScrollView->toWindow({0, 0});
  EXPECT_EQ(now.x, picture.x);
  EXPECT_EQ(now.y, picture.y) << "the picture stays where it was under the bar";
  const double screenHeight = driver.window().bounds().height();
  if (!full->_ptzScrollView->isHidden())
    EXPECT_LE(full->_ptzScrollView->toWindow({0, full->_ptzScrollView->bounds().height()}).y, screenHeight)
        << "the toolbar ends on the screen";
  // The pan/tilt miniature and pad that come with the bar show below it.
  for (const auto& overlay : {std::static_pointer_cast<platform::ui::View>(full->ptMini),
                              full->ptBtnView ? full->ptBtnView->view() : nullptr})
    if (overlay && overlay->window() && !overlay->isHidden())
      EXPECT_GE(overlay->toWindow({0, 0}).y, platform::ui::NavigationBar::kHeight) << overlay->testId();
  ASSERT_TRUE(driver.tapBarButton(full->navigationItem().leftBarButtonItem()))
      << "the full screen's back button: " << driver.lastError();
}

}  // namespace livetests
