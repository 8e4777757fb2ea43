/*
 * Shows the channels handed to the constructor as table rows and opens the live page for the one
 * tapped. The table is created in loadView and wired to this object in viewDidLoad. Sign-out runs
 * through signOut, reached both when the page leaves its parent and from the destructor, and a
 * flag keeps it to a single call.
 */
#include "NVRListVC.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform::ui;
using platform::Value;

NVRListVC::NVRListVC(std::shared_ptr<NavigationController> rootNavi, std::string tessaraID, const Value& devArray)
    : ViewController("NVRListVC_iPad"),
      rootNaviController_(rootNavi),
      tessaraID_(std::move(tessaraID)),
      listArray_(devArray.is_array() ? devArray : Value::array()),
      hub_(TessaraGlobalHandler::sharedInstance()) {}

// Covers a page that is dropped without viewDidDisappear having signed out.
NVRListVC::~NVRListVC() {
  signOut();
}

void NVRListVC::signOut() {
  if (signedOut_) return;
  // Set before the hub is called, so a second call returns early; if the hub is already gone, the
  // sign-out is skipped.
  signedOut_ = true;
  if (auto hub = hub_.lock()) hub->camNVRLogout(tessaraID_);
}

void NVRListVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  infoTable_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  infoTable_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  infoTable_->setBackgroundColor(Color::white());
  // The table itself is the page's root view, so infoTable_ exists by the time viewDidLoad uses
  // it.
  setView(infoTable_);
}

void NVRListVC::viewDidLoad() {
  // shared_from_this needs a shared_ptr owner, so the page must be created through one and this
  // cannot move into the constructor.
  auto self = std::static_pointer_cast<NVRListVC>(shared_from_this());
  setTitle(platform::localizedString("SEGMENT_TITLE_CAMERAS"));
  infoTable_->setDataSource(self);
  infoTable_->setDelegate(self);
}

void NVRListVC::viewDidDisappear(bool animated) {
  ViewController::viewDidDisappear(animated);
  // Leaving the list (not covering it with a channel's live page) signs out of the recorder.
  if (isMovingFromParentViewController()) signOut();
}

unsigned NVRListVC::supportedInterfaceOrientations() const {
  return MaskLandscape;
}

std::shared_ptr<TableViewCell> NVRListVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("Cell"));
  // Padding and background are set once per new cell; the texts below are set on each call,
  // because a reused cell still carries another row's.
  if (!cell) {
    cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Subtitle, "Cell");
    cell->setPadding(50);
    cell->setBackgroundColor(Color::white());
  }
  const Value& ch = listArray_.at(static_cast<size_t>(ip.row));
  const std::string name = platform::stringValue(ch, "CameraName"), model = platform::stringValue(ch, "ModelName");
  // The title is the camera name, else the model, else the "unknown device" text; the model also
  // fills the detail line, even when empty.
  cell->textLabel()->setText(!name.empty()    ? name
                             : !model.empty() ? model
                                              : platform::localizedString("DEVICE_UNKNOWN"));
  if (auto detail = cell->detailTextLabel()) detail->setText(model);
  return cell;
}

double NVRListVC::heightForHeaderInSection(TableView&, int64_t) {
  return UnderlinedTableViewHeader::getHeightWithSpacing(5);
}

std::shared_ptr<View> NVRListVC::viewForHeaderInSection(TableView& tv, int64_t) {
  auto h = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 5);
  h->setText(platform::localizedString("ROUTERDEVICEVC_CONNECTED_DEVICE"));
  return h;
}

void NVRListVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // Guards the at() call below against a row outside the list.
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= listArray_.size()) return;
  const Value& ch = listArray_.at(static_cast<size_t>(ip.row));
  // Hands on the stored value unconverted, or a null Value when the key is missing.
  auto text = [&ch](const char* key) { return ch.is_object() && ch.contains(key) ? ch.at(key) : Value(); };
  // nvrCamIndex is the zero-based row as text, so the third row sends "2"; the order of the list
  // therefore decides which channel is asked for.
  const Value channel = {
      {"korvono", tessaraID_},           {"model", text("CameraName")}, {"nvrCamIndex", std::to_string(ip.row)},
      {"name", text("ModelName")},       {"online", text("Status")},    {"feature", Value::array()},
      {"device_feature", Value::array()}};
  int64_t relay = platform::UserDefaults::standard().integerForKey("keyCountdown");
  // Zero, which is also what an unset key reads as, becomes 60. Both relay arguments get the same
  // number, so the count-down starts full.
  if (relay == 0) relay = 60;
  auto page = HubPages::make("IPCamLiveVC");
  // A page that takes no arguments is still pushed, just without them.
  if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page))
    a->setPageArguments(Value{{"nibName", "IPCamLiveVC_Standard_iPad"},
                              {"InfoDict", channel},
                              {"Mode", 4},
                              {"ConnType", 0},
                              {"StartStreamFlag", true},
                              {"InitRelayTime", relay},
                              {"LeftRelayTime", relay},
                              {"HDFlag", false}});
  if (auto nav = navigationController()) nav->pushViewController(page, true);
  tv.deselectRowAtIndexPath(ip, true);
}
