/*
 * Turns a position in the stack into a controller and pops to it.
 */
#include "UINavigationController_Extend.h"

void UINavigationController_Extend::popToViewControllerAtIndex(platform::ui::NavigationController& nav, int64_t index,
                                                               bool animated) {
  auto stack = nav.viewControllers();
  // The cast also rejects negative indexes: -1 becomes the largest unsigned value, which is never
  // below the depth.
  if (static_cast<uint64_t>(index) < stack.size()) nav.popToViewController(stack[static_cast<size_t>(index)], animated);
}

void UINavigationController_Extend::popToViewControllerCountDownAtIndex(platform::ui::NavigationController& nav,
                                                                        int64_t n, bool animated) {
  // With depth 3, n = 2 gives index 1; n = 0 gives 3 and pops nothing.
  popToViewControllerAtIndex(nav, static_cast<int64_t>(nav.viewControllers().size()) - n, animated);
}
