/*
 * Finds setup devices by timed Bluetooth scans, lets the user pick one and type its PIN, then
 * unlocks it and opens the Wi-Fi survey. scanTimeout fills devices_ and selectedDevice_; Next
 * stores the PIN in the chosen device and starts a chain of callbacks: connected, service ready,
 * read mode, write mode, read mode again, read information. isSetOPMode_ tells the two mode reads
 * apart. Device callbacks are dropped unless they come from the chosen device. Failures handled
 * here end in alerts, whose tags decide in alertViewClickedButtonAtIndex what happens next.
 */
#include "BLEDevicePinCodeViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Setup/SetupWizard.h"
#include "Classes/Setup/SiteSurveyTableViewController.h"
#include "Classes/UIKit/MyProfileVerifyCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;
using setupwizard::kBLEErrorAuthentication;
using setupwizard::kBLEErrorDisconnected;

namespace {

// The same value as CoreBluetooth's powered-on manager state. bleManagerStateDidChange treats
// every other state as a lost connection.
constexpr int64_t kStatePoweredOn = 5;
const char* const kCellId = "bleDevice";

// Stacks the controls by moving y down after each one, so a changed height shifts everything below
// it. On a phone 320 points wide the margin is 15 and w is 290: the title starts at y 16, the
// table at 52, the PIN title at 198, the field at 226, the picture at 272 and its text at 355.
// loadView finds the controls by the ids given here, so both places must change together.
std::shared_ptr<View> pinCodePageView() {
  const Rect b = Application::shared().screenBounds();
  const bool pad = isPad();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const double margin = pad ? 177 : 15;
  const double w = b.width() - 2 * margin;
  double y = pad ? 40 : 16;
  // Ending 50 points before the right margin leaves a gap of 6 points to the 44-point refresh
  // button.
  auto header = Layouts::add(v, std::make_shared<Label>(Rect{margin, y, w - 50, 30}), "ble-devices-title");
  header->setAutoresizingMask(FlexibleWidth);
  // The button is 14 points taller than the title, so starting 7 points higher centres the two on
  // one line.
  auto refresh = Layouts::add(v, std::make_shared<Button>(Rect{margin + w - 44, y - 7, 44, 44}), "ble-refresh");
  refresh->setImage(Image::named("devicelist_refresh_button_normal"));
  refresh->setAutoresizingMask(FlexibleLeftMargin);
  y += 36;
  const double tableHeight = pad ? 176 : 132;
  auto table = Layouts::add(v, std::make_shared<TableView>(Rect{margin, y, w, tableHeight}, TableViewStyle::Plain),
                            "ble-devices");
  table->setAutoresizingMask(FlexibleWidth);
  table->layer().borderColor = Color::rgba(0.85, 0.85, 0.85);
  table->layer().borderWidth = 1;
  y += tableHeight + (pad ? 24 : 14);
  auto pinTitle = Layouts::add(v, std::make_shared<Label>(Rect{margin, y, w, 24}), "ble-pin-title");
  pinTitle->setAutoresizingMask(FlexibleWidth);
  y += 28;
  auto field = Layouts::add(v, std::make_shared<TextField>(Rect{margin, y, w, 36}), "ble-pin");
  field->setBorderStyle(BorderStyle::RoundedRect);
  field->setAutoresizingMask(FlexibleWidth);
  y += pad ? 56 : 46;
  const double pictureWidth = pad ? 240 : 150, pictureHeight = pad ? 120 : 75;
  auto sticker = Layouts::add(v, std::make_shared<ImageView>(Rect{(b.width() - pictureWidth) / 2, y, pictureWidth, pictureHeight}),
                              "ble-sticker");
  sticker->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
  y += pictureHeight + 8;
  auto stickerText = Layouts::add(v, std::make_shared<Label>(Rect{margin, y, w, pad ? 60.0 : 54.0}), "ble-sticker-text");
  stickerText->setAutoresizingMask(FlexibleWidth);
  return v;
}

}  // namespace

// An empty name picks the layout for the phone or the iPad. The layouts are registered here so
// that they exist by the time loadView asks for one.
BLEDevicePinCodeViewController::BLEDevicePinCodeViewController(std::string nibName)
    : ViewController(nibName.empty() ? Layouts::nameForIdiom(kLayoutName) : std::move(nibName)) {
  registerLayouts();
}

std::shared_ptr<BLEDevicePinCodeViewController> BLEDevicePinCodeViewController::create() {
  return std::make_shared<BLEDevicePinCodeViewController>();
}

// Can be called for each new page: a name that is already registered keeps its layout. Both names
// use the same builder, which checks isPad() itself when it runs.
void BLEDevicePinCodeViewController::registerLayouts() {
  for (std::string name : {std::string(kLayoutName), std::string(kLayoutName) + "_iPad"})
    if (!Layouts::has(name)) Layouts::registerLayout(name, [](ViewController*) { return pinCodePageView(); });
}

// Needs the page to be owned by a shared_ptr already, so it cannot be used in the constructor.
std::shared_ptr<BLEDevicePinCodeViewController> BLEDevicePinCodeViewController::self() {
  return std::static_pointer_cast<BLEDevicePinCodeViewController>(shared_from_this());
}

// Falls back to the built-in view when no layout loads under the page's name. An outlet stays null
// if its id is absent or belongs to another kind of control, which is why the other methods test
// outlets before using them.
void BLEDevicePinCodeViewController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = pinCodePageView();
  setView(v);
  bleDeviceLB_ = std::dynamic_pointer_cast<Label>(Layouts::byId(v, "ble-devices-title"));
  refreshBtn_ = std::dynamic_pointer_cast<Button>(Layouts::byId(v, "ble-refresh"));
  bleDeviceTable_ = std::dynamic_pointer_cast<TableView>(Layouts::byId(v, "ble-devices"));
  pincodeLB_ = std::dynamic_pointer_cast<Label>(Layouts::byId(v, "ble-pin-title"));
  pincodeTF_ = std::dynamic_pointer_cast<TextField>(Layouts::byId(v, "ble-pin"));
  ivImgDescript_ = std::dynamic_pointer_cast<ImageView>(Layouts::byId(v, "ble-sticker"));
  imgDescriptLB_ = std::dynamic_pointer_cast<Label>(Layouts::byId(v, "ble-sticker-text"));
}

void BLEDevicePinCodeViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto keep = self();
  // The button handlers hold the page weakly. A strong pointer would make a cycle, since the page
  // owns the navigation item that owns the handlers.
  std::weak_ptr<BLEDevicePinCodeViewController> weak = keep;
  auto& item = navigationItem();
  item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickBackButton();
  }));
  item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      localizedString("next"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickNextButton();
      }));
  // Next stays off until endEditing sees a PIN; no other method turns it on.
  setNextEnabled(false);
  if (refreshBtn_) {
    refreshBtn_->setEnabled(false);
    refreshBtn_->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->onClickrefreshButton();
        },
        TouchUpInside);
  }
  // Must come before the search at the end of this method, which counts as the first of the
  // series.
  rescanCount_ = 0;
  item.setTitleView(setupwizard::titleView(localizedString("camera_setup"), 16.5));
  if (bleDeviceLB_) {
    bleDeviceLB_->setText(localizedString("BLE_CAMERA_NO"));
    bleDeviceLB_->setFont(Font::boldSystemFont(isPad() ? 17 : 14));
  }
  if (bleDeviceTable_) {
    bleDeviceTable_->setDelegate(std::weak_ptr<TableViewDelegate>(keep));
    bleDeviceTable_->setDataSource(std::weak_ptr<TableViewDataSource>(keep));
  }
  if (pincodeLB_) {
    pincodeLB_->setText(localizedString("BLE_PINCODE_TITLE"));
    pincodeLB_->setFont(Font::boldSystemFont(isPad() ? 17 : 14));
  }
  if (pincodeTF_) {
    pincodeTF_->setDelegate(std::weak_ptr<TextFieldDelegate>(keep));
    pincodeTF_->setKeyboardType(KeyboardType::NumberPad);
    addDoneButton();
  }
  if (imgDescriptLB_) {
    imgDescriptLB_->setText(localizedString("BLE_PINCODE_STICKER_DESC"));
    imgDescriptLB_->setNumberOfLines(0);
    imgDescriptLB_->setTextColor(Color::darkGray());
    imgDescriptLB_->setFont(Font::systemFont(isPad() ? 16 : 13));
  }
  if (ivImgDescript_) ivImgDescript_->setImage(Image::named("ble_pincode_sticker"));
  // The first search starts without a tap. It needs no manager delegate, which is set only in
  // viewWillAppear, because scanTimeout reads the found devices from the manager itself.
  onClickrefreshButton();
}

void BLEDevicePinCodeViewController::addDoneButton() {
  // The number pad has no return key: a bar over it carries Done. It shows while the PIN is typed.
  const double width = view() ? view()->bounds().width() : Application::shared().screenBounds().width();
  keyboardBar_ = std::make_shared<Toolbar>(Rect{0, 0, width, 44});
  keyboardBar_->setAutoresizingMask(FlexibleWidth);
  std::weak_ptr<BLEDevicePinCodeViewController> weak = self();
  // The flexible space pushes Done to the right end. doneItem relies on Done being the second
  // item.
  keyboardBar_->setItems({std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, nullptr),
                          std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, [weak](BarButtonItem&) {
                            if (auto s = weak.lock()) s->endEditing();
                          })});
  keyboardBar_->setHidden(true);
  keyboardBar_->setTestId("ble-pin-keyboard-bar");
  if (view()) view()->addSubview(keyboardBar_);
}

BarButtonItemPtr BLEDevicePinCodeViewController::doneItem() const {
  return keyboardBar_ && keyboardBar_->items().size() > 1 ? keyboardBar_->items()[1] : nullptr;
}

// Any PIN that is not empty turns Next on, even one shorter than kPinLength; whether it is right
// shows only when the device is asked for its mode again after the unlock.
void BLEDevicePinCodeViewController::endEditing() {
  if (pincodeTF_ && !pincodeTF_->text().empty()) setNextEnabled(true);
  if (pincodeTF_) pincodeTF_->resignFirstResponder();
  if (keyboardBar_) keyboardBar_->setHidden(true);
}

void BLEDevicePinCodeViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The manager is shared between pages, so the page registers on every appearance and not just
  // once on load. That way it gets the callbacks back after a page pushed over it is popped.
  DeviceBLEManager::sharedManager()->setDelegate(std::weak_ptr<DeviceBLEManagerDelegate>(self()));
  isSetOPMode_ = false;
  if (auto h = TessaraGlobalHandler::sharedInstance(); h && h->isInSetupFlow())
    myDebug::logMessage("22", myDebug::kLogTypePage);
}

void BLEDevicePinCodeViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  isSetOPMode_ = false;
  DeviceBLEManager::sharedManager()->stopScan();
  // A search still running when the page goes would close a level of the next page's progress
  // display when its timer fired: it ends with the page, and so does its own display.
  if (searchTimer_ && searchTimer_->isValid()) {
    // A valid timer means that scanTimeout has not run, so the progress display is still up and
    // the refresh button still off. Both are undone here because scanTimeout will no longer do it.
    searchTimer_->invalidate();
    hideProgress();
    if (refreshBtn_) refreshBtn_->setEnabled(true);
  }
  searchTimer_.reset();
}

unsigned BLEDevicePinCodeViewController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

void BLEDevicePinCodeViewController::setNextEnabled(bool on) {
  if (auto next = navigationItem().rightBarButtonItem()) next->setEnabled(on);
}

// Takes back one showing of the progress display. The level and view match those passed when it
// was shown by a search or by Next.
void BLEDevicePinCodeViewController::hideProgress() {
  if (auto h = TessaraGlobalHandler::sharedInstance()) h->showProgressHUD(false, 1, std::nullopt, view());
}

void BLEDevicePinCodeViewController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- searching ----

void BLEDevicePinCodeViewController::onClickrefreshButton() {
  // The count goes up even when no search follows. From 0, three calls see 0, 1 and 2 and search;
  // the fourth sees 3 and shows the alert. Only the alert's button 1 or a new load of the view
  // starts a new series.
  const int64_t before = rescanCount_++;
  if (before >= kSearchesPerSeries) {
    alert("BLE_TITLE_SCAN_FAILED", "BLE_NOT_FOUND_CAM", kTagNotFound);
    return;
  }
  // Off until the search ends, so that a second tap cannot start another search and show the
  // progress display twice.
  if (refreshBtn_) refreshBtn_->setEnabled(false);
  DeviceBLEManager::sharedManager()->scanUnregisteredDevices();
  if (searchTimer_) searchTimer_->invalidate();
  std::weak_ptr<BLEDevicePinCodeViewController> weak = self();
  searchTimer_ = platform::Timer::scheduled(
      kSearchSeconds, false,
      [weak](platform::Timer&) {
        if (auto s = weak.lock()) s->scanTimeout();
      },
      self());
  if (auto h = TessaraGlobalHandler::sharedInstance()) h->showProgressHUD(true, 1, std::nullopt, view());
}

// Ends a search: collects the devices of the wanted model, stops the scan and takes down what
// onClickrefreshButton put up.
void BLEDevicePinCodeViewController::scanTimeout() {
  auto keep = self();
  // Cleared first, so that hasPendingSearch turns false and viewWillDisappear does not hide the
  // progress display a second time.
  searchTimer_.reset();
  auto manager = DeviceBLEManager::sharedManager();
  std::vector<std::shared_ptr<TessaraBLEDevice>> found;
  const auto h = TessaraGlobalHandler::sharedInstance();
  // Without a handler or a model the string is empty, and since find of an empty string gives
  // position 0, every discovered device is then listed.
  const std::string model = h ? h->currentSetupDevModel().value_or("") : std::string();
  for (const auto& d : manager->discoveredDevices())
    if (d && d->name().find(model) != std::string::npos) found.push_back(d);
  // The matches are already copied into found, so the result does not depend on what stopping does
  // to the manager's own list.
  manager->stopScan();
  hideProgress();
  // A search that finds no device of the model keeps the list and the choice of the last one.
  if (!found.empty()) showDevices(std::move(found));
  if (refreshBtn_) refreshBtn_->setEnabled(true);
}

void BLEDevicePinCodeViewController::showDevices(std::vector<std::shared_ptr<TessaraBLEDevice>> devices) {
  devices_ = std::move(devices);
  // The first device becomes the chosen one, in step with cellForRowAtIndexPath, which shows the
  // mark on row 0 after the reload. The pointer is weak; devices_ is what keeps the device alive
  // on this page.
  selectedDevice_ = devices_.empty() ? std::weak_ptr<TessaraBLEDevice>() : devices_.front();
  if (bleDeviceTable_) bleDeviceTable_->reloadData();
}

// ---- the device table ----

int64_t BLEDevicePinCodeViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(devices_.size());
}

// Reused cells still carry the name and mark of their former row, so both are set on each call.
// The image and selection style are the same for all rows and are set only on a new cell.
std::shared_ptr<TableViewCell> BLEDevicePinCodeViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                     const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<MyProfileVerifyCell>(tv.dequeueReusableCellWithIdentifier(kCellId));
  if (!cell) {
    cell = MyProfileVerifyCell::loadFromLayout(kCellId);
    if (cell->rightImg()) cell->rightImg()->setImage(Image::named("verified"));
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  }
  const auto row = static_cast<size_t>(ip.row);
  if (row < devices_.size() && cell->titleLabel()) cell->titleLabel()->setText(devices_[row]->name());
  // A fresh list marks its first device, the one the PIN is for.
  if (cell->rightImg()) cell->rightImg()->setHidden(ip.row != 0);
  return cell;
}

// Compares addresses, not names, so two devices with the same name stay distinct. It is false when
// nothing is chosen or the chosen device is gone, which makes the callbacks that use it do
// nothing.
bool BLEDevicePinCodeViewController::isSelected(const TessaraBLEDevice& device) const {
  auto s = selectedDevice_.lock();
  return s && s.get() == &device;
}

void BLEDevicePinCodeViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // A negative row turns into a huge unsigned number and is stopped by the same range check.
  const auto row = static_cast<size_t>(ip.row);
  if (row >= devices_.size()) return;
  // Moves the mark on the existing cells without a reload, which would put it back on row 0. Rows
  // without a cell at the moment are skipped.
  for (size_t r = 0; r < devices_.size(); ++r) {
    auto cell = std::dynamic_pointer_cast<MyProfileVerifyCell>(tv.cellForRowAtIndexPath(IndexPath::forRow(int64_t(r), 0)));
    if (cell && cell->rightImg()) cell->rightImg()->setHidden(r != row);
  }
  // Tapping the device already chosen keeps the PIN typed for it.
  if (isSelected(*devices_[row])) return;
  selectedDevice_ = devices_[row];
  // The PIN typed was for the other device.
  if (pincodeTF_ && !pincodeTF_->text().empty()) {
    pincodeTF_->setText("");
    setNextEnabled(false);
  }
}

// ---- the PIN field ----

void BLEDevicePinCodeViewController::textFieldDidBeginEditing(TextField& field) {
  // A PIN is always typed whole.
  field.setText("");
  if (keyboardBar_) {
    keyboardBar_->setHidden(false);
    if (auto v = view()) v->bringSubviewToFront(keyboardBar_);
  }
}

// Allows an edit only if the text stays within kPinLength. With 5 characters typed, pasting 2
// would give 7 and is refused; replacing 2 of 6 with 2 others gives 6 and is allowed.
bool BLEDevicePinCodeViewController::textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                                                     const std::string& replacement) {
  if (range.location >= kPinLength) return false;
  const size_t length = field.text().size();
  // Limited to the text's length so that the unsigned subtraction below cannot go under zero.
  const size_t replaced = std::min(range.length, length);
  return length + replacement.size() - replaced <= kPinLength;
}

// ---- unlocking ----

void BLEDevicePinCodeViewController::onClickNextButton() {
  auto device = selectedDevice_.lock();
  if (!device) return;
  auto keep = self();
  // Stored in the device because the unlock step reads it from there later, after the connection
  // callbacks.
  device->setPinCode(pincodeTF_ ? pincodeTF_->text() : std::string());
  // A device that stayed connected, as after a wrong PIN, skips connecting and service discovery
  // and goes straight to the mode read.
  if (device->isConnected()) {
    device->getOperationMode();
  } else {
    auto manager = DeviceBLEManager::sharedManager();
    manager->setDelegate(std::weak_ptr<DeviceBLEManagerDelegate>(keep));
    device->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(keep));
    manager->connectDevice(device);
  }
  if (auto h = TessaraGlobalHandler::sharedInstance()) h->showProgressHUD(true, 1, std::nullopt, view());
}

// Second step of the chain: asks for the setup service. didGetServiceInfo then makes the first
// mode read.
void BLEDevicePinCodeViewController::bleManagerDeviceDidConnect(DeviceBLEManager&,
                                                                const std::shared_ptr<TessaraBLEDevice>& device) {
  if (!device || !isSelected(*device)) return;
  device->setDelegate(std::weak_ptr<TessaraBLEDeviceDelegate>(self()));
  device->prepareService(DeviceBLEManager::kSetupServiceUUID, std::nullopt);
}

void BLEDevicePinCodeViewController::didGetServiceInfo(TessaraBLEDevice& device) {
  if (isSelected(device)) device.getOperationMode();
}

void BLEDevicePinCodeViewController::bleDeviceActionSuccess(TessaraBLEDevice& device, int64_t action,
                                                            const Value& resultData) {
  if (!isSelected(device)) return;
  auto keep = self();
  switch (action) {
    case BLE_ACTION_GET_OPERATION_MODE: {
      // Locked on the first read leads to the unlock; locked again after the unlock was written
      // means that the PIN was not accepted. An unlocked device goes on to its information,
      // whether or not it needed a PIN.
      const bool locked = platform::boolValueOf(platform::stringValue(resultData, "M"));
      if (!locked) {
        device.getDeviceInfo();
      } else if (!isSetOPMode_) {
        device.setOperationMode(false, device.pinCode());
      } else {
        pinError();
      }
      return;
    }
    case BLE_ACTION_SET_OPERATION_MODE:
      // A successful write does not prove that the device is open, so the mode is read again; the
      // flag makes that read count as the verdict.
      isSetOPMode_ = true;
      device.getOperationMode();
      return;
    case BLE_ACTION_GET_DEVICE_INFO: {
      hideProgress();
      const std::string f = platform::stringValue(resultData, "F");
      // Only the first character of the version counts: "2.05" gives 2 and ends in the alert,
      // "1.12" gives 1 and goes on. An empty version counts as 0 and goes on too.
      const int64_t generation = f.empty() ? 0 : platform::intValueOf(f.substr(0, 1));
      if (generation > 1) {
        alert("UNSUPPORTED_DEVICE", "fw_gen2_alert", kTagUnsupported);
        return;
      }
      if (auto nav = navigationController())
        nav->pushViewController(SiteSurveyTableViewController::initDeviceBLEinfo(selectedDevice_.lock()), true);
      return;
    }
    default:
      return;
  }
}

void BLEDevicePinCodeViewController::pinError() {
  // The unlock was written and the device stays locked: the next PIN must write it again, or
  // every later Next would only repeat this alert.
  isSetOPMode_ = false;
  alert("BLE_TITLE_PINCODE_ERROR", "BLE_REENTER_PINCODE", 0);
}

// Acts only on a lost connection of the chosen device: it drops the connection and reports it. The
// alert's tag 0 leads to the default branch, which hides the progress display.
void BLEDevicePinCodeViewController::bleDeviceActionFailed(TessaraBLEDevice& device, int64_t, int64_t errorCode,
                                                           const std::optional<platform::ble::Error>&) {
  if (!isSelected(device) || errorCode != kBLEErrorDisconnected) return;
  auto keep = self();
  DeviceBLEManager::sharedManager()->disconnectDevice(selectedDevice_.lock());
  alert("could_not_connect_title", "could_not_connect_device_content", 0);
}

// An authentication error from Bluetooth itself gives the same message as a PIN that left the
// device locked.
void BLEDevicePinCodeViewController::bleDeviceDidFailWithError(TessaraBLEDevice& device,
                                                               const platform::ble::Error& error) {
  if (!isSelected(device) || error.code != kBLEErrorAuthentication) return;
  alert("BLE_TITLE_PINCODE_ERROR", "BLE_REENTER_PINCODE", 0);
}

void BLEDevicePinCodeViewController::bleManagerStateDidChange(DeviceBLEManager&, int64_t state) {
  if (state != kStatePoweredOn) bleDisconnectHandle();
}

void BLEDevicePinCodeViewController::bleManagerDeviceDidDisconnect(DeviceBLEManager&,
                                                                   const std::shared_ptr<TessaraBLEDevice>&) {
  bleDisconnectHandle();
}

void BLEDevicePinCodeViewController::bleManagerDeviceDidFailToConnect(DeviceBLEManager&,
                                                                      const std::shared_ptr<TessaraBLEDevice>&) {
  bleDisconnectHandle();
}

// Shared end for Bluetooth leaving the powered-on state, a disconnection and a failed connection.
// Its tag has no case of its own, so answering the alert just hides the progress display and
// leaves the user on the page.
void BLEDevicePinCodeViewController::bleDisconnectHandle() {
  alert("camera_setup", "connection_failed_retry", kTagConnectionFailed);
}

// ---- alerts ----

void BLEDevicePinCodeViewController::alert(const std::string& titleKey, const std::string& messageKey, int64_t tag) {
  myUIString::sharedInstance()->errorAlert(localizedString(titleKey), localizedString(messageKey),
                                           std::weak_ptr<AlertViewDelegate>(self()), tag);
}

void BLEDevicePinCodeViewController::alertViewClickedButtonAtIndex(AlertView& a, int64_t index) {
  auto keep = self();
  myUIString::sharedInstance()->reSetAlert();
  switch (a.tag()) {
    case kTagNotFound:
      if (index == 1) {
        // Without this the next call would still see a full series and only show the alert again.
        rescanCount_ = 0;
        onClickrefreshButton();
      }
      return;
    case kTagUnsupported: {
      auto manager = DeviceBLEManager::sharedManager();
      // The delegate is removed before disconnecting, so that this intended disconnection does not
      // bring up the connection alert.
      manager->setDelegate({});
      if (auto device = selectedDevice_.lock()) manager->disconnectDevice(device);
      // Button 1 also opens the address from the configuration, if there is one and the system can
      // open it. Setup is left whichever button was pressed.
      if (index == 1) {
        const std::string url =
            platform::stringValue(TessaraGlobalHandler::sharedInstance()->getTessaraConfig(), "ios");
        auto& app = Application::shared();
        if (!url.empty() && app.canOpenURL(url)) app.openURL(url);
      }
      // Through the wizard's way out: the setup flag must not stay on.
      setupwizard::leaveSetup(*this);
      return;
    }
    default:
      hideProgress();
      return;
  }
}

void BLEDevicePinCodeViewController::alertViewDidDismissWithButtonIndex(AlertView&, int64_t) {
  myUIString::sharedInstance()->reSetAlert();
}
