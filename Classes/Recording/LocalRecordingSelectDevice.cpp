/*
 * Lists cameras in a table and sends a tapped one on according to the list mode: to a settings
 * page, the volume page or an unpairing request. The mode must be set before the page appears,
 * because it chooses the title, the hub's list, the header text and the footer. A tap passes the
 * status and firmware checks first. Alerts that need a decision return through
 * alertViewClickedButtonAtIndex, which acts on the camera kept in tapped_, and the outcome of
 * unpairing arrives in onRecordingDidReceiveData. The functions at the end create pages by class
 * name for other callers.
 */
#include "LocalRecordingSelectDevice.h"

#include <algorithm>
#include <mutex>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraDevices.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UILabel_AutoHeight.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/myUIString.h"
#include "DuduvEDITabBarController.h"
#include "EventTriggerSettingTableViewController.h"
#include "LocalRecordingStorageSettingVolumeSelectionViewController.h"
#include "LocalRecordingStorageVolumeSelectionViewController.h"
#include "RecordingCamCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;
using platform::Value;

namespace {

// Alert tags. Upgrade and unpair alerts have this page as delegate and are told apart by tag when
// a button is clicked; the other two are shown without a delegate.
constexpr int64_t kTagFailureNotice = 2305, kTagUpgrade = 2311, kTagUnpair = 2375, kTagUpgrading = 2377;

// Replaces the first %@ and leaves later ones alone; a pattern without one comes back unchanged.
// For example, "\n%@" with "text" gives "\ntext".
std::string fillPlaceholder(std::string pattern, const std::string& text) {
  if (auto at = pattern.find("%@"); at != std::string::npos) pattern.replace(at, 2, text);
  return pattern;
}

// Takes the shorter screen side, so the footer keeps the same width in landscape: 1024 by 768 and
// 768 by 1024 both give 768.
double portraitWidth() {
  const Size s = Application::shared().screenSize();
  return std::min(s.width, s.height);
}

// The table must be a direct subview of the page view, because loadView looks for it there by
// type.
std::shared_ptr<View> pageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = std::make_shared<TableView>(v->bounds(), TableViewStyle::Plain);
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setTestId("lr-picker-table");
  v->addSubview(table);
  return v;
}

}  // namespace

void LocalRecordingSelectDevice::registerLayouts() {
  static std::once_flag once;
  // Registration happens once per process however many pickers are loaded. Both idiom names share
  // one builder; the differences between iPad and phone are applied later in code.
  std::call_once(once, [] {
    for (const char* name : {"LocalRecordingSelectDevice", "LocalRecordingSelectDevice_iPad"})
      Layouts::registerLayout(name, [](ViewController*) { return pageView(); });
  });
}

// The layout name is ignored. Call this before the page appears; without it the mode stays kPair.
void LocalRecordingSelectDevice::initWithNibName(const std::string&, int32_t listMode) {
  tableListMode_ = listMode;
}

void LocalRecordingSelectDevice::loadView() {
  registerLayouts();
  auto v = Layouts::load(Layouts::nameForIdiom("LocalRecordingSelectDevice"), this);
  // Falls back to the same view built directly when no layout is found, so the page still has a
  // table.
  if (!v) v = pageView();
  setView(v);
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) tableView_ = t;
}

void LocalRecordingSelectDevice::viewDidLoad() {
  // shared_from_this needs the page to be held by a shared_ptr already. Table and back button get
  // weak references, since the page itself holds the table and a strong reference back would keep
  // both alive.
  auto me = std::static_pointer_cast<LocalRecordingSelectDevice>(shared_from_this());
  if (tableView_) {
    tableView_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
    tableView_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
  }
  std::weak_ptr<LocalRecordingSelectDevice> weak = me;
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock())
          if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
      }));
}

// Just the unpair mode has a title of its own; the other three show the settings title. Reloading
// here also picks up changes made on a page pushed from this one, and the header is measured
// against the table's current width.
void LocalRecordingSelectDevice::viewWillAppear(bool) {
  setTitle(localizedString(tableListMode_ == kUnpair ? "unpair" : "settings"));
  reloadDevices();
  buildHeaderAndFooter();
}

void LocalRecordingSelectDevice::reloadDevices() {
  // Cleared before the hub is asked, so without a hub the table ends up empty instead of showing
  // old rows. Pair mode asks for type 2, the three other modes for type 3.
  deviceList_.clear();
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    for (const auto& d : hub->getCameraByRecordingServiceType(tableListMode_ == kPair ? 2 : 3)) {
      if (!d) continue;
      // New records every time: nothing stays marked from an earlier visit.
      auto copy = std::make_shared<LocalRecordingDevObject>(d->name, d->streamerTessaraNumber, d->recorderTessaraNumber,
                                                            d->module, d->imageURL, d->mac, d->fwNeedUpgrade,
                                                            d->deviceStatus);
      deviceList_.push_back(std::move(copy));
    }
  if (tableView_) tableView_->reloadData();
}

// The records are taken as they are, not copied as in reloadDevices, so marks set on them by the
// caller show and later taps change the caller's objects.
void LocalRecordingSelectDevice::showDevices(std::vector<std::shared_ptr<LocalRecordingDevObject>> list) {
  deviceList_ = std::move(list);
  if (tableView_) tableView_->reloadData();
}

void LocalRecordingSelectDevice::buildHeaderAndFooter() {
  if (!tableView_) return;
  const double width = tableView_->bounds().width();
  const std::string text = localizedString(tableListMode_ == kPair ? "local_recording_pair_model_description"
                                                                   : "local_recording_select_model_description");
  if (isPad()) {
    auto header = UnderlinedTableViewHeader::create(static_cast<float>(width), 177, 5);
    header->setText(text);
    tableView_->setTableHeaderView(header);
  } else {
    // The label is 10 points in from each side and the text is measured at that same width; a
    // different width would wrap differently and cut lines off. A 320 point table gives a 300
    // point label, and a text height of 34 gives a header of 44, with 5 points above and below.
    const Font font = Font::systemFont(14);
    const double h = UILabel_AutoHeight::heightForFont(font, static_cast<float>(width - 20), text);
    auto label = std::make_shared<Label>(Rect{10, 5, width - 20, h});
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setText(text);
    label->setTextColor(Color::darkGray());
    auto header = std::make_shared<View>(Rect{0, 0, width, h + 10});
    header->addSubview(label);
    tableView_->setTableHeaderView(header);
  }
  // The old strip is released first, so footerStrip returns null in the modes without a footer.
  footer_.reset();
  if (tableListMode_ != kPair) {
    tableView_->setTableFooterView(nullptr);
    return;
  }
  const double portrait = portraitWidth();
  // On an iPad with a short side of 768 the strip starts at 192 and is 768 - 384 = 384 wide, which
  // leaves 192 on the right in portrait. On a phone 320 wide it is 300, with 10 on each side.
  const double x = isPad() ? 192 : 10, w = isPad() ? portrait - 384 : portrait - 20;
  auto strip = std::make_shared<View>(Rect{x, 0, w, 44});
  strip->setTestId("lr-cant-find-camera");
  auto link = std::make_shared<Label>(Rect{10, 0, w - 20, 44});
  link->setText(localizedString("cant_find_camera"));
  link->setTextColor(Color::rgba(0, 0.36, 0.6, 1));
  link->setFont(Font::systemFont(isPad() ? 17 : 15));
  strip->addSubview(link);
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->setNumberOfTapsRequired(1);
  tap->setNumberOfTouchesRequired(1);
  tap->setCancelsTouchesInView(false);
  tap->addTarget(this, [](GestureRecognizer&) {
    myUIString::sharedInstance()->errorAlert(localizedString("cant_find_camera"),
                                             localizedString("cant_find_camera_content"), {}, kTagFailureNotice);
  });
  strip->addGestureRecognizer(tap);
  // The strip's inset lies inside a view as wide as the table.
  auto holder = std::make_shared<View>(Rect{0, 0, width, 44});
  holder->addSubview(strip);
  tableView_->setTableFooterView(holder);
  footer_ = strip;
}

int64_t LocalRecordingSelectDevice::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(deviceList_.size());
}

double LocalRecordingSelectDevice::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return isPad() ? 87 : 76;
}

// Cells are reused, so each property set here must be set for every camera, or a row would show
// values of the one before. A row outside the list returns a cell without camera data instead of
// reading past the end.
std::shared_ptr<TableViewCell> LocalRecordingSelectDevice::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<RecordingCamCell>(tv.dequeueReusableCellWithIdentifier("CustomTableCell"));
  if (!cell) cell = RecordingCamCell::loadFromLayout();
  cell->setPadding(isPad() ? 192 : 0);
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(deviceList_.size())) return cell;
  const auto& cam = *deviceList_[static_cast<size_t>(ip.row)];
  cell->setCameraNameText(cam.name);
  cell->setModelNameText(cam.module + "/" + cam.streamerTessaraNumber);
  auto& cover = cell->coverImageView;
  // Both kinds of cover below carry this tag, so whichever one the cell had is removed here and
  // covers do not pile up on reuse.
  if (auto old = cover->viewWithTag(RecordingCamCell::kCoverTag)) old->removeFromSuperview();
  if (!cam.imageURL.empty()) {
    auto async = std::make_shared<AsyncImageView>(cover->bounds());
    async->setTag(RecordingCamCell::kCoverTag);
    cover->addSubview(async);
    async->loadImageFromURL(cam.imageURL, nullptr, true);
  } else {
    // A row without a picture must not keep the picture of the camera its cell showed before.
    auto none = std::make_shared<ImageView>(Image::named("a_d_no_icon"));
    none->setFrame(cover->bounds());
    none->setTag(RecordingCamCell::kCoverTag);
    cover->addSubview(none);
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The first match wins: status 0, then an upgrade in progress, then an upgrade due, else 1. A
  // camera with status 1 that needs an upgrade and is already upgrading therefore shows 3, not 2.
  // didSelectRowAtIndexPath checks in the same order, so icon and tap agree.
  int state = 1;
  if (cam.deviceStatus == 0)
    state = 0;
  else if (hub && hub->isDeviceProgressingWithMac(0, cam.mac))
    state = 3;
  else if (cam.fwNeedUpgrade)
    state = 2;
  cell->setDeviceStatusIcon(state);
  return cell;
}

// Reads the hub's device list, as the picker's own records are built without features. The first
// entry with the number ends the search, and a missing hub, list, entry or feature array gives an
// empty result. Entries of another variant type and features that are not strings are skipped.
std::vector<std::string> LocalRecordingSelectDevice::featuresOf(const std::string& number) const {
  std::vector<std::string> out;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !hub->remoteDevice() || !hub->remoteDevice()->allDevicesArray()) return out;
  for (const auto& e : *hub->remoteDevice()->allDevicesArray()) {
    const Value* d = std::get_if<Value>(&e);
    if (!d || platform::stringValue(*d, "korvono") != number) continue;
    const Value f = d->value("feature", Value::array());
    if (f.is_array())
      for (const auto& x : f)
        if (x.is_string()) out.push_back(x.get<std::string>());
    break;
  }
  return out;
}

// Does nothing when the picker is outside a navigation controller or the page is null.
void LocalRecordingSelectDevice::push(const std::shared_ptr<ViewController>& page) {
  if (auto nav = navigationController(); nav && page) nav->pushViewController(page, true);
}

void LocalRecordingSelectDevice::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(deviceList_.size())) return;
  // Kept past this call because the alert's answer arrives later. The shared pointer holds the
  // record even if reloadDevices replaces the list in the meantime.
  tapped_ = deviceList_[static_cast<size_t>(ip.row)];
  const auto& cam = *tapped_;
  // A camera with status 0 gets no page and no alert in any mode.
  if (cam.deviceStatus == 0) return;
  const auto features = featuresOf(cam.streamerTessaraNumber);
  auto has = [&](const char* f) { return std::find(features.begin(), features.end(), f) != features.end(); };
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto presenter = myUIString::sharedInstance();
  auto me = std::weak_ptr<AlertViewDelegate>(std::static_pointer_cast<LocalRecordingSelectDevice>(shared_from_this()));
  // An upgrade under way answers first, even when the camera also still needs one.
  if (hub && hub->isDeviceProgressingWithMac(0, cam.mac)) {
    presenter->errorAlert("", fillPlaceholder("\n\n%@\n\n", localizedString("INDICATOR_UPGRADING")), {}, kTagUpgrading);
    return;
  }
  // A due upgrade blocks all four modes until it is done, since the return comes before the mode
  // is looked at.
  if (cam.fwNeedUpgrade) {
    std::string message = localizedString("neutral_fw_upgrade_content");
    // The extra line is for cameras with SDCARD and LR but not LR-S: the list SDCARD, LR adds it,
    // while SDCARD, LR, LR-S does not.
    if (has("SDCARD") && has("LR") && !has("LR-S"))
      message += fillPlaceholder("\n%@", localizedString("local_recording_upgrade_content"));
    presenter->errorAlert(localizedString("neutral_fw_upgrade_title"), message, me, kTagUpgrade);
    return;
  }
  if (tableListMode_ == kStoragePolicy) {
    auto page = std::make_shared<LocalRecordingStorageSettingVolumeSelectionViewController>();
    page->setDevObj(tapped_);
    push(page);
    return;
  }
  if (tableListMode_ == kEventTrigger) {
    auto page = EventTriggerSettingTableViewController::init();
    page->setDevObj(tapped_);
    push(page);
    return;
  }
  // The mark toggles, so a second tap on the same record clears it. In pair mode the first marked
  // camera in list order is opened, and with none marked nothing is pushed. Because reloadDevices
  // creates unmarked records, the first tap after an appearance opens the tapped camera.
  tapped_->selected = !tapped_->selected;
  if (tableListMode_ == kPair) {
    for (const auto& d : deviceList_)
      if (d->selected) {
        auto page = std::make_shared<LocalRecordingStorageVolumeSelectionViewController>();
        page->setDevObj(d);
        push(page);
        break;
      }
    tv.reloadData();
    return;
  }
  // The camera is named on two lines inside the warning, for example "Front door" and then
  // "TC-5020/TC000001", so the user can see which one is about to be unpaired.
  const std::string message = localizedString("unpair_text1") + "\n" + cam.name + "\n" + cam.module + "/" +
                              cam.streamerTessaraNumber + "\n" + localizedString("unpair_text2") + "\n" +
                              localizedString("unpair_text3_retrieve_videos");
  presenter->errorAlert(localizedString("warning"), message, me, kTagUnpair);
}

void LocalRecordingSelectDevice::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  alert.dismissWithClickedButtonIndex(index, true);
  // Button 1 confirms; any other index has just closed the alert by now.
  if (index != 1 || !tapped_) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  if (alert.tag() == kTagUpgrade) {
    hub->upgradeDeviceFirmwareWithTessaraNo(tapped_->streamerTessaraNumber, tapped_->mac);
    hub->camSetDelegate(2, tapped_->streamerTessaraNumber, {});
    // The row icon comes from the hub's upgrade state, so the list is read again once the upgrade
    // has been requested.
    reloadDevices();
  } else if (alert.tag() == kTagUnpair) {
    // Unpairing is a configuration with the enable flag off; the camera's number is the one other
    // field set. The row stays in the list until event 256 arrives, so a failed request leaves the
    // list as it was.
    auto config = std::make_shared<LocalRecordingConfig>();
    config->setIsEnable(false);
    config->setStreamerKorvoNo(tapped_->streamerTessaraNumber);
    hub->setRecordingService(
        std::vector<std::shared_ptr<LocalRecordingConfig>>{config}, 1,
        std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<LocalRecordingSelectDevice>(shared_from_this())));
  }
}

void LocalRecordingSelectDevice::onRecordingDidReceiveData(const RecordingResponseData& data) {
  // 256 reloads, so a camera that is no longer paired drops out of the hub's list; 257 reports the
  // failure and leaves the rows alone. Other events are ignored.
  if (data.event == 256) {
    reloadDevices();
  } else if (data.event == 257) {
    myUIString::sharedInstance()->errorAlert(localizedString("failed_title"), localizedString("unpair_fail_content"),
                                             {}, kTagFailureNotice);
  }
}

// ---- openers ----

std::shared_ptr<ViewController> makeLocalRecordingSelectDevice(int32_t listMode) {
  // The factory returns a plain view controller, so the mode is set through the
  // LocalRecordingSelectDevicePage interface. A null page passes through the cast and is returned
  // as null, which callers have to check.
  auto page = HubPages::make("LocalRecordingSelectDevice");
  if (auto* p = dynamic_cast<LocalRecordingSelectDevicePage*>(page.get()))
    p->initWithNibName(Layouts::nameForIdiom("LocalRecordingSelectDevice"), listMode);
  return page;
}

std::shared_ptr<ViewController> makeNoSupportDevicePage() {
  return HubPages::make("NoSupportDeviceViewController");
}

std::shared_ptr<ViewController> makeLocalRecordingTabBar(bool recover) {
  auto tabs = std::dynamic_pointer_cast<DuduvEDITabBarController>(HubPages::make("DuduvEDITabBarController"));
  // Covers both a page that could not be made and one of another class, since the cast gives null
  // for each.
  if (!tabs) return nullptr;
  tabs->setRecordingType(1);
  // The flag is set just for retrieve mode; otherwise the tab bar keeps its default.
  if (recover) tabs->setIsRecover(true);
  return tabs;
}

void pushRecoverTabBar(ViewController& from, const RecordingResponseData& data) {
  // The pointer form of any_cast gives null instead of throwing when the data has another type, so
  // a wrong or empty answer ends in the same alert as an empty list. The cameras themselves are
  // not passed on; the list just decides whether the tab bar opens.
  const auto* list = std::any_cast<std::vector<std::shared_ptr<LocalRecordingDevObject>>>(&data.data);
  if (!list || list->empty()) {
    myUIString::sharedInstance()->errorAlert(localizedString("failed_title"), localizedString("no_retrieve_videos"), {},
                                             kTagFailureNotice);
    return;
  }
  auto tabs = makeLocalRecordingTabBar(true);
  if (auto nav = from.navigationController(); nav && tabs) nav->pushViewController(tabs, true);
}
