/*
 * Implements the view tree: geometry, subview order, hit testing, coordinate conversion, layout,
 * raw touches and a single first responder shared by all views. A parent owns its subviews in a
 * vector ordered back to front, and hit testing and the insertion methods rely on that order. A
 * size change through setFrame or setBounds marks the view for layout and resizes its subviews by
 * their masks; layoutIfNeeded later runs the pending layouts. Conversions between views go by way
 * of window coordinates. Linking uses weak_from_this and removal shared_from_this, so a shared
 * pointer should own a view before it joins a tree.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {
// Weak, so the responder role does not keep a view alive; once the view is destroyed, lock() gives
// null and there is simply no first responder.
std::weak_ptr<View> g_firstResponder;
}

Point Touch::locationInView(const View* view) const {
  return view ? view->fromWindow(location) : location;
}

void Layer::addAnimation(const LayerTransition& t, const std::string& key) {
  auto now = RunLoop::main().now().time_since_epoch();
  // A second transition under the same key replaces the first and restarts its time.
  animations_[key] = {
      t, now + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(t.duration))};
}

std::optional<LayerTransition> Layer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  if (it == animations_.end()) return std::nullopt;
  // The end is exclusive: a 0.25 s transition added at 10.0 s is no longer reported at 10.25 s.
  // The expired entry stays in the map until its key is reused or removeAllAnimations runs.
  if (RunLoop::main().now().time_since_epoch() >= it->second.until) return std::nullopt;
  return it->second.t;
}

View::View(Rect frame) : frame_(frame), bounds_({0, 0}, frame.size) {}

View::~View() {
  // Recognizers are shared and can outlive the view, so they are detached here.
  for (auto& g : gestures_) g->attach(nullptr);
}

void View::setFrame(const Rect& f) {
  Size old = frame_.size;
  frame_ = f;
  bounds_.size = f.size;
  if (old != f.size) {
    needsLayout_ = true;
    // resizeSubviews reads the new size from frame_ and gets the old one as its argument, so
    // frame_ must be updated first. A pure move skips both layout and resizing.
    if (autoresizesSubviews_) resizeSubviews(old);
  }
}

void View::setBounds(const Rect& b) {
  Size old = bounds_.size;
  bounds_ = b;
  // The frame keeps its centre when the bounds change size.
  Point c = center();
  // Example: a frame at (10, 10) sized 100x100 has its centre at (60, 60); bounds of 40x40 give a
  // frame at (40, 40).
  frame_ = {{c.x - b.width() / 2, c.y - b.height() / 2}, b.size};
  if (old != b.size) {
    needsLayout_ = true;
    if (autoresizesSubviews_) resizeSubviews(old);
  }
}

void View::setCenter(Point c) {
  frame_.origin = {c.x - frame_.width() / 2, c.y - frame_.height() / 2};
}

void View::resizeSubviews(Size old) {
  double dw = frame_.width() - old.width, dh = frame_.height() - old.height;
  if (dw == 0 && dh == 0) return;
  for (auto& v : subviews_) {
    unsigned m = v->autoresizing_;
    if (m == AutoresizingNone) continue;
    Rect r = v->frame_;
    // Shares one axis's size change among the flexible parts in proportion to their present
    // lengths. Example: a parent grows from 100 to 140, and a child at x 20, width 60, has a
    // flexible left margin and width. The total is 80, so the margin gets 40*20/80 = 10 and the
    // width 30; the child ends at x 30, width 90, with its right margin still 20. A flexible right
    // margin needs no result of its own, as it is what remains.
    auto distribute = [](double delta, bool a, bool b, bool c, double& origin, double& size, double sizeV, double lead,
                         double trail) {
      int flex = int(a) + int(b) + int(c);
      if (flex == 0) return;
      double total = (a ? lead : 0) + (b ? sizeV : 0) + (c ? trail : 0);
      double da, db;
      if (total > 0) {
        da = a ? delta * lead / total : 0;
        db = b ? delta * sizeV / total : 0;
      } else {
        // With no positive length to weigh by, the flexible parts share equally, which also avoids
        // dividing by zero.
        da = a ? delta / flex : 0;
        db = b ? delta / flex : 0;
      }
      origin += da;
      size += db;
    };
    double x = r.x(), w = r.width(), y = r.y(), h = r.height();
    distribute(dw, m & FlexibleLeftMargin, m & FlexibleWidth, m & FlexibleRightMargin, x, w, r.width(), r.x(),
               old.width - r.maxX());
    distribute(dh, m & FlexibleTopMargin, m & FlexibleHeight, m & FlexibleBottomMargin, y, h, r.height(), r.y(),
               old.height - r.maxY());
    // Going through setFrame carries the resize on to the child's own subviews.
    v->setFrame({x, y, w, h});
  }
}

void View::addSubview(const std::shared_ptr<View>& v) {
  insertSubview(v, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& v, size_t index) {
  if (!v || v.get() == this) return;
  auto keep = v;  // removing it from its old superview must not release it
  if (auto old = v->superview()) {
    auto& sv = old->subviews_;
    auto it = std::find(sv.begin(), sv.end(), v);
    if (it != sv.end()) {
      // The index was counted with the view still in the list. Moving A to index 2 in [A, B, C]
      // becomes index 1 once A is erased, giving [B, A, C], so A still lands just before C.
      if (old.get() == this && static_cast<size_t>(it - sv.begin()) < index) --index;
      sv.erase(it);
    }
  } else {
    v->willMoveToSuperview(this);
  }
  // An index past the end means the front.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<long>(index), v);
  v->superview_ = weak_from_this();
  v->didMoveToSuperview();
  if (window()) v->notifyMovedToWindow();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& v, const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // An unknown sibling puts the view at the back; insertSubviewAbove puts it at the front instead.
  insertSubview(v, it == subviews_.end() ? 0 : static_cast<size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& v, const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  insertSubview(v, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
  auto sup = superview();
  if (!sup) return;
  // The superview's list may hold the last reference, and the view is still used after the erase.
  auto keep = shared_from_this();
  // Must cover descendants too, or a text field inside a removed subtree would remain first
  // responder. The role is cleared directly, without calling resignFirstResponder.
  if (isFirstResponder() || (g_firstResponder.lock() && g_firstResponder.lock()->isDescendantOfView(this)))
    g_firstResponder.reset();
  willMoveToSuperview(nullptr);
  auto& sv = sup->subviews_;
  sv.erase(std::remove(sv.begin(), sv.end(), keep), sv.end());
  superview_.reset();
  didMoveToSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& v) {
  auto it = std::find(subviews_.begin(), subviews_.end(), v);
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.push_back(keep);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& v) {
  auto it = std::find(subviews_.begin(), subviews_.end(), v);
  if (it == subviews_.end()) return;
  auto keep = *it;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), keep);
}

std::shared_ptr<View> View::viewWithTag(int64_t tag) {
  // Tags start at 0, so a search for 0 returns the receiver itself unless its tag was changed.
  if (tag_ == tag) return shared_from_this();
  for (auto& v : subviews_)
    if (auto f = v->viewWithTag(tag)) return f;
  return nullptr;
}

bool View::isDescendantOfView(const View* v) const {
  // Starts at the view itself, so a view counts as its own descendant.
  for (const View* p = this; p; p = p->superview_.lock().get())
    if (p == v) return true;
  return false;
}

Window* View::window() const {
  const View* top = this;
  for (auto p = superview(); p; p = p->superview()) top = p.get();
  // Null when the topmost view is not a Window, that is, when the tree is detached.
  return dynamic_cast<Window*>(const_cast<View*>(top));
}

void View::notifyMovedToWindow() {
  didMoveToWindow();
  for (auto& v : subviews_) {
    // A subview added while this view was still being made (in its constructor, before a shared
    // pointer owned it) could not learn its superview then: it does now, or its window, its
    // window position and the touch's way up from it would stop at it.
    if (v->superview_.expired()) v->superview_ = weak_from_this();
    v->notifyMovedToWindow();
  }
}

std::shared_ptr<View> View::hitTest(Point p) {
  if (hidden_ || alpha_ < 0.01 || !acceptsTouches()) return nullptr;
  if (!pointInside(p)) return nullptr;
  // Walks from the end because the last subview is the frontmost. The bounds check above comes
  // first, so parts of a subview that stick out of this view cannot be hit.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    auto& v = *it;
    // Converts to the subview's coordinates. With a frame origin of (20, 10), a bounds origin of
    // (0, 100) and no translation, (50, 50) becomes (30, 140).
    Point q{p.x - v->frame_.x() + v->bounds_.x() - v->transform_.tx,
            p.y - v->frame_.y() + v->bounds_.y() - v->transform_.ty};
    if (auto hit = v->hitTest(q)) return hit;
  }
  return shared_from_this();
}

bool View::pointInside(Point p) const {
  return bounds_.contains(p);
}

Point View::toWindow(Point p) const {
  Point q = p;
  for (const View* v = this; v; v = v->superview_.lock().get()) {
    q.x += v->frame_.x() - v->bounds_.x() + v->transform_.tx;
    q.y += v->frame_.y() - v->bounds_.y() + v->transform_.ty;
  }
  return q;
}

Point View::fromWindow(Point p) const {
  // toWindow only shifts points, so the window position of this view's (0, 0) is the whole offset
  // and subtracting it inverts the conversion.
  Point origin = toWindow({0, 0});
  return {p.x - origin.x, p.y - origin.y};
}

Point View::convertPointToView(Point p, const View* to) const {
  Point w = toWindow(p);
  return to ? to->fromWindow(w) : w;
}

Point View::convertPointFromView(Point p, const View* from) const {
  Point w = from ? from->toWindow(p) : p;
  return fromWindow(w);
}

Rect View::convertRectToView(const Rect& r, const View* to) const {
  return {convertPointToView(r.origin, to), r.size};
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before the call, so a setNeedsLayout made during layoutSubviews survives for the
    // next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Subviews are visited even when this view is clean, since their flags are not passed upwards.
  // The copy lets a layout add or remove subviews during the loop.
  for (auto& v : std::vector<std::shared_ptr<View>>(subviews_)) v->layoutIfNeeded();
}

void View::sizeToFit() {
  Size s = sizeThatFits(frame_.size);
  setFrame({frame_.origin, s});
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
  if (!g) return;
  // Must come before attach(this), because removal from the old view attaches the recognizer to
  // null.
  if (auto old = g->view(); old && old.get() != this) old->removeGestureRecognizer(g);
  if (std::find(gestures_.begin(), gestures_.end(), g) == gestures_.end()) gestures_.push_back(g);
  g->attach(this);
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g) {
  auto it = std::find(gestures_.begin(), gestures_.end(), g);
  if (it == gestures_.end()) return;
  (*it)->attach(nullptr);
  gestures_.erase(it);
}

void View::touchesBegan(const Touches& t) {
  // An override that does not call this version stops the touch from climbing further.
  if (auto s = superview()) s->touchesBegan(t);
}
void View::touchesMoved(const Touches& t) {
  if (auto s = superview()) s->touchesMoved(t);
}
void View::touchesEnded(const Touches& t) {
  if (auto s = superview()) s->touchesEnded(t);
}
void View::touchesCancelled(const Touches& t) {
  if (auto s = superview()) s->touchesCancelled(t);
}

bool View::becomeFirstResponder() {
  if (!canBecomeFirstResponder()) return false;
  auto cur = g_firstResponder.lock();
  if (cur.get() == this) return true;
  // The current responder may refuse by returning false from an override; it then keeps the role.
  if (cur && !cur->resignFirstResponder()) return false;
  g_firstResponder = weak_from_this();
  return true;
}

bool View::resignFirstResponder() {
  if (g_firstResponder.lock().get() == this) g_firstResponder.reset();
  return true;
}

bool View::isFirstResponder() const {
  return g_firstResponder.lock().get() == this;
}

bool View::endEditing(bool) {
  auto cur = g_firstResponder.lock();
  if (cur && cur->isDescendantOfView(this)) return cur->resignFirstResponder();
  return true;
}

void View::animate(double duration, const std::function<void()>& changes, Completion completion) {
  animate(duration, 0, 0, changes, std::move(completion));
}

void View::animate(double duration, double delay, unsigned, const std::function<void()>& changes,
                   Completion completion) {
  if (changes) changes();
  if (!completion) return;
  // Negative values count as zero: a duration of 0.3 with a delay of -1 completes after 0.3 s.
  auto d = std::chrono::duration_cast<RunLoop::Duration>(
      std::chrono::duration<double>(std::max(0.0, duration) + std::max(0.0, delay)));
  RunLoop::main().scheduleAfter(d, [c = std::move(completion)] { c(true); });
}

}  // namespace platform::ui
