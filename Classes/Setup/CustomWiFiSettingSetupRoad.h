#pragma once
// The set-up mode of the manual Wi-Fi entry page: the typed network goes to the device in setup (a
// camera on its own access point through the hub's camera commands by MAC address, or a Bluetooth
// LE setup device through its text commands), the device is followed until it joined (Bluetooth
// LE: its Wi-Fi state and address), found again by a discovery scan on the home network, its cloud
// information is read and the device password page follows. The page owns its road; the road
// holds the page weakly and answers for it as the camera, discovery and Bluetooth LE delegate.
// Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Setup/DeviceJoinFollowing.h"
#include "Classes/UIKit/CustomWiFiSettingTableViewCtrler.h"
#include "libs/ble/DeviceBLEManager.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"

class CustomWiFiSettingSetupRoad : public CustomWiFiSettingDeviceRoad,
                                   public CameraDelegate,
                                   public WCPDelegate,
                                   public TessaraBLEDeviceDelegate,
                                   public DeviceBLEManagerDelegate,
                                   public platform::ui::AlertViewDelegate,
                                   public std::enable_shared_from_this<CustomWiFiSettingSetupRoad> {
 public:
  static constexpr int64_t kTagError = setupwizard::DeviceJoinFollowing::kTagError;
  static constexpr int64_t kTagSettingFailed = setupwizard::DeviceJoinFollowing::kTagSettingFailed;
  static constexpr int64_t kTagSettingTimeout = setupwizard::DeviceJoinFollowing::kTagSettingTimeout;
  static constexpr int64_t kTagAlreadyRegistered = setupwizard::DeviceJoinFollowing::kTagAlreadyRegistered;
  // Verify scans that may miss after the first before the rejoin guide.
  static constexpr uint64_t kMaxVerifyRepeats = setupwizard::DeviceJoinFollowing::kMaxVerifyRepeats;
  // Wi-Fi state polls after the first "not yet" before the time-out alert.
  static constexpr int32_t kMaxStatePolls = setupwizard::DeviceJoinFollowing::kMaxStatePolls;
  static constexpr double kPollSeconds = setupwizard::DeviceJoinFollowing::kPollSeconds;
  static constexpr double kJoinedPauseSeconds = setupwizard::DeviceJoinFollowing::kJoinedPauseSeconds;

  explicit CustomWiFiSettingSetupRoad(std::optional<DeviceWCPInfo> wcp, std::shared_ptr<TessaraBLEDevice> ble);

  const std::optional<DeviceWCPInfo>& currentDeviceWCPInfo() const { return currentDeviceWCPInfo_; }
  const std::shared_ptr<TessaraBLEDevice>& currentDeviceBLEInfo() const { return currentDeviceBLEInfo_; }
  uint64_t checkSSIDCount() const { return joinFollowing_.verifyRepeats(); }
  int32_t checkCount() const { return joinFollowing_.pollCount(); }
  bool hasPendingPoll() const { return joinFollowing_.hasPendingPoll(); }

  void attach(CustomWiFiSettingTableViewCtrler& page) override;
  void send(CustomWiFiSettingTableViewCtrler& page, const platform::Value& apInfo,
            const std::string& password) override;
  void checkWifiConnection();

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void bleDeviceActionSuccess(TessaraBLEDevice& device, int64_t action, const platform::Value& resultData) override;
  void bleDeviceActionFailed(TessaraBLEDevice& device, int64_t action, int64_t errorCode,
                             const std::optional<platform::ble::Error>& error) override;
  void bleManagerDeviceDidConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;
  void bleManagerDeviceDidFailToConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& device) override;
  void bleManagerStateDidChange(DeviceBLEManager&, int64_t) override {}
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  std::shared_ptr<CustomWiFiSettingTableViewCtrler> page() const { return page_.lock(); }
  void verifyScan();
  void alert(const std::string& titleKey, const std::string& message, int64_t tag, bool withDelegate);

  std::weak_ptr<CustomWiFiSettingTableViewCtrler> page_;
  std::optional<DeviceWCPInfo> currentDeviceWCPInfo_;
  std::shared_ptr<TessaraBLEDevice> currentDeviceBLEInfo_;
  setupwizard::DeviceJoinFollowing joinFollowing_;
};
