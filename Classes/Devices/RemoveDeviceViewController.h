#pragma once
// Removes (unbinds) a cloud device from the signed-in account after a confirmation, waits for the
// hub's account answer and returns to the device list, which the hub has reloaded by then.
#include "Classes/Core/ResponseRecords.h"
#include "DeviceDetailPage.h"

class RemoveDeviceViewController : public DeviceDetailPage, public TessaraAccountDelegate {
 public:
  std::string className() const override { return "RemoveDeviceViewController"; }
  void clickRemoveDeviceButton();
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override;

  static constexpr int64_t kConfirmAlertTag = 2378;
  static constexpr int64_t kFailedAlertTag = 2305;

 protected:
  std::string headerKey() const override { return "REMOVE_DEVICE"; }
  std::string footerKey() const override { return "REMOVE_DEVICE_DESC"; }
  std::vector<std::string> rowPieces() const override;
  std::string panelKey() const override { return "REMOVE_DEVICE"; }
  void panelClicked() override { clickRemoveDeviceButton(); }
  uint64_t pageCode() const override { return 7; }
};
