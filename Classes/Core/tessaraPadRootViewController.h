#pragma once
// The tablet's root: a landscape-only container whose first child is the split view; the hub's
// tablet push and pop slide further pages in above it.
#include <memory>

#include "platform/ui/ViewController.h"
#include "tessaraSplitViewController.h"

class tessaraPadRootViewController : public platform::ui::ViewController {
 public:
  tessaraPadRootViewController() : split_(tessaraSplitViewController::create()) {}
  std::string className() const override { return "tessaraPadRootViewController"; }
  const std::shared_ptr<tessaraSplitViewController>& splitViewController() const { return split_; }

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskLandscape; }
  bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) const override {
    return platform::ui::isLandscape(o);
  }

 private:
  std::shared_ptr<tessaraSplitViewController> split_;
};
