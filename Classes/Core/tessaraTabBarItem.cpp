/*
 * Draws one tab item from tables keyed by state and reports taps to its delegate. A tap does not
 * change the item's look: the delegate decides, and calls setSelected, which sets the state and
 * rebuilds the subviews.
 */
#include "tessaraTabBarItem.h"

#include "platform/foundation/Localization.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform::ui;

tessaraTabBarItem::tessaraTabBarItem(const Rect& frame)
    : View(frame), fWidth_(static_cast<float>(frame.width())), fHeight_(static_cast<float>(frame.height())) {}

std::shared_ptr<tessaraTabBarItem> tessaraTabBarItem::initWithFrame(const Rect& frame) {
  auto item = std::make_shared<tessaraTabBarItem>(frame);
  auto tap = std::make_shared<TapGestureRecognizer>();
  // The item owns the recogniser, so a strong reference in its callback would form a cycle and the
  // item would never be freed.
  std::weak_ptr<tessaraTabBarItem> weak = item;
  tap->addTarget(item.get(), [weak](GestureRecognizer& g) {
    if (g.state() != GestureState::Ended) return;
    if (auto self = weak.lock()) self->handleSingleTap();
  });
  item->addGestureRecognizer(tap);
  return item;
}

void tessaraTabBarItem::handleSingleTap() {
  if (auto d = delegate_.lock()) d->onTabBarItemClick(*this);
}

void tessaraTabBarItem::setSelected(bool selected) {
  state_ = selected ? 1 : 0;
  reDraw();
}

void tessaraTabBarItem::reDraw() {
  // Loops over a copy, because removing a view changes the list of subviews.
  for (auto sub : std::vector<std::shared_ptr<View>>(subviews())) sub->removeFromSuperview();
  if (auto it = dicBackgroundColor_.find(state_); it != dicBackgroundColor_.end()) setBackgroundColor(it->second);
  // For an item 160 wide and 50 high the icon is 37 square at x 61.5, y 3, and the title starts at
  // y 37 with height 10. A state without a table entry keeps the old background and shows no
  // picture or title.
  double picHeight = 4.0 / 5 * fHeight_ - 3;
  // The icon is square, centred horizontally.
  auto image = std::make_shared<ImageView>(Rect{(fWidth_ - picHeight) / 2, 3, picHeight, picHeight});
  if (auto it = dicImage_.find(state_); it != dicImage_.end()) image->setImage(it->second);
  image->setContentMode(ContentMode::ScaleAspectFit);
  addSubview(image);
  auto label = std::make_shared<Label>(Rect{0, 4.0 / 5 * fHeight_ - 3, fWidth_, fHeight_ / 5.0});
  if (auto it = dicTitle_.find(state_); it != dicTitle_.end()) label->setText(platform::localizedString(it->second));
  if (auto it = dicTitleColor_.find(state_); it != dicTitleColor_.end()) label->setTextColor(it->second);
  label->setFont(Font::boldSystemFont(10));
  label->setBackgroundColor(Color::clear());
  label->setTextAlignment(TextAlignment::Center);
  addSubview(label);
}
