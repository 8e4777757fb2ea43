/*
 * Shows the menu of one device as a table with up to two sections: feature buttons, three to a
 * row, and the apps the device lists. The device dictionary decides everything, from the local or
 * cloud choice to the keys offered. Each appearance refreshes the name, fixes the row counts and
 * reloads the table; the cells then take their keys from the same dictionary. A tapped button
 * reaches openFeature by its tag, which goes back or pushes another page with the dictionary as
 * argument. While on show the menu is also the camera's delegate, and it uses that role to stop
 * video and audio still arriving.
 */
#include "DeviceMenuViewController.h"

#include <algorithm>

#include "Classes/Core/DeviceWCPInfo.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "DeviceListViewCell.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// A dictionary without the entry counts as offline, which costs a cloud camera its camera keys and
// the upgrade offer.
bool isOnline(const Value& d) {
  return d.contains("online") && platform::stringValue(d, "online") == "1";
}

// Accepts both forms of the entry, an array of strings or one string, and matches by substring:
// "SDCARD" is found in "A,SDCARD,B" as well as in an array holding "SDCARD". A missing key or
// another type gives false.
bool listHas(const Value& d, const char* key, const std::string& item) {
  if (!d.contains(key)) return false;
  const Value& v = d.at(key);
  if (v.is_array()) {
    for (const auto& e : v)
      if (e.is_string() && e.get<std::string>().find(item) != std::string::npos) return true;
    return false;
  }
  return v.is_string() && v.get<std::string>().find(item) != std::string::npos;
}

// A missing or non-array "app" gives an empty list and entries that aren't strings are dropped, so
// callers can count the result without checking again.
std::vector<std::string> apps(const Value& d) {
  std::vector<std::string> out;
  if (!d.contains("app") || !d.at("app").is_array()) return out;
  for (const auto& e : d.at("app"))
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// Rounds up to full rows of three: 0 items need 0 rows, 3 need 1, and 4 need (4 + 2) / 3 = 2.
int64_t rowsFor(size_t count) {
  return static_cast<int64_t>((count + 2) / 3);
}

}  // namespace

namespace {
// A device found on the local network: its MAC in the ":" form and no device number. The cloud
// list's dictionaries carry the ":" form too, so the number decides for them.
bool looksLocal(const Value& d) {
  return platform::stringValue(d, "mac").find(':') != std::string::npos && platform::stringValue(d, "korvono").empty();
}
}  // namespace

DeviceMenuViewController::DeviceMenuViewController(std::string nibName, const Value& device)
    : tessaraDeviceBaseViewController(std::move(nibName), device) {
  // A menu built from an empty dictionary comes out as not local here; setPageArguments decides
  // again once the device is known.
  setIsLocalDevice(looksLocal(dicDevice_));
}

void DeviceMenuViewController::setPageArguments(const Value& arguments) {
  tessaraDeviceBaseViewController::setPageArguments(arguments);
  // The guess from the dictionary applies only when the opener gave no "isLocalDevice" of its own.
  // It has to follow the base call, because it reads the dictionary the arguments bring.
  if (!(arguments.is_object() && arguments.contains("isLocalDevice"))) setIsLocalDevice(looksLocal(dicDevice_));
}

// Local devices are known to the hub by MAC, cloud devices by number. Registering, removing and
// stopping all use this key, so it must not change between viewWillAppear and viewWillDisappear,
// or the registration would be left behind.
std::string DeviceMenuViewController::cameraKey() const {
  return platform::stringValue(dicDevice_, isLocalDevice() ? "mac" : "korvono");
}

// Builds the keys in display order. The front() calls run backwards, since the last one inserted
// ends up first. An online cloud camera with "SDCARD" and current firmware gives _camera, _sdcard,
// _setting, _fwversion, _remove: five keys, two rows. A local camera gets its camera keys without
// an online check, but neither firmware nor removal.
std::vector<std::string> DeviceMenuViewController::createFeatureArray() const {
  std::vector<std::string> keys;
  const std::string group = platform::stringValue(dicDevice_, "group");
  auto front = [&keys](const char* k) { keys.insert(keys.begin(), k); };
  if (group == "ROUTER") front("_router");
  if (group == "NVR") front("_nvr");
  if (group == "CAMERA" && (isLocalDevice() || isOnline(dicDevice_))) {
    front("_setting");
    if (listHas(dicDevice_, "device_feature", "SDCARD") && !listHas(dicDevice_, "device_feature", "LR-M") &&
        !listHas(dicDevice_, "device_feature", "CNVR-A"))
      front("_sdcard");
    front("_camera");
  }
  if (!isLocalDevice()) {
    // The upgrade is offered only to an online device whose "fw_uptodate" is present and not "1";
    // in all other cases the key opens the same page as plain version information.
    const bool offer = dicDevice_.contains("fw_uptodate") && platform::stringValue(dicDevice_, "fw_uptodate") != "1" &&
                       isOnline(dicDevice_);
    keys.emplace_back(offer ? "_fwupgrade" : "_fwversion");
    keys.emplace_back("_remove");
  }
  return keys;
}

// The running app is left out, as its functions already appear as feature buttons. The order of
// the others is kept.
std::vector<std::string> DeviceMenuViewController::createAppArray() const {
  auto list = apps(dicDevice_);
  const std::string own = platform::app::infoString("CFBundleName");
  list.erase(std::remove(list.begin(), list.end(), own), list.end());
  return list;
}

bool DeviceMenuViewController::ownsApps() const {
  const auto list = apps(dicDevice_);
  return std::find(list.begin(), list.end(), platform::app::infoString("CFBundleName")) != list.end();
}

// Feature rows exist only if the device lists the running app. That app is then taken off the app
// count, which can't go below zero because the list holds at least that entry: four apps including
// this one leave 3, so one row.
void DeviceMenuViewController::computeRows() {
  const auto list = apps(dicDevice_);
  const bool own = ownsApps();
  featureRows_ = own ? rowsFor(createFeatureArray().size()) : 0;
  appRows_ = rowsFor(list.size() - (own ? 1 : 0));
}

// Only this app listed gives the feature section alone; only other apps give the app section
// alone. Both appear when the list mixes them, and also when it is empty, then with 0 rows each.
// The row counts come from computeRows, which must have run before.
std::vector<std::pair<std::string, int64_t>> DeviceMenuViewController::sections() const {
  const auto list = apps(dicDevice_);
  const bool own = ownsApps();
  if (own && list.size() == 1) return {{"SEGMENT_TITLE_FEATURE", featureRows_}};
  if (!own && !list.empty()) return {{"SEGMENT_TITLE_MYAPPS", appRows_}};
  return {{"SEGMENT_TITLE_FEATURE", featureRows_}, {"SEGMENT_TITLE_MYAPPS", appRows_}};
}

void DeviceMenuViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  mainTable_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Plain);
  mainTable_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  mainTable_->setBackgroundColor(Color::clear());
  mainTable_->setSeparatorStyle(TableViewSeparatorStyle::None);
  mainTable_->setTestId("menu-table");
  root->addSubview(mainTable_);
  setView(root);
}

void DeviceMenuViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<DeviceMenuViewController>(shared_from_this());
  // The back button's handler holds the page weakly, because the page's own navigation item holds
  // the button and a strong pointer would keep the page alive in a circle.
  std::weak_ptr<DeviceMenuViewController> weak = self;
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        auto s = weak.lock();
        if (auto nav = s ? s->navigationController() : nullptr) nav->popViewControllerAnimated(true);
      }));
  setTitle(platform::localizedString("SETTING_TITLE"));
  mainTable_->setDataSource(self);
  mainTable_->setDelegate(self);
}

// Reads the name from the hub's current device, as it may have been changed on a page opened from
// here. Without a hub nothing changes; without a record the name in the dictionary stays.
void DeviceMenuViewController::refreshName() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  std::optional<std::string> name;
  if (isLocalDevice()) {
    const auto& local = hub->localDevice();
    if (const DeviceWCPInfo* r = local ? local->recordAt(hub->currLocalDeviceIndex()) : nullptr) name = r->name();
  } else {
    const auto& cloud = hub->remoteDevice();
    if (const Value* d = cloud ? cloud->dictionaryAt(hub->currRemoteDeviceIndex()) : nullptr)
      if (d->contains("name") && d->at("name").is_string()) name = d->at("name").get<std::string>();
  }
  // Stored in the dictionary, not just in the title, so that pages pushed later receive the new
  // name too.
  if (name) dicDevice_["name"] = *name;
  if (dicDevice_.contains("name") && dicDevice_.at("name").is_string())
    setTitle(dicDevice_.at("name").get<std::string>());
}

void DeviceMenuViewController::viewWillAppear(bool animated) {
  tessaraDeviceBaseViewController::viewWillAppear(animated);
  refreshName();
  // Must come before reloadData, since the table's row answers are these stored counts.
  computeRows();
  mainTable_->reloadData();
  if (auto hub = TessaraGlobalHandler::sharedInstance()) {
    // Repeated on each appearance because viewWillDisappear takes the registration away.
    hub->camSetDelegate(cameraType(), cameraKey(), std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
    // The pages opened from here (the settings' Wi-Fi row among them) learn from the camera's kept
    // configuration how it is reached, before any answer of the camera arrives. An opener that
    // does not know it (0, the cloud list) leaves a type learnt earlier in place.
    if (connectType() != 0) hub->camSetConfigureInfo(cameraKey(), "connectType", connectType());
  }
  // Lets the first picture and the first sound after each appearance schedule a stop again.
  bStopVideo_ = bStopAudio_ = false;
  shown_ = true;
}

void DeviceMenuViewController::viewWillDisappear(bool animated) {
  shown_ = false;
  // Only the menu's own registration goes: a page that registered for the device since keeps its
  // answers.
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camRemoveDelegate(cameraType(), cameraKey(), this);
  tessaraDeviceBaseViewController::viewWillDisappear(animated);
}

unsigned DeviceMenuViewController::supportedInterfaceOrientations() const {
  return MaskPortrait;
}

void DeviceMenuViewController::stopVideo() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopVideo(cameraType(), cameraKey());
}

void DeviceMenuViewController::stopAudio() {
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->camStopAudio(cameraType(), cameraKey());
}

// The picture itself is ignored; its arrival shows that the stream is still running. The first one
// sets the flag and schedules a single stop, and later ones return at once. The weak pointer lets
// the page go away during the delay, in which case nothing is stopped.
void DeviceMenuViewController::didIPCamVideoImg(const std::string&, const TSIImage&, int64_t, uint64_t, const Value&) {
  if (bStopVideo_ || platform::stringValue(dicDevice_, "group") != "CAMERA") return;
  bStopVideo_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kStopDelaySeconds)),
      [weak] {
        if (auto s = std::static_pointer_cast<DeviceMenuViewController>(weak.lock())) s->stopVideo();
      });
}

// Same scheme as for video, with a flag of its own, so each stream gets its own stop.
void DeviceMenuViewController::didIPCamAudioData(const std::string&, std::span<const uint8_t>,
                                                 platform::media::AudioStreamBasicDescription, const Value&) {
  if (bStopAudio_ || platform::stringValue(dicDevice_, "group") != "CAMERA") return;
  bStopAudio_ = true;
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::RunLoop::main().scheduleAfter(
      std::chrono::duration_cast<platform::RunLoop::Duration>(std::chrono::duration<double>(kStopDelaySeconds)),
      [weak] {
        if (auto s = std::static_pointer_cast<DeviceMenuViewController>(weak.lock())) s->stopAudio();
      });
}

void DeviceMenuViewController::featureButtonClick(Control& sender) {
  openFeature(sender.tag());
}

// Walks the whole view tree below root and adds this page as a further target to each button that
// carries the cell's "featureButtonClicked:" action. The existing target stays in place.
void DeviceMenuViewController::answerOwnButtons(View& root) {
  for (const auto& v : root.subviews()) {
    auto* b = dynamic_cast<Button*>(v.get());
    if (b) {
      const auto& actions = b->targetActions();
      const bool feature = std::any_of(actions.begin(), actions.end(),
                                       [](const auto& ta) { return ta.selector == "featureButtonClicked:"; });
      const bool ours =
          std::any_of(actions.begin(), actions.end(), [this](const auto& ta) { return ta.target == this; });
      // Cells are reused, so a button may already have this page as target; a second one would run
      // openFeature twice for one tap.
      if (feature && !ours) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        b->addTarget(
            this,
            [weak](Control& c) {
              if (auto s = std::static_pointer_cast<DeviceMenuViewController>(weak.lock())) s->featureButtonClick(c);
            },
            TouchUpInside, "featureButtonClick:");
      }
    }
    answerOwnButtons(*v);
  }
}

// The arguments are handed over before the push, so the page knows its device by the time it is
// shown. A page that takes no arguments is pushed as it is.
void DeviceMenuViewController::push(const std::string& pageName, const Value& arguments) {
  auto page = HubPages::make(pageName);
  if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page)) a->setPageArguments(arguments);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// The code is the tag of the tapped button; an unknown one does nothing.
void DeviceMenuViewController::openFeature(int64_t code) {
  switch (code) {
    case kLive:
    case kRouter:
      if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
      return;
    case kSetting:
      push("IPCamSetting", Value{{"nibName", "IPCamSetting"}, {"infoDict", dicDevice_}});
      return;
    case kSDCard:
      push("PlayBackTableViewController", Value{{"nibName", "PlayBackTableViewController"},
                                                {"tessaraDevice", dicDevice_},
                                                {"isLocalDevice", isLocalDevice()}});
      return;
    case kRecorder:
      push("NVRLoginViewController", Value{{"tessaraDevice", dicDevice_}});
      return;
    case kFWUpgrade:
    case kFWVersion:
      // Always false, which fits because createFeatureArray gives firmware keys to cloud devices
      // only.
      push("FirmwareInfoViewController", Value{{"tessaraDevice", dicDevice_}, {"isLocalDevice", false}});
      return;
    case kRemove:
      push("RemoveDeviceViewController", Value{{"tessaraDevice", dicDevice_}});
      return;
    default:
      return;
  }
}

int64_t DeviceMenuViewController::numberOfSectionsInTableView(TableView&) {
  return static_cast<int64_t>(sections().size());
}

// An index outside the current sections answers 0 rows.
int64_t DeviceMenuViewController::numberOfRowsInSection(TableView&, int64_t section) {
  const auto s = sections();
  return section >= 0 && static_cast<size_t>(section) < s.size() ? s[static_cast<size_t>(section)].second : 0;
}

std::optional<std::string> DeviceMenuViewController::titleForHeaderInSection(TableView&, int64_t section) {
  const auto s = sections();
  if (section < 0 || static_cast<size_t>(section) >= s.size()) return std::nullopt;
  return platform::localizedString(s[static_cast<size_t>(section)].first);
}

std::shared_ptr<TableViewCell> DeviceMenuViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(tv.dequeueReusableCellWithIdentifier("CustomTableCell"));
  if (!cell) cell = DeviceListViewCell::loadFromLayout();
  cell->shouldSendGA = true;
  const auto s = sections();
  const bool features =
      static_cast<size_t>(ip.section) < s.size() && s[static_cast<size_t>(ip.section)].first == "SEGMENT_TITLE_FEATURE";
  if (features) {
    const auto keys = createFeatureArray();
    // Row 1 of five keys starts at index 3 and takes keys 3 and 4. The bound on keys.size() keeps
    // a short last row from reading past the end.
    const size_t from = static_cast<size_t>(ip.row) * 3;
    std::vector<std::string> row;
    for (size_t i = from; i < keys.size() && i < from + 3; ++i) row.push_back(keys[i]);
    cell->updateFeatureTableCell(row);
    // Runs after the cell is filled, so that it looks at the buttons as they stand for this row.
    answerOwnButtons(*cell);
  } else {
    // The app cell gets the full list with the row number, unlike the feature cell, which gets
    // only its own three keys.
    cell->updateAppsTableCell(createAppArray(), ip.row);
  }
  cell_ = cell;
  return cell;
}
