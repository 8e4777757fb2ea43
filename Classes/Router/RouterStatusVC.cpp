/*
 * Shows one router's state in a table and lets its clients be moved between groups, holding the
 * choices locally until they are applied with a reboot. A read started by downloadRouterInfo comes
 * back through onRouterDidReceiveData, and onPool turns it into row values and three client lists.
 * Tapping a client requests its visit history, whose answer opens the client page. That page
 * writes new_group back into the lists, and viewWillAppear compares it with origin_group to decide
 * whether the apply panel shows. Applying hands forms built from the lists to the hub, with
 * applying_ set until the outcome is known.
 */
#include "RouterStatusVC.h"

#include <algorithm>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraLiteAppDelegate.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "RouterBlockRules.h"
#include "RouterDeviceVC.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// One string for the whole process, so the address outlives the page that read it and is shared by
// every page of this class.
std::string& internetSlot() {
  static std::string slot;
  return slot;
}

// Indexed by table section minus one, so the order must follow lists_: connected, suspect,
// blocked.
constexpr const char* kEmptyListHints[] = {"ROUTERSTATUSVC_MSG_HINT_NO_DEVICE_IN_CONNECTION_LIST",
                                           "ROUTERSTATUSVC_MSG_HINT_NO_DEVICE_IN_SUSPECT_LIST",
                                           "ROUTERSTATUSVC_MSG_HINT_NO_DEVICE_IN_BLOCKED_LIST"};

// A missing key or a non-object gives 0, which matches none of the groups 1 to 4, so buildLists
// skips such an entry before it touches its other keys.
int64_t clientGroup(const Value& c, const char* key) {
  return c.is_object() && c.contains(key) ? platform::intValue(c.at(key)) : 0;
}

bool listHasMac(const Value& list, const std::string& mac) {
  for (const auto& c : list)
    if (platform::stringValue(c, "mac") == mac) return true;
  return false;
}

}  // namespace

const std::string& RouterStatusVC::lastInternetAddress() {
  return internetSlot();
}

void RouterStatusVC::setLastInternetAddress(const std::string& address) {
  internetSlot() = address;
}

// The observers are registered under this page's raw pointer, so they are taken out before that
// address can be reused.
RouterStatusVC::~RouterStatusVC() {
  NotificationCenterHandler::sharedInstance().removeObserver(this, "jumpToList");
  NotificationCenterHandler::sharedInstance().removeObserver(this, "reconnect");
}

std::shared_ptr<RouterStatusVC> RouterStatusVC::self() {
  return std::static_pointer_cast<RouterStatusVC>(shared_from_this());
}

void RouterStatusVC::setPageArguments(const Value& arguments) {
  takeArguments(arguments, {256, 257, 261, 264, 262, 263, 267});
  platform::UserDefaults::standard().setObject("g_tessarano", number_);
  buildTexts();
}

void RouterStatusVC::buildTexts() {
  setTitle(routerTitle());
  sectionTitles_ = {L("ROUTERSTATUSVC_SECTION_GENERAL_INFO"), L("ROUTERSTATUSVC_SECTION_CONNECTION_LIST"),
                    L("ROUTERSTATUSVC_SECTION_SUSPECT_LIST"), L("ROUTERSTATUSVC_SECTION_BLOCKED_LIST")};
  rowTitles_ = {L("ROUTERSTATUSVC_CELL_MODEL_NAME"), L("ROUTERSTATUSVC_CELL_SSID_24G"),
                L("ROUTERSTATUSVC_CELL_SSID_5G"), L("ROUTERSTATUSVC_CELL_INTERNET_IP"),
                L("ROUTERSTATUSVC_CELL_LAN_IP")};
  rowValues_.assign(5, "");
  // The 5 GHz row goes first, at index 2; erasing index 1 before it would shift it. onPool drops
  // the same indices from its values, since cellForRowAtIndexPath reads titles and values by one
  // row number. With 2.4 GHz alone, four rows are left: model, 2.4 GHz name, internet address, LAN
  // address.
  if (!has5_) {
    rowTitles_.erase(rowTitles_.begin() + 2);
    rowValues_.erase(rowValues_.begin() + 2);
  }
  if (!has24_) {
    rowTitles_.erase(rowTitles_.begin() + 1);
    rowValues_.erase(rowValues_.begin() + 1);
  }
}

// Builds the views by hand, still without data: the reboot button starts disabled, and viewDidLoad
// connects the table. Positions hang on top, so on a screen 768 high the table starts at 204 and
// is 564 high.
void RouterStatusVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  const double top = 64;
  picture_ = std::make_shared<ImageView>(Rect{50, top + 10, 120, 120});
  picture_->setImage(Image::named("device_router"));
  picture_->setTag(999);
  signal_ = std::make_shared<ImageView>(Rect{190, top + 48, 44, 44});
  signal_->setImage(Image::named("routermenu_status_dead"));
  auto makeRate = [&](double x, const char* picture, const char* id) {
    auto image = std::make_shared<ImageView>(Rect{x, top + 40, 40, 40});
    image->setImage(Image::named(picture));
    image->setUserInteractionEnabled(true);
    image->setTestId(id);
    auto tap = std::make_shared<TapGestureRecognizer>();
    // The page owns the view that holds this recognizer, so a strong capture would form a cycle.
    // The cast below is needed because weak_from_this yields the base type.
    std::weak_ptr<ViewController> weak = weak_from_this();
    tap->addTarget(this, [weak](GestureRecognizer&) {
      if (auto s = std::dynamic_pointer_cast<RouterStatusVC>(weak.lock())) s->refreshSpeed();
    });
    image->addGestureRecognizer(tap);
    auto label = std::make_shared<Label>(Rect{x + 48, top + 48, 80, 24});
    label->setFont(Font::boldSystemFont(18));
    label->setBackgroundColor(Color::clear());
    root->addSubview(image);
    root->addSubview(label);
    return std::make_pair(image, label);
  };
  std::tie(uploadImage_, upload_) = makeRate(250, "routermenu_upload", "status-upload");
  std::tie(downloadImage_, download_) = makeRate(390, "routermenu_download", "status-download");
  reboot_ = std::make_shared<Button>(Rect{b.width() - 170, top + 41, 130, 44}, ButtonType::RoundedRect);
  reboot_->setTitle(L("UI_BTN_REBOOT"), StateNormal);
  reboot_->setTitleColor(Color::rgba(0.21, 0.30, 0.39, 1), StateNormal);
  reboot_->setAutoresizingMask(FlexibleLeftMargin);
  reboot_->setEnabled(false);
  reboot_->setTestId("status-reboot");
  std::weak_ptr<ViewController> weak = weak_from_this();
  reboot_->addTarget(
      this,
      [weak](Control&) {
        if (auto s = std::dynamic_pointer_cast<RouterStatusVC>(weak.lock())) s->virtual_rebootButtonClick();
      },
      TouchUpInside);
  table_ = std::make_shared<TableView>(Rect{0, top + 140, b.width(), b.height() - top - 140}, TableViewStyle::Plain);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setTableFooterView(std::make_shared<View>());
  table_->setTestId("status-table");
  for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{picture_, signal_, reboot_, table_})
    root->addSubview(v);
  setView(root);
}

void RouterStatusVC::viewDidLoad() {
  auto me = self();
  std::weak_ptr<RouterStatusVC> weak = me;
  table_->setDataSource(me);
  table_->setDelegate(me);
  auto& center = NotificationCenterHandler::sharedInstance();
  // The callbacks hold the page weakly, so being an observer does not keep it alive, and a
  // notification after its end does nothing.
  center.addObserver(this, "jumpToList", nullptr, [weak](const platform::Notification&) {
    auto s = weak.lock();
    if (!s) return;
    s->stopLoadTimer();
    if (auto list = s->pageCTL_.lock())
      if (auto page = dynamic_cast<DeviceListPage*>(list.get())) (void)page;
    Application::shared().setStatusBarHidden(false);
    if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
  });
  center.addObserver(this, "reconnect", nullptr, [weak](const platform::Notification&) {
    // The router may have come back with other data: the page reads it again.
    if (auto s = weak.lock()) {
      // The timer of an earlier read is stopped first, so it cannot report a timeout over the new
      // one. buildTexts then blanks the values until the answer comes.
      s->stopLoadTimer();
      s->buildTexts();
      s->table_->reloadData();
      s->downloadRouterInfo();
    }
  });
  // A waiting firmware is offered once per device.
  if (platform::stringValue(router_, "fw_uptodate") == "0") {
    auto app = tessaraLiteAppDelegate::sharedAppDelegate();
    if (app && app->checkDeviceFirstTap(number_, false)) {
      auto alert = std::make_shared<AlertView>(L("TITLE_NEW_FW_AVAILABLE"), L("NEW_FW_AVAILABLE"),
                                               std::weak_ptr<AlertViewDelegate>(alertDelegate()),
                                               L("UI_BTN_NOT_UPGRADE"), std::vector<std::string>{L("UI_BTN_UPGRADE")});
      alert->setTag(kTagFirmware);
      alert->show();
    }
  }
}

void RouterStatusVC::viewWillAppear(bool) {
  navigationItem().setHidesBackButton(true);
  reboot_->setEnabled(false);
  auto hub = TessaraGlobalHandler::sharedInstance();
  setToolbar(!(hub && hub->isShowProgressHUD()));
  // selected_ is set when a client row is tapped, so here it means a return. The early exit leaves
  // the lists as the client page changed them instead of reading the router again.
  if (selected_) {
    // Back from a client page: its choice may have changed the lists.
    m_isModified = checkModifyAllSetting();
    if (m_isModified) setToolbar(false);
    table_->deselectRowAtIndexPath(*selected_, false);
    selected_.reset();
    clientPage_.reset();
    table_->reloadData();
    setApplyViewHidden(!m_isModified);
    return;
  }
  downloadRouterInfo();
}

void RouterStatusVC::viewWillDisappear(bool) {
  stopLoadTimer();
}

// Starts a read only for a router that isOurs accepts; otherwise the hint takes the place of the
// table and the pictures. The reboot button is off from here until onPool has the answer, and
// onPool enables it just when no choice is pending.
void RouterStatusVC::downloadRouterInfo() {
  reboot_->setEnabled(false);
  if (!isOurs()) {
    table_->reloadData();
    for (const std::shared_ptr<View>& v : std::initializer_list<std::shared_ptr<View>>{
             table_, picture_, signal_, uploadImage_, downloadImage_, upload_, download_})
      v->setHidden(true);
    showNotOursHint("status-not-ours");
    return;
  }
  readRouter();
}

// The tag leads to a retry: when button 1 is chosen, alertViewClickedButtonAtIndex waits
// kRetryDelaySeconds and then reads again.
void RouterStatusVC::onLoadTimeout() {
  myUIString::sharedInstance()->tsiErrorAlert(1027, Value(""), alertDelegate(), true, kTagLoadFailed);
}

void RouterStatusVC::refreshSpeed() {
  if (internetRefreshing_) return;
  internetRefreshing_ = true;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->routerGetInternet(number_, self());
}

void RouterStatusVC::onRouterDidReceiveData(const RouterResponseData& data) {
  if (data.event == 0x100) {
    // The pointer form of any_cast gives null for another type instead of throwing, so an answer
    // of an unexpected type is dropped.
    const auto* pool = std::any_cast<std::shared_ptr<routerDataPool>>(&data.data);
    if (pool && *pool) onPool(*pool);
    return;
  }
  const Value* d = std::any_cast<Value>(&data.data);
  if (!d || !d->is_object()) return;
  // Remembered for applyOrReboot, which derives the length of the reboot wait from it.
  m_lastConnType = platform::intValue(d->value("TSI Connect Type", Value(0)));
  const int64_t event = platform::intValue(d->value("TSI Event", Value(0)));
  switch (data.event) {
    case 0x101:
    case 0x108:
      // Keeps the next dismissal of an error alert from posting R_NeedShowEmptyContent; the flag
      // returns to true with that dismissal.
      if (event == 1034) showEmptyContent_ = false;
      break;
    case 0x102: {
      visitLog_ = *d;
      // The history belongs to the client tapped last. Without one, or without a navigation
      // controller, the log is stored but no page opens.
      if (openedClient_.is_null() || !navigationController()) break;
      auto page = std::make_shared<RouterDeviceVC>();
      std::weak_ptr<RouterStatusVC> weak = self();
      const std::string mac = platform::stringValue(openedClient_, "mac");
      // openedClient_ is a copy of the list entry, so the choice has to be written back by MAC.
      // All the lists are searched, since one address can stand among both the connected and the
      // suspect clients. new_group is stored as text: choosing group 2 gives "2".
      page->setClient(openedClient_, visitLog_, number_, [weak, mac](int64_t group) {
        auto s = weak.lock();
        if (!s) return;
        for (auto& list : s->lists_)
          for (auto& c : list)
            if (platform::stringValue(c, "mac") == mac) c["new_group"] = std::to_string(group);
      });
      clientPage_ = page;
      navigationController()->pushViewController(page, true);
      break;
    }
    case 0x104:
      // While an apply or a reboot is pending, this event reports its failure, so applyRefused
      // runs in place of the general error alert.
      if (applying_) {
        applyRefused();  // the hub has said that the router did not take them
        break;
      }
      myUIString::sharedInstance()->tsiErrorAlert(event, d->value("TSI Error Code", Value("")), alertDelegate(), true,
                                                  kTagEventAlert);
      break;
    default:
      break;
  }
}

// Takes over one complete answer: keeps the dictionaries, refreshes the texts and, if nothing is
// pending, rebuilds the lists. The filter and ACL data are replaced even while choices are
// pending, so forms built afterwards combine those choices with the newest data.
void RouterStatusVC::onPool(const std::shared_ptr<routerDataPool>& pool) {
  stopLoadTimer();
  const routerDataPool& p = *pool;
  filterRead_ = p.filterDictionary;
  aclRead_ = p.aclDictionary;
  // Without LAN data the last 2.4 GHz values stay, while the other dictionaries are replaced as
  // they come.
  if (p.lanDictionary.is_object() && !p.lanDictionary.empty()) {
    wifi24_ = p.lanDictionary;
    wifi24Edit_ = p.lanDictionary;
  }
  wifi5_ = p.lan5gDictionary;
  wifi5Edit_ = p.lan5gDictionary;
  network_ = p.lanDictionary;
  internet_ = p.netDictionary;
  internetSlot() = platform::stringValue(internet_, "Ip_address");
  internetRefreshing_ = false;
  routerList_ = p.connDictionary.is_array() ? p.connDictionary : Value::array();
  upload_->setText(platform::stringValue(internet_, "uploadSpeed"));
  download_->setText(platform::stringValue(internet_, "downloadSpeed"));
  std::vector<std::string> values(5, "");
  values[0] = platform::stringValue(network_, "router_model");
  values[1] = platform::stringValue(wifi24_, "f_ssid");
  values[2] = platform::stringValue(wifi5_, "f_ssid");
  values[3] = platform::stringValue(internet_, "Ip_address");
  values[4] = platform::stringValue(network_, "router_ip");
  if (!has5_) values.erase(values.begin() + 2);
  if (!has24_) values.erase(values.begin() + 1);
  rowValues_ = values;
  // A rate refresh answers with the same pool: choices made since stay with the panel.
  if (!m_isModified) {
    buildLists(routerList_);
  }
  // A band counts just when the router has it and its f_enable is not 0; one such band is enough
  // for the live picture.
  const bool on = (has24_ && platform::intValueOf(platform::stringValue(wifi24Edit_, "f_enable")) != 0) ||
                  (has5_ && platform::intValueOf(platform::stringValue(wifi5Edit_, "f_enable")) != 0);
  signal_->setImage(Image::named(on ? "routermenu_status_alive" : "routermenu_status_dead"));
  if (!m_isModified) reboot_->setEnabled(true);
  setToolbar(true);
  table_->reloadData();
}

// Sorts the clients into connected (group 1), suspect (4) and blocked (2 and 3) in three passes.
// The connected list must be filled first, because the last pass looks in it and drops a blocking
// entry whose MAC is there already.
void RouterStatusVC::buildLists(const Value& clients) {
  for (auto& l : lists_) l = Value::array();
  // The entries of the blocking groups (2 and 3) are kept without an address.
  auto entry = [](const Value& c, bool withAddress) {
    Value e{{"enable", RouterBlockRules::normalizedEnable(c)}};
    if (withAddress) e["ip_address"] = platform::stringValue(c, "ip_address");
    e["mac"] = c.at("mac");
    e["host_name"] = platform::stringValue(c, "host_name");
    e["origin_group"] = c.at("group");
    e["new_group"] = c.at("group");
    return e;
  };
  for (const auto& c : clients) {
    if (clientGroup(c, "group") != 1 || !c.contains("mac")) continue;
    lists_[0].push_back(entry(c, true));
  }
  for (const auto& c : clients) {
    if (clientGroup(c, "group") != 4 || !c.contains("mac")) continue;
    if (listHasMac(lists_[1], platform::stringValue(c, "mac"))) continue;
    lists_[1].push_back(entry(c, true));
  }
  for (const auto& c : clients) {
    const int64_t g = clientGroup(c, "group");
    if ((g != 2 && g != 3) || !c.contains("mac")) continue;
    if (listHasMac(lists_[0], platform::stringValue(c, "mac"))) continue;
    // Take a group 2 entry that is not enabled: it goes to lists_[0] with origin_group still 2,
    // and a later blocking entry with the same MAC is then skipped by the test above.
    Value e = entry(c, false);
    // An entry the router holds inactive lets its client in: it shows among the connected.
    (e["enable"] == "1" ? lists_[2] : lists_[0]).push_back(e);
  }
  // Taken before a choice is made on these lists; applyCancelClick puts this copy back.
  snapshots_ = lists_;
}

// Groups are compared as integers because new_group becomes text once the client page writes it,
// while origin_group keeps the type it was read with. A client moved from 1 to 2 and back to 1
// counts as unchanged.
bool RouterStatusVC::checkModifyAllSetting() const {
  for (const auto& l : lists_)
    for (const auto& c : l)
      if (clientGroup(c, "new_group") != clientGroup(c, "origin_group")) return true;
  return false;
}

// Derives the form from the current lists and the last read filter and ACL data. Both forms are
// built though one is returned, so applyOrReboot, which needs the two, builds them once itself.
Value RouterStatusVC::findDeviceShouldBeMacFilter() const {
  return RouterBlockRules::buildTabletForms({&lists_[0], &lists_[1], &lists_[2]}, filterRead_, aclRead_).macFilter;
}

Value RouterStatusVC::findDeviceShouldBeWanACL() const {
  return RouterBlockRules::buildTabletForms({&lists_[0], &lists_[1], &lists_[2]}, filterRead_, aclRead_).acl;
}

// section is the table section, so 2 is the suspect list. There a client of group 4 shows as
// online, and as blocked once group 2 or 3 is chosen; in the other lists group 4 shows as blocked,
// and a group outside 1 to 4 gives no icon.
std::string RouterStatusVC::iconName(const Value& client, int64_t section) {
  const int64_t g = clientGroup(client, "new_group");
  if (section == 2) return g == 2 || g == 3 ? "routermenu_connection_blocked" : "routermenu_connection_online";
  switch (g) {
    case 1:
      return "routermenu_connection_online";
    case 2:
    case 3:
      return platform::stringValue(client, "enable") == "1" ? "routermenu_connection_blocked"
                                                              : "routermenu_connection_online";
    case 4:
      return "routermenu_connection_blocked";
    default:
      return {};
  }
}

// ---- table ----

int64_t RouterStatusVC::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 0) return static_cast<int64_t>(rowTitles_.size());
  if (section < 1 || section > 3) return 0;
  // An empty list still has one row, which carries its hint.
  return std::max<int64_t>(static_cast<int64_t>(lists_[section - 1].size()), 1);
}

double RouterStatusVC::heightForHeaderInSection(TableView&, int64_t) {
  return routertablet::underlinedHeaderHeight();
}

std::shared_ptr<View> RouterStatusVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  return routertablet::underlinedHeader(tv, section >= 0 && section < 4 ? sectionTitles_[section] : std::string());
}

std::shared_ptr<TableViewCell> RouterStatusVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Subtitle,
                                                     ip.section == 0 ? "Cell_STANDARD" : "Cell_DETAIL");
  cell->setPadding(50);
  cell->setBackgroundColor(Color::white());
  if (ip.section == 0) {
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(rowTitles_.at(static_cast<size_t>(ip.row)));
    cell->detailTextLabel()->setText(rowValues_.at(static_cast<size_t>(ip.row)));
    return cell;
  }
  const Value& list = lists_[static_cast<size_t>(ip.section - 1)];
  // This test must come before list.at, which would throw for the hint row, as no entry stands
  // behind it.
  if (list.empty()) {
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(L(kEmptyListHints[ip.section - 1]));
    cell->textLabel()->setTextColor(Color::darkGray());
    cell->detailTextLabel()->setText("");
    return cell;
  }
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  const Value& c = list.at(static_cast<size_t>(ip.row));
  const std::string host = platform::stringValue(c, "host_name");
  if (ip.section == 2) {
    cell->textLabel()->setText(host.empty() ? L("ROUTERSTATUSVC_MSG_HINT_UNKNOWN_DEVIC") : host);
    const std::string ipText = platform::stringValue(c, "ip_address");
    cell->detailTextLabel()->setText((ipText.empty() ? L("ROUTERSTATUSVC_MSG_HINT_UNKNOWN_IP") : ipText) + " / " +
                                     platform::stringValue(c, "mac"));
  } else {
    cell->textLabel()->setText(host);
    cell->textLabel()->setTextColor(Color::black());
    cell->detailTextLabel()->setText(platform::stringValue(c, "mac"));
  }
  const std::string icon = iconName(c, ip.section);
  if (!icon.empty()) cell->imageView()->setImage(Image::named(icon));
  return cell;
}

void RouterStatusVC::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.section < 1 || ip.section > 3) return;
  const Value& list = lists_[static_cast<size_t>(ip.section - 1)];
  // Catches the hint row: in an empty list row 0 is not below size 0, so it is deselected and
  // nothing is requested.
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(list.size())) {
    tv.deselectRowAtIndexPath(ip, false);
    return;
  }
  // The client page is not opened here. openedClient_ waits for the history answer (0x102), and
  // selected_ later tells viewWillAppear that the user came back from a client.
  openedClient_ = list.at(static_cast<size_t>(ip.row));
  selected_ = ip;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->routerGetClientVisitHistory(number_, self());
}

// ---- panel, apply, reboot ----

void RouterStatusVC::showAlert(const std::string& message, int64_t tag) {
  myUIString::sharedInstance()->errorAlert("", message, alertDelegate(), tag);
}

// Asks first and changes nothing. Button 1 is passed on to RebootFormVC's handler; another answer
// brings the panel back.
void RouterStatusVC::virtual_applyApplyClick(Control*) {
  showAlert(L("ROUTER_REBOOT"), kTagConfirmApply);
}

void RouterStatusVC::virtual_applyCancelClick(Control*) {
  showAlert(L("ROUTER_NO_APPLY"), kTagConfirmDiscard);
}

void RouterStatusVC::applyApplyClick(Control*) {
  applyOrReboot(true);
}

// Drops the choices by restoring the lists and both bands' settings from their last read state.
// The lists are put back before the table reloads, as its cells are drawn straight from them.
void RouterStatusVC::applyCancelClick(Control*) {
  setToolbar(true);
  setApplyViewHidden(true);
  lists_ = snapshots_;
  wifi24Edit_ = wifi24_;
  wifi5Edit_ = wifi5_;
  m_isModified = false;
  reboot_->setEnabled(true);
  table_->reloadData();
}

// The question differs because a plain reboot files no forms, so pending choices would be lost.
void RouterStatusVC::runRebootRouter() {
  showAlert(L(m_isModified ? "ROUTER_NO_APPLY_AND_REBOOT" : "ROUTER_APPLY_AND_REBOOT"), kTagReboot);
}

void RouterStatusVC::virtual_rebootButtonClick() {
  runRebootRouter();
}

void RouterStatusVC::applyOrReboot(bool fileChoices) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  if (fileChoices) {
    // Both forms come from one build over the same lists and must reach the hub before the call
    // that applies them.
    const auto forms = RouterBlockRules::buildTabletForms({&lists_[0], &lists_[1], &lists_[2]}, filterRead_, aclRead_);
    hub->routerAddModifiedSettings(forms.acl, "aclfilter");
    hub->routerAddModifiedSettings(forms.macFilter, "macfilter");
  } else {
    myGoogleAnalyticsWrapper::sendEvent("Router_Setting", "Reboot",
                                        "Reboot, " + platform::stringValue(router_, "model") + ", " +
                                            platform::stringValue(router_, "hw_ver"),
                                        1);
  }
  reboot_->setEnabled(false);
  const int64_t seconds = rebootWaitTime(m_lastConnType);
  auto nav = navigationController();
  const bool accepted = hub->routerApplySettingsAndReboot(number_, static_cast<uint64_t>(seconds),
                                                          nav ? nav->view() : view(), self());
  if (accepted) {
    setApplyViewHidden(true);
    applying_ = true;  // until the router's answer: the count-down, or 0x104 with the choices kept
    return;
  }
  applyRefused();
  myUIString::sharedInstance()->errorAlert("", L("ROUTER_APPLY_REFUSED"), {}, kTagNotice);
}

// Serves both an immediate refusal by the hub and a later 0x104 answer, so it shows no message
// itself.
void RouterStatusVC::applyRefused() {
  // Nothing was applied: the choices stay for another try, the panel with them.
  applying_ = false;
  reboot_->setEnabled(true);
  if (m_isModified) {
    // The panel may still be sliding out for the question: it ends now and comes back.
    if (controlPanel()) controlPanel()->fadeOutWithAnimated(false);
    setApplyViewHidden(false);
  }
}

// The flag must be cleared before the read: onPool leaves the lists alone while m_isModified is
// set, and the old choices would stay on screen.
void RouterStatusVC::didCountdownProgressFinished() {
  applying_ = false;
  m_isModified = false;
  downloadRouterInfo();
}

void RouterStatusVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // Holds the page for the whole handler, since a step below may release its last other owner.
  auto keep = shared_from_this();
  switch (alert.tag()) {
    case kTagConfirmApply:
    case kTagConfirmDiscard:
      if (index == 1) {
        RebootFormVC::alertViewClickedButtonAtIndex(alert, index);
      } else if (alert.tag() == kTagConfirmApply) {
        setApplyViewHidden(false);  // the panel faded out for the question
      }
      break;
    case kTagReboot:
      if (index == 1) applyOrReboot(false);
      break;
    case kTagFirmware:
      if (index == 1) {
        auto hub = TessaraGlobalHandler::sharedInstance();
        if (hub) {
          hub->upgradeDeviceFirmwareWithTessaraNo(number_, hub->getCurrRemoteDeviceMac().value_or(""));
          requestConfiguration();
        }
        overlay_ = std::make_shared<View>(view()->bounds());
        overlay_->setBackgroundColor(Color::rgba(0.5, 0.5, 0.5, 0.7));
        overlay_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
        auto label = std::make_shared<Label>(Rect{0, view()->bounds().height() / 2 - 20, view()->bounds().width(), 40});
        label->setText(L("INDICATOR_UPGRADING"));
        label->setTextAlignment(TextAlignment::Center);
        label->setTextColor(Color::white());
        label->setBackgroundColor(Color::clear());
        label->setAutoresizingMask(FlexibleWidth);
        overlay_->addSubview(label);
        overlay_->setTestId("status-upgrading");
        view()->addSubview(overlay_);
      } else {
        downloadRouterInfo();
      }
      break;
    case kTagLoadFailed:
    case kTagEventAlert:
      if (index == 1) {
        setToolbar(false);
        reboot_->setEnabled(false);
        std::weak_ptr<RouterStatusVC> weak = self();
        // The retry holds the page weakly, so one closed during the delay is not read again.
        platform::performAfter(std::weak_ptr<const void>(weak), kRetryDelaySeconds, [weak] {
          if (auto s = weak.lock()) s->downloadRouterInfo();
        });
      } else if (index == 0) {
        if (showEmptyContent_)
          NotificationCenterHandler::sharedInstance().postNotificationName("R_NeedShowEmptyContent", true);
        // Set again at once, so event 1034 suppresses one posting and not the later ones.
        showEmptyContent_ = true;
      }
      break;
    default:
      break;
  }
}
