#pragma once
// The list of the devices the hub found on the local network: a tab on phones, the master list of
// the split view on tablets. It scans when it loads and on its refresh button, shows one row a
// device (picture, name, model, state icon or join button) and an add-camera row, leads a tapped
// device through its password (saved, the phone's password alert, the password page on tablets)
// to the live page, joins unbound devices to the account (binding alert or sign-in flow), is the
// one entry to the setup wizard, and serves the tablet page bar of the detail pane. Every device
// request goes through the hub; answers come back as WCPResponseData and
// TessaraAccountResponseData. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AddLocalCameraView.h"
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/ResponseRecords.h"
#include "DeviceListViewController.h"
#include "ServiceController.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Controls.h"

class DeviceListViewCell;
class TessaraPasswordViewController;

class LocalDeviceListViewController : public DeviceListViewController,
                                      public platform::ui::AlertViewDelegate,
                                      public WCPDelegate,
                                      public TessaraAccountDelegate,
                                      public PageCTLDelegate,
                                      public AddCameraFlowPage,
                                      public AddCameraPage {
 public:
  // A scan asks the devices for this long; the refresh button comes back this long after its start.
  static constexpr double kScanSeconds = 45.0;
  static constexpr double kRefreshRestoreSeconds = 55.0;
  // The new-device highlight: shown at once, fading after a pause.
  static constexpr double kHighlightHoldSeconds = 2.0;
  static constexpr double kHighlightFadeSeconds = 0.5;
  static constexpr double kJoinButtonSide = 50;
  // Alert tags of the list.
  static constexpr int64_t kTagError = 2305;
  static constexpr int64_t kTagRegistrationRead = 2313;
  static constexpr int64_t kTagRememberPassword = 2314;
  static constexpr int64_t kTagBinding = 2315;
  static constexpr int64_t kTagNotVerified = 2319;
  static constexpr int64_t kTagUpgrading = 2377;
  // Where the setup wizard was asked for (setup log page "3", "2", "1").
  enum AddCameraSource : uint64_t { kFromSignIn = 0, kFromLocalList = 1, kFromCloudList = 2 };

  LocalDeviceListViewController();
  ~LocalDeviceListViewController() override;
  std::string className() const override { return "LocalDeviceListViewController"; }
  static std::shared_ptr<LocalDeviceListViewController> create();

  // ---- lifecycle ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // ---- table ----
  int64_t numberOfRowsInSection(platform::ui::TableView& tv, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  int64_t getDeviceRealIndexWithSelectedIndex(int64_t row) override { return row; }
  int64_t getOffsetIndexWithDeviceRealIndex(int64_t index) override { return index; }

  // ---- refresh ----
  void onClickedRefreshButton(platform::ui::Control* sender) override;
  void restoreRefreshButton();
  void cancelRefresh();
  void updateDeviceList();
  void reloadData(const std::shared_ptr<tessaraDevices>& devices) override;
  void doneLoadingTableViewData() override;
  void updateTableViewCellWithFWUpgradeStatus(const FWUpgradeStatus& status) override;

  // ---- rows ----
  void setTableViewCellStatusIcon(DeviceListViewCell& cell, const DeviceWCPInfo& record);
  void setTableViewCellHighlight(DeviceListViewCell& cell, const std::string& mac);
  void onJoinClick(platform::ui::Control& sender);

  // ---- flows ----
  void onAddCameraClick(uint64_t source) override;
  // The sign-in pages' add-a-camera link, through the phone's tabs.
  void startAddingCamera(uint64_t source) override { onAddCameraClick(source); }
  void showDevPasswordAlertView(const DeviceWCPInfo& record);
  void showRememberPasswordAlert();
  void showBindingAlertMsg();
  void showEnableTessaraByIsOnlySignIn(bool onlySignIn, bool canSkipEnableTessaraService);

  // ---- answers ----
  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // ---- tablet page bar ----
  void setSegmentEnable(bool enabled, int64_t page, platform::ui::ViewController& caller) override;
  void jumpToPage(int64_t page, bool enabled, platform::ui::ViewController& caller) override;
  void reInitSegmentCTLForIPCam(int64_t page, bool enabled, platform::ui::ViewController& caller);
  void liveViewButtonClick();
  void playBackButtonClick();
  void settingButtonClick();
  void appsButtonClick();

  // ---- state ----
  bool isJoin() const { return isJoin_; }
  bool runRefresh() const { return runRefresh_; }
  bool acceptsTaps() const;
  const std::shared_ptr<AddLocalCameraView>& addLocalCameraView() const { return addLocalCameraView_; }
  const std::shared_ptr<platform::ui::ViewController>& newIPCamVC() const { return newIPCamVC_; }
  const std::vector<int64_t>& tabsIPCam() const { return tabs_IPCam_; }
  void setBackFromMulti(bool back, int64_t leftRelayTime) {
    isBackFromMulti_ = back;
    backLeftRelayTime_ = leftRelayTime;
  }

 private:
  std::shared_ptr<LocalDeviceListViewController> self();
  std::shared_ptr<tessaraDevices> devices();
  const DeviceWCPInfo* recordAt(int64_t index);
  std::optional<DeviceWCPInfo> currentRecord();
  void setTapsAccepted(bool accepted);
  void setRefreshButtonEnabled(bool enabled);
  static platform::Value deviceDictionary(const DeviceWCPInfo& record);
  bool isInProgress(const DeviceWCPInfo& record) const;
  void openComingSoonPage();
  void pushPasswordPage(uint64_t layout, const DeviceWCPInfo& record, std::function<void(uint64_t)> finish);
  void showDetail(const std::shared_ptr<platform::ui::ViewController>& page);
  void afterCorrectPassword(const DeviceWCPInfo& record);
  void joinOrSignIn();
  void bindCurrentDevice();
  void prepareLiveView(const DeviceWCPInfo& record);
  void openLivePage();
  void onJoinPasswordFinished(uint64_t result, uint64_t layout, const DeviceWCPInfo& record);
  void simpleAlert(const std::string& title, const std::string& message, int64_t tag, bool withDelegate);
  std::shared_ptr<platform::ui::NavigationController> listNavigation() const;
  // Back to index 1 of the detail pane, then pushes the page (tablet page bar).
  void pushDetailPage(const std::shared_ptr<platform::ui::ViewController>& page);
  // The page of that class already sits above the device's first page in the detail pane.
  bool isDetailPageShown(const std::string& className) const;

  std::shared_ptr<platform::ui::ViewController> newIPCamVC_;
  std::shared_ptr<AddLocalCameraView> addLocalCameraView_;
  bool backFromInstruction_ = false;
  bool showHintCell_ = false;
  std::shared_ptr<platform::Timer> timerDismissHint_;
  bool isJoin_ = false;
  bool runRefresh_ = false;
  // The one pending restore of the refresh button: a new scan replaces it.
  std::shared_ptr<platform::Timer> restoreTimer_;
  std::shared_ptr<platform::ui::Toolbar> pageBar_;
};

// The local list in the hub's page table.
void registerLocalDeviceListPage();
