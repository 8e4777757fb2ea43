#pragma once
// Following the device in set-up from the moment it took the home network's settings until it is
// found again there, as the wizard's Wi-Fi step and the manual Wi-Fi page's set-up road both do:
// a Bluetooth LE setup device is asked for its Wi-Fi state every kPollSeconds until it says it
// joined (its address is then read after a short pause) or the polls run out; then discovery scans
// on the home network look for the device, which is taken (its cloud information asked for) or,
// after kMaxVerifyRepeats scans that missed it, the rejoin guide opens. The owner (the page or the
// road) keeps one of these and answers the hub; the timers never call into an owner that is gone.
// Main thread only.
#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/ResponseRecords.h"
#include "libs/ble/TessaraBLEDevice.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

namespace setupwizard {

// A one-shot timer that runs the owner's step after `seconds`, unless the owner is gone by then.
template <class Owner>
std::shared_ptr<platform::Timer> afterDelay(double seconds, const std::shared_ptr<Owner>& owner,
                                            void (Owner::*step)()) {
  std::weak_ptr<Owner> weak = owner;
  return platform::Timer::scheduled(
      seconds, false,
      [weak, step](platform::Timer&) {
        if (auto o = weak.lock()) ((*o).*step)();
      },
      owner);
}

// What a Bluetooth LE action that succeeded meant for the join.
enum class BLEJoinStep {
  NotAStep,   // not an action of the join: the owner handles it
  Done,       // the join goes on
  NoAddress,  // the device reported no usable address: the owner tells the user
};

class DeviceJoinFollowing {
 public:
  // The camera's answers about the Wi-Fi settings it was sent (the camera road).
  static constexpr uint64_t kEvConnected = 1293;
  static constexpr uint64_t kEvTimeout = 1294;
  static constexpr uint64_t kEvSettingTaken = 1311;
  static constexpr uint64_t kEvSettingFailed = 1312;
  // The alerts of the join.
  static constexpr int64_t kTagError = 2305;
  static constexpr int64_t kTagSettingFailed = 2371;
  static constexpr int64_t kTagSettingTimeout = 2372;
  static constexpr int64_t kTagAlreadyRegistered = 2379;
  // Discovery scans that may miss the device after the first before the rejoin guide.
  static constexpr uint64_t kMaxVerifyRepeats = 8;
  // State questions after the first "not yet" before the time-out.
  static constexpr int32_t kMaxStatePolls = 12;
  static constexpr double kPollSeconds = 10;
  // The pause between "joined" and the question for the address.
  static constexpr double kJoinedPauseSeconds = 3;

  // An alert of the set-up pages: the title by its key (none when empty), answered by `answeredBy`.
  static void alert(const std::string& titleKey, const std::string& message, int64_t tag,
                    std::weak_ptr<platform::ui::AlertViewDelegate> answeredBy);

  // The camera's answer (a camera event, `answer` its record) about the settings it was sent: when
  // taken, settingsTaken; the time-out and the failure are told (alerts answered by `alerts`);
  // "connected" says nothing yet; any other event is the service's error, told.
  static void cameraAnswered(uint64_t event, const platform::Value* answer, const std::optional<DeviceWCPInfo>& device,
                             std::weak_ptr<WCPDelegate> delegate, std::weak_ptr<platform::ui::AlertViewDelegate> alerts,
                             const std::shared_ptr<platform::ui::NavigationController>& nav);

  // ---- looking for the device on the home network ----

  // The settings go out: the scans that follow start counting again.
  void restartVerifying() { verifyRepeats_ = 0; }
  uint64_t verifyRepeats() const { return verifyRepeats_; }
  // A discovery scan of the home network whose answers go to `delegate`.
  static void scan(std::weak_ptr<WCPDelegate> delegate);
  // The device took the settings: the scan starts, unless it is a camera that keeps its own access
  // point open, for which the page asking to close it opens on `nav`.
  static void settingsTaken(const std::optional<DeviceWCPInfo>& device, std::weak_ptr<WCPDelegate> delegate,
                            const std::shared_ptr<platform::ui::NavigationController>& nav);
  // A scan's answer. A Bluetooth LE device (`bleDevice`) is known by its model, which its Bluetooth
  // LE name carries; a camera by a MAC address once the phone has left the camera's access point.
  // The device found becomes `device` and its cloud information is asked for (answers to
  // `delegate`); one bound to an account already is refused with an alert (answered by
  // `alerts`). When it was not found the scan runs again, kMaxVerifyRepeats times at the most, and
  // then the rejoin guide opens on `nav`.
  void scanAnswered(const std::any& answer, std::optional<DeviceWCPInfo>& device,
                    const std::shared_ptr<TessaraBLEDevice>& bleDevice, std::weak_ptr<WCPDelegate> delegate,
                    std::weak_ptr<platform::ui::AlertViewDelegate> alerts,
                    const std::shared_ptr<platform::ui::NavigationController>& nav);

  // ---- a Bluetooth LE device joining ----

  // The link to the device is up: it answers `owner` and its set-up service is prepared.
  static void linkUp(TessaraBLEDevice& device, std::weak_ptr<TessaraBLEDeviceDelegate> owner);

  // A Bluetooth LE action of `device` that succeeded: the settings written, it is told to join;
  // joining, its state is asked; its state (stateAnswered); its address ("I"), the scan for it
  // starts (answers to the owner).
  template <class Owner>
  BLEJoinStep bleActionSucceeded(int64_t action, const platform::Value& result, TessaraBLEDevice& device,
                                 const std::shared_ptr<Owner>& owner) {
    switch (action) {
      case BLE_ACTION_WIFI_SETTING:
        device.connectWiFi();
        return BLEJoinStep::Done;
      case BLE_ACTION_CONNECT_WIFI:
        device.getWiFiState();
        return BLEJoinStep::Done;
      case BLE_ACTION_GET_WIFI_STATE:
        stateAnswered(platform::stringValue(result, "S"), owner);
        return BLEJoinStep::Done;
      case BLE_ACTION_GET_IP_INFORMATION:
        if (platform::stringValue(result, "I").size() <= 7) return BLEJoinStep::NoAddress;
        scan(std::weak_ptr<WCPDelegate>(owner));
        return BLEJoinStep::Done;
      default:
        return BLEJoinStep::NotAStep;
    }
  }

  // The device's answer to a state question ("S"): "1", joined: the count starts again and the
  // owner's device (currentDeviceBLEInfo()) is asked for its address after the pause; "0" or "2",
  // not yet: the owner's checkWifiConnection runs after kPollSeconds. Any pending poll is dropped.
  template <class Owner>
  void stateAnswered(const std::string& state, const std::shared_ptr<Owner>& owner) {
    cancelPoll();
    if (state == "1") {
      pollCount_ = 0;
      std::weak_ptr<Owner> weak = owner;
      addressTimer_ = platform::Timer::scheduled(
          kJoinedPauseSeconds, false,
          [weak](platform::Timer&) {
            auto o = weak.lock();
            if (o && o->currentDeviceBLEInfo()) o->currentDeviceBLEInfo()->getIpInformation();
          },
          owner);
    } else if (state == "0" || state == "2") {
      pollTimer_ = afterDelay(kPollSeconds, owner, &Owner::checkWifiConnection);
    }
  }

  // Whether another state question may go out. When the polls have run out the count starts again,
  // the poll is dropped and false comes back: the owner tells the user.
  bool mayAskAgain();

  // Asks the device for its Wi-Fi state, counts the question and has the owner's
  // checkWifiConnection run again after kPollSeconds; the progress display shows over `hudView`.
  template <class Owner>
  void ask(const std::shared_ptr<Owner>& owner, TessaraBLEDevice& device,
           const std::shared_ptr<platform::ui::View>& hudView) {
    ++pollCount_;
    if (pollTimer_) pollTimer_->invalidate();
    pollTimer_ = afterDelay(kPollSeconds, owner, &Owner::checkWifiConnection);
    device.getWiFiState();
    showProgress(hudView);
  }

  // Both timers stopped (the count stays).
  void stopPolling();
  // The state questions count from nought again.
  void restartPollCount() { pollCount_ = 0; }

  int32_t pollCount() const { return pollCount_; }
  bool hasPendingPoll() const { return pollTimer_ && pollTimer_->isValid(); }
  // A poll or the address question is waiting.
  bool isPolling() const { return hasPendingPoll() || (addressTimer_ && addressTimer_->isValid()); }

 private:
  void cancelPoll();
  static void showProgress(const std::shared_ptr<platform::ui::View>& hudView);

  uint64_t verifyRepeats_ = 0;
  int32_t pollCount_ = 0;
  std::shared_ptr<platform::Timer> pollTimer_;
  std::shared_ptr<platform::Timer> addressTimer_;
};

}  // namespace setupwizard
