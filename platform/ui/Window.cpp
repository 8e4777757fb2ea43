/*
 * Keeps a window's subviews in stacking order and turns a finger's down, move and up into calls on
 * gesture recognisers, the touched view or a scroll view. touchBegan picks the receivers and keeps
 * them in session_, so later moves and the end go to them wherever the finger is by then. From
 * there a recogniser can take the touch from the view, or a scroll view can take it from both.
 * Without a touched view in session_, the later touch calls do nothing. overlays_ tells alerts
 * from content when views are inserted, picked or resized.
 */
#include "platform/ui/Window.h"

#include <cmath>
#include <functional>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

namespace {
// How far a finger travels before its touch becomes a scroll view's drag.
constexpr double kScrollSlop = 12;
}  // namespace

Window::Window(Rect frame) : View(frame) {
  setBackgroundColor(Color::black());
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
  if (vc == root_) return;
  auto old = root_;
  if (old) {
    // The old view leaves the window between the begin and end of its disappearance. While the
    // window is not visible no transition is sent; makeKeyAndVisible sends the root's appearance
    // later.
    if (visible_) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (visible_) old->endAppearanceTransition();
  }
  root_ = std::move(vc);
  if (!root_) return;
  auto v = root_->view();
  v->setFrame(bounds());
  // Index 0 keeps the root beneath presented pages and alerts that are already in the window.
  insertSubview(v, 0);
  if (visible_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

void Window::makeKeyAndVisible() {
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  Application::shared().setKeyWindow(self);
  // A page presented while no window was key (a page's load presents one before the window shows)
  // comes on screen with its window.
  std::function<void(const std::shared_ptr<ViewController>&)> attach = [&](const std::shared_ptr<ViewController>& vc) {
    if (!vc) return;
    for (const auto& child : vc->childViewControllers()) attach(child);
    auto shown = vc->presentedViewController();
    if (!shown) return;
    // A view that already has a superview is left alone, so a repeated call does not insert it
    // twice.
    if (shown->isViewLoaded() && !shown->view()->superview()) {
      shown->view()->setFrame(bounds());
      addPresentedView(shown->view());
    }
    attach(shown);
  };
  attach(root_);
  // A repeated call still takes key status and attaches waiting pages, but the root's appearance
  // is sent once.
  if (visible_) return;
  visible_ = true;
  if (root_) {
    root_->beginAppearanceTransition(true, false);
    root_->endAppearanceTransition();
  }
}

bool Window::isKeyWindow() const {
  return Application::shared().keyWindow().get() == this;
}

void Window::addPresentedView(const std::shared_ptr<View>& v) {
  size_t at = subviews().size();
  for (size_t i = 0; i < subviews().size(); ++i) {
    for (auto& o : overlays_)
      if (o.lock() == subviews()[i]) {
        // Ends as the lowest overlay's index: with root, page, alert it is 2, so the new view goes
        // between page and alert. Without overlays it stays at the end.
        at = std::min(at, i);
      }
  }
  insertSubview(v, at);
}

void Window::addOverlayView(const std::shared_ptr<View>& v) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [](auto& w) { return w.expired(); }),
                  overlays_.end());
  overlays_.push_back(v);
  addSubview(v);
}

std::shared_ptr<View> Window::topContentView() const {
  std::shared_ptr<View> top;
  for (auto& v : subviews()) {
    bool overlay = false;
    for (auto& o : overlays_)
      if (o.lock() == v) overlay = true;
    // Later subviews lie higher, so the last match wins; the result is null when nothing
    // qualifies.
    if (!overlay && !v->isHidden()) top = v;
  }
  return top;
}

void Window::layoutSubviews() {
  if (root_ && root_->isViewLoaded()) root_->view()->setFrame(bounds());
}

void Window::applyScreenBounds() {
  Rect b = Application::shared().screenBounds();
  setFrame(b);
  for (auto& v : subviews()) {
    bool overlay = false;
    for (auto& o : overlays_)
      if (o.lock() == v) overlay = true;
    if (overlay || (root_ && root_->isViewLoaded() && v == root_->view())) v->setFrame(b);
  }
}

bool Window::touchBegan(Point p, int tapCount) {
  // Pending layout runs first so that the hit test sees current frames.
  layoutIfNeeded();
  // An unfinished touch is dropped here without a cancel; WindowServer calls touchCancelled before
  // starting another.
  session_ = {};
  auto hit = hitTest(p);
  if (!hit) return false;
  session_.hit = hit;
  session_.last = p;
  Touch t{p, tapCount};
  bool onControl = dynamic_cast<Control*>(hit.get()) != nullptr;
  for (auto v = hit; v; v = v->superview()) {
    // A control handles its own taps: recognisers of the views around it do not see the touch.
    if (onControl && v != hit) break;
    for (auto& g : v->gestureRecognizers()) {
      if (!g->isEnabled()) continue;
      if (auto d = g->delegate().lock(); d && !d->gestureRecognizerShouldReceiveTouch(*g, t)) continue;
      session_.recognizers.push_back(g);
    }
  }
  session_.start = p;
  for (auto v = hit; v; v = v->superview()) {
    // A slider's thumb follows the finger whichever way it goes.
    if (dynamic_cast<Slider*>(v.get())) {
      // Also drops scroll views already found between the touched view and the slider.
      session_.scrollers.clear();
      break;
    }
    if (auto sv = std::dynamic_pointer_cast<ScrollView>(v); sv && sv->isScrollEnabled() && !sv->isHidden())
      session_.scrollers.push_back(sv);
  }
  Touches ts{t};
  for (auto& g : session_.recognizers) g->touchesBegan(ts);
  hit->touchesBegan(ts);
  return true;
}

bool Window::startScrollingIfDragged(Point p) {
  if (session_.scrollers.empty()) return false;
  const double dx = p.x - session_.start.x, dy = p.y - session_.start.y;
  // Past a pan recogniser's start (and a tap's wobble).
  if (std::hypot(dx, dy) < kScrollSlop) return false;
  const bool vertical = std::abs(dy) >= std::abs(dx);
  std::shared_ptr<ScrollView> target;
  for (auto& w : session_.scrollers)
    if (auto sv = w.lock(); sv && sv->window() == this && sv->scrollsAlong(vertical)) {
      // The list runs innermost first, so the nearest scroll view that moves along this axis wins.
      // One freed or moved out of this window since the touch began is passed over.
      target = sv;
      break;
    }
  session_.scrollers.clear();  // decided once: a drag that does not scroll stays the view's touch
  if (!target) return false;
  // A view in the scroll view that pans or swipes by itself keeps its drag.
  for (auto& g : session_.recognizers) {
    auto on = g->view();
    if (!g->isEnabled() || !on || !on->isDescendantOfView(target.get())) continue;
    if (dynamic_cast<PanGestureRecognizer*>(g.get()) || dynamic_cast<SwipeGestureRecognizer*>(g.get())) return false;
  }
  // The view under the finger and its recognisers lose the touch: nothing there is pressed.
  Touches ts{Touch{p, 1}};
  for (auto& g : session_.recognizers) g->touchesCancelled(ts);
  session_.recognizers.clear();
  if (!session_.cancelled) {
    session_.cancelled = true;
    session_.hit->touchesCancelled(ts);
  }
  session_.scrolling = target;
  // The content follows the finger from where the drag took over (the slop's end), without a jump.
  const double travelled = std::hypot(dx, dy), k = kScrollSlop / travelled;
  // For a drag of (12, 16), travelled is 20 and k is 0.6, so the origin is start + (7.2, 9.6) and
  // the first dragTo gets (4.8, 6.4).
  session_.scrollFrom = {session_.start.x + dx * k, session_.start.y + dy * k};
  target->beginDrag();
  return true;
}

void Window::cancelViewTouchesIfRecognized() {
  if (session_.cancelled || !session_.hit) return;
  for (auto& g : session_.recognizers) {
    auto s = g->state();
    if ((s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) &&
        g->cancelsTouchesInView()) {
      // Set once per touch, so the view hears of the cancel a single time; the recognisers go on
      // receiving moves.
      session_.cancelled = true;
      session_.hit->touchesCancelled({Touch{session_.last, 1}});
      return;
    }
  }
}

void Window::touchMoved(Point p) {
  if (!session_.hit) return;
  session_.last = p;
  if (session_.scrolling || startScrollingIfDragged(p)) {
    session_.scrolling->dragTo({p.x - session_.scrollFrom.x, p.y - session_.scrollFrom.y});
    return;
  }
  Touches ts{Touch{p, 1}};
  for (auto& g : session_.recognizers) g->touchesMoved(ts);
  // Runs between recognisers and view, so a move that completes a gesture cancels the view's touch
  // instead of reaching it.
  cancelViewTouchesIfRecognized();
  if (!session_.cancelled) session_.hit->touchesMoved(ts);
}

void Window::touchEnded(Point p) {
  if (!session_.hit) return;
  session_.last = p;
  if (auto sv = session_.scrolling) {
    // Cleared before endDrag, so code it runs finds no touch in progress; sv keeps the scroll view
    // alive.
    session_ = {};
    sv->endDrag({});
    return;
  }
  Touches ts{Touch{p, 1}};
  // The copy keeps the recognisers and view alive, and the loop valid, if a callback replaces
  // session_.
  auto s = session_;
  for (auto& g : s.recognizers) g->touchesEnded(ts);
  cancelViewTouchesIfRecognized();
  // Reads session_, not the copy: the call above sets the flag there after the copy was made.
  if (!session_.cancelled) s.hit->touchesEnded(ts);
  session_ = {};
}

void Window::touchCancelled() {
  if (!session_.hit) return;
  if (auto sv = session_.scrolling) {
    session_ = {};
    sv->endDrag({});
    return;
  }
  auto s = session_;
  Touches ts{Touch{s.last, 1}};
  for (auto& g : s.recognizers) g->touchesCancelled(ts);
  // A view whose touch a recogniser already cancelled is not told again.
  if (!s.cancelled) s.hit->touchesCancelled(ts);
  session_ = {};
}

}  // namespace platform::ui
