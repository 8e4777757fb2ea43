#pragma once
// The settings page: the signed-in account's address with a sign-out row, and whether camera audio
// starts muted. It keeps no data of its own: it reads and writes the user defaults ("username"
// scrambled, "mute") and asks the hub to sign out.
#include <memory>

#include "platform/ui/Controls.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SettingRootController : public platform::ui::ViewController,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate {
 public:
  // Made from "SettingRootController_iPad" on the tablet, "SettingRootController" on the phone.
  static std::shared_ptr<SettingRootController> initWithNibName();
  explicit SettingRootController(std::string nibName) : ViewController(std::move(nibName)) {}
  std::string className() const override { return "SettingRootController"; }

  // The sign-out title and the switch's on tint.
  static platform::ui::Color themeColor() { return platform::ui::Color::rgba(0, 0.69, 0.816, 1); }

  const std::shared_ptr<platform::ui::TableView>& mainTable() const { return mainTable_; }
  void muteSwitchClick(platform::ui::Switch& sender);
  void onClickBackButton();

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override { return section == 0 ? 2 : 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 private:
  void signOut();

  std::shared_ptr<platform::ui::TableView> mainTable_;
};
