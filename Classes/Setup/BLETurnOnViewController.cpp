/*
 * Shows a page asking the user to turn Bluetooth on and lets Next through only when it is on. The
 * view comes from a registered layout or the built-in builder, and its controls are found by id.
 * nextBluetoothPage then chooses the following page by whether the PIN of the device in setup is
 * already known.
 */
#include "BLETurnOnViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "libs/ble/DeviceBLEManager.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// The caption and text are placed from the picture's size. On a phone the picture is 160 points
// high from y 90, so the caption starts at 90 + 160 + 20 = 270 and the text at 298; on an iPad
// they start at 380 and 408. The ids must match those in loadView.
std::shared_ptr<View> bleTurnOnPageView() {
  const Rect b = Application::shared().screenBounds();
  const bool pad = isPad();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto bg = Layouts::add(v, std::make_shared<ImageView>(Rect{0, 0, b.width(), b.height()}), "ble-on-background");
  bg->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const double side = pad ? 240 : 160;
  auto picture = Layouts::add(v, std::make_shared<ImageView>(Rect{(b.width() - side) / 2, pad ? 120.0 : 90.0, side, side}),
                              "ble-on-picture");
  picture->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
  const double textTop = (pad ? 120.0 : 90.0) + side + 20;
  const double margin = pad ? 177 : 20;
  auto caption = Layouts::add(v, std::make_shared<Label>(Rect{margin, textTop, b.width() - 2 * margin, 24}),
                              "ble-on-caption");
  caption->setAutoresizingMask(FlexibleWidth);
  auto text = Layouts::add(v, std::make_shared<Label>(Rect{margin, textTop + 28, b.width() - 2 * margin, 120}),
                           "ble-on-text");
  text->setAutoresizingMask(FlexibleWidth);
  return v;
}

}  // namespace

namespace setupwizard {

// With a known PIN the page for choosing a device and typing its PIN is skipped, and the survey
// starts with no device, as none has been connected on this road. Without a PIN, or without a
// handler to ask, the PIN page comes next.
std::shared_ptr<ViewController> nextBluetoothPage() {
  auto h = TessaraGlobalHandler::sharedInstance();
  if (h && h->currentSetupDevPinCode()) return SiteSurveyTableViewController::initDeviceBLEinfo(nullptr);
  return BLEDevicePinCodeViewController::create();
}

}  // namespace setupwizard

BLETurnOnViewController::BLETurnOnViewController(std::string nibName)
    : ViewController(nibName.empty() ? Layouts::nameForIdiom(kLayoutName) : std::move(nibName)) {
  registerLayouts();
}

std::shared_ptr<BLETurnOnViewController> BLETurnOnViewController::create() {
  return std::make_shared<BLETurnOnViewController>();
}

// Repeated calls are harmless, since a name already registered is left alone. The one builder
// serves both names because it checks the idiom itself.
void BLETurnOnViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return bleTurnOnPageView(); });
}

// Any outlet may be null afterwards, if a layout lacks its id or uses another kind of control
// there; viewDidLoad tests those it fills.
void BLETurnOnViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = bleTurnOnPageView();
  setView(v);
  ivBackground_ = std::dynamic_pointer_cast<ImageView>(Layouts::byId(v, "ble-on-background"));
  ivImgDescript_ = std::dynamic_pointer_cast<ImageView>(Layouts::byId(v, "ble-on-picture"));
  lbImgDescript_ = std::dynamic_pointer_cast<Label>(Layouts::byId(v, "ble-on-caption"));
  imgDescriptLB_ = std::dynamic_pointer_cast<Label>(Layouts::byId(v, "ble-on-text"));
}

void BLETurnOnViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto& item = navigationItem();
  // Weak, because the page owns the navigation item whose buttons hold these handlers; a strong
  // pointer would keep the page alive for good.
  std::weak_ptr<BLETurnOnViewController> weak =
      std::static_pointer_cast<BLETurnOnViewController>(shared_from_this());
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickBackButton();
  }));
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("next"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickNextButton();
      }));
  item.setTitleView(setupwizard::titleView(localizedString("camera_setup"), 16.5));
  if (imgDescriptLB_) {
    imgDescriptLB_->setText(localizedString("BLE_TURN_ON_BT_DESC"));
    // Zero removes the line limit, so a long translation can wrap within the label.
    imgDescriptLB_->setNumberOfLines(0);
    imgDescriptLB_->setTextColor(Color::darkGray());
    imgDescriptLB_->setTextAlignment(TextAlignment::Center);
  }
  if (ivImgDescript_) ivImgDescript_->setImage(Image::named("bluetooth_on_img"));
  if (ivBackground_) ivBackground_->setImage(Image::named(isPad() ? "setting_bg" : "online_setup_background"));
}

void BLETurnOnViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && h->isInSetupFlow())
    myDebug::logMessage("21", myDebug::kLogTypePage);
}

unsigned BLETurnOnViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

void BLETurnOnViewController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void BLETurnOnViewController::onClickNextButton() {
  // Read afresh on each tap, so the user can switch Bluetooth on and simply press Next again. The
  // alert has no delegate because nothing needs to follow its answer; the page just stays.
  if (!DeviceBLEManager::sharedManager()->isBluetoothOn()) {
    myUIString::sharedInstance()->errorAlert(localizedString("camera_setup"), localizedString("BLE_MESSAGE_NOT_READY"),
                                             {}, kTagNotReady);
    return;
  }
  if (auto nav = navigationController()) nav->pushViewController(setupwizard::nextBluetoothPage(), true);
}
