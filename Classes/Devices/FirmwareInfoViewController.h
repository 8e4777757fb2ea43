#pragma once
// A cloud device's firmware version and, for an online device whose firmware is not current, the
// offer to upgrade it. Confirming hands the device to the hub's progress tracking and returns to
// the device list, whose cell then shows the progress.
#include "DeviceDetailPage.h"

class FirmwareInfoViewController : public DeviceDetailPage {
 public:
  std::string className() const override { return "FirmwareInfoViewController"; }
  bool isLocalDevice() const { return isLocalDevice_; }
  void setIsLocalDevice(bool local) { isLocalDevice_ = local; }
  // Decided once, when the view loads.
  bool showUpgrade() const { return showUpgrade_; }
  void setPageArguments(const platform::Value& arguments) override;

  void viewDidLoad() override;
  void clickUpgradeNowButton();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  static constexpr int64_t kUpgradeAlertTag = 2311;

 protected:
  std::string headerKey() const override { return showUpgrade_ ? "UPGRADE_FIRMWARE" : "FIRMWARE_INFO"; }
  std::string footerKey() const override { return showUpgrade_ ? "FIRMWARE_UPGRADE_DESC" : "FIRMWARE_INFO_DESC"; }
  std::vector<std::string> rowPieces() const override;
  std::string panelKey() const override { return showUpgrade_ ? "UPGRADE_NOW" : std::string(); }
  void panelClicked() override { clickUpgradeNowButton(); }
  uint64_t pageCode() const override { return showUpgrade_ ? 5 : 6; }

 private:
  bool isLocalDevice_ = false;
  bool showUpgrade_ = false;
};
