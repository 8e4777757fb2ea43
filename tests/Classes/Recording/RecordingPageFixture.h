/*
 * Puts one page on top of a navigation stack and moves time by hand. SetUp has to come before
 * show, because the tablet case sets the shared application's idiom and screen size there and show
 * builds its window to match. show pushes the page over an empty root, so going back has somewhere
 * to land. Tests then act through drive, read top or alertShows, and call settle when timers or
 * animations have to run.
 */
#pragma once
// A recording page over the real hub and integrator, shown in a navigation controller of its own
// window on a phone or a tablet (the test's parameter); the run loop turns on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Classes/Core/RecordingFixture.h"
#include "Classes/Recording/RecordingPages.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/testing/Driver.h"

namespace rectest {

class RecordingPageTest : public RecordingHubTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RecordingHubTest::SetUp();
    if (tablet()) {
      platform::ui::Application::shared().setIdiom(platform::ui::UserInterfaceIdiom::Pad);
      platform::ui::Application::shared().setScreenSize({1024, 768});
    }
    registerRecordingPages();
  }
  // The window lets go of its root first, and the loop runs idle so that work the pages left
  // queued ends before the base teardown.
  void TearDown() override {
    if (window) window->setRootViewController(nullptr);
    window.reset();
    nav.reset();
    platform::RunLoop::main().runUntilIdle();
    RecordingHubTest::TearDown();
  }
  bool tablet() const { return GetParam(); }
  void show(const std::shared_ptr<platform::ui::ViewController>& page) {
    using namespace platform::ui;
    const Size size = tablet() ? Size{1024, 768} : Size{320, 568};
    window = std::make_shared<Window>(Rect{{0, 0}, size});
    auto root = std::make_shared<ViewController>();
    nav = std::make_shared<NavigationController>(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
    nav->pushViewController(page, false);
    settle(1);
  }
  // The predicate is never true, so the loop turns for the full 20 ms. Time then moves in steps of
  // 0.25 s with the queue emptied after each; 0.3 is rounded up to two steps, 0.5 s.
  void settle(double seconds = 0) {
    auto& loop = platform::RunLoop::main();
    loop.runUntilIdle();
    loop.runUntil([] { return false; }, std::chrono::milliseconds(20));
    for (double t = 0; t < seconds; t += 0.25) {
      loop.advanceSeconds(0.25);
      loop.runUntilIdle();
    }
  }
  std::shared_ptr<platform::ui::ViewController> top() const { return nav ? nav->topViewController() : nullptr; }
  platform::ui::testing::Driver drive() const { return platform::ui::testing::Driver(window); }
  bool alertShows(const std::string& title, const std::string& message, int64_t tag) {
    auto d = drive();
    return d.hasAlert() && d.alertTitle() == title && d.alertMessage() == message && d.alertTag() == tag;
  }

  std::shared_ptr<platform::ui::NavigationController> nav;
};

}  // namespace rectest
