/*
 * Turns bar items into views and places them in a toolbar, a navigation bar and a tab bar. Toolbar
 * and NavigationBar ask each item for its view through barView(), which gives the custom view or a
 * button the item keeps, and place it by its frame size. Taps travel back to the item's action, or
 * to the callback given to show() or setItems(). NavigationBar works out positions only in show(),
 * from its bounds at that moment, so it needs its size before that call.
 */
#include "platform/ui/BarItems.h"

#include <cmath>

#include "platform/ui/Canvas.h"

namespace platform::ui {

namespace {
std::string systemTitle(BarButtonSystemItem s) {
  switch (s) {
    case BarButtonSystemItem::Done:
      return "Done";
    case BarButtonSystemItem::Cancel:
      return "Cancel";
    case BarButtonSystemItem::Edit:
      return "Edit";
    case BarButtonSystemItem::Save:
      return "Save";
    case BarButtonSystemItem::Add:
      return "+";
    case BarButtonSystemItem::Refresh:
      return "Refresh";
    case BarButtonSystemItem::Action:
      return "Share";
    case BarButtonSystemItem::Trash:
      return "Delete";
    case BarButtonSystemItem::Play:
      return "Play";
    case BarButtonSystemItem::Pause:
      return "Pause";
    case BarButtonSystemItem::Camera:
      return "Camera";
    default:
      return "";
  }
}
}  // namespace

// Reaches whichever view exists already; a button made later takes the flag from enabled_ in
// barView(). For a custom view that is not a Control only the item's own flag changes.
void BarButtonItem::setEnabled(bool e) {
  enabled_ = e;
  if (button_) button_->setEnabled(e);
  if (auto c = std::dynamic_pointer_cast<Control>(custom_)) c->setEnabled(e);
}

bool BarButtonItem::perform() {
  if (!enabled_) return false;
  // The action may drop the last outside reference to this item, so a local one keeps it alive
  // until the call returns.
  auto keep = shared_from_this();
  if (custom_) {
    auto c = std::dynamic_pointer_cast<Control>(custom_);
    // A custom view answers only if it is an enabled, visible Control. Its own targets then do the
    // work and action_ is not called.
    if (!c || !c->isEnabled() || c->isHidden()) return false;
    c->sendActionsForControlEvents(TouchUpInside);
    return true;
  }
  if (action_) action_(*this);
  return true;
}

std::shared_ptr<View> BarButtonItem::barView() {
  if (custom_) return custom_;
  // Spaces have no view: Toolbar turns them into distance and NavigationBar skips them.
  if (system_ == BarButtonSystemItem::FlexibleSpace || system_ == BarButtonSystemItem::FixedSpace) return nullptr;
  if (!button_) {
    button_ = std::make_shared<Button>(Rect{0, 0, 44, 44}, ButtonType::System);
    // The item owns the button and the button owns this handler, so a strong reference here would
    // keep both alive for ever.
    std::weak_ptr<BarButtonItem> weak = weak_from_this();
    button_->addTarget(
        this,
        [weak](Control&) {
          if (auto self = weak.lock(); self && self->action_) self->action_(*self);
        },
        TouchUpInside);
  }
  std::string t = title_.empty() ? systemTitle(system_) : title_;
  if (!t.empty()) button_->setTitle(t);
  if (image_) button_->setImage(image_);
  button_->titleLabel()->setFont(style_ == BarButtonItemStyle::Done ? Font::boldSystemFont(17) : Font::systemFont(17));
  // A positive width_ wins; otherwise the content plus 16 points, but at least 44: a fitted width
  // of 20 gives 44, one of 50 gives 66. Title, picture and font are set first because the
  // measurement depends on them.
  double w = width_ > 0 ? width_ : std::max(44.0, button_->sizeThatFits({}).width + 16);
  button_->setFrame({0, 0, w, 44});
  button_->setEnabled(enabled_);
  return button_;
}

void NavigationItem::setLeftBarButtonItem(BarButtonItemPtr i, bool) {
  left_.clear();
  if (i) left_.push_back(std::move(i));
  changed();
}

void NavigationItem::setRightBarButtonItem(BarButtonItemPtr i, bool) {
  right_.clear();
  if (i) right_.push_back(std::move(i));
  changed();
}

void Toolbar::setItems(std::vector<BarButtonItemPtr> items, bool) {
  items_ = std::move(items);
  setNeedsLayout();
  layoutSubviews();
}

// The first pass gets the views and adds up the fixed widths, the second places them from left to
// right. All subviews are taken out first, so a view added by other code does not survive a
// layout.
void Toolbar::layoutSubviews() {
  for (auto& v : std::vector(subviews())) v->removeFromSuperview();
  double fixed = 0;
  int flex = 0;
  std::vector<std::shared_ptr<View>> views;
  for (auto& it : items_) {
    auto v = it ? it->barView() : nullptr;
    // Null entries are stored too, so that views[i] stays matched with items_[i].
    views.push_back(v);
    if (it && it->systemItem() == BarButtonSystemItem::FlexibleSpace)
      ++flex;
    else if (it && it->systemItem() == BarButtonSystemItem::FixedSpace)
      fixed += it->width();
    else if (v)
      fixed += v->frame().width();
  }
  double gap = 8;
  // What flexible spaces share: the width less the views, the fixed spaces and one gap per item
  // plus one, or zero on overflow. In a bar 320 wide with a 44-wide button, a flexible space and
  // another such button, fixed is 88, the gaps are 32 and spare is 200, so the buttons start at 8
  // and 260.
  double spare = std::max(0.0, bounds().width() - fixed - gap * (items_.size() + 1));
  double x = gap;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto& it = items_[i];
    if (!it) continue;
    if (it->systemItem() == BarButtonSystemItem::FlexibleSpace) {
      x += flex ? spare / flex : 0;
      continue;
    }
    if (it->systemItem() == BarButtonSystemItem::FixedSpace) {
      x += it->width();
      continue;
    }
    if (auto& v = views[i]) {
      Rect f = v->frame();
      v->setFrame({x, (bounds().height() - f.height()) / 2, f.width(), f.height()});
      addSubview(v);
      x += f.width() + gap;
    }
  }
}

namespace {

double relativeLuminance(Color c) {
  auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
}

// The same in either order of arguments: 1 for equal colours, up to 1.05 / 0.05 = 21 for black and
// white. Alpha plays no part.
double contrast(Color a, Color b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// Rebuilds the bar from scratch, and the order matters: the back text is chosen by the room the
// right items leave, and the title comes last, in what remains. A null item leaves the bar empty.
void NavigationBar::show(NavigationItem* item, std::optional<std::string> backTitle, std::function<void()> onBack) {
  for (auto& v : std::vector(subviews())) v->removeFromSuperview();
  back_.reset();
  double w = bounds().width(), h = bounds().height();
  double left = 8, right = w - 8;
  if (!item) return;
  bool first = true;
  // The first item ends up rightmost and the others follow inward. In a bar 320 wide, two 44-wide
  // items start at 268 and 220, and right finishes at 216.
  for (auto& it : item->rightBarButtonItems()) {
    auto v = it ? it->barView() : nullptr;
    if (!v) continue;
    Rect f = v->frame();
    // A strip as tall as the bar (a page bar of buttons) runs to the bar's edge: a margin there
    // would leave a sliver of the bar beside it.
    if (first && f.height() >= h) right = w;
    first = false;
    right -= f.width();
    v->setFrame({right, (h - f.height()) / 2, f.width(), f.height()});
    addSubview(v);
    right -= 4;
  }
  bool hasLeft = !item->leftBarButtonItems().empty();
  if (backTitle && !hasLeft && !item->hidesBackButton()) {
    back_ = std::make_shared<Button>(Rect{0, 0, 80, h}, ButtonType::System);
    back_->titleLabel()->setFont(Font::systemFont(17));
    // The back text in the bar's tint where it reads on the bar, else black or white.
    Color ink = Color::systemBlue();
    if (contrast(ink, tint_) < 4.5) ink = contrast(Color::black(), tint_) >= contrast(Color::white(), tint_)
                                              ? Color::black()
                                              : Color::white();
    back_->setTitleColor(ink);
    // The page's title keeps its room: a back title that would cut it shortens to "Back", then to
    // the arrow alone, as the platform's bar does.
    const double titleWidth =
        item->titleView() ? item->titleView()->frame().width() : Font::boldSystemFont(17).widthOfText(item->title());
    // The title is centred, so the wider side counts twice. In a bar 320 wide without right items,
    // a back button 80 wide gives side = 8 + 80 + 4 = 92 and leaves 136, enough for a title of up
    // to 132. If no text leaves enough room, the arrow stays.
    for (const std::string& candidate : {"< " + *backTitle, std::string("< Back"), std::string("<")}) {
      back_->setTitle(candidate);
      back_->setFrame({left, 0, std::max(44.0, std::min(120.0, back_->sizeThatFits({}).width + 8)), h});
      const double side = std::max(back_->frame().maxX() + 4, w - right);
      if (w - 2 * side >= titleWidth + 4) break;
    }
    back_->setTestId("back");
    back_->addTarget(
        this,
        [onBack](Control&) {
          if (onBack) onBack();
        },
        TouchUpInside);
    addSubview(back_);
    left = back_->frame().maxX() + 4;
  }
  for (auto& it : item->leftBarButtonItems()) {
    auto v = it ? it->barView() : nullptr;
    if (!v) continue;
    Rect f = v->frame();
    v->setFrame({left, (h - f.height()) / 2, f.width(), f.height()});
    addSubview(v);
    left += f.width() + 4;
  }
  double side = std::max(left, w - right);
  // The title is centred on the bar when it fits there; items wider on one side (a page bar of
  // buttons) would leave it no centred room at all, so it then takes the room between the items,
  // as the platform's bar does, and never reaches under them or past the bar.
  const double centredRoom = std::max(0.0, w - 2 * side);
  const double betweenRoom = std::max(0.0, right - left);
  // With left at 8 and right at 200 in a bar 320 wide, side is 120, the centred room 80 and the
  // room between the items 192. A view 100 wide misses the first, so it goes at 8 + (192 - 100) /
  // 2 = 54 and ends at 154.
  if (auto tv = item->titleView()) {
    Rect f = tv->frame();
    double x = (w - f.width()) / 2;
    if (f.width() > centredRoom) {
      f.size.width = std::min(f.width(), betweenRoom);
      x = left + (betweenRoom - f.width()) / 2;
    }
    tv->setFrame({x, (h - f.height()) / 2, f.width(), f.height()});
    addSubview(tv);
    title_.reset();
  } else {
    const bool centred = Font::boldSystemFont(17).widthOfText(item->title()) <= centredRoom;
    title_ = std::make_shared<Label>(centred ? Rect{side, 0, centredRoom, h} : Rect{left, 0, betweenRoom, h});
    title_->setText(item->title());
    title_->setFont(Font::boldSystemFont(17));
    title_->setTextAlignment(TextAlignment::Center);
    if (contrast(Color::black(), tint_) < contrast(Color::white(), tint_)) title_->setTextColor(Color::white());
    addSubview(title_);
  }
}

void NavigationBar::draw(Canvas& c) {
  // Half a point thick and centred a quarter point above the bottom edge, so the whole line falls
  // inside the bounds.
  c.line({0, bounds().height() - 0.25}, {bounds().width(), bounds().height() - 0.25}, Color::rgba(0.7, 0.7, 0.7, 1),
         0.5);
}

// The items are read during this call and not kept, so later changes to them need another call. A
// null item makes a blank, enabled tab, which keeps the indexes in step with the list; a selected
// value outside the list, such as -1, highlights no tab.
void TabBar::setItems(std::vector<TabBarItem*> items, int64_t selected, std::function<void(size_t)> onTap) {
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  for (size_t i = 0; i < items.size(); ++i) {
    auto b = std::make_shared<Button>(Rect{}, ButtonType::Custom);
    TabBarItem* it = items[i];
    bool sel = static_cast<int64_t>(i) == selected;
    b->setTitle(it ? it->title : "");
    b->titleLabel()->setFont(Font::systemFont(10));
    b->setTitleColor(sel ? Color::systemBlue() : Color::gray());
    if (it && (sel && it->selectedImage ? it->selectedImage : it->image))
      b->setImage(sel && it->selectedImage ? it->selectedImage : it->image);
    b->setSelected(sel);
    b->setEnabled(!it || it->enabled);
    b->setTestId("tab" + std::to_string(i));
    b->addTarget(
        this,
        [onTap, i](Control&) {
          if (onTap) onTap(i);
        },
        TouchUpInside);
    buttons_.push_back(b);
    addSubview(b);
  }
  layoutSubviews();
}

void TabBar::layoutSubviews() {
  if (buttons_.empty()) return;
  double w = bounds().width() / buttons_.size();
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setFrame({w * i, 0, w, bounds().height()});
}

}  // namespace platform::ui
