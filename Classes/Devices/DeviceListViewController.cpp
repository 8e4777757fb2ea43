/*
 * Shared base of the local and cloud device lists: it owns the table, the bar buttons, the
 * tablet's switch bar and the recording lock, while the rows and index mapping here are empty
 * defaults for concrete lists to override. viewDidLoad subscribes to notifications and builds the
 * controls, viewWillAppear fits the insets and bar items, and viewDidAppear puts the dimming view
 * on top. isLocal_ decides which of the hub's current devices is meant and which list the switch
 * bar leads to. Lock requests are stored first and applied when the page is on screen, so the
 * order of notification and appearance does not matter.
 */
#include "DeviceListViewController.h"

#include <algorithm>
#include <mutex>

#include "Classes/Core/ContentController.h"
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"

using namespace platform::ui;

namespace {

// The list's page: a white view filled by the table. The same layout serves phones and tablets.
std::shared_ptr<View> buildListLayout(ViewController* owner) {
  const auto screen = Application::shared().screenBounds();
  auto v = make<View>(Rect{0, 0, screen.width(), screen.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = make<TableView>(Rect{0, 0, screen.width(), screen.height()});
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setTestId("listtableView");
  v->addSubview(table);
  // Hands the table to the page so that viewDidLoad does not create a second one.
  if (auto page = dynamic_cast<DeviceListViewController*>(owner)) page->setListtableView(table);
  return v;
}

// The values of a features entry: an array of names, or a text of names joined by ",".
std::optional<std::vector<std::string>> featureNames(const platform::Value* v) {
  // No value means the entry is missing or of another type, which callers treat differently from a
  // list that is present but empty.
  if (!v || v->is_null()) return std::nullopt;
  std::vector<std::string> out;
  if (v->is_array()) {
    for (const auto& e : *v)
      if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
  }
  if (v->is_string()) {
    const auto& s = v->get_ref<const std::string&>();
    size_t start = 0;
    // Running while start equals the size lets the text after the last comma be handled too; the
    // step past the end then stops the loop. "SDCARD, ,LR-M" gives "SDCARD" and "LR-M": the middle
    // item is trimmed to nothing and dropped. An empty text gives an empty list.
    while (start <= s.size()) {
      size_t end = s.find(',', start);
      if (end == std::string::npos) end = s.size();
      std::string item = s.substr(start, end - start);
      item.erase(0, item.find_first_not_of(' '));
      // For an item of spaces, the line above has already erased everything. The search then
      // returns npos, and npos + 1 wraps to 0, which is a valid position in an empty string.
      item.erase(item.find_last_not_of(' ') + 1);
      if (!item.empty()) out.push_back(item);
      start = end + 1;
    }
    return out;
  }
  return std::nullopt;
}

bool holds(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The pointer refers into the dictionary passed in, so it must not be kept beyond that
// dictionary's life or past a change to it. Null covers both a missing key and a value that is not
// an object.
const platform::Value* member(const platform::Value& dict, const char* key) {
  if (!dict.is_object()) return nullptr;
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &*it;
}

}  // namespace

DeviceListViewController::DeviceListViewController(bool isLocal, std::string nibName)
    : ViewController(std::move(nibName)), isLocal_(isLocal) {
  // Registered on construction so that the layout name is known before the view is first loaded.
  registerLayouts();
}

DeviceListViewController::~DeviceListViewController() {
  // A list whose view was not loaded has not subscribed to anything, so it leaves the center
  // alone.
  if (observing_) NotificationCenterHandler::sharedInstance().removeObserver(this);
}

void DeviceListViewController::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout(kLayoutName, buildListLayout);
    Layouts::registerLayout(std::string(kLayoutName) + "_iPad", buildListLayout);
  });
}

// Works once a shared_ptr owns the page; a call from the constructor would throw.
std::shared_ptr<DeviceListViewController> DeviceListViewController::sharedSelf() {
  return std::static_pointer_cast<DeviceListViewController>(shared_from_this());
}

double DeviceListViewController::rowHeight() {
  return isPad() ? kTabletRowHeight : kPhoneRowHeight;
}

// Makes a page by class name and hands it what it accepts: arguments if it takes them, and this
// list as its bar delegate if the concrete list implements that interface. When no page can be
// made, both casts give null and the caller receives null.
std::shared_ptr<ViewController> DeviceListViewController::makeDevicePage(const std::string& className,
                                                                         const platform::Value& arguments) {
  auto page = HubPages::make(className);
  if (auto args = std::dynamic_pointer_cast<ArgumentsPage>(page)) args->setPageArguments(arguments);
  if (auto client = std::dynamic_pointer_cast<PageBarClient>(page))
    if (auto bar = std::dynamic_pointer_cast<PageCTLDelegate>(shared_from_this())) client->setPageCTLDelegate(bar);
  return page;
}

// Held weakly because it is the parent on phones and the list itself on tablets; a strong pointer
// could keep either alive. Callers must expect null.
std::shared_ptr<ViewController> DeviceListViewController::vcForNavBarSettings() const {
  return vcForNavBarSettings_.lock();
}

void DeviceListViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto self = sharedSelf();
  auto& center = NotificationCenterHandler::sharedInstance();
  center.addObserver(self, &DeviceListViewController::onReceiveShowEmptyContentNotification,
                     kNeedShowEmptyContentNotification);
  center.addObserver(self, &DeviceListViewController::lockAllElements, kHandleManualRecordingNotification);
  center.addObserver(self, &DeviceListViewController::onReceiveFWStatusChangeNotification,
                     kFwUpgradeStatusChangeNotification);
  // Tells the destructor that there are subscriptions to remove.
  observing_ = true;

  auto normal = Image::named("devicelist_app_menu_button_normal");
  // The button takes the size of its picture, or 44 by 44 points when the picture is missing, so
  // that it can still be tapped.
  settingButton_ = make<Button>(Rect{{0, 0}, normal ? normal->size() : Size{44, 44}});
  settingButton_->setBackgroundImage(normal, StateNormal);
  settingButton_->setBackgroundImage(Image::named("devicelist_app_menu_button_focus"), StateHighlighted);
  settingButton_->setTestId("settingButton");
  // The list owns its button, so the handler holds the list weakly to avoid a cycle; the tap
  // recognizer below uses the same pointer.
  std::weak_ptr<DeviceListViewController> weak = self;
  settingButton_->addTarget(
      this,
      [weak](Control& sender) {
        if (auto s = weak.lock()) s->onClickedSettingButton(&sender);
      },
      TouchUpInside, "onClickedSettingButton:");

  if (!listtableView_) {
    // A layout without a table: the page makes its own, filling the view.
    listtableView_ = make<TableView>(view()->bounds());
    listtableView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    view()->addSubview(listtableView_);
  }
  listtableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
  listtableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
  // Comes after the data source and delegate are set, so that the first rows come from this page.
  listtableView_->reloadData();

  if (isPad()) {
    const auto screen = Application::shared().screenBounds();
    const double top = 20 + NavigationBar::kHeight;
    // Landscape: the master column runs down to the bottom of the short side.
    const double shortSide = std::min(screen.width(), screen.height());
    // The top leaves room for the status bar and navigation bar. For example, a short side of 768
    // and a top of 64 give a column 704 high.
    view()->setFrame({0, top, kTabletListWidth, shortSide - top});
    listtableView_->setFrame(view()->bounds());
    const auto b = view()->bounds();
    vModeSwitch_ = make<View>(Rect{0, b.height() - kSwitchBarHeight, b.width(), kSwitchBarHeight});
    vModeSwitch_->setBackgroundColor(Color::rgba(0, 0.69, 0.816, 1));
    // The flexible top margin keeps the bar at the bottom edge when the height of the view
    // changes.
    vModeSwitch_->setAutoresizingMask(FlexibleTopMargin | FlexibleWidth);
    vModeSwitch_->setTestId("vModeSwitch");
    vModeSwitchLabel_ = make<Label>(Rect{0, 0, b.width(), kSwitchBarHeight});
    vModeSwitchLabel_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    vModeSwitchLabel_->setTextAlignment(TextAlignment::Center);
    vModeSwitchLabel_->setTextColor(Color::white());
    // Names the other list, the one a tap leads to, not the one on screen.
    vModeSwitchLabel_->setText(
        platform::localizedString(isLocal_ ? "REMOTE_DEVICES_LIST_TITLE_ROW" : "LOCAL_CAMERAS_LIST_TITLE_ROW"));
    // The tap recognizer is attached to the label itself, so the label has to accept touches.
    vModeSwitchLabel_->setUserInteractionEnabled(true);
    vModeSwitchLabel_->setTestId("switchLabel");
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(this, [weak](GestureRecognizer&) {
      if (auto s = weak.lock()) s->onSwitchButtonClick();
    });
    vModeSwitchLabel_->addGestureRecognizer(tap);
    vModeSwitch_->addSubview(vModeSwitchLabel_);
    // On tablets the list carries its own bar items; on phones they go to the page that contains
    // it.
    vcForNavBarSettings_ = self;
  } else {
    vcForNavBarSettings_ = parentViewController();
  }
}

// Work that depends on the current surroundings is redone at each appearance: the bottom inset,
// the switch bar's place, the bar items and a pending refresh.
void DeviceListViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The parent may have changed since load (phones: the main tab bar).
  if (!isPad()) {
    if (auto parent = parentViewController()) vcForNavBarSettings_ = parent;
  }
  double bottom = 0;
  if (Application::shared().systemVersion() >= 7) {
    // The length of the view covered by a bar at the bottom of the screen.
    if (auto tabs = tabBarController(); tabs && view()->window()) {
      auto bar = tabs->tabBar();
      if (bar && !bar->isHidden() && bar->window()) {
        // Both rectangles are converted to window coordinates, as the view and the tab bar have
        // different parents and their own frames cannot be compared.
        const Rect mine = view()->convertRectToView(view()->bounds(), nullptr);
        const Rect barRect = bar->convertRectToView(bar->bounds(), nullptr);
        // The overlap is limited to between 0 and the bar's height. With the bar from 519 to 568,
        // a view ending at 568 gives 49, one ending at 519 gives 0, and one reaching to 600 gives
        // 81, which the next line cuts back to 49.
        bottom = std::max(0.0, mine.maxY() - barRect.minY());
        bottom = std::min(bottom, barRect.height());
      }
    }
  }
  // The switch bar covers the end of the table, so the last row needs this much more room to
  // scroll clear of it.
  if (isPad()) bottom += kSwitchBarHeight;
  // The current inset is read first so that a change made elsewhere to the other three sides
  // survives.
  auto inset = listtableView_->contentInset();
  inset.bottom = bottom;
  listtableView_->setContentInset(inset);

  // Puts the bar back when it has been moved to another parent in the meantime; otherwise its
  // frame is left alone.
  if (isPad() && vModeSwitch_ && vModeSwitch_->superview() != view()) {
    const auto tb = listtableView_->frame();
    vModeSwitch_->setFrame({0, view()->bounds().height() - kSwitchBarHeight, tb.width(), kSwitchBarHeight});
    view()->addSubview(vModeSwitch_);
  }

  if (auto navOwner = vcForNavBarSettings()) {
    std::weak_ptr<DeviceListViewController> weak = sharedSelf();
    // A new refresh item is made at each appearance, while the settings item wraps the same button
    // again. New items start without the lock, which is why applyLock follows at the end.
    auto refresh = UIBarButtonItem_StyledButton::styledRefreshBarButtonItemWithTarget(this, [weak](Control& sender) {
      if (auto s = weak.lock()) s->onClickedRefreshButton(&sender);
    });
    auto& item = navOwner->navigationItem();
    item.setRightBarButtonItem(refresh);
    item.setLeftBarButtonItem(std::make_shared<BarButtonItem>(settingButton_));
    item.setHidesBackButton(true, false);
  }

  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub->isNeedRefresh()) {
    // The request is marked done before the refresh starts, so that a new request made during the
    // refresh is not wiped out.
    hub->setRefreshDone();
    onClickedRefreshButton(nullptr);
  }
  // A lock asked for while the page was off screen holds now (the bar items were just made).
  if (blockView_) applyLock();
}

// Prepares the dimming view here, once the page has its final size, and then applies whatever lock
// state was last asked for.
void DeviceListViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!blockView_) {
    blockView_ = make<View>(view()->bounds());
    blockView_->setBackgroundColor(Color::black());
    blockView_->setAlpha(0.5);
    blockView_->setHidden(true);
    // This view just darkens the page. Touches are stopped by applyLock, which turns off
    // interaction on the page's view.
    blockView_->setUserInteractionEnabled(false);
    blockView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    blockView_->setTestId("blockView");
  }
  // The view is created once but refitted at each appearance, as the bounds may have changed
  // since.
  blockView_->setFrame(view()->bounds());
  if (blockView_->superview() != view()) view()->addSubview(blockView_);
  // Rows or bars added since the last appearance would otherwise lie above the dimming.
  view()->bringSubviewToFront(blockView_);
  applyLock();
}

unsigned DeviceListViewController::supportedInterfaceOrientations() const {
  return isPad() ? (maskFor(InterfaceOrientation::LandscapeLeft) | maskFor(InterfaceOrientation::LandscapeRight))
                 : maskFor(InterfaceOrientation::Portrait);
}

bool DeviceListViewController::shouldAutorotate() const {
  return isPad();
}

void DeviceListViewController::reloadData(const std::shared_ptr<tessaraDevices>& devices) {
  // A null list means "redraw what you have": the current devices stay and the table is still
  // reloaded. Use clearDeviceArray to drop them.
  if (devices) devicesArray_ = devices;
  if (listtableView_) listtableView_->reloadData();
}

void DeviceListViewController::clearDeviceArray() {
  // The table is not reloaded here; callers that want the rows gone follow up with reloadData.
  devicesArray_.reset();
}

bool DeviceListViewController::hasTableHeaderView() const {
  return listtableView_ && listtableView_->tableHeaderView() != nullptr;
}

// Removes the row highlight, closes the connection to the selected device and forgets the
// selection. It relies on the concrete list's getOffsetIndexWithDeviceRealIndex: a negative row
// ends it before anything is closed or cleared.
void DeviceListViewController::clearSelection() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Read before the selection is cleared below, as it is still needed to find the device to close.
  const int64_t index = isLocal_ ? hub->currLocalDeviceIndex() : hub->currRemoteDeviceIndex();
  const int64_t row = getOffsetIndexWithDeviceRealIndex(index);
  if (row < 0) return;
  if (listtableView_) {
    // There may be no cell for a row that is scrolled out of view; closing the device goes on
    // regardless.
    if (auto cell = listtableView_->cellForRowAtIndexPath(IndexPath::forRow(row, 0))) cell->setSelected(false);
  }
  if (isLocal_) {
    if (devicesArray_) {
      // Local cameras are closed by their MAC. Cloud devices in the other branch are closed by
      // number, with routers going through a call of their own.
      if (const auto* record = devicesArray_->recordAt(index); record && record->mac())
        hub->camClose(1, *record->mac(), true);
    }
    hub->setCurrLocalDeviceMac(std::nullopt);
  } else {
    if (devicesArray_) {
      if (const auto* device = devicesArray_->dictionaryAt(index)) {
        const std::string number = platform::stringValue(*device, "korvono");
        if (platform::stringValue(*device, "group") == "ROUTER")
          hub->routerClose(number);
        else
          hub->camClose(2, number, true);
      }
    }
    // While the hub reports that it is launched, the cloud selection is kept even though the
    // device has been closed.
    if (!hub->isLaunched()) hub->setCurrRemoteDeviceMac(std::nullopt);
  }
  // -1 stands for no remembered segment, so the next device does not inherit a segment chosen for
  // this one.
  lastRouterSegmentIndex_ = lastIPCamSegmentIndex_ = lastNVRSegmentIndex_ = -1;
}

// Playback needs "SDCARD" without "LR-M" or "CNVR-A" in the firmware's features, and for a local
// camera in the model's as well. With firmware "SDCARD" and model "SDCARD", "LR-M", a cloud device
// passes and a local one does not.
bool DeviceListViewController::check_couldBePlayback() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const int64_t index = isLocal_ ? hub->currLocalDeviceIndex() : hub->currRemoteDeviceIndex();
  if (index == kNoDevice || !devicesArray_) return false;
  std::optional<std::vector<std::string>> model, firmware;
  if (isLocal_) {
    const auto* record = devicesArray_->recordAt(index);
    if (!record) return false;
    model = record->feature();
    firmware = record->deviceFeature();
  } else {
    const auto* device = devicesArray_->dictionaryAt(index);
    if (!device) return false;
    model = featureNames(member(*device, "feature"));
    firmware = featureNames(member(*device, "device_feature"));
  }
  // Both lists must be present, even for a cloud device whose model list is not examined further.
  if (!model || !firmware) return false;
  if (!holds(*firmware, "SDCARD") || holds(*firmware, "LR-M") || holds(*firmware, "CNVR-A")) return false;
  if (!isLocal_) return true;
  return holds(*model, "SDCARD") && !holds(*model, "LR-M") && !holds(*model, "CNVR-A");
}

// Slides the list on a tablet. Appearing raises the switch bar from below; disappearing moves
// table and bar up by the table's height and puts them back when the slide ends. Slides may
// overlap, so slidesRunning_ counts them and the resting frames are shared.
void DeviceListViewController::refreshViewWithAnimatedAndIsAppeared(bool appeared,
                                                                    std::function<void(bool finished)> completion) {
  // Kept as the last slide's block; each slide still runs the completion it was given, once.
  onCompletionBlock_ = completion;
  if (!vModeSwitch_ || !listtableView_) {
    // Nothing to slide (a phone): the caller still hears the end, once.
    if (completion)
      View::animate(
          0, [] {}, [completion](bool finished) { completion(finished); });
    return;
  }
  // Resting frames are taken just when nothing is moving; during a slide the current frames are
  // already displaced and would be remembered as home.
  if (slidesRunning_ == 0) {
    slideTableHome_ = listtableView_->frame();
    slideBarHome_ = vModeSwitch_->frame();
  }
  const auto vb = view()->bounds();
  const double longer = std::max(vb.width(), vb.height());
  auto barFrame = slideBarHome_;
  // The bar's resting place is worked out from the longer side of the view: for bounds of 320 by
  // 704, its top lies at 704 - kSwitchBarHeight.
  barFrame.origin.y = longer - kSwitchBarHeight;
  slideBarHome_ = barFrame;
  const auto tableFrame = slideTableHome_;
  // A slide that interrupts another starts from the resting frames rather than from wherever the
  // earlier one had got to.
  listtableView_->setFrame(tableFrame);
  vModeSwitch_->setFrame(barFrame);
  std::weak_ptr<DeviceListViewController> weak = sharedSelf();
  ++slidesRunning_;
  if (appeared) {
    auto below = barFrame;
    // One bar height lower is the starting point; the animation then brings the bar up to its
    // resting frame.
    below.origin.y += kSwitchBarHeight;
    vModeSwitch_->setFrame(below);
    auto bar = vModeSwitch_;
    View::animate(
        kSlideDuration, [bar, barFrame] { bar->setFrame(barFrame); },
        [weak, completion](bool finished) {
          if (auto self = weak.lock()) --self->slidesRunning_;
          if (completion) completion(finished);
        });
    return;
  }
  auto table = listtableView_;
  auto bar = vModeSwitch_;
  const double shift = tableFrame.height();
  View::animate(
      kSlideDuration,
      [table, bar, tableFrame, barFrame, shift] {
        auto t = tableFrame;
        t.origin.y -= shift;
        table->setFrame(t);
        auto b = barFrame;
        b.origin.y -= shift;
        bar->setFrame(b);
      },
      [weak, table, bar, completion](bool finished) {
        // The list may be gone by now. Table and bar are held by the block, but the count and
        // resting frames belong to the list, so the restoring is skipped without it; the
        // completion still runs.
        auto self = weak.lock();
        if (self) --self->slidesRunning_;
        if (completion) completion(finished);
        // Back to where the list rests (the newest slide's resting place when several ran).
        if (self && self->slidesRunning_ == 0) {
          table->setFrame(self->slideTableHome_);
          bar->setFrame(self->slideBarHome_);
        }
      });
}

// Locks on a dictionary whose "lock" is the text "YES". Any other content unlocks, including a
// missing key or a boolean true.
void DeviceListViewController::lockAllElements(const platform::Notification& n) {
  bool lock = false;
  if (const auto* dict = std::any_cast<platform::Value>(&n.object)) {
    if (dict->is_object()) {
      auto it = dict->find("lock");
      lock = it != dict->end() && it->is_string() && it->get<std::string>() == "YES";
    }
  }
  // Kept even while the page is off screen: a list that comes back after the recording ended must
  // not stay locked, and one hidden during the start must come back locked.
  lockRequested_ = lock;
  // Off screen it is enough to have stored the request; the page applies it when it next appears.
  if (!isViewLoaded() || !view()->window()) return;
  applyLock();
}

// Brings the page in line with lockRequested_. It can be repeated freely, since it sets each state
// outright instead of toggling it.
void DeviceListViewController::applyLock() {
  if (!isViewLoaded()) return;
  const bool lock = lockRequested_;
  if (blockView_) {
    blockView_->setHidden(!lock);
    if (blockView_->superview() == view()) view()->bringSubviewToFront(blockView_);
  }
  // Disables the whole page, including the table and switch bar. The bar items lie outside this
  // view, so they are switched separately below.
  view()->setUserInteractionEnabled(!lock);
  auto& item = navigationItem();
  if (auto right = item.rightBarButtonItem()) right->setEnabled(!lock);
  if (auto left = item.leftBarButtonItem()) left->setEnabled(!lock);
  // On phones the bar items live on the parent page's navigation item.
  if (auto owner = vcForNavBarSettings(); owner && owner.get() != this) {
    if (auto right = owner->navigationItem().rightBarButtonItem()) right->setEnabled(!lock);
    if (auto left = owner->navigationItem().leftBarButtonItem()) left->setEnabled(!lock);
  }
}

void DeviceListViewController::onReceiveShowEmptyContentNotification(const platform::Notification& n) {
  // YES as a boolean, or as the boolean or number value of a dictionary post.
  bool yes = false;
  if (const auto* b = std::any_cast<bool>(&n.object))
    yes = *b;
  else if (const auto* v = std::any_cast<platform::Value>(&n.object))
    yes = (v->is_boolean() && v->get<bool>()) || (v->is_number_integer() && v->get<int64_t>() == 1);
  // A false value or a payload of another type leaves the selection and the detail pane as they
  // are.
  if (!yes) return;
  // The device is closed before the detail pane returns to its first page.
  clearSelection();
  if (auto content = contentController()) content->popToRootVC();
}

// Accepts the status either by value or through a shared pointer, as posters may use both; a null
// pointer or another type is ignored.
void DeviceListViewController::onReceiveFWStatusChangeNotification(const platform::Notification& n) {
  if (const auto* status = std::any_cast<FWUpgradeStatus>(&n.object)) {
    updateTableViewCellWithFWUpgradeStatus(*status);
  } else if (const auto* ptr = std::any_cast<std::shared_ptr<FWUpgradeStatus>>(&n.object)) {
    if (*ptr) updateTableViewCellWithFWUpgradeStatus(**ptr);
  }
}

void DeviceListViewController::onClickedSettingButton(Control*) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The menu is told which list it was opened from before it comes into view.
  if (auto menu = std::dynamic_pointer_cast<SettingMenuPage>(hub->settingTableViewController()))
    menu->setIsLocalDevice(isLocal_);
  if (isPad()) {
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, kModeSettings);
    return;
  }
  // Phones: the lists sit above the application menu in the main navigation.
  std::shared_ptr<NavigationController> nav;
  // The parent's navigation controller is tried first, because on phones the list sits inside that
  // page; its own serves when there is no parent.
  if (auto owner = vcForNavBarSettings()) nav = owner->navigationController();
  if (!nav) nav = navigationController();
  if (nav) nav->popViewControllerAnimated(true);
}

// Asks for the opposite list; the change itself is left to whoever observes the mode notification.
void DeviceListViewController::onSwitchButtonClick() {
  NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification,
                                                                   isLocal_ ? kModeRemoteList : kModeLocalList);
}

// The base shows an empty table. A concrete list that returns rows here must also override
// cellForRowAtIndexPath, which gives null by default.
int64_t DeviceListViewController::numberOfRowsInSection(TableView&, int64_t) {
  return 0;
}

std::shared_ptr<TableViewCell> DeviceListViewController::cellForRowAtIndexPath(TableView&, const IndexPath&) {
  return nullptr;
}

// With the default mappings no row and no device correspond. A concrete list should override both
// together and keep them inverse to each other, since clearSelection goes from device to row.
int64_t DeviceListViewController::getDeviceRealIndexWithSelectedIndex(int64_t) {
  return kNoDevice;
}

int64_t DeviceListViewController::getOffsetIndexWithDeviceRealIndex(int64_t) {
  return kNoDevice;
}

void DeviceListViewController::updateTableViewCellWithFWUpgradeStatus(const FWUpgradeStatus&) {}

void DeviceListViewController::onClickedRefreshButton(Control*) {}

void DeviceListViewController::doneLoadingTableViewData() {}

double DeviceListViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return rowHeight();
}

double DeviceListViewController::heightForFooterInSection(TableView&, int64_t) {
  // Close to zero and paired with the empty view below, so no footer is visible under the rows.
  return 0.01;
}

std::shared_ptr<View> DeviceListViewController::viewForFooterInSection(TableView&, int64_t) {
  return make<View>();
}

// By default a tap just lets the highlight fade; a concrete list overrides this to open the
// device.
void DeviceListViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
}

// Makes a button with a small picture above a one-line name. The caller adds the tap handler and
// places the button.
std::shared_ptr<Button> DeviceListViewController::pageBarButton(const Rect& frame, const std::string& picture,
                                                                bool focused, const std::string& titleKey) {
  auto button = std::make_shared<Button>(frame, ButtonType::Custom);
  // The pictures are drawn for the phone's device menu (60 points): here they shrink to leave the
  // name its line.
  constexpr double kPicture = 26, kTitleHeight = 13;
  // Centred across the width: a 64-point button puts the picture at x 19. Picture, title and their
  // 2-point margins need 2 + 26 + 13 + 2 = 43 points of height; in a lower frame the two would
  // overlap.
  auto image = std::make_shared<ImageView>(Rect{(frame.width() - kPicture) / 2, 2, kPicture, kPicture});
  image->setContentMode(ContentMode::ScaleAspectFit);
  image->setImage(Image::named(picture));
  // Leaves taps on the picture to the button.
  image->setUserInteractionEnabled(false);
  button->addSubview(image);
  auto title = std::make_shared<Label>(Rect{0, frame.height() - kTitleHeight - 2, frame.width(), kTitleHeight});
  title->setText(platform::localizedString(titleKey));
  title->setFont(Font::systemFont(10));
  title->setTextAlignment(TextAlignment::Center);
  // The pictures' inks (focused blue, a shade darker so small text reads on the bar; slate
  // otherwise).
  title->setTextColor(focused ? Color::rgba(0x24 / 255.0, 0x5F / 255.0, 0x9E / 255.0)
                              : Color::rgba(0x35 / 255.0, 0x4D / 255.0, 0x63 / 255.0));
  button->addSubview(title);
  return button;
}
