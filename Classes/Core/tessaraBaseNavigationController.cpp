/*
 * Keeps a navigation stack that is its own delegate, so one flag can span a whole transition: a
 * push or pop that goes ahead raises it, and the did-show callback lowers it. Both therefore
 * depend on initLayout() having set the delegate. Rotation questions are passed to the top page,
 * or to the base class while the stack is empty.
 */
#include "tessaraBaseNavigationController.h"

#include <algorithm>

#include "platform/ui/Application.h"
#include "platform/ui/TabBarController.h"

using namespace platform::ui;

std::shared_ptr<tessaraBaseNavigationController> tessaraBaseNavigationController::create(
    std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<tessaraBaseNavigationController>(std::move(root));
  // Runs after make_shared because initLayout() calls shared_from_this(), which needs an owning
  // shared_ptr that does not exist yet inside the constructor.
  nav->initLayout();
  return nav;
}

tessaraBaseNavigationController::tessaraBaseNavigationController(std::shared_ptr<ViewController> root)
    : NavigationController(std::move(root)) {}

void tessaraBaseNavigationController::initLayout() {
  auto bar = navigationBar();
  bar->setBarTintColor(barBlue());
  if (auto title = bar->titleLabel()) title->setTextColor(Color::white());
  auto self = std::static_pointer_cast<tessaraBaseNavigationController>(shared_from_this());
  // Handed over as a weak pointer, since a strong reference to itself would keep the controller
  // alive forever.
  setDelegate(std::weak_ptr<NavigationControllerDelegate>(self));
}

void tessaraBaseNavigationController::viewDidLoad() {
  NavigationController::viewDidLoad();
  view()->setBackgroundColor(Color::white());
  auto& app = Application::shared();
  if (!app.isPad()) return;
  double version = app.systemVersion();
  if ((version >= 5 && version < 6) || isLandscape(app.statusBarOrientation())) {
    Size s = app.screenSize();
    // The longer side becomes the width whichever way the screen size is reported: 768 x 1024
    // gives a frame of 1024 x 768.
    Rect r{0, 0, std::max(s.width, s.height), std::min(s.width, s.height)};
    view()->setBounds({0, 0, r.width(), r.height()});
    view()->setFrame(r);
  }
}

void tessaraBaseNavigationController::pushViewController(const std::shared_ptr<ViewController>& vc, bool animated) {
  if (!vc) return;
  auto stack = viewControllers();
  // Leaves before the flag is raised; with no transition started, no did-show callback would
  // follow to lower it.
  if (std::find(stack.begin(), stack.end(), vc) != stack.end()) return;
  isTransitioning_ = true;
  NavigationController::pushViewController(vc, animated);
}

std::shared_ptr<ViewController> tessaraBaseNavigationController::popViewControllerAnimated(bool animated) {
  if (viewControllers().size() < 2) return nullptr;
  isTransitioning_ = true;
  return NavigationController::popViewControllerAnimated(animated);
}

void tessaraBaseNavigationController::navigationControllerDidShowViewController(NavigationController&, ViewController&,
                                                                                bool) {
  isTransitioning_ = false;
}

bool tessaraBaseNavigationController::isModal() const {
  if (presentingViewController()) return true;
  if (auto p = presentingViewController(); p && p->presentedViewController().get() == this) return true;
  if (auto nav = navigationController()) {
    if (auto p = nav->presentingViewController(); p && p->presentedViewController() == nav) return true;
  }
  auto tabs = tabBarController();
  if (!tabs) return false;
  // The cast also yields null when the tab bar controller has no presenter, so that case answers
  // false.
  return std::dynamic_pointer_cast<TabBarController>(tabs->presentingViewController()) != nullptr;
}

unsigned tessaraBaseNavigationController::supportedInterfaceOrientations() const {
  auto stack = const_cast<tessaraBaseNavigationController*>(this)->viewControllers();
  if (stack.empty()) return NavigationController::supportedInterfaceOrientations();
  return stack.back()->supportedInterfaceOrientations();
}

bool tessaraBaseNavigationController::shouldAutorotate() const {
  auto stack = const_cast<tessaraBaseNavigationController*>(this)->viewControllers();
  if (stack.empty()) return NavigationController::shouldAutorotate();
  return stack.back()->shouldAutorotate();
}
