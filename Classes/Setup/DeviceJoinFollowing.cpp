/*
 * Keeps the counts and timers of a join, while the owner receives the callbacks and passes them
 * in. A scan's answer reaches the owner, which calls scanAnswered; that either takes the device
 * and asks for its cloud information, or starts the next scan with the same delegate. The
 * templates in the header drive the Bluetooth LE part and rely on the polling functions here. The
 * static functions touch neither counts nor timers.
 */
#include "DeviceJoinFollowing.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "Classes/Setup/OnlineSetupCloseApModeViewController.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Utility/myUIString.h"
#include "libs/ble/DeviceBLEManager.h"
#include "platform/foundation/Localization.h"

using platform::localizedString;

namespace setupwizard {

namespace {

// The baby cameras of this agent version keep their access point open after taking the settings.
bool keepsOwnAccessPoint(const std::optional<DeviceWCPInfo>& device) {
  // An absent version or name never equals a filled optional, so such a device counts as an
  // ordinary one. The version must match exactly: a "BC-100" with "2.0.17-b83" gives false.
  return device && device->agentVer() == std::optional<std::string>("2.0.17-b82") &&
         (device->name() == std::optional<std::string>("BC-100") ||
          device->name() == std::optional<std::string>("BC-200"));
}

}  // namespace

void DeviceJoinFollowing::alert(const std::string& titleKey, const std::string& message, int64_t tag,
                                std::weak_ptr<platform::ui::AlertViewDelegate> answeredBy) {
  myUIString::sharedInstance()->errorAlert(titleKey.empty() ? std::string() : localizedString(titleKey), message,
                                           std::move(answeredBy), tag);
}

void DeviceJoinFollowing::cameraAnswered(uint64_t event, const platform::Value* answer,
                                         const std::optional<DeviceWCPInfo>& device,
                                         std::weak_ptr<WCPDelegate> delegate,
                                         std::weak_ptr<platform::ui::AlertViewDelegate> alerts,
                                         const std::shared_ptr<platform::ui::NavigationController>& nav) {
  switch (event) {
    case kEvSettingTaken:
      settingsTaken(device, std::move(delegate), nav);
      return;
    // Nothing to do: the scan is started by kEvSettingTaken, and starting it here too would run it
    // twice.
    case kEvConnected:
      return;
    case kEvTimeout:
      alert("", localizedString("ALERT_IPCAM_WIRELESS_SETTING_TIMEOUT"), kTagSettingTimeout, std::move(alerts));
      return;
    case kEvSettingFailed:
      alert("", localizedString("ALERT_IPCAM_WIRELESS_SETTING_FAIL"), kTagSettingFailed, std::move(alerts));
      return;
    default:
      // answer may be null, in which case a null value stands in for the error code.
      myUIString::sharedInstance()->tsiErrorAlert(
          static_cast<int64_t>(event), answer ? answer->value("TSI Error Code", platform::Value()) : platform::Value(),
          std::move(alerts), true, kTagError);
  }
}

void DeviceJoinFollowing::scan(std::weak_ptr<WCPDelegate> delegate) {
  TessaraGlobalHandler::sharedInstance()->scanWCPDeviceByTimeInterval(20.0, true, 3, std::move(delegate));
}

void DeviceJoinFollowing::settingsTaken(const std::optional<DeviceWCPInfo>& device, std::weak_ptr<WCPDelegate> delegate,
                                        const std::shared_ptr<platform::ui::NavigationController>& nav) {
  // Such a camera is not scanned for yet, since its access point has to be closed by the user
  // first.
  if (!keepsOwnAccessPoint(device)) {
    scan(std::move(delegate));
    return;
  }
  if (!nav) return;
  TessaraGlobalHandler::sharedInstance()->forceCloseProgressHUD();
  nav->pushViewController(std::make_shared<OnlineSetupCloseApModeViewController>(), true);
}

void DeviceJoinFollowing::scanAnswered(const std::any& answer, std::optional<DeviceWCPInfo>& device,
                                       const std::shared_ptr<TessaraBLEDevice>& bleDevice,
                                       std::weak_ptr<WCPDelegate> delegate,
                                       std::weak_ptr<platform::ui::AlertViewDelegate> alerts,
                                       const std::shared_ptr<platform::ui::NavigationController>& nav) {
  auto h = TessaraGlobalHandler::sharedInstance();
  // Null when the answer holds no single device record, which then counts as a miss.
  const DeviceWCPInfo* found = std::any_cast<DeviceWCPInfo>(&answer);
  // The Bluetooth LE device is known by its model: its Bluetooth LE name carries the model, not the
  // name the camera reports on the network. An empty model would match any name.
  if (found && bleDevice && found->model() && !found->model()->empty() &&
      bleDevice->name().find(*found->model()) != std::string::npos) {
    device = *found;
    verifyRepeats_ = 0;
    if (found->reg()) {
      // Bound to an account already: nothing here can bind it again, and the user is told.
      h->forceCloseProgressHUD();
      alert("", localizedString("ALERT_DEVICE_ALREADY_REGISTERED"), kTagAlreadyRegistered, std::move(alerts));
      return;
    }
    if (found->mac()) {
      // Passwords kept for this MAC address in both locations are dropped before the device is set
      // up anew, so that no earlier one is left for it.
      h->removePasswordInLocation(0, *found->mac());
      h->removePasswordInLocation(1, *found->mac());
    }
    h->setSetupDeviceInfo(*device);
    h->getDeviceTessaraInfo(*device, std::move(delegate));
    return;
  }
  // While the phone is still on the camera's own access point, an answer does not show that the
  // camera joined the home network, so it counts as a miss.
  if (found && found->mac() && !found->mac()->empty() && phoneLeftCameraNetwork()) {
    device = *found;
    h->getDeviceTessaraInfo(*device, std::move(delegate));
    return;
  }
  // The first miss finds 0 and the eighth finds 7, each starting another scan. The ninth finds 8
  // and opens the guide, so nine scans run in all.
  if (verifyRepeats_ < kMaxVerifyRepeats) {
    ++verifyRepeats_;
    scan(std::move(delegate));
    return;
  }
  h->forceCloseProgressHUD();
  if (!nav) return;
  // On the Bluetooth LE road device can still be empty here, and the guide then gets an empty
  // model and hardware version.
  const std::string model = device ? device->model().value_or("") : "";
  const std::string hw = device ? device->hwVer().value_or("") : "";
  nav->pushViewController(GuideConnectWifiViewCtrler::initWithModel(model, hw, std::nullopt), true);
}

void DeviceJoinFollowing::linkUp(TessaraBLEDevice& device, std::weak_ptr<TessaraBLEDeviceDelegate> owner) {
  // The delegate is set first so that the outcome of prepareService reaches the owner.
  device.setDelegate(std::move(owner));
  device.prepareService(DeviceBLEManager::kSetupServiceUUID, std::nullopt);
}

// True for counts 0 to 11, false at 12. A false answer also clears the count, so call this once
// before each question and not as a mere test: a second call would say true again.
bool DeviceJoinFollowing::mayAskAgain() {
  if (pollCount_ <= kMaxStatePolls - 1) return true;
  pollCount_ = 0;
  pollTimer_.reset();
  return false;
}

void DeviceJoinFollowing::stopPolling() {
  // invalidate() is what stops a timer; reset() only lets go of this reference to it.
  if (pollTimer_) pollTimer_->invalidate();
  pollTimer_.reset();
  if (addressTimer_) addressTimer_->invalidate();
  addressTimer_.reset();
}

// Leaves addressTimer_ alone, unlike stopPolling.
void DeviceJoinFollowing::cancelPoll() {
  if (pollTimer_) pollTimer_->invalidate();
  pollTimer_.reset();
}

void DeviceJoinFollowing::showProgress(const std::shared_ptr<platform::ui::View>& hudView) {
  TessaraGlobalHandler::sharedInstance()->showProgressHUD(true, 1, localizedString("wifi_setting"), hudView);
}

}  // namespace setupwizard
