/*
 * Shows one recorder's channels as a table, a row per entry of the list given at construction, or
 * a single explanatory row when that list is empty. The rows read camListArray_, while
 * deviceDictionary_ describes the recorder and is rewritten with the chosen channel before a live
 * page is pushed. loadView has to create the table before viewDidLoad can attach the page to it as
 * data source and delegate. Every appearance registers the page with the hub again, and the page's
 * own back button ends the recorder session before it pops.
 */
#include "NVRTableViewController.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::Value;

namespace {
constexpr uint64_t kTableRecorderType = 3;
}  // namespace

// A camera list that is not an array becomes an empty array, and a device that is not an object
// becomes an empty object. The row methods can therefore take sizes, index and write keys without
// checking the type again.
NVRTableViewController::NVRTableViewController(std::string title, const Value& cameraList, std::string korvono,
                                               int64_t connType, const Value& device)
    : ViewController("NVRTableViewController"),
      titleString_(std::move(title)),
      korvono_(std::move(korvono)),
      connType_(connType),
      camListArray_(cameraList.is_array() ? cameraList : Value::array()),
      deviceDictionary_(device.is_object() ? device : Value::object()) {}

void NVRTableViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  mainTable_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Plain);
  mainTable_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  setView(mainTable_);
}

void NVRTableViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<NVRTableViewController>(shared_from_this());
  std::weak_ptr<NVRTableViewController> weak = self;
  setTitle(titleString_);
  navigationItem().setHidesBackButton(true);
  // The standard back button is hidden and replaced because leaving has to go through
  // onClickBackButton, which signs out first. The handler holds the page weakly: the page's
  // navigation item keeps the button, so a strong capture would keep the page alive through
  // itself.
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  mainTable_->setDataSource(self);
  mainTable_->setDelegate(self);
}

void NVRTableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // Back from a channel's live page: the recorder's answers are this page's again.
  if (auto hub = TessaraGlobalHandler::sharedInstance())
    hub->camSetDelegate(kTableRecorderType, korvono_, std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
}

unsigned NVRTableViewController::supportedInterfaceOrientations() const {
  return MaskPortrait;
}

// Signs out, then pops to the tab bar page if the stack holds one, otherwise to the root. Without
// a navigation controller it does nothing, not even the sign-out. The number comes from
// deviceDictionary_, not from korvono_, and the logout is sent before the connection is closed.
void NVRTableViewController::onClickBackButton() {
  auto nav = navigationController();
  if (!nav) return;
  auto hub = TessaraGlobalHandler::sharedInstance();
  const std::string number = platform::stringValue(deviceDictionary_, "korvono");
  auto signOut = [&] {
    if (!hub) return;
    hub->camNVRLogout(number);
    hub->camClose(kTableRecorderType, number, true);
  };
  for (const auto& vc : nav->viewControllers()) {
    if (!std::dynamic_pointer_cast<tessaraliteMainTabBarController>(vc)) continue;
    signOut();
    nav->popToViewController(vc, true);
    // Returning here ends the walk over the stack that the pop has just changed, and keeps the
    // second sign-out below from running.
    return;
  }
  // A stack without the tabs (the page opened elsewhere): still sign out, back to its root.
  signOut();
  nav->popToRootViewControllerAnimated(true);
}

// An empty list still reports one row, which carries the "no device" text; three cameras give
// three rows.
int64_t NVRTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  return camListArray_.empty() ? 1 : static_cast<int64_t>(camListArray_.size());
}

std::shared_ptr<TableViewCell> NVRTableViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (camListArray_.empty()) {
    // The placeholder has its own identifier, so it is not handed out later as a channel row under
    // "Cell".
    auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Empty");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    auto l = std::make_shared<Label>(Rect{(tv.bounds().width() - 300) / 2, 10, 300, 40});
    l->setFont(Font::fontWithName("Helvetica-Oblique", 14));
    l->setTextAlignment(TextAlignment::Center);
    l->setText(platform::localizedString("ALERT_NVR_NO_DEVICE"));
    cell->contentView()->addSubview(l);
    return cell;
  }
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  const std::string name = platform::stringValue(camListArray_.at(static_cast<size_t>(ip.row)), "CameraName");
  cell->textLabel()->setText(name.empty() ? "Unknown" : name);
  return cell;
}

// Refuses selection of the placeholder row, which has no channel behind it.
std::optional<IndexPath> NVRTableViewController::willSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (camListArray_.empty()) return std::nullopt;
  return ip;
}

void NVRTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= camListArray_.size()) return;
  const Value& channel = camListArray_.at(static_cast<size_t>(ip.row));
  Value d = deviceDictionary_;
  // The channel is identified by its zero-based position in the list: the third row sends 2. The
  // order of camListArray_ therefore has to stay the recorder's channel order.
  d["Camera-ID"] = ip.row;
  // deviceDictionary_ keeps the values of the channel opened before. A key this channel lacks is
  // erased, otherwise the live page would get the previous channel's name or PTZ entry.
  for (const char* key : {"Camera-PTZs", "CameraName"}) {
    if (channel.is_object() && channel.contains(key))
      d[key] = channel.at(key);
    else
      d.erase(key);
  }
  deviceDictionary_ = d;
  auto page = HubPages::make("StandardLiveViewController");
  // The arguments are set before the push, so the page has them when it starts to load.
  if (auto a = std::dynamic_pointer_cast<ArgumentsPage>(page))
    a->setPageArguments(Value{{"nibName", Value()}, {"tessaraDevice", deviceDictionary_}, {"isLocalDevice", false}});
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}
