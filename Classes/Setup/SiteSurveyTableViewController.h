#pragma once
// The wizard's Wi-Fi step: the networks a device in setup sees, the pick of the home network and its
// key, the settings sent to the device and the proof that it joined (it is found again by a
// discovery scan on the home network, its cloud information is read, then the password page).
// Two roads: a camera reached over its own access point (through the hub's camera commands, by MAC
// address), or a Bluetooth LE setup device (text commands), given already unlocked or found here by
// the QR code's name and unlocked with its PIN. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Setup/DeviceJoinFollowing.h"
#include "Classes/Setup/WifiKeyRule.h"
#include "libs/ble/DeviceBLEManager.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class DevicePasswordAlertView;

class SiteSurveyTableViewController : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::AlertViewDelegate,
                                      public CameraDelegate,
                                      public WCPDelegate,
                                      public TessaraBLEDeviceDelegate,
                                      public DeviceBLEManagerDelegate {
 public:
  static constexpr const char* kLayoutName = "SiteSurveyTableViewController";
  static constexpr int64_t kTagError = setupwizard::DeviceJoinFollowing::kTagError;
  static constexpr int64_t kTagNotFound = 2306;
  static constexpr int64_t kTagSettingFailed = setupwizard::DeviceJoinFollowing::kTagSettingFailed;
  static constexpr int64_t kTagSettingTimeout = setupwizard::DeviceJoinFollowing::kTagSettingTimeout;
  static constexpr int64_t kTagDifferentNetwork = 2381;
  static constexpr int64_t kTagUnsupported = 2383;
  static constexpr int64_t kTagAlreadyRegistered = setupwizard::DeviceJoinFollowing::kTagAlreadyRegistered;
  // Verification results that may fail before the rejoin guide (the first scan and 8 repeats).
  static constexpr uint64_t kMaxVerifyRepeats = setupwizard::DeviceJoinFollowing::kMaxVerifyRepeats;
  // Wi-Fi state polls after the first "not yet" before the time-out alert.
  static constexpr int32_t kMaxStatePolls = setupwizard::DeviceJoinFollowing::kMaxStatePolls;
  static constexpr double kPollSeconds = setupwizard::DeviceJoinFollowing::kPollSeconds;
  static constexpr double kSearchSeconds = 5;

  // One shown network: the record the row shows and, on the Bluetooth LE road, the device's own
  // dictionary of it. Kept as pairs so a row always sends the network it shows.
  struct Network {
    platform::Value ap;  // {"ssid", "wirelessMode", "wirelessSecuType", "wirelessEncType", "wirelessSignal"}
    std::optional<platform::Value> bleEntry;
  };

  SiteSurveyTableViewController();
  static std::shared_ptr<SiteSurveyTableViewController> initDeviceWcpinfo(const DeviceWCPInfo& info);
  static std::shared_ptr<SiteSurveyTableViewController> initDeviceBLEinfo(std::shared_ptr<TessaraBLEDevice> device);
  std::string className() const override { return "SiteSurveyTableViewController"; }
  static void registerLayouts();

  // State the tests and renders read.
  const std::vector<Network>& wirelessDataArray() const { return networks_; }
  int64_t currentChoseAPindex() const { return currentChoseAPindex_; }
  const std::optional<std::string>& currentAPPassword() const { return currentAPPassword_; }
  const std::optional<std::string>& connectedMobileSSID() const { return connectedMobileSSID_; }
  const std::optional<DeviceWCPInfo>& currentDeviceWCPInfo() const { return currentDeviceWCPInfo_; }
  const std::shared_ptr<TessaraBLEDevice>& currentDeviceBLEInfo() const { return currentDeviceBLEInfo_; }
  uint64_t checkSSIDCount() const { return joinFollowing_.verifyRepeats(); }
  int32_t checkCount() const { return joinFollowing_.pollCount(); }
  bool hasPendingPoll() const { return joinFollowing_.hasPendingPoll(); }
  bool isSetOPMode() const { return isSetOPMode_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<platform::ui::View>& noWifiView() const { return noWifiView_; }
  // The kind of key the network of a row needs.
  setupwizard::WifiKeyKind keyKindOf(const platform::Value& ap) const;
  // Render seam: a list as the device would answer it.
  void showNetworks(std::vector<Network> networks);
  // Render seam: the key prompt of a row, as a pick of it opens it.
  void showKeyPromptForRow(int64_t row);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;

  void reScanBarbuttonClick();
  void onClickNextButton();
  void setWifitoDev();
  void backbarbuttonClick();
  void showPasswordAlert();
  void showDiffSSIDAlert();
  void checkWifiConnection();
  void scanTimeout();
  void bleDisconnectHandle();
  // The manual entry row: the manual page in its set-up mode for this survey's device.
  void openManualEntry();

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void onWCPDidReceiveData(const WCPResponseData& data) override;

  void bleDeviceActionFailed(TessaraBLEDevice& device, int64_t action, int64_t errorCode,
                             const std::optional<platform::ble::Error>& error) override;
  void bleDeviceActionSuccess(TessaraBLEDevice& device, int64_t action, const platform::Value& resultData) override;
  void didGetServiceInfo(TessaraBLEDevice& device) override;
  void bleDeviceDidFailWithError(TessaraBLEDevice& device, const platform::ble::Error& error) override;
  void bleManagerStateDidChange(DeviceBLEManager&, int64_t state) override;
  void bleManagerDeviceDidConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;
  void bleManagerDeviceDidDisconnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;
  void bleManagerDeviceDidFailToConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;

 private:
  std::shared_ptr<SiteSurveyTableViewController> self();
  bool isCameraRoad() const;
  void registerAsCameraDelegate();
  void pick(int64_t row);
  void continuePick();
  void clearPick();
  void setNextEnabled(bool on);
  void reload();
  void verifyScan();
  void buildBLEList(const platform::Value& list);
  void leave();
  void alert(const std::string& titleKey, const std::string& message, int64_t tag, bool withDelegate);
  // The hub's display levels the page opened for its device search and its network scans: opened
  // and counted, one closed by its answer, all dropped, and those still open closed (back).
  void openScanLevel();
  void closeScanLevel();
  void dropProgress();
  void closeOwnScanLevels();
  std::shared_ptr<platform::ui::View> phoneHeader();
  double phoneHeaderHeight() const;

  std::optional<DeviceWCPInfo> currentDeviceWCPInfo_;
  std::shared_ptr<TessaraBLEDevice> currentDeviceBLEInfo_;
  std::vector<Network> networks_;
  std::optional<platform::Value> currenttsiAPInfo_;
  std::optional<std::string> currentAPPassword_;
  int64_t currentChoseAPindex_ = -1;
  std::optional<std::string> connectedMobileSSID_;
  bool isSetOPMode_ = false;
  setupwizard::DeviceJoinFollowing joinFollowing_;
  std::shared_ptr<platform::Timer> searchTimer_;
  int32_t scanLevels_ = 0;
  bool appeared_ = false;
  double labelDecHeight_ = 0;
  double fPadding_ = 13;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::View> noWifiView_;
  std::shared_ptr<platform::ui::Label> noWifiPromptLabel_;
  std::shared_ptr<platform::ui::View> header_;
  std::shared_ptr<DevicePasswordAlertView> passwordPrompt_;
};
