/*
 * Runs the opening page of the setup wizard, from the question through the camera to the install
 * guide. A frame's code goes from the capture session to the parser, and its outcome goes to the
 * delegate, which initWithNibName makes the page itself. A scanned model and one picked from the
 * list then share one route: power-on page, optional WPS offer, and a guide or a choice of
 * methods. Two flags steer the reading: scanning_ tells whether to resume when the page reappears,
 * and parsing_ holds back further codes while one is being dealt with. Callbacks hold the page
 * weakly, so one that arrives after the page is gone does nothing.
 */
#include "QRCodeViewController.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/BLEDevicePinCodeViewController.h"
#include "Classes/Setup/BLETurnOnViewController.h"
#include "Classes/Setup/DeviceModelTableViewController.h"
#include "Classes/Setup/DevicePasswordSettingViewController.h"
#include "Classes/Setup/DevicePowerOnViewController.h"
#include "Classes/Setup/DeviceWirelessSettingViewController.h"
#include "Classes/Setup/GuideConnectWifiViewCtrler.h"
#include "Classes/Setup/InputFormViewController.h"
#include "Classes/Setup/InternetTypeViewController.h"
#include "Classes/Setup/OnlineSetupListViewController.h"
#include "Classes/Setup/QIGViewController.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/Setup/WPSPromotionViewController.h"
#include "Classes/UIKit/MyProfileVerifyCell.h"
#include "Classes/UIKit/SetupViewController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

Color qrAccent() {
  return Color::rgba(0, 0.69, 0.816, 1);
}

std::shared_ptr<Button> answerButton(Rect frame, const char* id) {
  auto b = std::make_shared<Button>(frame);
  b->setBackgroundColor(Color::white());
  b->layer().borderColor = qrAccent();
  b->layer().borderWidth = 1;
  b->layer().cornerRadius = 6;
  // The titles take a darker shade of the accent: the accent itself is too light on white to read.
  b->setTitleColor(Color::rgba(0, 0.42, 0.52, 1));
  b->setTestId(id);
  return b;
}

// The question (picture, message, "yes" and "no") and, over it while reading, the reader.
std::shared_ptr<View> qrCodePageView() {
  const Rect b = Application::shared().screenBounds();
  const bool pad = isPad();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const double side = pad ? 260 : 170;
  const double top = pad ? 110 : 84;
  auto picture =
      Layouts::add(v, std::make_shared<ImageView>(Rect{(b.width() - side) / 2, top, side, side}), "qr-illustration");
  picture->setContentMode(ContentMode::ScaleAspectFit);
  picture->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
  const double margin = pad ? 212 : 20;
  const double textTop = top + side + 20;
  auto message = Layouts::add(
      v, std::make_shared<Label>(Rect{margin, textTop, b.width() - 2 * margin, pad ? 80.0 : 90.0}), "qr-message");
  message->setAutoresizingMask(FlexibleWidth);
  const double bw = pad ? 240 : 130, bh = 44, gap = pad ? 40 : 20;
  const double by = textTop + (pad ? 100 : 100);
  // Centres the pair of buttons. On a phone 320 points wide this is (320 - 260 - 20) / 2 = 20, so
  // "no" starts at 20 and "yes" at 20 + 130 + 20 = 170.
  const double bx = (b.width() - 2 * bw - gap) / 2;
  Layouts::add(v, answerButton(Rect{bx, by, bw, bh}, "qr-no"), "qr-no");
  Layouts::add(v, answerButton(Rect{bx + bw + gap, by, bw, bh}, "qr-yes"), "qr-yes");
  // Added last so that it lies over the question, and hidden until showReader uncovers it. It has
  // to stay the same size as the page, or the question would show around the camera picture.
  auto reader = Layouts::add(v, std::make_shared<View>(Rect{0, 0, b.width(), b.height()}), "qr-reader");
  reader->setBackgroundColor(Color::black());
  reader->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  reader->setHidden(true);
  return v;
}

// Reads a list of strings from the "setup" settings. A missing key or a value that is not an array
// gives an empty list, and entries that are not strings are skipped, so callers need no checks of
// their own.
std::vector<std::string> settingList(const char* key) {
  std::vector<std::string> out;
  const platform::Value& g = platform::settings("setup");
  auto it = g.find(key);
  if (it == g.end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

// Tells whether the list holds exactly this name; case counts. Anything but an array holds no
// names, which lets callers pass the null value they use when there is no global handler.
bool names(const platform::Value& list, const char* name) {
  if (!list.is_array()) return false;
  for (const auto& n : list)
    if (n.is_string() && n.get<std::string>() == name) return true;
  return false;
}

}  // namespace

QRCodeViewController::QRCodeViewController(std::string nibName)
    : ViewController(nibName.empty() ? Layouts::nameForIdiom(kLayoutName) : std::move(nibName)) {
  // Done here so that the layouts are registered before loadView looks one up by name.
  registerLayouts();
}

std::shared_ptr<QRCodeViewController> QRCodeViewController::initWithNibName(const std::string& nibName) {
  auto page = std::make_shared<QRCodeViewController>(nibName);
  // The delegate can be set only after make_shared, because a weak pointer needs an existing
  // owner. A page built through the constructor alone has no delegate, and its outcomes go nowhere
  // until setDelegate is called.
  page->setDelegate(std::weak_ptr<QRCodeDelegate>(page));
  return page;
}

// Needs the page to be owned by a shared_ptr already; shared_from_this throws otherwise, so this
// must not be called from the constructor.
std::shared_ptr<QRCodeViewController> QRCodeViewController::self() {
  return std::static_pointer_cast<QRCodeViewController>(shared_from_this());
}

void QRCodeViewController::registerLayouts() {
  // Both names share one builder, since qrCodePageView itself asks whether it runs on a pad. The
  // test for an existing layout makes repeated calls harmless, and the constructor relies on that.
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return qrCodePageView(); });
}

void QRCodeViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  // A name without a layout falls back to the built-in page rather than leaving the controller
  // with no view.
  if (!v) v = qrCodePageView();
  setView(v);
  // A layout that lacks one of these ids, or has another type of view under it, leaves the pointer
  // null. That is why the outlets are tested before use everywhere below.
  message1_ = std::dynamic_pointer_cast<Label>(Layouts::byId(v, "qr-message"));
  illustration_ = std::dynamic_pointer_cast<ImageView>(Layouts::byId(v, "qr-illustration"));
  buttonNext_ = std::dynamic_pointer_cast<Button>(Layouts::byId(v, "qr-yes"));
  button2_ = std::dynamic_pointer_cast<Button>(Layouts::byId(v, "qr-no"));
  readerView_ = Layouts::byId(v, "qr-reader");
}

void QRCodeViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  captureSession_.reset();
  setTitle(localizedString("qr_setup"));
  // The handlers are held by the page's own buttons, so a strong pointer in them would make the
  // page keep itself alive.
  std::weak_ptr<QRCodeViewController> weak = self();
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  if (buttonNext_) {
    buttonNext_->setTitle(localizedString("yes"));
    buttonNext_->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->clickButtonNext();
        },
        TouchUpInside);
  }
  if (button2_) {
    button2_->setTitle(localizedString("no"));
    button2_->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->clickButton2();
        },
        TouchUpInside);
  }
  if (message1_) {
    message1_->setText(localizedString("find_qr"));
    message1_->setNumberOfLines(0);
    message1_->setTextColor(Color::darkGray());
    message1_->setFont(Font::boldSystemFont(isPad() ? 20 : 15));
    message1_->setTextAlignment(TextAlignment::Center);
  }
  if (illustration_) illustration_->setImage(Image::named("setup_qrcode_temp"));
}

// Writes the page number to the log only while the hub is in its setup flow; opening the page in
// another way leaves no entry.
void QRCodeViewController::log(const char* page) const {
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && h->isInSetupFlow())
    myDebug::logMessage(page, myDebug::kLogTypePage);
}

void QRCodeViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  log("4");
  // A value left over from an earlier scan would make captureOutput drop every new code.
  parsing_ = false;
  // Coming back to an interrupted scan starts the camera again. Otherwise the page is back at its
  // question, and the device chosen earlier is forgotten so that its data cannot mix with the next
  // one.
  if (scanning_) {
    showReader(true);
    startReading();
  } else if (auto h = TessaraGlobalHandler::sharedInstance()) {
    h->clearCurrentSetupDev();
  }
}

void QRCodeViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // The camera rests while another page covers this one; the scanning flag says whether to read
  // again when it comes back.
  if (captureSession_) captureSession_->stopRunning();
  // Only the session and the preview go here. The scan frame and the pad's mask stay in the hidden
  // reader until startReading replaces them.
  captureSession_.reset();
  if (preview_) preview_->removeFromSuperview();
  preview_.reset();
  showReader(false);
}

// A pad shows the page in landscape only and a phone in portrait only; shouldAutorotate agrees by
// letting just the pad turn.
unsigned QRCodeViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool QRCodeViewController::shouldAutorotate() const {
  return isPad();
}

// Shows or hides the reader without touching the camera, so callers pair it with startReading or
// stopReading. Bringing the reader to the front makes it cover the two answer buttons.
void QRCodeViewController::showReader(bool show) {
  if (!readerView_) return;
  readerView_->setHidden(!show);
  if (show) view()->bringSubviewToFront(readerView_);
}

// ---- the question ----

void QRCodeViewController::clickButtonNext() {
  log("5");
  std::weak_ptr<QRCodeViewController> weak = self();
  // The answer can arrive after the user has left the page, hence the weak pointer. A refusal
  // leaves the question on screen, so "no" is still open to the user.
  platform::media::requestVideoAccess([weak](bool granted) {
    auto s = weak.lock();
    if (!s) return;
    if (!granted) {
      myUIString::sharedInstance()->errorAlert({}, localizedString("ALERT_MSG_CANNOT_ACCESS_CAMERA"), {}, kTagPlain);
      return;
    }
    s->beginScanning();
  });
}

// Entered after camera access is granted and again when the user chooses another scan from the
// failure alert. The reader is uncovered first and covered again if the camera does not start.
void QRCodeViewController::beginScanning() {
  showReader(true);
  if (!startReading()) {
    // A phone without a camera would leave an empty reader that never reads: say so and ask again.
    showReader(false);
    scanning_ = false;
    myUIString::sharedInstance()->errorAlert({}, localizedString("ALERT_MSG_CANNOT_ACCESS_CAMERA"), {}, kTagPlain);
    return;
  }
  // Set only once the session runs, so viewWillAppear does not try to resume a scan that failed to
  // start.
  scanning_ = true;
}

void QRCodeViewController::clickButton2() {
  log("6");
  if (auto d = delegate()) d->onQRCodeScanSkipClicked();
}

// The button has two meanings. With the reader open it only closes the reader and returns to the
// question; from the question it reports a cancel, which leaves the setup.
void QRCodeViewController::onClickBackButton() {
  if (readerView_ && !readerView_->isHidden()) {
    stopReading();
    showReader(false);
    return;
  }
  if (auto d = delegate()) d->onQRCodeScanCancelClicked();
}

// ---- reading ----

bool QRCodeViewController::startReading() {
  auto device = platform::media::CaptureDevice::defaultVideoDevice();
  // Fails before anything is changed when there is no camera or no view to show its picture in;
  // beginScanning turns this into an alert.
  if (!device || !readerView_) return false;
  // Starting twice is allowed: the running session is stopped before its pointer is replaced, so
  // two sessions do not feed the page at once.
  if (captureSession_) captureSession_->stopRunning();
  captureSession_ = platform::media::CaptureSession::create(device);
  // The page owns the session and the session owns these handlers, so strong pointers here would
  // form a cycle.
  std::weak_ptr<QRCodeViewController> weak = self();
  captureSession_->setFrameHandler([weak](const std::shared_ptr<const platform::media::RGBImage>& frame) {
    if (auto s = weak.lock()) s->showFrame(frame);
  });
  captureSession_->setMetadataHandler([weak](const std::vector<platform::media::MetadataObject>& objects) {
    if (auto s = weak.lock()) s->captureOutput(objects);
  });
  const Rect bounds = readerView_->bounds();
  // Removes the views of an earlier run, or each new scan would stack another set in the reader.
  // The loop takes addresses because it works on the members themselves, not on copies.
  for (auto* old : {&preview_, &scanMask_, &scanFrame_})
    if (*old) (*old)->removeFromSuperview();
  preview_ = std::make_shared<ImageView>(bounds);
  preview_->setContentMode(ContentMode::ScaleAspectFill);
  preview_->setClipsToBounds(true);
  preview_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  preview_->setTestId("qr-preview");
  // Order matters from here on: later subviews lie on top, so the picture goes in first, then the
  // pad's mask, then the scan frame.
  readerView_->addSubview(preview_);
  if (isPad()) {
    scanMask_ = std::make_shared<ImageView>(bounds);
    scanMask_->setImage(Image::named("qrcode_scan_mask"));
    scanMask_->setTestId("qr-scan-mask");
    readerView_->addSubview(scanMask_);
  }
  const double w = isPad() ? 310 : 240, h = isPad() ? 290 : 204;
  // Centres the frame in the reader. With a phone reader 320 points wide, x is 160 - 240 / 2 = 40,
  // which leaves 40 points free on each side.
  scanFrame_ = std::make_shared<ImageView>(Rect{bounds.midX() - w / 2, bounds.midY() - h / 2, w, h});
  scanFrame_->setImage(Image::named("setup_qrcode_scan"));
  scanFrame_->setTestId("qr-scan-frame");
  readerView_->addSubview(scanFrame_);
  view()->addSubview(readerView_);
  // Started last, when the handlers and the preview are in place for the first frame.
  captureSession_->startRunning();
  return true;
}

// Ends the scan for good: with scanning_ cleared, the next appearance shows the question. Whether
// the reader stays visible is left to the caller; it remains behind the failure alert, while the
// back button hides it. Calling this with nothing running is harmless.
void QRCodeViewController::stopReading() {
  scanning_ = false;
  if (captureSession_) captureSession_->stopRunning();
  captureSession_.reset();
  parsing_ = false;
  if (preview_) preview_->removeFromSuperview();
  preview_.reset();
}

void QRCodeViewController::showFrame(const std::shared_ptr<const platform::media::RGBImage>& frame) {
  // A late frame finds no preview once reading has stopped and is dropped. Frames in another pixel
  // format are skipped, because their bytes would be misread by fromBGRX.
  if (!preview_ || !frame || frame->format() != platform::media::PixelFormat::BGRX) return;
  preview_->setImage(Image::fromBGRX(frame->width(), frame->height(), frame->bytesPerRow(),
                                     std::span<const uint8_t>(frame->data(), frame->byteCount())));
}

// Stops the camera on a later turn of the main loop. captureOutput runs inside the session's own
// metadata handler, and stopReading releases that session, so stopping at once would pull it away
// while its handler is still running. Until the posted block runs, parsing_ stays set and further
// codes are ignored.
void QRCodeViewController::stopAfterCode() {
  std::weak_ptr<QRCodeViewController> weak = self();
  platform::RunLoop::main().post([weak] {
    auto s = weak.lock();
    if (!s) return;
    if (s->captureSession_) s->captureSession_->setConnectionEnabled(false);
    s->stopReading();
  });
}

void QRCodeViewController::captureOutput(const std::vector<platform::media::MetadataObject>& objects) {
  // The camera can see the same code in many frames, so without the flag one sticker would open
  // several pages or alerts. Only the first object of a frame is looked at; if it is not a QR
  // code, the frame is passed over.
  if (parsing_ || objects.empty()) return;
  const auto& first = objects.front();
  if (first.type != platform::media::kMetadataObjectTypeQRCode) return;
  parsing_ = true;
  const auto parsed = QRCodeScanInfo::parse(first.stringValue, settingList("store_link_prefixes"));
  switch (parsed.kind) {
    case QRCodeScanInfo::Kind::Setup:
      // Stored before the delegate is told, so that scanResult() already answers with this code
      // during the call.
      scanResult_ = parsed.info;
      if (auto d = delegate()) d->didQRCodeScanSuccessWithResult(scanResult_);
      stopAfterCode();
      return;
    case QRCodeScanInfo::Kind::StoreLink:
      // The application's own store link is printed beside the setup code; it is not a failed
      // scan, and the reader goes on looking for the setup code.
      parsing_ = false;
      return;
    case QRCodeScanInfo::Kind::Invalid:
      // The tag brings the user's answer back to alertViewClickedButtonAtIndex, which offers the
      // model list or another scan. Reading stops meanwhile, so a second alert cannot pile up on
      // this one.
      myUIString::sharedInstance()->errorAlert(localizedString("POPUP_TITLE_SCAN_FAIL"),
                                               localizedString("POPUP_CONTENT_SCAN_FAIL"),
                                               std::weak_ptr<AlertViewDelegate>(self()), kTagScanFail);
      stopAfterCode();
      return;
  }
}

// ---- outcomes ----

void QRCodeViewController::didQRCodeScanSuccessWithResult(const QRCodeScanInfo& result) {
  auto h = TessaraGlobalHandler::sharedInstance();
  if (!h) return;
  if (h->isSupportedInTessaraLiteByModel(result.modelName)) {
    // The state is filled before checkModel pushes a page, so the pages that follow can read it.
    h->setCurrentSetupDevSSID(result.ssid);
    h->setCurrentSetupDevMac(result.macAddr);
    h->setCurrentSetupDevModel(result.modelName);
    // A device without a PIN has none: the Bluetooth LE road then asks for it.
    h->setCurrentSetupDevPinCode(result.pin.empty() ? std::nullopt : std::optional<std::string>(result.pin));
    checkModel(result.modelName, result.hardwareVer, kSetupQRCode);
    return;
  }
  std::string app = h->getSupportAPPNameByModel(result.modelName).value_or("");
  // The fallback name serves both the address lookup and the message. If no address is found,
  // downloadAppURL_ stays empty and the alert's second button opens nothing.
  if (app.empty()) app = "tessara";
  downloadAppURL_ = h->getAppDownloadURLByAPPName(app).value_or("");
  std::string message = localizedString("diff_app_require");
  const std::string marker = "[name]";
  // The square brackets stay around the name: with app "tessara", "[name]" becomes "[tessara]". A
  // translation without the marker is shown as it is.
  if (auto at = message.find(marker); at != std::string::npos) message.replace(at, marker.size(), "[" + app + "]");
  myUIString::sharedInstance()->errorAlert(localizedString("UNSUPPORTED_DEVICE"), message,
                                           std::weak_ptr<AlertViewDelegate>(self()), kTagUnsupported);
}

// For example, a listed model "M10" with version "B" becomes "M10B1", while version "A" or a model
// not in the list comes back unchanged. Only choices from the model list pass through here.
std::string QRCodeViewController::modelOfChoice(const std::string& model, const std::string& hwVer) {
  if (hwVer != "B") return model;
  for (const auto& m : settingList("b1_models"))
    if (m == model) return model + "B1";
  return model;
}

void QRCodeViewController::onQRCodeScanSkipClicked() {
  auto nav = navigationController();
  if (!nav) return;
  std::weak_ptr<QRCodeViewController> weak = self();
  // The choice is marked as manual, which makes checkModel tell the power-on page that the scan
  // was skipped.
  auto list = DeviceModelTableViewController::initWithDeviceSelectedHandler(
      [weak](const std::string& model, const std::string& hwVer) {
        if (auto s = weak.lock()) s->checkModel(modelOfChoice(model, hwVer), hwVer, kSetupManual);
      });
  nav->pushViewController(list, true);
}

void QRCodeViewController::onQRCodeScanCancelClicked() {
  setupwizard::leaveSetup(*this);
}

// ---- routing ----

void QRCodeViewController::checkModel(const std::string& model, const std::string& hwVer, uint64_t setupType) {
  auto nav = navigationController();
  if (!nav) return;
  auto power = DevicePowerOnViewController::initWithModel(model, hwVer, std::nullopt);
  power->setIsSkipQRCodeScan(setupType == kSetupManual);
  std::weak_ptr<QRCodeViewController> weak = self();
  // The block copies the model, version and setup type because it runs after checkModel has
  // returned. An answer of false goes no further.
  power->setCompletionBlock([weak, model, hwVer, setupType](bool next) {
    auto s = weak.lock();
    if (!s || !next) return;
    auto h = TessaraGlobalHandler::sharedInstance();
    const platform::Value wps = h ? h->getSetupQIGByType(QIGViewController::kWPS, model, hwVer) : platform::Value();
    // Without a global handler the value is null, and a model without WPS guides gives an empty
    // list or none; both go straight to the other methods. The offer page appears only when there
    // is a guide to open.
    if (!wps.is_array() || wps.empty()) {
      s->checkQIGAmountByModel(model, hwVer, setupType);
      return;
    }
    auto promotion =
        WPSPromotionViewController::initWithNibName(Layouts::nameForIdiom(WPSPromotionViewController::kLayoutName),
                                                    model, hwVer, [weak, model, hwVer, setupType](int64_t yes) {
                                                      auto s = weak.lock();
                                                      if (!s) return;
                                                      // A nonzero answer opens the WPS guide, and zero
                                                      // goes on to the other methods as if there had been
                                                      // no offer.
                                                      if (yes)
                                                        s->pushQIGViewByType(QIGViewController::kWPS, model, hwVer);
                                                      else
                                                        s->checkQIGAmountByModel(model, hwVer, setupType);
                                                    });
    if (auto nav = s->navigationController()) nav->pushViewController(promotion, true);
  });
  nav->pushViewController(power, true);
}

void QRCodeViewController::checkQIGAmountByModel(const std::string& model, const std::string& hwVer,
                                                 uint64_t setupType) {
  auto h = TessaraGlobalHandler::sharedInstance();
  const platform::Value list = h ? h->getSupportedQIGByType(setupType, model, hwVer) : platform::Value();
  // Counts the known methods, not the entries of the list. ["wps", "ethernet"] gives 1 and opens
  // the Ethernet guide directly, ["ethernet", "ble"] gives 2 and opens the choice. A count of 0
  // goes to the choice page too.
  int count = 0;
  for (const char* method : {"ethernet", "direct", "plc", "ble"})
    if (names(list, method)) ++count;
  if (count == 1)
    gotoManualQIGSetupByModel(model, hwVer, setupType);
  else
    gotoQIGTypeSelectionPageByModel(model, hwVer, setupType);
}

void QRCodeViewController::gotoManualQIGSetupByModel(const std::string& model, const std::string& hwVer,
                                                     uint64_t setupType) {
  auto h = TessaraGlobalHandler::sharedInstance();
  const platform::Value list = h ? h->getSupportedQIGByType(setupType, model, hwVer) : platform::Value();
  // Zero means that no known method was found, and then nothing opens. checkQIGAmountByModel comes
  // here with a single match; for a longer list the order of the tests decides, with "plc" first
  // and "ble" last.
  uint64_t type = 0;
  if (names(list, "plc"))
    type = QIGViewController::kPowerLine;
  else if (names(list, "direct"))
    type = QIGViewController::kDirect;
  else if (names(list, "ethernet"))
    type = QIGViewController::kEthernet;
  else if (names(list, "ble"))
    type = QIGViewController::kBLE;
  if (type) pushQIGViewByType(type, model, hwVer);
}

void QRCodeViewController::gotoQIGTypeSelectionPageByModel(const std::string& model, const std::string& hwVer,
                                                           uint64_t setupType) {
  auto nav = navigationController();
  if (!nav) return;
  std::weak_ptr<QRCodeViewController> weak = self();
  auto list =
      OnlineSetupListViewController::initWithModel(model, hwVer, setupType, [weak, model, hwVer](uint64_t type) {
        auto s = weak.lock();
        if (!s) return;
        // The Bluetooth LE card answers its own guide type (the list offers it beside the others).
        if (type == QIGViewController::kEthernet || type == QIGViewController::kPowerLine ||
            type == QIGViewController::kDirect || type == QIGViewController::kBLE)
          s->pushQIGViewByType(type, model, hwVer);
      });
  nav->pushViewController(list, true);
}

void QRCodeViewController::pushQIGViewByType(uint64_t type, const std::string& model, const std::string& hwVer) {
  // The guides opened from this page all pass through here, so the Wi-Fi test covers the scanned,
  // manual and WPS routes alike. When it fails, the current page stays, and the user can try again
  // after joining a network.
  if (NetworkUtility::getCurrentNetworkStatus() != ReachableViaWiFi) {
    myUIString::sharedInstance()->errorAlert(localizedString("ALERT_TITLE_WIFI_REQUIRED"),
                                             localizedString("ALERT_MSG_WIFI_REQUIRED"), {}, kTagPlain);
    return;
  }
  auto nav = navigationController();
  if (!nav) return;
  nav->pushViewController(QIGViewController::initWithFinishHandler(nullptr, model, hwVer, 0, type), true);
}

// ---- alerts ----

void QRCodeViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // Holds the page until the end of the call, since resetting the alert or changing the navigation
  // stack could release its last other owner.
  auto keep = self();
  myUIString::sharedInstance()->reSetAlert();
  switch (alert.tag()) {
    case kTagScanFail:
      // The first button goes to the model list through the delegate, exactly as "no" does; any
      // other button scans again.
      if (index == 0) {
        if (auto d = delegate()) d->onQRCodeScanSkipClicked();
        return;
      }
      beginScanning();
      return;
    case kTagUnsupported: {
      // Only the second button opens the address, but either button then returns to this page,
      // removing whatever lies above it.
      if (index == 1 && !downloadAppURL_.empty()) Application::shared().openURL(downloadAppURL_);
      if (auto nav = navigationController()) nav->popToViewController(keep, false);
      return;
    }
    default:
      return;
  }
}

// Only the QR page gets an entry in the page table, with a factory that makes a new page each time
// it is asked. The others just register their layouts, which must happen before one of them is
// loaded by name.
void registerSetupPages() {
  HubPages::registerPage(QRCodeViewController::kLayoutName, [] {
    return QRCodeViewController::initWithNibName(Layouts::nameForIdiom(QRCodeViewController::kLayoutName));
  });
  QRCodeViewController::registerLayouts();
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
  OnlineSetupListViewController::registerLayouts();
  WPSPromotionViewController::registerLayouts();
}
