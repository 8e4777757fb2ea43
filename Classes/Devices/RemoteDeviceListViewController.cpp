/*
 * Drives the list of the account's cloud devices, from loading and refreshing it to reordering it
 * and opening a device. A tap passes a gate, stores the device's MAC at the hub and asks the hub
 * to check the account; the answer comes back to onTessaraAccountDidReceiveData, where event 0x10C
 * opens the page that fits the device's group. The open and page-bar methods act on the hub's
 * current device, so that has to be set before they run. On tablets pages go into the detail pane,
 * on phones onto the list's own navigation.
 */
#include "RemoteDeviceListViewController.h"

#include <algorithm>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UINavigationController_Extend.h"
#include "Classes/Utility/NSStringEncode.h"
#include "Classes/Utility/NetworkUtility.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "DeviceListAddCameraView.h"
#include "DeviceListSortingHintView.h"
#include "DeviceListViewCell.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pictures.h"

using platform::Value;
using namespace platform::ui;

namespace {

constexpr const char* kCellIdentifier = "CustomTableCell";
// The applications of this family a launching application may hand a device to.
constexpr const char* kFamilyApps[] = {"tessara Lite", "tessara+", "tessaraBaby"};

// May be null, so the callers test the result before they use it.
std::shared_ptr<TessaraGlobalHandler> remoteHub() {
  return TessaraGlobalHandler::sharedInstance();
}

std::string entryText(const Value& d, const char* key) {
  return platform::stringValue(d, key);
}

// Whole-string, case-sensitive match. A value that is not an array holds nothing, and elements
// that are not strings are passed over.
bool holdsText(const Value& list, const std::string& name) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const Value& v) { return v.is_string() && v.get<std::string>() == name; });
}

// The tests run in this order because at() throws on a missing key.
bool nonEmptyList(const Value& d, const char* key) {
  return d.is_object() && d.contains(key) && d.at(key).is_array() && !d.at(key).empty();
}

// Drops the colons and lowers the case, so "00:1A:2B" becomes "001a2b". Snapshots on the phone and
// firmware states are looked up by this form, while the entries keep the MAC as it was delivered.
std::string filteredMAC(const std::string& mac) {
  std::string out;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char c : mac)
    if (c != ':') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

void alert(const std::string& title, const std::string& message, std::weak_ptr<AlertViewDelegate> delegate,
           int64_t tag) {
  myUIString::sharedInstance()->errorAlert(title, message, std::move(delegate), tag);
}

std::string loc(const std::string& key) {
  return platform::localizedString(key);
}

// The name under each page's picture.
std::string barTitleKey(uint64_t code) {
  // Codes that show the same kind of page share a key, such as 0 and 8 for live view or 5 and 6
  // for firmware. A code with no button of its own gives an empty key.
  switch (code) {
    case RemoteDeviceListViewController::kPageLiveView:
    case RemoteDeviceListViewController::kPageRecorderChannels:
      return "TABLE_CELL_NAME_LIVE";
    case RemoteDeviceListViewController::kPagePlayback:
      return "TABLE_CELL_NAME_PLAYBACK";
    case RemoteDeviceListViewController::kPageSettings:
    case RemoteDeviceListViewController::kPageRouterSettings:
      return "TABLE_CELL_NAME_SETTING";
    case RemoteDeviceListViewController::kPageMultiView:
      return "PAGE_BAR_MULTI_VIEW";
    case RemoteDeviceListViewController::kPageFirmwareUpgrade:
    case RemoteDeviceListViewController::kPageFirmware:
      return "PAGE_BAR_FIRMWARE";
    case RemoteDeviceListViewController::kPageRemove:
      return "UI_BTN_REMOVE";
    case RemoteDeviceListViewController::kPageRouterStatus:
      return "PAGE_BAR_STATUS";
    case RemoteDeviceListViewController::kPageRouterReboot:
      return "UI_BTN_REBOOT";
    default:
      return {};
  }
}

// The page-bar images of a code: its "_normal" and "_focus" names.
std::string barImageStem(uint64_t code) {
  switch (code) {
    case RemoteDeviceListViewController::kPageLiveView:
    case RemoteDeviceListViewController::kPageRecorderChannels:
      return "device_menu_native_camera_liveview";
    case RemoteDeviceListViewController::kPagePlayback:
      return "device_menu_native_camera_playback";
    case RemoteDeviceListViewController::kPageSettings:
    case RemoteDeviceListViewController::kPageRouterSettings:
      return "device_menu_native_camera_settings";
    case RemoteDeviceListViewController::kPageMultiView:
      return "device_menu_native_camera_multiview";
    case RemoteDeviceListViewController::kPageFirmwareUpgrade:
    case RemoteDeviceListViewController::kPageFirmware:
      return "device_menu_native_camera_fw_upgrade";
    case RemoteDeviceListViewController::kPageRemove:
      return "device_menu_native_camera_delete";
    case RemoteDeviceListViewController::kPageRouterStatus:
      return "device_menu_native_router";
    case RemoteDeviceListViewController::kPageRouterReboot:
      return "device_menu_native_router_reboot";
    default:
      return {};
  }
}

// Codes 0 to 3 and 5 to 7. Code 4, the multi view, lies in the range but is shown outside the
// detail pane and gets no page bar from setSegmentEnable.
bool isCameraCode(uint64_t page) {
  return page <= 7 && page != 4;
}
bool isRouterCode(uint64_t page) {
  return page >= 10 && page <= 13;
}
bool isRecorderCode(uint64_t page) {
  return page == 8 || page == 9;
}

}  // namespace

RemoteDeviceListViewController::RemoteDeviceListViewController() : DeviceListViewController(false) {}

RemoteDeviceListViewController::~RemoteDeviceListViewController() {
  // The timer, the delayed calls and the observers were all set up with this list as their target,
  // so each is withdrawn before the object goes.
  if (pausesigninTimer_) pausesigninTimer_->invalidate();
  platform::cancelPreviousPerformRequests(this);
  auto& center = NotificationCenterHandler::sharedInstance();
  // These are the four names viewDidLoad registers. A name added there has to be added here too.
  for (const char* name : {"enterDevice", "refreshListData", "updateDeviceList", "tableViewScrollToTop"})
    center.removeObserver(this, name);
}

bool RemoteDeviceListViewController::isPad() const {
  return Application::shared().idiom() == UserInterfaceIdiom::Pad;
}

size_t RemoteDeviceListViewController::entryCount() const {
  return devicesArray_ ? devicesArray_->count() : 0;
}

// Null when there is no list. The pointer doesn't own the entry, so methods that go on to call the
// hub copy the value first.
const Value* RemoteDeviceListViewController::entryAt(int64_t index) const {
  return devicesArray_ ? devicesArray_->dictionaryAt(index) : nullptr;
}

// Gives -1 for an empty number or one that isn't listed, and the first match otherwise. The early
// return keeps an empty number from matching an entry that has none. A result of 0 or more means
// entryAt gave a dictionary there, which openPendingAfterList and onBackFromMultiView rely on when
// they dereference it untested.
int64_t RemoteDeviceListViewController::indexOfNumber(const std::string& tessaraNo) const {
  if (tessaraNo.empty()) return -1;
  for (size_t i = 0; i < entryCount(); ++i)
    if (auto* e = entryAt(static_cast<int64_t>(i)); e && entryText(*e, "korvono") == tessaraNo)
      return static_cast<int64_t>(i);
  return -1;
}

// Takes the list's own content controller first, else walks from the hub's root controller to the
// split view and its detail pane. A missing link anywhere gives null, as on a phone without a
// split view, so callers test the result.
std::shared_ptr<ContentController> RemoteDeviceListViewController::content() const {
  if (auto c = contentController()) return c;
  auto h = remoteHub();
  auto root = h ? h->mainRootController() : nullptr;
  auto split = root ? root->splitViewController() : nullptr;
  return split ? split->contentNavController() : nullptr;
}

// Falls back to the parent's navigation for the case where the list is embedded in a container
// that is itself the pushed page.
std::shared_ptr<NavigationController> RemoteDeviceListViewController::listNavigation() const {
  if (auto nav = navigationController()) return nav;
  if (auto parent = parentViewController()) return parent->navigationController();
  return nullptr;
}

// Title and bar buttons must be set on the controller the navigation bar really shows, which may
// be a container around this list. The reference doesn't keep that controller alive, so use it at
// once and don't store it.
ViewController& RemoteDeviceListViewController::navBarOwner() {
  if (auto owner = vcForNavBarSettings()) return *owner;
  return *this;
}

// ---- loading and appearing -----------------------------------------------------------------------

void RemoteDeviceListViewController::viewDidLoad() {
  isLocal_ = false;
  // -1 stands for no device chosen yet; didCountdownProgressFinished does nothing while it is
  // negative.
  currentIndex_ = -1;
  currentNumber_.clear();
  // Built once: if the view is loaded again, the existing control is kept and no second one is
  // added to the table.
  if (!refreshHeader_) {
    auto table = listtableView();
    refreshHeader_ = std::make_shared<RefreshControl>();
    refreshHeader_->setTestId("cloud-list-refresh");
    // The handler holds the list weakly. The list owns the control and the control owns the
    // handler, so a strong pointer here would keep all three alive for good.
    std::weak_ptr<ViewController> weak = weak_from_this();
    refreshHeader_->addTarget(
        this,
        [weak](Control&) {
          if (auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock()))
            list->onClickedRefreshButton(nullptr);
        },
        ValueChanged);
    if (table) {
      // The negative y puts the control just above the first row, out of sight until the table is
      // pulled down.
      refreshHeader_->setFrame({0, -RefreshControl::kThreshold, table->bounds().width(), RefreshControl::kThreshold});
      table->addSubview(refreshHeader_);
    }
  }
  if (auto h = remoteHub()) devicesArray_ = h->remoteDevice();
  // The flag keeps a second load from registering the observers again, which would run each
  // handler twice per notification.
  if (!listObserving_) {
    listObserving_ = true;
    // Needs the list to be owned by a shared_ptr already, so this method must not be run from a
    // constructor.
    auto self = std::static_pointer_cast<RemoteDeviceListViewController>(shared_from_this());
    std::weak_ptr<RemoteDeviceListViewController> weak = self;
    auto& center = NotificationCenterHandler::sharedInstance();
    center.addObserver(this, "enterDevice", nullptr, [weak](const platform::Notification&) {
      // Runs the appearing steps again although the list is already on screen.
      // openPendingAfterList posts this so that viewDidAppear picks up pendingTessaraNo and opens
      // that device.
      if (auto list = weak.lock()) list->viewDidAppear(false);
    });
    center.addObserver(this, "refreshListData", nullptr, [weak](const platform::Notification&) {
      if (auto list = weak.lock())
        if (auto table = list->listtableView()) table->reloadData();
    });
    center.addObserver(this, "updateDeviceList", nullptr, [weak](const platform::Notification&) {
      if (auto list = weak.lock()) list->updateDeviceList();
    });
    center.addObserver(this, "tableViewScrollToTop", nullptr, [weak](const platform::Notification&) {
      if (auto list = weak.lock()) list->scrollToTop();
    });
  }
  myGoogleAnalyticsWrapper::sendEvent("Device_List", "Enter_Device_List", "Enter_Device_List", 1);
  // The base class loads last, so that it finds isLocal_ and devicesArray_ already set.
  DeviceListViewController::viewDidLoad();
}

// Swaps the whole bar between its two states: Cancel and Done while ordering, the settings button
// and refresh otherwise. The title is set both on the item and on the controller, since
// viewWillAppear copies the controller's title back to the item.
void RemoteDeviceListViewController::setNavigationItems(bool ordering) {
  auto& item = navBarOwner().navigationItem();
  item.setTitle(loc(ordering ? "CHANGE_ORDER_TITLE_ROW" : "REMOTE_DEVICES_LIST_TITLE_ROW"));
  navBarOwner().setTitle(item.title());
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Turns a member function into a button handler that looks the list up on each tap and does
  // nothing once the list is gone.
  auto call = [weak](void (RemoteDeviceListViewController::*fn)()) {
    return [weak, fn](Control&) {
      if (auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock())) ((*list).*fn)();
    };
  };
  if (ordering) {
    item.setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
        platform::localizedString("UI_BTN_CANCEL"), this, call(&RemoteDeviceListViewController::cancelClicked)));
    item.setRightBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
        platform::localizedString("UI_BTN_DONE"), this, call(&RemoteDeviceListViewController::doneClicked)));
  } else {
    item.setLeftBarButtonItem(std::make_shared<BarButtonItem>(settingButton_));
    auto refresh = UIBarButtonItem_StyledButton::styledRefreshBarButtonItemWithTarget(this, [weak](Control& sender) {
      if (auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock()))
        list->onClickedRefreshButton(&sender);
    });
    // This is a new button, so it has to take over the disabled state of the one it replaces.
    // Without this, leaving the order mode during a pause would offer a refresh that
    // onClickedRefreshButton then refuses.
    refresh->setEnabled(!isRefreshPaused());
    item.setRightBarButtonItem(refresh);
  }
}

void RemoteDeviceListViewController::viewWillAppear(bool animated) {
  navBarOwner().setTitle(loc(isOrdering() ? "CHANGE_ORDER_TITLE_ROW" : "REMOTE_DEVICES_LIST_TITLE_ROW"));
  navBarOwner().navigationItem().setTitle(navBarOwner().title());
  DeviceListViewController::viewWillAppear(animated);
  auto h = remoteHub();
  // A refresh asked for while the list was away. pauseSignin comes first because
  // onClickedRefreshButton sends nothing during a pause. The flag is cleared afterwards, so one
  // request leads to one forced refresh.
  if (isListRefreshPending) {
    pauseSignin();
    onClickedRefreshButton(nullptr);
    isListRefreshPending = false;
  }
  // If the block above has just started a refresh, the pause test in onClickedRefreshButton keeps
  // this call from sending a second request.
  if (h && h->isNeedRefresh()) onClickedRefreshButton(nullptr);
  if (h) h->decideDisplayAppRating();
}

void RemoteDeviceListViewController::viewDidAppear(bool animated) {
  DeviceListViewController::viewDidAppear(animated);
  if (auto right = navBarOwner().navigationItem().rightBarButtonItem()) right->setEnabled(!isRefreshPaused());
  // Puts Cancel and Done back when the list reappears in the middle of ordering, whatever was set
  // on the bar in the meantime.
  if (isOrdering()) setNavigationItems(true);
  auto h = remoteHub();
  // The hub is the delegate of this alert, so the answer goes there and not to this list. The
  // return leaves pendingTessaraNo untouched, and the device can still be opened at a later
  // appearance.
  if (h && h->isAuthenticationInvalid()) {
    alert(loc("TITLE_TSI_EVENT_LOGIN_AUTH_FAIL"), loc("TSI_EVENT_LOGIN_AUTH_FAIL"), std::weak_ptr<AlertViewDelegate>(h),
          kTagAuthFailed);
    return;
  }
  if (!pendingTessaraNo.empty()) showDeviceLiveView(pendingTessaraNo);
}

// ---- refresh ---------------------------------------------------------------------------------------

void RemoteDeviceListViewController::onClickedRefreshButton(Control*) {
  if (isPad()) {
    clearSelection();
    if (auto c = content()) c->popToRootVC();
  }
  if (isRefreshPaused()) return;
  if (auto right = navBarOwner().navigationItem().rightBarButtonItem()) right->setEnabled(false);
  startRefreshTimer();
  if (refreshHeader_) refreshHeader_->beginRefreshing();
  if (auto h = remoteHub())
    h->refreshDeviceListWithDelegate(std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
}

// Starts the one-shot pause that follows a refresh. It ends after kRefreshPauseSeconds whether or
// not an answer has come, because the timer calls pauseSignin by itself.
void RemoteDeviceListViewController::startRefreshTimer() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  pausesigninTimer_ = platform::Timer::scheduled(
      kRefreshPauseSeconds, false,
      [weak](platform::Timer&) {
        if (auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock())) list->pauseSignin();
      },
      weak_from_this());
}

// Despite its name, this ends the pause: it enables the right bar button, drops the timer and
// stops the header's animation. It can be called with no timer running, as viewWillAppear may do.
void RemoteDeviceListViewController::pauseSignin() {
  if (auto right = navBarOwner().navigationItem().rightBarButtonItem()) right->setEnabled(true);
  if (pausesigninTimer_) pausesigninTimer_->invalidate();
  pausesigninTimer_.reset();
  if (refreshHeader_) refreshHeader_->endRefreshing();
}

void RemoteDeviceListViewController::doneLoadingTableViewData() {
  // The header shows loading for as long as refreshes are paused, so only the time is updated.
  if (refreshHeader_) refreshHeader_->setTitle(loc("SIGNAL_LOADING"));
  // On tablets the row of the open device stays marked beside its page, so it is selected again
  // after the rows were reloaded. Phones push the page over the list and need no mark.
  if (!isPad()) return;
  auto h = remoteHub();
  if (!h || h->currRemoteDeviceIndex() == TessaraGlobalHandler::kNoDeviceIndex) return;
  if (auto table = listtableView())
    table->selectRowAtIndexPath(IndexPath::forRow(getOffsetIndexWithDeviceRealIndex(h->currRemoteDeviceIndex()), 0),
                                false, TableViewScrollPosition::None);
}

void RemoteDeviceListViewController::reloadData(const std::shared_ptr<tessaraDevices>& devices) {
  auto h = remoteHub();
  // Rows are redrawn for a signed-in account; an answer that arrives after signing out leaves the
  // table as it is.
  if (h && h->isSignIn()) {
    DeviceListViewController::reloadData(devices);
    doneLoadingTableViewData();
    if (auto table = listtableView()) {
      EdgeInsets inset = table->contentInset();
      inset.bottom = isPad() ? 50 : 0;
      table->setContentInset(inset);
    }
  }
  // Runs after the rows are up to date, because opening a pending device looks it up in the list
  // and selects its row. A null list brings no new devices, so there is nothing to look in.
  if (devices) openPendingAfterList();
}

void RemoteDeviceListViewController::updateDeviceList() {
  auto table = listtableView();
  // Read before the reload, which drops the selection, and set again below. The selection is kept
  // by row position and not by device number.
  std::optional<IndexPath> kept = table ? table->indexPathForSelectedRow() : std::nullopt;
  // The list is taken from the hub even when there is no table yet, so the next time rows are
  // drawn they come from the current one.
  if (auto h = remoteHub()) devicesArray_ = h->remoteDevice();
  if (!table) return;
  table->reloadData();
  if (kept) table->selectRowAtIndexPath(kept, true, TableViewScrollPosition::None);
}

void RemoteDeviceListViewController::scrollToTop() {
  if (auto table = listtableView()) table->setContentOffset({table->contentOffset().x, 0}, false);
}

// ---- rows ------------------------------------------------------------------------------------------

int64_t RemoteDeviceListViewController::getDeviceRealIndexWithSelectedIndex(int64_t row) {
  return row;
}

int64_t RemoteDeviceListViewController::getOffsetIndexWithDeviceRealIndex(int64_t index) {
  return index;
}

// The table's editing state is the one record of the order mode; there is no separate flag to keep
// in step. The const_cast is there because listtableView() isn't const.
bool RemoteDeviceListViewController::isOrdering() const {
  auto table = const_cast<RemoteDeviceListViewController*>(this)->listtableView();
  return table && table->isEditing();
}

// The add-camera row exists outside the order mode, and phones add a no-device label to an empty
// list. Three devices give 4 rows, or 3 while ordering. An empty list gives 1 row on a tablet and
// 2 on a phone, or 0 and 1 while ordering. cellForRowAtIndexPath and willSelectRowAtIndexPath
// count the same way and have to change together with this.
int64_t RemoteDeviceListViewController::numberOfRowsInSection(TableView&, int64_t) {
  const auto n = static_cast<int64_t>(entryCount());
  const bool ordering = isOrdering();
  if (n > 0) return ordering ? n : n + 1;
  if (isPad()) return ordering ? 0 : 1;
  return ordering ? 1 : 2;
}

std::shared_ptr<TableViewCell> RemoteDeviceListViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                     const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(tv.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) cell = DeviceListViewCell::loadFromLayout();
  // A reused cell may still hold the add-camera view or the no-device label of another row: the
  // layout operation takes away what earlier rows attached.
  cell->resetConfiguration();
  cell->primaryLabel->setText("");
  cell->detailLabel->setText("");
  cell->statusIamgeView->setImage(nullptr);
  // fillDeviceCell hides the status icon while ordering, so a reused cell has to get it back here.
  cell->statusIamgeView->setHidden(false);
  const auto n = static_cast<int64_t>(entryCount());
  // The label test has to come first, since with n = 0 row 0 also satisfies the next one. With
  // three devices, rows 0 to 2 are devices and row 3 adds a camera. With none, a phone shows the
  // label in row 0 and the add row in row 1, and a tablet shows the add row in row 0.
  if (n == 0 && !isPad() && ip.row == 0) {
    fillNoDeviceCell(*cell);
  } else if (ip.row >= n) {
    fillAddCameraCell(*cell);
  } else if (auto* entry = entryAt(ip.row)) {
    fillDeviceCell(*cell, *entry);
  }
  return cell;
}

void RemoteDeviceListViewController::fillDeviceCell(TableViewCell& base, const Value& entry) {
  // The unchecked cast holds because cellForRowAtIndexPath passes cells of this class.
  auto& cell = static_cast<DeviceListViewCell&>(base);
  auto h = remoteHub();
  cell.primaryLabel->setText(entryText(entry, "name"));
  cell.detailLabel->setText(entryText(entry, "model") + "/" + entryText(entry, "korvono"));
  // The snapshot on the phone, else the model's picture from the feature file.
  const std::string mac = entryText(entry, "mac");
  std::string address = entryText(entry, "image");
  // The snapshot is addressed by the bare MAC, such as "001a2b", in place of a web address. It
  // goes through the same loader as the model picture below.
  if (h && !mac.empty() && h->isDeviceSnapshotInDisk(mac, false)) address = filteredMAC(mac);
  auto cover = cell.coverImageView;
  // Tag 999 marks the picture laid over the cover. Both branches below set it, so that the next
  // use of the cell finds the old picture and removes it before adding another.
  if (auto old = cover->viewWithTag(999)) old->removeFromSuperview();
  if (!address.empty()) {
    auto picture = std::make_shared<AsyncImageView>(cover->bounds());
    picture->setTag(999);
    picture->loadImageFromURL(address, nullptr, true);
    cell.attachView(picture, cover);
  } else {
    // No picture of the model: its group's picture (a router is not drawn as a camera).
    const std::string group = entryText(entry, "group");
    auto none = std::make_shared<ImageView>(group.empty() ? Image::named("a_d_no_icon") : deviceGroupImage(group));
    none->setFrame({0, 0, 60, 60});
    none->setContentMode(ContentMode::ScaleAspectFit);
    none->setTag(999);
    cell.attachView(none, cover);
  }
  auto status = cell.statusIamgeView;
  status->setHidden(isOrdering());
  const std::string number = entryText(entry, "korvono");
  // The first match wins: an upgrade tracked by device number, then an operation tracked by MAC,
  // then the normal state. A device under way therefore shows its progress even when it is also
  // offline. An entry with no applications gets the error icon whatever its online value.
  if (h && h->isDeviceProgressingWithTessaraNo(0, number)) {
    cell.updateWithFWUpgradeStatus(h->getFWUpgradeStatusWithDevice(entry));
  } else if (h && h->isDeviceProgressingWithMac(1, mac)) {
    status->setImage(Image::named("devicelist_fw_upgrade"));
  } else if (nonEmptyList(entry, "app")) {
    const bool online = platform::intValue(entry.value("online", Value(0))) != 0;
    status->setImage(Image::named(online ? "online_camera_signin" : "devicelist_state_off"));
  } else {
    status->setImage(Image::named("devices_error_icon"));
  }
  // A reused cell may last have been the no-device label, which switches interaction off.
  cell.setUserInteractionEnabled(true);
}

void RemoteDeviceListViewController::fillAddCameraCell(TableViewCell& cell) {
  auto add = DeviceListAddCameraView::create();
  add->setFrame(cell.contentView()->bounds());
  add->lbPrompt()->setText(loc("PROMPT_ADD_CAMERAS"));
  static_cast<DeviceListViewCell&>(cell).attachView(add);
  cell.setUserInteractionEnabled(true);
}

void RemoteDeviceListViewController::fillNoDeviceCell(TableViewCell& cell) {
  auto label = std::make_shared<Label>(Rect{0, 0, 300, cell.contentView()->bounds().height()});
  label->setText(loc("ALERT_NVR_NO_DEVICE"));
  label->setTextAlignment(TextAlignment::Center);
  label->setBackgroundColor(Color::clear());
  label->setFont(Font("System-Italic", 14));
  label->setTestId("no-device-label");
  static_cast<DeviceListViewCell&>(cell).attachView(label);
  // Keeps the label from reacting to touches; the gate in willSelectRowAtIndexPath refuses its row
  // as well.
  cell.setUserInteractionEnabled(false);
  if (auto table = listtableView()) table->setScrollEnabled(false);
}

// Redraws one row in place instead of reloading the table. The status carries its MAC without
// colons and in lower case, so the entry's MAC is brought to that form before comparing. The first
// match ends the search.
void RemoteDeviceListViewController::updateTableViewCellWithFWUpgradeStatus(const FWUpgradeStatus& status) {
  for (size_t i = 0; i < entryCount(); ++i) {
    auto* e = entryAt(static_cast<int64_t>(i));
    if (!e || filteredMAC(entryText(*e, "mac")) != status.mac()) continue;
    auto table = listtableView();
    auto cell = table ? std::dynamic_pointer_cast<DeviceListViewCell>(
                            table->cellForRowAtIndexPath(IndexPath::forRow(static_cast<int64_t>(i), 0)))
                      : nullptr;
    // There is no cell when the row is scrolled out of view. Nothing is lost then, because
    // fillDeviceCell asks the hub for the status when the row is next drawn.
    if (cell) cell->updateWithFWUpgradeStatus(status);
    return;
  }
}

// ---- ordering --------------------------------------------------------------------------------------

size_t RemoteDeviceListViewController::longPressRecognizerCount() const {
  // Counts what is attached to the table itself, so it shows the true number even if longPress_
  // has been replaced.
  auto table = const_cast<RemoteDeviceListViewController*>(this)->listtableView();
  if (!table) return 0;
  size_t n = 0;
  for (auto& g : table->gestureRecognizers())
    if (std::dynamic_pointer_cast<LongPressGestureRecognizer>(g)) ++n;
  return n;
}

// Arms the long press when the last row comes up for display. handleLongPress takes the recogniser
// off the table, and the reload that ends the ordering displays the last row again, which puts a
// new one on. During editing nothing is added.
void RemoteDeviceListViewController::willDisplayCell(TableView& tv, TableViewCell&, const IndexPath& ip) {
  if (tv.isEditing()) return;
  // With three devices outside the order mode there are 4 rows, so row 3 passes this test.
  if (ip.row != numberOfRowsInSection(tv, ip.section) - 1) return;
  // One recogniser for the table, however often its last row comes into view.
  if (longPress_ && longPress_->view()) return;
  longPress_ = std::make_shared<LongPressGestureRecognizer>();
  std::weak_ptr<ViewController> weak = weak_from_this();
  longPress_->addTarget(this, [weak](GestureRecognizer& g) {
    if (auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock())) list->handleLongPress(g);
  });
  tv.addGestureRecognizer(longPress_);
}

// Enters the order mode. A second event of the same press finds the table in editing and returns,
// and an empty list has nothing to order.
void RemoteDeviceListViewController::handleLongPress(GestureRecognizer& recognizer) {
  auto table = listtableView();
  if (!table || table->isEditing() || entryCount() == 0) return;
  showOrderingHint();
  // This runs inside the recogniser's own action, and the table and longPress_ may be its last
  // owners. The local pointer keeps it alive until the method returns.
  auto keep = recognizer.shared_from_this();
  table->removeGestureRecognizer(keep);
  if (longPress_ == keep) longPress_.reset();
  // Editing has to be on before the section is reloaded, because numberOfRowsInSection reads it to
  // leave out the add-camera row.
  table->setEditing(true, !isPad());
  table->reloadSections({0}, isPad() ? TableViewRowAnimation::None : TableViewRowAnimation::Automatic);
  setNavigationItems(true);
  // Keeps a copy of the entries in the order they had before the first move. compareList checks
  // against it, and restoreListOrder puts it back if the user gives up the changes.
  oldArrangedDeviceArray_.clear();
  for (size_t i = 0; i < entryCount(); ++i)
    if (auto* e = entryAt(static_cast<int64_t>(i))) oldArrangedDeviceArray_.push_back(*e);
}

void RemoteDeviceListViewController::showOrderingHint() {
  if (isPad()) {
    auto page = HubPages::make("DeviceListSortingHintViewController");
    // With no back button, the hint page leaves Cancel and Done on the list as the ways out of the
    // order mode.
    page->navigationItem().setHidesBackButton(true);
    if (auto c = content()) c->pushViewController(page, false);
    return;
  }
  auto table = listtableView();
  auto hint = DeviceListSortingHintView::create();
  hint->setFrame({0, 0, view()->bounds().width(), 76});
  hint->lbPrompt()->setText(loc("PROMPT_CHANGE_ORDER"));
  // Tablets show the hint as a page in the detail pane, phones as a header above the rows, so
  // sortingHint_ is set on phones alone.
  sortingHint_ = hint;
  table->setTableHeaderView(hint);
}

void RemoteDeviceListViewController::removeOrderingHint() {
  if (auto table = listtableView()) table->setTableHeaderView(nullptr);
  sortingHint_.reset();
}

bool RemoteDeviceListViewController::canMoveRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // The row count excludes the add-camera row, which has no entry that could be moved.
  return tv.isEditing() && ip.row < static_cast<int64_t>(entryCount());
}

// Applies a finished drag to the entries themselves, so the table and devicesArray_ stay in the
// same order. Positions outside the list leave it unchanged.
void RemoteDeviceListViewController::moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) {
  if (!devicesArray_ || !devicesArray_->allDevicesArray()) return;
  auto& entries = *devicesArray_->allDevicesArray();
  const auto n = static_cast<int64_t>(entries.size());
  if (from.row < 0 || from.row >= n || to.row < 0 || to.row >= n) return;
  auto moved = entries[static_cast<size_t>(from.row)];
  entries.erase(entries.begin() + from.row);
  // After the erase, to.row is already the final position and needs no correction. Moving row 0 to
  // row 2 in A B C D gives B C D first and then B C A D.
  entries.insert(entries.begin() + to.row, std::move(moved));
  // The new order is handed to the application after every move, not just at Done. That is why
  // restoreListOrder has to hand over the old order again. Entries that aren't dictionaries are
  // left out.
  Value order = Value::array();
  for (auto& e : entries)
    if (auto* d = std::get_if<Value>(&e)) order.push_back(*d);
  if (auto app = tessaraLiteAppDelegate::sharedAppDelegate()) app->createCustomDiction(order);
}

// Tells whether the order differs from the copy made at the start of ordering. Positions are
// compared by device number, so a changed name or online state doesn't count. No copy means no
// change.
bool RemoteDeviceListViewController::compareList() const {
  if (oldArrangedDeviceArray_.empty()) return false;
  // A list replaced while ordering may be shorter or longer: that is a change, and no position
  // past its end is read.
  if (oldArrangedDeviceArray_.size() != entryCount()) return true;
  for (size_t i = 0; i < oldArrangedDeviceArray_.size(); ++i) {
    auto* now = entryAt(static_cast<int64_t>(i));
    if (!now || entryText(oldArrangedDeviceArray_[i], "korvono") != entryText(*now, "korvono")) return true;
  }
  return false;
}

// Editing is switched off before the reload so that the add-camera row is counted again. Callers
// that replaced the entries ask for a full reload; the others redraw the one section.
void RemoteDeviceListViewController::endOrdering(bool reloadAll) {
  auto table = listtableView();
  if (!table) return;
  table->setEditing(false, false);
  if (reloadAll)
    table->reloadData();
  else
    table->reloadSections({0}, isPad() ? TableViewRowAnimation::None : TableViewRowAnimation::Automatic);
  setNavigationItems(false);
}

void RemoteDeviceListViewController::cancelClicked() {
  // A changed order isn't thrown away at once. The alert asks first, and the list stays in the
  // order mode until alertViewClickedButtonAtIndex gets the answer.
  if (compareList()) {
    alert(loc("ALERT_TITLE_LISTING_CHANGED"), loc("ALERT_MSG_LISTING_CHANGED"),
          std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagOrderChanged);
    return;
  }
  if (!isOrdering()) return;
  if (isPad()) {
    if (auto c = content()) c->popToRootVC();
  }
  removeOrderingHint();
  endOrdering(false);
}

// Keeps the new order. The moves are already in devicesArray_, so the numbers are read from it row
// by row and sent to the hub as one list; the hub reports back to onTessaraAccountDidReceiveData.
void RemoteDeviceListViewController::doneClicked() {
  if (!isOrdering()) return;
  removeOrderingHint();
  endOrdering(false);
  Value numbers = Value::array();
  for (size_t i = 0; i < entryCount(); ++i)
    if (auto* e = entryAt(static_cast<int64_t>(i))) numbers.push_back(entryText(*e, "korvono"));
  if (auto h = remoteHub()) h->setDeviceOrder(numbers, std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
}

// Undoes the moves: the entries copied in handleLongPress replace the current ones, and the
// application gets the old order in place of those it was given after each move. The full reload
// is needed because rows may have changed place.
void RemoteDeviceListViewController::restoreListOrder() {
  if (devicesArray_) {
    devicesArray_->removeObjects();
    tessaraDevices::Entries entries(oldArrangedDeviceArray_.begin(), oldArrangedDeviceArray_.end());
    devicesArray_->setAllDevicesArray(std::move(entries));
  }
  Value order = Value::array();
  for (auto& e : oldArrangedDeviceArray_) order.push_back(e);
  if (auto app = tessaraLiteAppDelegate::sharedAppDelegate()) app->createCustomDiction(order);
  removeOrderingHint();
  endOrdering(true);
}

// ---- answers ---------------------------------------------------------------------------------------

void RemoteDeviceListViewController::alertViewClickedButtonAtIndex(AlertView& a, int64_t index) {
  // Done for each answered alert, whatever its tag. After that, button 1 of the order alert is the
  // one answer acted on; the other button leaves the ordering as it stands.
  myUIString::sharedInstance()->reSetAlert();
  if (a.tag() == kTagOrderChanged && index == 1) restoreListOrder();
}

void RemoteDeviceListViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  // Switching pages below may release the last owner of this list, so it holds itself until the
  // answer is handled.
  auto keep = shared_from_this();
  auto h = remoteHub();
  switch (data.event) {
    case 0x100: {
      if (isPad()) {
        auto root = h ? h->mainRootController() : nullptr;
        auto split = root ? root->splitViewController() : nullptr;
        if (auto master =
                std::dynamic_pointer_cast<ServiceControllerPage>(split ? split->serviceNavController() : nullptr))
          master->switchViewControllerWithServiceMode(0, true);
      } else if (h && h->mainTabBarController()) {
        h->mainTabBarController()->switchViewControllerWithNewData(true, true);
      }
      // The setup record is cleared after a delay. The hub is asked again at that point, because
      // the record may be gone by then.
      platform::performAfter(weak_from_this(), kSetupClearDelaySeconds, [] {
        if (auto hb = remoteHub(); hb && hb->getSetupDeviceInfo()) hb->clearCurrentSetupDev();
      });
      break;
    }
    // These three events carry their own text in strMessage. On tablets the selection goes first,
    // as the device it marks was not opened.
    case 0x107:
    case 0x10B:
    case 0x10E:
      if (isPad()) clearSelection();
      alert("", data.strMessage, std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagError);
      break;
    case 0x10A:
      if (isPad())
        if (auto c = content()) c->popToRootVC();
      break;
    // Opens the hub's current device, which checkDeviceAt stored before it sent the request, and
    // not whatever row is selected now.
    case 0x10C:
      openCurrentDevice();
      break;
    default:
      break;
  }
}

// Adding a camera needs Wi-Fi, so any other network state ends in an alert. A named delegate has
// precedence; without one, a phone passes the request to its tab bar and a tablet does nothing.
void RemoteDeviceListViewController::onAddCameraClick(int64_t source) {
  if (NetworkUtility::getCurrentNetworkStatus() != ReachableViaWiFi) {
    alert(loc("ALERT_TITLE_WIFI_REQUIRED"), loc("ALERT_MSG_WIFI_REQUIRED"), {}, kTagError);
    return;
  }
  if (auto d = delegate_.lock()) {
    d->onAddCameraClick(source);
    return;
  }
  // On phones the main tab bar hears the add-camera row when nobody else was named.
  if (auto h = remoteHub(); h && !isPad() && h->mainTabBarController()) h->mainTabBarController()->onAddCameraClick(source);
}

// ---- row gate and tap ------------------------------------------------------------------------------

std::optional<IndexPath> RemoteDeviceListViewController::willSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const auto n = static_cast<int64_t>(entryCount());
  if (n == 0) {
    // On an empty list the add row is the selectable one: row 0 on a tablet, row 1 on a phone,
    // where row 0 is the label.
    if (isPad()) return ip.row == 0 ? std::optional<IndexPath>(ip) : std::nullopt;
    return ip.row == 1 ? std::optional<IndexPath>(ip) : std::nullopt;
  }
  if (ip.row >= n) return ip;
  auto* e = entryAt(ip.row);
  if (!e) return std::nullopt;
  // Copied because the calls below go to the hub and reload the table while the device is still
  // needed.
  const Value device = *e;
  auto h = remoteHub();
  if (!h) return std::nullopt;
  // A device in the middle of an upgrade must not be opened. The reload brings its icon up to
  // date, and the alert says why nothing opens.
  if (h->isDeviceProgressingWithTessaraNo(0, entryText(device, "korvono"))) {
    tv.reloadData();
    alert("", "\n\n" + loc("INDICATOR_UPGRADING") + "\n\n",
          std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagUpgrading);
    return std::nullopt;
  }
  // The same refusal for the operation tracked by MAC, with its own message. The hub's reselect
  // mark is reset here as well.
  if (h->isDeviceProgressingWithMac(1, entryText(device, "mac"))) {
    tv.reloadData();
    alert(loc("try_again_title"), "\n\n" + loc("wifi_saving") + "\n\n", {}, kTagError);
    h->setReSelectDone();
    return std::nullopt;
  }
  if (entryText(device, "online") == "1") return ip;
  // From here on the device is offline. Cameras still have pages that work without a connection;
  // other groups are refused.
  if (entryText(device, "group") != "CAMERA") return std::nullopt;
  if (isPad()) {
    clearSelection();
    tv.reloadData();
    // The order matters: the hub's current device has to be set before selectCellAtCurrentIndex,
    // which reads the hub's index and not currentIndex_. The reload above removed the mark that
    // the call restores.
    h->setCurrRemoteDeviceMac(entryText(device, "mac"));
    currentIndex_ = ip.row;
    currentNumber_ = entryText(device, "korvono");
    selectCellAtCurrentIndex();
    auto page = makeDevicePage("FirmwareInfoViewController",
                               Value{{"device", device}, {"tessaraDevice", device}, {"isLocalDevice", false}});
    if (auto c = content()) {
      c->popToRootVC();
      c->pushViewController(page, false);
    }
    return std::nullopt;
  }
  h->setCurrRemoteDeviceMac(entryText(device, "mac"));
  pushOnList(makeDevicePage("DeviceMenuViewController", Value{{"nibName", "DeviceMenuViewController"},
                                                              {"tessaraDevice", device},
                                                              {"connectType", 0},
                                                              {"isLocalDevice", false}}),
             true);
  return std::nullopt;
}

// Acts on a row that passed the gate, and is also called directly by showDeviceLiveView and
// delaySelect. Those two don't pass through willSelectRowAtIndexPath.
void RemoteDeviceListViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto keep = shared_from_this();
  auto h = remoteHub();
  if (!h) return;
  if (isPad() && h->isNeedRefresh()) {
    // A stale list on a tablet is refreshed instead of opened, because the tapped row may no
    // longer match its device. The mark is reset first, so the next tap isn't caught here again.
    h->setRefreshDone();
    onClickedRefreshButton(nullptr);
    return;
  }
  const auto n = static_cast<int64_t>(entryCount());
  // Phones drop the highlight since a page covers the list. On tablets a device row stays marked,
  // and the add row of an empty list is released.
  if (!isPad() || (n == 0 && ip.row == 0)) tv.deselectRowAtIndexPath(ip, true);
  if (ip.row < n) {
    if (isPad()) {
      // Tapping the device that is already open would rebuild its page and restart the stream, so
      // it is ignored. Coming back from the multi view is the exception: onBackFromMultiView has
      // already made the row current, but its live page still has to be opened.
      if (ip.row == getOffsetIndexWithDeviceRealIndex(h->currRemoteDeviceIndex()) && !isBackFromMulti_) return;
      clearSelection();
    }
    checkDeviceAt(ip.row);
    return;
  }
  onAddCameraClick(kAddCameraSource);
}

// Starts opening a device. The MAC is stored before the account check because the answer, event
// 0x10C, opens whatever the hub then holds as current. The number is kept beside the row so that
// the device can be found again after the list has changed.
void RemoteDeviceListViewController::checkDeviceAt(int64_t row) {
  auto* e = entryAt(row);
  auto h = remoteHub();
  if (!e || !h) return;
  const Value device = *e;
  h->setCurrRemoteDeviceMac(entryText(device, "mac"));
  h->checkAccountAuthentication(device, std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
  h->readyToModify();
  currentIndex_ = row;
  currentNumber_ = entryText(device, "korvono");
}

void RemoteDeviceListViewController::didCountdownProgressFinished() {
  if (entryCount() == 0 || currentIndex_ < 0) return;
  // The list may have changed during the count-down: the device is found again by its number.
  const int64_t row = indexOfNumber(currentNumber_);
  if (row < 0) return;
  checkDeviceAt(row);
}

// ---- opening the confirmed device ----------------------------------------------------------------

Value RemoteDeviceListViewController::currentDevice() const {
  auto h = remoteHub();
  if (!h) return Value();
  auto* e = entryAt(h->currRemoteDeviceIndex());
  return e ? *e : Value();
}

void RemoteDeviceListViewController::pushOnList(const std::shared_ptr<ViewController>& page, bool animated) {
  if (auto nav = listNavigation()) nav->pushViewController(page, animated);
}

void RemoteDeviceListViewController::pushIntoContent(const std::shared_ptr<ViewController>& page, bool animated) {
  if (auto c = content()) c->pushViewController(page, animated);
}

void RemoteDeviceListViewController::selectCellAtCurrentIndex() {
  auto h = remoteHub();
  auto table = listtableView();
  if (!h || !table || h->currRemoteDeviceIndex() < 0) return;
  table->selectRowAtIndexPath(IndexPath::forRow(getOffsetIndexWithDeviceRealIndex(h->currRemoteDeviceIndex()), 0), true,
                              TableViewScrollPosition::None);
}

// Chooses the page by two questions: does the entry name this application, and which group does
// the device belong to? No applications at all leads to a web page; a device for other
// applications or of an unknown group leads to the menu page on phones and the applications page
// on tablets. Tablet pages replace the whole detail stack.
void RemoteDeviceListViewController::openCurrentDevice() {
  auto h = remoteHub();
  if (!h) return;
  const Value device = currentDevice();
  if (!device.is_object()) return;
  const bool pad = isPad();
  const Value apps = device.value("app", Value());
  if (!apps.is_array() || apps.empty()) {
    // Nothing may open it here: the coming-soon page, outside the application.
    if (auto url = h->getURLByType(2, std::nullopt)) Application::shared().openURL(*url);
    if (pad)
      if (auto c = content()) c->popToRootVC();
    return;
  }
  const std::string group = entryText(device, "group");
  // Compares the running bundle's name with the entry's list, so the same device may open here or
  // be left to another application of the family.
  const bool ours = holdsText(apps, platform::app::infoString("CFBundleName"));
  if (ours && group == "CAMERA") {
    if (!pad) {
      pushOnList(makeDevicePage("StandardLiveViewController",
                                Value{{"nibName", nullptr}, {"tessaraDevice", device}, {"isLocalDevice", false}}),
                 true);
      return;
    }
    selectCellAtCurrentIndex();
    isSDPlaybackSettingMode = false;
    auto& defaults = platform::UserDefaults::standard();
    // The live page gets both the full relay time and what is left of it. With a setting of 60 and
    // a normal opening both are 60; back from the multi view with 25 left, it gets 60 and 25.
    const int64_t initRelay = defaults.integerForKey("keyCountdown");
    int64_t leftRelay = initRelay;
    if (isBackFromMulti_) {
      leftRelay = backLeftRelayTime_;
      // Cleared on use, so the saved rest applies to this opening alone and the next tap starts
      // with the full time again.
      isBackFromMulti_ = false;
    } else {
      // The saved mute setting is read for a fresh opening. After the multi view the current state
      // stays as it is.
      isAudioMuted = defaults.boolForKey("mute");
    }
    defaults.setObject("g_runtimeViewMode", "0");
    defaults.synchronize();
    newIPCamVC_ = makeDevicePage("IPCamLiveVC", Value{{"nibName", "IPCamLiveVC_Standard_iPad"},
                                                      {"InfoDict", device},
                                                      {"Mode", 1},
                                                      {"ConnType", 0},
                                                      {"StartStreamFlag", true},
                                                      {"InitRelayTime", initRelay},
                                                      {"LeftRelayTime", leftRelay},
                                                      {"HDFlag", false}});
    // The page is held weakly because the pop finishes later. If another device is opened before
    // that, newIPCamVC_ is replaced, the old page can expire, and it is then not pushed on top of
    // the new one.
    std::weak_ptr<ViewController> page = newIPCamVC_;
    std::weak_ptr<ViewController> weak = weak_from_this();
    if (auto c = content())
      c->popToRootVCWithCompletionBlock([weak, page] {
        auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock());
        if (auto p = page.lock(); p && list) list->pushIntoContent(p, false);
      });
    return;
  }
  if (ours && group == "ROUTER") {
    myGoogleAnalyticsWrapper::sendEvent(
        "Router_Setting", "Enter_Router_Setting",
        "Enter_Router_Setting, " + entryText(device, "model") + ", " + entryText(device, "hw_ver"), 1);
    if (!pad) {
      pushOnList(makeDevicePage("CloudGateViewController",
                                Value{{"nibName", "CloudGateViewController"}, {"routerData", device}}),
                 true);
      return;
    }
    selectCellAtCurrentIndex();
    // Kept in a member because the reboot button later calls this very page through
    // RouterRebootControl.
    newRouterVC_ = makeDevicePage("RouterStatusVC", Value{{"nibName", "RouterStatusVC_iPad"}, {"InfoDict", device}});
    if (auto c = content()) {
      c->popToRootVC();
      c->pushViewController(newRouterVC_, false);
    }
    return;
  }
  if (ours && group == "NVR") {
    if (!pad) {
      pushOnList(makeDevicePage("NVRLoginViewController", Value{{"tessaraDevice", device}}), true);
      return;
    }
    selectCellAtCurrentIndex();
    auto page = makeDevicePage("NVRRootVC", Value{{"nibName", "NVRRootVC_iPad"}, {"InfoDict", device}});
    currentRecorderName = entryText(device, "model");
    if (auto c = content()) {
      c->popToRootVC();
      c->pushViewController(page, false);
    }
    return;
  }
  // Named for other applications only, or a group this application has no page for.
  if (!pad) {
    pushOnList(makeDevicePage("DeviceMenuViewController", Value{{"nibName", "DeviceMenuViewController"},
                                                                {"tessaraDevice", device},
                                                                {"connectType", 0},
                                                                {"isLocalDevice", false}}),
               true);
    return;
  }
  auto page = makeDevicePage("MyAppsVC", Value{{"nibName", "MyApps_iPad"},
                                               {"useDefaltTitle", false},
                                               {"titleAlignment", 1},
                                               {"myAppsVCTitle", entryText(device, "model")},
                                               {"myAppsKeys", apps}});
  if (auto c = content()) {
    c->popToRootVC();
    c->pushViewController(page, true);
  }
}

// ---- a device number handed in ---------------------------------------------------------------------

void RemoteDeviceListViewController::openPendingAfterList() {
  auto h = remoteHub();
  if (!h || !h->isLaunched() || pendingTessaraNo.empty()) return;
  const int64_t row = indexOfNumber(pendingTessaraNo);
  if (row < 0) {
    // Called directly: this is the main thread already.
    h->invaildTessaraNo();
    return;
  }
  // entryAt can be dereferenced here because indexOfNumber returned a valid row.
  const Value apps = entryAt(row)->value("app", Value());
  const bool family = std::any_of(std::begin(kFamilyApps), std::end(kFamilyApps),
                                  [&](const char* name) { return holdsText(apps, name); });
  if (!family) {
    h->needThrirdPartyApp();
    return;
  }
  // Calls the base version directly, which leaves out the sign-in test and the selection made by
  // this class's own reloadData.
  DeviceListViewController::reloadData(nullptr);
  if (isPad()) {
    auto root = h->mainRootController();
    auto split = root ? root->splitViewController() : nullptr;
    auto master = split ? split->serviceNavController() : nullptr;
    auto top = master ? master->topViewController() : nullptr;
    // On tablets the device is opened if this kind of list is the page on top of the master pane.
    // Otherwise the number stays pending for the next appearance.
    if (!std::dynamic_pointer_cast<RemoteDeviceListViewController>(top)) return;
  }
  NotificationCenterHandler::sharedInstance().postNotificationName("enterDevice");
}

void RemoteDeviceListViewController::showDeviceLiveView(const std::string& tessaraNo) {
  const int64_t row = indexOfNumber(tessaraNo);
  if (row < 0) {
    alert("", loc("ALERT_PUSH_NOTIFICATION_TESSARANO_NOT_EXIST"),
          std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()), kTagPushDeviceMissing);
    return;
  }
  auto h = remoteHub();
  // Takes away the current device first. Otherwise, on a tablet, a number naming the device
  // already current would stop at the test in didSelectRowAtIndexPath and not be opened.
  if (h) h->setCurrRemoteDeviceMac(std::nullopt);
  if (auto table = listtableView()) didSelectRowAtIndexPath(*table, IndexPath::forRow(row, 0));
  // Has to come last: viewDidAppear passes pendingTessaraNo itself, so tessaraNo refers to the
  // same string and is empty from here on.
  pendingTessaraNo.clear();
}

// ---- tablet page bar -------------------------------------------------------------------------------

std::shared_ptr<View> RemoteDeviceListViewController::pageBar(const std::vector<uint64_t>& codes, uint64_t page,
                                                              double extraWidth) {
  auto bar =
      std::make_shared<Toolbar>(Rect{0, 0, kBarItemWidth * static_cast<double>(codes.size()) + extraWidth, kBarHeight});
  bar->setClipsToBounds(true);
  bar->setTestId("page-bar");
  std::weak_ptr<ViewController> weak = weak_from_this();
  std::vector<BarButtonItemPtr> items;
  for (size_t i = 0; i < codes.size(); ++i) {
    const uint64_t code = codes[i];
    const std::string stem = barImageStem(code);
    auto button = pageBarButton(Rect{kBarItemWidth * static_cast<double>(i), 0, kBarItemWidth, kBarHeight},
                                stem + (code == page ? "_focus" : "_normal"), code == page, barTitleKey(code));
    button->setTag(static_cast<int64_t>(code));
    button->setTestId("page-bar-" + std::to_string(code));
    // The handler carries its code by value, so each button leads to its own case in pageBarAction
    // however the tab lists change later.
    button->addTarget(
        this,
        [weak, code](Control&) {
          if (auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock()))
            list->pageBarAction(code);
        },
        TouchUpInside);
    items.push_back(std::make_shared<BarButtonItem>(button));
  }
  bar->setItems(std::move(items));
  return bar;
}

// Builds the page bar for the page that calls it and puts it into that page's navigation item.
// Which bar it is follows from the code's range. The tab lists are stored in members because
// jumpToPage and NVRSegmentChanged translate between positions and codes through them.
void RemoteDeviceListViewController::setSegmentEnable(bool enable, int64_t code, ViewController& caller) {
  if (code < 0 || code > 13 || code == kPageMultiView) return;
  const auto page = static_cast<uint64_t>(code);
  auto h = remoteHub();
  if (isCameraCode(page)) {
    const Value device = currentDevice();
    const bool online = entryText(device, "online") == "1";
    ipcamTabs_.clear();
    // Live view, playback and settings need a reachable camera. An offline one is left with
    // firmware and removal, the codes 6 and 7.
    if (online) {
      ipcamTabs_.push_back(kPageLiveView);
      if (check_couldBePlayback()) ipcamTabs_.push_back(kPagePlayback);
      ipcamTabs_.push_back(kPageSettings);
    }
    // An entry without fw_uptodate counts as current. An online camera with fw_uptodate "0" that
    // can play back gets 0, 1, 3, 5, 7, and the Plus edition adds 4 at the end.
    const bool upgradable = device.is_object() && device.contains("fw_uptodate") && entryText(device, "fw_uptodate") != "1";
    ipcamTabs_.push_back(upgradable && online ? kPageFirmwareUpgrade : kPageFirmware);
    ipcamTabs_.push_back(kPageRemove);
    if (h && h->isPlusEdition() && online) ipcamTabs_.push_back(kPageMultiView);
    auto item = std::make_shared<BarButtonItem>(pageBar(ipcamTabs_, page, kBarItemWidth));
    item->setEnabled(enable);
    caller.navigationItem().setRightBarButtonItem(item);
    return;
  }
  if (isRouterCode(page)) {
    // The router's tabs are fixed and don't depend on its state, so no entry is read.
    routerTabs_ = {kPageRouterStatus, kPageRouterSettings, kPageRouterReboot};
    caller.navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(pageBar(routerTabs_, page, 50)));
    return;
  }
  if (isRecorderCode(page)) {
    nvrTabs_ = {kPageRecorderChannels};
    // Recorders get a segmented control on the left side instead of a toolbar on the right. With
    // one tab its width is 70 * 1 + 10 = 80. The segments start with empty texts, one for each
    // tab.
    auto segments = std::make_shared<SegmentedControl>(
        std::vector<std::string>(nvrTabs_.size()), Rect{5, 5, 70.0 * static_cast<double>(nvrTabs_.size()) + 10, 30});
    for (size_t i = 0; i < nvrTabs_.size(); ++i) {
      // The segment is its picture; without it the selected segment was an empty blue button.
      segments->setImage(Image::named(barImageStem(nvrTabs_[i]) + "_normal"), i);
      segments->setEnabledForSegment(enable, i);
      if (nvrTabs_[i] == page) segments->setSelectedSegmentIndex(static_cast<int64_t>(i));
    }
    segments->setTestId("page-bar-recorder");
    std::weak_ptr<ViewController> weak = weak_from_this();
    segments->addTarget(
        this,
        [weak](Control& c) {
          auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock());
          if (auto* s = dynamic_cast<SegmentedControl*>(&c); s && list) list->NVRSegmentChanged(*s);
        },
        ValueChanged);
    caller.navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(segments));
  }
}

// Moves the mark of a bar that is already on screen, without changing pages. It works on a
// segmented control in the caller's left bar item, the place where setSegmentEnable puts the
// recorder bar; with anything else there it returns. The position is found by searching the stored
// tab list for the code.
void RemoteDeviceListViewController::jumpToPage(int64_t code, bool, ViewController& caller) {
  if (code < 0 || code > 12) return;
  const auto page = static_cast<uint64_t>(code);
  const std::vector<uint64_t>* codes = nullptr;
  if (isCameraCode(page) && page != kPagePlayback && !ipcamTabs_.empty()) codes = &ipcamTabs_;
  if (isRouterCode(page) && !routerTabs_.empty()) codes = &routerTabs_;
  if (isRecorderCode(page) && !nvrTabs_.empty()) codes = &nvrTabs_;
  if (!codes) return;
  auto left = caller.navigationItem().leftBarButtonItem();
  auto segments = left ? std::dynamic_pointer_cast<SegmentedControl>(left->customView()) : nullptr;
  if (!segments) return;
  for (size_t i = 0; i < codes->size(); ++i)
    if ((*codes)[i] == page) segments->setSelectedSegmentIndex(static_cast<int64_t>(i));
}

void RemoteDeviceListViewController::pageBarAction(uint64_t code) {
  switch (code) {
    case kPageLiveView:
      return liveViewButtonClick();
    case kPagePlayback:
      return playBackButtonClick();
    case kPageSettings:
      return settingButtonClick();
    case kPageMultiView:
      return multiButtonClick();
    case kPageFirmwareUpgrade:
    case kPageFirmware:
      return firmwareUpgradeButtonClick();
    case kPageRemove:
      return removeDeviceButtonClick();
    case kPageRouterStatus:
      return routerButtonClick();
    case kPageRouterSettings:
      return routerSettingButtonClick();
    case kPageRouterReboot:
      return routerRebootButtonClick();
    default:
      return;
  }
}

// Index 0 is the root of the detail pane and index 1 the device's first page. The button handlers
// return there before pushing, so the stack stays at root, first page and the chosen page however
// often the user switches.
void RemoteDeviceListViewController::backToFirstPage(bool animated) {
  if (auto c = content()) UINavigationController_Extend::popToViewControllerAtIndex(*c, 1, animated);
}

namespace {
// Also true without a hub, so a handler that passes this test has both a hub and a current device
// index.
bool noCurrentDevice() {
  auto h = remoteHub();
  return !h || h->currRemoteDeviceIndex() == TessaraGlobalHandler::kNoDeviceIndex;
}
}  // namespace

// The stream flag is set before the pop, so the live page already has it when it comes back on
// top.
void RemoteDeviceListViewController::liveViewButtonClick() {
  if (auto live = std::dynamic_pointer_cast<LivePageControl>(newIPCamVC_)) live->setStartStreamFlag(true);
  backToFirstPage(false);
}

void RemoteDeviceListViewController::playBackButtonClick() {
  if (noCurrentDevice()) return;
  auto page = makeDevicePage("SDPlayback_FirstLevelVC",
                             Value{{"nibName", "SDPlayback_FirstLevelVC_Normal_iPad"}, {"infoDict", currentDevice()}});
  backToFirstPage(false);
  pushIntoContent(page, false);
}

void RemoteDeviceListViewController::settingButtonClick() {
  if (noCurrentDevice()) return;
  auto page = makeDevicePage("IPCamSetting", Value{{"nibName", "IPCamSetting_iPad"}, {"infoDict", currentDevice()}});
  backToFirstPage(false);
  pushIntoContent(page, false);
}

// Serves both firmware codes; whether an upgrade is available changes the tab's code but not the
// page opened.
void RemoteDeviceListViewController::firmwareUpgradeButtonClick() {
  if (noCurrentDevice()) return;
  const Value device = currentDevice();
  auto page = makeDevicePage("FirmwareInfoViewController",
                             Value{{"device", device}, {"tessaraDevice", device}, {"isLocalDevice", false}});
  backToFirstPage(false);
  pushIntoContent(page, false);
}

void RemoteDeviceListViewController::removeDeviceButtonClick() {
  if (noCurrentDevice()) return;
  const Value device = currentDevice();
  auto page = makeDevicePage("RemoveDeviceViewController", Value{{"device", device}, {"tessaraDevice", device}});
  backToFirstPage(false);
  pushIntoContent(page, false);
}

// The router's first page is its status page, so going back is all that is needed and nothing is
// pushed.
void RemoteDeviceListViewController::routerButtonClick() {
  if (noCurrentDevice()) return;
  backToFirstPage(true);
}

void RemoteDeviceListViewController::routerSettingButtonClick() {
  if (noCurrentDevice()) return;
  auto page = makeDevicePage("RouterNewSettingVC",
                             Value{{"nibName", "RouterNewSettingVC_iPad"}, {"InfoDict", currentDevice()}});
  backToFirstPage(false);
  pushIntoContent(page, false);
}

// Works on the status page kept by openCurrentDevice instead of pushing a new one. The bar is
// rebuilt first so that the reboot button shows as the chosen one while the page runs the reboot.
void RemoteDeviceListViewController::routerRebootButtonClick() {
  if (noCurrentDevice()) return;
  auto reboot = std::dynamic_pointer_cast<RouterRebootControl>(newRouterVC_);
  if (!reboot) return;
  setSegmentEnable(true, kPageRouterReboot, *newRouterVC_);
  reboot->runRebootRouter();
}

// Ignores a segment that is already chosen. The index is checked against both ends before it is
// used, since a segmented control may report -1 for no selection. Code 8 is the recorder's channel
// page, the first page of its stack.
void RemoteDeviceListViewController::NVRSegmentChanged(SegmentedControl& control) {
  const int64_t index = control.selectedSegmentIndex();
  if (index == lastNVRSegmentIndex_ || nvrTabs_.empty()) return;
  lastNVRSegmentIndex_ = index;
  if (index >= 0 && static_cast<size_t>(index) < nvrTabs_.size() && nvrTabs_[static_cast<size_t>(index)] == 8)
    backToFirstPage(false);
}

// ---- multi view ------------------------------------------------------------------------------------

void RemoteDeviceListViewController::multiButtonClick() {
  auto h = remoteHub();
  if (!h) return;
  auto& defaults = platform::UserDefaults::standard();
  const int64_t initRelay = defaults.integerForKey("keyCountdown");
  int64_t leftRelay = initRelay;
  if (!noCurrentDevice() && newIPCamVC_) {
    if (auto live = std::dynamic_pointer_cast<LivePageControl>(newIPCamVC_)) {
      // The rest is read before the stream is stopped, so the multi view goes on counting from
      // where the live page was. With no live page it starts with the full time.
      leftRelay = live->getLeftRelayTime();
      live->stopStream();
    }
  }
  Value all = Value::array();
  for (size_t i = 0; i < entryCount(); ++i)
    if (auto* e = entryAt(static_cast<int64_t>(i))) all.push_back(*e);
  const std::string start = entryText(currentDevice(), "korvono");
  // The start is an explicit null when no device is current, and not an empty string.
  multiVC_ = makeDevicePage("IPCamMultiViewVC", Value{{"nibName", "IPCamMultiViewVC_iPad"},
                                                      {"withArray", all},
                                                      {"startID", start.empty() ? Value() : Value(start)},
                                                      {"InitRelayTime", initRelay},
                                                      {"LeftRelayTime", leftRelay}});
  if (auto multi = std::dynamic_pointer_cast<MultiViewControl>(multiVC_))
    multi->setMultiViewDelegate(std::dynamic_pointer_cast<IPCamMultiViewVCDelegate>(shared_from_this()));
  clearSelection();
  if (auto c = content()) c->popToRootVC();
  auto root = h->mainRootController();
  if (root && root->splitViewController()) {
    auto multi = multiVC_;
    // A container transition needs both controllers to be children of the root, so the multi view
    // is added before it starts.
    root->addChildViewController(multi);
    std::shared_ptr<ViewController> split = root->splitViewController();
    // Read before the transition and reapplied inside its animation block, so that the right-hand
    // landscape is kept through the flip.
    const bool landscapeRight = Application::shared().statusBarOrientation() == InterfaceOrientation::LandscapeRight;
    root->transitionFromViewController(
        split, multi, 1.0, TransitionFlipFromLeft,
        [landscapeRight] {
          if (landscapeRight) Application::shared().setDeviceOrientation(InterfaceOrientation::LandscapeRight);
        },
        [multi](bool) {
          if (auto m = std::dynamic_pointer_cast<MultiViewControl>(multi)) m->didMoveToRootController();
        });
  }
  // The root controller holds the multi view from here on.
  multiVC_.reset();
}

// Returns to the device last shown in the multi view: marks its row, makes it current at the hub
// and opens it again a little later. The flag and the saved time have to be set before that, since
// didSelectRowAtIndexPath and openCurrentDevice read them. A number no longer listed ends the
// method before anything is marked.
void RemoteDeviceListViewController::onBackFromMultiView(ViewController&, const std::string& tessaraId,
                                                         int64_t leftRelayTime) {
  auto h = remoteHub();
  if (!h) return;
  h->camClose(2, tessaraId, false);
  const int64_t row = indexOfNumber(tessaraId);
  if (row < 0) return;
  isBackFromMulti_ = true;
  backLeftRelayTime_ = leftRelayTime;
  if (auto table = listtableView()) {
    table->scrollToRowAtIndexPath(IndexPath::forRow(row, 0), TableViewScrollPosition::Bottom, false);
    table->selectRowAtIndexPath(IndexPath::forRow(row, 0), true, TableViewScrollPosition::Bottom);
  }
  h->setCurrRemoteDeviceMac(entryText(*entryAt(row), "mac"));
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The number is captured as a copy, because the reference passed in may be gone by the time the
  // delayed call runs.
  platform::performAfter(weak_from_this(), kReselectDelaySeconds, [weak, tessaraId] {
    if (auto list = std::dynamic_pointer_cast<RemoteDeviceListViewController>(weak.lock()))
      list->delaySelect(tessaraId);
  });
}

// Second half of the return from the multi view. On a tablet isBackFromMulti_ lets the already
// current row through, the account check follows, and its answer leads to openCurrentDevice, which
// uses the saved time and clears the flag.
void RemoteDeviceListViewController::delaySelect(const std::string& tessaraNo) {
  // The list may have been replaced in the meantime: the device is looked up again.
  const int64_t row = indexOfNumber(tessaraNo);
  auto table = listtableView();
  if (row < 0 || !table) return;
  didSelectRowAtIndexPath(*table, IndexPath::forRow(row, 0));
}
