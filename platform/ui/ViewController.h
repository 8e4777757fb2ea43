#pragma once
// View controllers: the lazily loaded view, the appearance lifecycle, containment, modal
// presentation and rotation. Transitions follow the main run loop's clock: "will" calls at once,
// "did" calls after the transition's duration when animated, in the same call when not.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/View.h"

namespace platform::ui {

class NavigationController;
class TabBarController;
class SplitViewController;

enum class ModalPresentationStyle { FullScreen, PageSheet, FormSheet, CurrentContext, OverFullScreen, Popover };
enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
enum TransitionOption : unsigned {
  TransitionNone = 0,
  TransitionFlipFromLeft = 1,
  TransitionFlipFromRight = 2,
  TransitionSlide = 4
};

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  // How long an animated push, pop, presentation or dismissal takes (seconds of the clock).
  static constexpr double kTransitionDuration = 0.35;

  // The layout named by nibName (a builder registered in Layouts) makes the view on first access.
  explicit ViewController(std::string nibName = {});
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;
  virtual std::string className() const { return "ViewController"; }

  // The view; the first access loads it (loadView, then viewDidLoad).
  std::shared_ptr<View> view();
  bool isViewLoaded() const { return static_cast<bool>(view_); }
  void setView(std::shared_ptr<View> v);
  const std::string& nibName() const { return nibName_; }

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewWillDisappear(bool) {}
  virtual void viewDidDisappear(bool) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}

  const std::string& title() const { return title_; }
  virtual void setTitle(std::string t);
  NavigationItem& navigationItem() { return navigationItem_; }
  TabBarItem& tabBarItem() { return tabBarItem_; }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool h) { hidesBottomBar_ = h; }
  Size preferredContentSize() const { return preferredSize_; }
  void setPreferredContentSize(Size s) { preferredSize_ = s; }

  // Containment.
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController*) {}
  virtual void didMoveToParentViewController(ViewController*) {}
  // Swaps one child's view for another's in the same place; the completion runs after the duration.
  void transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                    const std::shared_ptr<ViewController>& to, double duration, unsigned options,
                                    const std::function<void()>& animations, std::function<void(bool)> completion);
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;
  std::shared_ptr<SplitViewController> splitViewController() const;

  // Modal presentation.
  void presentViewController(const std::shared_ptr<ViewController>& vc, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this controller presented or, when it presents nothing, this controller itself.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  ModalPresentationStyle modalPresentationStyle() const { return modalStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { modalStyle_ = s; }
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isMovingToParentViewController() const { return movingTo_; }
  bool isMovingFromParentViewController() const { return movingFrom_; }
  void setMovingFlags(bool to, bool from) {
    movingTo_ = to;
    movingFrom_ = from;
  }

  // Rotation.
  virtual unsigned supportedInterfaceOrientations() const { return isPad() ? MaskAll : MaskAllButUpsideDown; }
  virtual bool shouldAutorotate() const { return true; }
  virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
    return (supportedInterfaceOrientations() & maskFor(o)) != 0;
  }
  virtual void willRotateToInterfaceOrientation(InterfaceOrientation, double /*duration*/) {}
  virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation, double) {}
  virtual void didRotateFromInterfaceOrientation(InterfaceOrientation) {}
  InterfaceOrientation interfaceOrientation() const { return Application::shared().statusBarOrientation(); }

  virtual bool isEditing() const { return editing_; }
  virtual void setEditing(bool e, bool animated);

  // Appearance as containers drive it; each call reaches the visible children too.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  Appearance appearance() const { return appearance_; }
  // The children whose appearance follows this controller's (all children by default).
  virtual std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const { return children_; }
  // Rotation calls reach the same children.
  void forwardWillRotate(InterfaceOrientation o, double duration);
  void forwardDidRotate(InterfaceOrientation from);

 protected:
  // Runs an end-of-transition step after the duration when animated, else at once.
  static void afterTransition(bool animated, std::function<void()> step, double duration = kTransitionDuration);
  void setParent(ViewController* p);

 private:
  void finishDismissal(bool animated, std::function<void()> completion);

  std::string nibName_;
  std::shared_ptr<View> view_;
  bool loading_ = false;
  std::string title_;
  NavigationItem navigationItem_;
  TabBarItem tabBarItem_;
  bool hidesBottomBar_ = false;
  Size preferredSize_;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  ModalPresentationStyle modalStyle_ = ModalPresentationStyle::FullScreen;
  bool beingPresented_ = false, beingDismissed_ = false, movingTo_ = false, movingFrom_ = false;
  bool editing_ = false;
  // The controller a full-screen presentation covers (it disappears while this is presented).
  std::weak_ptr<ViewController> covered_;
  Appearance appearance_ = Appearance::Disappeared;
  bool appearAnimated_ = false;
};

using ViewControllerPtr = std::shared_ptr<ViewController>;

}  // namespace platform::ui
