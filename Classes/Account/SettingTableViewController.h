#pragma once
// The application menu: one list of rows leading to the application's own pages (other
// applications, push switches, settings, news, the three help pages, profile, about). The hub
// makes it once and keeps it; the device lists set where it was opened from before showing it.
// Its rows follow the sign-in state, the hub's application list and that origin each time it is
// shown. Rows are kept as keys: a tap finds its row by key.
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class SettingTableViewController : public platform::ui::ViewController,
                                   public SettingMenuPage,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public platform::ui::AlertViewDelegate,
                                   public TessaraAccountDelegate {
 public:
  // Row keys (also their title keys).
  static constexpr const char* kApps = "tessara_apps";
  static constexpr const char* kPush = "push_notifications";
  static constexpr const char* kSettings = "settings";
  static constexpr const char* kNews = "announcement_news";
  static constexpr const char* kNewFeatures = "new_features";
  static constexpr const char* kHowToUse = "how_to_use";
  static constexpr const char* kFaq = "faq";
  static constexpr const char* kProfile = "my_profile";
  static constexpr const char* kAbout = "about";
  // The alert tag of the "notifications off" alert.
  static constexpr int64_t kPushDisabledAlertTag = 2305;

  static std::shared_ptr<SettingTableViewController> initWithNibName();
  SettingTableViewController() : ViewController("SettingTableViewController") {}
  std::string className() const override { return "SettingTableViewController"; }

  void setIsLocalDevice(bool local) override { isLocalDevice_ = local; }
  bool isLocalDevice() const { return isLocalDevice_; }
  // Tablet: back to the list the menu came from; phone: the tab bar page goes on top again.
  void onClickBackButton();

  // The rows as last built: keys, localised titles and icon names, in row order.
  const std::vector<std::string>& rowKeys() const { return keys_; }
  const std::vector<std::string>& lblArray() const { return lblArray_; }
  const std::vector<std::string>& iconArray() const { return iconArray_; }
  bool isPushNotificationEnabled() const { return bIsPushNotificationEnabled_; }
  const std::shared_ptr<platform::ui::TableView>& settingTable() const { return settingTable_; }
  // Rebuilds the rows from the hub's state and reloads the list.
  void reloadRows();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  std::optional<platform::ui::IndexPath> willSelectRowAtIndexPath(platform::ui::TableView& tv,
                                                                  const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int64_t index) override;

 private:
  void openRow(const std::string& key);
  // Shows the page as the target stack's new top (step 3 of a tap).
  void showPage(const std::shared_ptr<platform::ui::ViewController>& page);
  void openHelp(int64_t type, const char* titleKey);

  std::shared_ptr<platform::ui::TableView> settingTable_;
  std::vector<std::string> keys_, iconArray_, lblArray_;
  bool bIsPushNotificationEnabled_ = false;
  bool isLocalDevice_ = false;
  std::weak_ptr<platform::ui::NavigationController> navController_;
  // Held weakly: the stack holds the menu itself (phone), and its navigation owns the pages anyway.
  std::vector<std::weak_ptr<platform::ui::ViewController>> viewControllers_;
};
