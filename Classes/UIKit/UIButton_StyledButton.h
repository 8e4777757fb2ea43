#pragma once
// The application's styled button: a background picture and a title in a given font.
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

class UIButton_StyledButton {
 public:
  // Frame (0, 0, title width + 20, height of the normal background, or 44 points (a finger's
  // touch) without one); the action runs on touch-up-inside.
  static std::shared_ptr<platform::ui::Button> styledButtonWithBackgroundImage(
      const platform::ui::ImagePtr& background, const platform::ui::ImagePtr& highlighted,
      const platform::ui::Font& font, const std::string& title, const void* target,
      platform::ui::Control::Action action);
};
