/*
 * Shows one install step per page and leads on to the device when the steps are done. Each further
 * step is a new page of the same class with the index raised by one, so the navigation stack holds
 * the steps already read. On the last page the guide type picks the way on: the access point page,
 * Bluetooth LE, or a scan whose results come back through onWCPDidReceiveData. That callback
 * stores the matching device in currentDevice_, asks for its details and then opens the password
 * page; its failures end in an alert. The step list must be filled before viewDidLoad, which reads
 * it to choose the right button.
 */
#include "QIGViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/BLETurnOnViewController.h"
#include "Classes/Setup/ConnecttoCamAPViewCtrler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "libs/ble/DeviceBLEManager.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// This step key hides the step's own text in buildStep and, on the direct and Bluetooth LE guides,
// changes the line above it.
const char* const kUnplugOutdoor = "unplug_ethernet_outdoor";

std::shared_ptr<View> qigPageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto scroll = Layouts::add(v, std::make_shared<ScrollView>(Rect{0, 0, b.width(), b.height()}), "qig-scroll");
  scroll->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  // The guide shows one step per page: the step indicator and its arrows stay out of sight.
  auto pages = Layouts::add(v, std::make_shared<PageControl>(Rect{0, b.height() - 40, b.width(), 20}), "qig-pages");
  pages->setHidden(true);
  for (const char* id : {"qig-arrow-left", "qig-arrow-right"}) {
    auto arrow = Layouts::add(v, std::make_shared<ImageView>(Rect{0, 0, 20, 20}), id);
    arrow->setAlpha(0);
  }
  return v;
}

Color qigAccent() {
  return Color::rgba(0, 0.69, 0.816);
}

}  // namespace

QIGViewController::QIGViewController(std::function<void(bool)> finishHandler, std::string model, std::string hwVer,
                                     int64_t index, uint64_t type)
    : ViewController(Layouts::nameForIdiom(kLayoutName)),
      finishHandler_(std::move(finishHandler)),
      model_(std::move(model)),
      hwVer_(std::move(hwVer)),
      index_(index),
      type_(type) {
  registerLayouts();
}

std::shared_ptr<QIGViewController> QIGViewController::initWithFinishHandler(std::function<void(bool)> finishHandler,
                                                                            const std::string& model,
                                                                            const std::string& hwVer, int64_t index,
                                                                            uint64_t type) {
  auto page = std::make_shared<QIGViewController>(std::move(finishHandler), model, hwVer, index, type);
  // Has to come before the view loads: with an empty list isLastStep would be true, and the first
  // page would already offer "ready".
  page->getDataArray();
  return page;
}

std::shared_ptr<QIGViewController> QIGViewController::initWithSteps(std::function<void(bool)> finishHandler,
                                                                    const std::string& model, const std::string& hwVer,
                                                                    int64_t index, uint64_t type,
                                                                    std::vector<std::string> steps) {
  auto page = std::make_shared<QIGViewController>(std::move(finishHandler), model, hwVer, index, type);
  // Only this page has the given steps. A page opened from it with "next" is made by
  // initWithFinishHandler and reads its steps from the global handler.
  page->dataArray_ = std::move(steps);
  return page;
}

void QIGViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return qigPageView(); });
}

// Works only once a shared_ptr owns the page, so it must not be called from the constructor.
std::shared_ptr<QIGViewController> QIGViewController::self() {
  return std::static_pointer_cast<QIGViewController>(shared_from_this());
}

// A fixed design width, not the screen's, which the frames in buildStep are laid out for: on the
// iPad the picture is centred by 368 + 288 + 368 = 1024.
double QIGViewController::contentWidth() const {
  return isPad() ? 1024 : 320;
}

bool QIGViewController::isLastStep() const {
  // A guide without steps shows one page, and that page is its last.
  return index_ + 1 >= static_cast<int64_t>(dataArray_.size());
}

void QIGViewController::getDataArray() {
  // Clearing first means that a missing handler or an answer that is not an array leaves no steps,
  // rather than old ones.
  dataArray_.clear();
  auto h = TessaraGlobalHandler::sharedInstance();
  if (!h) return;
  const platform::Value steps = h->getSetupQIGByType(type_, model_, hwVer_);
  if (!steps.is_array()) return;
  for (const auto& s : steps)
    if (s.is_string()) dataArray_.push_back(s.get<std::string>());
}

void QIGViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = qigPageView();
  setView(v);
  scrollView_ = std::dynamic_pointer_cast<ScrollView>(Layouts::byId(v, "qig-scroll"));
}

void QIGViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto& item = navigationItem();
  std::weak_ptr<QIGViewController> weak = self();
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickBackButton();
  }));
  // Decided once and captured by value, so the button's title and its action cannot disagree;
  // steps changed after this point do not alter either.
  const bool last = isLastStep();
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString(last ? "ready" : "next"), this, [weak, last](Control&) {
        auto s = weak.lock();
        if (!s) return;
        if (last)
          s->onClickReadyButton();
        else
          s->onClickNextButton();
      }));
  // The result is not used here; the shared manager is asked for ahead of startBLE, which reads
  // the Bluetooth state from it.
  if (type_ == kBLE) DeviceBLEManager::sharedManager();
  setTitle(localizedString(type_ == kWPS ? "wps_setup" : "camera_setup"));
  buildStep();
}

void QIGViewController::buildStep() {
  if (!scrollView_) return;
  const double w = contentWidth();
  const bool pad = isPad();
  // These two guides have an extra line under the picture, so their step text sits lower: at 260
  // instead of 240 on the phone, and at 468 instead of 458 on the iPad.
  const bool ledGuide = type_ == kDirect || type_ == kBLE;
  const std::string key =
      index_ >= 0 && index_ < static_cast<int64_t>(dataArray_.size()) ? dataArray_[size_t(index_)] : std::string();
  // Without a step key there is nothing to show but the "ready" button.
  if (!key.empty()) {
    const Rect pictureFrame = pad ? Rect{368, 130, 288, 288} : Rect{69, 40, 180, 180};
    auto picture = std::make_shared<ImageView>(pictureFrame);
    picture->setImage(Image::named(key));
    picture->setTestId("qig-picture");
    scrollView_->addSubview(picture);
    picture_ = picture;
    auto overlay = std::make_shared<ImageView>(pictureFrame);
    // Picture names count from one, so index 0 loads "frame_1". The overlay shares the picture's
    // frame and is added after it, which puts the number on top.
    overlay->setImage(Image::named("frame_" + std::to_string(index_ + 1)));
    overlay->setTestId("qig-frame");
    scrollView_->addSubview(overlay);
    overlay_ = overlay;
    const bool unplug = key == kUnplugOutdoor;
    if (ledGuide) {
      subTitle_ = std::make_shared<Label>(pad ? Rect{17, 428, w - 34, 100} : Rect{17, 210, w - 34, 100});
      subTitle_->setText(localizedString(unplug ? "ble_qr_unplug_eth" : "led_sub_title"));
      subTitle_->setBackgroundColor(Color::clear());
      subTitle_->setTextColor(qigAccent());
      subTitle_->setFont(Font::systemFont(pad ? 23 : 18));
      subTitle_->setNumberOfLines(0);
      if (pad) subTitle_->setTextAlignment(TextAlignment::Center);
      subTitle_->setTestId("qig-subtitle");
      scrollView_->addSubview(subTitle_);
    }
    Rect textFrame = ledGuide ? (pad ? Rect{17, 468, w - 34, 100} : Rect{17, 260, w - 34, 100})
                              : (pad ? Rect{262, 458, 500, 72} : Rect{17, 240, w - 34, 100});
    stepText_ = std::make_shared<Label>(textFrame);
    stepText_->setText(localizedString(key));
    stepText_->setBackgroundColor(Color::clear());
    stepText_->setTextColor(Color::darkGray());
    stepText_->setFont(Font::boldSystemFont(pad ? 20 : 15));
    stepText_->setNumberOfLines(0);
    if (pad && ledGuide) stepText_->setTextAlignment(TextAlignment::Center);
    // For the unplug step the text is created but kept hidden, so stepLabel() is still set.
    stepText_->setHidden(unplug);
    stepText_->setTestId("qig-step-text");
    scrollView_->addSubview(stepText_);
  }
  scrollView_->setContentSize(Size{w, pad ? 704.0 : 414.0});
}

void QIGViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  auto h = TessaraGlobalHandler::sharedInstance();
  if (!h || !h->isInSetupFlow()) return;
  // Runs on each appearance, so coming back to a page logs it again. Guide types outside these
  // three log nothing.
  const char* line = type_ == kEthernet ? "10" : type_ == kDirect ? "11" : type_ == kWPS ? "9" : nullptr;
  if (line) myDebug::logMessage(line, myDebug::kLogTypePage);
}

unsigned QIGViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool QIGViewController::shouldAutorotate() const {
  return isPad();
}

void QIGViewController::onClickBackButton() {
  // The pop can drop the last reference to this page, so it is held until the method ends. The
  // handler is told false before the page goes; pages opened by "next" have no handler, so going
  // back from them only pops.
  auto keep = self();
  if (finishHandler_) finishHandler_(false);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void QIGViewController::onClickNextButton() {
  // The last page's button calls onClickReadyButton instead; this branch keeps a direct call on a
  // Bluetooth LE guide from opening a page beyond the last step.
  if (type_ == kBLE && isLastStep()) {
    startBLE(false);
    return;
  }
  auto nav = navigationController();
  if (!nav) return;
  nav->pushViewController(initWithFinishHandler(nullptr, model_, hwVer_, index_ + 1, type_), true);
}

void QIGViewController::onClickReadyButton() {
  auto keep = self();
  auto nav = navigationController();
  switch (type_) {
    case kDirect:
      if (nav) nav->pushViewController(ConnecttoCamAPViewCtrler::initWithModel(model_, hwVer_, std::nullopt), true);
      return;
    case kBLE:
      startBLE(true);
      return;
    default:
      // Ethernet, power line and the remaining types scan for up to kScanSeconds. The delegate is
      // passed as a weak reference, so a running scan does not keep a closed page alive.
      if (auto h = TessaraGlobalHandler::sharedInstance())
        h->scanWCPDeviceByTimeInterval(kScanSeconds, true, kScanType, std::weak_ptr<WCPDelegate>(keep));
      return;
  }
}

void QIGViewController::startBLE(bool checkTop) {
  auto nav = navigationController();
  if (!nav) return;
  // Checked before the top page is looked at, so with Bluetooth off the page for turning it on is
  // opened whatever checkTop says.
  if (!DeviceBLEManager::sharedManager()->isBluetoothOn()) {
    nav->pushViewController(BLETurnOnViewController::create(), true);
    return;
  }
  auto top = nav->topViewController();
  // Keeps a repeated "ready" from stacking a second survey or PIN page on one that is already
  // showing.
  if (checkTop && (std::dynamic_pointer_cast<SiteSurveyTableViewController>(top) ||
                   std::dynamic_pointer_cast<BLEDevicePinCodeViewController>(top)))
    return;
  nav->pushViewController(setupwizard::nextBluetoothPage(), true);
}

void QIGViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto keep = self();
  auto h = TessaraGlobalHandler::sharedInstance();
  if (!h) return;
  if (data.event == 268) {
    failed();
    return;
  }
  if (data.event == 256) {
    // The pointer form of any_cast gives null for another type instead of throwing. Such data is
    // not treated as an empty list here but goes on to firstOfModel.
    const auto* list = std::any_cast<std::vector<DeviceWCPInfo>>(&data.data);
    if (!data.data.has_value() || (list && list->empty())) {
      failed();
      return;
    }
    // A result without a match leaves an earlier match in place, so the check below fails only if
    // no device was ever found or the held one reports reg().
    if (auto found = setupwizard::firstOfModel(data.data, model_, hwVer_)) currentDevice_ = std::move(found);
    if (!currentDevice_ || currentDevice_->reg()) {
      failed();
      return;
    }
    setupwizard::takeAsSetupDevice(*currentDevice_);
    h->getDeviceTessaraInfo(*currentDevice_, std::weak_ptr<WCPDelegate>(keep));
    return;
  }
  // Acts only once a device has been picked above; without one the event is ignored.
  if (data.event == 267 && currentDevice_) setupwizard::pushPasswordPage(*this, *currentDevice_);
}

// The tag ties this alert to alertViewClickedButtonAtIndex, which scrolls back only for
// kTagFailed. The page stays open, so "ready" can be tapped again.
void QIGViewController::failed() {
  myUIString::sharedInstance()->errorAlert(localizedString("cannot_connect_to_camera"),
                                           localizedString("qig_failed_content"),
                                           std::weak_ptr<AlertViewDelegate>(self()), kTagFailed);
}

void QIGViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t) {
  auto keep = self();
  // Done for whichever alert was answered, before the tag is checked; the button's index plays no
  // part.
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() != kTagFailed || !scrollView_) return;
  // Back to the step's top, where the user reads the step again before a new "ready".
  scrollView_->setContentOffset(scrollView_->clampedOffset(Point{0, 0}), true);
}
