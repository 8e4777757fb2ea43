/*
 * Edits the remote access settings directly in the pool's netDictionary, which both pages reach
 * through their own net(), so a choice on the port page needs no callback. viewDidLoad records the
 * state and port at opening. Switch taps and the port page's Done then change the dictionary and
 * set "changeflag", which marks that something may need filing. When InternetView leaves the stack
 * it compares the current values with the opening ones and hands a form to the hub only if they
 * differ. The helpers at the top give phone pages their back item and tell leaving from being
 * covered.
 */
#include "InternetView.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UITableView_Extend.h"
#include "RouterBand.h"
#include "RouterMail.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

const Color kInternetSwitchTint = Color::rgba(0, 0.69, 0.816, 1);

}  // namespace

// ---- shared phone page ----

bool RouterPhoneTablePage::leftTheStack() const {
  auto nav = navigationController();
  // A page without a navigation controller has nothing to return to and counts as gone.
  if (!nav) return true;
  // A page still listed is either covered by a pushed page or just being popped; only the moving
  // flag tells these apart. A page no longer listed has left.
  for (const auto& vc : nav->viewControllers())
    if (vc.get() == this) return isMovingFromParentViewController();
  return true;
}

void RouterPhoneTablePage::popSelf() {
  // Pops whatever is on top of the stack, so it is meant to be called while this page is the
  // visible one.
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void RouterPhoneTablePage::useStyledBack() {
  // Weak, because the page holds the navigation item and with it this handler.
  std::weak_ptr<RouterPhoneTablePage> weak = std::dynamic_pointer_cast<RouterPhoneTablePage>(shared_from_this());
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      this, [weak](Control&) {
        if (auto s = weak.lock()) s->popSelf();
      }));
}

// ---- remote access page ----

void InternetView::setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string&) {
  pool_ = std::move(pool);
}

Value& InternetView::net() const {
  // Without a pool callers get a shared scratch object that is emptied on every call, so reads
  // find nothing and writes are lost. With a pool the reference is to the real dictionary and each
  // write takes effect there at once.
  static Value none;
  if (!pool_) return none = Value::object();
  if (!pool_->netDictionary.is_object()) pool_->netDictionary = Value::object();
  return pool_->netDictionary;
}

bool InternetView::accessOn() const {
  // Only the exact text "true" means on; a missing or different value is off.
  return routermail::text(net(), "server_allow_wan_http") == "true";
}

void InternetView::viewDidLoad() {
  RouterPhoneTablePage::viewDidLoad();
  // These two values are the yardstick for the whole visit. They are read once, on loading, so
  // returning from the port page does not move them.
  openingPort_ = platform::intValueOf(routermail::text(net(), "server_wan_port_http"));
  openingState_ = accessOn();
  useStyledBack();
  std::weak_ptr<InternetView> weak = std::static_pointer_cast<InternetView>(shared_from_this());
  switch_ = std::make_shared<Switch>();
  switch_->setOnTintColor(kInternetSwitchTint);
  // The tag is a parity mark: 0 after an even number of taps, 1 after an odd one.
  switch_->setTag(0);
  switch_->setTestId("remote-access-switch");
  switch_->addTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->onClickedSwitch();
  }, ValueChanged, "onClickedSwitch:");
  address_ = std::make_shared<Label>(Rect{10, 0, view()->bounds().width() - 20, 44});
  address_->setFont(Font::fontWithName("Arial", 16));
  address_->setTextColor(Color::darkGray());
  address_->setBackgroundColor(Color::clear());
  address_->setTextAlignment(TextAlignment::Center);
  address_->setNumberOfLines(0);
  address_->setAutoresizingMask(FlexibleWidth);
}

void InternetView::viewWillAppear(bool animated) {
  setTitle(L("ROUTERSETTINGREMOTEVC_TITLE_INTERNET"));
  Value& n = net();
  // Access cannot be on without a port, so a missing port forces it off before the rows are drawn.
  if (!n.contains("server_wan_port_http")) n["server_allow_wan_http"] = "false";
  // Back from a port choice that changed the port: the first change of this visit.
  if (routermail::text(n, "changeflag") == "YES" &&
      platform::intValueOf(routermail::text(n, "server_wan_port_http")) != openingPort_)
    routerband::showModifyPromptOnce();
  RouterPhoneTablePage::viewWillAppear(animated);
}

std::string InternetView::addressText() const {
  const std::string ip = routermail::text(net(), "Ip_address");
  // The port is part of the text only while access is on.
  if (accessOn()) return "http://" + ip + ":" + routermail::text(net(), "server_wan_port_http");
  return "http://" + ip;
}

void InternetView::onClickedSwitch() {
  switch_->setTag(switch_->tag() == 0 ? 1 : 0);
  routerband::showModifyPromptOnce();
  Value& n = net();
  const bool on = switch_->isOn();
  const int64_t port = platform::intValueOf(routermail::text(n, "server_wan_port_http"));
  // An even number of taps restores the opening state, but a port chosen meanwhile still counts.
  // Opened on with port 80, then 8080 picked, then off and on again: the tag is back at 0, yet
  // 8080 differs from 80, so the flag stays "YES".
  n["changeflag"] = switch_->tag() == 1 || (on && port != openingPort_) ? "YES" : "NO";
  const std::string current = routermail::text(n, "server_wan_port_http");
  const auto& offered = Internet_Port::ports();
  // Access is only offered on one of the router's four ports; any other becomes the first.
  if (!n.contains("server_wan_port_http") || std::find(offered.begin(), offered.end(), current) == offered.end())
    n["server_wan_port_http"] = offered.front();
  n["server_allow_wan_http"] = on ? "true" : "false";
  address_->setText(addressText());
  // The port row exists only while access is on, so the table has to count its rows again. This
  // must follow the write of the new state, which the row count reads.
  UITableView_Extend::reloadData(*table_, true);
}

void InternetView::viewWillDisappear(bool animated) {
  RouterPhoneTablePage::viewWillDisappear(animated);
  if (!leftTheStack()) return;
  Value& n = net();
  // The flag is only a first filter; the comparison below decides. Going from port 80 to 8080 and
  // back to 80 leaves "YES" behind, but state and port match the opening values and nothing is
  // filed.
  if (routermail::text(n, "changeflag") != "YES") return;
  const bool state = accessOn();
  const int64_t port = platform::intValueOf(routermail::text(n, "server_wan_port_http"));
  if (state == openingState_ && port == openingPort_) return;
  Value form{{"settingsChanged", "1"},
             {"server_allow_wan_http", routermail::text(n, "server_allow_wan_http")},
             {"server_wan_port_http", routermail::text(n, "server_wan_port_http")}};
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->routerAddModifiedSettings(form, "net");
  // The dictionary outlives this page, so the flag is cleared to keep a later visit from taking
  // this change for its own.
  n["changeflag"] = "NO";
}

int64_t InternetView::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 0) return 1;
  return accessOn() ? 2 : 1;
}

std::optional<std::string> InternetView::titleForHeaderInSection(TableView&, int64_t section) {
  return L(section == 0 ? "ROUTERSETTINGREMOTEVC_TITLE_INTERNET_INFO" : "ROUTERSETTINGREMOTEVC_CELL_ENABLE");
}

std::shared_ptr<View> InternetView::viewForFooterInSection(TableView& tv, int64_t section) {
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), section ? 44.0 : 1.0});
  footer->setBackgroundColor(Color::clear());
  if (section == 1) {
    // One label is reused for every footer, which lets onClickedSwitch change its text directly.
    // It is created in viewDidLoad and must exist before the table asks for footers.
    address_->setFrame({10, 0, tv.bounds().width() - 20, 44});
    address_->setText(addressText());
    footer->addSubview(address_);
  }
  return footer;
}

std::shared_ptr<TableViewCell> InternetView::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  if (ip.section == 0) {
    cell->textLabel()->setText(L("ROUTERSTATUSVC_CELL_INTERNET_IP"));
    cell->detailTextLabel()->setText(routermail::text(net(), "Ip_address"));
    return cell;
  }
  if (ip.row == 0) {
    cell->textLabel()->setText(L("ROUTERSETTINGREMOTEVC_CELL_ENABLE"));
    // The dictionary, not the control, holds the state. After the port page has turned access on,
    // this line brings the switch into step.
    switch_->setOn(accessOn());
    cell->setAccessoryView(switch_);
    return cell;
  }
  cell->textLabel()->setText(L("ROUTERSETTINGREMOTEVC_CELL_PORT"));
  cell->detailTextLabel()->setText(routermail::text(net(), "server_wan_port_http"));
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->setSelectionStyle(TableViewCellSelectionStyle::Blue);
  return cell;
}

void InternetView::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  // Only the port row leads anywhere; the address and switch rows do nothing when tapped.
  if (ip.section != 1 || ip.row != 1) return;
  auto page = std::make_shared<Internet_Port>();
  // Sharing the pool is what brings the chosen port back: viewWillAppear finds it in the
  // dictionary.
  page->setRouterPool(pool_);
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// ---- port page ----

const std::vector<std::string>& Internet_Port::ports() {
  // The order matters: rows follow it, and the first entry is the fallback that onClickedSwitch
  // sets when the stored port is missing or not in the list. A stored 1080 is kept, 81 becomes 80.
  static const std::vector<std::string> list{"80", "88", "1080", "8080"};
  return list;
}

Value& Internet_Port::net() const {
  static Value none;
  if (!pool_) return none = Value::object();
  if (!pool_->netDictionary.is_object()) pool_->netDictionary = Value::object();
  return pool_->netDictionary;
}

void Internet_Port::viewDidLoad() {
  RouterPhoneTablePage::viewDidLoad();
  setTitle(L("ROUTERSETTINGREMOTEVC_CELL_PORT"));
  std::weak_ptr<Internet_Port> weak = std::static_pointer_cast<Internet_Port>(shared_from_this());
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      L("UI_BTN_CANCEL"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->cancelClicked();
      }));
  done_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(L("UI_BTN_DONE"), this, [weak](Control&) {
    if (auto s = weak.lock()) s->doneClicked();
  });
  // Stays off until a row is tapped, so Done always has a port to write.
  done_->setEnabled(false);
  navigationItem().setRightBarButtonItem(done_);
}

std::shared_ptr<TableViewCell> Internet_Port::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  const std::string& port = ports().at(static_cast<size_t>(ip.row));
  cell->textLabel()->setText(port);
  // Before the first tap the stored port is marked, afterwards the tapped one. A stored port
  // outside the list marks no row.
  const std::string marked = chosen_.empty() ? routermail::text(net(), "server_wan_port_http") : chosen_;
  if (port == marked) cell->setAccessoryType(TableViewCellAccessory::Checkmark);
  return cell;
}

void Internet_Port::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(ports().size())) return;
  // The choice is only remembered here and the dictionary stays as it was, which is why Cancel has
  // nothing to undo.
  chosen_ = ports()[static_cast<size_t>(ip.row)];
  done_->setEnabled(true);
  tv.reloadData();
}

void Internet_Port::doneClicked() {
  if (chosen_.empty()) return;
  Value& n = net();
  // Confirming a port also switches access on. All three values are written before the pop,
  // because InternetView reads them as it reappears. The flag is set even for an unchanged port;
  // the comparison on leaving sorts that out.
  n["server_allow_wan_http"] = "true";
  n["server_wan_port_http"] = chosen_;
  n["changeflag"] = "YES";
  popSelf();
}

void Internet_Port::cancelClicked() {
  popSelf();
}
