/*
 * Draws the small controls and turns their touches into new values. Control's tracking calls
 * didTrack or didTapInside, which change the value and then send ValueChanged, so an action reads
 * the value already updated. Setters called from code go through the same clamping but send no
 * event. Drawing works from the stored values in the view's own coordinates, with the origin at
 * the top left.
 */
#include "platform/ui/Controls.h"

#include <cmath>

#include "platform/ui/Canvas.h"

namespace platform::ui {

void Switch::draw(Canvas& c) {
  Rect r{0, 0, bounds().width(), bounds().height()};
  c.fillRoundedRect(r, r.height() / 2, on_ ? onTint_ : Color::rgba(0.9, 0.9, 0.9, 1));
  c.strokeRoundedRect(r, r.height() / 2, Color::rgba(0.8, 0.8, 0.8, 1), 1);
  // The knob leaves a margin of 2 all round. At 51 by 31 it is 27 across and sits at x = 2 when
  // off and 51 - 27 - 2 = 22 when on.
  double d = r.height() - 4;
  c.fillEllipse({on_ ? r.width() - d - 2 : 2, 2, d, d}, Color::white());
  c.strokeRoundedRect({on_ ? r.width() - d - 2 : 2, 2, d, d}, d / 2, Color::rgba(0.75, 0.75, 0.75, 1), 0.5);
}

void Slider::setValue(double v, bool) {
  // The limits are put in order first, because std::clamp needs low <= high, while min_ may exceed
  // max_ for a reversed slider or halfway through setting a new range.
  value_ = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
}

Rect Slider::trackRect() const {
  // Each end picture takes its width plus a gap of 4. With two pictures 20 wide in a 200 wide
  // slider, the track starts at 24 and is 152 wide.
  double left = minImage_ ? minImage_->size().width + 4 : 0;
  double right = maxImage_ ? maxImage_->size().width + 4 : 0;
  return {left, 0, std::max(0.0, bounds().width() - left - right), bounds().height()};
}

double Slider::valueAt(Point p) const {
  Rect track = trackRect();
  double w = track.width();
  if (w <= 0) return min_;
  // Points beyond the ends count as the ends. On a track from 24, 152 wide, x = 100 gives (100 -
  // 24) / 152 = 0.5, the middle of the range; this holds for a reversed range too.
  return min_ + std::clamp((p.x - track.x()) / w, 0.0, 1.0) * (max_ - min_);
}

void Slider::touchesBegan(const Touches& t) {
  // Control::touchesBegan ends its own phase scope when it returns. This outer one keeps the phase
  // at Began for the didTrack call below, whose actions may read it.
  TouchPhaseScope phase(*this, TouchPhase::Began);
  Control::touchesBegan(t);
  if (isTracking() && !t.empty()) didTrack(t[0].locationInView(this));
}

void Slider::didTrack(Point p) {
  double before = value_;
  setValue(valueAt(p));
  // The comparison comes after clamping, so dragging on past an end of the track sends nothing
  // more.
  if (continuous_ && value_ != before) sendActionsForControlEvents(ValueChanged);
}

void Slider::touchesEnded(const Touches& t) {
  if (!isTracking()) return;
  auto keep = shared_from_this();
  {
    TouchPhaseScope phase(*this, TouchPhase::Ended);
    if (!t.empty()) setValue(valueAt(t[0].locationInView(this)));
    sendActionsForControlEvents(ValueChanged);
  }
  Control::touchesEnded(t);
}

void Slider::draw(Canvas& c) {
  double h = bounds().height();
  Rect track = trackRect();
  // An empty range would divide by zero, so the thumb then rests at the start. Reversed limits
  // work: from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
  double frac = max_ != min_ ? (value_ - min_) / (max_ - min_) : 0;
  auto end = [&](const ImagePtr& img, double x) {
    Size s = img->size();
    c.drawImage(*img, {x, (h - s.height) / 2, s.width, s.height});
  };
  if (minImage_) end(minImage_, 0);
  if (maxImage_) end(maxImage_, bounds().width() - maxImage_->size().width);
  double x0 = track.x(), w = track.width();
  c.fillRoundedRect({x0, h / 2 - 1, w, 2}, 1, Color::rgba(0.72, 0.72, 0.74, 1));
  c.fillRoundedRect({x0, h / 2 - 1, w * frac, 2}, 1, minTint_);
  double tx = x0 + w * frac;
  if (thumb_) {
    Size s = thumb_->size();
    c.drawImage(*thumb_, {tx - s.width / 2, (h - s.height) / 2, s.width, s.height});
  } else {
    c.fillEllipse({tx - 12, h / 2 - 12, 24, 24}, Color::white());
    c.strokeRoundedRect({tx - 12, h / 2 - 12, 24, 24}, 12, Color::lightGray(), 0.5);
  }
}

std::string Slider::describe() const {
  return "value=" + std::to_string(value_) + Control::describe();
}

void SegmentedControl::setTitle(const std::string& t, size_t i) {
  if (i < items_.size()) items_[i] = t;
}

void SegmentedControl::setImage(ImagePtr image, size_t i) {
  if (i >= items_.size()) return;
  // images_ stays empty until a first picture is set, then grows to one slot per segment.
  if (images_.size() < items_.size()) images_.resize(items_.size());
  images_[i] = std::move(image);
}

void SegmentedControl::insertSegment(const std::string& title, size_t at) {
  at = std::min(at, items_.size());
  items_.insert(items_.begin() + static_cast<long>(at), title);
  enabled_.insert(enabled_.begin() + static_cast<long>(at), true);
  // Later pictures must move along with their segments. At or past the end of images_ nothing is
  // needed, as a missing slot reads as no picture.
  if (at < images_.size()) images_.insert(images_.begin() + static_cast<long>(at), nullptr);
}

void SegmentedControl::removeAllSegments() {
  items_.clear();
  enabled_.clear();
  images_.clear();
  selected_ = -1;
}

void SegmentedControl::didTapInside(Point p) {
  if (items_.empty() || bounds().width() <= 0) return;
  // Control also accepts releases up to 70 outside the bounds, so the index is clamped. With 3
  // segments in 300, x = 250 gives 2.5, segment 2; x = 350 gives 3.5 and is held at 2.
  auto i = static_cast<size_t>(std::clamp(p.x / (bounds().width() / items_.size()), 0.0, items_.size() - 1.0));
  if (!enabled_[i]) return;
  selected_ = static_cast<int64_t>(i);
  sendActionsForControlEvents(ValueChanged);
  // Reset after the actions have run, so that they can still read which segment was tapped.
  if (momentary_) selected_ = -1;
}

void SegmentedControl::draw(Canvas& c) {
  Rect r{0, 0, bounds().width(), bounds().height()};
  // The half-unit inset keeps the 1 wide outline inside the bounds, since strokeRoundedRect
  // centres the line on its path.
  c.strokeRoundedRect(r.insetBy(0.5, 0.5), 4, tint_, 1);
  if (items_.empty()) return;
  double w = r.width() / items_.size();
  for (size_t i = 0; i < items_.size(); ++i) {
    Rect s{w * i, 0, w, r.height()};
    bool sel = static_cast<int64_t>(i) == selected_;
    if (sel) c.fillRect(s.insetBy(1, 1), tint_);
    if (i > 0) c.line({s.x(), 0}, {s.x(), r.height()}, tint_, 1);
    const Color ink = sel ? Color::white() : tint_.withAlpha(enabled_[i] ? 1 : 0.4);
    if (auto image = imageForSegment(i))
      c.drawImageTinted(*image, s.insetBy(4, 3), ink);
    else
      c.drawText(items_[i], s.insetBy(2, 0), Font::systemFont(13), ink, TextAlignment::Center, 1);
  }
}

std::string SegmentedControl::describe() const {
  std::string d = "selected=" + std::to_string(selected_) + " items=[";
  for (size_t i = 0; i < items_.size(); ++i) d += (i ? "," : "") + items_[i];
  return d + "]" + Control::describe();
}

void PageControl::didTapInside(Point p) {
  int64_t before = current_;
  setCurrentPage(p.x < bounds().width() / 2 ? current_ - 1 : current_ + 1);
  // setCurrentPage clamps, so a tap on the left half at page 0, or on the right half at the last
  // page, changes nothing and sends nothing.
  if (current_ != before) sendActionsForControlEvents(ValueChanged);
}

void PageControl::draw(Canvas& c) {
  if (pages_ == 0 || (hidesSingle_ && pages_ == 1)) return;
  double step = 16, total = step * pages_;
  // Centre of the first dot, with the row centred: 3 pages in a width of 100 take 48, so the dots
  // sit at 34, 50 and 66.
  double x = (bounds().width() - total) / 2 + step / 2;
  for (int64_t i = 0; i < pages_; ++i)
    c.fillEllipse({x + step * i - 3.5, bounds().height() / 2 - 3.5, 7, 7},
                  i == current_ ? Color::white() : Color::white(1, 0.35));
}

void ProgressView::draw(Canvas& c) {
  // The bar is drawn at least 2 thick, even when the view is lower.
  double w = bounds().width(), h = std::max(2.0, bounds().height());
  c.fillRect({0, 0, w, h}, track_);
  c.fillRect({0, 0, w * progress(), h}, tint_);
}

std::string ProgressView::describe() const {
  return "progress=" + std::to_string(progress_);
}

void GradientProgressView::draw(Canvas& c) {
  double w = bounds().width(), h = std::max(2.0, bounds().height());
  c.fillRect({0, 0, w, h}, trackTintColor());
  if (colors_.empty()) return;
  // The gradient spans the whole width, not the filled part, so progress uncovers it: at half
  // progress the first half of the colours shows.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, 0);
  for (size_t i = 0; i < colors_.size(); ++i) {
    auto& col = colors_[i];
    // Spreads the stops evenly: three colours land at 0, 0.5 and 1. A single colour goes to 0,
    // which avoids dividing by zero.
    cairo_pattern_add_color_stop_rgba(p, colors_.size() > 1 ? double(i) / (colors_.size() - 1) : 0, col.r, col.g, col.b,
                                      col.a);
  }
  cairo_rectangle(c.cairo(), 0, 0, w * progress(), h);
  cairo_set_source(c.cairo(), p);
  cairo_fill(c.cairo());
  // Cairo holds its own reference to a pattern set as source, so this releases just the local one.
  cairo_pattern_destroy(p);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle style)
    : View(style == ActivityIndicatorStyle::WhiteLarge ? Rect{0, 0, 37, 37} : Rect{0, 0, 20, 20}),
      style_(style),
      color_(style == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white()) {
  setUserInteractionEnabled(false);
  // Starts hidden to agree with the defaults: not animating, and hidden when stopped.
  setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool h) {
  hidesWhenStopped_ = h;
  // Takes effect at once on a stopped spinner: passing false shows it standing still. A running
  // one keeps its visibility until it is stopped.
  if (!animating_) setHidden(h);
}

void ActivityIndicatorView::draw(Canvas& c) {
  drawSpinner(c, {bounds().width() / 2, bounds().height() / 2}, std::min(bounds().width(), bounds().height()) / 2,
              color_);
}

// Draws the spokes 30 degrees apart, from half the radius out to 0.95 of it. Opacity rises from
// 0.25 of the colour's alpha for the first spoke to the full alpha for the last. The line width is
// a fifth of the radius but at least 1.5, so radius 10 gives 2 and radius 5 gives 1.5. The save
// and restore keep the round cap and width from later drawing.
void drawSpinner(Canvas& c, Point centre, double radius, Color color) {
  cairo_t* cr = c.cairo();
  cairo_save(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, std::max(1.5, radius / 5));
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6;
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * (0.25 + 0.75 * i / 11.0));
    cairo_move_to(cr, centre.x + std::cos(a) * radius * 0.5, centre.y + std::sin(a) * radius * 0.5);
    cairo_line_to(cr, centre.x + std::cos(a) * radius * 0.95, centre.y + std::sin(a) * radius * 0.95);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

}  // namespace platform::ui
