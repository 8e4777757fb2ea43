#include "platform/ui/TabBarController.h"

#include <algorithm>

namespace platform::ui {

namespace {
// The area above the tab bar. The shown page fills it whatever size it takes later (a navigation
// bar above shown or hidden resizes the tab bar controller's view), as the platform lays out its
// pages: a page whose view does not stretch by itself would otherwise leave a band of nothing
// between itself and the tab bar.
class TabContentView : public View {
 public:
  using View::View;
  std::weak_ptr<View> page;
  void layoutSubviews() override {
    auto p = page.lock();
    const Rect area{0, 0, bounds().width(), bounds().height()};
    if (p && p->superview().get() == this && p->frame() != area) p->setFrame(area);
  }
};
}  // namespace

std::vector<std::shared_ptr<ViewController>> TabBarController::childrenForAppearance() const {
  auto s = selectedViewController();
  if (s) return {s};
  return {};
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  if (selected_ < 0 || selected_ >= static_cast<int64_t>(vcs_.size())) return nullptr;
  return vcs_[static_cast<size_t>(selected_)];
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool) {
  auto old = selectedViewController();
  bool onScreen = appearance() == Appearance::Appeared;
  for (auto& v : vcs_)
    if (std::find(vcs.begin(), vcs.end(), v) == vcs.end()) v->removeFromParentViewController();
  vcs_ = std::move(vcs);
  for (auto& v : vcs_) addChildViewController(v);
  int64_t idx = vcs_.empty() ? -1 : 0;
  if (old) {
    auto it = std::find(vcs_.begin(), vcs_.end(), old);
    if (it != vcs_.end()) idx = it - vcs_.begin();
  }
  auto next = idx >= 0 ? vcs_[static_cast<size_t>(idx)] : nullptr;
  if (onScreen && old && old != next) {
    old->beginAppearanceTransition(false, false);
    old->endAppearanceTransition();
  }
  // The page that was shown leaves the content area here: once the selection is reset, show()
  // no longer knows it, and its view would stay drawn under (or over) the new page.
  if (old && old != next && old->isViewLoaded() && content_ && old->view()->superview() == content_)
    old->view()->removeFromSuperview();
  selected_ = -1;
  show(idx);
  if (onScreen && next && old != next) {
    next->beginAppearanceTransition(true, false);
    next->endAppearanceTransition();
  }
}

void TabBarController::setSelectedIndex(int64_t i) {
  if (i < 0 || i >= static_cast<int64_t>(vcs_.size()) || i == selected_) return;
  auto old = selectedViewController();
  auto next = vcs_[static_cast<size_t>(i)];
  Appearance state = appearance();
  bool onScreen = state == Appearance::Appeared;
  if (state == Appearance::Appearing) {
    // A switch while this controller is still coming on screen (a tap mid-slide): the old tab
    // leaves now and the new one starts appearing; our own end of the transition reaches the new
    // tab (it is the selected one by then) and gives it its did-appear.
    if (old) {
      old->beginAppearanceTransition(false, false);
      old->endAppearanceTransition();
    }
    next->beginAppearanceTransition(true, false);
    show(i);
    return;
  }
  if (state == Appearance::Disappearing) {
    // Going away anyway: the old tab finishes its disappearance, the new one never appears.
    show(i);
    if (old) old->endAppearanceTransition();
    return;
  }
  if (onScreen && old) old->beginAppearanceTransition(false, false);
  if (onScreen) next->beginAppearanceTransition(true, false);
  show(i);
  if (onScreen && old) old->endAppearanceTransition();
  if (onScreen) next->endAppearanceTransition();
}

void TabBarController::setSelectedViewController(const std::shared_ptr<ViewController>& vc) {
  auto it = std::find(vcs_.begin(), vcs_.end(), vc);
  if (it != vcs_.end()) setSelectedIndex(it - vcs_.begin());
}

bool TabBarController::userSelectTab(size_t index) {
  if (index >= vcs_.size()) return false;
  auto keep = shared_from_this();
  auto vc = vcs_[index];
  auto d = delegate_.lock();
  if (d && !d->tabBarControllerShouldSelectViewController(*this, *vc)) return false;
  setSelectedIndex(static_cast<int64_t>(index));
  if (d) d->tabBarControllerDidSelectViewController(*this, *vc);
  return true;
}

std::shared_ptr<TabBar> TabBarController::tabBar() {
  view();
  return bar_;
}

void TabBarController::setTabBarHidden(bool h) {
  tabBarHidden_ = h;
  if (isViewLoaded()) show(selected_);
}

void TabBarController::loadView() {
  Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(b);
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  content_ = std::make_shared<TabContentView>(b);
  content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  bar_ = std::make_shared<TabBar>(Rect{0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
  bar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
  v->addSubview(content_);
  v->addSubview(bar_);
  setView(v);
  int64_t s = selected_;
  selected_ = -1;
  show(s);
}

void TabBarController::show(int64_t index) {
  if (!isViewLoaded()) {
    selected_ = index;
    return;
  }
  if (auto old = selectedViewController(); old && old->isViewLoaded() && index != selected_)
    old->view()->removeFromSuperview();
  selected_ = index;
  Rect b = view()->bounds();
  bar_->setHidden(tabBarHidden_);
  double barH = tabBarHidden_ ? 0 : TabBar::kHeight;
  bar_->setFrame({0, b.height() - TabBar::kHeight, b.width(), TabBar::kHeight});
  content_->setFrame({0, 0, b.width(), b.height() - barH});
  auto content = std::static_pointer_cast<TabContentView>(content_);
  content->page.reset();
  if (auto s = selectedViewController()) {
    s->view()->setFrame({0, 0, b.width(), b.height() - barH});
    if (s->view()->superview() != content_) content_->addSubview(s->view());
    content->page = s->view();
  }
  refreshBar();
}

void TabBarController::refreshBar() {
  std::vector<TabBarItem*> items;
  for (auto& v : vcs_) items.push_back(&v->tabBarItem());
  std::weak_ptr<ViewController> weak = weak_from_this();
  bar_->setItems(items, selected_, [weak](size_t i) {
    if (auto self = std::static_pointer_cast<TabBarController>(weak.lock())) self->userSelectTab(i);
  });
}

}  // namespace platform::ui
