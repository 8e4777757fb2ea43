// What the cloud device list needs of the hub beyond the account road: the account check made
// before a device opens.
#include "TessaraGlobalHandler.h"

void TessaraGlobalHandler::checkAccountAuthentication(const platform::Value& device,
                                                      std::weak_ptr<TessaraAccountDelegate> delegate) {
  const std::string number = platform::stringValue(device, "korvono");
  auto owner = delegate.lock();
  // A tablet shows a rebooting device's count-down; its end calls the list back, which asks again.
  if (auto countdown = std::dynamic_pointer_cast<CountdownProgressDelegate>(owner))
    if (isShowDeviceProgressing(number, countdown)) return;
  tessaraAccountDelegate_ = std::move(delegate);
  if (tessaraAccountHandler_ && tessaraAccountHandler_->checkAccountAuthentication(device))
    showProgressHUD(true, 1, std::nullopt, nullptr);
}
