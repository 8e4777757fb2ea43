#pragma once
// The end of a wired setup: the device reaches the internet over its cable; the user may move it
// onto a Wi-Fi network (name, security, key), after which it restarts its network for 60 s and is
// checked again; then its cloud information is read and it is bound to the account (through the
// sign-in flow when needed). Every way out of the wizard goes through the one leave function.
// Main thread only; the device and the cloud through the hub.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Setup/DeviceSettingTablePage.h"
#include "libs/TessaraServiceIntegrator/tsiWCPRecords.h"

class DeviceWirelessSettingViewController : public DeviceSettingTablePage, public CountdownProgressDelegate {
 public:
  static constexpr const char* kLayoutName = "DeviceWirelessSettingViewController";
  static constexpr int64_t kTagUnplug = 2317;
  static constexpr int64_t kTagNoCloudInfo = 2318;
  static constexpr double kRestartSeconds = 60;
  // Field tags of the cell content views holding the two fields.
  static constexpr int64_t kSSIDFieldTag = 0;
  static constexpr int64_t kKeyFieldTag = 5;

  DeviceWirelessSettingViewController(std::string nibName, const DeviceWCPInfo& info);
  static std::shared_ptr<DeviceWirelessSettingViewController> initWithNibName(const std::string& nibName,
                                                                              const DeviceWCPInfo& info);
  std::string className() const override { return "DeviceWirelessSettingViewController"; }
  static void registerLayouts();

  bool isConnectWirelessly() const { return isConnectWirelessly_; }
  bool isWirelessSettingDone() const { return isWirelessSettingDone_; }
  bool isWirelessSecurityExpanded() const { return isWirelessSecurityExpanded_; }
  int32_t iSecurityType() const { return iSecurityType_; }
  const std::string& strSSID() const { return strSSID_; }
  const std::string& strWirelessPassword() const { return strWirelessPassword_; }
  bool isFromIPCamSetting() const { return isFromIPCamSetting_; }
  void setIsFromIPCamSetting(bool on) { isFromIPCamSetting_ = on; }
  std::shared_ptr<platform::ui::TextField> ssidField() const { return ssidField_; }
  std::shared_ptr<platform::ui::TextField> keyField() const { return keyField_; }
  // Test and render seams: set the values as the fields would.
  void setSSID(std::string s) { strSSID_ = std::move(s); }
  void setWirelessPassword(std::string s) { strWirelessPassword_ = std::move(s); }
  void setSecurityType(int32_t t) { iSecurityType_ = t; }

  bool isSSIDValid() const;
  bool isPasswordValid() const;
  bool isDataValid() const { return isSSIDValid() && isPasswordValid(); }

  void viewDidLoad() override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return isConnectWirelessly_ ? 2 : 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForFooterInSection(platform::ui::TableView&, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  bool textFieldShouldChangeCharacters(platform::ui::TextField& field, platform::ui::TextRange range,
                                       const std::string& replacement) override;
  void textFieldDidChange(platform::ui::TextField& field) override;

  void onSwitchToggled(bool on);
  void onClickNextButton();
  void onClickBackButton();
  void setDeviceInternetInfo(const std::shared_ptr<const tsiDeviceNetInfo>& info);
  void bindDevice();
  void showEnableTessara();

  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;
  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void didCountdownProgressFinished() override;

 private:
  std::shared_ptr<DeviceWirelessSettingViewController> self();
  void setRightButton();
  void updateNextEnabled();
  void leave();
  void bindingDeclined() override;
  void pageAlertAnswered(int64_t tag, int64_t index) override;
  void accountFlowEnded(bool withoutAccount) override;
  int64_t fieldKind(const platform::ui::TextField& field) const;

  std::shared_ptr<platform::ui::TextField> ssidField_, keyField_;
  bool isConnectWirelessly_ = false;
  bool isWirelessSettingDone_ = false;
  bool isWirelessSecurityExpanded_ = false;
  std::string strSSID_;
  std::string strWirelessPassword_;
  int32_t iSecurityType_ = 0;
  bool isFromIPCamSetting_ = false;
};
