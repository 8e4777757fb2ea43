/*
 * Fills a two-section settings table and writes changes straight back to where they are kept.
 * loadView makes the table, viewDidLoad names the page as its data source and delegate, and the
 * table's callbacks do the rest. A cell takes its state from the user defaults and the hub at the
 * moment it is handed out, so there is no cached state to refresh. The mute switch stores its own
 * change, while sign-out goes through the row's selection.
 */
#include "SettingRootController.h"

#include "AccountStyle.h"
#include "ProfileStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/UIKit/UnderlinedTableViewHeader.h"
#include "Classes/Utility/NSStringEncode.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"

using namespace platform::ui;

namespace {

constexpr int64_t kMuteSwitchTag = 1;

}  // namespace

// The page must be owned by a shared_ptr, as it is here: viewDidLoad, the switch's action and
// signOut all rely on shared_from_this.
std::shared_ptr<SettingRootController> SettingRootController::initWithNibName() {
  auto page = std::make_shared<SettingRootController>(account::isPad() ? "SettingRootController_iPad"
                                                                       : "SettingRootController");
  account::setSettingsBack(page);
  return page;
}

void SettingRootController::loadView() {
  mainTable_ = account::setTablePageView(*this, TableViewStyle::Grouped, "setting-root-table");
  mainTable_->setBackgroundColor(Color::white());
}

void SettingRootController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingRootController>(shared_from_this());
  setTitle(platform::localizedString("SETTING_TITLE"));
  // heightForRowAtIndexPath returns the same 66 and 44, so change both places together.
  mainTable_->setRowHeight(account::isPad() ? 66 : 44);
  mainTable_->setDataSource(self);
  mainTable_->setDelegate(self);
}

unsigned SettingRootController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

bool SettingRootController::shouldAutorotate() const {
  return account::isPad();
}

void SettingRootController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

double SettingRootController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return account::isPad() ? 66 : 44;
}

std::optional<std::string> SettingRootController::titleForHeaderInSection(TableView&, int64_t section) {
  return platform::localizedString(section == 0 ? "SETTING_ACCOUNT" : "SETTING_CAMERA");
}

// The spacing of 10 is also passed to create in viewForHeaderInSection; the two must agree for the
// tablet's header to fit the height reserved for it.
double SettingRootController::heightForHeaderInSection(TableView&, int64_t) {
  return account::isPad() ? UnderlinedTableViewHeader::getHeightWithSpacing(10) : 30;
}

std::shared_ptr<View> SettingRootController::viewForHeaderInSection(TableView& tv, int64_t section) {
  // The phone gets no view of its own here; titleForHeaderInSection supplies the text from the
  // same two keys.
  if (!account::isPad()) return nullptr;
  auto header = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 10);
  header->setText(platform::localizedString(section == 0 ? "SETTING_ACCOUNT" : "SETTING_CAMERA"));
  return header;
}

std::shared_ptr<TableViewCell> SettingRootController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const bool emailRow = ip.section == 0 && ip.row == 0;
  const bool signOutRow = ip.section == 0 && ip.row == 1;
  std::shared_ptr<TableViewCell> cell;
  // Only the email row is reused. The sign-out and mute cells are made without an identifier on
  // each call, so their centred title or switch can't turn up in the email row, whose Value1 style
  // they lack.
  if (emailRow) cell = tv.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) {
    std::shared_ptr<PaddingTableViewCell> made;
    if (emailRow) {
      made = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Value1, "Cell");
      made->detailTextLabel()->setTextColor(Color::darkGray());
      made->setSelectionStyle(TableViewCellSelectionStyle::None);
    } else {
      made = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Default);
    }
    if (ip.section == 1) {
      auto sw = std::make_shared<Switch>();
      sw->setTag(kMuteSwitchTag);
      // Since this cell is built anew each time, the switch shows the stored value whenever the
      // table asks for the row.
      sw->setOn(platform::UserDefaults::standard().boolForKey("mute"));
      sw->setOnTintColor(themeColor());
      sw->setTestId("mute-switch");
      // The page owns the table and so, through its cell, the switch; a strong capture here would
      // make the page keep itself alive.
      std::weak_ptr<SettingRootController> weak = std::static_pointer_cast<SettingRootController>(shared_from_this());
      sw->addTarget(
          this,
          [weak](Control& c) {
            auto s = weak.lock();
            auto* sw = dynamic_cast<Switch*>(&c);
            if (s && sw) s->muteSwitchClick(*sw);
          },
          ValueChanged, "muteSwitchClick:");
      made->setAccessoryView(sw);
      made->setSelectionStyle(TableViewCellSelectionStyle::None);
    }
    made->setPadding(account::isPad() ? 50 : 0);
    cell = made;
  }
  // Reset on every hand-out: a cell dimmed for a signed-out account may come back.
  cell->setAlpha(1);
  cell->setUserInteractionEnabled(true);
  cell->textLabel()->setEnabled(true);
  cell->textLabel()->setBackgroundColor(Color::clear());
  if (cell->style() != TableViewCellStyle::Default) cell->detailTextLabel()->setBackgroundColor(Color::clear());
  if (emailRow) {
    cell->textLabel()->setText("Email");
    std::optional<std::string> name;
    auto& d = platform::UserDefaults::standard();
    // A missing or non-string value leaves the name unset, and the label is then emptied, which
    // also clears text from the cell's earlier use.
    if (d.objectForKey("username").is_string()) name = nsstring::showString(d.stringForKey("username"));
    cell->detailTextLabel()->setText(name.value_or(""));
    cell->setTestId("setting-email");
  } else if (signOutRow) {
    cell->textLabel()->setText(platform::localizedString("SIGNOUT"));
    cell->textLabel()->setTextAlignment(TextAlignment::Center);
    cell->textLabel()->setTextColor(themeColor());
    cell->setTestId("setting-signout");
  } else {
    cell->textLabel()->setText(platform::localizedString("SETTING_MUTE_DEFAULT"));
    cell->setTestId("setting-mute");
  }
  if (ip.section == 0) {
    auto hub = TessaraGlobalHandler::sharedInstance();
    // No hub counts as signed out. Both account rows are then dimmed and take no touches, while
    // the mute row in section 1 stays usable.
    if (!hub || !hub->isSignIn()) {
      cell->setAlpha(0.2);
      cell->setUserInteractionEnabled(false);
      cell->textLabel()->setEnabled(false);
    }
  }
  return cell;
}

// Stores the switch's new position under the key that cellForRowAtIndexPath reads, so the next
// cell built agrees with it.
void SettingRootController::muteSwitchClick(Switch& sender) {
  auto& d = platform::UserDefaults::standard();
  d.setObject("mute", sender.isOn());
  d.synchronize();
}

void SettingRootController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  // Taps on the other rows do nothing more: the email is for reading only, and mute changes
  // through its switch.
  if (ip.section == 0 && ip.row == 1) signOut();
}

void SettingRootController::signOut() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Checked again because the row may have been drawn while signed in and tapped after the account
  // went away.
  if (!hub || !hub->isSignIn()) return;
  // Keep this page alive through the navigation changes below.
  auto keep = shared_from_this();
  myGoogleAnalyticsWrapper::sendEvent("Remote_Mode_Menu_Settings", "Signout", "Signout", 1);
  profile::signOutAndReturn();
}
