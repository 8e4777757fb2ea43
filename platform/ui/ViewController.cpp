/*
 * Drives a controller's life: loading its view on demand, moving it through the four appearance
 * states, keeping the parent and child links, and presenting or dismissing other controllers. Each
 * transition has two halves: beginAppearanceTransition makes the "will" calls, and
 * endAppearanceTransition, usually run through afterTransition, makes the "did" calls; both then
 * pass on to the children. Parents and presenters own the controllers below them, which point back
 * weakly. Many methods call shared_from_this, so a controller must already be owned by a shared
 * pointer when they run.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) {}

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
  // The loading_ flag stops recursion: if loadView asks for view() before setting one, it gets
  // null instead of starting a second load.
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    // Covers a loadView override that sets no view.
    if (!view_) setView(std::make_shared<View>(Application::shared().screenBounds()));
    loading_ = false;
    // Runs after view_ is set and loading_ cleared, so viewDidLoad can call view() normally.
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> v) {
  view_ = std::move(v);
  if (view_) view_->setViewController(shared_from_this());
}

void ViewController::loadView() {
  if (!nibName_.empty()) {
    // When the layout yields no view, loading falls through to the plain white one below.
    if (auto v = Layouts::load(nibName_, this)) {
      setView(v);
      return;
    }
  }
  auto v = std::make_shared<View>(Application::shared().screenBounds());
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(v);
}

void ViewController::setTitle(std::string t) {
  title_ = t;
  navigationItem_.setTitle(t);
  // Fills the tab title only while it is empty: after setTitle("A") and setTitle("B"), the
  // navigation item shows B and the tab still A.
  if (tabBarItem_.title.empty()) tabBarItem_.title = t;
}

void ViewController::setEditing(bool e, bool) {
  editing_ = e;
}

void ViewController::setParent(ViewController* p) {
  if (p)
    parent_ = p->weak_from_this();
  else
    parent_.reset();
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  // Adding a child again changes nothing and calls no hooks.
  if (auto old = child->parentViewController(); old.get() == this) return;
  if (child->parentViewController()) child->removeFromParentViewController();
  // Called before the link is made, so the child's parentViewController() is still null inside
  // this hook.
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->setParent(this);
}

void ViewController::removeFromParentViewController() {
  auto p = parentViewController();
  if (!p) return;
  // The parent's list may hold the last reference, and the hook below still needs this object.
  auto keep = shared_from_this();
  auto& c = p->children_;
  c.erase(std::remove(c.begin(), c.end(), keep), c.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // Starts at the parent, so a navigation controller asked for its own gets an enclosing one, not
  // itself. Presenters are not parents, so the search does not cross a modal presentation.
  for (auto p = parentViewController(); p; p = p->parentViewController())
    if (auto n = std::dynamic_pointer_cast<NavigationController>(p)) return n;
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (auto p = parentViewController(); p; p = p->parentViewController())
    if (auto t = std::dynamic_pointer_cast<TabBarController>(p)) return t;
  return nullptr;
}

std::shared_ptr<SplitViewController> ViewController::splitViewController() const {
  for (auto p = parentViewController(); p; p = p->parentViewController())
    if (auto s = std::dynamic_pointer_cast<SplitViewController>(p)) return s;
  return nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // The hooks run outside code that might drop the last reference to this controller.
  auto keep = shared_from_this();
  if (appearing) {
    if (appearance_ == Appearance::Disappearing) {
      // Coming back before the disappearance finished: the disappearance completes first.
      appearance_ = Appearance::Disappeared;
      // Uses the flag of the interrupted transition, because appearAnimated_ is not updated until
      // further down.
      viewDidDisappear(appearAnimated_);
    }
    // A repeated begin in the same direction stops here and does not reach the children.
    if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
    // Loads the view now, so that viewDidLoad comes before viewWillAppear.
    view();
    appearance_ = Appearance::Appearing;
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
    // An interrupted appearance is completed first, so viewDidAppear still comes between
    // viewWillAppear and viewWillDisappear.
    if (appearance_ == Appearance::Appearing) {
      appearance_ = Appearance::Appeared;
      viewDidAppear(appearAnimated_);
    }
    appearance_ = Appearance::Disappearing;
    viewWillDisappear(animated);
  }
  appearAnimated_ = animated;
  // childrenForAppearance returns a copy, so a hook may add or remove children during the loop.
  for (auto& c : childrenForAppearance())
    if (c) c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
  auto keep = shared_from_this();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    if (view_) {
      // Layout runs before viewDidAppear, so that hook sees the final frames.
      viewWillLayoutSubviews();
      view_->layoutIfNeeded();
      viewDidLayoutSubviews();
    }
    viewDidAppear(appearAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearAnimated_);
  } else {
    // No transition is open, so an extra end makes no calls here or in the children.
    return;
  }
  for (auto& c : childrenForAppearance())
    if (c) c->endAppearanceTransition();
}

void ViewController::forwardWillRotate(InterfaceOrientation o, double duration) {
  // Both hooks run here before the children hear of the rotation; the presented controller comes
  // last.
  willRotateToInterfaceOrientation(o, duration);
  willAnimateRotationToInterfaceOrientation(o, duration);
  for (auto& c : childrenForAppearance())
    if (c) c->forwardWillRotate(o, duration);
  if (presented_) presented_->forwardWillRotate(o, duration);
}

void ViewController::forwardDidRotate(InterfaceOrientation from) {
  didRotateFromInterfaceOrientation(from);
  for (auto& c : childrenForAppearance())
    if (c) c->forwardDidRotate(from);
  if (presented_) presented_->forwardDidRotate(from);
}

void ViewController::afterTransition(bool animated, std::function<void()> step, double duration) {
  if (!animated) {
    // Runs inside the caller's call, so the state the step relies on must be set before
    // afterTransition is called.
    step();
    return;
  }
  RunLoop::main().scheduleAfter(std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(duration)),
                                std::move(step));
}

void ViewController::transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                                  const std::shared_ptr<ViewController>& to, double duration, unsigned,
                                                  const std::function<void()>& animations,
                                                  std::function<void(bool)> completion) {
  if (!from || !to) return;
  // Read once and captured by finish, so the end calls match the begin calls even if this
  // controller's appearance changes in between.
  bool onScreen = appearance_ == Appearance::Appeared;
  if (onScreen) {
    from->beginAppearanceTransition(false, duration > 0);
    to->beginAppearanceTransition(true, duration > 0);
  }
  auto fromView = from->view();
  auto toView = to->view();
  if (auto sup = fromView->superview()) {
    toView->setFrame(fromView->frame());
    // The old view must still be in place, since its position decides where the new one goes: [A,
    // from, B] becomes [A, from, to, B] and then [A, to, B].
    sup->insertSubviewAbove(toView, fromView);
    fromView->removeFromSuperview();
  }
  if (animations) animations();
  auto finish = [from, to, onScreen, completion = std::move(completion)] {
    if (onScreen) {
      from->endAppearanceTransition();
      to->endAppearanceTransition();
    }
    if (completion) completion(true);
  };
  // The completion never runs inside the call, even for a zero duration.
  RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(std::max(0.0, duration))),
      std::move(finish));
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                                           std::function<void()> completion) {
  // Allows one presentation at a time; a refused call does not run the completion.
  if (!vc || presented_ || vc->presentingViewController()) return;
  auto self = shared_from_this();
  auto& app = Application::shared();
  auto window = app.keyWindow();
  ModalPresentationStyle style = vc->modalStyle_;
  bool sheet = style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet;
  // Decides whether what lies beneath disappears. A form sheet covers it on a phone but not on a
  // pad, while OverFullScreen and Popover leave it in the appeared state.
  bool covers = style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::CurrentContext ||
                (sheet && !app.isPad());
  // The outermost container is what gets covered, so its disappearance reaches the visible
  // controllers inside it.
  std::shared_ptr<ViewController> context = self;
  while (context->parentViewController()) context = context->parentViewController();

  presented_ = vc;
  vc->presenting_ = self;
  vc->beingPresented_ = true;
  vc->covered_ = covers ? context : nullptr;
  // The presentation links are set before this, so viewDidLoad can already read
  // presentingViewController().
  auto v = vc->view();
  Rect screen = window ? window->bounds() : app.screenBounds();
  if (sheet && app.isPad()) {
    Size s = style == ModalPresentationStyle::FormSheet ? Size{540, 620} : Size{768, screen.height()};
    // Centres the sheet: on a 1024x768 screen a 540x620 form sheet lands at (242, 74).
    v->setFrame({(screen.width() - s.width) / 2, (screen.height() - s.height) / 2, s.width, s.height});
  } else {
    v->setFrame(screen);
  }
  if (window) window->addPresentedView(v);
  if (covers) context->beginAppearanceTransition(false, animated);
  vc->beginAppearanceTransition(true, animated);
  // The captures keep both controllers alive until the step runs. The flag is cleared after the
  // end call, so isBeingPresented() is still true in viewDidAppear.
  afterTransition(animated, [vc, context, covers, completion = std::move(completion)] {
    if (covers) context->endAppearanceTransition();
    vc->endAppearanceTransition();
    vc->beingPresented_ = false;
    if (completion) completion();
  });
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto self = shared_from_this();
  if (!presented_) {
    // The presenter's presented_ is this controller, so the call comes back as a dismissal of it.
    // Without a presenter nothing happens and the completion is not run.
    if (auto p = presentingViewController()) p->dismissViewControllerAnimated(animated, std::move(completion));
    return;
  }
  finishDismissal(animated, std::move(completion));
}

void ViewController::finishDismissal(bool animated, std::function<void()> completion) {
  auto p = presented_;
  // Whatever the dismissed controller presented goes with it, at once.
  if (p->presented_) p->finishDismissal(false, {});
  // Read before covered_ is reset below, or the covered controller could not be told to reappear.
  auto context = p->covered_.lock();
  p->beingDismissed_ = true;
  p->beginAppearanceTransition(false, animated);
  if (context) context->beginAppearanceTransition(true, animated);
  // The view leaves the window at once, even when animated; only the "did" calls wait. Testing
  // view_ avoids loading a view just to remove it.
  if (p->view_) p->view_->removeFromSuperview();
  // From here p holds the controller until the final step, and this one may present again.
  presented_.reset();
  p->presenting_.reset();
  p->covered_.reset();
  afterTransition(animated, [p, context, completion = std::move(completion)] {
    p->endAppearanceTransition();
    if (context) context->endAppearanceTransition();
    p->beingDismissed_ = false;
    if (completion) completion();
  });
}

}  // namespace platform::ui
