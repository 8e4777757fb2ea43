#pragma once
// The tablet router status page (page code 10 of the router's page bar): the router's general
// information, its rates, and its clients in three lists of the page's own copies (connected,
// suspect, blocked). A client's page changes a copy's "new_group"; the Cancel / Apply panel of the
// reboot form discards the choices or files both blocking lists and restarts the router; the page
// bar's reboot restarts it without them. The page is the hub's router delegate while it loads.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "RouterTabletPages.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"

class RouterStatusVC : public RouterBarPage, public RouterRebootControl {
 public:
  static constexpr int64_t kTagLoadFailed = 2305;
  static constexpr int64_t kTagFirmware = 2311;
  static constexpr int64_t kPageCode = 10;

  RouterStatusVC() : RouterBarPage("RouterStatusVC_iPad", kPageCode) {}
  ~RouterStatusVC() override;
  std::string className() const override { return "RouterStatusVC"; }

  // "InfoDict": the router's dictionary.
  void setPageArguments(const platform::Value& arguments) override;
  void runRebootRouter() override;
  void virtual_rebootButtonClick();
  void onRouterDidReceiveData(const RouterResponseData& data) override;
  void didCountdownProgressFinished() override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  void virtual_applyApplyClick(platform::ui::Control* sender) override;
  void virtual_applyCancelClick(platform::ui::Control* sender) override;
  void applyApplyClick(platform::ui::Control* sender) override;
  void applyCancelClick(platform::ui::Control* sender) override;

  void downloadRouterInfo();
  // A tap on the upload or download picture: the rates read again.
  void refreshSpeed();
  // A client of the three lists chose another group than the router's.
  bool checkModifyAllSetting() const;
  platform::Value findDeviceShouldBeMacFilter() const;
  platform::Value findDeviceShouldBeWanACL() const;

  // ---- what the page shows (tests, the run's lines) ----
  // Settings changed and not yet applied.
  void setHasUnappliedSettings(bool on) { m_isModified = on; }
  bool isModified() const { return m_isModified; }
  const std::vector<std::string>& rowTitles() const { return rowTitles_; }
  const std::vector<std::string>& rowValues() const { return rowValues_; }
  platform::Value& connectionList() { return lists_[0]; }
  platform::Value& suspectList() { return lists_[1]; }
  platform::Value& blockedList() { return lists_[2]; }
  const platform::Value& visitLog() const { return visitLog_; }
  std::string uploadText() const { return upload_ ? upload_->text() : std::string(); }
  std::string downloadText() const { return download_ ? download_->text() : std::string(); }
  // The picture of a client row of section 1-3.
  static std::string iconName(const platform::Value& client, int64_t section);
  const std::shared_ptr<platform::ui::Button>& rebootButton() const { return reboot_; }
  const std::shared_ptr<platform::ui::ImageView>& uploadImage() const { return uploadImage_; }
  const std::shared_ptr<platform::ui::ImageView>& signalImage() const { return signal_; }
  const std::shared_ptr<platform::ui::View>& upgradeOverlay() const { return overlay_; }

  // The router's internet address of the last answer, for the tablet settings page.
  static const std::string& lastInternetAddress();
  static void setLastInternetAddress(const std::string& address);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 4; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 56; }
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  void buildTexts();
  void onLoadTimeout() override;
  void onPool(const std::shared_ptr<routerDataPool>& pool);
  void buildLists(const platform::Value& clients);
  void applyOrReboot(bool fileChoices);
  void applyRefused();
  void showAlert(const std::string& message, int64_t tag);
  std::shared_ptr<RouterStatusVC> self();

  std::vector<std::string> sectionTitles_, rowTitles_, rowValues_;
  platform::Value routerList_ = platform::Value::array();
  std::array<platform::Value, 3> lists_{platform::Value::array(), platform::Value::array(), platform::Value::array()};
  // The lists as the router gave them, for Cancel: kept in the page, never on disk (they hold the
  // clients' names and addresses).
  std::array<platform::Value, 3> snapshots_{platform::Value::array(), platform::Value::array(),
                                            platform::Value::array()};
  platform::Value wifi24_ = platform::Value::object(), wifi5_ = platform::Value::object();
  platform::Value wifi24Edit_ = platform::Value::object(), wifi5Edit_ = platform::Value::object();
  platform::Value network_ = platform::Value::object(), internet_ = platform::Value::object();
  platform::Value visitLog_ = platform::Value::object();
  platform::Value openedClient_;
  std::optional<platform::ui::IndexPath> selected_;
  bool m_isModified = false;
  bool applying_ = false;  // an apply waits for the router's answer
  // The router's MAC filter and access list as last read (mode and entries).
  platform::Value filterRead_, aclRead_;
  bool internetRefreshing_ = false;
  bool showEmptyContent_ = true;
  std::shared_ptr<platform::ui::Label> upload_, download_;
  std::shared_ptr<platform::ui::ImageView> uploadImage_, downloadImage_, signal_, picture_;
  std::shared_ptr<platform::ui::Button> reboot_;
  std::shared_ptr<platform::ui::View> overlay_;
  std::shared_ptr<class RouterDeviceVC> clientPage_;
};
