/*
 * Builds a drop-down camera list that slides out from behind a bar, and keeps which camera is
 * chosen. The layout builder fills the public view members, settingUI fetches the cameras and
 * parks the list above the visible area, and deviceListTableDisplayAction moves it in and out. The
 * choice is stored as the selected mark on the device objects themselves, so the table, the bar's
 * title and the getters all read the same mark. The recording type and recover flag have to be set
 * before settingUI, because they decide where the cameras come from.
 */
#include "DevPopupListCtrler.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;
using platform::localizedString;

namespace {
Color barColor() { return Color::rgba(0.6, 163 / 255.0, 167 / 255.0, 1); }
}  // namespace

// The identifier "Cell" must match the one cellForRowAtIndexPath dequeues with, or rows would not
// be reused.
DeviceCell::DeviceCell() : TableViewCell(TableViewCellStyle::Default, "Cell") {
  labDevName = std::make_shared<Label>(Rect{15, 0, 290, 44});
  labDevName->setFont(Font::systemFont(16));
  labDevName->setAutoresizingMask(FlexibleWidth);
  contentView()->addSubview(labDevName);
}

void DeviceCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("DeviceCell",
                            [](ViewController*) -> std::shared_ptr<View> { return std::make_shared<DeviceCell>(); });
  });
}

std::shared_ptr<DeviceCell> DeviceCell::loadFromLayout() {
  registerLayouts();
  return std::dynamic_pointer_cast<DeviceCell>(Layouts::load("DeviceCell"));
}

// The call_once makes repeated calls harmless, so loadView can call this each time. The row layout
// is registered along with it because the table needs it as soon as it shows a camera.
void DevPopupListCtrler::registerLayouts() {
  DeviceCell::registerLayouts();
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("DevPopupListCtrler", [](ViewController* owner) -> std::shared_ptr<View> {
      // With no owner, or one of another class, the cast gives null: the view is still built, but
      // no members are filled.
      auto* picker = dynamic_cast<DevPopupListCtrler*>(owner);
      auto v = std::make_shared<View>(Rect{0, 0, 320, 480});
      v->setClipsToBounds(true);
      auto list = std::make_shared<TableView>(Rect{0, 35, 320, 445});
      list->setBackgroundColor(Color::white());
      v->addSubview(list);
      auto bar = std::make_shared<View>(Rect{0, 0, 320, 35});
      bar->setBackgroundColor(barColor());
      auto button = std::make_shared<Button>(Rect{0, 0, 320, 25}, ButtonType::Custom);
      button->setTitleColor(Color::white(), StateNormal);
      button->titleLabel()->setFont(Font::boldSystemFont(15));
      bar->addSubview(button);
      auto arrow = std::make_shared<ImageView>(Image::named("timeline_arrow_down"));
      arrow->setFrame({150, 22, 20, 12});
      bar->addSubview(arrow);
      // The bar is added after the list, so it is drawn over it and the list appears to slide out
      // from beneath.
      v->addSubview(bar);
      if (picker) {
        picker->chooseDeviceView = bar;
        picker->chooseDeviceBtn = button;
        picker->arrowImg = arrow;
        picker->deviceListTable = list;
      }
      return v;
    });
  });
}

void DevPopupListCtrler::loadView() {
  registerLayouts();
  setView(Layouts::load("DevPopupListCtrler", this));
  auto self = std::static_pointer_cast<DevPopupListCtrler>(shared_from_this());
  if (deviceListTable) {
    // The table gets weak pointers because the picker owns the table; strong ones would form a
    // cycle.
    deviceListTable->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    deviceListTable->setDelegate(std::weak_ptr<TableViewDelegate>(self));
  }
  if (chooseDeviceBtn) {
    std::weak_ptr<DevPopupListCtrler> weak = self;
    chooseDeviceBtn->addTarget(
        this,
        [weak](Control&) {
          if (auto s = weak.lock()) s->deviceListTableDisplayAction();
        },
        TouchUpInside, "deviceListTableDisplayAction:");
  }
}

std::shared_ptr<DevPopupListCtrler> DevPopupListCtrler::initWithRectFrame(Rect frame) {
  auto picker = std::make_shared<DevPopupListCtrler>();
  picker->viewCtrlerFrame = frame;
  // Called for its effect: loading the view fills the button and table members used just below.
  picker->view();
  const double w = frame.width(), h = frame.height();
  if (picker->chooseDeviceBtn) picker->chooseDeviceBtn->setFrame({0, 0, w, kButtonHeight});
  if (picker->deviceListTable) {
    // Parks the list right above the view: with a height of 480 it starts at -445, is 445 high and
    // ends at 0, where clipping hides it.
    picker->deviceListTable->setFrame({0, kBarHeight - h, w, h - kBarHeight});
    picker->deviceListTable->setHidden(false);
  }
  return picker;
}

// Without a hub no camera counts as available, so every row reads offline and none can be chosen.
bool DevPopupListCtrler::isAvailable(const DeviceObject& d) const {
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && hub->isDeviceAvailableForShowingRecordingData(recordingType, d.streamerTessaraNumber);
}

void DevPopupListCtrler::setButtonTitle(const std::string& title) {
  if (!chooseDeviceBtn) return;
  chooseDeviceBtn->setTitle(title, StateNormal);
  chooseDeviceBtn->setTitle(title, StateHighlighted);
}

// Lays out the bar, resets the state to closed, fetches the cameras and sizes the list to them.
// The fetch has to come before the sizing, which counts the rows.
void DevPopupListCtrler::settingUI() {
  const double w = viewCtrlerFrame.width(), h = viewCtrlerFrame.height();
  if (chooseDeviceBtn) chooseDeviceBtn->setFrame({0, 0, w, kButtonHeight});
  if (chooseDeviceView) chooseDeviceView->setFrame({0, 0, w, kBarHeight});
  if (arrowImg) arrowImg->setCenter({w / 2, 28});
  devListTableisShow_ = false;
  getDeviceList();
  if (!deviceListTable) return;
  // On a pad the list takes the middle half: a width of 768 gives x 192 and width 384.
  const double x = isPad() ? w / 4 : 0;
  const double width = isPad() ? w / 2 : w;
  const double rows = static_cast<double>(_deviceListArray.size()) * kRowHeight;
  // A short list is only as high as its rows. With h 480, three cameras need 132 points, less than
  // the 445 below the bar, and start at -455; twelve would need 528, so the list is held to 445
  // and scrolls.
  if (rows < h - kBarHeight)
    deviceListTable->setFrame({x, kButtonHeight - h, width, rows});
  else
    deviceListTable->setFrame({x, kBarHeight - h, width, h - kBarHeight});
  deviceListTable->reloadData();
}

void DevPopupListCtrler::getDeviceList() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // The recover case is answered through onRecordingDidReceiveData, so _deviceListArray is not
  // replaced by the time this returns.
  if (recordingType == 1 && _bIsRecover) {
    hub->getUnbindedCameraByIsCache(
        true, std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<DevPopupListCtrler>(shared_from_this())));
    return;
  }
  if (recordingType != 0 && recordingType != 1) return;
  // Recording type 1 asks the hub for service type 3, and type 0 for service type 1. Any other
  // type has returned above with the list unchanged.
  _deviceListArray = hub->getCameraByRecordingServiceType(recordingType == 1 ? 3 : 1);
  initDeviceList(_deviceListArray);
}

// Marks the first available camera and puts its name on the bar. If none is available, neither
// marks nor title change.
void DevPopupListCtrler::initDeviceList(const std::vector<std::shared_ptr<DeviceObject>>& list) {
  for (const auto& d : list) {
    if (!d || !isAvailable(*d)) continue;
    d->selected = true;
    setButtonTitle(d->name);
    return;
  }
}

void DevPopupListCtrler::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event != 263) return;
  // The pointer form of any_cast gives null for a payload of another type instead of throwing, so
  // a wrong payload ends in the same alert as an empty list, and the cameras already held stay.
  const auto* list = std::any_cast<std::vector<std::shared_ptr<LocalRecordingDevObject>>>(&data.data);
  if (list && !list->empty()) {
    _deviceListArray.assign(list->begin(), list->end());
    initDeviceList(_deviceListArray);
    if (deviceListTable) deviceListTable->reloadData();
    return;
  }
  // Titled as the other retrieve roads: an alert with neither title nor text told nothing.
  myUIString::sharedInstance()->errorAlert(localizedString("failed_title"), localizedString("no_retrieve_videos"), {},
                                           kAlertTag);
}

// Returns the first marked camera in list order, or null when none is marked.
std::shared_ptr<DeviceObject> DevPopupListCtrler::getSelectedDevice() const {
  for (const auto& d : _deviceListArray)
    if (d && d->selected) return d;
  return nullptr;
}

std::string DevPopupListCtrler::getSelectedDeviceNo() const {
  auto d = getSelectedDevice();
  return d ? d->streamerTessaraNumber : std::string();
}

// A plan is known only for recording type 0 and a listed DuduvEDICam; another type, an unknown
// number or another kind of device gives kNoPlan.
int64_t DevPopupListCtrler::getDevicePlanType(const std::string& no) const {
  if (recordingType != 0) return kNoPlan;
  for (const auto& d : _deviceListArray) {
    if (!d || d->streamerTessaraNumber != no) continue;
    if (auto cam = std::dynamic_pointer_cast<DuduvEDICam>(d)) return cam->planType;
    return kNoPlan;
  }
  return kNoPlan;
}

// Offline is tested first, so a camera that is both offline and upgrading is shown as offline.
std::string DevPopupListCtrler::labelText(const DeviceObject& d) const {
  if (!isAvailable(d)) return d.name + "(" + localizedString("offline") + ")";
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub && hub->isDeviceProgressingWithMac(0, d.mac)) return d.name + "(" + localizedString("upgrading") + ")";
  return d.name;
}

int64_t DevPopupListCtrler::numberOfRowsInSection(TableView&, int64_t) {
  if (!deviceListTable) return 0;
  return static_cast<int64_t>(_deviceListArray.size());
}

std::shared_ptr<TableViewCell> DevPopupListCtrler::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<DeviceCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  if (!cell) cell = DeviceCell::loadFromLayout();
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= _deviceListArray.size()) return cell;
  const auto& d = _deviceListArray[static_cast<size_t>(ip.row)];
  cell->labDevName->setText(labelText(*d));
  cell->setSelected(d->selected, false);
  // The bar takes over the row's text, so an offline or upgrading mark also reaches the title that
  // initDeviceList set from the bare name.
  if (d->selected && chooseDeviceBtn) chooseDeviceBtn->setTitle(cell->labDevName->text(), StateNormal);
  return cell;
}

void DevPopupListCtrler::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= _deviceListArray.size()) return;
  const auto chosen = _deviceListArray[static_cast<size_t>(ip.row)];
  // An offline camera leaves the earlier choice in place and the list open.
  if (!isAvailable(*chosen)) {
    tv.deselectRowAtIndexPath(ip, false);
    myUIString::sharedInstance()->errorAlert(localizedString("ALERT"), localizedString("DEVICE_IS_OFFLINE"), {},
                                             kAlertTag);
    return;
  }
  // Clearing every mark first leaves exactly one chosen camera. This must precede the toggle at
  // the end, which compares the chosen number with the one from opening.
  for (const auto& d : _deviceListArray) d->selected = false;
  chosen->selected = true;
  setButtonTitle(labelText(*chosen));
  tv.reloadData();
  deviceListTableDisplayAction();
}

void DevPopupListCtrler::deviceListTableDisplayAction() {
  // The lock is not recursive and stays held while the delegate runs, so deviceButtonClick must
  // not call this method again.
  std::lock_guard lock(toggleLock_);
  if (!deviceListTable) return;
  const Rect f = deviceListTable->frame();
  const double w = f.width(), h = f.height();
  const double x = isPad() ? viewCtrlerFrame.width() / 4 : 0;
  const double width = isPad() ? viewCtrlerFrame.width() / 2 : w;
  double targetY = 0;
  bool same = false;
  if (devListTableisShow_) {
    if (arrowImg) arrowImg->setImage(Image::named("timeline_arrow_down"));
    // True when the list closes on the camera it opened with: open on A and tap the bar again
    // gives true, choosing B gives false.
    same = oriSelectDevice == getSelectedDeviceNo();
    // Closing moves the list up by its own height, so its lower edge ends at 0: a list 132 high
    // goes to -132.
    targetY = -h;
  } else {
    oriSelectDevice = getSelectedDeviceNo();
    if (arrowImg) arrowImg->setImage(Image::named("timeline_arrow_up"));
    same = false;
    targetY = kBarHeight;
  }
  devListTableisShow_ = !devListTableisShow_;
  // The delegate hears the final position and the already flipped state before the animation
  // starts. The x it receives is 0 on a pad too, although the list itself is moved to a quarter of
  // the width.
  if (auto d = _delegate.lock()) d->deviceButtonClick({0, targetY, w, h}, devListTableisShow_, same);
  // The animation block keeps its own shared pointer, so the table outlives the picker if need be.
  auto list = deviceListTable;
  View::animate(0.3, [list, x, targetY, width, h] { list->setFrame({x, targetY, width, h}); });
}
