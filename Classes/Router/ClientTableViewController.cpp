/*
 * Lists a router's clients in three sections, chosen by each client's group number. No rows are
 * cached: counting and lookup both scan the pool's connDictionary afresh, so a table reload is
 * enough to show a changed pool. The pool comes from setRouterPool or from the hub's answer to a
 * pull on the refresh control, which replaces it. A tap hands the same pool and the client's
 * details to a VisitedHistory page. loadView has to build the table and refresh control before
 * viewDidLoad connects them.
 */
#include "ClientTableViewController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/myUIString.h"
#include "ClientTableViewCell.h"
#include "VisitedHistory.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// Indexed by section number, so the order must match the sections in validateGroup; kHints follows
// the same order.
constexpr const char* kTitles[] = {"ROUTERSTATUSVC_SECTION_CONNECTION_LIST", "ROUTERSTATUSVC_SECTION_SUSPECT_LIST",
                                   "ROUTERSTATUSVC_SECTION_BLOCKED_LIST"};
constexpr const char* kHints[] = {"ROUTERSTATUSVC_MSG_HINT_NO_DEVICE_IN_CONNECTION_LIST",
                                  "ROUTERSTATUSVC_MSG_HINT_NO_DEVICE_IN_SUSPECT_LIST",
                                  "ROUTERSTATUSVC_MSG_HINT_NO_DEVICE_IN_BLOCKED_LIST"};

// A client without a group reads as 0, which validateGroup accepts for no section, so it is left
// out of the list.
int64_t groupOf(const Value& client) {
  return client.is_object() && client.contains("group") ? platform::intValue(client.at("group")) : 0;
}

}  // namespace

// Arguments that are not an object are replaced by an empty one, so the lookups below always have
// an object to read.
void ClientTableViewController::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  number_ = platform::stringValue(arguments_, "korvono");
  needUpdate_ = platform::boolValue(arguments_.value("bNeedUpdate", Value(false)));
}

// An empty number keeps the one taken from the page arguments, while the pool is replaced in
// either case.
void ClientTableViewController::setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) {
  pool_ = std::move(pool);
  if (!tessaraNo.empty()) number_ = tessaraNo;
}

// Section 2 takes two groups, 2 and 3; any section other than 0 and 1 also falls through to that
// test.
bool ClientTableViewController::validateGroup(int64_t group, int64_t section) {
  if (section == 0) return group == 1;
  if (section == 1) return group == 4;
  return group == 2 || group == 3;
}

// Row numbers count only the clients of the section. With groups 1, 4, 1, section 0 row 1 is the
// third client: the first raises n to 1, the second fails the group test and leaves n alone, the
// third matches. The pointer leads into the pool's array, so it must not be kept once the pool is
// replaced or changed.
const Value* ClientTableViewController::clientAt(int64_t section, int64_t row) const {
  if (!pool_ || !pool_->connDictionary.is_array()) return nullptr;
  int64_t n = 0;
  for (const auto& c : pool_->connDictionary)
    if (validateGroup(groupOf(c), section) && n++ == row) return &c;
  return nullptr;
}

// Uses the same test as clientAt, so each row below this count finds a client.
int64_t ClientTableViewController::clientCount(int64_t section) const {
  if (!pool_ || !pool_->connDictionary.is_array()) return 0;
  int64_t n = 0;
  for (const auto& c : pool_->connDictionary)
    if (validateGroup(groupOf(c), section)) ++n;
  return n;
}

std::string ClientTableViewController::iconName(const Value& client, int64_t section) {
  const bool open = platform::stringValue(client, "new_block") == "0";
  if (section == 1) return open ? "connectedList_pcsuspect" : "connectedlist_pcdead";
  return open ? "connectedlist_pcalive" : "connectedlist_pcdead";
}

void ClientTableViewController::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Plain);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setTestId("client-table");
  refresh_ = std::make_shared<RefreshControl>();
  // Sits just above the table's top edge, so it comes into view only when the list is pulled down.
  refresh_->setFrame({0, -RefreshControl::kThreshold, b.width(), RefreshControl::kThreshold});
  refresh_->setTestId("client-refresh");
  table_->addSubview(refresh_);
  root->addSubview(table_);
  setView(root);
}

void ClientTableViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<ClientTableViewController>(shared_from_this());
  // The controls belong to the page, so their callbacks hold it weakly; a strong pointer would
  // form a cycle and keep the page alive.
  std::weak_ptr<ClientTableViewController> weak = self;
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        auto s = weak.lock();
        if (auto nav = s ? s->navigationController() : nullptr) nav->popViewControllerAnimated(true);
      }));
  refresh_->addTarget(
      this,
      [weak](Control&) {
        if (auto s = weak.lock()) s->reloadTableViewDataSource();
      },
      ValueChanged);
  table_->setDataSource(self);
  table_->setDelegate(self);
}

void ClientTableViewController::viewWillAppear(bool) {
  // Back from a client page the choice it made shows; the first showing has the rows already.
  if (!needUpdate_) table_->reloadData();
  // The flag spares one reload only; every later appearance reads the pool again.
  needUpdate_ = false;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The type check comes before the contains calls, and both filters must be present before the
  // notice is shown.
  if (hub && pool_ && hub->isNeedShowModifyPrompt() && pool_->postCGIDictionary.is_object() &&
      pool_->postCGIDictionary.contains("aclfilter") && pool_->postCGIDictionary.contains("macfilter")) {
    myUIString::sharedInstance()->errorAlert("", L("ALERT_FIRST_MODIFY_NOFITICATION_SETTINGS"), {}, kTagNotice);
    hub->dataModified();
  }
  // Puts back the list's title, which viewWillDisappear swapped for the back button's text.
  setTitle(L("ROUTERSTATUSVC_SECTION_CONNECTION_LIST"));
}

void ClientTableViewController::viewWillDisappear(bool) {
  // The next page's back button reads this title.
  setTitle(L("UI_BTN_NAVIBACK"));
}

// Only starts the read; the spinner runs until the answer reaches onRouterDidReceiveData, which
// calls endRefresh.
void ClientTableViewController::reloadTableViewDataSource() {
  reloading_ = true;
  refresh_->beginRefreshing();
  auto self = std::static_pointer_cast<ClientTableViewController>(shared_from_this());
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->routerGetClient(number_, self);
}

void ClientTableViewController::endRefresh() {
  reloading_ = false;
  refresh_->endRefreshing();
}

void ClientTableViewController::onRouterDidReceiveData(const RouterResponseData& data) {
  // Whatever the answer, the refresh is over: a failed read must not leave the header loading.
  endRefresh();
  if (data.event != 0x100) return;
  // The pointer form of any_cast gives null on another type instead of throwing. With no usable
  // pool in the answer the old one stays and is drawn again.
  if (const auto* pool = std::any_cast<std::shared_ptr<routerDataPool>>(&data.data); pool && *pool) pool_ = *pool;
  table_->reloadData();
}

// An empty section still gets one row, which cellForRowAtIndexPath fills with a hint because
// clientAt finds no client for it.
int64_t ClientTableViewController::numberOfRowsInSection(TableView&, int64_t section) {
  return std::max<int64_t>(clientCount(section), 1);
}

std::optional<std::string> ClientTableViewController::titleForHeaderInSection(TableView&, int64_t section) {
  if (section < 0 || section > 2) return std::nullopt;
  return L(kTitles[section]);
}

std::shared_ptr<View> ClientTableViewController::viewForFooterInSection(TableView&, int64_t) {
  return std::make_shared<View>();
}

std::shared_ptr<TableViewCell> ClientTableViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::make_shared<ClientTableViewCell>(tv.bounds().width());
  cell->blockButton()->setHidden(true);
  if (auto old = cell->contentView()->viewWithTag(kHintTag)) old->removeFromSuperview();
  const Value* client = clientAt(ip.section, ip.row);
  if (!client) {
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    auto hint = std::make_shared<Label>(Rect{0, 0, 300, 60});
    hint->setText(L(kHints[std::clamp<int64_t>(ip.section, 0, 2)]));
    hint->setTextAlignment(TextAlignment::Center);
    hint->setFont(Font("System-Italic", 14));
    hint->setBackgroundColor(Color::clear());
    hint->setNumberOfLines(0);
    hint->setTag(kHintTag);
    hint->setTestId("client-hint-" + std::to_string(ip.section));
    cell->contentView()->addSubview(hint);
    return cell;
  }
  cell->clientName()->setText(platform::stringValue(*client, "host_name"));
  cell->clientDetail()->setText(platform::stringValue(*client, "ip_address") + " / " +
                                platform::stringValue(*client, "mac"));
  cell->iconImageView()->setImage(Image::named(iconName(*client, ip.section)));
  // This removes only the highlight: didSelectRowAtIndexPath makes no exception for section 2, so
  // a selection there opens the client page too.
  if (ip.section == 2) cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  return cell;
}

// Deselects first, so that a hint row, which has no client and opens nothing, does not stay
// selected.
void ClientTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  const Value* client = clientAt(ip.section, ip.row);
  auto nav = navigationController();
  if (!client || !nav) return;
  auto page = std::make_shared<VisitedHistory>();
  page->setDeviceMAC(platform::stringValue(*client, "mac"));
  page->setKorvono(number_);
  page->setBBlock(platform::stringValue(*client, "new_block") == "1");
  page->setRouterPool(pool_);
  page->setDname(platform::stringValue(*client, "host_name"));
  page->setIpaddr(platform::stringValue(*client, "ip_address"));
  nav->pushViewController(page, true);
}
