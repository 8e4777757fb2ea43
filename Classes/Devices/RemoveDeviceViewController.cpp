/*
 * Runs one device's removal as a chain of callbacks: the button raises a confirm alert, its answer
 * sends the device's "korvono" value to the hub with this page as delegate, and the hub's event
 * either returns to the list or raises a failure alert.
 */
#include "RemoveDeviceViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"

using platform::localizedString;

std::vector<std::string> RemoveDeviceViewController::rowPieces() const {
  // Labels and values alternate. The line breaks sit on the first two values, so the pieces in
  // order make three lines with no empty one at the end.
  return {localizedString("ROUTERDEVICEVC_DEVICE_NAME") + ": ",
          platform::stringValue(device_, "name") + "\n",
          localizedString("IPCAMLIVEVC_INFO_LABEL_TESSARANO") + ": ",
          platform::stringValue(device_, "korvono") + "\n",
          localizedString("DEVICE_MODEL") + ": ",
          platform::stringValue(device_, "model")};
}

void RemoveDeviceViewController::clickRemoveDeviceButton() {
  myUIString::sharedInstance()->errorAlert(
      localizedString("REMOVE_DEVICE_CONFIRM_TITLE"), localizedString("REMOVE_DEVICE_CONFIRM_MSG"),
      std::dynamic_pointer_cast<platform::ui::AlertViewDelegate>(shared_from_this()), kConfirmAlertTag);
}

void RemoveDeviceViewController::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // The tag is checked before the button index, so another alert's button cannot start an unbind.
  if (alert.tag() != kConfirmAlertTag || index == alert.cancelButtonIndex()) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->unbindDevice(platform::stringValue(device_, "korvono"),
                      std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
}

void RemoveDeviceViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  switch (data.event) {
    case 0x116:
      popToDeviceListView();
      return;
    case 0x117:  // refused
    case 0x10E:  // the cloud failed or was not reached: the device is still bound, so say so
      // The empty delegate leaves this alert without a follow-up; the page stays open and the
      // button can be pressed again.
      myUIString::sharedInstance()->errorAlert(localizedString("REMOVE_DEVICE_FAILED_TITLE"),
                                               localizedString("REMOVE_DEVICE_FAILED_MSG"), {}, kFailedAlertTag);
      return;
    default:
      return;
  }
}
