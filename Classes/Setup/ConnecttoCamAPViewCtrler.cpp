/*
 * Builds a guide page from one image and three texts, and answers its own discovery scan. The next
 * button starts the scan with the page as weak delegate, and the result comes back to
 * onWCPDidReceiveData. A match is stored, made the device in setup and handed to the survey page.
 * A miss raises an alert whose non-cancel button starts the same scan again, so the page loops
 * until a device matches or the user leaves.
 */
#include "ConnecttoCamAPViewCtrler.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

ConnecttoCamAPViewCtrler::ConnecttoCamAPViewCtrler(std::string model, std::string hwVer,
                                                   std::optional<std::vector<std::string>> titles)
    : SetupViewController(std::move(model), std::move(hwVer), std::move(titles)) {}

std::shared_ptr<ConnecttoCamAPViewCtrler> ConnecttoCamAPViewCtrler::initWithModel(
    const std::string& model, const std::string& hwVer, std::optional<std::vector<std::string>> titles) {
  return std::make_shared<ConnecttoCamAPViewCtrler>(model, hwVer, std::move(titles));
}

std::shared_ptr<ConnecttoCamAPViewCtrler> ConnecttoCamAPViewCtrler::self() {
  return std::static_pointer_cast<ConnecttoCamAPViewCtrler>(shared_from_this());
}

void ConnecttoCamAPViewCtrler::viewDidLoad() {
  // The image, the texts and their styles are set before the base class's viewDidLoad runs, so
  // they are in place when it does.
  imageName = "device_wifi_img";
  imageSpaceTop = 0.01;
  arDescription = {localizedString("ap_wifi_subtitle"), localizedString("ap_wifi_content_1"),
                   localizedString("ap_wifi_content_2")};
  // Both lists run parallel to arDescription: the first text gets 1, the other two get 0. A text
  // added there needs an entry in each.
  arStyle = std::vector<uint64_t>{1, 0, 0};
  arAlignment = std::vector<uint64_t>{1, 0, 0};
  SetupViewController::viewDidLoad();
  setTitle(localizedString("camera_setup"));
  auto& item = navigationItem();
  // The page owns its navigation item and the item holds the handlers, so a strong capture would
  // keep the page alive in a cycle.
  std::weak_ptr<ConnecttoCamAPViewCtrler> weak = self();
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("next"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickNextButton();
      }));
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickBackButton();
  }));
  if (auto hub = TessaraGlobalHandler::sharedInstance()) qigType_ = hub->getSupportedQIGByType(1, model(), hwVer());
}

void ConnecttoCamAPViewCtrler::viewWillAppear(bool animated) {
  SetupViewController::viewWillAppear(animated);
  if (auto hub = TessaraGlobalHandler::sharedInstance(); hub && hub->isInSetupFlow())
    myDebug::logMessage("12", myDebug::kLogTypePage);
}

void ConnecttoCamAPViewCtrler::onClickNextButton() {
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->scanWCPDeviceByTimeInterval(kScanSeconds, true, kScanType, std::weak_ptr<WCPDelegate>(self()));
}

void ConnecttoCamAPViewCtrler::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void ConnecttoCamAPViewCtrler::onWCPDidReceiveData(const WCPResponseData& data) {
  auto keep = self();
  // The match is by model and hardware version, so another device answering the scan counts as not
  // found.
  if (auto found = setupwizard::firstOfModel(data.data, model(), hwVer())) {
    // found is moved from here, which is why the lines below read the member.
    currentDeviceWCPInfo_ = std::move(found);
    setupwizard::takeAsSetupDevice(*currentDeviceWCPInfo_);
    if (auto nav = navigationController())
      nav->pushViewController(SiteSurveyTableViewController::initDeviceWcpinfo(*currentDeviceWCPInfo_), true);
    return;
  }
  // Chooses only the alert's text: a value that is no array, or an array of one entry, gives the
  // access point text, and two entries or more give the Ethernet one.
  const bool oneMethod = !qigType_.is_array() || qigType_.size() < 2;
  myUIString::sharedInstance()->errorAlert(
      localizedString("camera_not_detected_title"),
      localizedString(oneMethod ? "ap_only_camera_not_detected_description"
                                : "ap_with_Ethernet_camera_not_detected_description"),
      std::weak_ptr<AlertViewDelegate>(keep), kTagNotFound);
}

void ConnecttoCamAPViewCtrler::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = self();
  // The old alert is ended before the rescan, which may raise a new one.
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() == kTagNotFound && index != alert.cancelButtonIndex()) onClickNextButton();
}
