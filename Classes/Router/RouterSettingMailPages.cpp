/*
 * Builds three linked pages for a router's event notifications and mail account. The event page
 * flips "0"/"1" flags in one shared group and opens the mail page, handing it the shared e-mail
 * group and itself as delegate. The mail page edits a private copy, checks it on Done and only
 * then writes it into the shared group; the vendor list answers through a shared integer that
 * decides which fields the mail page shows. Cancel and Remove are reported to the event page
 * before the mail page pops, because the event page clears its flags the next time it appears.
 */
#include "RouterSettingMailPages.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "RouterSettingRules.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// The index is the row number in section 0: both the cell builder and flipSwitch use it, so this
// order must match the labels in cellForRowAtIndexPath.
constexpr const char* kLogKeys[] = {"log_userloginfo", "log_wirelesswarn", "log_fwupgrade"};
// The keys setRuntimeToReal carries over to the shared group. A key missing here is dropped on
// write-back; the receiver, email_to_addr, is left out because it is set there from the account.
constexpr const char* kEmailKeys[] = {"email_from_email_addr", "email_server_addr", "email_acc_name", "email_pass",
                                      "email_port",            "email_secret",      "email_smtp_auth"};

// A text row of the mail page: content key, label, placeholder, keyboard, secure entry.
struct MailRow {
  // Serves as the key in the e-mail group, as the index into fields_ and as the tail of the
  // field's test id.
  const char* key;
  const char* label;
  // Null for the address row, whose placeholder fieldAt builds from the vendor's name.
  const char* placeholder;
  KeyboardType keyboard;
  bool secure;
};
constexpr MailRow kAddress{"email_from_email_addr", "ROUTERSETTINGMAILVC_CELL_ADDRESS", nullptr,
                           KeyboardType::EmailAddress, false};
constexpr MailRow kPassword{"email_pass", "ROUTERSETTINGMAILVC_CELL_PASSWORD", "ROUTERSETTINGMAILVC_PLACEHOLDER_PASSWORD",
                            KeyboardType::ASCIICapable, true};
// The rows shown for service type 99, in table order. Rows 0 to 4 index this array directly and
// row 5, the SSL/TLS switch, lies outside it, so adding a row means changing the counts in
// numberOfRowsInSection, fieldAt and cellForRowAtIndexPath too.
constexpr MailRow kOtherRows[] = {
    kAddress,
    {"email_server_addr", "ROUTERSETTINGMAILVC_CELL_SMTP", "ROUTERSETTINGMAILVC_PLACEHOLDER_SMTP",
     KeyboardType::ASCIICapable, false},
    {"email_port", "ROUTERSETTINGMAILVC_CELL_PORT", "ROUTERSETTINGMAILVC_PLACEHOLDER_PORT", KeyboardType::NumberPad,
     false},
    {"email_acc_name", "ROUTERSETTINGMAILVC_CELL_USERNAME", "ROUTERSETTINGMAILVC_PLACEHOLDER_USERNAME",
     KeyboardType::ASCIICapable, false},
    kPassword};

std::string beforeAt(const std::string& address) {
  const size_t at = address.find('@');
  return at == std::string::npos ? std::string() : address.substr(0, at);
}

// Empty when no vendor has this id.
std::string vendorName(int64_t vid) {
  const Value* v = routersettings::mailVendor(vid);
  return v ? platform::stringValue(*v, "vname") : std::string();
}

}  // namespace

// ---- event page ----

RouterSettingEventVC::RouterSettingEventVC(RouterGroup logOpt, RouterGroup email)
    : RouterTablePage("RouterSettingEventVC_iPad"),
      logOpt_(logOpt ? std::move(logOpt) : std::make_shared<Value>(Value::object())),
      email_(email ? std::move(email) : std::make_shared<Value>(Value::object())) {
  setTitle(L("ROUTERNEWSETTINGVC_CELL_EVENT_NOTIFICATION"));
}

// A sender address is what counts as having a mail account. It is read from the shared group each
// time, so the answer follows whatever the mail page has written back.
bool RouterSettingEventVC::hasSender() const {
  return !platform::stringValue(*email_, "email_from_email_addr").empty();
}

std::string RouterSettingEventVC::mailRowText() const {
  return hasSender() ? platform::stringValue(*email_, "email_from_email_addr") : L("STATUS_DISABLE");
}

// The flags are cleared before the base class runs, because that call makes the table show the
// group; done later, the switches would still show the old values.
void RouterSettingEventVC::viewWillAppear(bool animated) {
  if (removeEmailFlag_) {
    // No mail account is left: nothing can be notified.
    for (const char* k : kLogKeys) (*logOpt_)[k] = "0";
    // Reset so that a later appearance, perhaps with a new account set up, leaves the switches
    // alone.
    removeEmailFlag_ = false;
  }
  RouterTablePage::viewWillAppear(animated);
}

double RouterSettingEventVC::heightForHeaderInSection(TableView&, int64_t) {
  return routertablet::underlinedHeaderHeight();
}

std::shared_ptr<View> RouterSettingEventVC::viewForHeaderInSection(TableView& tv, int64_t section) {
  return routertablet::underlinedHeader(tv, L(section == 0 ? "ROUTERSETTINGEVENTVC_SECTION_SENDCONDITION"
                                                           : "ROUTERSETTINGEVENTVC_SECTION_NOTIFICATION_TYPE"));
}

std::shared_ptr<TableViewCell> RouterSettingEventVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 0) {
    static const char* const kLabels[] = {"ROUTERSETTINGEVENTVC_CELL_USER_LOGIN", "ROUTERSETTINGEVENTVC_CELL_FAILED_CONNECT",
                                          "ROUTERSETTINGEVENTVC_CELL_NEW_FW_AVAILABLE"};
    // Keeps the index inside both three-entry arrays, the labels and the log keys.
    const size_t row = static_cast<size_t>(std::clamp<int64_t>(ip.row, 0, 2));
    auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_SWITCH");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->textLabel()->setText(L(kLabels[row]));
    auto sw = routertablet::tintedSwitch(platform::intValueOf(platform::stringValue(*logOpt_, kLogKeys[row])) == 1);
    sw->setTestId(std::string("event-") + kLogKeys[row]);
    // The switch ends up inside this page's own table, so a strong pointer in its handler would
    // keep the page alive in a cycle.
    std::weak_ptr<RouterSettingEventVC> weak = std::static_pointer_cast<RouterSettingEventVC>(shared_from_this());
    sw->addTarget(this, [weak, row](Control&) {
      if (auto s = weak.lock()) s->flipSwitch(static_cast<int64_t>(row));
    }, ValueChanged);
    cell->setAccessoryView(sw);
    return cell;
  }
  auto cell = routertablet::paddedCell(TableViewCellStyle::Value1, "Cell_VALUE1");
  cell->textLabel()->setText(L("ROUTERSETTINGEVENTVC_CELL_NOTIFICATION_TYPE"));
  cell->detailTextLabel()->setText(mailRowText());
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  return cell;
}

// Toggles the stored value and does not look at the switch itself: "1" becomes "0" and a value
// that does not read as 1 becomes "1". The flag is stored before the mail page opens, so if the
// user cancels there with no account, the next appearance sets it back to "0" along with the other
// two.
void RouterSettingEventVC::flipSwitch(int64_t row) {
  if (row < 0 || row > 2) return;
  Value& log = *logOpt_;
  const char* key = kLogKeys[row];
  if (platform::intValueOf(platform::stringValue(log, key)) == 1) {
    log[key] = "0";
    return;
  }
  log[key] = "1";
  if (!hasSender()) {
    // A notification needs a mail account: its page opens at once.
    const IndexPath mail{1, 0};
    // Selects the mail row as if it had been tapped; it is deselected when this page appears
    // again.
    table_->scrollToRowAtIndexPath(mail, TableViewScrollPosition::Bottom, false);
    table_->selectRowAtIndexPath(mail, true, TableViewScrollPosition::None);
    openMailPage();
  }
}

void RouterSettingEventVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 1) openMailPage();
}

void RouterSettingEventVC::openMailPage() {
  auto page = std::make_shared<RouterSettingMailVC>(email_);
  // The delegate interface is a separate base from the one shared_from_this returns, so a dynamic
  // cast is needed to cross over. The mail page holds it weakly and does not keep this page alive.
  page->set_delgate(std::dynamic_pointer_cast<RouterSettingMailVCDelegate>(shared_from_this()));
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// Only raises a flag. At this moment the shared group still holds the old address, since the mail
// page writes the blank values a little later, so asking hasSender here would give the wrong
// answer.
void RouterSettingEventVC::MailVCRemoveEmail(RouterSettingMailVC&) {
  removeEmailFlag_ = true;
}

// Cancel leaves the shared group as it was, so hasSender tells whether an account existed
// beforehand. With one, the switches keep their values; without one, they are all turned off on
// return.
void RouterSettingEventVC::MailVCCancel(RouterSettingMailVC&) {
  if (!hasSender()) removeEmailFlag_ = true;
}

// ---- mail page ----

RouterSettingMailVC::RouterSettingMailVC(RouterGroup email)
    : RouterTablePage("RouterSettingMailVC_iPad"),
      email_(email ? std::move(email) : std::make_shared<Value>(Value::object())) {
  // A group that is not an object is replaced by an empty one, so the keyed reads and writes below
  // have something to work on. The service type is then derived from the stored address rather
  // than read from the group.
  runtime_ = email_->is_object() ? *email_ : Value::object();
  *serviceType_ = routersettings::findServiceType(platform::stringValue(runtime_, "email_from_email_addr"));
  setTitle(L("ROUTERSETTINGEVENTVC_CELL_NOTIFICATION_TYPE"));
}

void RouterSettingMailVC::viewDidLoad() {
  RouterTablePage::viewDidLoad();
  // This is done here and not in the constructor because shared_from_this needs a shared pointer
  // that already owns the page. The buttons capture it weakly, as the page's navigation item holds
  // them.
  std::weak_ptr<RouterSettingMailVC> weak = std::static_pointer_cast<RouterSettingMailVC>(shared_from_this());
  // With Cancel in place of the back button, leaving goes through cancelButtonClick, which tells
  // the event page.
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Cancel, [weak](BarButtonItem&) {
    if (auto s = weak.lock()) s->cancelButtonClick();
  }));
  navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(BarButtonSystemItem::Done, [weak](BarButtonItem&) {
    if (auto s = weak.lock()) s->doneButtonClick();
  }));
}

// A preset vendor shows address and password; type 99 shows five text fields plus the SSL/TLS
// switch. Section 2 holds the note, and the Remove button only while the working copy has an
// address. Typed text does not count until saveFields has copied it.
int64_t RouterSettingMailVC::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 0) return 1;
  if (section == 1) return isPreset() ? 2 : 6;
  return platform::stringValue(runtime_, "email_from_email_addr").empty() ? 1 : 2;
}

// Creates a field on first request and returns the same one afterwards. The working copy fills it
// only at creation, so a reload does not overwrite typed text. Both layouts use the same keys for
// address and password, so those two fields carry over when the vendor changes. A row without a
// text field, such as the switch in row 5, gives null.
std::shared_ptr<TextField> RouterSettingMailVC::fieldAt(int64_t row) {
  const MailRow* r = nullptr;
  if (isPreset()) r = row == 0 ? &kAddress : row == 1 ? &kPassword : nullptr;
  else if (row >= 0 && row < 5) r = &kOtherRows[row];
  if (!r) return nullptr;
  auto& f = fields_[r->key];
  if (!f) {
    f = std::make_shared<TextField>(Rect{100, 15, 400, 20});
    f->setTag(1);
    f->setTextAlignment(TextAlignment::Left);
    f->setClearButtonMode(TextFieldViewMode::WhileEditing);
    f->setKeyboardType(r->keyboard);
    f->setSecureTextEntry(r->secure);
    f->setAutocorrection(false);
    f->setText(platform::stringValue(runtime_, r->key));
    f->setTestId(std::string("mail-") + r->key);
    f->setDelegate(std::static_pointer_cast<RouterSettingMailVC>(shared_from_this()));
  }
  if (r == &kAddress || r == &kOtherRows[0]) {
    const std::string name = isPreset() ? vendorName(*serviceType_) : std::string("example");
    std::string lower = name;
    // Taking unsigned char matters: std::tolower is undefined for negative values, which a plain
    // char may hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    f->setPlaceholder("name@" + lower + ".com");
  } else {
    f->setPlaceholder(L(r->placeholder));
  }
  return f;
}

std::shared_ptr<TableViewCell> RouterSettingMailVC::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.section == 0) {
    auto cell = routertablet::paddedCell(TableViewCellStyle::Value1, "Cell_SERVICE");
    cell->textLabel()->setText(L("ROUTERSETTINGMAILVC_CELL_EMAIL_SERVICE"));
    cell->detailTextLabel()->setText(vendorName(*serviceType_));
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    return cell;
  }
  if (ip.section == 1) {
    auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_FIELD");
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    if (!isPreset() && ip.row == 5) {
      cell->textLabel()->setText(L("ROUTERSETTINGMAILVC_CELL_SSLTLS"));
      // Built once and reused, but its state is set from the working copy on each build, which
      // sslTlsSwitchClick keeps current.
      if (!secure_) {
        secure_ = routertablet::tintedSwitch(false);
        secure_->setTag(2);
        secure_->setTestId("mail-secret");
        std::weak_ptr<RouterSettingMailVC> weak = std::static_pointer_cast<RouterSettingMailVC>(shared_from_this());
        secure_->addTarget(this, [weak](Control&) {
          if (auto s = weak.lock()) s->sslTlsSwitchClick();
        }, ValueChanged, "sslTlsSwitchClick:");
      }
      secure_->setOn(platform::stringValue(runtime_, "email_secret") == "true");
      cell->setAccessoryView(secure_);
      return cell;
    }
    // Row 5 has returned above, so the index stays within the five entries of kOtherRows.
    const MailRow& r = isPreset() ? (ip.row == 0 ? kAddress : kPassword) : kOtherRows[ip.row];
    cell->textLabel()->setText(L(r.label));
    auto f = fieldAt(ip.row);
    // Past the longest label ("SMTP server") so that label and text never meet.
    f->setFrame({170, 15, 400, 20});
    cell->contentView()->addSubview(f);
    return cell;
  }
  auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_NOTE");
  cell->setBackgroundColor(Color::clear());
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  if (ip.row == 0) {
    cell->textLabel()->setText(L("ROUTERSETTINGMAILVC_SECTION_SUBMIT"));
    cell->textLabel()->setTextAlignment(TextAlignment::Center);
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setFont(Font::systemFont(13));
    cell->textLabel()->setTextColor(Color::darkGray());
    return cell;
  }
  // The cell gets its width first because the button is sized from it, with a margin of 15 on each
  // side: a content view 1000 wide gives a button 970 wide.
  cell->setFrame({0, 0, tv.bounds().width(), 56});
  auto remove = std::make_shared<Button>(Rect{15, 6, cell->contentView()->bounds().width() - 30, 44}, ButtonType::RoundedRect);
  remove->setAutoresizingMask(FlexibleWidth);
  remove->setTitle(L("ROUTERSETTINGMAILVC_BTN_REMOVE"), StateNormal);
  remove->setTitleColor(Color::rgba(0, 0.69, 0.816, 1), StateNormal);
  remove->setBackgroundColor(Color::white());
  remove->setTestId("mail-remove");
  std::weak_ptr<RouterSettingMailVC> weak = std::static_pointer_cast<RouterSettingMailVC>(shared_from_this());
  // The tap only asks. The removal runs from alertViewClickedButtonAtIndex once the alert is
  // answered.
  remove->addTarget(this, [weak](Control&) {
    if (auto s = weak.lock())
      myUIString::sharedInstance()->errorAlert("", L("ALERT_REMOVE_EMAIL_SETTING"), std::weak_ptr<AlertViewDelegate>(s),
                                               kTagRemove);
  }, TouchUpInside);
  cell->contentView()->addSubview(remove);
  return cell;
}

void RouterSettingMailVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.section == 0) openVendorList();
}

void RouterSettingMailVC::openVendorList() {
  if (isPreset()) saveFields();
  // The list writes the chosen vendor id into this same integer. When this page appears again its
  // table reloads, and the rows follow the new type.
  auto list = std::make_shared<RouterSettingMailListVC>(routersettings::mailVendors(), serviceType_);
  if (auto nav = navigationController()) nav->pushViewController(list, true);
}

bool RouterSettingMailVC::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

// Flips the stored text, where anything but "true" counts as off, and then sets the switch to
// match.
void RouterSettingMailVC::sslTlsSwitchClick() {
  const bool on = platform::stringValue(runtime_, "email_secret") == "true";
  runtime_["email_secret"] = on ? "false" : "true";
  if (secure_) secure_->setOn(!on);
}

// Copies the typed text into the working copy; the shared group is not touched. A key whose field
// has not been created yet keeps its stored value.
void RouterSettingMailVC::saveFields() {
  auto take = [&](const char* key) {
    auto it = fields_.find(key);
    if (it != fields_.end()) runtime_[key] = it->second->text();
  };
  if (isPreset()) {
    take("email_from_email_addr");
    const std::string user = beforeAt(platform::stringValue(runtime_, "email_from_email_addr"));
    // An address without a name part keeps the earlier account name.
    if (!user.empty()) runtime_["email_acc_name"] = user;
    take("email_pass");
    return;
  }
  for (const auto& r : kOtherRows) take(r.key);
  runtime_["email_smtp_auth"] = "true";
  runtime_["email_secret"] = secure_ && secure_->isOn() ? "true" : "false";
}

// The alert gets no delegate, so closing a notice does not call back into this page.
void RouterSettingMailVC::showNotice(const std::string& message) {
  myUIString::sharedInstance()->errorAlert("", message, {}, kTagNotice);
}

// Reads only the working copy, so saveFields has to run first. The first failed test shows its
// notice and ends the check. Type 99 needs a valid port, while a preset needs an address that maps
// to the chosen vendor, since its port comes from the vendor entry later.
bool RouterSettingMailVC::checkAllField() {
  const std::string address = platform::stringValue(runtime_, "email_from_email_addr");
  if (address.find('@') == std::string::npos) {
    showNotice(L("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_ADDRESS_FORMAT"));
    return false;
  }
  if (!isPreset()) {
    if (!routersettings::isValidPort(platform::stringValue(runtime_, "email_port"))) {
      showNotice(L("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_PORT_RANGE"));
      return false;
    }
  } else if (routersettings::findServiceType(address) != *serviceType_) {
    showNotice(L("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_VENDOR_FORMAT") + vendorName(*serviceType_));
    return false;
  }
  if (platform::stringValue(runtime_, "email_pass").empty()) {
    showNotice(L("ERR_MSG_INVALID_SMTP_PASSWORD"));
    return false;
  }
  return true;
}

// Saves, checks, then writes. Each early return comes before setRuntimeToReal, so a refused Done
// leaves the shared group unchanged and the page open with the text still in its fields.
void RouterSettingMailVC::doneButtonClick() {
  for (auto& [key, f] : fields_)
    if (f->isFirstResponder()) f->resignFirstResponder();
  saveFields();
  if (!checkAllField()) return;
  // The router mails the signed-in account: without one the setup cannot be finished.
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto account = hub ? hub->tessaraAccountHandler() : nullptr;
  if (!account || account->strAccount().empty()) {
    showNotice(L("ROUTERSETTINGMAILVC_ERR_MSG_NO_RECEIVER"));
    return;
  }
  // A preset's server settings come from the vendor's entry and replace whatever the working copy
  // held, including values typed earlier under type 99. They are filled in only after the checks
  // have passed.
  if (const Value* v = isPreset() ? routersettings::mailVendor(*serviceType_) : nullptr) {
    runtime_["email_server_addr"] = platform::stringValue(*v, "smtp");
    runtime_["email_port"] = platform::stringValue(*v, "port");
    runtime_["email_secret"] = platform::stringValue(*v, "secure");
    runtime_["email_smtp_auth"] = platform::stringValue(*v, "auth");
    const std::string user = beforeAt(platform::stringValue(runtime_, "email_from_email_addr"));
    if (!user.empty()) runtime_["email_acc_name"] = user;
  }
  setRuntimeToReal();
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Assigns through the pointer instead of replacing it, so the event page, which holds the same
// group, sees the result.
void RouterSettingMailVC::setRuntimeToReal() {
  Value& real = *email_;
  // Emptied first, so keys outside kEmailKeys do not survive; keys the working copy lacks stay
  // absent.
  real = Value::object();
  for (const char* k : kEmailKeys)
    if (runtime_.contains(k)) real[k] = runtime_[k];
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto account = hub ? hub->tessaraAccountHandler() : nullptr;
  real["email_to_addr"] = account ? account->strAccount() : std::string();
}

// The delegate is told before the pop, so its flag is already set when the event page appears. The
// working copy is simply dropped.
void RouterSettingMailVC::cancelButtonClick() {
  if (auto d = delegate_.lock()) d->MailVCCancel(*this);
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

// Blanks the working copy and the fields at once, then writes back and pops 0.1 seconds later. The
// keys stay with empty values, so the shared group receives "" for them, and the chosen vendor is
// kept.
void RouterSettingMailVC::removeButtonClick() {
  for (auto it = runtime_.begin(); it != runtime_.end(); ++it) it.value() = "";
  runtime_["email_secret"] = "false";
  // The fields hold their own text and are not refilled from the working copy, so they must be
  // cleared separately.
  for (auto& [key, f] : fields_) f->setText("");
  // With the address now empty, the reload also takes away the Remove row.
  table_->reloadData();
  if (auto d = delegate_.lock()) d->MailVCRemoveEmail(*this);
  std::weak_ptr<RouterSettingMailVC> weak = std::static_pointer_cast<RouterSettingMailVC>(shared_from_this());
  // If the page is gone by then, nothing is written.
  platform::performAfter(std::weak_ptr<const void>(weak), 0.1, [weak] {
    auto s = weak.lock();
    if (!s) return;
    s->setRuntimeToReal();
    if (auto nav = s->navigationController()) nav->popViewControllerAnimated(true);
  });
}

// Only the button at index 1 of the removal alert removes the account; other answers just reset
// the alert.
void RouterSettingMailVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() == kTagRemove && index == 1) removeButtonClick();
}

// ---- vendor list ----

RouterSettingMailListVC::RouterSettingMailListVC(Value vendors, std::shared_ptr<int64_t> type)
    : RouterTablePage("RouterSettingMailListVC_iPad"),
      vendors_(vendors.is_array() ? std::move(vendors) : Value::array()),
      type_(type ? std::move(type) : std::make_shared<int64_t>(99)) {
  setTitle(L("ROUTERSETTINGMAILVC_CELL_EMAIL_SERVICE"));
}

std::shared_ptr<TableViewCell> RouterSettingMailListVC::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  const Value& v = vendors_.at(static_cast<size_t>(ip.row));
  auto cell = routertablet::paddedCell(TableViewCellStyle::Default, "Cell_VENDOR");
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  cell->textLabel()->setText(platform::stringValue(v, "vname"));
  // The mark follows the vendor id, not the row number, so the list can be in any order.
  if (platform::intValueOf(platform::stringValue(v, "vid")) == *type_)
    cell->setAccessoryType(TableViewCellAccessory::Checkmark);
  return cell;
}

// Stores the id in the integer shared with the mail page and pops; no delegate is involved. A row
// outside the list changes nothing and leaves the page open.
void RouterSettingMailListVC::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  if (ip.row < 0 || ip.row >= static_cast<int64_t>(vendors_.size())) return;
  *type_ = platform::intValueOf(platform::stringValue(vendors_.at(static_cast<size_t>(ip.row)), "vid"));
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}
