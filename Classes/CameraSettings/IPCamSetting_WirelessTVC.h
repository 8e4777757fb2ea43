#pragma once
// The camera's Wi-Fi page: reads the camera's Wi-Fi state, then (Wi-Fi on) the networks the camera
// sees, and moves the camera to a chosen or typed-in network or switches its Wi-Fi off or on. A
// confirmed change marks the device busy with its Wi-Fi and asks the lists to refresh; then either
// the camera's session and tunnel close and the user is back at the device list, or (Wi-Fi switched
// off or on) a reminder about the Ethernet cable comes first. A refused change is told at once.
//
// Also here: the two small reminder pages of the setup kind. IPCamSetting_WirelessRemind stands in
// for the Wi-Fi page when the camera was last reached other than over the local network;
// IPCamSetting_EthernetRemind follows a confirmed switch of Wi-Fi off (type 0) or on (type 1).
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/ControlPanel.h"
#include "Classes/UIKit/SetupViewController.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Controls.h"
#include "platform/ui/TableViewController.h"

class IPCamSetting_WirelessTVC : public platform::ui::TableViewController,
                                 public CameraDelegate,
                                 public platform::ui::AlertViewDelegate,
                                 public ArgumentsPage {
 public:
  static constexpr int64_t kTagNotice = 2305;
  static constexpr int64_t kTagDiscard = 2309;
  static constexpr uint64_t kEvSurvey = 0x51E, kEvSetDone = 0x51F, kEvSetFailed = 0x520, kEvState = 0x522;

  // uiMode 0: a local camera (MAC key), otherwise a cloud camera (device number).
  explicit IPCamSetting_WirelessTVC(int64_t mode = 0);
  static std::shared_ptr<IPCamSetting_WirelessTVC> initWithMode(int64_t mode) {
    return std::make_shared<IPCamSetting_WirelessTVC>(mode);
  }
  std::string className() const override { return "IPCamSetting_WirelessTVC"; }

  // {"mode": bool or number, "infoDict": the device dictionary}. The page's device is the
  // dictionary's when given (the settings page that opened it), else the hub's current list entry.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }

  // ---- state seen by tests and the gallery ----
  int64_t uiMode() const { return uiMode_; }
  const std::string& devKey() const { return devKey_; }
  const std::string& devMac() const { return devMac_; }
  const std::vector<std::string>& devFeature() const { return devFeature_; }
  const std::string& wifiSSID() const { return wifi_ssid_; }
  bool wifiEnable() const { return wifi_enable_; }
  bool wifiOriginEnable() const { return wifi_origin_enable_; }
  const std::vector<platform::Value>& wirelessDataArray() const { return wirelessDataArray_; }
  int64_t currentSelectIndex() const { return currentSelectIndex_; }
  const std::optional<platform::Value>& currentSelectAP() const { return currentSelectAP_; }
  const std::optional<std::string>& currentPassword() const { return currentPassword_; }
  const std::shared_ptr<ControlPanel>& bottomPanel() const { return bottomPanel_; }
  const std::shared_ptr<platform::ui::Switch>& wifiSwitch() const { return switch_; }
  bool hasFeature(const std::string& tag) const;
  // The footer of section 0 ("assigned_wifi": the SSID) while Wi-Fi is on.
  std::string assignedFooter() const;

  // ---- operations ----
  void settingUI();
  void showPasswordAlert();
  void parseWifiInfo(const platform::Value& others);
  void parseWifiSSID(const platform::Value& others);
  void eventWirelessSettingDoneHandler();
  void popToDeviceListView();
  void onClickBackButton();
  void onClickRefreshButton();
  void onSwitchChanged();
  void onPanelClick(const std::string& title);
  // The manual entry page's answer.
  void onManualNetwork(const platform::Value& apInfo, const std::string& password);
  // The password alert's answer (done with its text, or cancelled).
  void onPasswordAnswer(bool done, const std::optional<std::string>& password);
  void clearChoice();

  // ---- lifecycle and table ----
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView&, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  void loadDevice();
  void showPanel();
  void setRefreshEnabled(bool on);
  void reload();

  platform::Value arguments_;
  platform::Value infoDict_;
  int64_t uiMode_ = 0;
  std::string devKey_, devMac_;
  std::vector<std::string> devFeature_;
  std::string wifi_ssid_;
  bool wifi_enable_ = false, wifi_origin_enable_ = false;
  std::vector<platform::Value> wirelessDataArray_;
  int64_t currentSelectIndex_ = -1;
  std::optional<platform::Value> currentSelectAP_;
  std::optional<std::string> currentPassword_;
  std::shared_ptr<ControlPanel> bottomPanel_;
  std::shared_ptr<platform::ui::Switch> switch_;
  platform::ui::BarButtonItemPtr refreshItem_;
  std::shared_ptr<platform::ui::View> passwordAlert_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class IPCamSetting_WirelessRemind : public SetupViewController, public ArgumentsPage {
 public:
  IPCamSetting_WirelessRemind() : SetupViewController("", "", std::nullopt) {}
  std::string className() const override { return "IPCamSetting_WirelessRemind"; }
  void setPageArguments(const platform::Value& arguments) override { arguments_ = arguments; }
  const platform::Value& pageArguments() const override { return arguments_; }
  void viewDidLoad() override;
  void clickBackButton();

 private:
  platform::Value arguments_;
};

class IPCamSetting_EthernetRemind : public SetupViewController {
 public:
  IPCamSetting_EthernetRemind(uint64_t type, int64_t mode, std::string tessaraNo);
  static std::shared_ptr<IPCamSetting_EthernetRemind> initWithEthernetRemindType(uint64_t type, int64_t mode,
                                                                                 const std::string& tessaraNo) {
    return std::make_shared<IPCamSetting_EthernetRemind>(type, mode, tessaraNo);
  }
  std::string className() const override { return "IPCamSetting_EthernetRemind"; }
  uint64_t type() const { return type_; }
  int64_t uiMode() const { return uiMode_; }
  const std::string& tessaraNo() const { return tessaraNo_; }
  void viewDidLoad() override;
  void clickDoneButton();
  void popToDeviceListView();

 private:
  uint64_t type_;
  int64_t uiMode_;
  std::string tessaraNo_;
};

// Back to the device list after a Wi-Fi change: the tablet's navigation to its root with the
// master list's selection cleared and the cloud list reloaded, the phone's to the list below.
void popAfterWirelessChange(platform::ui::ViewController& page);

void registerWirelessPages();
