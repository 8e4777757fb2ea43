#pragma once
// A stack of controllers under a navigation bar. Push and pop change the stack at once; the
// appearance calls and the delegate's did-show follow the transition (see ViewController).
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/BarItems.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
  virtual void navigationControllerDidShowViewController(NavigationController&, ViewController&, bool /*animated*/) {}
};

class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr, std::string nibName = {});
  std::string className() const override { return "NavigationController"; }

  std::vector<std::shared_ptr<ViewController>> viewControllers();
  std::shared_ptr<ViewController> topViewController();
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController();
  void pushViewController(const std::shared_ptr<ViewController>& vc, bool animated);
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& vc,
                                                                   bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> vcs, bool animated);

  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);
  // A translucent bar lies over the page, which keeps the whole height whether the bar shows or
  // not (a page that shows and hides its bar over a picture does not move); an opaque bar (the
  // default) puts the page below it.
  bool isNavigationBarTranslucent() const { return barTranslucent_; }
  void setNavigationBarTranslucent(bool translucent);
  std::shared_ptr<NavigationBar> navigationBar();
  bool isToolbarHidden() const { return toolbarHidden_; }
  void setToolbarHidden(bool hidden, bool animated = false);
  std::shared_ptr<Toolbar> toolbar();

  std::weak_ptr<NavigationControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { delegate_ = std::move(d); }

  // The back button's tap: pops, animated.
  void backTapped();
  // Completes a transition still under way (a new one starts from its end state).
  void finishPendingTransition();

  void loadView() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;

 private:
  void adoptPending();
  void transition(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                  std::vector<std::shared_ptr<ViewController>> removed, bool animated);
  void layoutContent();
  void refreshBar();

  std::shared_ptr<ViewController> pendingRoot_;
  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<Toolbar> toolbar_;
  std::shared_ptr<View> content_;
  bool barHidden_ = false, toolbarHidden_ = true, barTranslucent_ = false;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  std::function<void()> pending_;
  uint64_t pendingId_ = 0;
};

}  // namespace platform::ui
