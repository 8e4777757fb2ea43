/*
 * Shows one router client on the tablet and lets the user flip its block state or reload its visit
 * history. setClient must come before the view loads, because the title is taken from the client
 * in viewDidLoad. The table draws straight from the client and the log held here, so a new log
 * needs only a reload of the table. Refresh asks the hub and covers the page; the matching reply
 * or the timer uncovers it, whichever comes first.
 */
#include "RouterDeviceVC.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "RouterBlockRules.h"
#include "RouterTabletPages.h"
#include "VisitedHistory.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {
using platform::L;
}  // namespace

RouterDeviceVC::~RouterDeviceVC() {
  if (refreshTimer_) refreshTimer_->invalidate();
}

void RouterDeviceVC::setClient(Value client, Value visitLog, std::string tessaraNo, GroupChoice choice) {
  client_ = client.is_object() ? std::move(client) : Value::object();
  log_ = visitLog.is_object() ? std::move(visitLog) : Value::object();
  number_ = std::move(tessaraNo);
  choice_ = std::move(choice);
}

bool RouterDeviceVC::isDeviceMyself() const {
  const std::string ip = platform::stringValue(client_, "ip_address"), mac = platform::stringValue(client_, "mac");
  // A list that was set counts even when it is empty: the hub is then not asked, and no client is
  // taken for this device.
  if (interfaces_) return RouterBlockRules::isDeviceMyself(*interfaces_, ip, mac);
  auto hub = TessaraGlobalHandler::sharedInstance();
  return hub && RouterBlockRules::isDeviceMyself(hub->arNetworkInterfaceInfo(), ip, mac);
}

Value RouterDeviceVC::records() const {
  const Value* found = visitRecordsFor(log_, platform::stringValue(client_, "mac"));
  return found ? *found : Value::array();
}

void RouterDeviceVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Plain);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setTableFooterView(std::make_shared<View>());
  table_->setTestId("device-table");
  root->addSubview(table_);
  overlay_ = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  overlay_->setBackgroundColor(Color::rgba(0.5, 0.5, 0.5, 0.7));
  overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto label = std::make_shared<Label>(Rect{0, b.height() / 2 - 20, b.width(), 40});
  label->setText(L("ROUTERDEVICEVC_MSG_REFRESHING"));
  label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(Color::white());
  label->setBackgroundColor(Color::clear());
  label->setAutoresizingMask(FlexibleWidth);
  overlay_->addSubview(label);
  overlay_->setHidden(true);
  overlay_->setTestId("device-overlay");
  // Added after the table, so that it lies above it and covers the rows while a refresh runs.
  root->addSubview(overlay_);
  setView(root);
}

void RouterDeviceVC::viewDidLoad() {
  auto self = std::static_pointer_cast<RouterDeviceVC>(shared_from_this());
  std::weak_ptr<RouterDeviceVC> weak = self;
  setTitle(platform::stringValue(client_, "host_name"));
  navigationItem().setRightBarButtonItem(
      std::make_shared<BarButtonItem>(L("ROUTERDEVICEVC_BUTTON_REFRESH"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        // The page holds the button through its navigation item, so a strong pointer in the
        // handler would keep the page alive through a cycle.
        if (auto s = weak.lock()) s->refreshButtonClick();
      }));
  table_->setDataSource(self);
  table_->setDelegate(self);
}

void RouterDeviceVC::refreshButtonClick() {
  auto self = std::static_pointer_cast<RouterDeviceVC>(shared_from_this());
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->routerGetClientVisitHistory(number_, self);
  // A second tap restarts the wait. If the earlier timer kept running, it would hide the overlay
  // too soon for the new request.
  if (refreshTimer_) refreshTimer_->invalidate();
  std::weak_ptr<RouterDeviceVC> weak = self;
  refreshTimer_ = platform::Timer::scheduled(
      kRefreshTimeoutSeconds, false,
      [weak](platform::Timer&) {
        if (auto s = weak.lock()) s->hideOverlay();
      },
      weak);
  // Shown even when there is no hub to ask; in that case the timer is what takes the overlay away
  // again.
  overlay_->setHidden(false);
}

void RouterDeviceVC::hideOverlay() {
  if (refreshTimer_) refreshTimer_->invalidate();
  refreshTimer_.reset();
  overlay_->setHidden(true);
}

void RouterDeviceVC::onRouterDidReceiveData(const RouterResponseData& data) {
  const Value* d = std::any_cast<Value>(&data.data);
  // The pointer form of any_cast gives null instead of throwing when the reply holds another type,
  // so replies with other content end here.
  if (!d || !d->is_object() || platform::intValue(d->value("TSI Event", Value(0))) != 267) return;
  const std::string mac = platform::stringValue(client_, "mac");
  for (auto it = d->begin(); it != d->end(); ++it) {
    // The array test passes over the number under "TSI Event", the MAC test over the logs of other
    // clients. If nothing matches, the overlay stays until the timer ends.
    if (!it->is_array() || !RouterBlockRules::sameMac(it.key(), mac)) continue;
    // Only this client's entry is replaced, under whichever letter case the log used before.
    for (auto old = log_.begin(); old != log_.end(); ++old)
      if (RouterBlockRules::sameMac(old.key(), mac)) {
        // Erasing makes the iterator invalid, so the loop has to stop right after it. Left in
        // place, a key in another spelling would stand beside the new one and the log would hold
        // this client twice.
        log_.erase(old.key());
        break;
      }
    log_[it.key()] = *it;
    table_->reloadData();
    hideOverlay();
    return;
  }
}

void RouterDeviceVC::onBlockRow() {
  const int64_t group = RouterBlockRules::tabletToggledGroup(client_.value("new_group", Value()));
  client_["new_group"] = std::to_string(group);
  // The choice is handed over before the page is popped; after the pop nothing here touches the
  // page's members.
  if (choice_) choice_(group);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

int64_t RouterDeviceVC::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 0) return 3;
  // onBlockRow does not test for the own device again, so leaving the row out here is what
  // withholds the choice.
  if (section == 1) return isDeviceMyself() ? 0 : 1;
  return static_cast<int64_t>(records().size());
}

double RouterDeviceVC::heightForHeaderInSection(TableView&, int64_t section) {
  return section == 2 ? routertablet::underlinedHeaderHeight() : 0.01;
}

std::shared_ptr<View> RouterDeviceVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section != 2) return std::make_shared<View>();
  return routertablet::underlinedHeader(tv, L("ROUTERDEVICEVC_BUTTON_HISTORY"));
}

std::shared_ptr<TableViewCell> RouterDeviceVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  std::shared_ptr<TableViewCell> cell;
  if (ip.section == 1) {
    cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_CUSTOM");
    cell->textLabel()->setText(L(RouterBlockRules::isTabletBlocked(client_) ? "ROUTERDEVICEVC_CELL_UNBLOCK"
                                                                             : "ROUTERDEVICEVC_CELL_BLOCK"));
    cell->textLabel()->setTextAlignment(TextAlignment::Center);
  } else {
    cell = routertablet::paddedCell(TableViewCellStyle::Value1, "Cell");
    if (ip.section == 0) {
      static const char* titles[] = {"ROUTERDEVICEVC_DEVICE_NAME", "ROUTERDEVICEVC_DEVICE_IP",
                                     "ROUTERDEVICEVC_DEVICE_MAC_ADDRESS"};
      static const char* keys[] = {"host_name", "ip_address", "mac"};
      // Keeps the index inside the two three-element tables below, whatever row is asked for.
      const size_t r = static_cast<size_t>(std::clamp<int64_t>(ip.row, 0, 2));
      cell->textLabel()->setText(L(titles[r]));
      cell->detailTextLabel()->setText(platform::stringValue(client_, keys[r]));
    } else {
      // records() returns a copy. Keeping it in a local variable keeps the reference below valid
      // while both labels are filled.
      const Value rec = records();
      const Value& r = rec.at(static_cast<size_t>(ip.row));
      cell->textLabel()->setText(platform::stringValue(r, "dns"));
      cell->detailTextLabel()->setText(platform::stringValue(r, "time"));
    }
  }
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  return cell;
}

void RouterDeviceVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, false);
  if (ip.section == 1) onBlockRow();
}
