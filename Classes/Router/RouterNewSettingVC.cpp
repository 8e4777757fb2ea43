/*
 * Shows the router's settings as a table over two copies of the same data: original_ as last read
 * and edited_ as the user changes it. A read arrives through onRouterDidReceiveData and onPool
 * fills both; the switches, the name fields and the pushed detail pages change edited_, and
 * checkModified compares the two to show or hide the apply panel. Applying files the flagged
 * groups with the hub, waits for the router's answer, then for its restart, and reads again.
 * Leaving for another page than its own detail page ends that work and notes that a new read is
 * due.
 */
#include "RouterNewSettingVC.h"

#include <algorithm>
#include <iterator>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "RouterSettingMailPages.h"
#include "RouterSettingRules.h"
#include "RouterStatusVC.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// The keys compared per group; a band's first differing key decides.
const std::vector<const char*>& keysOf(int group) {
  // The order matters in checkModified: f_auto_channel stands before f_channel, so a change of the
  // automatic setting is found first and ends the comparison before the channel is looked at.
  static const std::vector<const char*> wifi{"f_enable", "f_ssid", "f_authentication", "f_wep", "f_wpa_psk",
                                             "f_auto_channel", "f_channel"};
  static const std::vector<const char*> remote{"server_allow_wan_http", "server_wan_port_http"};
  static const std::vector<const char*> noti{"log_userloginfo", "log_fwupgrade", "log_wirelesswarn"};
  static const std::vector<const char*> email{"email_from_email_addr", "email_server_addr", "email_acc_name",
                                              "email_pass", "email_port", "email_secret", "email_smtp_auth"};
  switch (group) {
    case RouterNewSettingVC::kRemote:
      return remote;
    case RouterNewSettingVC::kNotification:
      return noti;
    case RouterNewSettingVC::kEmail:
      return email;
    // Both Wi-Fi groups land here, since the two bands use the same key names in separate
    // dictionaries.
    default:
      return wifi;
  }
}

// Indexed by group, so this must keep the order in which onPool fills the groups: 2.4 GHz, 5 GHz,
// remote access, notification, e-mail. A swapped pair would file one group's values under
// another's name.
constexpr const char* kPostKeys[] = {"wireless", "wireless_5g", "net", "logopt", "email"};

}  // namespace

std::shared_ptr<RouterNewSettingVC> RouterNewSettingVC::self() {
  // The base class supplies shared_from_this(), so the pointer has to be cast down. It works only
  // while a shared_ptr owns the page, not in a constructor.
  return std::static_pointer_cast<RouterNewSettingVC>(shared_from_this());
}

void RouterNewSettingVC::setPageArguments(const Value& arguments) {
  takeArguments(arguments, {260, 266, 265, 257});
  setTitle(routerTitle());
  // Each group gets an empty object before anything is read, because checkModified and the table
  // code dereference edited_ without a null test and viewWillAppear can run before the first
  // answer.
  for (size_t g = 0; g < kGroupCount; ++g) {
    original_[g] = Value::object();
    edited_[g] = std::make_shared<Value>(Value::object());
  }
}

void RouterNewSettingVC::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(Rect{0, 64, b.width(), b.height() - 64}, TableViewStyle::Plain);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setBackgroundColor(Color::clear());
  // An empty footer view keeps a plain table from drawing separator lines for rows that do not
  // exist.
  table_->setTableFooterView(std::make_shared<View>());
  table_->setTestId("router-settings-table");
  root->addSubview(table_);
  setView(root);
}

void RouterNewSettingVC::viewDidLoad() {
  auto me = self();
  table_->setDataSource(me);
  table_->setDelegate(me);
  if (m_applyApplyButton) m_applyApplyButton->setTitle(L("UI_BTN_APPLY"), StateNormal);
  if (m_applyCancelButton) m_applyCancelButton->setTitle(L("UI_BTN_CANCEL"), StateNormal);
  std::weak_ptr<RouterNewSettingVC> weak = me;
  // One switch and one name field are made per band and kept for the page's life;
  // cellForRowAtIndexPath hands the same objects to the cells on each reload. The index is the
  // bool itself: 0 for 2.4 GHz, 1 for 5 GHz.
  for (bool five : {false, true}) {
    auto sw = routertablet::tintedSwitch(false);
    sw->setTestId(five ? "settings-5g-switch" : "settings-2g-switch");
    // The switch is owned by the page, so the handler holds the page weakly; a strong pointer
    // would form a cycle and neither would be freed.
    sw->addTarget(this, [weak, five](Control&) {
      if (auto s = weak.lock()) s->onSwitch(five);
    }, ValueChanged, "switchAction:");
    switches_[five] = sw;
    auto field = std::make_shared<TextField>(Rect{0, 0, 300, 30});
    field->setTextAlignment(TextAlignment::Right);
    field->setBorderStyle(BorderStyle::None);
    field->setBackgroundColor(Color::clear());
    field->setPlaceholder("SSID");
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setKeyboardType(KeyboardType::EmailAddress);
    field->setAutocorrection(false);
    field->setReturnKeyType(ReturnKeyType::Done);
    field->setTestId(five ? "settings-5g-ssid" : "settings-2g-ssid");
    field->setDelegate(me);
    fields_[five] = field;
  }
  fetch();
}

void RouterNewSettingVC::viewWillAppear(bool) {
  navigationItem().setHidesBackButton(true);
  navigationItem().setRightBarButtonItem(nullptr);
  auto hub = TessaraGlobalHandler::sharedInstance();
  setToolbar(!(hub && hub->isShowProgressHUD()));
  // Runs on each return, which is how changes made by a detail page in the shared edited_ objects
  // reach the table and the apply panel.
  checkModified();
  if (readOnReturn_) {
    // Back on screen after a read or a restart's wait was cut off: what the router holds now.
    readOnReturn_ = false;
    fetch();
  }
}

void RouterNewSettingVC::viewWillDisappear(bool) {
  // Giving up the focus ends the editing, so a name still being typed goes through
  // textFieldDidEndEditing before the page is left. The null test covers fields that viewDidLoad
  // has not made yet.
  for (const auto& f : fields_)
    if (f && f->isFirstResponder()) f->resignFirstResponder();
}

void RouterNewSettingVC::viewDidDisappear(bool) {
  // Covered by its own detail page the page stays at work: that page edits its copies. Any other
  // page over it (or none, when it left the stack) means the user went elsewhere.
  if (auto nav = navigationController()) {
    const auto stack = nav->viewControllers();
    const auto at = std::find(stack.begin(), stack.end(), shared_from_this());
    const auto detail = detail_.lock();
    // Only the page directly above this one counts, and it must be the one didSelectRowAtIndexPath
    // pushed last. The end() tests come first because stepping past or reading the end of the
    // stack is undefined.
    if (detail && at != stack.end() && std::next(at) != stack.end() && *std::next(at) == detail) return;
  }
  suspendRouterRoad();
}

void RouterNewSettingVC::stopRebootWait() {
  // Dropping the timer as well as stopping it lets the function be called again, or with no wait
  // running, without effect.
  if (m_waitRebootTimer) m_waitRebootTimer->invalidate();
  m_waitRebootTimer.reset();
}

void RouterNewSettingVC::suspendRouterRoad() {
  // A page nobody sees must not keep reading the router: every read takes the hub's one command
  // slot, and a scan or binding started meanwhile would lose its answer.
  // An apply still waiting for the router's answer counts as well: that answer goes with the road
  // closed here, so the page would come back showing the settings from before the apply.
  const bool busy = loadTimer_ != nullptr || isRebootTimerRunning() || m_isRebooting || applying_;
  // `busy` was taken before this point on purpose: the lines from here on clear the very states it
  // is made of, and afterwards there would be nothing left to tell that a read is due on return.
  applying_ = false;
  stopLoadTimer();
  stopRebootWait();
  if (busy) readOnReturn_ = true;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The hub's connection is closed only while this page is still its delegate. If another page has
  // taken over, closing would cut off that page's work.
  if (hub && hub->routerDelegate().get() == static_cast<RouterDelegate*>(this)) hub->routerClose(number_);
}

void RouterNewSettingVC::fetch() {
  // For a router that is not ours the table is hidden and a hint takes its place; no read is
  // started.
  if (!isOurs()) {
    table_->setHidden(true);
    showNotOursHint("settings-not-ours");
    return;
  }
  readRouter();
}

void RouterNewSettingVC::onLoadTimeout() {
  if (m_isRebooting) {
    // The router is not back yet: the reboot wait retries until its budget is spent.
    rebootErrorAnswered();
    return;
  }
  // The alert's tag leads to alertViewClickedButtonAtIndex, where button 1 reads again and button
  // 0 asks for the empty content.
  myUIString::sharedInstance()->tsiErrorAlert(1027, Value(""), alertDelegate(), true, kTagNotice);
}

void RouterNewSettingVC::onRouterDidReceiveData(const RouterResponseData& data) {
  // 263 only tells that the hub is still connecting (it comes at the start of every read): the
  // read's time-out keeps running through it.
  if (data.event != 0x107) stopLoadTimer();
  if (data.event == 0x100) {
    // The pointer form of any_cast gives null for another type instead of throwing, and the second
    // test covers an empty shared pointer. Event 0x100 is the one that carries a whole pool; the
    // events below carry a dictionary.
    if (const auto* pool = std::any_cast<std::shared_ptr<routerDataPool>>(&data.data); pool && *pool) onPool(**pool);
    return;
  }
  const Value* d = std::any_cast<Value>(&data.data);
  if (!d || !d->is_object()) return;
  // Kept for later: applyApplyClick derives the restart wait from it, and onPool passes it on once
  // the router has answered.
  m_lastConnType = platform::intValue(d->value("TSI Connect Type", Value(0)));
  switch (data.event) {
    case 0x109:
      // The answer counts only while an apply is waiting. After suspendRouterRoad has cleared
      // applying_, a late one starts no restart wait.
      if (applying_) applyTaken();
      break;
    case 0x104: {
      if (applying_) {
        applyRefused();  // the hub has said that the router did not take them
        break;
      }
      const int64_t event = platform::intValue(d->value("TSI Event", Value(0)));
      myUIString::sharedInstance()->tsiErrorAlert(event, d->value("TSI Error Code", Value("")), alertDelegate(), true,
                                                  kTagEventAlert);
      break;
    }
    case 0x107:
      setToolbar(false);
      break;
    default:
      // 257: the hub has shown its alert. A read after the restart that failed: the wait goes on.
      rebootErrorAnswered();
      break;
  }
}

void RouterNewSettingVC::onPool(const routerDataPool& p) {
  // The order here defines which dictionary each group index means and has to agree with keysOf
  // and kPostKeys.
  const std::array<const Value*, kGroupCount> groups{&p.lanDictionary, &p.lan5gDictionary, &p.netDictionary,
                                                     &p.notiDictionary, &p.emailDictionary};
  for (size_t g = 0; g < kGroupCount; ++g) {
    // A group the router did not send becomes an empty object, so the lookups by key work on it
    // like on any other.
    original_[g] = groups[g]->is_object() ? *groups[g] : Value::object();
    // edited_ gets its own copy, not a reference to original_; otherwise an edit would change both
    // sides and checkModified would never see a difference.
    edited_[g] = std::make_shared<Value>(original_[g]);
    flags_[g] = false;
  }
  modified_ = false;
  loaded_ = true;
  // The settings page's remote access row shows the same address as the status page.
  RouterStatusVC::setLastInternetAddress(platform::stringValue(p.netDictionary, "Ip_address"));
  setToolbar(true);
  setApplyViewHidden(true);
  table_->reloadData();
  // The router answered: a wait still ticking (restarted by a failed read before this one) would
  // read the router once more at its end, for nothing.
  stopRebootWait();
  m_isRebooting = false;
  rebootDeviceAnswered(m_lastConnType);
}

bool RouterNewSettingVC::compareWithKey(const std::string& key, const Value& a, const Value& b) {
  // A key present on one side only is a difference, and one missing on both sides is none. Values
  // are compared as texts.
  const bool inA = a.is_object() && a.contains(key);
  const bool inB = b.is_object() && b.contains(key);
  if (inA != inB) return true;
  if (!inA) return false;
  return platform::stringValue(a, key) != platform::stringValue(b, key);
}

void RouterNewSettingVC::checkModified() {
  // Takes back the highlight of the row whose detail page was just closed.
  if (auto ip = table_->indexPathForSelectedRow()) table_->deselectRowAtIndexPath(*ip, false);
  bool any = false;
  for (int g = 0; g < kGroupCount; ++g) {
    const bool band = g == kWifi24 || g == kWifi5;
    // A band the router does not have is left out, so it can neither raise its flag nor bring up
    // the panel.
    if (band && !hasBand(g == kWifi5)) continue;
    Value& edit = *edited_[static_cast<size_t>(g)];
    const Value& orig = original_[static_cast<size_t>(g)];
    bool differs = false;
    for (const char* key : keysOf(g)) {
      if (!compareWithKey(key, orig, edit)) continue;
      // Example: with f_auto_channel "1" on both sides, a channel changed from "6" to "11" does
      // not count as a change. With f_auto_channel "0" on both sides the same change does count.
      if (band && std::string(key) == "f_channel" &&
          platform::intValueOf(platform::stringValue(orig, "f_auto_channel")) == 1 &&
          !compareWithKey("f_auto_channel", orig, edit)) {
        // The router picks the channel itself: a channel chosen under "Auto" means nothing.
        copyWithKey("f_channel", edit, orig);
        continue;
      }
      differs = true;
      break;
    }
    // Flags are only raised here; onPool, restoreEdited and applyTaken lower them. applyApplyClick
    // uses them to choose the groups it files.
    if (differs) flags_[static_cast<size_t>(g)] = true;
    any = any || differs;
  }
  modified_ = any;
  setToolbar(!modified_);
  table_->reloadData();
  // The panel and the toolbar work in opposition: with changes waiting the panel shows and
  // setToolbar gets false.
  setApplyViewHidden(!modified_);
}

void RouterNewSettingVC::restoreEdited() {
  // The values are written into the existing objects, not into new ones, so whoever shares an
  // edited_ pointer sees the restored values too.
  for (size_t g = 0; g < kGroupCount; ++g) {
    *edited_[g] = original_[g];
    flags_[g] = false;
  }
  modified_ = false;
}

// ---- table ----

int64_t RouterNewSettingVC::numberOfRowsInSection(TableView&, int64_t section) {
  // Before the first pool arrives there is nothing to show, so each section is empty.
  if (!loaded_) return 0;
  if (section == 0 || section == 1) {
    const bool five = section == 1;
    // A band that is on shows four rows: switch, name, security and channel. Switched off, it
    // keeps just the switch row so that it can be turned on again.
    return platform::intValueOf(platform::stringValue(*edited_[five ? kWifi5 : kWifi24], "f_enable")) != 0 ? 4 : 1;
  }
  return 1;
}

double RouterNewSettingVC::heightForHeaderInSection(TableView&, int64_t section) {
  // The 5 GHz section has no heading of its own, because both bands stand under the heading of
  // section 0.
  return section == 1 ? 0.01 : routertablet::underlinedHeaderHeight();
}

std::shared_ptr<View> RouterNewSettingVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (section == 1) return nullptr;
  static const char* const kTitles[] = {"ROUTERNEWSETTINGVC_SECTION_BASIC_SETTING", "",
                                        "ROUTERNEWSETTINGVC_SECTION_EVENT_SETTING", "ROUTERNEWSETTINGVC_SECTION_OTHER"};
  return routertablet::underlinedHeader(tv, L(kTitles[std::clamp<int64_t>(section, 0, 3)]));
}

double RouterNewSettingVC::heightForRowAtIndexPath(TableView&, const IndexPath& ip) {
  // The rows of a missing band still exist but take no height, and cellForRowAtIndexPath hides
  // them. The section numbers stay the same for routers with one band and with two.
  if ((ip.section == 0 || ip.section == 1) && !hasBand(ip.section == 1)) return 0;
  return 66;
}

std::string RouterNewSettingVC::securityText(bool five) const {
  const int64_t t = platform::intValueOf(platform::stringValue(*edited_[five ? kWifi5 : kWifi24], "f_authentication"));
  // Three stored modes, 2, 4 and 6, share the one WPA text. A number outside 0, 1, 2, 4 and 6 is
  // shown as unknown.
  if (t == 2 || t == 4 || t == 6) return L("ROUTERNEWSETTINGVC_SECURITY_MODE_WPA");
  if (t == 1) return L("ROUTERNEWSETTINGVC_SECURITY_MODE_WEP");
  if (t == 0) return L("ROUTERNEWSETTINGVC_SECURITY_MODE_DISABLE");
  return L("ROUTERNEWSETTINGVC_SECURITY_MODE_UNKNOWN");
}

std::string RouterNewSettingVC::channelText(bool five) const {
  const Value& b = *edited_[five ? kWifi5 : kWifi24];
  // The stored channel is shown only when the automatic choice is off, since f_channel can still
  // hold a number while the router picks its own.
  if (platform::intValueOf(platform::stringValue(b, "f_auto_channel")) == 1)
    return L("ROUTERNEWSETTINGVC_CELL_WIRELESS_CHANNEL_AUTO");
  return platform::stringValue(b, "f_channel");
}

std::string RouterNewSettingVC::eventText() const {
  const Value& n = *edited_[kNotification];
  // One switch equal to 1 is enough for "on". The text comes from the edited copy, so it changes
  // before anything is applied.
  for (const char* k : {"log_userloginfo", "log_fwupgrade", "log_wirelesswarn"})
    if (platform::intValueOf(platform::stringValue(n, k)) == 1) return L("ROUTERNEWSETTINGVC_CELL_EVENT_NOTIFICATION_ON");
  return L("ROUTERNEWSETTINGVC_CELL_EVENT_NOTIFICATION_OFF");
}

std::string RouterNewSettingVC::remoteText() const {
  const Value& r = *edited_[kRemote];
  // A missing key is read as "false", and lower case makes "False" and "FALSE" count the same. Any
  // other value shows the port text: "True" with port "8080" gives the label followed by 8080.
  std::string allow = r.is_object() && r.contains("server_allow_wan_http") ? platform::stringValue(r, "server_allow_wan_http")
                                                                           : "false";
  std::transform(allow.begin(), allow.end(), allow.begin(), [](unsigned char c) { return std::tolower(c); });
  if (allow == "false") return L("ROUTERNEWSETTINGVC_CELL_REMOTE_WEB_ACCESS_DISABLE");
  return L("ROUTERNEWSETTINGVC_CELL_REMOTE_WEB_ACCESS_PORT") + platform::stringValue(r, "server_wan_port_http");
}

std::shared_ptr<TableViewCell> RouterNewSettingVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  using routertablet::paddedCell;
  // Sections 2 and 3 have one row each, which opens a detail page; the code after this block
  // handles the two bands.
  if (ip.section >= 2) {
    auto cell = paddedCell(TableViewCellStyle::Value1, "Cell_VALUE1");
    const bool event = ip.section == 2;
    cell->textLabel()->setText(
        L(event ? "ROUTERNEWSETTINGVC_CELL_EVENT_NOTIFICATION" : "ROUTERNEWSETTINGVC_CELL_REMOTE_WEB_ACCESS"));
    cell->detailTextLabel()->setText(event ? eventText() : remoteText());
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    return cell;
  }
  const bool five = ip.section == 1;
  const std::string suffix = five ? "_5G" : "";
  const Value& b = *edited_[five ? kWifi5 : kWifi24];
  std::shared_ptr<TableViewCell> cell;
  if (ip.row <= 1) {
    // The suffix gives the two bands separate cell identifiers, as each band's switch and field
    // are single views that belong in that band's cells.
    cell = paddedCell(TableViewCellStyle::Default, (ip.row == 0 ? "Cell_SWITCH" : "Cell_TEXTFIELD") + suffix);
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    if (ip.row == 0) {
      cell->textLabel()->setText(L(five ? "ROUTERNEWSETTINGVC_CELL_ENABLE_5G" : "ROUTERNEWSETTINGVC_CELL_ENABLE_24G"));
      switches_[five]->setOn(platform::intValueOf(platform::stringValue(b, "f_enable")) != 0);
      cell->setAccessoryView(switches_[five]);
    } else {
      cell->textLabel()->setText(L(five ? "ROUTERNEWSETTINGVC_CELL_SSID_5G" : "ROUTERNEWSETTINGVC_CELL_SSID_24G"));
      auto& field = fields_[five];
      // A field in use keeps its text. checkModified and onSwitch reload the table, and without
      // this test a reload would replace a half-typed name with the stored one.
      if (!field->isFirstResponder()) field->setText(platform::stringValue(b, "f_ssid"));
      field->setEnabled(!isRelay());
      field->setTextColor(isRelay() ? Color::gray() : Color::rgba(56 / 255.0, 84 / 255.0, 135 / 255.0, 1));
      cell->setAccessoryView(field);
    }
  } else {
    cell = paddedCell(TableViewCellStyle::Value1, "Cell_VALUE1" + suffix);
    const bool security = ip.row == 2;
    cell->textLabel()->setText(L(security ? "ROUTERNEWSETTINGVC_CELL_SECURITY_MODE" : "ROUTERNEWSETTINGVC_CELL_WIRELESS_CHANNEL"));
    cell->detailTextLabel()->setText(security ? securityText(five) : channelText(five));
    if (!isRelay()) cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  }
  cell->setHidden(!hasBand(five));
  return cell;
}

void RouterNewSettingVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto nav = navigationController();
  if (!nav || !loaded_) return;
  std::shared_ptr<ViewController> page;
  if (ip.section == 0 || ip.section == 1) {
    const bool five = ip.section == 1;
    // Over a relay the router takes no name, security or channel change.
    if (isRelay() || !hasBand(five) || ip.row < 2) return;
    // The detail page receives the shared pointer, so its edits land directly in edited_ and no
    // result has to be passed back.
    auto& band = edited_[five ? kWifi5 : kWifi24];
    if (ip.row == 2) page = std::make_shared<RouterSettingSecurityVC>(band);
    else page = std::make_shared<RouterSettingWirelessVC>(band, five);
  } else if (ip.section == 2) {
    page = std::make_shared<RouterSettingEventVC>(edited_[kNotification], edited_[kEmail]);
  } else {
    page = std::make_shared<RouterSettingRemoteVC>(RouterStatusVC::lastInternetAddress(), edited_[kRemote]);
  }
  // Must be set before the push: viewDidDisappear compares the page above with detail_ to tell its
  // own detail page from any other, and would otherwise end a running read or restart wait.
  detail_ = page;
  nav->pushViewController(page, true);
}

// ---- editing ----

void RouterNewSettingVC::onSwitch(bool five) {
  Value& b = *edited_[five ? kWifi5 : kWifi24];
  // The stored value is flipped instead of reading the control, and the reload then sets the
  // switch from it. If the router sent no f_enable nothing is stored, and the reload puts the
  // switch back.
  if (b.contains("f_enable"))
    b["f_enable"] = platform::intValueOf(platform::stringValue(b, "f_enable")) != 0 ? "0" : "1";
  table_->reloadData();
  checkModified();
}

void RouterNewSettingVC::textFieldDidBeginEditing(TextField& field) {
  const bool five = &field == fields_[1].get();
  // The tall empty footer gives the table enough length to scroll the name row to the top, even
  // for the lower band. textFieldDidEndEditing takes it away again.
  table_->setTableFooterView(std::make_shared<View>(Rect{0, 0, table_->bounds().width(), 352}));
  table_->scrollToRowAtIndexPath({five ? 1 : 0, 1}, TableViewScrollPosition::Top, true);
}

bool RouterNewSettingVC::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

void RouterNewSettingVC::textFieldDidEndEditing(TextField& field) {
  const bool five = &field == fields_[1].get();
  Value& b = *edited_[five ? kWifi5 : kWifi24];
  const std::string name = field.text();
  // An empty or invalid name never reaches edited_: the field goes back to the last accepted name
  // and an alert says why. That alert has no delegate, so closing it triggers nothing here.
  if (name.empty()) {
    field.setText(platform::stringValue(b, "f_ssid"));
    myUIString::sharedInstance()->errorAlert(L("ROUTERNEWSETTINGVC_ERR_MSG_TITLE_SSID"),
                                             L("ROUTERNEWSETTINGVC_ERR_MSG_SSID_CANT_BE_ZERO"), {}, kTagNameNotice);
  } else if (!routersettings::isValidSSID(name)) {
    field.setText(platform::stringValue(b, "f_ssid"));
    myUIString::sharedInstance()->errorAlert(L("ROUTERNEWSETTINGVC_ERR_MSG_TITLE_SSID"),
                                             L("ROUTERNEWSETTINGVC_ERR_MSG_SSID_TOO_LONG"), {}, kTagNameNotice);
  } else {
    b["f_ssid"] = name;
  }
  // Comes after the name is stored or refused, so the panel reflects the outcome.
  checkModified();
  table_->setTableFooterView(std::make_shared<View>());
}

// ---- panel, apply, alerts ----

void RouterNewSettingVC::virtual_applyApplyClick(Control*) {
  // Nothing is sent yet. The question carries kTagReboot, and button 1 in
  // alertViewClickedButtonAtIndex calls applyApplyClick.
  myUIString::sharedInstance()->errorAlert("", L("ROUTER_REBOOT"), alertDelegate(), kTagReboot);
}

void RouterNewSettingVC::virtual_applyCancelClick(Control*) {
  myUIString::sharedInstance()->errorAlert("", L("ROUTER_NO_APPLY"), alertDelegate(), kTagConfirmDiscard);
}

void RouterNewSettingVC::applyApplyClick(Control*) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  for (size_t g = 0; g < kGroupCount; ++g)
    if (flags_[g]) hub->routerAddModifiedSettings(*edited_[g], kPostKeys[g]);
  setToolbar(false);
  navigationItem().setRightBarButtonItem(nullptr);
  // The wait depends on the connection type of the last dictionary answer. The hub gets the same
  // number that the page keeps for its own count-down.
  m_rebootRemainTime = rebootWaitTime(m_lastConnType);
  auto nav = navigationController();
  const bool accepted = hub->routerApplySettingsAndReboot(number_, static_cast<uint64_t>(m_rebootRemainTime),
                                                          nav ? nav->view() : view(), self());
  // A refusal by the hub itself comes back at once, so no answer is awaited; applyRefused restores
  // the panel and the alert tells the user. A refusal by the router arrives later as event 0x104.
  if (!accepted) {
    applyRefused();
    myUIString::sharedInstance()->errorAlert("", L("ROUTER_APPLY_REFUSED"), {}, kTagNameNotice);
    return;
  }
  // The edits stay until the router took them: the count-down and the wait for the router start
  // with its answer (0x109); a refusal (0x104) leaves everything for another try.
  applying_ = true;
  setApplyViewHidden(true);
}

void RouterNewSettingVC::applyRefused() {
  // Nothing went out or was taken: the edits, their flags and the panel stay for another try.
  applying_ = false;
  setToolbar(false);
  setApplyViewHidden(false);
}

void RouterNewSettingVC::applyTaken() {
  applying_ = false;
  // Set before the wait starts: from here on onLoadTimeout treats a failed read as the router
  // still restarting and lets the wait go on instead of showing an alert. onPool clears it when a
  // read succeeds.
  m_isRebooting = true;
  std::weak_ptr<RouterNewSettingVC> weak = self();
  // The wait holds the page weakly and reads again through fetch(), so a page that is gone by then
  // is simply skipped.
  startRebootWithTarget(std::weak_ptr<const void>(weak), [weak] {
    if (auto s = weak.lock()) s->fetch();
  });
  // The edits now belong to the router, so nothing is waiting any more. original_ stays as it was
  // until the next read replaces it.
  for (auto& f : flags_) f = false;
  modified_ = false;
  setApplyViewHidden(true);
}

void RouterNewSettingVC::applyCancelClick(Control*) {
  setToolbar(true);
  setApplyViewHidden(true);
  // The restore has to come before the reload, or the table would be redrawn with the discarded
  // values.
  restoreEdited();
  table_->reloadData();
}

void RouterNewSettingVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // Holds the page until the handler ends, because an observer of the notification posted below
  // could drop the last other reference to it.
  auto keep = shared_from_this();
  switch (alert.tag()) {
    case kTagNotice:
    case kTagEventAlert:
      if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->forceCloseProgressHUD();
      if (index == 1) {
        setToolbar(false);
        navigationItem().setRightBarButtonItem(nullptr);
        std::weak_ptr<RouterNewSettingVC> weak = self();
        // The new read starts after a short delay and only if the page still exists by then.
        platform::performAfter(std::weak_ptr<const void>(weak), kRetryDelaySeconds, [weak] {
          if (auto s = weak.lock()) s->fetch();
        });
      } else if (index == 0) {
        NotificationCenterHandler::sharedInstance().postNotificationName("R_NeedShowEmptyContent", true);
      }
      break;
    case kTagReboot:
    case kTagConfirmApply:
      if (index == 1) applyApplyClick(nullptr);
      else setApplyViewHidden(!modified_);
      break;
    case kTagConfirmDiscard:
      if (index == 1) applyCancelClick(nullptr);
      else setApplyViewHidden(!modified_);
      break;
    default:
      break;
  }
}
