#pragma once
// The list of the devices bound to the signed-in account: the cloud tab on phones, the cloud list
// of the tablet's master column. Each row shows a device with its picture and state; the list
// refreshes on pull or button (one refresh per 30 s), is reordered after a long press (the order
// is saved in the cloud), shows firmware progress in its rows and starts the add-camera flow from
// its last row.
//
// A tap on a device goes through the row gate (upgrade, Wi-Fi change, offline) and the hub's
// account check; the confirmed device opens the page its "app" list and group choose, on phones
// pushed on the list's navigation, on tablets into the content navigation with the page bar the
// list serves (PageCTLDelegate), and the tablet multi view. A device number handed in by a push or
// another application is opened after the next list.
//
// Rows kept for later (the count-down end, the re-selection after the multi view) are kept as
// device numbers and looked up again when they fire: the list may have been replaced meanwhile.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/ResponseRecords.h"
#include "DeviceListViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/RefreshControl.h"

class RemoteDeviceListViewController : public DeviceListViewController,
                                       public TessaraAccountDelegate,
                                       public CountdownProgressDelegate,
                                       public PageCTLDelegate,
                                       public IPCamMultiViewVCDelegate,
                                       public platform::ui::AlertViewDelegate {
 public:
  // Alert tags of the list.
  static constexpr int64_t kTagError = 2305;
  static constexpr int64_t kTagUpgrading = 2377;
  static constexpr int64_t kTagAuthFailed = 2321;
  static constexpr int64_t kTagOrderChanged = 2338;
  static constexpr int64_t kTagPushDeviceMissing = 2370;
  // One refresh per this many seconds, answered or not.
  static constexpr double kRefreshPauseSeconds = 30;
  static constexpr double kReselectDelaySeconds = 0.2;
  static constexpr double kSetupClearDelaySeconds = 0.5;
  static constexpr int64_t kAddCameraSource = 2;
  // Tablet page-bar geometry (points).
  static constexpr double kBarItemWidth = 60;
  static constexpr double kBarHeight = 44;

  // Page-bar item codes.
  enum PageCode : uint64_t {
    kPageLiveView = 0,
    kPagePlayback = 1,
    kPageOtherApps = 2,
    kPageSettings = 3,
    kPageMultiView = 4,
    kPageFirmwareUpgrade = 5,
    kPageFirmware = 6,
    kPageRemove = 7,
    kPageRecorderChannels = 8,
    kPageRecorderOtherApps = 9,
    kPageRouterStatus = 10,
    kPageRouterOtherApps = 11,
    kPageRouterSettings = 12,
    kPageRouterReboot = 13,
  };

  RemoteDeviceListViewController();
  ~RemoteDeviceListViewController() override;
  std::string className() const override { return "RemoteDeviceListViewController"; }

  // ---- list ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void reloadData(const std::shared_ptr<tessaraDevices>& devices) override;
  void onClickedRefreshButton(platform::ui::Control* sender) override;
  void doneLoadingTableViewData() override;
  void updateTableViewCellWithFWUpgradeStatus(const FWUpgradeStatus& status) override;
  int64_t getDeviceRealIndexWithSelectedIndex(int64_t row) override;
  int64_t getOffsetIndexWithDeviceRealIndex(int64_t index) override;
  void updateDeviceList();
  void scrollToTop();
  void pauseSignin();
  bool isRefreshPaused() const { return pausesigninTimer_ && pausesigninTimer_->isValid(); }
  void onAddCameraClick(int64_t source);
  void setDelegate(std::weak_ptr<tessaraRemoteDeviceListDelegate> d) { delegate_ = std::move(d); }
  const std::shared_ptr<platform::ui::RefreshControl>& refreshHeader() const { return refreshHeader_; }

  // ---- ordering ----
  void handleLongPress(platform::ui::GestureRecognizer& recognizer);
  bool compareList() const;
  void cancelClicked();
  void doneClicked();
  void restoreListOrder();
  bool isOrdering() const;
  size_t longPressRecognizerCount() const;

  // ---- table ----
  int64_t numberOfRowsInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  bool canEditRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return true; }
  bool canMoveRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  void moveRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& from,
                          const platform::ui::IndexPath& to) override;
  platform::ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                        const platform::ui::IndexPath&) override {
    return platform::ui::TableViewCellEditingStyle::None;
  }
  void willDisplayCell(platform::ui::TableView& tv, platform::ui::TableViewCell& cell,
                       const platform::ui::IndexPath& ip) override;
  std::optional<platform::ui::IndexPath> willSelectRowAtIndexPath(platform::ui::TableView& tv,
                                                                  const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  // ---- answers ----
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void didCountdownProgressFinished() override;

  // ---- opening a device ----
  // Opens the first entry with the number (the tap of its row); none: alert 2370, still pending.
  void showDeviceLiveView(const std::string& tessaraNo);
  // The page chosen for the hub's current device once its account check is confirmed.
  void openCurrentDevice();

  // ---- tablet page bar ----
  void setSegmentEnable(bool enable, int64_t page, platform::ui::ViewController& caller) override;
  void jumpToPage(int64_t page, bool enable, platform::ui::ViewController& caller) override;
  void liveViewButtonClick();
  void playBackButtonClick();
  void settingButtonClick();
  void firmwareUpgradeButtonClick();
  void removeDeviceButtonClick();
  void multiButtonClick();
  void routerButtonClick();
  void routerSettingButtonClick();
  void routerRebootButtonClick();
  void NVRSegmentChanged(platform::ui::SegmentedControl& control);
  const std::vector<uint64_t>& tabsIPCam() const { return ipcamTabs_; }
  const std::vector<uint64_t>& tabsRouter() const { return routerTabs_; }
  const std::vector<uint64_t>& tabsNVR() const { return nvrTabs_; }
  const std::shared_ptr<platform::ui::ViewController>& newIPCamVC() const { return newIPCamVC_; }
  const std::shared_ptr<platform::ui::ViewController>& newRouterVC() const { return newRouterVC_; }

  // ---- multi view ----
  void onBackFromMultiView(platform::ui::ViewController& multiView, const std::string& tessaraId,
                           int64_t leftRelayTime) override;
  int64_t currentIndex() const { return currentIndex_; }

 private:
  bool isPad() const;
  size_t entryCount() const;
  const platform::Value* entryAt(int64_t index) const;
  // The row of the first entry with the number, or -1.
  int64_t indexOfNumber(const std::string& tessaraNo) const;
  // The content navigation on the right of the split view (tablets).
  std::shared_ptr<ContentController> content() const;
  std::shared_ptr<platform::ui::NavigationController> listNavigation() const;
  platform::ui::ViewController& navBarOwner();
  void setNavigationItems(bool ordering);
  void startRefreshTimer();
  void endOrdering(bool animatedHeaderRemoval);
  void showOrderingHint();
  void removeOrderingHint();
  void fillDeviceCell(platform::ui::TableViewCell& cell, const platform::Value& entry);
  void fillAddCameraCell(platform::ui::TableViewCell& cell);
  void fillNoDeviceCell(platform::ui::TableViewCell& cell);
  // The tap's step 3.2: the account check for the device at the row.
  void checkDeviceAt(int64_t row);
  void openPendingAfterList();
  void delaySelect(const std::string& tessaraNo);
  // Opening helpers.
  void pushOnList(const std::shared_ptr<platform::ui::ViewController>& page, bool animated);
  void pushIntoContent(const std::shared_ptr<platform::ui::ViewController>& page, bool animated);
  void backToFirstPage(bool animated);
  void selectCellAtCurrentIndex();
  platform::Value currentDevice() const;
  std::shared_ptr<platform::ui::View> pageBar(const std::vector<uint64_t>& codes, uint64_t page, double extraWidth);
  void pageBarAction(uint64_t code);

  std::shared_ptr<platform::ui::RefreshControl> refreshHeader_;
  std::shared_ptr<platform::Timer> pausesigninTimer_;
  std::vector<platform::Value> oldArrangedDeviceArray_;
  // The page-bar codes of the current device (the cloud list keeps its own).
  std::vector<uint64_t> ipcamTabs_, routerTabs_, nvrTabs_;
  std::shared_ptr<platform::ui::ViewController> multiVC_, newIPCamVC_, newRouterVC_;
  int64_t currentIndex_ = -1;
  // The device of currentIndex, by number: the row may have moved when it is used.
  std::string currentNumber_;
  std::weak_ptr<tessaraRemoteDeviceListDelegate> delegate_;
  std::shared_ptr<platform::ui::LongPressGestureRecognizer> longPress_;
  std::shared_ptr<platform::ui::View> sortingHint_;
  bool listObserving_ = false;
};
