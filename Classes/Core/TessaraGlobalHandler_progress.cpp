// The hub's device progress road: firmware upgrades it starts, the Wi-Fi progress the camera pages
// report, the 60 s poll while firmware or Wi-Fi progress is open, and the tablet reboot count-down.
#include "HubPages.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Localization.h"
#include "tessaraPadRootViewController.h"
#include "tessaraSplitViewController.h"
#include "tessaraliteMainTabBarController.h"

using platform::Value;

namespace {
// Written to currExecuteCommand_ by the progress poll, so that a later tick can tell its own mark
// from the code of another request.
constexpr uint64_t kCommandDeviceStatus = 0x104;
}

// The device is marked as upgrading before the last call, because that call starts the poll only
// if the progress handler lists a firmware or wireless device. Without an integrator no command is
// sent, but the mark is still set and the lists are still switched.
void TessaraGlobalHandler::upgradeDeviceFirmwareWithTessaraNo(const std::string& number, const std::string& mac) {
  if (deviceProgressHandler_)
    deviceProgressHandler_->setDeviceIsProgressing(DeviceProgressHandler::kFirmware, true,
                                                   Value{{"korvono", number}, {"mac", mac}});
  if (tsi_) {
    tsi_->cmdDeviceFWUpgrade(number);
    tsi_->closeTunnel(number);
  }
  switchListsAfterAccountChange(0, true);
  checkDeviceProgressStatusCyclically();
}

// Numbers that are not remote devices are ignored. Only the start of wireless progress starts the
// poll here; when progress ends, the timer is left alone and stops itself on the first tick that
// finds both lists empty.
void TessaraGlobalHandler::setDeviceIsProgressing(int64_t kind, bool progressing, const std::string& number,
                                                  const std::string& mac, const Value& info) {
  if (!isRemoteDevice(number) || !deviceProgressHandler_) return;
  deviceProgressHandler_->setDeviceIsProgressing(kind, progressing, Value{{"korvono", number}, {"mac", mac}}, info);
  if (kind == DeviceProgressHandler::kWireless && progressing) checkDeviceProgressStatusCyclically();
}

bool TessaraGlobalHandler::isDeviceProgressingWithMac(int64_t kind, const std::string& mac) const {
  return deviceProgressHandler_ && deviceProgressHandler_->isDeviceProgressingWithMac(kind, mac);
}

bool TessaraGlobalHandler::isDeviceProgressingWithTessaraNo(int64_t kind, const std::string& number) const {
  return deviceProgressHandler_ && deviceProgressHandler_->isDeviceProgressingWithTessaraNo(kind, number);
}

bool TessaraGlobalHandler::isDeviceProgressingTimeout(int64_t kind, const std::string& number) {
  return deviceProgressHandler_ && deviceProgressHandler_->isDeviceProgressingTimeout(kind, number);
}

// Without a progress handler the caller still gets a status object, built from an empty string and
// two "-1" values.
FWUpgradeStatus TessaraGlobalHandler::getFWUpgradeStatusWithDevice(const Value& device) const {
  if (!deviceProgressHandler_) return FWUpgradeStatus("", "-1", "-1");
  return deviceProgressHandler_->getFWProgressStatusWithDevice(device);
}

// Stopping first means that repeated calls leave one timer running, not several, and that each
// call begins a new full interval.
void TessaraGlobalHandler::checkDeviceProgressStatusCyclically() {
  stopCheckingDeviceProgressStatus();
  if (!deviceProgressHandler_) return;
  if (deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kFirmware).empty() &&
      deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kWireless).empty())
    return;
  // The timer holds the hub weakly, so a running poll does not keep it alive; a tick after its end
  // does nothing.
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  deviceProgressStatusCheckTimer_ = platform::Timer::scheduled(
      kProgressPollInterval, true,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->sendCheckDeviceProgressStatusCmd();
      },
      weak_from_this());
}

// One tick of the poll. It ends the poll when no progress is left, skips its turn while another
// request holds the command code, and otherwise asks about both kinds of device.
void TessaraGlobalHandler::sendCheckDeviceProgressStatusCmd() {
  if (!deviceProgressHandler_) return;
  const Value firmware = deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kFirmware);
  const Value wireless = deviceProgressHandler_->getProgressingDevices(DeviceProgressHandler::kWireless);
  if (firmware.empty() && wireless.empty()) {
    // The poll's own code would otherwise stay and colour the next account answer.
    if (currExecuteCommand_ == kCommandDeviceStatus) currExecuteCommand_ = kCommandNone;
    stopCheckingDeviceProgressStatus();
    return;
  }
  // Another request owns the command code (and its answer's meaning): this tick waits for the next.
  // The poll's own code from the last tick is no such request: no answer of the poll clears it, and
  // waiting for it stopped the poll after its first tick.
  if (currExecuteCommand_ != kCommandNone && currExecuteCommand_ != kCommandDeviceStatus) return;
  // Only wireless devices go into this list. With firmware progress alone it is empty, and
  // deviceInfoRequest_ is still called with it.
  std::vector<std::string> numbers;
  for (const auto& e : wireless) numbers.push_back(platform::stringValue(e, "korvono"));
  currExecuteCommand_ = kCommandDeviceStatus;
  if (tsi_)
    for (const auto& e : firmware) tsi_->cmdDeviceFWUpgrade(platform::stringValue(e, "korvono"));
  if (deviceInfoRequest_) deviceInfoRequest_(numbers);
}

// Returns true only if the count-down was really put up, so the caller can go on with its normal
// path on false. An unknown reboot, a missing time or a remaining time of zero or less all give
// false.
bool TessaraGlobalHandler::isShowDeviceProgressing(const std::string& number,
                                                   std::weak_ptr<CountdownProgressDelegate> delegate) {
  if (!mainRootController_ || !deviceProgressHandler_) return false;
  if (!deviceProgressHandler_->isDeviceProgressingWithTessaraNo(DeviceProgressHandler::kReboot, number)) return false;
  auto remain = deviceProgressHandler_->getRemainProgressTime(DeviceProgressHandler::kReboot, number);
  if (!remain || platform::intValue((*remain)[0]) <= 0) return false;
  std::shared_ptr<platform::ui::View> view;
  // The count-down belongs over the second pane of the split view. With fewer than two panes, or
  // an empty second one, view stays null and is passed on like that.
  const auto& split = mainRootController_->splitViewController();
  if (split && split->viewControllers().size() > 1 && split->viewControllers()[1])
    view = split->viewControllers()[1]->view();
  showProgressHUD(true, 2, platform::doubleValue((*remain)[0]), platform::doubleValue((*remain)[1]),
                  platform::localizedString("UI_BTN_REBOOT") + "...", view, std::move(delegate));
  return true;
}
