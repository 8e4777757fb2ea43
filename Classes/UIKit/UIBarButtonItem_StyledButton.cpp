/*
 * Makes bar items by building a button, styling it and wrapping it as the item's custom view. The
 * back and refresh items share one helper and take their size from a picture. Cancel and submit go
 * through the styled button factory, which sizes the button from its title. The target and action
 * are attached to the button, not to the bar item.
 */
#include "UIBarButtonItem_StyledButton.h"

#include "UIButton_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

namespace {
// The image is used without a null check, so the name must belong to a picture that exists.
ImagePtr stretch(const std::string& name, double left, double top) {
  return Image::named(name)->stretchableImage(left, top);
}

BarButtonItemPtr imageItem(const std::string& normal, const std::string& focus, const void* target,
                           Control::Action action) {
  // The normal picture alone sets the button's size; the focus picture is stretched to the same
  // frame, with a left cap of 30.
  auto n = stretch(normal, 30, 0);
  auto b = std::make_shared<Button>(Rect{{0, 0}, n->size()}, ButtonType::Custom);
  b->setBackgroundImage(n, StateNormal);
  b->setBackgroundImage(stretch(focus, 30, 0), StateHighlighted);
  // An empty action is not attached, which leaves a button that shows but does nothing when
  // tapped.
  if (action) b->addTarget(target, std::move(action), TouchUpInside);
  return std::make_shared<BarButtonItem>(b);
}
}  // namespace

BarButtonItemPtr UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(const void* target, Action action) {
  return imageItem("back_button_normal", "back_button_focus", target, std::move(action));
}

BarButtonItemPtr UIBarButtonItem_StyledButton::styledRefreshBarButtonItemWithTarget(const void* target, Action action) {
  return imageItem("devicelist_refresh_button_normal", "devicelist_refresh_button_focus", target, std::move(action));
}

BarButtonItemPtr UIBarButtonItem_StyledButton::styledCancelBarButtonItemWithTarget(const void* target, Action action) {
  // Caps of 20 on both axes let the picture grow in width and height without distorting its
  // corners.
  auto bg = stretch("button_square", 20, 20);
  auto font = Font::boldSystemFont(isPad() ? 20 : 15);
  auto b = UIButton_StyledButton::styledButtonWithBackgroundImage(
      bg, nullptr, font, platform::localizedString("UI_BTN_CANCEL"), target, std::move(action));
  b->setTitleColor(Color::rgba(0.208, 0.302, 0.388, 1), StateNormal);
  return std::make_shared<BarButtonItem>(b);
}

BarButtonItemPtr UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(const std::string& title,
                                                                                  const void* target, Action action) {
  auto font = Font::systemFont(isPad() ? 20 : 15);
  // With no background picture the factory makes the button at least 44 points high, and only the
  // title is visible.
  auto b =
      UIButton_StyledButton::styledButtonWithBackgroundImage(nullptr, nullptr, font, title, target, std::move(action));
  b->setTitleColor(Color::white(), StateNormal);
  b->setTitleColor(Color::gray(), StateDisabled);
  return std::make_shared<BarButtonItem>(b);
}

BarButtonItemPtr UIBarButtonItem_StyledButton::styledRightBarButtonItemWithImage(const ImagePtr& image,
                                                                                 const Rect& frame, const void* target,
                                                                                 Action action) {
  auto b = std::make_shared<Button>(frame, ButtonType::Custom);
  // A null image is allowed and gives a button of the caller's frame without a picture. Both
  // states share the one image, so pressing does not swap it.
  auto img = image ? image->stretchableImage(30, 0) : nullptr;
  b->setBackgroundImage(img, StateNormal);
  b->setBackgroundImage(img, StateHighlighted);
  if (action) b->addTarget(target, std::move(action), TouchUpInside);
  return std::make_shared<BarButtonItem>(b);
}
