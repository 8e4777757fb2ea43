/*
 * Lists the cloud cameras with a push switch each and sends changed switches through the hub.
 * getCameraFromRemoteDeviceList fills arCameras_ and arPushNotificationStatus_ in step, so one row
 * index serves both, and each switch carries that index as its tag. onSwitchToggled keeps
 * arModifiedCameras_ up to date, applySettings sends it, and the answer returns through
 * onTessaraAccountDidReceiveData. Tablet and phone differ in when they send and in what follows:
 * the tablet rereads the list, the phone leaves the page.
 */
#include "SettingPushNotificationViewController.h"

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

Color themeColor() {
  return Color::rgba(0, 0.69, 0.816, 1);
}

// A substring test; a value that is not a string never matches.
bool textHas(const Value& v, const std::string& part) {
  return v.is_string() && v.get_ref<const std::string&>().find(part) != std::string::npos;
}

// Compares whole entries, unlike textHas: an entry "MPN2" does not count as "MPN". A missing key
// or a value that is not an array gives false.
bool listHolds(const Value& dict, const char* key, const std::string& item) {
  if (!dict.is_object() || !dict.contains(key) || !dict.at(key).is_array()) return false;
  for (const auto& e : dict.at(key))
    if (e.is_string() && e.get_ref<const std::string&>() == item) return true;
  return false;
}

}  // namespace

// The back button is set here and not in the constructor because it needs the shared_ptr, which
// does not exist while the object is being constructed. A page created without this method lacks
// the button.
std::shared_ptr<SettingPushNotificationViewController> SettingPushNotificationViewController::initWithNibName() {
  auto page = std::make_shared<SettingPushNotificationViewController>();
  account::setSettingsBack(page);
  return page;
}

// A camera with a missing or incomplete service entry counts as off.
bool SettingPushNotificationViewController::cloudState(const Value& camera) {
  if (!camera.is_object() || !camera.contains("tessara_service")) return false;
  const Value& service = camera.at("tessara_service");
  if (!service.is_object() || !service.contains("type") || !service.contains("enabled")) return false;
  const Value& type = service.at("type");
  // An empty identifier has to be ruled out below, since a search for an empty string succeeds in
  // any text and would match each "ios" type.
  const std::string bundleId = platform::app::infoString("CFBundleIdentifier");
  // "enabled" 0 is a switched-off entry, not an entry that is on.
  return textHas(type, "ios") && !bundleId.empty() && textHas(type, bundleId) &&
         platform::boolValue(service.at("enabled"));
}

// All three conditions must hold. Where one fails, cellForRowAtIndexPath dims the row and blocks
// its switch.
bool SettingPushNotificationViewController::isAvailable(const Value& camera) {
  return listHolds(camera, "device_feature", "MPN") && platform::stringValue(camera, "push_enable") == "1" &&
         listHolds(camera, "app", platform::app::infoString("CFBundleName"));
}

// Starts from empty arrays, so pending changes and the count of Back attempts are dropped together
// with the old rows.
void SettingPushNotificationViewController::getCameraFromRemoteDeviceList() {
  arCameras_ = Value::array();
  arPushNotificationStatus_ = Value::array();
  arModifiedCameras_ = Value::array();
  backSends_ = 0;
  auto hub = TessaraGlobalHandler::sharedInstance();
  const auto& list = hub ? hub->remoteDevice() : nullptr;
  for (size_t i = 0; list && i < list->count(); ++i) {
    const Value* d = list->dictionaryAt(static_cast<int64_t>(i));
    // Skipped entries take no row: with a camera, another device and a camera in the hub's list,
    // the cameras become rows 0 and 1. Row numbers are therefore indexes into arCameras_, not into
    // the hub's list.
    if (!d || platform::stringValue(*d, "group") != "CAMERA") continue;
    arCameras_.push_back(*d);
    // Must be pushed together with the camera above, or the switches would show the state of
    // another row.
    arPushNotificationStatus_.push_back(cloudState(*d));
  }
}

void SettingPushNotificationViewController::loadView() {
  tableView_ = account::setTablePageView(*this, TableViewStyle::Plain, "push-table");
}

void SettingPushNotificationViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingPushNotificationViewController>(shared_from_this());
  setTitle(platform::localizedString("SETTING_PUSH_NOTIFICATION"));
  // Read before the data source is set, so the table's first questions already find the rows.
  getCameraFromRemoteDeviceList();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
}

unsigned SettingPushNotificationViewController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

bool SettingPushNotificationViewController::shouldAutorotate() const {
  return account::isPad();
}

int64_t SettingPushNotificationViewController::numberOfSectionsInTableView(TableView& tv) {
  // The hint is added only once there are cameras and no header is present, so a list that was
  // empty at first gets it at a later reload, and further calls do not build it again.
  if (!arCameras_.empty() && !tv.tableHeaderView()) {
    const std::string hint = platform::localizedString("PUSH_NOTIFICATION_SETTING_HINT");
    if (account::isPad()) {
      auto header = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 20);
      header->setText(hint);
      tv.setTableHeaderView(header);
    } else {
      const double w = view()->bounds().width();
      auto header = std::make_shared<View>(Rect{0, 0, w, 64});
      header->setBackgroundColor(Color::clear());
      // Leaves 20 points at either side and 10 above and below: in a page 320 wide the label is
      // 280 wide, and 10 + 44 + 10 makes the header's 64.
      auto label = std::make_shared<Label>(Rect{20, 10, w - 40, 44});
      label->setFont(Font::fontWithName("Arial", 12));
      label->setTextColor(Color::darkGray());
      label->setTextAlignment(TextAlignment::Left);
      label->setLineBreakMode(LineBreakMode::WordWrap);
      label->setNumberOfLines(0);
      label->setText(hint);
      label->setTestId("push-hint");
      header->addSubview(label);
      tv.setTableHeaderView(header);
    }
  }
  return 1;
}

int64_t SettingPushNotificationViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(arCameras_.size());
}

double SettingPushNotificationViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return account::isPad() ? 87 : 76;
}

std::shared_ptr<TableViewCell> SettingPushNotificationViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                            const IndexPath& ip) {
  // A negative row turns into a huge unsigned number, so the one comparison below catches both
  // ends of the range.
  const auto i = static_cast<size_t>(ip.row);
  if (i >= arCameras_.size()) return std::make_shared<TableViewCell>();
  const Value& camera = arCameras_[i];
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(tv.dequeueReusableCellWithIdentifier("CustomTableCell"));
  if (!cell)
    cell = DeviceListViewCell::loadFromLayout(account::isPad() ? "DeviceListViewCell_iPad" : "DeviceListViewCell");
  cell->resetConfiguration();
  cell->setPadding(account::isPad() ? 50 : 0);
  if (cell->primaryLabel) {
    cell->primaryLabel->setText(platform::stringValue(camera, "name"));
    cell->primaryLabel->setAlpha(1);
    cell->primaryLabel->setFrame({89, 19, 190, 19});
  }
  if (cell->detailLabel) {
    cell->detailLabel->setText(platform::stringValue(camera, "model") + "/" + platform::stringValue(camera, "korvono"));
    cell->detailLabel->setAlpha(1);
    cell->detailLabel->setFrame({89, 46, 190, 16});
  }
  if (cell->coverImageView) {
    auto& cover = cell->coverImageView;
    cover->setAlpha(1);
    // A reused cell still carries the picture of its former row; without this the pictures would
    // pile up in the cover.
    if (auto old = cover->viewWithTag(kPictureTag)) old->removeFromSuperview();
    const std::string image = platform::stringValue(camera, "image");
    if (!image.empty()) {
      auto async = std::make_shared<AsyncImageView>(cover->bounds());
      async->setTag(kPictureTag);
      cell->attachView(async, cover);
      async->loadImageFromURL(image, nullptr, true);
    } else {
      auto none = std::make_shared<ImageView>(Rect{0, 0, 60, 60});
      none->setImage(Image::named("a_d_no_icon"));
      none->setTag(kPictureTag);
      cell->attachView(none, cover);
    }
  }
  if (cell->statusIamgeView) cell->statusIamgeView->setHidden(true);

  auto sw = std::make_shared<Switch>();
  sw->setOnTintColor(themeColor());
  // The tag is the only link from the switch back to its camera; onSwitchToggled uses it as the
  // index.
  sw->setTag(static_cast<int64_t>(i));
  // The status is a bool after a read of the cloud list but the text "1" or "0" after a toggle,
  // hence the conversion through boolValue.
  sw->setOn(i < arPushNotificationStatus_.size() && platform::boolValue(arPushNotificationStatus_[i]));
  sw->setEnabled(isPushNotificationEnabled_);
  sw->setTestId("push-switch");
  // The page holds the table, which holds the cells and their switches, so the closure must not
  // hold the page strongly.
  std::weak_ptr<SettingPushNotificationViewController> weak =
      std::static_pointer_cast<SettingPushNotificationViewController>(shared_from_this());
  sw->addTarget(
      this,
      [weak](Control& c) {
        auto s = weak.lock();
        auto* swc = dynamic_cast<Switch*>(&c);
        if (s && swc) s->onSwitchToggled(*swc);
      },
      ValueChanged, "onSwitchToggled:");
  cell->setAccessoryView(sw);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  // Laid out now because the frame of the switch is copied below to place the cover over it.
  cell->layoutIfNeeded();

  // A cell used before for an unavailable camera comes back usable first.
  if (auto cover = cell->viewWithTag(kUnavailableCoverTag)) cover->removeFromSuperview();
  cell->setUserInteractionEnabled(true);
  cell->textLabel()->setEnabled(true);
  if (auto detail = cell->detailTextLabel()) detail->setEnabled(true);
  if (!isAvailable(camera)) {
    // The alpha of these views is put back to 1 near the top of this method, so the dimming does
    // not stay with a reused cell.
    for (const auto& v :
         {std::static_pointer_cast<View>(cell->coverImageView), std::static_pointer_cast<View>(cell->primaryLabel),
          std::static_pointer_cast<View>(cell->detailLabel)})
      if (v) v->setAlpha(0.2);
    auto cover = std::make_shared<View>(sw->frame());
    cover->setBackgroundColor(Color::white());
    cover->setCornerRadius(12);
    cover->setClipsToBounds(true);
    cover->setAlpha(0.7);
    cover->setTag(kUnavailableCoverTag);
    cover->setTestId("push-unavailable");
    // The frame of the switch is relative to its superview, so the cover goes into that same view;
    // the cell itself is the fallback.
    auto parent = sw->superview();
    cell->attachView(cover, parent ? parent : std::static_pointer_cast<View>(cell));
    cell->textLabel()->setEnabled(false);
    if (auto detail = cell->detailTextLabel()) detail->setEnabled(false);
    cell->setUserInteractionEnabled(false);
  }
  cell->setTestId("push-row");
  return cell;
}

// Drops any earlier entry of the camera, then adds one only if the switch differs from the cloud.
// With a cloud state of off, switching on adds {"ios": "1"}; switching off again removes it and
// adds nothing.
void SettingPushNotificationViewController::onSwitchToggled(Switch& sender) {
  const auto i = static_cast<size_t>(sender.tag());
  if (i >= arCameras_.size()) return;
  const Value& camera = arCameras_[i];
  const bool on = sender.isOn();
  // Remembered so that a row scrolled away and back shows the user's choice, not the cloud's
  // state.
  arPushNotificationStatus_[i] = on ? "1" : "0";
  const Value number = camera.contains("korvono") ? camera.at("korvono") : Value();
  for (auto it = arModifiedCameras_.begin(); it != arModifiedCameras_.end(); ++it) {
    if ((*it)["korvono"] == number) {
      // The erase invalidates the iterator, so the loop has to stop here.
      arModifiedCameras_.erase(it);
      break;
    }
  }
  // The change list holds exactly the cameras whose switch differs from their cloud state.
  if (on != cloudState(camera)) arModifiedCameras_.push_back(Value{{"korvono", number}, {"ios", on ? "1" : "0"}});
  // A new change earns a new first attempt and retry through Back.
  backSends_ = 0;
  if (account::isPad() && !arModifiedCameras_.empty()) applySettings();
}

// Splits the change list into two arrays in the same order: numbers[i] names the camera that
// services[i] applies to. The list itself is kept, since a failed request may have to be sent
// again; it is emptied when the answer arrives.
bool SettingPushNotificationViewController::applySettings() {
  Value numbers = Value::array();
  Value services = Value::array();
  for (const auto& entry : arModifiedCameras_) {
    numbers.push_back(entry.value("korvono", Value()));
    services.push_back(Value{{"ios", entry.value("ios", Value())}});
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool sent =
      hub && hub->setDeviceServiceStatus(numbers, services,
                                         std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
  if (!sent) {
    // Without a push token the integrator has nothing to send for this phone.
    const bool token = platform::UserDefaults::standard().hasKey("push_token");
    // Runs before applySettings returns, and on the phone's second Back it can already leave the
    // page.
    requestFailed(platform::localizedString(token ? "ALERT_PUSH_NOTIFICATION_FAILED_TO_SAVE_SETTINGS"
                                                  : "ALERT_PUSH_NOTIFICATION_NO_TOKEN"));
  }
  return sent;
}

void SettingPushNotificationViewController::onClickBackButton() {
  // With nothing changed the page leaves at once. Otherwise it stays until the outcome is known.
  if (arModifiedCameras_.empty()) {
    leave();
    return;
  }
  // Counted before sending, because applySettings can fail at once and requestFailed reads the
  // count.
  ++backSends_;
  applySettings();
}

void SettingPushNotificationViewController::leave() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SettingPushNotificationViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Leaving the tablet's detail pane sends what is pending; with nothing pending there is nothing
  // to do (the menu has already put the next page there).
  if (account::isPad() && !arModifiedCameras_.empty()) applySettings();
}

// Traced on the phone: the first Back sets backSends_ to 1, so a failure shows the alert and the
// page stays; the second sets it to 2, and a failure then clears the list and leaves. The tablet
// keeps its changes.
void SettingPushNotificationViewController::requestFailed(const std::string& message) {
  myUIString::sharedInstance()->errorAlert("", message, {}, kFailureAlertTag);
  // Back already sent the changes twice: the user leaves, the changes are dropped.
  if (!account::isPad() && backSends_ >= 2) {
    arModifiedCameras_ = Value::array();
    backSends_ = 0;
    leave();
  }
}

// Events other than these two are ignored.
void SettingPushNotificationViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  if (data.event == 0x109) {
    if (account::isPad()) {
      // Rereading the hub's list also empties the change list, so leaving the page afterwards does
      // not send the same changes again.
      getCameraFromRemoteDeviceList();
      if (tableView_) tableView_->reloadData();
    } else {
      arModifiedCameras_ = Value::array();
      leave();
    }
  } else if (data.event == 0x10E) {
    // 0x10E is decimal 270, the refusal named in the class's header; its own message goes into the
    // alert.
    requestFailed(data.strMessage);
  }
}
