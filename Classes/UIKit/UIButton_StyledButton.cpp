#include "UIButton_StyledButton.h"

#include <algorithm>

using namespace platform::ui;

namespace {
// The smallest side a finger reliably touches.
constexpr double kTouchSide = 44;
}  // namespace

std::shared_ptr<Button> UIButton_StyledButton::styledButtonWithBackgroundImage(
    const ImagePtr& background, const ImagePtr& highlighted, const Font& font, const std::string& title,
    const void* target, Control::Action action) {
  double w = font.widthOfText(title) + 20;
  // Without a background picture the button is as high as a finger needs (its title centred in
  // it): a zero height drew the title but left nothing a touch could reach.
  double h = background ? background->size().height : std::max(font.lineHeight(), kTouchSide);
  auto b = std::make_shared<Button>(Rect{0, 0, w, h}, ButtonType::Custom);
  if (background) b->setBackgroundImage(background, StateNormal);
  if (highlighted) b->setBackgroundImage(highlighted, StateHighlighted);
  b->titleLabel()->setFont(font);
  b->setTitle(title, StateNormal);
  if (action) b->addTarget(target, std::move(action), TouchUpInside);
  return b;
}
