/*
 * Keeps a stack of pages and shows the view of the last one in a content area that shares the
 * screen with a bar and a toolbar. Push, pop and replace edit the stack first and then give the
 * old and new top to transition(), which swaps the views at once and stores the rest of the work
 * as a closure in pending_. That closure runs immediately, from a timer, or early when the next
 * stack change calls finishPendingTransition(). A root given at construction waits in pendingRoot_
 * until a method first needs the stack.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {

// The root is only stored: no shared_ptr owns this object yet, so shared_from_this() cannot work
// during construction.
NavigationController::NavigationController(std::shared_ptr<ViewController> root, std::string nibName)
    : ViewController(std::move(nibName)), pendingRoot_(std::move(root)) {}

// The methods that change the stack call this first, so the root always lands at the bottom.
// pendingRoot_ is emptied before the root is attached, so a nested call finds nothing left to
// adopt.
void NavigationController::adoptPending() {
  if (!pendingRoot_) return;
  auto root = std::move(pendingRoot_);
  pendingRoot_.reset();
  stack_.push_back(root);
  addChildViewController(root);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::viewControllers() {
  adoptPending();
  return stack_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() {
  adoptPending();
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() {
  auto top = topViewController();
  if (auto p = presentedViewController()) return p;
  return top;
}

// Being const, this cannot adopt the pending root, so it reports that root directly. Pages below
// the top get no appearance calls.
std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
  if (!stack_.empty()) return {stack_.back()};
  if (pendingRoot_) return {pendingRoot_};
  return {};
}

void NavigationController::loadView() {
  adoptPending();
  Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(b);
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  v->setBackgroundColor(Color::white());
  content_ = std::make_shared<View>(b);
  content_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  bar_ = std::make_shared<NavigationBar>(Rect{0, 0, b.width(), NavigationBar::kHeight});
  bar_->setAutoresizingMask(FlexibleWidth);
  toolbar_ = std::make_shared<Toolbar>(Rect{0, b.height() - 44, b.width(), 44});
  toolbar_->setAutoresizingMask(FlexibleWidth | FlexibleTopMargin);
  toolbar_->setHidden(toolbarHidden_);
  v->addSubview(content_);
  v->addSubview(bar_);
  v->addSubview(toolbar_);
  // layoutContent() and refreshBar() return early while no view is loaded, so both must come after
  // this.
  setView(v);
  if (auto top = topViewController()) content_->addSubview(top->view());
  layoutContent();
  refreshBar();
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  // Asking for the view builds it through loadView() if needed; bar_ is null until then.
  view();
  return bar_;
}

std::shared_ptr<Toolbar> NavigationController::toolbar() {
  view();
  return toolbar_;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  if (isViewLoaded()) layoutContent();
}

void NavigationController::setNavigationBarTranslucent(bool translucent) {
  barTranslucent_ = translucent;
  if (isViewLoaded()) layoutContent();
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
  toolbarHidden_ = hidden;
  if (isViewLoaded()) layoutContent();
}

// Places bar, toolbar and page from the three flags. With a height of 480, a translucent bar and a
// visible toolbar, the page starts at 0 and is 480 - 44 = 436 high. The height is held at zero or
// more when the bars need more room than there is.
void NavigationController::layoutContent() {
  if (!isViewLoaded()) return;
  Rect b = view()->bounds();
  bar_->setHidden(barHidden_);
  toolbar_->setHidden(toolbarHidden_);
  double top = barHidden_ || barTranslucent_ ? 0 : NavigationBar::kHeight;
  double bottom = toolbarHidden_ ? 0 : 44;
  bar_->setFrame({0, 0, b.width(), NavigationBar::kHeight});
  toolbar_->setFrame({0, b.height() - 44, b.width(), 44});
  content_->setFrame({0, top, b.width(), std::max(0.0, b.height() - top - bottom)});
  // The page fills content_ in that view's own coordinates, hence the origin 0, 0. An unloaded
  // page is skipped so that layout alone does not load it.
  if (!stack_.empty() && stack_.back()->isViewLoaded())
    stack_.back()->view()->setFrame({0, 0, content_->bounds().width(), content_->bounds().height()});
}

void NavigationController::refreshBar() {
  if (!isViewLoaded() || stack_.empty()) return;
  auto top = stack_.back();
  std::optional<std::string> back;
  if (stack_.size() > 1) {
    auto& below = stack_[stack_.size() - 2];
    auto item = below->navigationItem().backBarButtonItem();
    // The back title comes from the page below: its back item's title, else its own title, else
    // "Back". On the root page the optional stays empty.
    back = item && !item->title().empty()             ? item->title()
           : !below->navigationItem().title().empty() ? below->navigationItem().title()
                                                      : std::string("Back");
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  bar_->show(&top->navigationItem(), back, [weak] {
    if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) self->backTapped();
  });
  // The bar follows later changes of the shown item.
  std::weak_ptr<ViewController> weakTop = top;
  // This callback can outlive the page's time on top, so changes to a covered or popped page are
  // ignored by comparing it with the current top.
  top->navigationItem().setOnChange([weak, weakTop] {
    auto self = std::static_pointer_cast<NavigationController>(weak.lock());
    auto t = weakTop.lock();
    if (self && t && self->topViewController() == t) self->refreshBar();
  });
}

void NavigationController::backTapped() {
  popViewControllerAnimated(true);
}

void NavigationController::finishPendingTransition() {
  if (!pending_) return;
  // The ending tells the delegate, which may let this controller go.
  auto keep = shared_from_this();
  RunLoop::main().cancel(pendingId_);
  // The closure is moved out and the fields cleared before it runs, so a delegate that starts
  // another transition from did-show can store its own ending without it being lost.
  auto p = std::move(pending_);
  pending_ = nullptr;
  pendingId_ = 0;
  p();
}

// Expects stack_ to hold its new content already. The order is: begin appearance calls, will-show,
// view swap, then the ending. Off screen there are no appearance or delegate calls, and the ending
// runs without a delay.
void NavigationController::transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                      std::vector<std::shared_ptr<ViewController>> removed, bool animated) {
  auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
  bool onScreen = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
  animated = animated && onScreen;
  // Replacing the stack may leave the same page on top; it must then not be told to disappear or
  // lose its view.
  if (from == to) from.reset();
  if (onScreen && from) from->beginAppearanceTransition(false, animated);
  if (onScreen && to) to->beginAppearanceTransition(true, animated);
  auto d = delegate_.lock();
  if (onScreen && d && to) d->navigationControllerWillShowViewController(*this, *to, animated);
  if (isViewLoaded()) {
    if (from && from->isViewLoaded()) from->view()->removeFromSuperview();
    for (auto& r : removed)
      if (r->isViewLoaded()) r->view()->removeFromSuperview();
    if (to) content_->addSubview(to->view());
    // Runs after the new page's view was added, since asking for that view may just have loaded it
    // and it still needs its frame.
    layoutContent();
    refreshBar();
  }
  // The ending is kept by the controller itself, so it must not own the controller: a strong
  // capture here would keep a navigation (and every page on it) alive for good when it is let go
  // before its transition ends. Only the controller runs it, while it is alive.
  NavigationController* owner = this;
  pending_ = [owner, from, to, removed, onScreen, animated] {
    if (onScreen) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    // Pages are detached and moving flags cleared only after the end calls, so the flags still
    // hold while those calls run.
    for (auto& r : removed) {
      r->removeFromParentViewController();
      r->setMovingFlags(false, false);
    }
    if (to) to->setMovingFlags(false, false);
    if (auto dd = owner->delegate_.lock(); dd && onScreen && to)
      dd->navigationControllerDidShowViewController(*owner, *to, animated);
  };
  if (animated) {
    pendingId_ = RunLoop::main().scheduleAfter(
        std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(kTransitionDuration)),
        [weak = std::weak_ptr<NavigationController>(self)] {
          // The locked pointer keeps the controller alive while the closure uses its raw owner
          // pointer.
          if (auto s = weak.lock()) {
            s->pendingId_ = 0;
            auto p = std::move(s->pending_);
            s->pending_ = nullptr;
            if (p) p();
          }
        });
  } else {
    finishPendingTransition();
  }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
  adoptPending();
  if (!vc || std::find(stack_.begin(), stack_.end(), vc) != stack_.end()) return;
  // Ends the earlier transition before reading the top, because its did-show may itself change the
  // stack.
  finishPendingTransition();
  auto from = stack_.empty() ? nullptr : stack_.back();
  stack_.push_back(vc);
  addChildViewController(vc);
  vc->setMovingFlags(true, false);
  transition(from, vc, {}, animated);
}

// The root is never popped. For A, B, C this pops to B and returns C, the last of the popped
// pages.
std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  adoptPending();
  if (stack_.size() < 2) return nullptr;
  auto popped = popToViewController(stack_[stack_.size() - 2], animated);
  return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  adoptPending();
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& vc, bool animated) {
  adoptPending();
  auto it = std::find(stack_.begin(), stack_.end(), vc);
  // An unknown page, or one already on top, leaves the stack unchanged and gives an empty result.
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  finishPendingTransition();
  // For A, B, C, D and a pop to B this holds C, D, bottom to top. It is copied before the erase
  // destroys those entries. vc may refer to an element of stack_ itself; it stays valid because
  // only later elements are erased.
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  auto from = popped.back();
  from->setMovingFlags(false, true);
  // Only the top one was on screen: the ones between leave without appearance calls.
  std::vector<std::shared_ptr<ViewController>> removed = popped;
  transition(from, vc, removed, animated);
  return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated) {
  adoptPending();
  finishPendingTransition();
  auto from = stack_.empty() ? nullptr : stack_.back();
  std::vector<std::shared_ptr<ViewController>> removed;
  // Going from A, B, C to A, D removes B and C, while A stays a child throughout.
  for (auto& old : stack_)
    if (std::find(vcs.begin(), vcs.end(), old) == vcs.end()) removed.push_back(old);
  stack_.clear();
  for (auto& v : vcs) {
    // Nulls are dropped, and of a repeated page only the first place counts.
    if (!v || std::find(stack_.begin(), stack_.end(), v) != stack_.end()) continue;
    stack_.push_back(v);
    if (v->parentViewController().get() != this) addChildViewController(v);
  }
  auto to = stack_.empty() ? nullptr : stack_.back();
  // An old top that stays lower in the new stack is merely covered, so it is not marked as
  // leaving.
  if (from && std::find(removed.begin(), removed.end(), from) != removed.end()) from->setMovingFlags(false, true);
  transition(from, to, removed, animated);
}

}  // namespace platform::ui
