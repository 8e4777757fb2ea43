#include "CustomWiFiSettingSetupRoad.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "Classes/Setup/OnlineSetupCloseApModeViewController.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/WifiKeyRule.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using platform::localizedString;
using platform::Value;

namespace {
constexpr uint64_t kManualEvConnected = 1293;
constexpr uint64_t kManualEvTimeout = 1294;
constexpr uint64_t kManualEvSettingTaken = 1311;
constexpr uint64_t kManualEvSettingFailed = 1312;
}  // namespace

std::shared_ptr<CustomWiFiSettingTableViewCtrler> CustomWiFiSettingTableViewCtrler::initWithWCPInfo(
    const DeviceWCPInfo& info) {
  return std::make_shared<CustomWiFiSettingTableViewCtrler>(
      0, nullptr, std::make_shared<CustomWiFiSettingSetupRoad>(info, nullptr));
}

std::shared_ptr<CustomWiFiSettingTableViewCtrler> CustomWiFiSettingTableViewCtrler::initWithBLEInfo(
    std::shared_ptr<TessaraBLEDevice> device) {
  return std::make_shared<CustomWiFiSettingTableViewCtrler>(
      0, nullptr, std::make_shared<CustomWiFiSettingSetupRoad>(std::nullopt, std::move(device)));
}

CustomWiFiSettingSetupRoad::CustomWiFiSettingSetupRoad(std::optional<DeviceWCPInfo> wcp,
                                                       std::shared_ptr<TessaraBLEDevice> ble)
    : currentDeviceWCPInfo_(std::move(wcp)), currentDeviceBLEInfo_(std::move(ble)) {}

void CustomWiFiSettingSetupRoad::attach(CustomWiFiSettingTableViewCtrler& page) {
  page_ = std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(page.shared_from_this());
  if (currentDeviceBLEInfo_) {
    currentDeviceBLEInfo_->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(shared_from_this()));
    return;
  }
  if (currentDeviceWCPInfo_ && currentDeviceWCPInfo_->mac())
    TessaraGlobalHandler::sharedInstance()->camSetDelegate(1, *currentDeviceWCPInfo_->mac(),
                                                           std::weak_ptr<CameraDelegate>(shared_from_this()));
}

void CustomWiFiSettingSetupRoad::send(CustomWiFiSettingTableViewCtrler& page, const Value& apInfo,
                                      const std::string& password) {
  page_ = std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(page.shared_from_this());
  auto h = TessaraGlobalHandler::sharedInstance();
  checkSSIDCount_ = 0;
  // The phone's network now: the verify scan takes a device only once the phone has left it.
  h->setCurrentCameraSSID(NetworkUtility::getConnectedSSID());
  if (currentDeviceBLEInfo_) {
    auto self = shared_from_this();
    DeviceBLEManager::sharedManager()->setDelegate(std::weak_ptr<DeviceBLEManagerDelegate>(self));
    currentDeviceBLEInfo_->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(self));
    currentDeviceBLEInfo_->setWifiSettingInfo(setupwizard::bleWifiSetting(apInfo, password));
    currentDeviceBLEInfo_->wifiSetting();
    h->showProgressHUD(true, 1, localizedString("wifi_setting"), page.view());
    return;
  }
  if (currentDeviceWCPInfo_ && currentDeviceWCPInfo_->mac())
    h->camSetWirelessSetting(*currentDeviceWCPInfo_->mac(), true, apInfo, password);
}

void CustomWiFiSettingSetupRoad::verifyScan() {
  TessaraGlobalHandler::sharedInstance()->scanWCPDeviceByTimeInterval(20.0, true, 3,
                                                                      std::weak_ptr<WCPDelegate>(shared_from_this()));
}

void CustomWiFiSettingSetupRoad::stopPolling() {
  if (checkConnectingTimer_) checkConnectingTimer_->invalidate();
  checkConnectingTimer_.reset();
  if (ipTimer_) ipTimer_->invalidate();
  ipTimer_.reset();
}

void CustomWiFiSettingSetupRoad::alert(const std::string& titleKey, const std::string& message, int64_t tag,
                                       bool withDelegate) {
  myUIString::sharedInstance()->errorAlert(titleKey.empty() ? std::string() : localizedString(titleKey), message,
                                           withDelegate
                                               ? std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this())
                                               : std::weak_ptr<platform::ui::AlertViewDelegate>(),
                                           tag);
}

void CustomWiFiSettingSetupRoad::alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t) {
  // The page's alerts have no follow-up: any button only ends the alert.
  myUIString::sharedInstance()->reSetAlert();
}

// ---- camera road ----

void CustomWiFiSettingSetupRoad::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  const Value* d = std::any_cast<Value>(&data.data);
  const uint64_t event = d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value()))) : data.event;
  switch (event) {
    case kManualEvSettingTaken: {
      const bool babyCamera = currentDeviceWCPInfo_ &&
                              currentDeviceWCPInfo_->agentVer() == std::optional<std::string>("2.0.17-b82") &&
                              (currentDeviceWCPInfo_->name() == std::optional<std::string>("BC-100") ||
                               currentDeviceWCPInfo_->name() == std::optional<std::string>("BC-200"));
      if (!babyCamera) {
        verifyScan();
        return;
      }
      if (auto p = page())
        if (auto nav = p->navigationController()) {
          TessaraGlobalHandler::sharedInstance()->forceCloseProgressHUD();
          nav->pushViewController(std::make_shared<OnlineSetupCloseApModeViewController>(), true);
        }
      return;
    }
    case kManualEvConnected:
      return;
    case kManualEvTimeout:
      alert("", localizedString("ALERT_IPCAM_WIRELESS_SETTING_TIMEOUT"), kTagSettingTimeout, true);
      return;
    case kManualEvSettingFailed:
      alert("", localizedString("ALERT_IPCAM_WIRELESS_SETTING_FAIL"), kTagSettingFailed, true);
      return;
    default:
      myUIString::sharedInstance()->tsiErrorAlert(
          static_cast<int64_t>(event), d ? d->value("TSI Error Code", Value()) : Value(),
          std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this()), true, kTagError);
  }
}

// ---- the device found again ----

void CustomWiFiSettingSetupRoad::onWCPDidReceiveData(const WCPResponseData& data) {
  auto keep = shared_from_this();
  auto h = TessaraGlobalHandler::sharedInstance();
  auto p = page();
  switch (data.event) {
    case 256: {
      const DeviceWCPInfo* found = std::any_cast<DeviceWCPInfo>(&data.data);
      // The Bluetooth LE device is known by its model: its Bluetooth LE name carries the model,
      // not the name the camera reports on the network.
      if (found && currentDeviceBLEInfo_ && found->model() && !found->model()->empty() &&
          currentDeviceBLEInfo_->name().find(*found->model()) != std::string::npos) {
        currentDeviceWCPInfo_ = *found;
        checkSSIDCount_ = 0;
        if (found->reg()) {
          // Bound to an account already: nothing here can bind it again, and the user is told.
          h->forceCloseProgressHUD();
          alert("", localizedString("ALERT_DEVICE_ALREADY_REGISTERED"), kTagAlreadyRegistered, true);
          return;
        }
        if (found->mac()) {
          h->removePasswordInLocation(0, *found->mac());
          h->removePasswordInLocation(1, *found->mac());
        }
        h->setSetupDeviceInfo(*currentDeviceWCPInfo_);
        h->getDeviceTessaraInfo(*currentDeviceWCPInfo_, std::weak_ptr<WCPDelegate>(keep));
        return;
      }
      if (found && found->mac() && !found->mac()->empty() && setupwizard::phoneLeftCameraNetwork()) {
        currentDeviceWCPInfo_ = *found;
        h->getDeviceTessaraInfo(*currentDeviceWCPInfo_, std::weak_ptr<WCPDelegate>(keep));
        return;
      }
      if (checkSSIDCount_ < kMaxVerifyRepeats) {
        ++checkSSIDCount_;
        verifyScan();
        return;
      }
      h->forceCloseProgressHUD();
      if (auto nav = p ? p->navigationController() : nullptr) {
        const std::string model = currentDeviceWCPInfo_ ? currentDeviceWCPInfo_->model().value_or("") : "";
        const std::string hw = currentDeviceWCPInfo_ ? currentDeviceWCPInfo_->hwVer().value_or("") : "";
        nav->pushViewController(GuideConnectWifiViewCtrler::initWithModel(model, hw, std::nullopt), true);
      }
      return;
    }
    case 267:
      if (currentDeviceBLEInfo_) {
        currentDeviceBLEInfo_->setOperationMode(true, currentDeviceBLEInfo_->pinCode());
        return;
      }
      if (p && currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*p, *currentDeviceWCPInfo_);
      return;
    case 264:
    case 266:
    case 268:
      if (data.event == 268 && currentDeviceBLEInfo_)
        currentDeviceBLEInfo_->setOperationMode(true, currentDeviceBLEInfo_->pinCode());
      alert("", data.strMessage, kTagError, false);
      return;
    default:
      return;
  }
}

// ---- Bluetooth LE road ----

void CustomWiFiSettingSetupRoad::bleDeviceActionSuccess(TessaraBLEDevice& device, int64_t action,
                                                        const Value& resultData) {
  auto keep = shared_from_this();
  auto dev = currentDeviceBLEInfo_;
  if (!dev || dev.get() != &device) return;
  auto h = TessaraGlobalHandler::sharedInstance();
  std::weak_ptr<CustomWiFiSettingSetupRoad> weak = keep;
  switch (action) {
    case BLE_ACTION_WIFI_SETTING:
      dev->connectWiFi();
      return;
    case BLE_ACTION_CONNECT_WIFI:
      dev->getWiFiState();
      return;
    case BLE_ACTION_GET_WIFI_STATE: {
      if (checkConnectingTimer_) checkConnectingTimer_->invalidate();
      checkConnectingTimer_.reset();
      const std::string s = platform::stringValue(resultData, "S");
      if (s == "1") {
        checkCount_ = 0;
        ipTimer_ = platform::Timer::scheduled(
            kJoinedPauseSeconds, false,
            [weak](platform::Timer&) {
              auto r = weak.lock();
              if (r && r->currentDeviceBLEInfo_) r->currentDeviceBLEInfo_->getIpInformation();
            },
            keep);
      } else if (s == "0" || s == "2") {
        checkConnectingTimer_ = platform::Timer::scheduled(
            kPollSeconds, false,
            [weak](platform::Timer&) {
              if (auto r = weak.lock()) r->checkWifiConnection();
            },
            keep);
      }
      return;
    }
    case BLE_ACTION_GET_IP_INFORMATION: {
      const std::string ip = platform::stringValue(resultData, "I");
      if (ip.size() > 7) {
        verifyScan();
        return;
      }
      alert("wifi_setting", "ip: " + ip, kTagError, false);
      return;
    }
    case BLE_ACTION_SET_OPERATION_MODE:
      DeviceBLEManager::sharedManager()->disconnectDevice(dev);
      stopPolling();
      if (auto p = page(); p && currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*p, *currentDeviceWCPInfo_);
      return;
    default:
      return;
  }
}

void CustomWiFiSettingSetupRoad::checkWifiConnection() {
  auto h = TessaraGlobalHandler::sharedInstance();
  if (checkCount_ > kMaxStatePolls - 1) {
    checkCount_ = 0;
    checkConnectingTimer_.reset();
    alert("", localizedString("ALERT_IPCAM_WIRELESS_SETTING_TIMEOUT"), kTagError, false);
    return;
  }
  if (!currentDeviceBLEInfo_) return;
  ++checkCount_;
  if (checkConnectingTimer_) checkConnectingTimer_->invalidate();
  auto keep = shared_from_this();
  std::weak_ptr<CustomWiFiSettingSetupRoad> weak = keep;
  checkConnectingTimer_ = platform::Timer::scheduled(
      kPollSeconds, false,
      [weak](platform::Timer&) {
        if (auto r = weak.lock()) r->checkWifiConnection();
      },
      keep);
  currentDeviceBLEInfo_->getWiFiState();
  auto p = page();
  h->showProgressHUD(true, 1, localizedString("wifi_setting"), p ? p->view() : nullptr);
}

void CustomWiFiSettingSetupRoad::bleDeviceActionFailed(TessaraBLEDevice& device, int64_t, int64_t errorCode,
                                                       const std::optional<platform::ble::Error>&) {
  if (!currentDeviceBLEInfo_ || currentDeviceBLEInfo_.get() != &device) return;
  if (errorCode != setupwizard::kBLEErrorDisconnected) return;
  auto keep = shared_from_this();
  stopPolling();
  DeviceBLEManager::sharedManager()->disconnectDevice(currentDeviceBLEInfo_);
  alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
}

void CustomWiFiSettingSetupRoad::bleManagerDeviceDidConnect(DeviceBLEManager&,
                                                            const std::shared_ptr<TessaraBLEDevice>& device) {
  if (!device || device != currentDeviceBLEInfo_) return;
  device->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(shared_from_this()));
  device->prepareService(DeviceBLEManager::kSetupServiceUUID, std::nullopt);
}

void CustomWiFiSettingSetupRoad::bleManagerDeviceDidFailToConnect(DeviceBLEManager&,
                                                                  const std::shared_ptr<TessaraBLEDevice>& device) {
  if (!device || device != currentDeviceBLEInfo_) return;
  // The device could not be reached at all: that says nothing about its PIN.
  alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
}
