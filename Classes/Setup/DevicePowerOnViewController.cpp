/*
 * Builds a one-picture wizard page from the hub's guide data and checks on each appearance whether
 * this phone can set the model up at all. The model and hardware version given at construction
 * pick both the picture and the list of guides. The page decides nothing about what follows: Next
 * only calls the completion block, while Back and the Bluetooth alert pop the page. The setup type
 * must therefore be set before the page appears, and the block before Next is tapped.
 */
#include "DevicePowerOnViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// One value for the whole process: a name set through setMachineName stays in force for each later
// page until it is set to nullopt again.
std::optional<std::string>& machineName() {
  static std::optional<std::string> name;
  return name;
}

bool supportsBLE4() {
  if (machineName()) return TessaraGlobalHandler::checkIfSupportBLE4(*machineName());
  return TessaraGlobalHandler::checkIfSupportBLE4();
}

// Anything but an array counts as an empty list and entries that are not strings are passed over,
// so a model without usable guide data never triggers the Bluetooth refusal.
bool listsGuide(const platform::Value& names, const std::string& guide) {
  if (!names.is_array()) return false;
  for (const auto& n : names)
    if (n.is_string() && n.get<std::string>() == guide) return true;
  return false;
}

}  // namespace

DevicePowerOnViewController::DevicePowerOnViewController(std::string model, std::string hwVer,
                                                         std::optional<std::vector<std::string>> titles)
    : SetupViewController(std::move(model), std::move(hwVer), std::move(titles)) {}

std::shared_ptr<DevicePowerOnViewController> DevicePowerOnViewController::initWithModel(
    const std::string& model, const std::string& hwVer, std::optional<std::vector<std::string>> titles) {
  return std::make_shared<DevicePowerOnViewController>(model, hwVer, std::move(titles));
}

void DevicePowerOnViewController::setMachineName(std::optional<std::string> name) {
  machineName() = std::move(name);
}

std::shared_ptr<DevicePowerOnViewController> DevicePowerOnViewController::self() {
  return std::static_pointer_cast<DevicePowerOnViewController>(shared_from_this());
}

void DevicePowerOnViewController::viewDidLoad() {
  // The picture is the power-on guide's first step; a guide without one leaves the page without a
  // picture. A picture given before loading (the gallery's) stays.
  if (auto hub = TessaraGlobalHandler::sharedInstance(); hub && imageName.empty()) {
    const platform::Value steps = hub->getSetupQIGByType(6, model(), hwVer());
    if (steps.is_array() && !steps.empty() && steps[0].is_string()) imageName = steps[0].get<std::string>();
  }
  // Picture, text and style are set before the base class's viewDidLoad runs, so that it finds
  // them in place; keep that order.
  arDescription = {localizedString("power_cube")};
  arStyle = std::vector<uint64_t>{0};
  SetupViewController::viewDidLoad();
  setTitle(localizedString("camera_setup"));
  auto& item = navigationItem();
  // The page owns its navigation item and so these buttons; a strong pointer in their handlers
  // would keep the page alive for good.
  std::weak_ptr<DevicePowerOnViewController> weak = self();
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->clickBackButton();
  }));
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("next"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->clickNextButton();
      }));
}

void DevicePowerOnViewController::viewWillAppear(bool animated) {
  SetupViewController::viewWillAppear(animated);
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  const platform::Value names = hub->getSupportedQIGByType(isSkipQRCodeScan_ ? 1 : 0, model(), hwVer());
  if (listsGuide(names, "ble") && !supportsBLE4())
    myUIString::sharedInstance()->errorAlert(localizedString("camera_setup"), localizedString("BLE_NOT_SUPPORT_DESC"),
                                             std::weak_ptr<AlertViewDelegate>(self()), kTagNoBLE);
  if (hub->isInSetupFlow()) myDebug::logMessage("7", myDebug::kLogTypePage);
}

// Without a completion block Next does nothing; the page never moves on by itself.
void DevicePowerOnViewController::clickNextButton() {
  if (completionBlock_) completionBlock_(true);
}

void DevicePowerOnViewController::clickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// The Bluetooth alert is the only one this class raises, so neither tag nor button is looked at.
// The local pointer keeps the page alive while the pop may drop the last other reference.
void DevicePowerOnViewController::alertViewClickedButtonAtIndex(AlertView&, int64_t) {
  auto keep = self();
  myUIString::sharedInstance()->reSetAlert();
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void DevicePowerOnViewController::alertViewDidDismissWithButtonIndex(AlertView&, int64_t) {
  myUIString::sharedInstance()->reSetAlert();
}
