/*
 * Asks one yes/no question on a setup step page and hands the answer to the creator's callback as
 * a number. The base class gets the button titles in the constructor, and the picture and text are
 * set just before its viewDidLoad runs; a press on the panel comes back through clickPanelButton.
 * What follows the answer is left to the callback, while the back button pops the page.
 */
#include "WPSPromotionViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

WPSPromotionViewController::WPSPromotionViewController(std::string model, std::string hwVer,
                                                       std::function<void(int64_t)> handler)
    : SetupViewController(std::move(model), std::move(hwVer),
                          std::vector<std::string>{localizedString("no"), localizedString("yes")}),
      onWPSPromotionSelectedHandler_(std::move(handler)) {}

std::shared_ptr<WPSPromotionViewController> WPSPromotionViewController::initWithNibName(
    const std::string&, const std::string& model, const std::string& hwVer, std::function<void(int64_t)> handler) {
  return std::make_shared<WPSPromotionViewController>(model, hwVer, std::move(handler));
}

void WPSPromotionViewController::viewDidLoad() {
  imageName = "device_wps_router";
  arDescription = {localizedString("find_wps")};
  SetupViewController::viewDidLoad();
  setTitle(localizedString("wps_setup"));
  // The answers' titles in a darker shade of the accent, readable on the panel's white buttons.
  for (const auto& b : {backButton(), nextButton()})
    if (b) b->setTitleColor(Color::rgba(0, 0.42, 0.52, 1));
  // The button's closure belongs to an item this page holds, so a strong pointer here would form a
  // cycle and the page would never be freed.
  std::weak_ptr<WPSPromotionViewController> weak =
      std::static_pointer_cast<WPSPromotionViewController>(shared_from_this());
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
}

void WPSPromotionViewController::viewWillAppear(bool animated) {
  SetupViewController::viewWillAppear(animated);
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && h->isInSetupFlow())
    myDebug::logMessage("8", myDebug::kLogTypePage);
}

// The titles were passed as no, yes, so index 1 answers 1 and any other index answers 0. With an
// empty handler the press does nothing.
void WPSPromotionViewController::clickPanelButton(int64_t index) {
  if (onWPSPromotionSelectedHandler_) onWPSPromotionSelectedHandler_(index == 1 ? 1 : 0);
}

void WPSPromotionViewController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
