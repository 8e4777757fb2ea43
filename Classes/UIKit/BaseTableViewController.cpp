#include "BaseTableViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"

using namespace platform::ui;

void BaseTableViewController::viewDidLoad() {
  backButton_ = std::make_shared<Button>(Rect{0, 0, 40, 40}, ButtonType::Custom);
  backButton_->setImage(Image::named("button_back"), StateNormal);
  std::weak_ptr<ViewController> weak = weak_from_this();
  backButton_->addTarget(
      this,
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<BaseTableViewController>(weak.lock())) self->clickBack();
      },
      TouchUpInside, "clickBack");
  if (Application::shared().systemVersion() < 7) backButton_->setContentEdgeInsets({0, -13, 0, 13});
  navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(backButton_));
  if (auto tv = tableView()) tv->setSeparatorInset({0, 0, 0, 0});
}

unsigned BaseTableViewController::supportedInterfaceOrientations() const {
  return isPad() ? unsigned(MaskLandscape) : unsigned(MaskPortrait);
}

bool BaseTableViewController::shouldAutorotate() const {
  return isPad();
}

bool BaseTableViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) const {
  return isPad() ? isLandscape(o) : o == InterfaceOrientation::Portrait;
}

void BaseTableViewController::clickBack() {
  auto nav = navigationController();
  if (!nav) return;
  auto stack = nav->viewControllers();
  if (stack.size() >= 2) nav->popToViewController(stack[stack.size() - 2], true);
}
