/*
 * Lets the user edit the router's e-mail sender account on one page, with two picker pages for the
 * provider and for SSL/TLS. The account page copies the router's dictionary into an EmailSetting
 * record and shares that record with both pickers, so a choice made there shows when the account
 * page appears again. The text fields are stored in the record as editing ends. The dictionary is
 * written only by Done and by the confirmed removal; Cancel leaves it as it was. All three ways
 * out go through finish, which drops the record and tells the delegate.
 */
#include "EmailSettingView.h"

#include <cmath>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "PzAutocompleteManager.h"
#include "RouterBand.h"
#include "RouterMail.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

namespace {

using platform::L;

// Folds a missing value into an empty string. Use it for display and for writing out, not where a
// missing key and an empty one must be told apart, as isSettingModified does.
std::string textOf(const EmailSetting::Text& t) {
  return t.value_or(std::string());
}

// The literal text "(null)" counts as no address, so it is not shown to the user as if it were
// one.
bool isEmptyAddress(const EmailSetting::Text& t) {
  return !t || t->empty() || *t == "(null)";
}

// Upper limits for how far the page is lifted; textFieldDidBeginEditing scales them by the field's
// height on the screen.
constexpr double kKeyboardPortrait = 216, kKeyboardLandscape = 162;
// Darker than the switches' tint: a title on white must stay readable.
const Color kTint = Color::rgba(0, 0.45, 0.55, 1);

}  // namespace

// Every member holds an empty string here, not a missing value. The difference matters:
// checkEmailSettingIsLegal rejects empty strings but lets missing values through.
EmailSetting EmailSetting::empty() {
  EmailSetting s;
  s.forEach([](Text& t, const char*) { t = std::string(); });
  return s;
}

// ---- e-mail account page ----

std::shared_ptr<TextField> EmailSettingView::makeField(int64_t tag, KeyboardType keyboard, bool secure,
                                                       const std::string& testId) {
  std::shared_ptr<TextField> f;
  // Tag 1 has a side effect: the autocomplete field is also kept in address_, which is why
  // viewDidLoad ignores the result of that one call. The other fields reach their members through
  // the return value.
  if (tag == 1) {
    address_ = PzAutocompleteTextField::create({});
    address_->setIgnoreCase(true);
    f = address_;
  } else {
    f = std::make_shared<TextField>();
  }
  f->setTag(tag);
  f->setKeyboardType(keyboard);
  f->setSecureTextEntry(secure);
  f->setReturnKeyType(ReturnKeyType::Done);
  f->setClearButtonMode(TextFieldViewMode::WhileEditing);
  f->setAutocorrection(false);
  f->setBorderStyle(BorderStyle::None);
  f->setBackgroundColor(Color::clear());
  if (address_ && f == address_)
    address_->setFont(Font::systemFont(15));
  else
    f->setFont(Font::systemFont(15));
  f->setTestId(testId);
  f->setDelegate(std::static_pointer_cast<EmailSettingView>(shared_from_this()));
  // The handler holds the page weakly. The page owns the field and the field owns the handler, so
  // a strong pointer would keep all of them alive for good.
  std::weak_ptr<EmailSettingView> weak = std::static_pointer_cast<EmailSettingView>(shared_from_this());
  // Done is decided again on every edit, not only when the field loses focus.
  f->addTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->checkEnableDoneButton();
  }, EditingChanged);
  return f;
}

void EmailSettingView::viewDidLoad() {
  RouterPhoneTablePage::viewDidLoad();
  setTitle(L("ROUTERSETTINGMAILVC_CELL_EMAIL_SERVICE"));
  std::weak_ptr<EmailSettingView> weak = std::static_pointer_cast<EmailSettingView>(shared_from_this());
  navigationItem().setHidesBackButton(true);
  cancel_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(L("UI_BTN_CANCEL"), this, [weak](Control&) {
    if (auto s = weak.lock()) s->cancelClicked();
  });
  done_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(L("UI_BTN_DONE"), this, [weak](Control&) {
    if (auto s = weak.lock()) s->doneClicked();
  });
  navigationItem().setLeftBarButtonItem(cancel_);
  navigationItem().setRightBarButtonItem(done_);

  const double width = table_->bounds().width();
  // The frames given to the footer and its parts here are provisional; layoutFooter computes the
  // real ones from the text heights.
  footer_ = std::make_shared<View>(Rect{0, 0, width, 120});
  footer_->setBackgroundColor(Color::clear());
  reasonLabel_ = std::make_shared<Label>(Rect{15, 4, width - 30, 0});
  reasonLabel_->setFont(Font::systemFont(13));
  reasonLabel_->setTextColor(Color::rgba(0.8, 0.1, 0.1, 1));
  reasonLabel_->setTextAlignment(TextAlignment::Center);
  reasonLabel_->setNumberOfLines(0);
  reasonLabel_->setBackgroundColor(Color::clear());
  reasonLabel_->setTestId("email-reason");
  note_ = std::make_shared<Label>(Rect{15, 4, width - 30, 34});
  note_->setFont(Font::systemFont(13));
  note_->setTextColor(Color::darkGray());
  note_->setTextAlignment(TextAlignment::Center);
  note_->setNumberOfLines(0);
  note_->setBackgroundColor(Color::clear());
  remove_ = std::make_shared<Button>(Rect{15, 44, width - 30, 44}, ButtonType::RoundedRect);
  remove_->setTitle(L("UI_BTN_REMOVE"), StateNormal);
  remove_->titleLabel()->setFont(Font::boldSystemFont(15));
  remove_->setTitleColor(kTint, StateNormal);
  remove_->setTitleColor(Color::white(), StateHighlighted);
  remove_->setTitleColor(Color::darkGray(), StateDisabled);
  remove_->setBackgroundColor(Color::white());
  remove_->setTestId("email-remove");
  remove_->addTarget(this, [weak](Control&) {
    if (auto s = weak.lock()) s->removeClicked();
  }, TouchUpInside);
  footer_->addSubview(reasonLabel_);
  footer_->addSubview(note_);
  footer_->addSubview(remove_);

  PzAutocompleteTextField::setDefaultAutocompleteDataSource(PzAutocompleteManager::sharedManager());
  // Must run before anything touches address_, because this call creates it.
  makeField(1, KeyboardType::EmailAddress, false, "email-address");
  // The password and the server both start with tag 2 because a tag is the field's row plus one,
  // and each of them is the second row in its own layout. viewWillAppear moves the password to 5
  // when the full layout is shown.
  password_ = makeField(2, KeyboardType::Default, true, "email-password");
  server_ = makeField(2, KeyboardType::URL, false, "email-server");
  port_ = makeField(3, KeyboardType::NumberPad, false, "email-port");
  account_ = makeField(4, KeyboardType::EmailAddress, false, "email-account");
  keyboardReturn_ = true;
  std::vector<std::string> labels;
  for (const char* k : {"ROUTERSETTINGMAILVC_CELL_ADDRESS", "ROUTERSETTINGMAILVC_CELL_PASSWORD",
                        "ROUTERSETTINGMAILVC_CELL_PORT", "ROUTERSETTINGMAILVC_CELL_USERNAME"})
    labels.push_back(L(k));
  labels.push_back("SMTP");
  labels.push_back(L("ROUTERSETTINGMAILVC_CELL_SSLTLS"));
  // The widest label, in the labels' own font, sets one common left edge for the fields of all
  // rows.
  labelWidth_ = TessaraGlobalHandler::getMaxWidthOfString(labels, Font::boldSystemFont(17));

  // A record that is already there is kept, so values in it are not overwritten from the router's
  // data.
  if (!record_) {
    record_ = std::make_shared<EmailSetting>(EmailSetting::empty());
    duplicateRouterDataToEmailSetting();
  }
  checkEmailSettingIsLegal();
}

// A key the dictionary lacks becomes a missing value, while a key with empty text becomes an empty
// string. isSettingModified relies on this to compare like with like. dict_ itself must already be
// set: only its being an object is checked.
void EmailSettingView::duplicateRouterDataToEmailSetting() {
  record_->forEach([&](EmailSetting::Text& t, const char* key) {
    if (dict_->is_object() && dict_->contains(key))
      t = routermail::text(*dict_, key);
    else
      t.reset();
  });
}

void EmailSettingView::checkEmailSettingIsLegal() {
  // Blank means present but empty; a missing value passes. With an empty dictionary nothing is
  // blank, so the record stays and viewWillAppear proposes the first preset. With a port key
  // holding "" the whole record is replaced, even if the address was filled in.
  auto blank = [](const EmailSetting::Text& t) { return t && t->empty(); };
  const EmailSetting& r = *record_;
  if (!blank(r.emailService) && !blank(r.emailFromEmailAddress) && !blank(r.emailServerAddress) &&
      !blank(r.emailPort) && !blank(r.emailAddress))
    return;
  // Without a usable account the page starts over from "Other" with every field empty.
  *record_ = EmailSetting::empty();
  record_->emailService = "Other";
  defaultSettingMode_ = false;
}

// Runs on first display and again on return from a picker, and rebuilds mode, fields and footer
// from the record. Anything a picker changed becomes visible only through this pass.
void EmailSettingView::viewWillAppear(bool animated) {
  // finish has already dropped the record when the page is on its way out, and the lines below
  // dereference it.
  if (!record_) return;
  // Removal depends on the sender stored in the router's data, not on what is typed: an account
  // not yet saved has nothing to remove.
  const bool hasSender = !routermail::text(*dict_, "email_from_email_addr").empty();
  remove_->setHidden(!hasSender);
  remove_->setEnabled(hasSender);
  note_->setText(hasSender ? L("ROUTERSETTINGMAILVC_SECTION_SUBMIT")
                           : L("ALERT_FULFULL_EMAIL_SETTING") + "\n" + L("ROUTERSETTINGMAILVC_SECTION_SUBMIT"));
  if (!record_->emailService) {
    // No provider at all: the page proposes the first preset.
    const routermail::Provider& p = routermail::providers().front();
    record_->emailService = p.name;
    record_->emailServerAddress = p.smtp;
    record_->emailPort = p.port;
    record_->emailSmtpAuthentication = p.auth;
    record_->emailSecret = p.secure;
    record_->emailPassword = std::string();
  }
  // The service has a value by now, since the block above fills a missing one, so the dereference
  // holds. The mode decides the row count, the account name and what Done demands.
  defaultSettingMode_ = *record_->emailService != "Other";
  if (!record_->emailSecret) record_->emailSecret = "false";
  address_->setEmailType(routermail::emailType(*record_->emailService));
  address_->setPlaceholder(defaultSettingMode_ ? "name@" + routermail::lower(*record_->emailService) + ".com"
                                               : L("ROUTERSETTINGMAILVC_PLACEHOLDER_SMTP"));
  // The fields show the record, as the pickers may have changed it.
  if (defaultSettingMode_ && isEmptyAddress(record_->emailFromEmailAddress)) {
    address_->setText("");
    password_->setText("");
  } else {
    address_->setText(textOf(record_->emailFromEmailAddress));
    password_->setText(textOf(record_->emailPassword));
  }
  server_->setText(textOf(record_->emailServerAddress));
  port_->setText(textOf(record_->emailPort));
  account_->setText(textOf(record_->emailAccountName));
  // Keeps the tag equal to the row plus one: the password is row 1 with a preset and row 4 in the
  // full layout.
  password_->setTag(defaultSettingMode_ ? 2 : 5);
  checkEnableDoneButton();
  layoutFooter();
  RouterPhoneTablePage::viewWillAppear(animated);
}

// Stacks reason, note and button by their measured heights. With no reason and a note 34 high, the
// note starts at 4, the button at 46, and the footer is 98 high, which leaves 8 below the button.
// With a reason, everything under it moves down by its height plus 4.
void EmailSettingView::layoutFooter() {
  const double width = table_->bounds().width();
  reasonLabel_->setText(reason_);
  const double reasonHeight = reason_.empty() ? 0 : reasonLabel_->sizeThatFits({width - 30, 1000}).height + 4;
  reasonLabel_->setFrame({15, 4, width - 30, reasonHeight});
  const double noteHeight = std::max(20.0, note_->sizeThatFits({width - 30, 1000}).height);
  note_->setFrame({15, 4 + reasonHeight, width - 30, noteHeight});
  remove_->setFrame({15, 12 + reasonHeight + noteHeight, width - 30, 44});
  footer_->setFrame({0, 0, width, 64 + reasonHeight + noteHeight});
  // The footer is handed to the table again after its frame changes, so that the table takes up
  // the new height.
  table_->setTableFooterView(footer_);
}

std::string EmailSettingView::reasonText() const {
  return reason_;
}

// Decides whether Done is on and, as a by-product, which reason the footer shows. It reads the
// fields, not the record, so it is right in the middle of typing as well. The reason is cleared
// first and set only for an address of the wrong provider; an incomplete form just keeps Done off.
bool EmailSettingView::checkEnableDoneButton() {
  const std::string before = reason_;
  auto decide = [&]() -> bool {
    reason_.clear();
    const std::string address = address_->text();
    if (!routermail::isValidAddress(address)) return false;
    // The domain test applies only when the service is a known preset; without one, any valid
    // address passes on to the next checks. Case is ignored on both sides.
    if (const routermail::Provider* p = record_ ? routermail::preset(textOf(record_->emailService)) : nullptr) {
      if (routermail::lower(routermail::domainOf(address)) != routermail::lower(p->domain)) {
        // The typed address stays as it is; the user is told why Done stays off.
        record_->emailFromEmailAddress = address;
        reason_ = L("ROUTERSETTINGMAILVC_ERR_MSG_INVALID_VENDOR_FORMAT") + p->name;
        return false;
      }
    }
    if (password_->text().empty()) return false;
    // A preset brings its own server and port, and its account name comes from the address, so
    // only the full layout has to check those three fields.
    if (defaultSettingMode_) return true;
    return !server_->text().empty() && !account_->text().empty() && routermail::isValidPort(port_->text());
  };
  const bool on = decide();
  if (done_) done_->setEnabled(on);
  // The footer is laid out again only when the reason changes, which spares the table a new footer
  // on each keystroke.
  if (before != reason_ && footer_) layoutFooter();
  return on;
}

// A preset shows address and password. The full layout shows address, server, port, account,
// password and the SSL/TLS row.
int64_t EmailSettingView::numberOfRowsInSection(TableView&, int64_t section) {
  if (section == 0) return 1;
  return defaultSettingMode_ ? 2 : 6;
}

// The order here must match the label and placeholder arrays in cellForRowAtIndexPath. Null stands
// for a row without a text field, such as SSL/TLS at row 5.
std::shared_ptr<TextField> EmailSettingView::rowField(int64_t row) const {
  if (defaultSettingMode_) return row == 0 ? std::shared_ptr<TextField>(address_) : row == 1 ? password_ : nullptr;
  switch (row) {
    case 0:
      return address_;
    case 1:
      return server_;
    case 2:
      return port_;
    case 3:
      return account_;
    case 4:
      return password_;
    default:
      return nullptr;
  }
}

std::shared_ptr<TableViewCell> EmailSettingView::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->textLabel()->setFont(Font::boldSystemFont(17));
  if (ip.section == 0) {
    cell->textLabel()->setText(L("ROUTERSETTINGMAILVC_CELL_EMAIL_ADDRESS"));
    const std::string service = textOf(record_ ? record_->emailService : std::nullopt);
    cell->detailTextLabel()->setText(service == "Other" ? L("ROUTERNEWSETTINGVC_SECTION_OTHER") : service);
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    return cell;
  }
  if (!defaultSettingMode_ && ip.row == 5) {
    cell->textLabel()->setText(L("ROUTERSETTINGMAILVC_CELL_SSLTLS"));
    const bool secure = record_ && textOf(record_->emailSecret) == "true";
    cell->detailTextLabel()->setText(L(secure ? "STATUS_ENABLE" : "STATUS_DISABLE"));
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    return cell;
  }
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  static const char* const kPresetLabels[] = {"ROUTERSETTINGMAILVC_CELL_ADDRESS", "ROUTERSETTINGMAILVC_CELL_PASSWORD"};
  static const char* const kOtherLabels[] = {"ROUTERSETTINGMAILVC_CELL_ADDRESS", nullptr,
                                             "ROUTERSETTINGMAILVC_CELL_PORT", "ROUTERSETTINGMAILVC_CELL_USERNAME",
                                             "ROUTERSETTINGMAILVC_CELL_PASSWORD"};
  // The clamp keeps the index inside the label arrays, which have two entries for a preset and
  // five for the full layout.
  const size_t row = static_cast<size_t>(std::clamp<int64_t>(ip.row, 0, defaultSettingMode_ ? 1 : 4));
  const char* label = defaultSettingMode_ ? kPresetLabels[row] : kOtherLabels[row];
  cell->textLabel()->setText(label ? L(label) : std::string("SMTP"));
  auto field = rowField(ip.row);
  if (!field) return cell;
  static const char* const kPlaceholders[] = {nullptr, "ROUTERSETTINGMAILVC_PLACEHOLDER_PASSWORD",
                                              "ROUTERSETTINGMAILVC_PLACEHOLDER_PORT",
                                              "ROUTERSETTINGMAILVC_PLACEHOLDER_USERNAME",
                                              "ROUTERSETTINGMAILVC_PLACEHOLDER_PASSWORD"};
  // With a preset only the password gets this far, so index 1 is fixed. The null entry at 0 is not
  // read, because the address field is skipped: viewWillAppear sets its placeholder according to
  // the provider.
  if (field != address_) field->setPlaceholder(L(kPlaceholders[defaultSettingMode_ ? 1 : row]));
  const double x = labelWidth_ + 20;
  // The field ends 25 short of the table's edge but not beyond 295, and is at least 60 wide. With
  // labels 100 wide and a table of 320, x is 120 and the width is 295 - 120 = 175; a wider table
  // gives the same 175.
  field->setFrame({x, 0, std::max(60.0, std::min(295.0, tv.bounds().width() - 25) - x), 44});
  // The fields belong to the page, not to the cell. Each new cell takes over the existing field,
  // so typed text survives a reload.
  cell->contentView()->addSubview(field);
  return cell;
}

void EmailSettingView::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  // While a field is being edited, taps on rows are ignored, so no picker opens before the typed
  // text is in the record.
  if (!keyboardReturn_) return;
  if (ip.section == 0) openProviderPicker();
  else if (!defaultSettingMode_ && ip.row == 5) openSecretPicker();
}

void EmailSettingView::openProviderPicker() {
  if (!record_) return;
  // The picker gets the same record, not a copy: what it writes is what this page reads when it
  // appears again.
  if (auto nav = navigationController()) nav->pushViewController(std::make_shared<EmailService>(record_), true);
}

void EmailSettingView::openSecretPicker() {
  if (!record_) return;
  if (auto nav = navigationController()) nav->pushViewController(std::make_shared<EmailSecret>(record_), true);
}

// Locks the row taps and the Remove button until editing ends, then lifts the page in proportion
// to how low the field sits.
void EmailSettingView::textFieldDidBeginEditing(TextField& field) {
  editing_ = std::static_pointer_cast<TextField>(field.shared_from_this());
  remove_->setEnabled(false);
  keyboardReturn_ = false;
  // Lift the page so that the field stays above the keyboard.
  auto root = view();
  const Rect r = field.convertRectToView(field.bounds(), nullptr);
  const Rect v = root->convertRectToView(root->bounds(), nullptr);
  // The top fifth of the page needs no lift and the bottom fifth the full one, with a straight
  // line between. On a page 480 high, a field centred at 240 gives (240 - 96) / 288 = 0.5, so the
  // lift in portrait is 108. A page of zero height gives no lift instead of a division by zero.
  double f = v.height() > 0 ? (r.midY() - v.minY() - 0.2 * v.height()) / (0.6 * v.height()) : 0;
  f = std::clamp(f, 0.0, 1.0);
  const bool landscape = isLandscape(interfaceOrientation());
  const double lift = std::floor(f * (landscape ? kKeyboardLandscape : kKeyboardPortrait));
  // lift_ holds the shift already applied, so only the difference is moved.
  const double moveBy = lift - lift_;
  lift_ = lift;
  if (moveBy == 0) return;
  View::animate(0.3, [root, moveBy] {
    Rect fr = root->frame();
    fr.origin.y -= moveBy;
    root->setFrame(fr);
  });
}

bool EmailSettingView::textFieldShouldChangeCharacters(TextField&, TextRange, const std::string&) {
  routerband::showModifyPromptOnce();
  return true;
}

bool EmailSettingView::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

// Fields are told apart by identity, not by tag, since the password's tag changes with the mode.
// Once finish has dropped the record, a late call does nothing.
void EmailSettingView::storeField(TextField& field) {
  if (!record_) return;
  if (&field == address_.get()) record_->emailFromEmailAddress = field.text();
  else if (&field == password_.get()) record_->emailPassword = field.text();
  else if (&field == server_.get()) record_->emailServerAddress = field.text();
  else if (&field == port_.get()) record_->emailPort = field.text();
  else if (&field == account_.get()) record_->emailAccountName = field.text();
}

void EmailSettingView::textFieldDidEndEditing(TextField& field) {
  auto root = view();
  const double lift = lift_;
  // Taken and cleared before the animation, so the page goes back by exactly the distance it was
  // lifted and a next field starts again from zero.
  lift_ = 0;
  if (lift != 0)
    View::animate(0.3, [root, lift] {
      Rect fr = root->frame();
      fr.origin.y += lift;
      root->setFrame(fr);
    });
  // The text goes into the record before Done is decided and before the row taps are unlocked, so
  // a picker opened next works on current values.
  storeField(field);
  checkEnableDoneButton();
  const bool hasSender = !routermail::text(*dict_, "email_from_email_addr").empty();
  if (hasSender) {
    remove_->setHidden(false);
    remove_->setEnabled(true);
  }
  keyboardReturn_ = true;
  editing_.reset();
}

void EmailSettingView::endEditing() {
  if (auto f = editing_.lock()) f->resignFirstResponder();
  // The weak pointer may be empty or out of date, so each field is asked as well whether it still
  // has the focus.
  for (const auto& f : {std::shared_ptr<TextField>(address_), password_, server_, port_, account_})
    if (f && f->isFirstResponder()) f->resignFirstResponder();
}

// Compares key by key, counting a key that exists on one side only as a change: a missing port and
// an empty port differ. It runs over a copy, so the shared record is not touched.
bool EmailSettingView::isSettingModified() const {
  if (!record_) return false;
  bool modified = false;
  EmailSetting copy = *record_;
  copy.forEach([&](EmailSetting::Text& t, const char* key) {
    const bool has = dict_->is_object() && dict_->contains(key);
    if (has != t.has_value() || (has && routermail::text(*dict_, key) != *t)) modified = true;
  });
  return modified;
}

void EmailSettingView::applyModificationToRouterData() {
  Value& d = *dict_;
  // Anything other than an object is replaced by an empty one, so that the keyed writes below have
  // somewhere to go.
  if (!d.is_object()) d = Value::object();
  const EmailSetting& r = *record_;
  d["email_service"] = textOf(r.emailService);
  d["email_from_email_addr"] = textOf(r.emailFromEmailAddress);
  d["email_server_addr"] = textOf(r.emailServerAddress);
  d["email_port"] = textOf(r.emailPort);
  // The provider picker and the SSL/TLS picker set these: without them a choice made there
  // would never reach the router.
  if (r.emailSecret) d["email_secret"] = *r.emailSecret;
  // A missing value leaves the router's key as it is instead of overwriting it with an empty
  // string.
  if (r.emailSmtpAuthentication) d["email_smtp_auth"] = *r.emailSmtpAuthentication;
  d["email_pass"] = textOf(r.emailPassword);
  if (defaultSettingMode_)
    d["email_acc_name"] = routermail::localPart(textOf(r.emailFromEmailAddress));
  else
    d["email_acc_name"] = textOf(r.emailAccountName);
}

// The record goes first: from then on the guards on record_ turn late callbacks into no-ops. The
// delegate is held weakly, so if it is gone nobody is told.
void EmailSettingView::finish(bool modified) {
  record_.reset();
  if (auto d = delegate_.lock()) d->onEmailSettingWillFinish(modified);
}

void EmailSettingView::doneClicked() {
  // Taking the focus away stores the field still being edited; without this its last text would be
  // missing from the record.
  endEditing();
  if (!record_ || !checkEnableDoneButton()) return;
  // A preset takes its account name from the sender address, whichever provider it is.
  if (defaultSettingMode_) record_->emailAccountName = routermail::localPart(textOf(record_->emailFromEmailAddress));
  // Must come before the dictionary is written, since afterwards both sides would agree and the
  // edit would look like no change. The account name is set above for the same reason: the
  // comparison then sees the value that will be written.
  const bool modified = isSettingModified();
  applyModificationToRouterData();
  finish(modified);
}

void EmailSettingView::cancelClicked() {
  endEditing();
  finish(isSettingModified());
}

void EmailSettingView::removeClicked() {
  auto self = std::static_pointer_cast<EmailSettingView>(shared_from_this());
  // The sheet only asks. The answer arrives in alertViewClickedButtonAtIndex, which recognises the
  // sheet by its tag.
  auto sheet = std::make_shared<ActionSheet>(L("ALERT_REMOVE_EMAIL_SETTING"), self, L("UI_BTN_CANCEL"),
                                             L("UI_BTN_REMOVE"), std::vector<std::string>{});
  sheet->setTag(kTagRemove);
  sheet->showInView(view().get());
}

void EmailSettingView::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto* sheet = dynamic_cast<ActionSheet*>(&alert);
  // Only the destructive button of this sheet removes the account; Cancel or any other alert falls
  // through.
  if (alert.tag() == kTagRemove && sheet && index == sheet->destructiveButtonIndex()) removeAccount();
}

// Works on the dictionary directly and ignores the record. The switches go to "0" along with the
// account. The service key is erased rather than emptied, so on a later load it reads as missing,
// not blank. The delegate is always told of a change.
void EmailSettingView::removeAccount() {
  Value& d = *dict_;
  if (!d.is_object()) d = Value::object();
  for (const char* k : routermail::switchKeys()) d[k] = "0";
  d.erase("email_service");
  for (const char* k : routermail::accountKeys()) d[k] = "";
  finish(true);
}

// ---- provider picker ----

void EmailService::viewDidLoad() {
  RouterPhoneTablePage::viewDidLoad();
  setTitle(L("ROUTERSETTINGMAILVC_CELL_EMAIL_SERVICE"));
  std::weak_ptr<EmailService> weak = std::static_pointer_cast<EmailService>(shared_from_this());
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      L("UI_BTN_CANCEL"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->popSelf();
      }));
}

int64_t EmailService::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(routermail::providers().size());
}

// The mark follows the server address, not the stored service name. An empty server, as left by
// choosing the last row, marks the last row only. Otherwise a row is marked when the server
// contains its title in any case, and Hotmail also when the server contains its SMTP host.
bool EmailService::isMarked(int64_t row) const {
  const auto& all = routermail::providers();
  const int64_t last = static_cast<int64_t>(all.size()) - 1;
  if (row < 0 || row > last) return false;
  const std::string server = record_ ? textOf(record_->emailServerAddress) : std::string();
  if (server.empty()) return row == last;
  const routermail::Provider& p = all[static_cast<size_t>(row)];
  const std::string title = row == last ? L("ROUTERNEWSETTINGVC_SECTION_OTHER") : p.name;
  if (routermail::containsIgnoringCase(server, title)) return true;
  if (p.name == "Hotmail" && routermail::containsIgnoringCase(server, p.smtp)) return true;
  return row == last && server == "Other";
}

std::shared_ptr<TableViewCell> EmailService::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  const auto& all = routermail::providers();
  // The last provider in the list stands for "Other" and shows a translated title;
  // didSelectRowAtIndexPath and isMarked rely on the same position.
  const bool last = ip.row == static_cast<int64_t>(all.size()) - 1;
  cell->textLabel()->setText(last ? L("ROUTERNEWSETTINGVC_SECTION_OTHER") : all.at(static_cast<size_t>(ip.row)).name);
  if (isMarked(ip.row)) cell->setAccessoryType(TableViewCellAccessory::Checkmark);
  return cell;
}

// Writes straight into the shared record and closes the page, with no Done step. The router's data
// is still untouched until Done on the account page.
void EmailService::didSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  const auto& all = routermail::providers();
  if (!record_ || ip.row < 0 || ip.row >= static_cast<int64_t>(all.size())) return;
  EmailSetting& r = *record_;
  const routermail::Provider& p = all[static_cast<size_t>(ip.row)];
  if (ip.row == static_cast<int64_t>(all.size()) - 1) {
    // Server, port and authentication are cleared for the user to fill in, while the address and
    // password stay.
    r.emailService = "Other";
    r.emailServerAddress = std::string();
    r.emailPort = std::string();
    r.emailSmtpAuthentication = std::string();
    r.emailSecret = "false";
  } else {
    r.emailService = p.name;
    r.emailServerAddress = p.smtp;
    r.emailPort = p.port;
    r.emailSmtpAuthentication = p.auth;
    r.emailSecret = p.secure;
    // An address of another provider cannot send through this one: it and its password go.
    if (routermail::lower(routermail::domainOf(textOf(r.emailFromEmailAddress))) != routermail::lower(p.domain)) {
      r.emailFromEmailAddress = std::string();
      r.emailPassword = std::string();
    }
  }
  popSelf();
}

// ---- SSL/TLS picker ----

void EmailSecret::viewDidLoad() {
  RouterPhoneTablePage::viewDidLoad();
  setTitle("SSL-TLS");
  // The choice is staged in copy_, so Cancel can leave without touching the record. atLoad_
  // remembers the starting value for the prompt.
  copy_ = record_ ? textOf(record_->emailSecret) : std::string();
  atLoad_ = copy_;
  std::weak_ptr<EmailSecret> weak = std::static_pointer_cast<EmailSecret>(shared_from_this());
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(
      L("UI_BTN_CANCEL"), this, [weak](Control&) {
        if (auto s = weak.lock()) s->popSelf();
      }));
  done_ = UIBarButtonItem_StyledButton::styledSubmitBarButtonItemWithTitle(L("UI_BTN_DONE"), this, [weak](Control&) {
    if (auto s = weak.lock()) s->doneClicked();
  });
  done_->setEnabled(false);
  navigationItem().setRightBarButtonItem(done_);
}

std::shared_ptr<TableViewCell> EmailSecret::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "Cell");
  cell->textLabel()->setText(L(ip.row == 0 ? "STATUS_DISABLE" : "STATUS_ENABLE"));
  // Only the exact texts "false" and "true" match, so an empty value marks neither row.
  if (copy_ == (ip.row == 0 ? "false" : "true")) cell->setAccessoryType(TableViewCellAccessory::Checkmark);
  return cell;
}

void EmailSecret::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  const std::string value = ip.row == 0 ? "false" : "true";
  if (value == copy_) return;
  copy_ = value;
  // Done is on only while the choice differs from the record: starting from "false", picking
  // Enable turns it on and picking Disable again turns it off.
  if (done_) done_->setEnabled(!record_ || copy_ != textOf(record_->emailSecret));
  if (copy_ != atLoad_) routerband::showModifyPromptOnce();
  tv.reloadData();
}

void EmailSecret::doneClicked() {
  // The only place where this page changes the record. It must come before the page closes,
  // because the account page reads the record as it appears.
  if (record_) record_->emailSecret = copy_;
  popSelf();
}
