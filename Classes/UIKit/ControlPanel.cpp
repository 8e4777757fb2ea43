#include "ControlPanel.h"

#include <algorithm>
#include <functional>

#include "Classes/UIKit/UIImage_Color.h"
#include "platform/ui/Application.h"

using namespace platform::ui;

namespace {

struct PanelMetrics {
  double height, margin, gap, buttonTop;
};

PanelMetrics metrics() {
  if (Application::shared().isPad()) return {80, 50, 20, 20};
  return {60, 10, 12, 10};
}

}  // namespace

ControlPanel::ControlPanel(std::vector<std::string> buttonsTitle, ClickHandler clickHandler)
    : buttonsTitle_(std::move(buttonsTitle)), clickHandler_(std::move(clickHandler)) {
  setAlpha(0);
}

void ControlPanel::buildButtons(double parentWidth) {
  const PanelMetrics m = metrics();
  const double n = static_cast<double>(buttonsTitle_.size());
  if (n == 0) return;
  const double width = (parentWidth - 2 * m.margin - m.gap * (n - 1)) / n;
  const double height = m.height - 2 * m.buttonTop;
  for (const auto& title : buttonsTitle_) {
    // Equal titles share the place of the first one, as the bar always has.
    auto first = std::find(buttonsTitle_.begin(), buttonsTitle_.end(), title) - buttonsTitle_.begin();
    auto b = std::make_shared<Button>(
        Rect{m.margin + static_cast<double>(first) * (width + m.gap), m.buttonTop, width, height});
    b->setBackgroundImage(UIImage_Color::imageWithColor(Color::rgba(0, 0.690, 0.816)), StateNormal);
    b->setBackgroundImage(UIImage_Color::imageWithColor(Color::rgba(0.302, 0.439, 0.671)), StateHighlighted);
    b->setTitleColor(Color::white(), StateNormal);
    b->setTitleColor(Color::white(), StateHighlighted);
    b->setTitle(title, StateNormal);
    b->setTitle(title, StateHighlighted);
    std::weak_ptr<View> weak = weak_from_this();
    b->addTarget(
        this,
        [weak](Control& sender) {
          auto self = std::static_pointer_cast<ControlPanel>(weak.lock());
          if (self) self->onButtonClicked(static_cast<Button&>(sender));
        },
        TouchUpInside, "onButtonClicked:");
    b->setCornerRadius(7);
    b->setClipsToBounds(true);
    addSubview(b);
    buttons_.push_back(b);
  }
}

void ControlPanel::fadeIn(const std::shared_ptr<View>& parent, bool animated) {
  if (!parent) return;
  if (isShow_) {
    // Still sliding out (its alpha already 0): shown again at once, or the pending removal would
    // take away the panel that was just asked for.
    if (alpha() > 0) return;
    removeEverything();
  }
  isShow_ = true;
  ++generation_;
  const PanelMetrics m = metrics();
  const double w = parent->bounds().width();
  const double h = parent->bounds().height();
  buildButtons(w);
  // A page shown while its navigation still lays it out gets its final (often shorter) frame
  // afterwards: the panel keeps to the bottom edge, or its buttons end up below the page's bounds
  // where no touch reaches them.
  setAutoresizingMask(FlexibleTopMargin);
  makeRoomBelow(*parent, h - m.height);
  if (!animated) {
    setFrame({0, h - m.height, w, m.height});
    setAlpha(1);
    parent->addSubview(shared_from_this());
    return;
  }
  setFrame({0, h, w, m.height});
  parent->addSubview(shared_from_this());
  View::animate(kAnimationDuration, [this, m] {
    Rect f = frame();
    setFrame({f.x(), f.y() - m.height, f.width(), f.height()});
    setAlpha(1);
  });
}

void ControlPanel::makeRoomBelow(View& parent, double panelTop) {
  giveBackRoom();
  const Point parentOrigin = parent.toWindow({parent.bounds().x(), parent.bounds().y()});
  std::function<void(View&, int)> walk = [&](View& v, int depth) {
    for (const auto& sub : v.subviews()) {
      if (sub.get() == this || sub->isHidden()) continue;
      auto scroll = std::dynamic_pointer_cast<ScrollView>(sub);
      if (!scroll) {
        if (depth < 3) walk(*sub, depth + 1);
        continue;
      }
      const Point top = scroll->toWindow({scroll->bounds().x(), scroll->bounds().y()});
      const double bottom = top.y - parentOrigin.y + parent.bounds().y() + scroll->bounds().height();
      const double covered = bottom - panelTop;
      if (covered <= 0 || covered > scroll->bounds().height()) continue;
      EdgeInsets inset = scroll->contentInset();
      inset.bottom += covered;
      scroll->setContentInset(inset);
      roomGiven_.emplace_back(scroll, covered);
    }
  };
  walk(parent, 0);
}

void ControlPanel::giveBackRoom() {
  for (const auto& [weak, room] : roomGiven_)
    if (auto scroll = weak.lock()) {
      EdgeInsets inset = scroll->contentInset();
      inset.bottom = std::max(0.0, inset.bottom - room);
      scroll->setContentInset(inset);
      scroll->setContentOffset(scroll->clampedOffset(scroll->contentOffset()));
    }
  roomGiven_.clear();
}

void ControlPanel::removeEverything() {
  giveBackRoom();
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  removeFromSuperview();
  buttons_.clear();
  isShow_ = false;
  ++generation_;
}

void ControlPanel::fadeOutWithAnimated(bool animated) {
  if (!isShow_) return;
  // Already sliding out: the first slide's removal stands.
  if (animated && alpha() <= 0) return;
  if (!animated) {
    removeEverything();
    return;
  }
  const uint64_t gen = generation_;
  std::weak_ptr<View> weak = weak_from_this();
  View::animate(
      kAnimationDuration,
      [this] {
        Rect f = frame();
        setFrame({f.x(), f.y() + f.height(), f.width(), f.height()});
        setAlpha(0);
      },
      [weak, gen](bool /*finished*/) {
        // Finish the removal even when the slide was interrupted, or the panel stays "shown" for
        // good and can never be shown again.
        auto self = std::static_pointer_cast<ControlPanel>(weak.lock());
        if (self && self->generation_ == gen) self->removeEverything();
      });
}

void ControlPanel::onButtonClicked(Button& button) {
  if (clickHandler_) clickHandler_(button.titleForState(StateNormal).value_or(""));
}
