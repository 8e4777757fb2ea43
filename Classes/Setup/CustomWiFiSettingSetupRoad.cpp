/*
 * Sends the typed network to the device and routes each later answer to joinFollowing_, which
 * decides the next step. Whether currentDeviceBLEInfo_ is set picks the route. Over Bluetooth LE
 * the settings are written, the device is told to join, its state is polled and its address read
 * before the scan starts; a camera goes from its answer to the scan. Both routes meet in
 * onWCPDidReceiveData, which leads to the password page. Callbacks can arrive after the page is
 * gone, so each one locks page_ and copes with null.
 */
#include "CustomWiFiSettingSetupRoad.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/WifiKeyRule.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using platform::localizedString;
using platform::Value;

std::shared_ptr<CustomWiFiSettingTableViewCtrler> CustomWiFiSettingTableViewCtrler::initWithWCPInfo(
    const DeviceWCPInfo& info) {
  return std::make_shared<CustomWiFiSettingTableViewCtrler>(
      0, nullptr, std::make_shared<CustomWiFiSettingSetupRoad>(info, nullptr));
}

// This road starts without a discovery record: currentDeviceWCPInfo_ stays empty until a scan
// answer fills it, so the later steps test it before use.
std::shared_ptr<CustomWiFiSettingTableViewCtrler> CustomWiFiSettingTableViewCtrler::initWithBLEInfo(
    std::shared_ptr<TessaraBLEDevice> device) {
  return std::make_shared<CustomWiFiSettingTableViewCtrler>(
      0, nullptr, std::make_shared<CustomWiFiSettingSetupRoad>(std::nullopt, std::move(device)));
}

CustomWiFiSettingSetupRoad::CustomWiFiSettingSetupRoad(std::optional<DeviceWCPInfo> wcp,
                                                       std::shared_ptr<TessaraBLEDevice> ble)
    : currentDeviceWCPInfo_(std::move(wcp)), currentDeviceBLEInfo_(std::move(ble)) {}

void CustomWiFiSettingSetupRoad::attach(CustomWiFiSettingTableViewCtrler& page) {
  // shared_from_this needs a page that a shared_ptr already owns, so attach cannot be called from
  // the page's constructor.
  page_ = std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(page.shared_from_this());
  if (currentDeviceBLEInfo_) {
    currentDeviceBLEInfo_->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(shared_from_this()));
    return;
  }
  // Camera commands and their answers are keyed by MAC address, so without one there is nothing to
  // register for.
  if (currentDeviceWCPInfo_ && currentDeviceWCPInfo_->mac())
    TessaraGlobalHandler::sharedInstance()->camSetDelegate(1, *currentDeviceWCPInfo_->mac(),
                                                           std::weak_ptr<CameraDelegate>(shared_from_this()));
}

void CustomWiFiSettingSetupRoad::send(CustomWiFiSettingTableViewCtrler& page, const Value& apInfo,
                                      const std::string& password) {
  page_ = std::static_pointer_cast<CustomWiFiSettingTableViewCtrler>(page.shared_from_this());
  auto h = TessaraGlobalHandler::sharedInstance();
  // Misses of an earlier attempt must not shorten this one: after five of them only three of the
  // eight repeats would be left.
  joinFollowing_.restartVerifying();
  // The phone's network now: the verify scan takes a device only once the phone has left it.
  h->setCurrentCameraSSID(NetworkUtility::getConnectedSSID());
  if (currentDeviceBLEInfo_) {
    auto self = shared_from_this();
    // Two delegates are needed: the manager reports the link going up or failing, the device
    // reports how its actions ended.
    DeviceBLEManager::sharedManager()->setDelegate(std::weak_ptr<DeviceBLEManagerDelegate>(self));
    currentDeviceBLEInfo_->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(self));
    // wifiSetting() takes no arguments, so the network and its password have to be on the device
    // object before it is called.
    currentDeviceBLEInfo_->setWifiSettingInfo(setupwizard::bleWifiSetting(apInfo, password));
    currentDeviceBLEInfo_->wifiSetting();
    h->showProgressHUD(true, 1, localizedString("wifi_setting"), page.view());
    return;
  }
  if (currentDeviceWCPInfo_ && currentDeviceWCPInfo_->mac())
    h->camSetWirelessSetting(*currentDeviceWCPInfo_->mac(), true, apInfo, password);
}

void CustomWiFiSettingSetupRoad::verifyScan() {
  setupwizard::DeviceJoinFollowing::scan(std::weak_ptr<WCPDelegate>(shared_from_this()));
}

// titleKey is looked up by the shared helper while message is shown as it stands, so callers
// localize the message first. Without the delegate the button press does not come back to this
// road.
void CustomWiFiSettingSetupRoad::alert(const std::string& titleKey, const std::string& message, int64_t tag,
                                       bool withDelegate) {
  using Answer = std::weak_ptr<platform::ui::AlertViewDelegate>;
  setupwizard::DeviceJoinFollowing::alert(titleKey, message, tag, withDelegate ? Answer(shared_from_this()) : Answer());
}

void CustomWiFiSettingSetupRoad::alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t) {
  // The page's alerts have no follow-up: any button only ends the alert.
  myUIString::sharedInstance()->reSetAlert();
}

// ---- camera road ----

void CustomWiFiSettingSetupRoad::onCameraDidReceiveData(const CameraResponseData& data) {
  auto keep = shared_from_this();
  // The pointer form of any_cast gives null instead of throwing when the data is of another type.
  // With a record at hand its own "TSI Event" is used, otherwise the event of the response.
  const Value* d = std::any_cast<Value>(&data.data);
  const uint64_t event = d ? static_cast<uint64_t>(platform::intValue(d->value("TSI Event", Value()))) : data.event;
  auto p = page();
  setupwizard::DeviceJoinFollowing::cameraAnswered(event, d, currentDeviceWCPInfo_, std::weak_ptr<WCPDelegate>(keep),
                                                   std::weak_ptr<platform::ui::AlertViewDelegate>(keep),
                                                   p ? p->navigationController() : nullptr);
}

// ---- the device found again ----

void CustomWiFiSettingSetupRoad::onWCPDidReceiveData(const WCPResponseData& data) {
  auto keep = shared_from_this();
  auto h = TessaraGlobalHandler::sharedInstance();
  auto p = page();
  switch (data.event) {
    case 256:
      // currentDeviceWCPInfo_ goes in by reference and is replaced when the scan found the device,
      // so the later events work with the new record.
      joinFollowing_.scanAnswered(
          data.data, currentDeviceWCPInfo_, currentDeviceBLEInfo_, std::weak_ptr<WCPDelegate>(keep),
          std::weak_ptr<platform::ui::AlertViewDelegate>(keep), p ? p->navigationController() : nullptr);
      return;
    case 267:
      // A Bluetooth LE device first gets its operation mode set with its PIN. The password page
      // then waits for that action's success in bleDeviceActionSuccess, while a camera goes there
      // at once.
      if (currentDeviceBLEInfo_) {
        currentDeviceBLEInfo_->setOperationMode(true, currentDeviceBLEInfo_->pinCode());
        return;
      }
      if (p && currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*p, *currentDeviceWCPInfo_);
      return;
    case 264:
    case 266:
    case 268:
      // Unlike 264 and 266, this event still sets the operation mode of a Bluetooth LE device, so
      // the password page can follow although the alert is shown.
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
  // The copy keeps the device object alive through the disconnect below, and the identity test
  // drops answers that belong to another device.
  auto dev = currentDeviceBLEInfo_;
  if (!dev || dev.get() != &device) return;
  const auto step = joinFollowing_.bleActionSucceeded(action, resultData, *dev, keep);
  if (step == setupwizard::BLEJoinStep::NoAddress)
    alert("wifi_setting", "ip: " + platform::stringValue(resultData, "I"), kTagError, false);
  if (step != setupwizard::BLEJoinStep::NotAStep) return;
  switch (action) {
    case BLE_ACTION_SET_OPERATION_MODE:
      // Setting the mode is the last thing asked over Bluetooth LE. The link is closed and both
      // timers are stopped, so no state or address question goes out afterwards.
      DeviceBLEManager::sharedManager()->disconnectDevice(dev);
      joinFollowing_.stopPolling();
      if (auto p = page(); p && currentDeviceWCPInfo_) setupwizard::pushPasswordPage(*p, *currentDeviceWCPInfo_);
      return;
    default:
      return;
  }
}

// Runs from the poll timer, kPollSeconds after a "not yet" or after a question that got no answer.
// With prompt "not yet" answers, twelve questions go out 10 seconds apart, and the thirteenth
// call, about 130 seconds after the first "not yet", raises the time-out alert.
void CustomWiFiSettingSetupRoad::checkWifiConnection() {
  if (!joinFollowing_.mayAskAgain()) {
    alert("", localizedString("ALERT_IPCAM_WIRELESS_SETTING_TIMEOUT"), kTagError, false);
    return;
  }
  if (!currentDeviceBLEInfo_) return;
  auto p = page();
  joinFollowing_.ask(shared_from_this(), *currentDeviceBLEInfo_, p ? p->view() : nullptr);
}

void CustomWiFiSettingSetupRoad::bleDeviceActionFailed(TessaraBLEDevice& device, int64_t, int64_t errorCode,
                                                       const std::optional<platform::ble::Error>&) {
  if (!currentDeviceBLEInfo_ || currentDeviceBLEInfo_.get() != &device) return;
  // Only a lost link ends the join here. When a state question sent by ask() fails in another way,
  // the timer it armed is still pending and leads to the next one.
  if (errorCode != setupwizard::kBLEErrorDisconnected) return;
  auto keep = shared_from_this();
  // The timers stop before the link is closed, so that none of them questions a disconnected
  // device.
  joinFollowing_.stopPolling();
  DeviceBLEManager::sharedManager()->disconnectDevice(currentDeviceBLEInfo_);
  alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
}

void CustomWiFiSettingSetupRoad::bleManagerDeviceDidConnect(DeviceBLEManager&,
                                                            const std::shared_ptr<TessaraBLEDevice>& device) {
  // The null test matters on the camera road: currentDeviceBLEInfo_ is null there, and a null
  // device would compare equal to it.
  if (!device || device != currentDeviceBLEInfo_) return;
  setupwizard::DeviceJoinFollowing::linkUp(*device, std::weak_ptr<TessaraBLEDeviceDelegate>(shared_from_this()));
}

void CustomWiFiSettingSetupRoad::bleManagerDeviceDidFailToConnect(DeviceBLEManager&,
                                                                  const std::shared_ptr<TessaraBLEDevice>& device) {
  if (!device || device != currentDeviceBLEInfo_) return;
  // The device could not be reached at all: that says nothing about its PIN.
  alert("could_not_connect_title", localizedString("could_not_connect_device_content"), 0, true);
}
