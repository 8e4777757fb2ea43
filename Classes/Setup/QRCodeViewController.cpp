#include "QRCodeViewController.h"

#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/BLETurnOnViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/UIKit/MyProfileVerifyCell.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/DeviceWirelessSettingViewController.h"
#include "Classes/Setup/InputFormViewController.h"
#include "Classes/Setup/InternetTypeViewController.h"
#include "Classes/UIKit/SetupViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;

namespace {

const char* const kLayout = "QRCodeViewController";

std::shared_ptr<View> scannerPage() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::rgba(0.12, 0.12, 0.14));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const double side = std::min(b.width(), b.height()) * 0.6;
  auto frame = std::make_shared<View>(Rect{(b.width() - side) / 2, 110, side, side});
  frame->setBackgroundColor(Color::clear());
  frame->layer().borderColor = Color::rgba(0, 0.69, 0.816);
  frame->layer().borderWidth = 3;
  frame->setTestId("qr-scanner-frame");
  v->addSubview(frame);
  auto prompt = std::make_shared<Label>(Rect{20, 130 + side, b.width() - 40, 44});
  prompt->setText(platform::localizedString("PROMPT_SCAN_QR_CODE"));
  prompt->setTextColor(Color::white());
  prompt->setTextAlignment(TextAlignment::Center);
  prompt->setNumberOfLines(2);
  prompt->setTestId("qr-prompt");
  v->addSubview(prompt);
  return v;
}

}  // namespace

QRCodeViewController::QRCodeViewController(std::string nibName)
    : ViewController(nibName.empty() ? Layouts::nameForIdiom(kLayout) : std::move(nibName)) {}

std::shared_ptr<QRCodeViewController> QRCodeViewController::initWithNibName(const std::string& nibName) {
  return std::make_shared<QRCodeViewController>(nibName);
}

void QRCodeViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  setView(v ? v : scannerPage());
}

void QRCodeViewController::viewDidLoad() {
  setTitle(platform::localizedString("SETUP_TITLE_ADD_CAMERA"));
}

void registerSetupPages() {
  HubPages::registerPage(kLayout, [] { return QRCodeViewController::initWithNibName(Layouts::nameForIdiom(kLayout)); });
  SetupViewController::registerLayouts();
  DevicePasswordSettingViewController::registerLayouts();
  InternetTypeViewController::registerLayouts();
  InputFormViewController::registerLayouts();
  DeviceWirelessSettingViewController::registerLayouts();
  SiteSurveyTableViewController::registerLayouts();
  OnlineSetupCloseApModeViewController::registerLayouts();
  QIGViewController::registerLayouts();
  BLETurnOnViewController::registerLayouts();
  BLEDevicePinCodeViewController::registerLayouts();
  MyProfileVerifyCell::registerLayouts();
}
