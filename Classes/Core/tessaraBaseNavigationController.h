#pragma once
// The application's navigation controller: the blue bar, its own navigation delegate and a guard
// that tells pages a push or pop is under way (pages that pop themselves after a timer or an error
// wait while it is set). Made with create() so that it can be its own delegate.
#include <memory>

#include "platform/ui/NavigationController.h"

class tessaraBaseNavigationController : public platform::ui::NavigationController,
                                        public platform::ui::NavigationControllerDelegate {
 public:
  // The bar blue: red 0, green 0.69, blue 0.816.
  static platform::ui::Color barBlue() { return platform::ui::Color::rgba(0, 0.69, 0.816, 1); }

  static std::shared_ptr<tessaraBaseNavigationController> create(
      std::shared_ptr<platform::ui::ViewController> root = nullptr);
  explicit tessaraBaseNavigationController(std::shared_ptr<platform::ui::ViewController> root = nullptr);
  std::string className() const override { return "tessaraBaseNavigationController"; }

  // Bar appearance; the controller becomes its own navigation delegate.
  void initLayout();

  // Set only when a push or pop really starts (a pop of a one-page stack, or a page already on the
  // stack, changes nothing and leaves the guard down).
  void pushViewController(const std::shared_ptr<platform::ui::ViewController>& vc, bool animated);
  std::shared_ptr<platform::ui::ViewController> popViewControllerAnimated(bool animated);
  bool isTransitioning() const { return isTransitioning_; }

  void navigationControllerWillShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&,
                                                  bool) override {}
  void navigationControllerDidShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&,
                                                 bool) override;

  // Whether this navigation is shown modally (first match of the presentation chain).
  bool isModal() const;

  void viewDidLoad() override;
  // Follows the top page (the rotation rule of every navigation controller).
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

 private:
  bool isTransitioning_ = false;
};
