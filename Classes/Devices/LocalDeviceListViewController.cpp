/*
 * Shows the devices found on the local network and leads a tap on one to its live page, to a
 * password request or to joining an account. The hub holds the list and the current device's MAC;
 * requests go to it with this controller as delegate, and the work continues in the two
 * DidReceiveData methods, which look the device up again through currentRecord(). So a tap must
 * set the current MAC before it starts a request. isJoin_ remembers across those answers whether
 * the tap was on the join button, and decides between joining and live view.
 */
#include "LocalDeviceListViewController.h"

#include <algorithm>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/Utility/DevicePasswordAlertView.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/NSStringEncode.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "DeviceListAddCameraView.h"
#include "DeviceListViewCell.h"
#include "TessaraPasswordViewController.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Marks the picture placed in a cell's cover view, so that it can be found and removed when the
// cell is reused.
constexpr int64_t kPictureTag = 999;
// Animation option: touches reach the views while the animation runs.
constexpr unsigned kAllowUserInteraction = 1u << 1;
// The hub's index when no device is current or a MAC is not in its list; it must be ruled out
// before an index is used as a row.
constexpr int64_t kNoIndex = TessaraGlobalHandler::kNoDeviceIndex;
// The page codes of the tablet page bar this list serves.
constexpr int64_t kPageLive = 0, kPagePlayback = 1, kPageApps = 2, kPageSettings = 3;

std::string text(const std::optional<std::string>& t) {
  return t.value_or("");
}

// An absent list becomes an empty array, so the dictionaries built from it hold an array under the
// key in either case.
Value texts(const std::optional<std::vector<std::string>>& t) {
  Value out = Value::array();
  if (t)
    for (const auto& s : *t) out.push_back(s);
  return out;
}

// An absent and an empty application list count the same. Such a device gets the error icon, and a
// tap on it opens a web page instead of the device.
bool hasApps(const DeviceWCPInfo& record) {
  return record.apps() && !record.apps()->empty();
}

// 6 to 30 printable ASCII characters, no space.
bool isValidDevicePassword(const std::string& password) {
  // The length is counted in bytes. "abc12" fails with 5, "abc 123" fails on the space, and a
  // letter outside ASCII fails because its bytes lie outside the range from '!' to '~'.
  if (password.size() < 6 || password.size() > 30) return false;
  return std::all_of(password.begin(), password.end(), [](char c) { return c >= '!' && c <= '~'; });
}

std::shared_ptr<TessaraGlobalHandler> hub() {
  return TessaraGlobalHandler::sharedInstance();
}

}  // namespace

LocalDeviceListViewController::LocalDeviceListViewController() : DeviceListViewController(true) {}

// The timers and the notification observers are registered outside this object and would outlast
// it. The observers were added under this address, so they must be removed under the same one.
LocalDeviceListViewController::~LocalDeviceListViewController() {
  if (timerDismissHint_) timerDismissHint_->invalidate();
  if (restoreTimer_) restoreTimer_->invalidate();
  addLocalCameraView_.reset();
  NotificationCenterHandler::sharedInstance().removeObserver(this);
}

std::shared_ptr<LocalDeviceListViewController> LocalDeviceListViewController::create() {
  return std::make_shared<LocalDeviceListViewController>();
}

// Needs an object already owned by a shared pointer, so it cannot be used in the constructor or
// destructor; create() provides that ownership.
std::shared_ptr<LocalDeviceListViewController> LocalDeviceListViewController::self() {
  return std::static_pointer_cast<LocalDeviceListViewController>(shared_from_this());
}

// Asks the hub only while no list is held. Afterwards the held pointer is used until
// updateDeviceList() or answer 0x100 takes the hub's list again, so the rows stay the same between
// reloads. The result can be null before the first scan has answered.
std::shared_ptr<tessaraDevices> LocalDeviceListViewController::devices() {
  if (!devicesArray_) devicesArray_ = hub()->localDevice();
  return devicesArray_;
}

const DeviceWCPInfo* LocalDeviceListViewController::recordAt(int64_t index) {
  auto list = devices();
  return list ? list->recordAt(index) : nullptr;
}

// Reads the hub's own list, not the one held for the table, and returns a copy that stays usable
// when a scan replaces the list. Answer handlers get nothing when no device is current any more,
// and then stop.
std::optional<DeviceWCPInfo> LocalDeviceListViewController::currentRecord() {
  auto h = hub();
  const int32_t index = h->currLocalDeviceIndex();
  if (index == kNoIndex || !h->localDevice()) return std::nullopt;
  if (const auto* r = h->localDevice()->recordAt(index)) return *r;
  return std::nullopt;
}

// ---- lifecycle ----

void LocalDeviceListViewController::viewDidLoad() {
  isLocal_ = true;
  backFromInstruction_ = showHintCell_ = isJoin_ = false;
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  // Made before the base loads its view, so the panel exists if the table asks for its row count
  // during loading. This controller owns the panel, hence the weak pointer in its handler.
  addLocalCameraView_ = AddLocalCameraView::initWithOnAddCameraClickHandler([weak] {
    if (auto s = weak.lock()) s->onAddCameraClick(kFromLocalList);
  });
  devicesArray_ = hub()->localDevice();
  DeviceListViewController::viewDidLoad();
  // On phones the panel lies over the table with the same frame. It starts hidden;
  // numberOfRowsInSection() shows it when the list turns out to be empty.
  if (!isPad() && addLocalCameraView_ && listtableView_) {
    addLocalCameraView_->setFrame(listtableView_->frame());
    addLocalCameraView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    addLocalCameraView_->setHidden(true);
    view()->addSubview(addLocalCameraView_);
  }
  onClickedRefreshButton(nullptr);
  auto& center = NotificationCenterHandler::sharedInstance();
  center.addObserver(this, kUpdateDeviceListNotification, nullptr, [weak](const platform::Notification&) {
    if (auto s = weak.lock()) s->updateDeviceList();
  });
  center.addObserver(this, kEnteringSetupNotification, nullptr, [weak](const platform::Notification&) {
    if (auto s = weak.lock()) s->cancelRefresh();
  });
  myGoogleAnalyticsWrapper::sendEvent("Device_List", "Enter_Device_List", "Enter_Device_List", 1);
  if (!hub()->isSignIn())
    myGoogleAnalyticsWrapper::sendEvent("Local_Mode", "Unsigned_Local_Users", "Unsigned_Local_Users", 1);
}

void LocalDeviceListViewController::viewWillAppear(bool animated) {
  DeviceListViewController::viewWillAppear(animated);
  if (auto owner = vcForNavBarSettings()) owner->setTitle(platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW"));
  if (isListRefreshPending) {
    // Cleared before the scan starts, so one pending request gives one scan and not another at the
    // next appearance.
    isListRefreshPending = false;
    onClickedRefreshButton(nullptr);
  }
  // The base made a new refresh button: it follows the scan state.
  setRefreshButtonEnabled(!runRefresh_);
}

void LocalDeviceListViewController::viewDidAppear(bool animated) {
  DeviceListViewController::viewDidAppear(animated);
  setRefreshButtonEnabled(!runRefresh_);
}

// The button sits on the navigation item of whichever controller vcForNavBarSettings() names,
// which need not be this one. Without an owner or a button nothing happens.
void LocalDeviceListViewController::setRefreshButtonEnabled(bool enabled) {
  auto owner = vcForNavBarSettings();
  if (!owner) return;
  if (auto refresh = owner->navigationItem().rightBarButtonItem()) refresh->setEnabled(enabled);
}

// The table's own interaction flag is the only record of whether taps are accepted; acceptsTaps()
// reads it back, and answers no while there is no table.
void LocalDeviceListViewController::setTapsAccepted(bool accepted) {
  if (listtableView_) listtableView_->setUserInteractionEnabled(accepted);
}

bool LocalDeviceListViewController::acceptsTaps() const {
  return listtableView_ && listtableView_->isUserInteractionEnabled();
}

// ---- refresh ----

void LocalDeviceListViewController::onClickedRefreshButton(Control*) {
  // A scan blocks two things that are released separately: table taps come back with answer 0x100,
  // the refresh button with the restore timer. cancelRefresh() releases both at once.
  auto h = hub();
  runRefresh_ = true;
  if (isPad()) {
    // On tablets the selection survives a refresh only while the hub still wants the device
    // selected again; the detail column goes back to its root in both cases.
    if (!h->isNeedReSelect()) clearSelection();
    if (auto content = contentController()) content->popToRootVC();
  }
  setRefreshButtonEnabled(false);
  setTapsAccepted(false);
  // The current device is dropped before the scan, so an index from the old list is not carried
  // over into the new one.
  h->setCurrLocalDeviceMac(std::nullopt);
  h->scanWCPDeviceByTimeInterval(kScanSeconds, true, 0, std::weak_ptr<WCPDelegate>(self()));
  auto list = devices();
  // While a scan runs the panel does not claim that there is no device; restoreRefreshButton()
  // brings that state back if the list is still empty then.
  if ((!list || list->count() == 0 || h->getSetupDeviceInfo()) && addLocalCameraView_)
    addLocalCameraView_->updateToNoDevice(false);
  // One restore per scan: an earlier scan's restore must not end a later scan.
  if (restoreTimer_) restoreTimer_->invalidate();
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  restoreTimer_ = platform::Timer::scheduled(
      kRefreshRestoreSeconds, false,
      [weak](platform::Timer&) {
        if (auto s = weak.lock()) s->restoreRefreshButton();
      },
      weak);
}

// Runs kRefreshRestoreSeconds after the scan began, whether or not an answer came. Clearing
// runRefresh_ matters as much as enabling the button, since viewWillAppear() sets a newly made
// button from that flag.
void LocalDeviceListViewController::restoreRefreshButton() {
  restoreTimer_.reset();
  auto list = devices();
  if ((!list || list->count() == 0) && addLocalCameraView_) addLocalCameraView_->updateToNoDevice(true);
  setRefreshButtonEnabled(true);
  runRefresh_ = false;
}

// Called when setup is entered during a scan. The restore timer is left running, and it is what
// clears runRefresh_ later.
void LocalDeviceListViewController::cancelRefresh() {
  setRefreshButtonEnabled(true);
  if (listtableView_) listtableView_->reloadData();
  setTapsAccepted(true);
}

// The selected row is read before the reload and selected again afterwards if it still exists. It
// is kept by position, not by device: with three devices there are four rows, and if the new list
// has one device, leaving two rows, a selection on row 3 is dropped.
void LocalDeviceListViewController::updateDeviceList() {
  const auto selected = listtableView_ ? listtableView_->indexPathForSelectedRow() : std::nullopt;
  devicesArray_ = hub()->localDevice();
  if (!listtableView_) return;
  listtableView_->reloadData();
  if (selected && selected->row < listtableView_->numberOfRowsInSection(0))
    listtableView_->selectRowAtIndexPath(selected, true, TableViewScrollPosition::None);
}

void LocalDeviceListViewController::reloadData(const std::shared_ptr<tessaraDevices>& list) {
  DeviceListViewController::reloadData(list);
  doneLoadingTableViewData();
}

// Tablets show the current device as selected beside its detail page. The row comes from the hub's
// current MAC, so the mark follows the device when a scan changes the order. An index beyond the
// table's rows is ignored.
void LocalDeviceListViewController::doneLoadingTableViewData() {
  if (!isPad() || !listtableView_) return;
  const int32_t index = hub()->currLocalDeviceIndex();
  if (index == kNoIndex || index >= listtableView_->numberOfRowsInSection(0)) return;
  listtableView_->selectRowAtIndexPath(IndexPath::forRow(index, 0), false, TableViewScrollPosition::None);
}

// Finds the row by comparing the filtered form of the record's MAC with the status, so the status
// must carry the filtered form. Only the first match is updated. When the table gives no cell for
// that row, nothing is drawn now; the progress appears when the cell is next built.
void LocalDeviceListViewController::updateTableViewCellWithFWUpgradeStatus(const FWUpgradeStatus& status) {
  auto list = devices();
  if (!list || !listtableView_) return;
  for (int64_t i = 0; i < static_cast<int64_t>(list->count()); ++i) {
    const auto* r = list->recordAt(i);
    if (!r || !r->mac() || nsstring::filteredMAC(*r->mac()) != status.mac()) continue;
    if (auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(listtableView_->cellForRowAtIndexPath({0, i})))
      cell->updateWithFWUpgradeStatus(status);
    return;
  }
}

// ---- table ----

int64_t LocalDeviceListViewController::numberOfRowsInSection(TableView& tv, int64_t) {
  // Counting rows also sets scrolling and the empty panel, so a reload is enough to bring both in
  // line with the list. The Wi-Fi prompt is renewed here too, and shows unless the network status
  // is 1.
  if (addLocalCameraView_) addLocalCameraView_->showSwitchToWifiPrompt(NetworkUtility::getCurrentNetworkStatus() != 1);
  auto list = devices();
  const int64_t n = list ? static_cast<int64_t>(list->count()) : 0;
  if (n > 0) {
    tv.setScrollEnabled(true);
    if (!isPad() && addLocalCameraView_) addLocalCameraView_->setHidden(true);
    // One row more than there are devices: with two devices, rows 0 and 1 show them and row 2 is
    // the add-camera row.
    return n + 1;
  }
  // Tablets keep the add-camera row even before the hub holds a list of its own (no scan has
  // answered yet): the list's hint points at it and it is the way into the setup wizard.
  if (isPad()) return 1;
  // Phones have no add-camera row when the list is empty. The panel takes its place and is brought
  // to the front, since the table would otherwise cover it.
  tv.setScrollEnabled(false);
  if (addLocalCameraView_) {
    addLocalCameraView_->setHidden(false);
    if (auto parent = addLocalCameraView_->superview()) parent->bringSubviewToFront(addLocalCameraView_);
  }
  return 0;
}

std::shared_ptr<TableViewCell> LocalDeviceListViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                    const IndexPath& ip) {
  auto list = devices();
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(
      tv.dequeueReusableCellWithIdentifier(DeviceListViewCell::kReuseIdentifier));
  if (!cell) cell = DeviceListViewCell::loadFromLayout();
  // Whatever an earlier row put into a reused cell goes first.
  cell->resetConfiguration();
  // The join button copies this tag and onJoinClick() uses it as the index into the list, so it
  // must be set before the status icon is drawn.
  cell->setTag(ip.row);
  // Hidden for the add-camera row, which returns early; device rows show it again further down.
  if (cell->statusIamgeView) cell->statusIamgeView->setHidden(true);
  const int64_t n = list ? static_cast<int64_t>(list->count()) : 0;
  // Covers the add-camera row and also a missing list, so the record lookup below runs only for
  // rows that have a device.
  if (ip.row >= n) {
    auto add = DeviceListAddCameraView::create();
    if (add->lbPrompt()) add->lbPrompt()->setText(platform::localizedString("PROMPT_ADD_CAMERAS"));
    add->setFrame(cell->contentView()->bounds());
    add->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    add->setTestId("add-camera-row");
    cell->attachView(add, cell->contentView());
    if (cell->primaryLabel) cell->primaryLabel->setText("");
    if (cell->detailLabel) cell->detailLabel->setText("");
    if (cell->coverImageView) cell->coverImageView->setImage(nullptr);
    return cell;
  }
  const DeviceWCPInfo record = *list->recordAt(ip.row);
  if (cell->primaryLabel) cell->primaryLabel->setText(text(record.name()));
  if (cell->detailLabel) cell->detailLabel->setText(text(record.model()));
  auto h = hub();
  const std::string mac = text(record.mac());
  std::string source = text(record.image());
  // A snapshot on disk wins over the record's picture address. The loader then gets the filtered
  // MAC as its source instead of an address.
  if (!mac.empty() && h->isDeviceSnapshotInDisk(nsstring::filteredMAC(mac), false)) source = nsstring::filteredMAC(mac);
  if (auto picture = cell->coverImageView) {
    const Rect frame{{0, 0}, picture->frame().size};
    // A picture left from an earlier row goes first, or pictures would pile up in a reused cell.
    if (auto old = picture->viewWithTag(kPictureTag)) old->removeFromSuperview();
    if (!source.empty()) {
      auto loader = std::make_shared<AsyncImageView>(frame);
      loader->setTag(kPictureTag);
      cell->attachView(loader, picture);
      loader->loadImageFromURL(source, std::make_shared<ImageView>(Image::named("a_d_no_icon")), true);
    } else {
      auto plain = std::make_shared<ImageView>(frame);
      plain->setImage(Image::named("a_d_no_icon"));
      plain->setTag(kPictureTag);
      cell->attachView(plain, picture);
    }
  }
  if (cell->statusIamgeView) cell->statusIamgeView->setHidden(false);
  setTableViewCellStatusIcon(*cell, record);
  return cell;
}

// True as soon as the hub reports one of the progress kinds 0, 1 or 2 for the device. A row in
// progress shows its progress instead of an icon, and a tap on it only brings up a message.
bool LocalDeviceListViewController::isInProgress(const DeviceWCPInfo& record) const {
  auto h = hub();
  const std::string mac = text(record.mac());
  for (int64_t kind : {0, 1, 2})
    if (h->isDeviceProgressingWithMac(kind, mac)) return true;
  return false;
}

// The dictionary form that the hub and the live pages take. Absent fields become empty text or
// empty arrays, so the keys are present in every case; openLivePage() adds the application name
// and the group.
Value LocalDeviceListViewController::deviceDictionary(const DeviceWCPInfo& record) {
  return Value{{"name", text(record.name())},
               {"mac", text(record.mac())},
               {"model", text(record.model())},
               {"feature", texts(record.feature())},
               {"device_feature", texts(record.deviceFeature())},
               {"image", text(record.image())}};
}

// The order of the tests decides what wins: progress, then missing applications, then
// registration, then a password. A device with applications and a password but no registration
// gets the join button; the same device without applications gets the error icon.
void LocalDeviceListViewController::setTableViewCellStatusIcon(DeviceListViewCell& cell, const DeviceWCPInfo& record) {
  auto h = hub();
  // Only a new device that has no password and is not registered is highlighted. The highlight
  // does not replace the icon, so the tests below still run.
  if (record.isNew() && !record.hasPW() && !record.reg()) setTableViewCellHighlight(cell, text(record.mac()));
  if (isInProgress(record)) {
    cell.updateWithFWUpgradeStatus(h->getFWUpgradeStatusWithDevice(deviceDictionary(record)));
    if (cell.statusIamgeView) cell.statusIamgeView->setImage(nullptr);
    return;
  }
  auto icon = cell.statusIamgeView;
  auto setIcon = [&](const char* name) {
    if (!icon) return;
    icon->setImage(Image::named(name));
    icon->setTestId(name);
  };
  if (!hasApps(record)) {
    setIcon("devices_error_icon");
  } else if (record.reg()) {
    setIcon(h->isSignIn() && h->isDeviceBindedToCurrentSignInAccount(record) ? "online_camera_signin"
                                                                             : "online_camera_not_signin");
  } else if (record.hasPW()) {
    // The icon is emptied but stays in place, because its frame positions the button. An icon at
    // 280, 30 puts the button at 270, 20.
    if (icon) {
      icon->setImage(nullptr);
      icon->setTestId("");
    }
    Rect frame = icon ? icon->frame() : Rect{};
    auto join = std::make_shared<Button>(
        Rect{frame.origin.x - 10, frame.origin.y - 10, kJoinButtonSide, kJoinButtonSide}, ButtonType::Custom);
    join->setImage(Image::named("join_no_registered_btn_normal"), StateNormal);
    join->setImage(Image::named("join_no_registered_btn_focus"), StateHighlighted);
    join->setContentMode(ContentMode::Center);
    // Links the button to its row; onJoinClick() gets no other hint of the device.
    join->setTag(cell.tag());
    join->setTestId("join-button");
    std::weak_ptr<LocalDeviceListViewController> weak = self();
    join->addTarget(
        this,
        [weak](Control& sender) {
          if (auto s = weak.lock()) s->onJoinClick(sender);
        },
        TouchUpInside, "onJoinClick:");
    // The button's frame was worked out from the icon's, so it must go into the icon's own parent
    // to share its coordinates. Without an icon it goes into the content view.
    cell.attachView(join, icon ? icon->superview() : cell.contentView());
  } else {
    setIcon("new_device");
  }
}

// Colours the row, lets it fade and then tells the hub that the device has been seen. Marking it
// at the end of the animation keeps it new until the highlight has run.
void LocalDeviceListViewController::setTableViewCellHighlight(DeviceListViewCell& cell, const std::string& mac) {
  auto highlight = cell.highlightBackgroundView;
  if (!highlight) return;
  highlight->setBackgroundColor(Color::rgba(1, 1, 204 / 255.0));
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  View::animate(
      kHighlightFadeSeconds, kHighlightHoldSeconds, kAllowUserInteraction,
      [highlight] { highlight->setBackgroundColor(Color::clear()); },
      [weak, mac](bool) {
        auto s = weak.lock();
        if (!s) return;
        // The cell may show another device by now: the row comes from the MAC.
        auto h = hub();
        const int32_t index = h->findLocalDeviceIndex(mac);
        if (index == kNoIndex || !h->localDevice()) return;
        const auto* record = h->localDevice()->recordAt(index);
        if (!record) return;
        h->setDeviceDiscovered(*record);
        // Read again after the hub was told, because the status drawing starts a highlight for a
        // record that is still new. Using the old copy would start the fade over and over.
        const auto* seen = h->localDevice()->recordAt(index);
        if (!s->listtableView_ || !seen) return;
        if (auto c =
                std::dynamic_pointer_cast<DeviceListViewCell>(s->listtableView_->cellForRowAtIndexPath({0, index})))
          s->setTableViewCellStatusIcon(*c, *seen);
      });
}

// ---- taps ----

void LocalDeviceListViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto h = hub();
  // Read before the current MAC changes below; it tells a second tap on the same device from a tap
  // on another.
  const int32_t prev = h->currLocalDeviceIndex();
  const int64_t idx = ip.row;
  if (!isPad()) tv.deselectRowAtIndexPath(ip, true);
  auto list = devices();
  const int64_t n = list ? static_cast<int64_t>(list->count()) : 0;
  // Without devices the only possible row is the add-camera row, so row 0 leads to the wizard.
  if (n == 0) {
    if (idx == 0) {
      tv.deselectRowAtIndexPath(ip, false);
      h->setReSelectDone();
      onAddCameraClick(kFromLocalList);
    } else {
      h->setReSelectDone();
    }
    return;
  }
  if (isPad()) {
    // On tablets the device's page is already beside the list, so a second tap on it does nothing.
    // It goes through when the user came back from the multi view, when a join was under way, or
    // when the hub wants the device selected again.
    if (idx == prev && !isBackFromMulti_ && !isJoin_ && !h->isNeedReSelect()) {
      isJoin_ = false;
      return;
    }
    // Another device's pages may still be in the detail column; they are removed before the new
    // device's page is put there.
    if (prev != kNoIndex) {
      clearSelection();
      if (auto content = contentController()) content->popToRootVC();
    }
  }
  // A tap on the row asks for the live view. A join left unfinished earlier must not turn the next
  // correct password into a binding.
  isJoin_ = false;
  h->readyToModify();
  if (idx >= n) {
    tv.deselectRowAtIndexPath(ip, false);
    h->setReSelectDone();
    onAddCameraClick(kFromLocalList);
    return;
  }
  const DeviceWCPInfo record = *list->recordAt(idx);
  if (isInProgress(record)) {
    // Shown without a delegate, so closing the message does not reach
    // alertViewClickedButtonAtIndex() and has no further effect.
    simpleAlert("", "\n\n" + platform::localizedString("INDICATOR_UPGRADING") + "\n\n", kTagUpgrading, false);
    h->setReSelectDone();
    return;
  }
  if (!hasApps(record)) {
    openComingSoonPage();
    return;
  }
  // Must come before the requests below, because their answers carry no record and find the device
  // through currentRecord().
  h->setCurrLocalDeviceMac(record.mac());
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  // Only result 1 from the password page goes on to the live view; other results do nothing here.
  // The record is copied into the handler, as the list may have changed by then.
  auto passwordPageThenLive = [weak, record](uint64_t result) {
    auto s = weak.lock();
    if (!s) return;
    if (result == 1) s->prepareLiveView(record);
  };
  // A registered device bound to the signed-in account needs no password. Otherwise a saved
  // password is checked first, and without one it is asked for: in the detail column on tablets,
  // in an alert on phones.
  if (record.reg()) {
    if (h->isSignIn() && h->isDeviceBindedToCurrentSignInAccount(record)) {
      prepareLiveView(record);
    } else if (h->isDevicePasswordSaved(record)) {
      h->checkDevicePasswordCorrect(record, std::weak_ptr<WCPDelegate>(self()));
    } else if (isPad()) {
      pushPasswordPage(TessaraPasswordViewController::kLayoutView, record, passwordPageThenLive);
    } else {
      showDevPasswordAlertView(record);
    }
  } else if (!record.hasPW()) {
    // The device has no password yet, so none is asked for and the hub reads the device's
    // information instead.
    h->getDeviceTessaraInfo(record, std::weak_ptr<WCPDelegate>(self()));
  } else if (h->isNeedReSelect() || h->isDevicePasswordSaved(record)) {
    prepareLiveView(record);
  } else if (isPad()) {
    // The same device can reach this point after the multi view or an unfinished join. It was open
    // before, so the password is not asked for again.
    if (idx == prev) {
      prepareLiveView(record);
    } else {
      pushPasswordPage(TessaraPasswordViewController::kLayoutView, record, passwordPageThenLive);
    }
  } else {
    showDevPasswordAlertView(record);
  }
  h->setReSelectDone();
}

void LocalDeviceListViewController::openComingSoonPage() {
  if (auto url = hub()->getURLByType(2, std::nullopt)) Application::shared().openURL(*url);
}

// Puts the page directly on the detail column's root, at index 1, after removing what was there.
// pushDetailPage() differs: it keeps the page at index 1 and goes on top of it.
void LocalDeviceListViewController::showDetail(const std::shared_ptr<ViewController>& page) {
  auto content = contentController();
  if (!content) return;
  content->popToRootVC();
  content->pushViewController(page, false);
}

// On tablets the page replaces the detail column's content. On phones it is pushed onto the list's
// navigation, and the join handler has to take it off again itself.
void LocalDeviceListViewController::pushPasswordPage(uint64_t layout, const DeviceWCPInfo& record,
                                                     std::function<void(uint64_t)> finish) {
  auto page = TessaraPasswordViewController::initWithLayoutType(layout, record, std::move(finish));
  if (isPad()) {
    showDetail(page);
    return;
  }
  if (auto nav = listNavigation()) nav->pushViewController(page, true);
}

// The navigation that holds the list may belong to the controller that owns the bar, so that one
// is tried first. Callers must allow for null when neither has one.
std::shared_ptr<NavigationController> LocalDeviceListViewController::listNavigation() const {
  if (auto owner = vcForNavBarSettings())
    if (auto nav = owner->navigationController()) return nav;
  return navigationController();
}

// Only starts the preparation. The page is opened by openLivePage() when answer 0x10D arrives, and
// it shows the device that is current at that moment.
void LocalDeviceListViewController::prepareLiveView(const DeviceWCPInfo& record) {
  hub()->prepareLiveViewInfo(record, std::weak_ptr<WCPDelegate>(self()));
}

void LocalDeviceListViewController::showDevPasswordAlertView(const DeviceWCPInfo& record) {
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  // Over the list: shown by the navigation that holds it.
  std::shared_ptr<ViewController> over = listNavigation();
  // Falls back to this controller when the list is not in a navigation.
  if (!over) over = self();
  auto alert = DevicePasswordAlertView::create(
      platform::localizedString("ALERT_TITLE_INPUT_DEVICE_PASSWORD"), "", over,
      [weak, record](bool done, std::optional<std::string> password) {
        auto s = weak.lock();
        if (!s || !done) return;
        const std::string typed = password.value_or("");
        if (typed.empty()) {
          s->simpleAlert("", platform::localizedString("ERR_MSG_PASSWD_REQUIRED"), kTagError, false);
        } else if (isValidDevicePassword(typed)) {
          auto h = hub();
          // Saved before the check, because the check request itself carries no password. The last
          // argument is 0 here and becomes 1 only when the user agrees to have the password
          // remembered.
          h->saveDevice(record, typed, 0);
          h->checkDevicePasswordCorrect(record, std::weak_ptr<WCPDelegate>(s));
        } else {
          s->simpleAlert(platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_INVALID"),
                         platform::localizedString("ERR_MSG_DEVICE_PASSWORD_INVALID"), kTagError, false);
        }
      });
  alert->show();
}

// Without a delegate the pressed button is not reported back. This matters for kTagError: with a
// delegate, button 1 starts adding a camera and the other one clears the current device, which a
// plain message must not do.
void LocalDeviceListViewController::simpleAlert(const std::string& title, const std::string& message, int64_t tag,
                                                bool withDelegate) {
  std::weak_ptr<AlertViewDelegate> delegate;
  if (withDelegate) delegate = std::weak_ptr<AlertViewDelegate>(self());
  myUIString::sharedInstance()->errorAlert(title, message, delegate, tag);
}

// ---- join ----

void LocalDeviceListViewController::onJoinClick(Control& sender) {
  // Join taps are refused while a scan has the table blocked, as the row behind the button may be
  // about to change.
  if (!acceptsTaps()) return;
  auto h = hub();
  auto list = devices();
  const int64_t tag = sender.tag();
  // A button of a reused cell may carry a row that no longer exists.
  if (!list || tag < 0 || tag >= static_cast<int64_t>(list->count())) return;
  h->setReSelectDone();
  // Set for the answers to come: a correct password now leads to joining. It is cleared when the
  // binding is sent or when a row is tapped.
  isJoin_ = true;
  const int32_t prev = h->currLocalDeviceIndex();
  const DeviceWCPInfo record = *list->recordAt(tag);
  if (!hasApps(record)) {
    openComingSoonPage();
    return;
  }
  h->setCurrLocalDeviceMac(record.mac());
  bool promotion = false;
  if (isPad()) {
    auto content = contentController();
    auto top = content ? content->topViewController() : nullptr;
    // True when the button belongs to the device already shown and no password page is on top. The
    // user then gets the invitation to join instead of a plain password request.
    promotion = tag == prev && !std::dynamic_pointer_cast<TessaraPasswordViewController>(top);
    // A tap on the button does not select its row, so the selection is moved by hand from the
    // previous device to this one.
    if (tag != prev && listtableView_) {
      if (prev >= 0)
        if (auto c = listtableView_->cellForRowAtIndexPath({0, prev})) c->setSelected(false);
      listtableView_->selectRowAtIndexPath(IndexPath::forRow(tag, 0), false, TableViewScrollPosition::None);
    }
  }
  if (h->isDevicePasswordSaved(record)) {
    h->checkDevicePasswordCorrect(record, std::weak_ptr<WCPDelegate>(self()));
    return;
  }
  // Phones use the join layout. On tablets, with row 0 current, a join tap on row 0 gives the
  // promotion layout, and one on row 2 gives the view layout.
  const uint64_t layout = !isPad()    ? TessaraPasswordViewController::kLayoutJoin
                          : promotion ? TessaraPasswordViewController::kLayoutPromotion
                                      : TessaraPasswordViewController::kLayoutView;
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  pushPasswordPage(layout, record, [weak, layout, record](uint64_t r) {
    if (auto s = weak.lock()) s->onJoinPasswordFinished(r, layout, record);
  });
}

// The layout tells which step has just ended. On a phone, or after the promotion page, result 1
// goes on to joining. After the tablet's view layout, result 1 leads to the promotion page first,
// where 0 opens the live view and any other result joins.
void LocalDeviceListViewController::onJoinPasswordFinished(uint64_t r, uint64_t layout, const DeviceWCPInfo& record) {
  if (!isPad()) {
    if (auto nav = listNavigation()) nav->popViewControllerAnimated(true);
  }
  if (r == 1 && (!isPad() || layout == TessaraPasswordViewController::kLayoutPromotion)) {
    joinOrSignIn();
    return;
  }
  if (r == 1) {
    // The password is known now: the invitation to join replaces the password page.
    std::weak_ptr<LocalDeviceListViewController> weak = self();
    pushPasswordPage(TessaraPasswordViewController::kLayoutPromotion, record, [weak, record](uint64_t result) {
      auto s = weak.lock();
      if (!s) return;
      if (result != 0) {
        s->joinOrSignIn();
      } else {
        s->prepareLiveView(record);
      }
    });
    return;
  }
  // On tablets the password page was ended without result 1, and the live view is prepared in its
  // place. Phones have already gone back to the list.
  if (isPad()) prepareLiveView(record);
}

// A signed-in user is asked to confirm the binding. Otherwise the account pages open, and their
// handler binds the device once the user is signed in.
void LocalDeviceListViewController::joinOrSignIn() {
  if (hub()->isSignIn()) {
    showBindingAlertMsg();
  } else {
    showEnableTessaraByIsOnlySignIn(false, false);
  }
}

// Sends nothing when no device is current, for example after a new scan has dropped it.
void LocalDeviceListViewController::bindCurrentDevice() {
  auto record = currentRecord();
  if (!record) return;
  // One join, one binding: a later sign-in answer heard by the list must not bind the device again.
  isJoin_ = false;
  hub()->bindDevice(*record, std::weak_ptr<TessaraAccountDelegate>(self()));
}

void LocalDeviceListViewController::showBindingAlertMsg() {
  const std::string stored = platform::UserDefaults::standard().stringForKey("username");
  // A missing name, or one that showString() cannot turn into text, leaves the name blank; the
  // question is asked all the same.
  const std::string user = stored.empty() ? std::string() : nsstring::showString(stored).value_or("");
  const std::string message = platform::localizedString("tessara_account") + ":" + user + "\n\n" +
                              platform::localizedString("autobinding_request_description");
  simpleAlert(platform::localizedString("account_binding_title"), message, kTagBinding, true);
}

void LocalDeviceListViewController::showEnableTessaraByIsOnlySignIn(bool onlySignIn, bool canSkip) {
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  // The account pages need their handler before it is known who presents them. The handler
  // therefore shares this holder, which is filled in just before presenting, and it keeps only a
  // weak pointer to the presenter.
  auto presenter = std::make_shared<std::weak_ptr<ViewController>>();
  auto flow = HubPages::makeAccountFlow(onlySignIn, canSkip, [weak, presenter](uint64_t result) {
    auto s = weak.lock();
    // Runs before the check on the list, so the account pages close even if the list is gone by
    // then.
    if (auto p = presenter->lock()) p->dismissViewControllerAnimated(true);
    if (!s) return;
    auto h = hub();
    // Result 5 only closes the pages; the current device and isJoin_ stay as they were.
    if (result == 5) return;
    // Result 3 gives up the device: on tablets its selection and detail pages go, and in both
    // cases the current MAC is cleared.
    if (result == 3) {
      if (isPad()) {
        s->clearSelection();
        if (auto content = s->contentController()) content->popToRootVC();
      }
      h->clearCurrLocalDeviceMac();
      return;
    }
    // Signed in (verified or not yet) or the account just made: the device joins it.
    if (result == 0 || result == 1 || result == 2) {
      s->bindCurrentDevice();
      return;
    }
    // Adding a camera starts the setup wizard.
    if (result == 4) s->onAddCameraClick(kFromSignIn);
  });
  std::shared_ptr<ViewController> over;
  if (isPad()) {
    if (auto root = hub()->mainRootController()) over = root->splitViewController();
  } else {
    over = listNavigation();
  }
  // With nobody to present them the account pages are dropped and the join goes no further.
  if (!over) return;
  *presenter = over;
  over->presentViewController(flow, true);
}

// ---- add camera ----

void LocalDeviceListViewController::onAddCameraClick(uint64_t source) {
  // Adding a camera needs Wi-Fi. The test comes before any setup state is touched, so a refusal
  // leaves the hub as it was.
  if (NetworkUtility::getCurrentNetworkStatus() != ReachableViaWiFi) {
    simpleAlert(platform::localizedString("ALERT_TITLE_WIFI_REQUIRED"),
                platform::localizedString("ALERT_MSG_WIFI_REQUIRED"), kTagError, false);
    return;
  }
  auto h = hub();
  // The device of an earlier setup is dropped before the new setup begins, so the wizard does not
  // start with old data.
  h->clearCurrentSetupDev();
  h->setIsInSetupFlow(true);
  if (h->isInSetupFlow()) {
    // The log gets a page code for where the wizard was opened from: 1 cloud list, 2 local list, 3
    // account pages. Any other source logs nothing but still opens the wizard.
    const char* page = source == kFromCloudList   ? "1"
                       : source == kFromLocalList ? "2"
                       : source == kFromSignIn    ? "3"
                                                  : nullptr;
    if (page) {
      myDebug::logMessage("info", myDebug::kLogTypeIdentification);
      myDebug::logMessage(page, myDebug::kLogTypePage);
    }
  }
  if (source == kFromCloudList)
    myGoogleAnalyticsWrapper::sendEvent("Remote_Device_List", "Add_Cameras", "Add_Cameras", 1);
  if (source == kFromLocalList)
    myGoogleAnalyticsWrapper::sendEvent("Local_Device_List", "Add_Cameras", "Add_Cameras", 1);
  auto wizard = HubPages::make("QRCodeViewController");
  if (isPad()) {
    // Tablets give the wizard a navigation of its own and let the hub show it; phones push it onto
    // the list's navigation.
    h->pushViewController(tessaraBaseNavigationController::create(wizard));
    return;
  }
  if (auto nav = listNavigation()) nav->pushViewController(wizard, true);
}

// ---- answers ----

void LocalDeviceListViewController::afterCorrectPassword(const DeviceWCPInfo& record) {
  if (isJoin_) {
    joinOrSignIn();
  } else {
    prepareLiveView(record);
  }
}

void LocalDeviceListViewController::onWCPDidReceiveData(const WCPResponseData& data) {
  auto h = hub();
  switch (data.event) {
    case 0x100: {
      // The new list must be taken before the reload, because the rows are drawn from the held
      // one. The reload then loses the selection, which doneLoadingTableViewData() restores from
      // the current MAC.
      devicesArray_ = h->localDevice();
      if (listtableView_) listtableView_->reloadData();
      doneLoadingTableViewData();
      setTapsAccepted(true);
      auto list = devices();
      // The device just set up is remembered until a scan finds something; an empty answer keeps
      // it for the next scan.
      if (h->getSetupDeviceInfo() && list && list->count() > 0) h->clearCurrentSetupDev();
      return;
    }
    case 0x101: {
      // The password was correct. If it is not saved yet, the user is first asked whether to
      // remember it, and the same path goes on from that alert.
      auto record = currentRecord();
      if (!record) return;
      if (h->isDevicePasswordSaved(*record)) {
        afterCorrectPassword(*record);
      } else {
        showRememberPasswordAlert();
      }
      return;
    }
    case 0x102:
      // Shown with a delegate: the error tag has no case of its own in the alert handler, so
      // button 1 there starts adding a camera and the other button clears the current device.
      simpleAlert(platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_WRONG"), data.strMessage, kTagError, true);
      return;
    case 0x108:
      simpleAlert("", data.strMessage, kTagError, false);
      return;
    case 0x10C:
      // Its tag makes the alert handler start a new scan when this message is closed.
      simpleAlert("", platform::localizedString("ERR_MSG_DEVICE_PASSWORD_WRONG"), kTagRegistrationRead, true);
      return;
    case 0x10D:
      openLivePage();
      return;
    default:
      return;
  }
}

// The device may have been dropped while the live view was being prepared; then no page is opened.
void LocalDeviceListViewController::openLivePage() {
  auto record = currentRecord();
  if (!record) return;
  Value device = deviceDictionary(*record);
  device["app"] = Value::array({platform::app::infoString("CFBundleDisplayName")});
  device["group"] = "CAMERA";
  myGoogleAnalyticsWrapper::sendEvent(
      "Local_Mode_Liveview", "Unsigned_Local_Users_Liveview",
      "Unsigned_Local_Users_Liveview, " + text(record->model()) + ", " + text(record->hwVer()), 1);
  auto& defaults = platform::UserDefaults::standard();
  if (isPad()) {
    isSDPlaybackSettingMode = false;
    const int64_t budget = defaults.integerForKey("keyCountdown");
    int64_t left = budget;
    // Coming back from the multi view the time left goes on from where it stood. With a budget of
    // 300 and 120 left, the page gets 300 and 120; a fresh opening gets 300 twice. The flag is
    // used up here, and the stored mute setting is read only for a fresh opening.
    if (isBackFromMulti_) {
      left = backLeftRelayTime_;
      isBackFromMulti_ = false;
    } else {
      isAudioMuted = defaults.boolForKey("mute");
    }
    defaults.setObject("g_runtimeViewMode", "0");
    defaults.setObject("g_fwSupportTwoWayAudio", true);
    defaults.synchronize();
    // Kept in a member, because liveViewButtonClick() has to tell this page to stream again when
    // it comes back.
    newIPCamVC_ = makeDevicePage("IPCamLiveVC", Value{{"nibName", "IPCamLiveVC_Standard_iPad"},
                                                      {"InfoDict", device},
                                                      {"Mode", 1},
                                                      {"ConnType", 0},
                                                      {"StartStreamFlag", true},
                                                      {"InitRelayTime", budget},
                                                      {"LeftRelayTime", left},
                                                      {"HDFlag", false}});
    showDetail(newIPCamVC_);
    return;
  }
  auto live = HubPages::make("StandardLiveViewController");
  if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(live))
    a->setPageArguments(Value{
        {"nibName", nullptr}, {"tessaraDevice", device}, {"isLocalDevice", true}, {"isJoinHintShown", !record->reg()}});
  if (auto nav = listNavigation()) nav->pushViewController(live, true);
}

void LocalDeviceListViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  auto h = hub();
  switch (data.event) {
    case 0x100:
      // A sign-in binds the current device only when it belongs to a join; other sign-ins heard
      // here change nothing.
      if (isJoin_) bindCurrentDevice();
      return;
    case 0x101:
    case 0x107:
    case 0x10E:
      simpleAlert("", data.strMessage, kTagError, true);
      return;
    case 0x106:
      // The progress display is closed before the new scan, and the scan brings the rows up to
      // date with the device's new state.
      h->forceCloseProgressHUD();
      onClickedRefreshButton(nullptr);
      h->setRefreshDone();
      return;
    default:
      return;
  }
}

void LocalDeviceListViewController::showRememberPasswordAlert() {
  simpleAlert(platform::localizedString("ALERT_TITLE_REMEBER_DEVICE_PASSWORD"),
              platform::localizedString("ALERT_MSG_REMEBER_DEVICE_PASSWORD"), kTagRememberPassword, true);
}

void LocalDeviceListViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  auto h = hub();
  // Button 1 is the one that agrees or acts; any other index counts as declining.
  const bool other = index == 1;
  switch (alert.tag()) {
    case kTagRememberPassword: {
      auto record = currentRecord();
      if (!record) return;
      // The alert does not hold the password typed earlier, so empty text goes with the 1 that
      // asks for it to be remembered. Declining skips the saving, but the live view or the join
      // goes on either way.
      if (other) h->saveDevice(*record, "", 1);
      afterCorrectPassword(*record);
      return;
    }
    case kTagBinding:
      // Declining to bind to the signed-in account opens the account pages, where another one can
      // be chosen.
      if (!other) {
        showEnableTessaraByIsOnlySignIn(false, false);
      } else if (h->isAccountVerified()) {
        bindCurrentDevice();
      } else {
        simpleAlert(platform::localizedString("ALERT_TITLE_ACCOUNT_NOT_VERIFIED"),
                    platform::localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"), kTagNotVerified, true);
      }
      return;
    case kTagNotVerified:
      // Both buttons bind the device; button 1 also has the verification mail sent again.
      if (other) h->resendVerificationEmailWithDelegate(std::weak_ptr<TessaraAccountDelegate>(self()));
      bindCurrentDevice();
      return;
    case kTagRegistrationRead:
      onClickedRefreshButton(nullptr);
      return;
    default:
      // Reached by alerts without a case of their own, such as errors shown with a delegate.
      // Declining clears the current device, so on tablets the same row can be tapped again.
      if (other) {
        onAddCameraClick(kFromLocalList);
      } else {
        h->clearCurrLocalDeviceMac();
      }
      return;
  }
}

// ---- tablet page bar ----

void LocalDeviceListViewController::setSegmentEnable(bool enabled, int64_t page, ViewController& caller) {
  if (page >= kPageLive && page <= kPageSettings) reInitSegmentCTLForIPCam(page, enabled, caller);
}

// Builds a new bar at each call instead of changing the old one, since the tabs depend on the
// current device and the picture on the chosen page.
void LocalDeviceListViewController::reInitSegmentCTLForIPCam(int64_t page, bool enabled, ViewController& caller) {
  tabs_IPCam_ = {kPageLive};
  if (check_couldBePlayback()) tabs_IPCam_.push_back(kPagePlayback);
  tabs_IPCam_.push_back(kPageSettings);
  // Sixty points per button and 50 spare: two tabs give 170, three give 230.
  const double width = 60.0 * static_cast<double>(tabs_IPCam_.size()) + 50;
  pageBar_ = std::make_shared<Toolbar>(Rect{0, 0, width, 44});
  pageBar_->setClipsToBounds(true);
  pageBar_->setTestId("page-bar");
  std::weak_ptr<LocalDeviceListViewController> weak = self();
  // The buttons are the toolbar's items: a toolbar lays out its items and drops any other view.
  std::vector<BarButtonItemPtr> buttons;
  double x = 0;
  for (int64_t code : tabs_IPCam_) {
    std::string stem, title;
    // The action gets the list as an argument and captures nothing, so the button keeps no strong
    // pointer to this controller.
    std::function<void(LocalDeviceListViewController&)> action;
    switch (code) {
      case kPageLive:
        stem = "device_menu_native_camera_liveview";
        title = "TABLE_CELL_NAME_LIVE";
        action = [](LocalDeviceListViewController& s) { s.liveViewButtonClick(); };
        break;
      case kPagePlayback:
        stem = "device_menu_native_camera_playback";
        title = "TABLE_CELL_NAME_PLAYBACK";
        action = [](LocalDeviceListViewController& s) { s.playBackButtonClick(); };
        break;
      case kPageApps:
        stem = "tab_btn_apps";
        title = "SEGMENT_TITLE_MYAPPS";
        action = [](LocalDeviceListViewController& s) { s.appsButtonClick(); };
        break;
      default:
        stem = "device_menu_native_camera_settings";
        title = "TABLE_CELL_NAME_SETTING";
        action = [](LocalDeviceListViewController& s) { s.settingButtonClick(); };
        break;
    }
    // The apps picture has one look for both states.
    const std::string picture = code == kPageApps ? stem : stem + (code == page ? "_focus" : "_normal");
    auto b = pageBarButton(Rect{x, 0, 60, 44}, picture, code == page, title);
    b->setTag(code);
    b->setTestId("page-" + std::to_string(code));
    b->addTarget(
        this,
        [weak, action](Control&) {
          if (auto s = weak.lock()) action(*s);
        },
        TouchUpInside);
    auto item = std::make_shared<BarButtonItem>(b);
    item->setEnabled(enabled);
    buttons.push_back(std::move(item));
    x += 60;
  }
  pageBar_->setItems(std::move(buttons));
  auto item = std::make_shared<BarButtonItem>(pageBar_);
  item->setEnabled(enabled);
  // The bar goes onto the calling detail page's navigation item, not the list's, so each page has
  // to ask for its own.
  caller.navigationItem().setRightBarButtonItem(item);
}

// Moves the mark in the caller's segmented control without opening a page. The page code is not
// the position: with tabs 0, 1 and 3, page 3 is segment 2. Before the bar is first built there are
// no tabs and nothing happens.
void LocalDeviceListViewController::jumpToPage(int64_t page, bool, ViewController& caller) {
  if (page == kPagePlayback || tabs_IPCam_.empty()) return;
  if (page != kPageLive && page != kPageApps && page != kPageSettings) return;
  auto left = caller.navigationItem().leftBarButtonItem();
  auto segments = left ? std::dynamic_pointer_cast<SegmentedControl>(left->customView()) : nullptr;
  if (!segments) return;
  for (size_t i = 0; i < tabs_IPCam_.size(); ++i)
    if (tabs_IPCam_[i] == page) segments->setSelectedSegmentIndex(static_cast<int64_t>(i));
}

// The detail column holds its root, the live page and then one further page, so fewer than three
// controllers means that only the live page or the root is showing.
bool LocalDeviceListViewController::isDetailPageShown(const std::string& className) const {
  auto content = contentController();
  if (!content || content->viewControllers().size() < 3) return false;
  auto top = content->topViewController();
  return top && top->className() == className;
}

// Goes back to index 1, the live page, before pushing, so pages opened from the bar replace one
// another and the live page stays beneath them.
void LocalDeviceListViewController::pushDetailPage(const std::shared_ptr<ViewController>& page) {
  auto content = contentController();
  if (!content) return;
  UINavigationController_Extend::popToViewControllerAtIndex(*content, 1, false);
  content->pushViewController(page, false);
}

void LocalDeviceListViewController::liveViewButtonClick() {
  // The live page streams again when it comes back on screen; its relay time left stays.
  if (auto live = std::dynamic_pointer_cast<LivePageControl>(newIPCamVC_)) live->setStartStreamFlag(true);
  if (auto content = contentController()) UINavigationController_Extend::popToViewControllerAtIndex(*content, 1, false);
}

void LocalDeviceListViewController::playBackButtonClick() {
  auto record = currentRecord();
  if (!record || isDetailPageShown("SDPlayback_FirstLevelVC")) return;
  const std::string mac = text(record->mac());
  // A local device is known by its MAC, which therefore goes in under "korvono" as well. A
  // password the hub does not have is passed as empty text.
  Value device{{"korvono", mac}, {"password", hub()->getDevicePasswordWithMac(mac).value_or("")}};
  pushDetailPage(makeDevicePage("SDPlayback_FirstLevelVC",
                                Value{{"nibName", "SDPlayback_FirstLevelVC_Normal_iPad"}, {"infoDict", device}}));
}

void LocalDeviceListViewController::settingButtonClick() {
  auto record = currentRecord();
  // Pressing the button of the page already on top is ignored, so it is not built and loaded
  // again.
  if (!record || isDetailPageShown("IPCamSetting")) return;
  const std::string mac = text(record->mac());
  Value device{{"korvono", mac},
               {"mac", mac},
               {"name", text(record->name())},
               {"device_feature", texts(record->deviceFeature())},
               {"feature", texts(record->feature())},
               {"image", text(record->image())},
               {"password", hub()->getDevicePasswordWithMac(mac).value_or("")}};
  pushDetailPage(makeDevicePage("IPCamSetting", Value{{"nibName", "IPCamSetting_iPad"}, {"infoDict", device}}));
}

void LocalDeviceListViewController::appsButtonClick() {
  auto record = currentRecord();
  if (!record || isDetailPageShown("MyAppsVC")) return;
  pushDetailPage(makeDevicePage("MyAppsVC", Value{{"nibName", "MyApps_iPad"},
                                                  {"useDefaltTitle", false},
                                                  {"titleAlignment", 2},
                                                  {"myAppsVCTitle", currentDeviceTitle},
                                                  {"myAppsKeys", texts(record->apps())},
                                                  {"m_page", kPageApps}}));
}

void registerLocalDeviceListPage() {
  // The hub makes the page by this name, with a new list at each request. It goes through create()
  // because self() needs an object held by a shared pointer.
  HubPages::registerPage("LocalDeviceListViewController", [] { return LocalDeviceListViewController::create(); });
}
