#pragma once
// The tablet's split view: the service navigation (the lists and the menu) on the left, the
// content navigation (device pages over the logo page) on the right.
#include <memory>

#include "ContentController.h"
#include "platform/ui/SplitViewController.h"

class tessaraSplitViewController : public platform::ui::SplitViewController {
 public:
  // Makes the logo page, the content navigation over it and the service navigation, in that order.
  static std::shared_ptr<tessaraSplitViewController> create();
  std::string className() const override { return "tessaraSplitViewController"; }

  std::shared_ptr<platform::ui::NavigationController> serviceNavController() const { return service_; }
  std::shared_ptr<ContentController> contentNavController() const { return content_; }

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskLandscape; }
  bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) const override {
    return platform::ui::isLandscape(o);
  }

 private:
  std::shared_ptr<platform::ui::NavigationController> service_;
  std::shared_ptr<ContentController> content_;
};
