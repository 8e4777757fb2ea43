#pragma once
// Entering a Wi-Fi network by hand: its name, its security mode, its cipher and its key. Right
// button: an access-point record ({"ssid", "wirelessMode" 0, "wirelessSecuType",
// "wirelessEncType", "wirelessSignal" 60}, the survey's own record shape) and the key.
//
// Two uses. With a done handler (view mode 1, the camera's Wi-Fi page) the page hands the entry to
// the handler and pops. For a device in setup (view mode 0) the page sends the entry to the device
// and follows it until it is found on the home network: that road needs the hub and the wizard's
// pages, so it lives with the wizard (Classes/Setup/CustomWiFiSettingSetupRoad), which makes the
// page through initWithWCPInfo / initWithBLEInfo and plugs its road in here.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

class DeviceWCPInfo;
class TessaraBLEDevice;
class CustomWiFiSettingTableViewCtrler;

// The device side of the set-up mode.
class CustomWiFiSettingDeviceRoad {
 public:
  virtual ~CustomWiFiSettingDeviceRoad() = default;
  // The page appears: the road takes the device's answers again.
  virtual void attach(CustomWiFiSettingTableViewCtrler& page) = 0;
  // The right button: the entry goes to the device.
  virtual void send(CustomWiFiSettingTableViewCtrler& page, const platform::Value& apInfo,
                    const std::string& password) = 0;
};

class CustomWiFiSettingTableViewCtrler : public platform::ui::TableViewController,
                                         public platform::ui::TextFieldDelegate {
 public:
  using DoneHandler = std::function<void(const platform::Value& apInfo, const std::string& password)>;
  static constexpr int64_t kTagSSID = 1;
  static constexpr int64_t kTagPassword = 4;
  // The choices' keys, in the order the choice pages list them.
  static const std::vector<std::string>& securityKeys();  // "none", "wep", "wpa_psk", "wpa2_psk"
  static const std::vector<std::string>& cipherKeys();    // "aes", "tkip"

  CustomWiFiSettingTableViewCtrler(int64_t viewMode, DoneHandler handler,
                                   std::shared_ptr<CustomWiFiSettingDeviceRoad> road);
  static std::shared_ptr<CustomWiFiSettingTableViewCtrler> initWithDoneHandler(DoneHandler handler) {
    return std::make_shared<CustomWiFiSettingTableViewCtrler>(1, std::move(handler), nullptr);
  }
  // Set-up mode for a camera reached over its own access point, or a Bluetooth LE setup device
  // (defined with the wizard, Classes/Setup/CustomWiFiSettingSetupRoad.cpp).
  static std::shared_ptr<CustomWiFiSettingTableViewCtrler> initWithWCPInfo(const DeviceWCPInfo& info);
  static std::shared_ptr<CustomWiFiSettingTableViewCtrler> initWithBLEInfo(std::shared_ptr<TessaraBLEDevice> device);
  std::string className() const override { return "CustomWiFiSettingTableViewCtrler"; }

  int64_t viewMode() const { return viewMode_; }
  const std::string& ssid() const { return ssid_; }
  const std::string& apPassword() const { return apPassword_; }
  // The chosen texts, as the rows show them.
  const std::string& wifiSecuritySetting() const { return wifiSecuritySetting_; }
  const std::string& wifiCipherType() const { return wifiCipherType_; }
  const platform::Value& apInfo() const { return apInfo_; }
  const std::shared_ptr<CustomWiFiSettingDeviceRoad>& road() const { return road_; }
  // Security 0 none, 1 WEP, 2 WPA-PSK, 5 WPA2-PSK; cipher 0 none, 1 WEP, 2 AES, 3 TKIP.
  uint64_t getSecurityType() const;
  uint64_t getEncrtyptType() const;

  // The two text fields the rows hold.
  const std::shared_ptr<platform::ui::TextField>& ssidField() const { return ssidField_; }
  const std::shared_ptr<platform::ui::TextField>& passwordField() const { return passwordField_; }
  // What the choice pages report: an index into securityKeys() / cipherKeys().
  void chooseSecurity(size_t index);
  void chooseCipher(size_t index);

  void updateNextBtnStatus();
  void onClickNextButton();
  void onClickBackButton();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
  bool textFieldShouldReturn(platform::ui::TextField&) override;
  void textFieldDidChange(platform::ui::TextField& field);

 private:
  bool securityIs(const char* key) const;
  void setNAVButton();
  double padding() const;

  int64_t viewMode_;
  DoneHandler settingDoneHandler_;
  std::shared_ptr<CustomWiFiSettingDeviceRoad> road_;
  platform::Value apInfo_;
  std::string apPassword_;
  std::string wifiSecuritySetting_;
  std::string wifiCipherType_;
  std::string ssid_;
  std::shared_ptr<platform::ui::TextField> ssidField_, passwordField_;
};
