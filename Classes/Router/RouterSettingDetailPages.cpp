/*
 * Runs the table pages on which one router group is edited: security mode and key, channel, remote
 * access and its port. Each page holds a shared pointer to the group and writes a choice into it
 * at once, so the page beneath shares the change and shows it when it reloads on appearing. The
 * key form works differently: it edits a separate shared string and asks its delegate, the
 * security page, to check the text and write it to the band. Cancelling that form with no key to
 * begin with makes the security page take back the chosen type.
 */
#include "RouterSettingDetailPages.h"

#include "Classes/UIKit/UITableView_Extend.h"
#include "Classes/Utility/myUIString.h"
#include "RouterSettingRules.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// A null group reads as empty text, so callers need no test of their own.
std::string groupText(const RouterGroup& group, const char* key) {
  return group ? platform::stringValue(*group, key) : std::string();
}

}  // namespace

// ---- the common page ----

void RouterTablePage::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setBackgroundColor(Color::clear());
  table_->setTestId(className() + "-table");
  root->addSubview(table_);
  setView(root);
}

// The table is connected here and not in a constructor, because shared_from_this works only once a
// shared_ptr owns the page.
void RouterTablePage::viewDidLoad() {
  auto self = std::dynamic_pointer_cast<RouterTablePage>(shared_from_this());
  table_->setDataSource(self);
  table_->setDelegate(self);
}

// Reloading on every showing is what brings in a key, type or port that a page pushed over this
// one has changed in the shared group.
void RouterTablePage::viewWillAppear(bool) {
  if (auto ip = table_->indexPathForSelectedRow()) table_->deselectRowAtIndexPath(*ip, true);
  table_->reloadData();
}

// ---- security ----

RouterSettingSecurityVC::RouterSettingSecurityVC(RouterGroup band)
    : RouterTablePage("RouterSettingSecurityVC_iPad"), band_(band ? std::move(band) : std::make_shared<Value>()) {
  // The band's type is turned into a row: 0 gives row 0, 1 gives row 1, and 2, 4 or 6 give row 2.
  // Any other type gives -1, which matches no row, so no checkmark is drawn.
  const int64_t t = type();
  last_ = t == 0 ? 0 : t == 1 ? 1 : (t == 2 || t == 4 || t == 6) ? 2 : -1;
  previous_ = last_;
}

// Read from the band on each call and not kept, so it follows a type just written by a row choice
// or a cancelled key form.
int64_t RouterSettingSecurityVC::type() const {
  return platform::intValueOf(groupText(band_, "f_authentication"));
}

void RouterSettingSecurityVC::viewDidLoad() {
  RouterTablePage::viewDidLoad();
  setTitle(L("ROUTERNEWSETTINGVC_CELL_SECURITY_MODE"));
}

int64_t RouterSettingSecurityVC::numberOfSectionsInTableView(TableView&) {
  // The second section holds the key row, which has no use while security is off.
  return type() != 0 ? 2 : 1;
}

std::shared_ptr<TableViewCell> RouterSettingSecurityVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 0) {
    static const char* const kRows[] = {"ROUTERSETTINGSECURITYVC_CELL_DISABLE", "ROUTERSETTINGSECURITYVC_CELL_WEP",
                                        "ROUTERSETTINGSECURITYVC_CELL_WPA"};
    auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_DEFAULT");
    cell->textLabel()->setText(L(kRows[std::clamp<int64_t>(ip.row, 0, 2)]));
    if (ip.row == last_) cell->setAccessoryType(TableViewCellAccessory::Checkmark);
    return cell;
  }
  auto cell = routertablet::paddedCell(TableViewCellStyle::Value1, "Cell_VALUE1");
  cell->textLabel()->setText("Network Key");
  // Type 1 keeps its key in f_wep; the other types that show this row use f_wpa_psk.
  cell->detailTextLabel()->setText(groupText(band_, type() == 1 ? "f_wep" : "f_wpa_psk"));
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  return cell;
}

void RouterSettingSecurityVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 0) {
    selectSecurityRow(ip.row);
  } else {
    pushToSetNetworkKey();
  }
}

// Writes the type for the chosen row: 0 and 1 as they are, and "6" for row 2, so a band that held
// 2 or 4 holds 6 after row 2 is chosen. The former row is kept in previous_ for a cancelled key
// form.
void RouterSettingSecurityVC::selectSecurityRow(int64_t row) {
  if (row < 0 || row > 2) return;
  previous_ = last_;
  last_ = row;
  Value& b = *band_;
  if (row == 1) b["f_wep_auth_type"] = "1";
  b["f_authentication"] = row == 0 ? "0" : row == 1 ? "1" : "6";
  const std::string key = groupText(band_, row == 1 ? "f_wep" : "f_wpa_psk");
  // A secured type without a key opens the key form at once. The type has to be in the band by
  // then, because the form's text, its starting key and the later check all follow type(). No
  // reload is needed on this path, as the page reloads when it appears again.
  if (row != 0 && key.empty()) {
    pushToSetNetworkKey();
    return;
  }
  if (table_) table_->reloadData();
}

// Loads newKey_ with the present key and hands that same string to the form, which edits it there.
// The band keeps its old key until checkValue accepts the new one.
void RouterSettingSecurityVC::pushToSetNetworkKey() {
  const int64_t t = type();
  *newKey_ = t == 0 ? std::string() : groupText(band_, t == 1 ? "f_wep" : "f_wpa_psk");
  // A type outside the known ones leaves this unset, and type 0 makes it empty; the form shows no
  // note in either case.
  std::optional<std::string> description;
  if (t == 1) description = L("ROUTERSETTINGSECURITYVC_DISCRIPTION_WEP");
  else if (t == 2 || t == 4 || t == 6) description = L("ROUTERSETTINGSECURITYVC_DISCRIPTION_WPA");
  else if (t == 0) description = std::string();
  keyPage_ = std::make_shared<RouterMustFieldVC>(
      "Network Key", "Key", newKey_, description, "Required",
      std::dynamic_pointer_cast<RouterMustFieldDelegate>(shared_from_this()));
  if (auto nav = navigationController()) nav->pushViewController(keyPage_, true);
}

// Called by the key form on Done. The text is judged by the rules of the type now in the band. A
// refusal shows the alert, leaves the band as it was and returns false, which keeps the form open;
// otherwise the fields in check.writes are copied into the band.
bool RouterSettingSecurityVC::checkValue(const std::string& typed) {
  const auto check = routersettings::checkKey(type(), typed);
  if (!check.accepted) {
    myUIString::sharedInstance()->errorAlert("", L(check.errorKey.c_str()), {}, 2305);
    return false;
  }
  for (auto it = check.writes.begin(); it != check.writes.end(); ++it) (*band_)[it.key()] = it.value();
  return true;
}

void RouterSettingSecurityVC::cancelFormNullKey(RouterMustFieldVC&) {
  // The chosen type has no key: the band goes back to the type it had.
  const int64_t back = previous_;
  if (back < 0) return;
  // For example, with row 0 marked and row 2 tapped while f_wpa_psk is empty, previous_ is 0,
  // last_ is 2 and the type is "6". Cancelling the form swaps the rows, so last_ is 0 again and
  // the type is "0".
  previous_ = last_;
  last_ = back;
  Value& b = *band_;
  if (back == 1) b["f_wep_auth_type"] = "1";
  b["f_authentication"] = back == 0 ? "0" : back == 1 ? "1" : "6";
  if (table_) table_->reloadData();
}

// ---- required field ----

RouterMustFieldVC::RouterMustFieldVC(std::string title, std::string fieldName, std::shared_ptr<std::string> value,
                                     std::optional<std::string> description, std::string placeholder,
                                     std::weak_ptr<RouterMustFieldDelegate> delegate)
    : RouterTablePage("RouterMustFieldVC_iPad"),
      fieldName_(std::move(fieldName)),
      placeholder_(std::move(placeholder)),
      value_(value ? std::move(value) : std::make_shared<std::string>()),
      description_(std::move(description)),
      delegate_(std::move(delegate)) {
  // Kept as the text to return to when the user cancels or the delegate refuses the entry.
  start_ = *value_;
  setTitle(std::move(title));
}

void RouterMustFieldVC::viewDidLoad() {
  RouterTablePage::viewDidLoad();
  // The page owns its bar buttons, so a strong pointer in their handlers would form a cycle and
  // keep the page alive.
  std::weak_ptr<RouterMustFieldVC> weak = std::static_pointer_cast<RouterMustFieldVC>(shared_from_this());
  auto bar = myUIString::sharedInstance();
  // Without the back button, leaving through the bar goes by way of Cancel, which restores the
  // value, or Done, which has it checked.
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(
      bar->buttonString(2).value_or("Cancel"), BarButtonItemStyle::Bordered, [weak](BarButtonItem&) {
        if (auto s = weak.lock()) s->cancelButtonClick();
      }));
  navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
      bar->buttonString(6).value_or("Done"), BarButtonItemStyle::Done, [weak](BarButtonItem&) {
        if (auto s = weak.lock()) s->doneButtonClick();
      }));
  // The field is made once here and put into the cell each time one is built, so a table reload
  // does not lose the typed text.
  field_ = std::make_shared<TextField>(Rect{100, 15, 400, 20});
  field_->setTextAlignment(TextAlignment::Right);
  field_->setPlaceholder(placeholder_);
  field_->setText(*value_);
  field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
  field_->setKeyboardType(KeyboardType::EmailAddress);
  field_->setAutocorrection(false);
  field_->setTag(1);
  field_->setTestId("mustfield-value");
  field_->setDelegate(std::static_pointer_cast<RouterMustFieldVC>(shared_from_this()));
}

std::shared_ptr<TableViewCell> RouterMustFieldVC::cellForRowAtIndexPath(TableView&, const IndexPath&) {
  auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(fieldName_);
  cell->setAccessoryView(field_);
  if (description_ && !description_->empty()) {
    auto note = std::make_shared<Label>(Rect{0, 50, cell->bounds().width(), 20});
    note->setText(*description_);
    note->setTextColor(Color::darkGray());
    note->setFont(Font::systemFont(13));
    note->setTextAlignment(TextAlignment::Center);
    note->setBackgroundColor(Color::clear());
    note->setAutoresizingMask(FlexibleWidth);
    cell->contentView()->addSubview(note);
  }
  return cell;
}

bool RouterMustFieldVC::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

// Puts the starting text back into the shared string. The delegate hears of it only when that text
// was empty, and before the pop, so the security page has its former type back by the time it
// appears and reloads.
void RouterMustFieldVC::cancelButtonClick() {
  *value_ = start_;
  if (start_.empty())
    if (auto d = delegate_.lock()) d->cancelFormNullKey(*this);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

void RouterMustFieldVC::doneButtonClick() {
  // Editing is ended first, so that the field has finished with its text before it is read.
  if (field_->isFirstResponder()) field_->resignFirstResponder();
  *value_ = field_->text();
  // On refusal both the field and the shared string return to start_ and the form stays open for
  // another try. If the delegate no longer exists, the form closes without a check.
  if (auto d = delegate_.lock()) {
    if (!d->checkValue(field_->text())) {
      field_->setText(start_);
      *value_ = start_;
      return;
    }
  }
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// ---- channel ----

RouterSettingWirelessVC::RouterSettingWirelessVC(RouterGroup band, bool fiveGHz)
    : RouterTablePage("RouterSettingWirelessVC_iPad"), band_(band ? std::move(band) : std::make_shared<Value>()) {
  // The channel as read is kept apart from the choice: with f_auto_channel "1" and f_channel "6",
  // found_ is "6" and choice_ is "Auto".
  found_ = groupText(band_, "f_channel");
  choice_ = platform::intValueOf(groupText(band_, "f_auto_channel")) != 0 ? "Auto" : found_;
  rows_ = routersettings::channelRows(fiveGHz, found_);
  setTitle(L("ROUTERNEWSETTINGVC_CELL_WIRELESS_CHANNEL"));
}

// Gives the first row whose text equals the choice, or nothing when none does, in which case no
// row gets a checkmark.
std::optional<int64_t> RouterSettingWirelessVC::markedRow() const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == choice_) return static_cast<int64_t>(i);
  return std::nullopt;
}

double RouterSettingWirelessVC::heightForHeaderInSection(TableView&, int64_t) {
  return routertablet::underlinedHeaderHeight();
}

std::shared_ptr<View> RouterSettingWirelessVC::viewForHeaderInSection(TableView& tv, int64_t) {
  return routertablet::underlinedHeader(tv, "Wireless Channel");
}

std::shared_ptr<TableViewCell> RouterSettingWirelessVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_PORT");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  const auto& entry = rows_.at(static_cast<size_t>(ip.row));
  cell->textLabel()->setText(entry == "Auto" ? L("ROUTERNEWSETTINGVC_CELL_WIRELESS_CHANNEL_AUTO") : entry);
  if (markedRow() == ip.row) cell->setAccessoryType(TableViewCellAccessory::Checkmark);
  return cell;
}

void RouterSettingWirelessVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  chooseRow(ip.row);
}

// A row outside the list is ignored. Choosing Auto also puts the channel as read back: from auto
// "1" and channel "6", picking 11 writes "0" and "11", and Auto then writes "1" and "6", so the
// group equals what was read and a comparison finds no change.
void RouterSettingWirelessVC::chooseRow(int64_t row) {
  if (row < 0 || row >= static_cast<int64_t>(rows_.size())) return;
  choice_ = rows_[static_cast<size_t>(row)];
  Value& b = *band_;
  if (choice_ == "Auto") {
    b["f_auto_channel"] = "1";
    b["f_channel"] = found_;
  } else {
    b["f_auto_channel"] = "0";
    b["f_channel"] = choice_;
  }
  if (table_) table_->reloadData();
}

// ---- remote access ----

RouterSettingRemoteVC::RouterSettingRemoteVC(std::string wanAddress, RouterGroup remote)
    : RouterTablePage("RouterSettingRemoteVC_iPad"),
      address_(std::move(wanAddress)),
      remote_(remote ? std::move(remote) : std::make_shared<Value>()) {
  // Remembered so that switching access off can restore the port the group had when the page was
  // made.
  foundPort_ = groupText(remote_, "server_wan_port_http");
  setTitle(L("ROUTERNEWSETTINGVC_CELL_REMOTE_WEB_ACCESS"));
}

// Only the text "true" counts as on; any other text is off.
bool RouterSettingRemoteVC::isOn() const {
  return groupText(remote_, "server_allow_wan_http") == "true";
}

std::string RouterSettingRemoteVC::addressText() const {
  return "http://" + address_ + ":" + groupText(remote_, "server_wan_port_http");
}

int64_t RouterSettingRemoteVC::numberOfSectionsInTableView(TableView&) {
  // The port and address sections exist only while access is on.
  return isOn() ? 3 : 1;
}

std::shared_ptr<TableViewCell> RouterSettingRemoteVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 0) {
    auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_SWITCH");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(L("ROUTERSETTINGREMOTEVC_CELL_ENABLE"));
    auto sw = routertablet::tintedSwitch(isOn());
    sw->setTestId("remote-switch");
    // The handler lives in a switch that the page's own table holds, so it keeps a weak pointer to
    // avoid a cycle.
    std::weak_ptr<RouterSettingRemoteVC> weak = std::static_pointer_cast<RouterSettingRemoteVC>(shared_from_this());
    sw->addTarget(this, [weak](Control&) {
      if (auto s = weak.lock()) s->rwaSwitchClick();
    }, ValueChanged, "rwaSwitchClick:");
    cell->setAccessoryView(sw);
    return cell;
  }
  if (ip.section == 1) {
    if (groupText(remote_, "server_wan_port_http").empty()) {
      // Access on without a port: the switch's rule gives it the default port.
      (*remote_)["server_allow_wan_http"] = "false";
      // The flag was set to "false" just above so that this call takes the switching-on branch,
      // which sets it to "true" and fills the empty port with "80". The cell text below then reads
      // that port.
      rwaSwitchClick();
    }
    auto cell = routertablet::paddedCell(TableViewCellStyle::Value1, "Cell_VALUE1");
    cell->textLabel()->setText(L("ROUTERSETTINGREMOTEVC_CELL_PORT"));
    cell->detailTextLabel()->setText(groupText(remote_, "server_wan_port_http"));
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    return cell;
  }
  auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_ADDRESS");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(addressText());
  cell->textLabel()->setTextColor(Color::darkGray());
  cell->textLabel()->setTextAlignment(TextAlignment::Center);
  return cell;
}

// Flips access in the group. A group read as "false" with no port becomes "true" with "80", and a
// second flip gives "false" and the empty port again, so on and off leave no difference behind.
void RouterSettingRemoteVC::rwaSwitchClick() {
  // Without this key in the group there is no setting to flip, so nothing is written and the
  // reload draws the switch from the group again.
  if (!remote_->contains("server_allow_wan_http")) {
    if (table_) table_->reloadData();
    return;
  }
  Value& r = *remote_;
  if (isOn()) {
    r["server_allow_wan_http"] = "false";
    r["server_wan_port_http"] = foundPort_;
  } else {
    r["server_allow_wan_http"] = "true";
    if (groupText(remote_, "server_wan_port_http").empty()) r["server_wan_port_http"] = "80";
  }
  if (table_) {
    std::weak_ptr<TableView> weak = table_;
    // Called from a cell being made too: the reload waits for the table's turn to end.
    platform::performAfter(weak, 0, [weak] {
      if (auto t = weak.lock()) UITableView_Extend::reloadData(*t, true);
    });
  }
}

void RouterSettingRemoteVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section != 1) return;
  // The port page gets the same group, so a port picked there appears in both the port row and the
  // address when this page is shown again.
  if (auto nav = navigationController()) nav->pushViewController(std::make_shared<RouterSettingRemotePortVC>(remote_), true);
}

// ---- port ----

const std::vector<std::string>& RouterSettingRemotePortVC::ports() {
  // The row number is the index in this list, and marked_ counts in the same order.
  static const std::vector<std::string> list{"80", "88", "1080", "8080"};
  return list;
}

RouterSettingRemotePortVC::RouterSettingRemotePortVC(RouterGroup remote)
    : RouterTablePage("RouterSettingRemotePortVC_iPad"), remote_(remote ? std::move(remote) : std::make_shared<Value>()) {
  const int64_t port = platform::intValueOf(groupText(remote_, "server_wan_port_http"));
  // Ports are compared as numbers and the search ends at the first match: 8080 marks row 3, while
  // a port outside the list matches no row.
  for (size_t i = 0; i < ports().size() && marked_ < 0; ++i)
    if (platform::intValueOf(ports()[i]) == port) marked_ = static_cast<int64_t>(i);
  setTitle(L("ROUTERSETTINGREMOTEVC_CELL_PORT"));
}

double RouterSettingRemotePortVC::heightForHeaderInSection(TableView&, int64_t) {
  return routertablet::underlinedHeaderHeight();
}

std::shared_ptr<View> RouterSettingRemotePortVC::viewForHeaderInSection(TableView& tv, int64_t) {
  return routertablet::underlinedHeader(tv, L("ROUTERSETTINGREMOTEVC_CELL_PORT"));
}

std::shared_ptr<TableViewCell> RouterSettingRemotePortVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_PORT");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(ports().at(static_cast<size_t>(ip.row)));
  if (ip.row == marked_) cell->setAccessoryType(TableViewCellAccessory::Checkmark);
  return cell;
}

void RouterSettingRemotePortVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(ports().size())) return;
  // The mark and the group's port change together, and the reload moves the checkmark. The page
  // stays open, so another port can be picked straight away.
  marked_ = ip.row;
  (*remote_)["server_wan_port_http"] = ports()[static_cast<size_t>(ip.row)];
  table_->reloadData();
}
