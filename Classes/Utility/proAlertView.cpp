/*
 * Restyles the toolkit's alert: layout removes the stock background picture, and drawing paints a
 * translucent rounded panel with a gloss in colours shared by the whole class. Delayed and direct
 * dismissal run through one override, which can refuse a single button index. The shake is two
 * methods that schedule each other by timer until a flag is cleared. The timers refer to the alert
 * weakly, so it must be owned by a shared_ptr for them to have an effect.
 */
#include "proAlertView.h"

#include <cmath>
#include <typeinfo>

#include "platform/foundation/Timer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageView.h"

using namespace platform::ui;

namespace {
// Empty until setBackgroundColor is called; draw then uses a clear colour and only the gloss
// shows.
std::optional<Color>& fill() {
  static std::optional<Color> c;
  return c;
}
std::optional<Color>& stroke() {
  static std::optional<Color> c;
  return c;
}
}  // namespace

void proAlertView::setBackgroundColor(Color f, Color s) {
  fill() = f;
  stroke() = s;
}
std::optional<Color> proAlertView::fillColor() {
  return fill();
}
std::optional<Color> proAlertView::strokeColor() {
  return stroke();
}

void proAlertView::layoutSubviews() {
  // Our toolkit positions the alert's texts and buttons here; the alert's own background picture
  // (an image view of exactly that class, tag 0) goes, as this alert draws its own.
  AlertView::layoutSubviews();
  for (auto& v : subviews()) {
    const View& view = *v;
    // The exact type test spares subclasses of ImageView. The loop ends at the first removal
    // because removing a view may change the list being walked.
    if (typeid(view) == typeid(ImageView) && v->tag() == 0) {
      v->removeFromSuperview();
      break;
    }
  }
}

// Only builds the path; the caller fills, strokes or clips it. cairo_arc adds the straight edges
// between the corners itself. The radius should not exceed half the shorter side.
void proAlertView::drawRoundedRect(const Rect& r, cairo_t* cr, double radius) {
  double x = r.x(), y = r.y(), w = r.width(), h = r.height();
  cairo_new_sub_path(cr);
  cairo_move_to(cr, x, y + h / 2);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_arc(cr, x + w - radius, y + radius, radius, 3 * M_PI / 2, 2 * M_PI);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_close_path(cr);
}

void proAlertView::draw(Canvas& c) {
  cairo_t* cr = c.cairo();
  double x = 0, y = 0, w = bounds().width(), h = bounds().height();
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_line_width(cr, 2);
  Color f = fill().value_or(Color::clear());
  Color s = stroke().value_or(Color::clear());
  drawRoundedRect({x + 2, y + 2, w - 4, h - 4}, cr, 8);
  cairo_set_source_rgba(cr, f.r, f.g, f.b, f.a * 0.8);
  cairo_fill_preserve(cr);
  cairo_set_source_rgba(cr, s.r, s.g, s.b, s.a * 0.8);
  cairo_stroke(cr);
  drawRoundedRect({x + 3, y + 3, w - 6, h - 6}, cr, 8);
  cairo_clip(cr);
  // The gloss: an ellipse over the top, filled with a fading white.
  cairo_save(cr);
  // A unit circle is scaled into the ellipse: at w = 280 its centre is (150, -45) and its radii
  // are 280 and 70, so it reaches down to y = 25. The restore undoes the scaling but keeps the
  // path for the clip.
  cairo_translate(cr, -130 + w, -115 + w / 4);
  cairo_scale(cr, w, w / 4);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_clip(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(x, y, x, h / 5);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.35);
  cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0.06);
  cairo_rectangle(cr, x, y, w, h / 5);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

void proAlertView::disableDismissForIndex(int32_t index) {
  // Only one index is remembered; a later call replaces it.
  canIndex_ = index;
  disableDismiss_ = true;
}

void proAlertView::dismissWithClickedButtonIndex(int64_t index, bool animated) {
  if (disableDismiss_ && index == canIndex_) return;
  AlertView::dismissWithClickedButtonIndex(index, animated);
}

void proAlertView::dismissAlert() {
  // Goes through the override above, so the alert stays up if its cancel index is the refused one.
  dismissWithClickedButtonIndex(cancelButtonIndex(), true);
}

void proAlertView::hideAfter(float seconds) {
  std::weak_ptr<View> weak = weak_from_this();
  platform::performAfter(
      std::weak_ptr<const void>(weak), seconds,
      [weak] {
        if (auto self = std::static_pointer_cast<proAlertView>(weak.lock())) self->dismissAlert();
      },
      "dismissAlert");
}

void proAlertView::vibrateAlert(float seconds) {
  canVirate_ = true;
  moveLeft();
  std::weak_ptr<View> weak = weak_from_this();
  platform::performAfter(
      std::weak_ptr<const void>(weak), seconds,
      [weak] {
        if (auto self = std::static_pointer_cast<proAlertView>(weak.lock())) self->stopVibration();
      },
      "stopVibration");
}

void proAlertView::moveLeft() {
  // After stopVibration the pending step returns here without scheduling another, which ends the
  // chain.
  if (!canVirate_) return;
  animate(kShakeStep, [this] { setTransform(Transform::translation(kShakeDistance, 0)); });
  std::weak_ptr<View> weak = weak_from_this();
  platform::performAfter(
      std::weak_ptr<const void>(weak), kShakeStep,
      [weak] {
        if (auto self = std::static_pointer_cast<proAlertView>(weak.lock())) self->moveRight();
      },
      "moveRight");
}

void proAlertView::moveRight() {
  if (!canVirate_) return;
  animate(kShakeStep, [this] { setTransform(Transform::translation(-kShakeDistance, 0)); });
  std::weak_ptr<View> weak = weak_from_this();
  platform::performAfter(
      std::weak_ptr<const void>(weak), kShakeStep,
      [weak] {
        if (auto self = std::static_pointer_cast<proAlertView>(weak.lock())) self->moveLeft();
      },
      "moveLeft");
}

void proAlertView::stopVibration() {
  canVirate_ = false;
  // The last step left the alert shifted by 10 to one side; this puts it back.
  setTransform(Transform::translation(0, 0));
}
