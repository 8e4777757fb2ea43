/*
 * Shows three table sections from the working copy newProfileData_ and writes each edit back to
 * it. After an edit checkData compares the copy with profileData_ and shows or hides the Apply
 * panel. onApply sends the copy to the hub, the answer comes back to
 * onTessaraAccountDidReceiveData and raises an alert, and the tag of that alert decides in
 * alertViewClickedButtonAtIndex whether the page reports to its delegate and closes.
 */
#include "myProfileSettingViewController.h"

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/TitleandSwitchCell.h"
#include "Classes/Utility/myUIString.h"
#include "MyProfileNameCell.h"
#include "ProfileStyle.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

std::shared_ptr<myProfileSettingViewController> myProfileSettingViewController::initWithDelegate(
    std::weak_ptr<myProfileSettingViewControllerDelegate> delegate, const TessaraAccountProfileData& profile) {
  auto page = std::make_shared<myProfileSettingViewController>();
  page->delegate_ = std::move(delegate);
  page->setProfileData(profile);
  return page;
}

// Sets record and copy from the same profile, so the page starts without changes. It touches
// neither table nor panel and can therefore run before the view exists, as in initWithDelegate.
void myProfileSettingViewController::setProfileData(const TessaraAccountProfileData& profile) {
  profileData_ = profile;
  newProfileData_ = profile.copy();
}

void myProfileSettingViewController::loadView() {
  tableview_ = account::setTablePageView(*this, TableViewStyle::Grouped, "profile-setting-table");
}

void myProfileSettingViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<myProfileSettingViewController>(shared_from_this());
  tableview_->setDataSource(self);
  tableview_->setDelegate(self);
  setTitle(platform::localizedString("PROFILE_INFORMATION"));
  // The page owns the panel and the panel owns the closure, so a strong capture would keep both
  // alive.
  std::weak_ptr<myProfileSettingViewController> weak = self;
  controlPanel_ = ControlPanel::initWithButtonTitle({platform::localizedString("UI_BTN_APPLY")}, [weak](const std::string&) {
    if (auto s = weak.lock()) s->onApply();
  });
  controlPanel_->setTestId("profile-apply");
  if (account::isPad()) {
    view()->setBackgroundColor(Color::white());
  } else {
    account::setSettingsBack(self);
  }
}

unsigned myProfileSettingViewController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

void myProfileSettingViewController::onApply() {
  // Hidden before the request goes out, so the same changes are not easily sent twice while the
  // answer is pending.
  controlPanel_->fadeOut();
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (hub)
    hub->setUserAccountInfo(newProfileData_, std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
}

// Section 0 is the name, 1 the country, and whatever remains, section 2, the news switch. Values
// come from the working copy, so a reload keeps edits that are not yet applied.
std::shared_ptr<TableViewCell> myProfileSettingViewController::cellForRowAtIndexPath(TableView& tv,
                                                                                    const IndexPath& ip) {
  if (ip.section == 0) {
    auto cell = profile::nameCell(tv, std::static_pointer_cast<myProfileSettingViewController>(shared_from_this()));
    // The name cell's title is not wanted here, since the section header serves as title. The
    // negative constant cancels its width: a title 80 wide gives -80.
    cell->titleLabel()->setHidden(true);
    cell->setLblRightConstant(-cell->titleLabel()->frame().width());
    auto field = cell->inputName();
    // textFieldDidEditingChanged uses the tag to choose the profile field; 0 writes the first
    // name.
    field->setTag(0);
    field->setDelegate(std::dynamic_pointer_cast<TextFieldDelegate>(shared_from_this()));
    field->setTextAlignment(TextAlignment::Left);
    field->setText(newProfileData_.firstName().value_or(""));
    field->setTestId("profile-first-name");
    return cell;
  }
  if (ip.section == 1) {
    // A reused cell may carry old content, so text, colour and accessory are set below for new and
    // reused cells alike.
    auto cell = tv.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
      auto made = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell");
      made->setPadding(profile::cellPadding());
      cell = made;
    }
    cell->textLabel()->setText(newProfileData_.country().value_or(""));
    cell->textLabel()->setTextColor(Color::black());
    cell->detailTextLabel()->setText("");
    cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
    cell->setTestId("profile-country");
    return cell;
  }
  // Loaded anew each time and not dequeued, so addTarget below does not add a second handler to a
  // switch that already has one.
  auto cell = TitleandSwitchCell::loadFromLayout("TitleandSwitchCell");
  cell->setPadding(profile::cellPadding());
  cell->title->setText(platform::localizedString("sw_account_promotion"));
  cell->switchBtn->setOn(newProfileData_.receiveNews().value_or(false));
  cell->switchBtn->setTestId("profile-news");
  std::weak_ptr<myProfileSettingViewController> weak =
      std::static_pointer_cast<myProfileSettingViewController>(shared_from_this());
  cell->switchBtn->addTarget(
      this,
      [weak](Control& c) {
        auto s = weak.lock();
        // The handler receives a plain Control, so the cast must succeed before the switch's state
        // can be read.
        if (auto* sw = dynamic_cast<Switch*>(&c); s && sw) s->switchValueDidChange(*sw);
      },
      ValueChanged, "switchValueDidChange:");
  return cell;
}

double myProfileSettingViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return profile::rowHeight();
}

namespace {
// Null means a section without a title; viewForHeaderInSection then uses an empty text and looks
// up no key.
const char* headerKey(int64_t section) {
  return section == 0 ? "LAST_NAME" : section == 1 ? "COUNTRY" : nullptr;
}
}  // namespace

double myProfileSettingViewController::heightForHeaderInSection(TableView&, int64_t) {
  return profile::headerHeight(30);
}

std::shared_ptr<View> myProfileSettingViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  const char* key = headerKey(section);
  return profile::header(tv, key ? platform::localizedString(key) : "", 30);
}

double myProfileSettingViewController::heightForFooterInSection(TableView&, int64_t section) {
  // Grouped tables take a height of 0 as a request for the default footer, so a tiny value is used
  // to make it practically vanish.
  return section == 2 ? 44 : 0.01;
}

std::shared_ptr<View> myProfileSettingViewController::viewForFooterInSection(TableView& tv, int64_t section) {
  if (section != 2) return nullptr;
  const double w = tv.bounds().width();
  auto footer = std::make_shared<View>(Rect{0, 0, w, 44});
  // On a tablet the label runs from 70 to the right edge, 634 wide in a table of 704. On a phone
  // it keeps 16 on both sides, 288 wide in a table of 320.
  auto label = account::isPad() ? std::make_shared<Label>(Rect{70, 0, w - 70, 30})
                                : std::make_shared<Label>(Rect{16, 0, w - 32, 60});
  // Zero lines means no limit, so the text wraps as needed.
  label->setNumberOfLines(0);
  label->setFont(Font::boldSystemFont(13));
  label->setTextColor(profile::headerColor());
  label->setText(platform::localizedString("desc_account_promotion"));
  footer->addSubview(label);
  return footer;
}

void myProfileSettingViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  if (ip.section != 1) return;
  auto page = ChangeCountryViewController::initWithNibName();
  // Passes the country of the working copy, so reopening the choice starts from the latest
  // selection even if it was not applied.
  page->setCurrentCountry(newProfileData_.country());
  page->setDelegate(std::dynamic_pointer_cast<ChangeCountryDelegate>(shared_from_this()));
  if (auto nav = navigationController()) nav->pushViewController(page, true);
  // Clears the highlight, so the row is not still selected when the user comes back.
  tv.deselectRowAtIndexPath(ip, true);
}

void myProfileSettingViewController::textFieldDidEditingChanged(TextField& field) {
  if (field.tag() == 0) newProfileData_.setFirstName(field.text());
  if (field.tag() == 1) newProfileData_.setLastName(field.text());
  checkData();
}

bool myProfileSettingViewController::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  return true;
}

void myProfileSettingViewController::switchValueDidChange(Switch& sender) {
  newProfileData_.setReceiveNews(sender.isOn());
  checkData();
}

void myProfileSettingViewController::didSelectCountry(const std::string& code) {
  newProfileData_.setCountry(code);
  // The country row draws its text from the copy, so it shows the new code only after a reload.
  tableview_->reloadData();
  checkData();
}

// Compares the whole profile and does not track single edits: changing the country and then
// choosing the old one again hides the panel. Before viewDidLoad there is no panel and nothing
// happens.
void myProfileSettingViewController::checkData() {
  if (!controlPanel_) return;
  if (newProfileData_.isEqualTo(profileData_))
    controlPanel_->fadeOutWithAnimated(true);
  else
    controlPanel_->fadeIn(view(), true);
}

void myProfileSettingViewController::onClickBackButton() {
  // A visible panel stands for changes not yet applied, so leaving needs a confirmation first. The
  // page closes later, from alertViewClickedButtonAtIndex, if button 1 is chosen.
  if (controlPanel_ && controlPanel_->isShow()) {
    myUIString::sharedInstance()->errorAlert(platform::localizedString("save_changes_reminding_title"),
                                             platform::localizedString("CONFIRM_EXIT"),
                                             std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this()),
                                             kTagLeave);
    return;
  }
  profile::goBack(*this);
}

void myProfileSettingViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  auto self = std::dynamic_pointer_cast<AlertViewDelegate>(shared_from_this());
  // Only 0x112 counts as saved. Any other event is shown with its number in decimal, so 0x101
  // reads "Error : 257", and its plain tag leaves the page open with the edits kept.
  if (data.event == 0x112) {
    myUIString::sharedInstance()->errorAlert("", platform::localizedString("SET_ACCOUNT_INFO_SUCCESSFUL"), self,
                                             kTagSaved);
    return;
  }
  myUIString::sharedInstance()->errorAlert("Error : " + std::to_string(data.event), data.strMessage, self,
                                           account::kAlertTagPlain);
}

void myProfileSettingViewController::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  myUIString::sharedInstance()->reSetAlert();
  // The delegate call and goBack can release the last outside reference to the page, so it holds
  // itself until the method ends.
  auto keep = shared_from_this();
  // After a save any button closes the page, as there is nothing to choose. The leave question
  // closes it only on index 1; other indexes keep the page and its edits.
  if (alert.tag() == kTagSaved) {
    // The cloud has the record already: it is reported, not sent a second time.
    if (auto d = delegate_.lock()) d->didFinishUpdateProfile(newProfileData_);
    profile::goBack(*this);
  } else if (alert.tag() == kTagLeave && index == 1) {
    profile::goBack(*this);
  }
}
