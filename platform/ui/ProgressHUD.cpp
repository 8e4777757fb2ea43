/*
 * Shows and hides a progress box on main run loop timers, and draws it. show waits out the grace
 * time or goes on to showNow; hide cancels a pending grace wait, waits for the rest of the minimum
 * show time or goes on to hideNow. A finished hide ends in done, which detaches the view if asked
 * and notifies the completion and the delegate. A timer id of 0 means none is pending, so
 * callbacks clear their id before acting. boxRect supplies the geometry for both draw and the
 * custom view.
 */
#include "platform/ui/ProgressHUD.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"

namespace platform::ui {

namespace {
RunLoop::Duration secs(double s) {
  return std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(std::max(0.0, s)));
}
// Takes the id by reference and zeroes it, so cancelling twice does nothing the second time.
void cancelTimer(uint64_t& id) {
  if (id) RunLoop::main().cancel(id);
  id = 0;
}
}  // namespace

ProgressHUD::ProgressHUD(Rect frame) : View(frame) {
  setHidden(true);
  setAlpha(0);
  setAutoresizingMask(FlexibleWidth | FlexibleHeight);
}

// The HUD must be held by a shared_ptr before show runs, because its timers and the hide path take
// pointers from this.
std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(const std::shared_ptr<View>& view, bool animated) {
  if (!view) return nullptr;
  auto hud = std::make_shared<ProgressHUD>(Rect{0, 0, view->bounds().width(), view->bounds().height()});
  hud->setRemoveFromSuperViewOnHide(true);
  view->addSubview(hud);
  hud->show(animated);
  return hud;
}

std::shared_ptr<ProgressHUD> ProgressHUD::HUDForView(const std::shared_ptr<View>& view) {
  if (!view) return nullptr;
  auto& sv = view->subviews();
  // Subviews are drawn in order, so searching from the back finds the topmost HUD first.
  for (auto it = sv.rbegin(); it != sv.rend(); ++it)
    if (auto h = std::dynamic_pointer_cast<ProgressHUD>(*it)) return h;
  return nullptr;
}

// True means a HUD was found, even if it was already hidden.
bool ProgressHUD::hideHUDForView(const std::shared_ptr<View>& view, bool animated) {
  auto hud = HUDForView(view);
  if (!hud) return false;
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(animated);
  return true;
}

size_t ProgressHUD::hideAllHUDsForView(const std::shared_ptr<View>& view, bool animated) {
  if (!view) return 0;
  size_t n = 0;
  // Iterates over a copy, because an unanimated hide can remove the HUD from the view's list
  // during the loop.
  for (auto& v : std::vector(view->subviews()))
    if (auto h = std::dynamic_pointer_cast<ProgressHUD>(v)) {
      h->setRemoveFromSuperViewOnHide(true);
      h->hide(animated);
      ++n;
    }
  return n;
}

void ProgressHUD::setCustomView(std::shared_ptr<View> v) {
  if (custom_) custom_->removeFromSuperview();
  custom_ = std::move(v);
  if (custom_) addSubview(custom_);
  placeCustomView();
}

void ProgressHUD::placeCustomView() {
  if (!custom_) return;
  const Rect box = boxRect();
  // Puts the view's top edge 20 below the box's top, where draw starts its content: with the box
  // at y 100 and a view 40 high, the centre is at 140.
  custom_->setCenter({box.midX(), box.y() + 20 + custom_->frame().height() / 2});
}

// A new show overrides any hide still waiting on a timer. If the HUD is already up it simply
// stays, and its minimum show time is not restarted.
void ProgressHUD::show(bool animated) {
  animatedShow_ = animated;
  taskInProgress_ = true;
  cancelTimer(delayTimer_);
  cancelTimer(minShowTimer_);
  if (showing_) return;
  if (grace_ > 0) {
    // A repeated show during the grace time does not restart the wait.
    if (graceTimer_) return;
    // The weak pointer lets the HUD be destroyed while the timer is pending.
    std::weak_ptr<View> weak = weak_from_this();
    graceTimer_ = RunLoop::main().scheduleAfter(secs(grace_), [weak] {
      auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
      if (!self) return;
      self->graceTimer_ = 0;
      if (self->taskInProgress_) self->showNow();
    });
    return;
  }
  showNow();
}

void ProgressHUD::showNow() {
  // Set before the animation, so a hide that arrives during it is treated as hiding a visible HUD.
  showing_ = true;
  shownAt_ = monotonicSeconds();
  placeCustomView();
  animate(animatedShow_ ? kAnimationDuration : 0, [this] {
    setHidden(false);
    setAlpha(1);
  });
}

void ProgressHUD::hide(bool animated) {
  taskInProgress_ = false;
  cancelTimer(delayTimer_);
  if (graceTimer_) {
    // Hidden before its grace time ran out: it never shows.
    cancelTimer(graceTimer_);
    // The completion and delegate are still notified, though nothing was seen.
    done();
    return;
  }
  if (!showing_) return;
  double shownFor = monotonicSeconds() - shownAt_;
  // With a minimum of 1 second and 0.4 elapsed, the hide runs 0.6 seconds later. Until then
  // showing_ stays true, and a new show can cancel it.
  if (minShow_ > 0 && shownFor < minShow_) {
    cancelTimer(minShowTimer_);
    std::weak_ptr<View> weak = weak_from_this();
    minShowTimer_ = RunLoop::main().scheduleAfter(secs(minShow_ - shownFor), [weak, animated] {
      auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
      if (!self) return;
      self->minShowTimer_ = 0;
      self->hideNow(animated);
    });
    return;
  }
  hideNow(animated);
}

// The task counts as in progress until the timer fires, and the minimum show time is checked only
// then. A later call replaces the pending delay.
void ProgressHUD::hide(bool animated, double afterDelay) {
  cancelTimer(delayTimer_);
  std::weak_ptr<View> weak = weak_from_this();
  delayTimer_ = RunLoop::main().scheduleAfter(secs(afterDelay), [weak, animated] {
    auto self = std::static_pointer_cast<ProgressHUD>(weak.lock());
    if (!self) return;
    self->delayTimer_ = 0;
    self->hide(animated);
  });
}

void ProgressHUD::hideNow(bool animated) {
  if (!showing_) return;
  showing_ = false;
  setAlpha(0);
  setHidden(true);
  if (!animated) {
    done();
    return;
  }
  // The view is already hidden and the animation changes nothing; it only leads to done. The
  // strong pointer keeps the HUD alive until then.
  auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
  animate(kAnimationDuration, {}, [self](bool) { self->done(); });
}

void ProgressHUD::done() {
  // Removal from the superview may drop the last other reference, so this one keeps the object
  // valid to the end.
  auto self = shared_from_this();
  setAlpha(0);
  setHidden(true);
  if (removeOnHide_) removeFromSuperview();
  // Moved out before the call, so a completion runs for one hide only.
  if (auto c = std::move(completion_)) c();
  completion_ = nullptr;
  if (auto d = delegate_.lock()) d->hudWasHidden(*this);
}

// Adds up the indicator, the texts and 20 of padding on each side. A bare spinner gives 37 + 40 =
// 77 square, centred at 121.5, 201.5 in a 320 by 480 view.
Rect ProgressHUD::boxRect() const {
  double w = 0, h = 0;
  double indicator = mode_ == HUDMode::Text ? 0 : mode_ == HUDMode::DeterminateHorizontalBar ? 20 : 37;
  if (mode_ == HUDMode::CustomView && custom_) indicator = custom_->frame().height();
  w = mode_ == HUDMode::DeterminateHorizontalBar
          ? 120
          : (mode_ == HUDMode::CustomView && custom_ ? custom_->frame().width() : indicator);
  h = indicator;
  // A small HUD view (a spinner slot) still shows its texts whole: the box may exceed the view.
  double maxW = std::max(bounds().width() - 40, 240.0);
  if (!label_.empty()) {
    Size s = labelFont_.sizeOfText(label_, 0);
    w = std::max(w, std::min(s.width, maxW));
    // The gap of 4 is left out when the label comes first in the box, as in text mode.
    h += (h > 0 ? 4 : 0) + s.height;
  }
  if (!detail_.empty()) {
    Size s = Font::boldSystemFont(12).sizeOfText(detail_, maxW);
    w = std::max(w, s.width);
    h += 4 + s.height;
  }
  w += 40;
  h += 40;
  // Keeps a tall box from getting too narrow: a height of 200 needs a width of at least 160.
  w = std::max(w, h * 0.8);
  return {(bounds().width() - w) / 2, (bounds().height() - h) / 2, w, h};
}

void ProgressHUD::draw(Canvas& c) {
  if (dim_) c.fillRect({0, 0, bounds().width(), bounds().height()}, Color::rgba(0, 0, 0, 0.3));
  Rect box = boxRect();
  c.fillRoundedRect(box, 10, color_);
  // y moves down by the same amounts boxRect adds for each mode and text; change both together or
  // the content leaves the box.
  double y = box.y() + 20;
  double cx = box.midX();
  switch (mode_) {
    case HUDMode::Indeterminate:
      drawSpinner(c, {cx, y + 18.5}, 18.5, Color::white());
      y += 37;
      break;
    case HUDMode::Determinate: {
      c.strokeRoundedRect({cx - 18.5, y, 37, 37}, 18.5, Color::white(), 2);
      cairo_t* cr = c.cairo();
      cairo_move_to(cr, cx, y + 18.5);
      // Starts at twelve o'clock and runs clockwise, as y points down: progress 0.25 ends at three
      // o'clock. Starting from the centre makes it a pie slice.
      cairo_arc(cr, cx, y + 18.5, 16, -M_PI / 2, -M_PI / 2 + 2 * M_PI * progress_);
      cairo_close_path(cr);
      c.setColor(Color::white());
      cairo_fill(cr);
      y += 37;
      break;
    }
    case HUDMode::AnnularDeterminate: {
      cairo_t* cr = c.cairo();
      c.strokeRoundedRect({cx - 16, y + 2.5, 32, 32}, 16, Color::white(0.5, 0.3), 3);
      // Clears any current point, which cairo would otherwise join to the arc with a line.
      cairo_new_path(cr);
      cairo_arc(cr, cx, y + 18.5, 16, -M_PI / 2, -M_PI / 2 + 2 * M_PI * progress_);
      c.setColor(Color::white());
      cairo_set_line_width(cr, 3);
      cairo_stroke(cr);
      y += 37;
      break;
    }
    case HUDMode::DeterminateHorizontalBar:
      c.strokeRoundedRect({cx - 60, y + 5, 120, 10}, 5, Color::white(), 1.5);
      // The fill sits 2 inside the 120 wide track, so half progress is 58 wide.
      c.fillRoundedRect({cx - 58, y + 7, 116 * progress_, 6}, 3, Color::white());
      y += 20;
      break;
    case HUDMode::CustomView:
      // The custom view draws itself as a subview; only its space is skipped here.
      if (custom_) y += custom_->frame().height();
      break;
    case HUDMode::Text:
      break;
  }
  if (!label_.empty()) {
    if (mode_ != HUDMode::Text) y += 4;
    double h = labelFont_.lineHeight();
    c.drawText(label_, {box.x() + 10, y, box.width() - 20, h}, labelFont_, Color::white(), TextAlignment::Center, 1);
    y += h;
  }
  if (!detail_.empty()) {
    Font f = Font::boldSystemFont(12);
    Size s = f.sizeOfText(detail_, box.width() - 20);
    c.drawText(detail_, {box.x() + 10, y + 4, box.width() - 20, s.height}, f, Color::white(), TextAlignment::Center, 0);
  }
}

std::string ProgressHUD::describe() const {
  std::string d = showing_ ? "showing" : "hidden";
  if (!label_.empty()) d += " label=\"" + label_ + "\"";
  if (!detail_.empty()) d += " detail=\"" + detail_ + "\"";
  return d;
}

}  // namespace platform::ui
