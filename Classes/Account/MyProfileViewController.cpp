/*
 * Shows the account's profile as a table of three sections and leads on to the pages that change
 * it or delete the account. The page keeps two profile objects, profileData_ and newProfileData_;
 * setProfileData and didFinishUpdateProfile set both together, and the rows are drawn from the
 * second. Whether the account is verified decides the mark beside the email and whether the
 * password page opens. Alerts come back through alertViewClickedButtonAtIndex, which tells them
 * apart by tag.
 */
#include "MyProfileViewController.h"

#include "AccountStyle.h"
#include "ChangeEmailAndPWViewController.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/Utility/myUIString.h"
#include "ProfileStyle.h"
#include "deleteAccountInfoViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

std::shared_ptr<MyProfileViewController> MyProfileViewController::initWithNibName() {
  return std::make_shared<MyProfileViewController>();
}

void MyProfileViewController::setProfileData(const TessaraAccountProfileData& profile) {
  profileData_ = profile;
  // The change pages compare the current password with the stored one (kept in the keychain).
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Without a hub or a stored account, the password that came with the profile is kept. The copy
  // below is taken after this step, so that it carries the same password to the change pages.
  if (auto stored = hub ? hub->getStoredAccount() : std::nullopt) profileData_.setPassword(stored->password);
  newProfileData_ = profileData_.copy();
}

void MyProfileViewController::loadView() {
  tableView_ = account::setTablePageView(*this, TableViewStyle::Grouped, "profile-table");
}

void MyProfileViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<MyProfileViewController>(shared_from_this());
  setTitle(platform::localizedString("my_profile"));
  account::setSettingsBack(self);
  if (account::isPad()) view()->setBackgroundColor(Color::white());
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Without a hub the account counts as not verified.
  isAccountVerified_ = hub && hub->isAccountVerified();
  tableView_->setRowHeight(profile::rowHeight());
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
}

// This may be called before the view is loaded; the flag is then kept, but viewDidLoad reads the
// hub's state again and replaces it.
void MyProfileViewController::setAccountVerified(bool verified) {
  isAccountVerified_ = verified;
  if (tableView_) tableView_->reloadData();
}

// The rows are rebuilt at each appearance, so a return from a pushed page shows the current data.
void MyProfileViewController::viewWillAppear(bool) {
  tableView_->reloadData();
}

unsigned MyProfileViewController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

void MyProfileViewController::onClickBackButton() {
  profile::goBack(*this);
}

// These counts must agree with the key tables in cellForRowAtIndexPath, which are indexed by row
// without a check.
int64_t MyProfileViewController::numberOfRowsInSection(TableView&, int64_t section) {
  return section == 0 ? 3 : section == 1 ? 4 : 1;
}

// All rows share the reuse identifier "Cell", so a cell may come from any other row. Whatever one
// kind of row changes must therefore be reset here, or it would show up on another after
// scrolling.
std::shared_ptr<TableViewCell> MyProfileViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) {
    auto made = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell");
    made->setPadding(profile::cellPadding());
    cell = made;
  }
  // Reset what another row may have left on a reused cell.
  cell->setAccessoryView(nullptr);
  cell->setAccessoryType(TableViewCellAccessory::None);
  cell->setUserInteractionEnabled(true);
  cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
  cell->setShowsSeparator(true);
  cell->textLabel()->setTextColor(Color::black());
  cell->detailTextLabel()->setText("");
  std::string key;
  std::string value;
  // Rows lead to another page unless a branch below says otherwise.
  bool disclosure = true;
  if (ip.section == 0) {
    static const char* keys[] = {"email", "CHANGE_EMAIL", "CHANGE_PASSWORD"};
    key = keys[ip.row];
    if (ip.row == 0) {
      disclosure = false;
      value = newProfileData_.email().value_or("");
      auto mark = std::make_shared<ImageView>(Rect{0, 0, 44, 44});
      mark->setContentMode(ContentMode::Center);
      mark->setImage(Image::named(isAccountVerified_ ? "btn_ios_signup_agree" : "btn_cell_warning"));
      mark->setTestId(isAccountVerified_ ? "profile-verified" : "profile-not-verified");
      // Only the warning mark takes taps; the row itself does nothing when selected. The handler
      // holds the page weakly, so the mark does not keep it alive.
      if (!isAccountVerified_) {
        mark->setUserInteractionEnabled(true);
        std::weak_ptr<MyProfileViewController> weak =
            std::static_pointer_cast<MyProfileViewController>(shared_from_this());
        account::onTap(*mark, this, [weak] {
          if (auto s = weak.lock()) s->resendEmail();
        });
      }
      cell->setAccessoryView(mark);
      cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
  } else if (ip.section == 1) {
    static const char* keys[] = {"PROFILE_INFORMATION", "LAST_NAME", "COUNTRY", "sw_account_promotion"};
    key = keys[ip.row];
    // Only the first row of this section opens the settings page; the three below it show values
    // and take no touches.
    if (ip.row > 0) {
      disclosure = false;
      cell->setUserInteractionEnabled(false);
      cell->setShowsSeparator(false);
      cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    if (ip.row == 1) value = newProfileData_.firstName().value_or("");
    if (ip.row == 2) value = newProfileData_.country().value_or("");
    // A profile without a news choice is shown as off.
    if (ip.row == 3)
      value = platform::localizedString(newProfileData_.receiveNews().value_or(false) ? "STAUTS_ON" : "STATUS_OFF");
  } else {
    key = "btn_del_account";
  }
  cell->textLabel()->setText(platform::localizedString(key));
  cell->detailTextLabel()->setText(value);
  if (disclosure) cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  // Section and row make the identifier, so the country row is "profile-row-1-2".
  cell->setTestId("profile-row-" + std::to_string(ip.section) + "-" + std::to_string(ip.row));
  return cell;
}

double MyProfileViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return profile::rowHeight();
}

double MyProfileViewController::heightForHeaderInSection(TableView&, int64_t) {
  return profile::headerHeight(30);
}

// Only the first section has a title; the others get an empty header asked for with the same 30.
std::shared_ptr<View> MyProfileViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  return profile::header(tv, section == 0 ? platform::localizedString(sectionTitlesList_[0]) : "", 30);
}

void MyProfileViewController::push(const std::shared_ptr<ViewController>& page) {
  if (auto nav = navigationController()) nav->pushViewController(page, true);
}

// The row is deselected first, so it does not stay marked after an alert or a return from the
// pushed page.
void MyProfileViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 0 && (ip.row == 1 || ip.row == 2)) {
    // The password row needs a verified account; the email row opens either way.
    if (ip.row == 2 && !isAccountVerified_) {
      myUIString::sharedInstance()->errorAlert("", platform::localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"),
                                               std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                               kTagNotVerified);
      return;
    }
    auto page = ChangeEmailAndPWViewController::initWithNibName();
    // The mode passed on is the row less one: 0 for the email row, 1 for the password row.
    page->setProfileData(newProfileData_, static_cast<uint64_t>(ip.row - 1));
    push(page);
  } else if (ip.section == 1 && ip.row == 0) {
    // This page is passed as the delegate, so that saved changes come back through
    // didFinishUpdateProfile.
    push(myProfileSettingViewController::initWithDelegate(
        std::dynamic_pointer_cast<myProfileSettingViewControllerDelegate>(shared_from_this()), profileData_));
  } else if (ip.section == 2) {
    push(deleteAccountInfoViewController::initWithNibName());
  }
}

// Only asks by an alert. The email is requested in alertViewClickedButtonAtIndex, when button 1 is
// chosen; the blocked password row raises the same alert with the same tag.
void MyProfileViewController::resendEmail() {
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("ALERT_MSG_ACCOUNT_NOT_VERIFIED"),
                                           std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                           kTagNotVerified);
}

void MyProfileViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // The shared alert state is reset before the branches, since the first of them raises a new
  // alert through the same object.
  myUIString::sharedInstance()->reSetAlert();
  if (alert.tag() == kTagNotVerified && index == 1) {
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      hub->resendVerificationEmailWithDelegate(std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
    myUIString::sharedInstance()->errorAlert(platform::localizedString("RESEND_EMAIL_SUCCESS"),
                                             platform::localizedString("RESEND_EMAIL_SUCCESS"), {},
                                             account::kAlertTagPlain);
  } else if (alert.tag() == kTagSaved && !account::isPad()) {
    profile::goBack(*this);
  }
}

// Event 0x112 raises the alert tagged kTagSaved, and answering that one leaves the page on phones
// but not on tablets. Any other event is shown as an error with its number in decimal, so 0x113
// would read "Error : 275".
void MyProfileViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  auto self = std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this());
  if (data.event == 0x112) {
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("SET_ACCOUNT_INFO_SUCCESSFUL"), self,
                                             kTagSaved);
    return;
  }
  myUIString::sharedInstance()->errorAlert("Error : " + std::to_string(data.event), data.strMessage, self,
                                           account::kAlertTagPlain);
}

// Both objects are replaced, so no value from before the save is left in either. The data is kept
// even when there is no table yet to reload.
void MyProfileViewController::didFinishUpdateProfile(const TessaraAccountProfileData& saved) {
  profileData_ = saved;
  newProfileData_ = saved.copy();
  if (!tableView_) return;
  tableView_->reloadData();
}
