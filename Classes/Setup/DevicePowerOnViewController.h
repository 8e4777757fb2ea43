#pragma once
// The wizard's power-on page: the model's power-on picture and one line asking to power the device
// on; "next" hands control back to the page that opened it. A model that can be set up over
// Bluetooth LE is refused at once on a phone without Bluetooth LE 4 (an alert, then back).
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/UIKit/SetupViewController.h"
#include "platform/ui/AlertView.h"

class DevicePowerOnViewController : public SetupViewController, public platform::ui::AlertViewDelegate {
 public:
  static constexpr int64_t kTagNoBLE = 2305;

  DevicePowerOnViewController(std::string model, std::string hwVer, std::optional<std::vector<std::string>> titles);
  static std::shared_ptr<DevicePowerOnViewController> initWithModel(const std::string& model, const std::string& hwVer,
                                                                    std::optional<std::vector<std::string>> titles);
  std::string className() const override { return "DevicePowerOnViewController"; }

  // The setup type: true for a model chosen from the list, false for a scanned QR code.
  bool isSkipQRCodeScan() const { return isSkipQRCodeScan_; }
  void setIsSkipQRCodeScan(bool on) { isSkipQRCodeScan_ = on; }
  void setCompletionBlock(std::function<void(bool)> block) { completionBlock_ = std::move(block); }

  // The machine name the Bluetooth LE check judges; none asks the system.
  static void setMachineName(std::optional<std::string> name);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void clickBackButton();
  void clickNextButton();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  std::shared_ptr<DevicePowerOnViewController> self();
  bool isSkipQRCodeScan_ = false;
  std::function<void(bool)> completionBlock_;
};
