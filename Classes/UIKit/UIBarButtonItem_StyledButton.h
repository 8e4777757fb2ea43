/*
 * Offers static functions only, so there is no object to create or keep. Each call returns a new
 * item whose button runs the action on touch-up-inside.
 */
#pragma once
// Factories of the application's bar items: each shows a styled button as its custom view.
#include <memory>
#include <string>

#include "platform/ui/BarItems.h"
#include "platform/ui/Control.h"

class UIBarButtonItem_StyledButton {
 public:
  using Action = platform::ui::Control::Action;
  static platform::ui::BarButtonItemPtr styledBackBarButtonItemWithTarget(const void* target, Action action);
  static platform::ui::BarButtonItemPtr styledCancelBarButtonItemWithTarget(const void* target, Action action);
  // The title is used as given, so the caller passes it already localized; it also sets the width.
  // It is white when enabled and grey when disabled.
  static platform::ui::BarButtonItemPtr styledSubmitBarButtonItemWithTitle(const std::string& title, const void* target,
                                                                           Action action);
  static platform::ui::BarButtonItemPtr styledRefreshBarButtonItemWithTarget(const void* target, Action action);
  // The caller chooses the frame here; the image does not affect the button's size.
  static platform::ui::BarButtonItemPtr styledRightBarButtonItemWithImage(const platform::ui::ImagePtr& image,
                                                                          const platform::ui::Rect& frame,
                                                                          const void* target, Action action);
};
