#pragma once
// The base of several table pages: the image back button, the rotation rules (landscape on a
// tablet, portrait on a phone), rows of 60 points, and two lists the subclasses fill.
#include <any>
#include <cstdint>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewController.h"

class BaseTableViewController : public platform::ui::TableViewController,
                                public platform::ui::NavigationControllerDelegate {
 public:
  explicit BaseTableViewController(platform::ui::TableViewStyle style = platform::ui::TableViewStyle::Plain,
                                   std::string nibName = {})
      : TableViewController(style, std::move(nibName)) {}
  std::string className() const override { return "BaseTableViewController"; }

  platform::Value& groups() { return groups_; }
  platform::Value& devices() { return devices_; }

  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  bool shouldAutorotateToInterfaceOrientation(platform::ui::InterfaceOrientation o) const override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 60; }

  // Pops to the controller below this one when the stack holds at least two.
  virtual void clickBack();
  // Hooks for subclasses.
  void navigationControllerWillShowViewController(platform::ui::NavigationController&, platform::ui::ViewController&,
                                                  bool) override {}
  virtual void responseData(const std::any& /*data*/, int64_t /*type*/, int64_t /*status*/) {}
  virtual void didFinishCreateAccount() {}

  const std::shared_ptr<platform::ui::Button>& backButton() const { return backButton_; }

 private:
  platform::Value groups_ = platform::Value::array();
  platform::Value devices_ = platform::Value::array();
  std::shared_ptr<platform::ui::Button> backButton_;
};
