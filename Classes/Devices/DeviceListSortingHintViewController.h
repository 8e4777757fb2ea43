#pragma once
// The tablet's reordering hint: pushed into the detail pane while the user reorders the cloud list.
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class DeviceListSortingHintViewController : public platform::ui::ViewController {
 public:
  static constexpr const char* kLayoutName = "DeviceListSortingHintViewController";
  explicit DeviceListSortingHintViewController(std::string nibName = kLayoutName);
  std::string className() const override { return "DeviceListSortingHintViewController"; }
  static void registerLayouts();
  void viewDidLoad() override;

  const std::shared_ptr<platform::ui::Label>& lbHint() const { return lbHint_; }
  void setLbHint(std::shared_ptr<platform::ui::Label> l) { lbHint_ = std::move(l); }

 private:
  std::shared_ptr<platform::ui::Label> lbHint_;
};
