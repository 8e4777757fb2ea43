#pragma once
// Popping a navigation stack by position.
#include <cstdint>

#include "platform/ui/NavigationController.h"

class UINavigationController_Extend {
 public:
  // Pops to the controller at the index (0 is the root) when the index, taken as unsigned, is
  // below the stack's depth; else nothing.
  static void popToViewControllerAtIndex(platform::ui::NavigationController& nav, int64_t index, bool animated);
  // The same with (depth - n): n = 1 names the top controller, n = 2 the one below it.
  static void popToViewControllerCountDownAtIndex(platform::ui::NavigationController& nav, int64_t n, bool animated);
};
