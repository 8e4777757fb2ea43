/*
 * Keeps the scroll position in the bounds origin and turns drags, glides and pinches into changes
 * of it, telling the delegate at each step. A drag runs through beginDrag, dragTo and endDrag, and
 * simulateDrag makes those calls in a row. Offset changes go through setContentOffset, which
 * reports a scroll when the value really changes. The closing calls of an animation or a glide
 * wait on the main run loop and reach the view through a weak pointer.
 */
#include "platform/ui/ScrollView.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {

namespace {
RunLoop::Duration scrollSecs(double s) {
  return std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(s));
}
}  // namespace

Point ScrollView::maxContentOffset() const {
  // Content smaller than the view would put the maximum below the minimum, so the minimum wins:
  // 300 points in a 480 point view without insets give -180, raised to 0. std::clamp in
  // clampedOffset needs this order.
  return {std::max(-inset_.left, contentSize_.width + inset_.right - bounds().width()),
          std::max(-inset_.top, contentSize_.height + inset_.bottom - bounds().height())};
}

Point ScrollView::clampedOffset(Point p) const {
  Point lo = minContentOffset(), hi = maxContentOffset();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::notifyDidScroll() {
  if (auto d = scrollDelegate_.lock()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point p) {
  Rect b = bounds();
  // An unchanged offset ends here, so a delegate that sets the same offset again from its
  // did-scroll call does not recurse.
  if (b.origin == p) return;
  b.origin = p;
  View::setBounds(b);
  notifyDidScroll();
}

void ScrollView::setContentOffset(Point p, bool animated) {
  setContentOffset(p);
  if (!animated) return;
  // The waiting task must not own the view; if the view is gone by then, the call is dropped.
  std::weak_ptr<View> weak = weak_from_this();
  RunLoop::main().scheduleAfter(scrollSecs(kScrollAnimation), [weak] {
    auto self = std::static_pointer_cast<ScrollView>(weak.lock());
    if (!self) return;
    if (auto d = self->scrollDelegate_.lock()) d->scrollViewDidEndScrollingAnimation(*self);
  });
}

void ScrollView::simulateDrag(Point translation, Point velocity) {
  if (!scrollEnabled_) return;
  // A delegate may release the last owner during these calls; this reference keeps the view alive
  // to the end.
  auto keep = shared_from_this();
  beginDrag();
  dragTo(translation);
  endDrag(velocity);
}

void ScrollView::beginDrag() {
  if (dragging_) return;
  auto keep = shared_from_this();
  dragging_ = true;
  dragStart_ = dragMoved_ = contentOffset();
  if (auto d = scrollDelegate_.lock()) d->scrollViewWillBeginDragging(*this);
}

void ScrollView::dragTo(Point translation) {
  if (!dragging_) return;
  // The offset moves against the finger: start 100 and translation 30 give 70. dragMoved_ stays
  // unclamped even when the shown offset is clamped, and endDrag works from it.
  dragMoved_ = {dragStart_.x - translation.x, dragStart_.y - translation.y};
  setContentOffset(bounces_ ? dragMoved_ : clampedOffset(dragMoved_));
}

void ScrollView::endDrag(Point velocity) {
  if (!dragging_) return;
  auto keep = shared_from_this();
  auto d = scrollDelegate_.lock();
  const Point moved = dragMoved_;
  // Where the content comes to rest: a short glide in the direction of the velocity, or the
  // nearest page in that direction when paging.
  Point target{moved.x - velocity.x * 0.2, moved.y - velocity.y * 0.2};
  if (paging_ && bounds().width() > 0 && bounds().height() > 0) {
    // Negative velocity takes the next page, positive the previous one, zero the nearest. Offset
    // 400 with pages of 320 is 1.25 pages, so the results are 640, 320 and 320.
    auto page = [](double off, double v, double size) {
      double p = off / size;
      return (v < 0 ? std::ceil(p) : v > 0 ? std::floor(p) : std::round(p)) * size;
    };
    target = {page(moved.x, velocity.x, bounds().width()), page(moved.y, velocity.y, bounds().height())};
  }
  target = clampedOffset(target);
  // The target is clamped before this call, so a value the delegate writes into it is used as it
  // stands.
  if (d) d->scrollViewWillEndDragging(*this, velocity, target);
  dragging_ = false;
  // Content pulled past its end also counts: at offset -50 with no velocity or insets the target
  // is 0, so it glides back.
  bool decelerate = target != contentOffset();
  if (d) d->scrollViewDidEndDragging(*this, decelerate);
  if (!decelerate) return;
  decelerating_ = true;
  if (d) d->scrollViewWillBeginDecelerating(*this);
  setContentOffset(target);
  std::weak_ptr<View> weak = weak_from_this();
  RunLoop::main().scheduleAfter(scrollSecs(kDeceleration), [weak] {
    auto self = std::static_pointer_cast<ScrollView>(weak.lock());
    if (!self) return;
    self->decelerating_ = false;
    if (auto dd = self->scrollDelegate_.lock()) dd->scrollViewDidEndDecelerating(*self);
  });
}

bool ScrollView::scrollsAlong(bool vertical) const {
  if (!scrollEnabled_) return false;
  const Point lo = minContentOffset(), hi = maxContentOffset();
  if (vertical) return hi.y > lo.y + 0.5 || (alwaysBounceVertical_ && bounces_);
  return hi.x > lo.x + 0.5;
}

void ScrollView::setZoomScale(double s, bool) {
  auto d = scrollDelegate_.lock();
  std::shared_ptr<View> zv = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  if (!zv) return;
  // The inner max keeps the range valid when the maximum was set below the minimum.
  s = std::clamp(s, minZoom_, std::max(minZoom_, maxZoom_));
  // The size is taken while the zoom is 1, so scales do not pile up: 100 points at 2 and then at 3
  // give 300, not 600.
  if (zoom_ == 1 || unzoomedContent_ == Size{}) unzoomedContent_ = zv->bounds().size;
  zoom_ = s;
  Transform t = zv->transform();
  t.scale = s;
  zv->setTransform(t);
  contentSize_ = {unzoomedContent_.width * s, unzoomedContent_.height * s};
  d->scrollViewDidZoom(*this);
}

void ScrollView::simulatePinch(double scale) {
  auto keep = shared_from_this();
  auto d = scrollDelegate_.lock();
  std::shared_ptr<View> zv = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  if (!zv) return;
  zooming_ = true;
  d->scrollViewWillBeginZooming(*this, zv.get());
  // The pinch multiplies the current zoom and the result is clamped, which is why the end call
  // reports zoom_ and not the product.
  setZoomScale(zoom_ * scale);
  zooming_ = false;
  d->scrollViewDidEndZooming(*this, zv.get(), zoom_);
}

std::string ScrollView::describe() const {
  auto o = contentOffset();
  return "offset=(" + std::to_string(int(o.x)) + "," + std::to_string(int(o.y)) + ")";
}

}  // namespace platform::ui
