#pragma once
// The base page of both device lists (the cloud list and the local list derive from it). It owns
// the table, the bar buttons (application menu on the left, refresh on the right), the tablet's
// list-switch bar at the bottom, the dimming view that locks the page while a phone-side recording
// runs, the firmware-progress hook, and the shared rules for ending the current device and for
// deciding whether a device offers SD-card playback. Main thread only.
//
// A derived list sets isLocal (constructor or setIsLocal) before the view loads and supplies the
// hooks below: rows and cells, the row <-> container index mapping, the firmware-progress update,
// the refresh and the end of a reload.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/FWUpgradeStatus.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/tessaraDevices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ContentController;

class DeviceListViewController : public platform::ui::ViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public DeviceListPage {
 public:
  static constexpr const char* kLayoutName = "DeviceListViewController";
  static constexpr double kTabletRowHeight = 87;
  static constexpr double kPhoneRowHeight = 76;
  static constexpr double kSwitchBarHeight = 50;
  static constexpr double kTabletListWidth = 320;
  // The tablet slide of the list-switch bar and the table (seconds).
  static constexpr double kSlideDuration = 1.0;
  // The hub's current-device index when no device is current; also the base's row mapping.
  static constexpr int64_t kNoDevice = -100;
  // "modeSwitch" numbers the page posts: the local list, the cloud list, the application menu.
  static constexpr int64_t kModeLocalList = 1;
  static constexpr int64_t kModeRemoteList = 2;
  static constexpr int64_t kModeSettings = 3;

  // One button of the tablet's page bar: the page's picture with its name under it, so the strip
  // reads without knowing the pictures. The picture is the focused one for the page on show.
  static std::shared_ptr<platform::ui::Button> pageBarButton(const platform::ui::Rect& frame,
                                                             const std::string& picture, bool focused,
                                                             const std::string& titleKey);

  explicit DeviceListViewController(bool isLocal = false, std::string nibName = kLayoutName);
  ~DeviceListViewController() override;
  std::string className() const override { return "DeviceListViewController"; }

  // Registers the page's layout ("DeviceListViewController", also for tablets) once.
  static void registerLayouts();

  // ---- lifecycle ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  // ---- the hub's view of a list ----
  bool isLocalList() const override { return isLocal_; }
  // Keeps the container when one is given, then reloads the table.
  void reloadData(const std::shared_ptr<tessaraDevices>& devices) override;
  void clearDeviceArray() override;
  // Ends the current device: deselects its row, closes its connection, forgets it, and resets the
  // last page-bar choices.
  void clearSelection() override;
  bool hasTableHeaderView() const override;

  // YES when the current device offers SD-card playback.
  bool check_couldBePlayback();
  // The page bar's other-application item is never offered.
  bool check_shouldOpenWithOtherApp() const { return false; }
  // Tablet: slides the list-switch bar in (appeared) or the table and bar out, then runs this
  // call's completion once with the finished flag.
  void refreshViewWithAnimatedAndIsAppeared(bool appeared, std::function<void(bool finished)> completion);
  // Whether a slide of the list is still running (its table and bar on their way).
  bool isSliding() const { return slidesRunning_ > 0; }

  // ---- properties ----
  const std::shared_ptr<platform::ui::TableView>& listtableView() const { return listtableView_; }
  void setListtableView(std::shared_ptr<platform::ui::TableView> table) { listtableView_ = std::move(table); }
  std::shared_ptr<ContentController> contentController() const { return contentController_.lock(); }
  void setContentController(const std::shared_ptr<ContentController>& c) { contentController_ = c; }
  bool isLocal() const { return isLocal_; }
  void setIsLocal(bool local) { isLocal_ = local; }
  const std::shared_ptr<tessaraDevices>& devicesArray() const { return devicesArray_; }
  const std::shared_ptr<platform::ui::Button>& settingButton() const { return settingButton_; }
  const std::shared_ptr<platform::ui::View>& vModeSwitch() const { return vModeSwitch_; }
  const std::shared_ptr<platform::ui::View>& blockView() const { return blockView_; }
  // The page whose navigation item the list sets: the list itself on tablets, its parent on phones.
  std::shared_ptr<platform::ui::ViewController> vcForNavBarSettings() const;
  // The lock the last "handleManualRecording" asked for (applied whenever the page appears).
  bool isLockRequested() const { return lockRequested_; }
  int64_t lastRouterSegmentIndex() const { return lastRouterSegmentIndex_; }
  int64_t lastIPCamSegmentIndex() const { return lastIPCamSegmentIndex_; }
  int64_t lastNVRSegmentIndex() const { return lastNVRSegmentIndex_; }
  void setLastRouterSegmentIndex(int64_t i) { lastRouterSegmentIndex_ = i; }
  void setLastIPCamSegmentIndex(int64_t i) { lastIPCamSegmentIndex_ = i; }
  void setLastNVRSegmentIndex(int64_t i) { lastNVRSegmentIndex_ = i; }
  // Relay time (seconds) the multi view hands back, and whether a device is being reopened after it.
  int64_t backLeftRelayTime() const { return backLeftRelayTime_; }
  void setBackLeftRelayTime(int64_t seconds) { backLeftRelayTime_ = seconds; }
  bool isBackFromMulti() const { return isBackFromMulti_; }
  void setIsBackFromMulti(bool back) { isBackFromMulti_ = back; }
  // Page-bar item codes of the current device per group.
  const std::vector<int64_t>& tabs_IPCam() const { return tabs_IPCam_; }
  const std::vector<int64_t>& tabs_Router() const { return tabs_Router_; }
  const std::vector<int64_t>& tabs_NVR() const { return tabs_NVR_; }

  // ---- notification handlers ----
  // "handleManualRecording": locks or unlocks the page by the "lock" of the object (a Value
  // dictionary; "YES" locks, anything else unlocks).
  void lockAllElements(const platform::Notification& n);
  // "R_NeedShowEmptyContent": with YES (a bool, or a Value true) ends the current device and
  // returns the detail pane to its root.
  void onReceiveShowEmptyContentNotification(const platform::Notification& n);
  // "fwUpgradeStatusChange": hands the status (an FWUpgradeStatus, or a shared pointer to one) to
  // updateTableViewCellWithFWUpgradeStatus.
  void onReceiveFWStatusChangeNotification(const platform::Notification& n);

  // ---- actions ----
  virtual void onClickedSettingButton(platform::ui::Control* sender);
  // Tablet list-switch bar.
  virtual void onSwitchButtonClick();

  // ---- hooks of the derived lists (the base's own answer in brackets) ----
  // [0 rows]
  int64_t numberOfRowsInSection(platform::ui::TableView& tv, int64_t section) override;
  // [none]
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  // Row number <-> index in the container [kNoDevice both].
  virtual int64_t getDeviceRealIndexWithSelectedIndex(int64_t row);
  virtual int64_t getOffsetIndexWithDeviceRealIndex(int64_t index);
  // [nothing]
  virtual void updateTableViewCellWithFWUpgradeStatus(const FWUpgradeStatus& status);
  // [nothing]; sender is none when the page refreshes by itself.
  virtual void onClickedRefreshButton(platform::ui::Control* sender);
  // [nothing]
  virtual void doneLoadingTableViewData();

  // ---- table answers of the base ----
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  double heightForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

 protected:
  // The row height of the idiom.
  static double rowHeight();
  // Applies the kept lock state to the dimming view, the view and the bar items.
  void applyLock();
  std::shared_ptr<DeviceListViewController> sharedSelf();
  // A device page by class name with its arguments; a list that serves the page bar becomes the
  // page's page-bar delegate.
  std::shared_ptr<platform::ui::ViewController> makeDevicePage(const std::string& className,
                                                               const platform::Value& arguments);

  std::weak_ptr<platform::ui::ViewController> vcForNavBarSettings_;
  std::shared_ptr<platform::ui::Button> settingButton_;
  std::shared_ptr<tessaraDevices> devicesArray_;
  bool isLocal_ = false;
  std::shared_ptr<platform::ui::View> vModeSwitch_;
  std::shared_ptr<platform::ui::Label> vModeSwitchLabel_;
  int64_t lastRouterSegmentIndex_ = -1, lastIPCamSegmentIndex_ = -1, lastNVRSegmentIndex_ = -1;
  int64_t backLeftRelayTime_ = 0;
  bool isBackFromMulti_ = false;
  std::vector<int64_t> tabs_IPCam_, tabs_Router_, tabs_NVR_;
  std::function<void(bool)> onCompletionBlock_;
  std::shared_ptr<platform::ui::View> blockView_;
  std::shared_ptr<platform::ui::TableView> listtableView_;
  std::weak_ptr<ContentController> contentController_;
  bool lockRequested_ = false;
  bool observing_ = false;

 private:
  // Where the table and the bar rest between slides: a slide that starts while another runs moves
  // from and returns to these, not to the middle of the other one.
  platform::ui::Rect slideTableHome_, slideBarHome_;
  int slidesRunning_ = 0;
};
