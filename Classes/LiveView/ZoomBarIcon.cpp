/*
 * Turns a drag into delegate reports and a zoom level. touchesBegan decides whether the drag
 * counts, touchesMoved passes points on while m_isMoving holds, and touchesEnded works out the
 * level. The bar frame must be set first, as both the start test and the level depend on it.
 */
#include "ZoomBarIcon.h"

using namespace platform::ui;

std::shared_ptr<ZoomBarIcon> ZoomBarIcon::initWithFrame(Rect frame) {
  return std::make_shared<ZoomBarIcon>(frame);
}

ZoomBarIcon::ZoomBarIcon(Rect frame) : ImageView(frame) {
  setImage(Image::named("zoom_slider"));
  setUserInteractionEnabled(true);
  setMultipleTouchEnabled(true);
}

Point ZoomBarIcon::locationOf(const Touches& t) const {
  if (t.empty()) return {};
  auto s = superview();
  return t[0].locationInView(s ? s.get() : nullptr);
}

// For a bar at x 10 and 120 wide, d is 20: below 30 gives 1, below 70 gives 2, below 110 gives 3,
// the rest 4.
int64_t ZoomBarIcon::levelAt(Point p, Rect bar) {
  const double x0 = bar.x(), d = bar.width() / 6;
  if (p.x < x0 + d) return 1;
  if (p.x < x0 + 3 * d) return 2;
  if (p.x < x0 + 5 * d) return 3;
  return 4;
}

void ZoomBarIcon::touchesBegan(const Touches& t) {
  const Point p = locationOf(t);
  const Rect& b = m_barFrame;
  m_isMoving = !t.empty() && b.x() <= p.x && p.x <= b.x() + b.width() && b.y() <= p.y && p.y <= b.y() + b.height();
  if (m_isMoving)
    if (auto d = m_delegate.lock()) d->iconMovingBeginWithPoint(p);
  ImageView::touchesBegan(t);
}

void ZoomBarIcon::touchesMoved(const Touches& t) {
  if (m_isMoving)
    if (auto d = m_delegate.lock()) d->iconMovingWithPoint(locationOf(t));
  ImageView::touchesMoved(t);
}

void ZoomBarIcon::touchesEnded(const Touches& t) {
  if (m_isMoving) {
    const Point p = locationOf(t);
    m_zoomLevel = levelAt(p, m_barFrame);
    // The flag and the level are updated before the delegate runs, so its callbacks read current
    // values.
    m_isMoving = false;
    if (auto d = m_delegate.lock()) {
      d->iconMovingEndWithPoint(p);
      d->levelChangeWithLevel(m_zoomLevel);
    }
  }
  ImageView::touchesEnded(t);
}
