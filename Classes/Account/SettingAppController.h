#pragma once
// The phone menu's page of the maker's other applications: a table of the device cell's
// application rows, three buttons to a row, for every application of the hub's table. A button
// launches its application with the account handed over, or opens its introduction page.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class DeviceListViewCell;

class SettingAppController : public platform::ui::ViewController,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate {
 public:
  static std::shared_ptr<SettingAppController> initWithNibName();
  SettingAppController();
  std::string className() const override { return "SettingAppController"; }

  // The names of the hub's application table, in its order.
  static std::vector<std::string> appNames();

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  void onClickBackButton();

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;

  const std::shared_ptr<platform::ui::TableView>& appTable() const { return appTable_; }

 private:
  std::shared_ptr<platform::ui::TableView> appTable_;
  std::shared_ptr<DeviceListViewCell> cell_;
};
