#pragma once
// The wizard's way without a setup code: the camera models of the feature file, each with its
// picture, and for a model made in several hardware versions the list of versions with a hint where
// the version is printed. The choice (model and version) goes to the creator's handler; every model
// chosen becomes the hub's setup model at once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/UIKit/BaseTableViewController.h"

class DeviceModelTableViewController : public BaseTableViewController {
 public:
  using Handler = std::function<void(const std::string& model, const std::string& hwVer)>;
  static constexpr const char* kCellLayout = "DeviceModelTableViewCell";

  explicit DeviceModelTableViewController(Handler handler);
  static std::shared_ptr<DeviceModelTableViewController> initWithDeviceSelectedHandler(Handler handler);
  // Render seam: the page with the given models instead of the hub's.
  static std::shared_ptr<DeviceModelTableViewController> initWithModels(Handler handler,
                                                                        std::vector<std::string> models);
  std::string className() const override { return "DeviceModelTableViewController"; }

  const std::vector<std::string>& models() const { return models_; }

  void viewDidLoad() override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void clickBack() override;

 private:
  Handler handler_;
  std::vector<std::string> models_;
  bool fixedModels_ = false;
};

class DeviceHWTableViewController : public BaseTableViewController {
 public:
  using Handler = std::function<void(const std::string& hwVer)>;

  DeviceHWTableViewController(std::string model, Handler handler);
  static std::shared_ptr<DeviceHWTableViewController> initWithHWSelectHandler(const std::string& model,
                                                                              Handler handler);
  std::string className() const override { return "DeviceHWTableViewController"; }

  const std::vector<std::string>& versions() const { return versions_; }
  static std::vector<std::string> getDeviceHWList(const std::string& model);
  // Render seam: the versions shown instead of the hub's.
  void setVersions(std::vector<std::string> versions) { versions_ = std::move(versions); }

  void viewDidLoad() override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  void clickBack() override;

 private:
  std::string model_;
  Handler handler_;
  std::vector<std::string> versions_;
};
