#include "platform/ui/Window.h"

#include <functional>

#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

Window::Window(Rect frame) : View(frame) {
  setBackgroundColor(Color::black());
}

void Window::setRootViewController(std::shared_ptr<ViewController> vc) {
  if (vc == root_) return;
  auto old = root_;
  if (old) {
    if (visible_) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (visible_) old->endAppearanceTransition();
  }
  root_ = std::move(vc);
  if (!root_) return;
  auto v = root_->view();
  v->setFrame(bounds());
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
    if (shown->isViewLoaded() && !shown->view()->superview()) {
      shown->view()->setFrame(bounds());
      addPresentedView(shown->view());
    }
    attach(shown);
  };
  attach(root_);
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
  layoutIfNeeded();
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
  Touches ts{t};
  for (auto& g : session_.recognizers) g->touchesBegan(ts);
  hit->touchesBegan(ts);
  return true;
}

void Window::cancelViewTouchesIfRecognized() {
  if (session_.cancelled || !session_.hit) return;
  for (auto& g : session_.recognizers) {
    auto s = g->state();
    if ((s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) &&
        g->cancelsTouchesInView()) {
      session_.cancelled = true;
      session_.hit->touchesCancelled({Touch{session_.last, 1}});
      return;
    }
  }
}

void Window::touchMoved(Point p) {
  if (!session_.hit) return;
  session_.last = p;
  Touches ts{Touch{p, 1}};
  for (auto& g : session_.recognizers) g->touchesMoved(ts);
  cancelViewTouchesIfRecognized();
  if (!session_.cancelled) session_.hit->touchesMoved(ts);
}

void Window::touchEnded(Point p) {
  if (!session_.hit) return;
  session_.last = p;
  Touches ts{Touch{p, 1}};
  auto s = session_;
  for (auto& g : s.recognizers) g->touchesEnded(ts);
  cancelViewTouchesIfRecognized();
  if (!session_.cancelled) s.hit->touchesEnded(ts);
  session_ = {};
}

void Window::touchCancelled() {
  if (!session_.hit) return;
  auto s = session_;
  Touches ts{Touch{s.last, 1}};
  for (auto& g : s.recognizers) g->touchesCancelled(ts);
  if (!s.cancelled) s.hit->touchesCancelled(ts);
  session_ = {};
}

}  // namespace platform::ui
