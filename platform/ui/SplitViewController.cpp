/*
 * Places two controllers side by side in one view, and shows another controller's view in a
 * floating container on the key window. Replacing the split view's controllers sends appearance
 * calls to those that leave or arrive while on screen, then layoutColumns places the views;
 * loadView uses the same layout for controllers set earlier. The popover's visible_ flag guards
 * both presenting and dismissing.
 */
#include "platform/ui/SplitViewController.h"

#include <algorithm>

#include "platform/ui/Window.h"

namespace platform::ui {

void SplitViewController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs) {
  bool onScreen = appearance() == Appearance::Appeared;
  for (auto& old : std::vector(vcs_)) {
    // A controller present in both lists stays in place and gets no appearance calls.
    if (std::find(vcs.begin(), vcs.end(), old) != vcs.end()) continue;
    if (onScreen) old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded()) old->view()->removeFromSuperview();
    if (onScreen) old->endAppearanceTransition();
    old->removeFromParentViewController();
  }
  auto before = vcs_;
  vcs_ = std::move(vcs);
  for (auto& v : vcs_) addChildViewController(v);
  // The new views join the hierarchy here, before their controllers are told that they appear.
  layoutColumns();
  for (auto& v : vcs_) {
    if (!onScreen || std::find(before.begin(), before.end(), v) != before.end()) continue;
    v->beginAppearanceTransition(true, false);
    v->endAppearanceTransition();
  }
}

void SplitViewController::loadView() {
  auto v = std::make_shared<View>(Application::shared().screenBounds());
  v->setBackgroundColor(Color::rgba(0.6, 0.6, 0.6, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(v);
  layoutColumns();
}

void SplitViewController::layoutColumns() {
  // Without a view there is nothing to place; loadView calls this again once it has set one.
  if (!isViewLoaded()) return;
  Rect b = view()->bounds();
  if (auto m = master()) {
    m->view()->setFrame({0, 0, kMasterWidth, b.height()});
    if (m->view()->superview() != view()) view()->addSubview(m->view());
  }
  if (auto d = detail()) {
    // The one point left between the columns shows the grey background as a divider. At a width of
    // 1024 the detail starts at 321 and is 703 wide.
    d->view()->setFrame({kMasterWidth + 1, 0, std::max(0.0, b.width() - kMasterWidth - 1), b.height()});
    if (d->view()->superview() != view()) view()->addSubview(d->view());
  }
}

void PopoverController::presentPopoverFromRect(const Rect& r, View* inView, unsigned, bool animated) {
  if (visible_ || !content_) return;
  auto window = Application::shared().keyWindow();
  if (!window) return;
  // The anchor is the middle of the rectangle's bottom edge; without a view the rectangle is taken
  // as window coordinates.
  Point anchor = inView ? inView->toWindow({r.midX(), r.maxY()}) : Point{r.midX(), r.maxY()};
  Rect wb = window->bounds();
  // Centred on the anchor, then pushed inside the window: anchor 100 with width 320 gives -60, so
  // 0. The inner max keeps the upper limit from going negative when the popover is wider than the
  // window.
  double x = std::clamp(anchor.x - size_.width / 2, 0.0, std::max(0.0, wb.width() - size_.width));
  double y = std::clamp(anchor.y + 8, 0.0, std::max(0.0, wb.height() - size_.height));
  container_ = std::make_shared<View>(Rect{x, y, size_.width, size_.height});
  container_->setCornerRadius(8);
  container_->setClipsToBounds(true);
  container_->setBackgroundColor(Color::white());
  container_->layer().borderColor = Color::gray();
  container_->layer().borderWidth = 1;
  auto v = content_->view();
  v->setFrame({0, 0, size_.width, size_.height});
  container_->addSubview(v);
  window->addPresentedView(container_);
  visible_ = true;
  content_->beginAppearanceTransition(true, animated);
  content_->endAppearanceTransition();
}

void PopoverController::dismissPopoverAnimated(bool animated) {
  if (!visible_) return;
  auto keep = shared_from_this();
  // Cleared before the appearance calls, so a dismissal made from inside them returns at once.
  visible_ = false;
  content_->beginAppearanceTransition(false, animated);
  if (container_) container_->removeFromSuperview();
  if (content_->isViewLoaded()) content_->view()->removeFromSuperview();
  container_.reset();
  content_->endAppearanceTransition();
}

bool PopoverController::userDismiss() {
  if (!visible_) return false;
  auto keep = shared_from_this();
  // Held across the dismissal, so the delegate that was asked is also the one told.
  auto d = delegate_.lock();
  if (d && !d->popoverControllerShouldDismissPopover(*this)) return false;
  dismissPopoverAnimated(true);
  if (d) d->popoverControllerDidDismissPopover(*this);
  return true;
}

}  // namespace platform::ui
