#pragma once
// Rejoining the home Wi-Fi after the camera took its settings over its own access point: the guide
// asks the user to put the phone back on the home network and looks for the camera there (three
// misses give an alert with a rescan, the fourth the error page), the close-access-point page waits
// until the phone has left the camera's network for a camera that cannot close it by itself, and
// the error page sends the user back to the local list to reset the camera. The camera found goes
// on to the device password page. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/SetupViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"

class GuideConnectWifiViewCtrler : public SetupViewController,
                                   public platform::ui::AlertViewDelegate,
                                   public WCPDelegate {
 public:
  static constexpr int64_t kTagNotFound = 2369;
  static constexpr int64_t kTagError = 2305;
  static constexpr int64_t kMaxMisses = 3;
  static constexpr double kScanSeconds = 45;

  GuideConnectWifiViewCtrler(std::string model, std::string hwVer, std::optional<std::vector<std::string>> titles);
  static std::shared_ptr<GuideConnectWifiViewCtrler> initWithModel(const std::string& model, const std::string& hwVer,
                                                                   std::optional<std::vector<std::string>> titles);
  std::string className() const override { return "GuideConnectWifiViewCtrler"; }

  int64_t currentReScanCount() const { return currentReScanCount_; }
  bool isIPCamAndMobileConnTheSameAp() const { return isIPCamAndMobileConnTheSameAp_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void nextBarbuttonClick();
  void checkIPCamAndMobileConnAppResult();
  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  std::shared_ptr<GuideConnectWifiViewCtrler> self();
  int64_t currentReScanCount_ = 0;
  bool isIPCamAndMobileConnTheSameAp_ = false;
  bool isCamNeedCloseApMode_ = false;
  std::optional<DeviceWCPInfo> currentDeviceWCPInfo_;
};

class OnlineSetupCloseApModeViewController : public platform::ui::ViewController, public WCPDelegate,
                                             public platform::ui::AlertViewDelegate {
 public:
  static constexpr const char* kLayoutName = "OnlineSetupCloseApModeViewController";
  static constexpr int64_t kTagStillJoined = 2385;
  static constexpr uint64_t kMaxRescans = 4;
  static constexpr double kPeriodSeconds = 10;
  static constexpr double kPollSeconds = 0.5;
  // Waiting periods while the phone stays on the camera's network before the user is asked whether
  // to wait on (3 minutes).
  static constexpr int kMaxWaitPeriods = 18;

  OnlineSetupCloseApModeViewController();
  std::string className() const override { return "OnlineSetupCloseApModeViewController"; }
  static void registerLayouts();

  uint64_t checkSSIDCount() const { return checkSSIDCount_; }
  bool isWaiting() const { return timer_ && timer_->isValid(); }
  const std::shared_ptr<platform::ui::Label>& decLabel() const { return decLabel_; }

  void loadView() override;
  void viewDidLoad() override;
  void onClickReadyButton();
  void waitTimeOut();
  void onWCPDidReceiveData(const WCPResponseData& data) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  std::shared_ptr<OnlineSetupCloseApModeViewController> self();
  void startPeriod();
  void scheduleCheck();
  void scan();

  std::shared_ptr<platform::ui::Label> decLabel_;
  uint64_t checkSSIDCount_ = 0;
  int waitPeriods_ = 0;
  std::shared_ptr<platform::Timer> timer_;
  std::optional<DeviceWCPInfo> currentDeviceWCPInfo_;
};

class OnlineSetupDuveRureraMobileErrorToWiFiViewController : public SetupViewController {
 public:
  OnlineSetupDuveRureraMobileErrorToWiFiViewController();
  std::string className() const override { return "OnlineSetupDuveRureraMobileErrorToWiFiViewController"; }
  void viewDidLoad() override;
  void clickPanelButton(int64_t index) override;
};
