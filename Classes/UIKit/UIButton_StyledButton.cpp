#include "UIButton_StyledButton.h"

using namespace platform::ui;

std::shared_ptr<Button> UIButton_StyledButton::styledButtonWithBackgroundImage(
    const ImagePtr& background, const ImagePtr& highlighted, const Font& font, const std::string& title,
    const void* target, Control::Action action) {
  double w = font.widthOfText(title) + 20;
  double h = background ? background->size().height : 0;
  auto b = std::make_shared<Button>(Rect{0, 0, w, h}, ButtonType::Custom);
  if (background) b->setBackgroundImage(background, StateNormal);
  if (highlighted) b->setBackgroundImage(highlighted, StateHighlighted);
  b->titleLabel()->setFont(font);
  b->setTitle(title, StateNormal);
  if (action) b->addTarget(target, std::move(action), TouchUpInside);
  return b;
}
