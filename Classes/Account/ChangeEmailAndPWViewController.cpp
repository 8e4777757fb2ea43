/*
 * Takes the form from typing to answer. Each edit is copied into string members, and the apply
 * panel is faded in only while the input passes a check. A tap on it runs onApply, which compares
 * the current password, asks for confirmation where needed and sends the request through the
 * global handler. Answers return through the account or the camera delegate method. An account
 * success leads to an alert that signs out, while a camera success stores the password and goes
 * back. The page type and its data must be set before viewDidLoad, which picks the title and
 * copies the profile.
 */
#include "ChangeEmailAndPWViewController.h"

#include <cctype>

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/NSStringCategories.h"
#include "Classes/Utility/myUIString.h"
#include "Classes/Utility/myUtility.h"
#include "MyProfileNameCell.h"
#include "ProfileStyle.h"
#include "platform/foundation/Localization.h"

using namespace platform::ui;

namespace {

// The camera took the new password.
constexpr uint64_t kEventDevicePasswordSet = 1325;
// The camera refused the new password or failed to take it.
constexpr uint64_t kEventDevicePasswordError = 1326;

}  // namespace

std::shared_ptr<ChangeEmailAndPWViewController> ChangeEmailAndPWViewController::initWithNibName() {
  return std::make_shared<ChangeEmailAndPWViewController>();
}

// The old profile stays in profileData_ for display and for the password comparison in onApply;
// typed values go into newProfileData_ alone.
void ChangeEmailAndPWViewController::setProfileData(const TessaraAccountProfileData& profile, uint64_t pageType) {
  profileData_ = profile;
  newProfileData_ = profile.copy();
  pageType_ = pageType;
}

void ChangeEmailAndPWViewController::setDeviceID(const std::string& deviceID, uint64_t pageType,
                                                 const std::string& currentPassword) {
  currentDeviceID_ = deviceID;
  pageType_ = pageType;
  currentDevicePassword_ = currentPassword;
}

// Arguments without a "pageType" open the camera password variant, since the default is 2. The
// whole value is kept as well, so that pageArguments() can hand it back unchanged.
void ChangeEmailAndPWViewController::setPageArguments(const platform::Value& arguments) {
  arguments_ = arguments;
  setDeviceID(platform::stringValue(arguments, "deviceID"),
              static_cast<uint64_t>(platform::intValue(arguments.value("pageType", platform::Value(2)))),
              platform::stringValue(arguments, "currentPassword"));
}

// shared_from_this() yields the view controller base, and the alert delegate is a separate base of
// this class, so a dynamic cast has to cross over. The page must therefore be owned by a
// shared_ptr, as initWithNibName makes it.
std::shared_ptr<AlertViewDelegate> ChangeEmailAndPWViewController::alertSelf() {
  return std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this());
}

void ChangeEmailAndPWViewController::loadView() {
  tableView_ = account::setTablePageView(*this, TableViewStyle::Grouped, "change-table");
}

void ChangeEmailAndPWViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<ChangeEmailAndPWViewController>(shared_from_this());
  setTitle(pageType_ == kAccountPassword   ? platform::localizedString("CHANGE_PASSWORD")
           : pageType_ == kDevicePassword ? std::string("Change Device Password")
                                          : platform::localizedString("CHANGE_EMAIL"));
  // The page owns the control panel and the panel's callback would own the page if it held a
  // strong pointer. The weak one avoids that cycle, and a tap after the page has gone does
  // nothing.
  std::weak_ptr<ChangeEmailAndPWViewController> weak = self;
  profile::setBack(self);
  if (account::isPad()) view()->setBackgroundColor(Color::white());
  tableView_->setTableFooterView(std::make_shared<View>(Rect{}));
  // Copies the profile afresh, so the form starts from the current values whatever newProfileData_
  // held before loading.
  newProfileData_ = profileData_.copy();
  controlPanel_ = ControlPanel::initWithButtonTitle({platform::localizedString("UI_BTN_APPLY")}, [weak](const std::string&) {
    if (auto s = weak.lock()) s->onApply();
  });
  controlPanel_->setTestId("change-apply");
  tableView_->setRowHeight(profile::rowHeight());
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
}

unsigned ChangeEmailAndPWViewController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

void ChangeEmailAndPWViewController::onClickBackButton() {
  profile::goBack(*this);
}

// Section 0 holds the current value in one row. Section 1 holds the new one: a single row for the
// e-mail, two rows (new and repeated) for either password.
int64_t ChangeEmailAndPWViewController::numberOfRowsInSection(TableView&, int64_t section) {
  return section == 1 && pageType_ != kEmail ? 2 : 1;
}

// Asks the table, not this data source, for the cell, so no new cell is built by this class
// directly. The result is null before loadView or when the table has no name cell at that place.
std::shared_ptr<TextField> ChangeEmailAndPWViewController::field(int64_t section, int64_t row) const {
  if (!tableView_) return nullptr;
  auto cell = std::dynamic_pointer_cast<MyProfileNameCell>(tableView_->cellForRowAtIndexPath(IndexPath::forRow(row, section)));
  return cell ? cell->inputName() : nullptr;
}

// Every field gets a tag here, and the showApply methods tell the fields apart by that tag alone:
// for the e-mail 0 is the fixed current address and 1 the new one; for passwords 0 is current, 1
// new and 2 repeated. A change to the rows must keep the tags in step.
std::shared_ptr<TableViewCell> ChangeEmailAndPWViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                    const IndexPath& ip) {
  auto cell = profile::nameCell(tv, std::static_pointer_cast<ChangeEmailAndPWViewController>(shared_from_this()));
  cell->setLblRightConstant(-cell->titleLabel()->frame().width());
  auto f = cell->inputName();
  f->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(shared_from_this()));
  f->setTextAlignment(TextAlignment::Left);
  f->setEnabled(true);
  cell->titleLabel()->setHidden(true);
  if (pageType_ == kEmail && ip.section == 0) {
    // The current address shows as the caption, in the field's colour; the field takes no input.
    cell->titleLabel()->setHidden(false);
    cell->titleLabel()->setText(profileData_.email().value_or(""));
    cell->titleLabel()->setTextColor(f->textColor());
    cell->setLblRightConstant(0);
    cell->titleLabel()->setFrame({15, 0, 280, profile::rowHeight()});
    f->setEnabled(false);
    f->setTag(0);
  } else if (pageType_ == kEmail) {
    f->setPlaceholder(platform::localizedString("NEW_EMAIL"));
    f->setKeyboardType(KeyboardType::EmailAddress);
    f->setTag(1);
  } else {
    static const char* placeholders[] = {"CURRENT_PASSWORD", "NEW_PASSWORD", "CONFIRM_PASSWORD"};
    // Section 0 gives tag 0; in section 1, row 0 gives 1 and row 1 gives 2. The tag also indexes
    // the placeholders, so section 1, row 1 reads CONFIRM_PASSWORD.
    const int64_t tag = ip.section == 0 ? 0 : 1 + ip.row;
    f->setPlaceholder(platform::localizedString(placeholders[tag]));
    f->setSecureTextEntry(true);
    f->setTag(tag);
  }
  f->setTestId("change-field-" + std::to_string(ip.section) + "-" + std::to_string(ip.row));
  return cell;
}

double ChangeEmailAndPWViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return profile::rowHeight();
}

// The first header of a password page is taller, 64 against 44, because on a phone its prompt is
// followed by a second line. viewForHeaderInSection repeats the same condition, and the two must
// agree.
double ChangeEmailAndPWViewController::heightForHeaderInSection(TableView&, int64_t section) {
  return profile::headerHeight(section == 0 && pageType_ != kEmail ? 64 : 44);
}

// Section 1 of a password page keeps an empty text, so its header is only a gap. On a pad the
// e-mail follows the account prompt on the same line, and the camera prompt stands alone.
std::shared_ptr<View> ChangeEmailAndPWViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  std::string text;
  if (pageType_ == kEmail) {
    text = platform::localizedString(section == 0 ? "CURRENT_EMAIL" : "NEW_EMAIL");
  } else if (section == 0) {
    const std::string prompt =
        platform::localizedString(pageType_ == kAccountPassword ? "item_title_enter_pwd" : "lbl_enter_device_pwd");
    const std::string email = profileData_.email().value_or("");
    if (!account::isPad())
      text = prompt + "\n" + email;
    else
      text = pageType_ == kAccountPassword ? prompt + email : prompt;
  }
  auto h = profile::header(tv, text, section == 0 && pageType_ != kEmail ? 64 : 44, 10, true);
  if (pageType_ == kEmail && !account::isPad()) {
    // The e-mail headers read as captions, left aligned.
    for (const auto& v : h->subviews())
      if (auto l = std::dynamic_pointer_cast<Label>(v)) l->setTextAlignment(TextAlignment::Left);
  }
  return h;
}

// The 30 is the height of the footer view built below and must change with it. The other sections
// get 0.01, practically no gap.
double ChangeEmailAndPWViewController::heightForFooterInSection(TableView&, int64_t section) {
  return section == 1 && pageType_ == kDevicePassword ? 30 : 0.01;
}

std::shared_ptr<View> ChangeEmailAndPWViewController::viewForFooterInSection(TableView& tv, int64_t section) {
  if (section != 1 || pageType_ != kDevicePassword) return nullptr;
  const double inset = account::isPad() ? 35 : 10;
  auto footer = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), 30});
  // The inset is taken off both sides: with a table 320 wide and an inset of 10, the label is 300
  // wide.
  auto label = std::make_shared<Label>(Rect{inset, 0, tv.bounds().width() - 2 * inset, 30});
  label->setNumberOfLines(0);
  label->setFont(account::isPad() ? Font::systemFont(13) : Font::boldSystemFont(13));
  label->setTextColor(profile::headerColor());
  label->setText(platform::localizedString("PROMPT_DEVICE_PASSWORD_LIMITATION"));
  footer->addSubview(label);
  return footer;
}

void ChangeEmailAndPWViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
}

// Return only closes the keyboard; sending is left to the panel's button.
bool ChangeEmailAndPWViewController::textFieldShouldReturn(TextField& f) {
  f.resignFirstResponder();
  return true;
}

void ChangeEmailAndPWViewController::showPanel(bool show) {
  if (!controlPanel_) return;
  if (show)
    controlPanel_->fadeIn(view(), true);
  else
    controlPanel_->fadeOutWithAnimated(true);
}

// Starting at 1 and stopping before the last character guarantees a neighbour on both sides of
// "@". Writing the bound as i + 1 < size() also keeps an empty text from wrapping the unsigned
// size. "a@b" passes, "@b" and "a @b" do not, and "x a@b y" passes because the match may lie
// anywhere. The cast to unsigned char is needed since isspace is undefined for negative values.
bool ChangeEmailAndPWViewController::looksLikeEmail(const std::string& text) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (size_t i = 1; i + 1 < text.size(); ++i)
    if (text[i] == '@' && !blank(text[i - 1]) && !blank(text[i + 1])) return true;
  return false;
}

void ChangeEmailAndPWViewController::textFieldDidEditingChanged(TextField& f) {
  if (pageType_ == kEmail)
    showApplyWithPageTypeEmail(f);
  else
    showApplyWithPageTypePassword(f);
}

// Only a text that passes is written to newProfileData_, which is where the confirmed request
// takes the address from. Text that fails hides the panel and leaves the last passing address
// there.
void ChangeEmailAndPWViewController::showApplyWithPageTypeEmail(TextField& f) {
  if (f.tag() != 1) return;
  if (looksLikeEmail(f.text())) {
    newProfileData_.setEmail(f.text());
    showPanel(true);
  } else {
    showPanel(false);
  }
}

// The check runs after an edit of any of the three fields, but it looks only at the new password
// and its repetition; the current one is judged in onApply. The length counts bytes: "abcde"
// entered twice keeps the panel hidden, "abcdef" entered twice shows it.
void ChangeEmailAndPWViewController::showApplyWithPageTypePassword(TextField& f) {
  if (f.tag() == 0)
    origPassword_ = f.text();
  else if (f.tag() == 1)
    password_ = f.text();
  else
    confirmPassword_ = f.text();
  if (password_ == confirmPassword_ && password_.size() > 5) {
    newProfileData_.setPassword(confirmPassword_);
    showPanel(true);
  } else {
    showPanel(false);
  }
}

void ChangeEmailAndPWViewController::wrongPassword() {
  myUIString::sharedInstance()->errorAlert(platform::localizedString("incorrect_password"),
                                           platform::localizedString("old_password_incorrect"), alertSelf(),
                                           account::kAlertTagPlain);
}

void ChangeEmailAndPWViewController::onApply() {
  // The panel goes first, so the same entry cannot be applied twice while an alert or a request is
  // open. After a wrong-password alert it stays away until an edit passes the check again.
  showPanel(false);
  auto presenter = myUIString::sharedInstance();
  if (pageType_ == kEmail) {
    presenter->errorAlert("",
                          platform::localizedString("CHANGE_EMAIL_CONFIRM_MSG1") + "\n\n" +
                              platform::localizedString("CHANGE_EMAIL_CONFIRM_MSG2"),
                          alertSelf(), kTagConfirmEmail);
    return;
  }
  if (pageType_ == kAccountPassword) {
    // The comparison is made locally against the loaded profile. A profile without a password
    // reads as "", which an empty field would match, so an empty entry is refused separately.
    // Unlike the other two variants, this one sends without a confirmation alert.
    if (origPassword_.empty() || origPassword_ != profileData_.password().value_or("")) {
      wrongPassword();
      return;
    }
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      hub->changeAccountPassword(origPassword_, confirmPassword_,
                                 std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
    return;
  }
  if (origPassword_.empty() || origPassword_ != currentDevicePassword_) {
    wrongPassword();
    return;
  }
  // The limits shown under the form are the camera's own: a password outside them is refused
  // here rather than sent.
  if (!account::passwordKeepsRuleOrAlert(confirmPassword_, alertSelf())) return;
  presenter->errorAlert("", platform::localizedString("IPCAMSETTING_MSG_CANCEL_APPLY"), alertSelf(), kTagConfirmDevice);
}

void ChangeEmailAndPWViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // Holds the page until the method ends, so its members stay valid even if signing out releases
  // the other references to it.
  auto keep = shared_from_this();
  auto hub = TessaraGlobalHandler::sharedInstance();
  switch (alert.tag()) {
    case kTagConfirmEmail:
      // Index 1 is the confirming button. Any other brings back the panel that onApply hid, with
      // the entry still in place.
      if (index == 1) {
        // The password sent along is the one copied from the profile, as typing on the e-mail page
        // changes only the address.
        if (hub)
          hub->changeAccountEmail(newProfileData_.email().value_or(""), newProfileData_.password().value_or(""),
                                  std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
      } else {
        showPanel(true);
      }
      return;
    case kTagConfirmDevice:
      if (index == 1) {
        if (!hub) return;
        hub->showProgressHUD(true, 1, std::nullopt, nullptr);
        const std::string& text = confirmPassword_;
        // The camera gets the password's bytes in Base64: "secret" goes out as "c2VjcmV0".
        const std::string encoded = myUtility::base64StringFromData(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        // Set before the call, so that an answer arriving while the call is still running is not
        // dropped by onCameraDidReceiveData.
        awaitingDeviceAnswer_ = true;
        hub->camSetDevicePassword(currentDeviceID_, encoded,
                                  std::dynamic_pointer_cast<CameraDelegate>(shared_from_this()));
      } else {
        showPanel(true);
      }
      return;
    // The index is not looked at: whichever button closes the success alert, the sign-out follows.
    case kTagSignOut:
      profile::signOutAndReturn();
      return;
    default:
      return;
  }
}

void ChangeEmailAndPWViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  auto presenter = myUIString::sharedInstance();
  // Both successes share one branch, so the text is chosen by the page type and not by the event.
  // The alert's tag is what later triggers the sign-out.
  switch (data.event) {
    case 0x113:  // e-mail changed
    case 0x11A:  // password changed
      presenter->errorAlert("",
                            platform::localizedString(pageType_ == kAccountPassword ? "SET_ACCOUNT_INFO_SUCCESSFUL"
                                                                                    : "SET_ACCOUNT_EMAIL_SUCCESSFUL"),
                            alertSelf(), kTagSignOut);
      return;
    case 0x114:
      presenter->errorAlert(platform::localizedString("CHANGE_ACCOUNT_EMAIL_FAILED"), data.strMessage, alertSelf(),
                            account::kAlertTagPlain);
      return;
    case 0x11B:
      presenter->errorAlert("", data.strMessage, alertSelf(), account::kAlertTagPlain);
      return;
    default:
      // The event is printed in decimal, although the cases above are written in hexadecimal:
      // 0x120 would read "Error : 288".
      presenter->errorAlert("Error : " + std::to_string(data.event), data.strMessage, alertSelf(),
                            account::kAlertTagPlain);
  }
}

void ChangeEmailAndPWViewController::onCameraDidReceiveData(const CameraResponseData& data) {
  // Only the password change's own answers end the wait: taken, or refused or failed.
  if (!awaitingDeviceAnswer_ || (data.event != kEventDevicePasswordSet && data.event != kEventDevicePasswordError))
    return;
  // Cleared before anything else, so a repeated answer cannot store the password or leave the page
  // a second time.
  awaitingDeviceAnswer_ = false;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub) hub->showProgressHUD(false, 1, std::nullopt, nullptr);
  if (data.event == kEventDevicePasswordSet) {
    // The plain text is handed over here, not the Base64 form that was sent to the camera.
    if (hub) hub->camUpdateDevicePassword(currentDeviceID_, confirmPassword_);
    profile::goBack(*this);
    return;
  }
  // A refusal is told, and the form can be sent again.
  myUIString::sharedInstance()->errorAlert("Error : " + std::to_string(data.event),
                                           data.strMessage.empty()
                                               ? platform::localizedString("DEVICE_PASSWORD_NOT_CHANGED")
                                               : data.strMessage,
                                           alertSelf(), account::kAlertTagPlain);
  showPanel(true);
}
