#include "SettingRootController.h"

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

bool pad() {
  return Application::shared().isPad();
}

constexpr int64_t kMuteSwitchTag = 1;

}  // namespace

std::shared_ptr<SettingRootController> SettingRootController::initWithNibName() {
  auto page = std::make_shared<SettingRootController>(pad() ? "SettingRootController_iPad" : "SettingRootController");
  if (pad()) {
    page->navigationItem().setHidesBackButton(true);
  } else {
    std::weak_ptr<SettingRootController> weak = page;
    page->navigationItem().setLeftBarButtonItem(
        UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(page.get(), [weak](Control&) {
          if (auto s = weak.lock()) s->onClickBackButton();
        }));
  }
  return page;
}

void SettingRootController::loadView() {
  const Rect b = Application::shared().screenBounds();
  const double w = pad() ? 704 : b.width();
  const double h = pad() ? std::min(b.width(), b.height()) : b.height();
  auto root = std::make_shared<View>(Rect{0, 0, w, h});
  root->setBackgroundColor(Color::white());
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  mainTable_ = std::make_shared<TableView>(Rect{0, 0, w, h}, TableViewStyle::Grouped);
  mainTable_->setBackgroundColor(Color::white());
  mainTable_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  mainTable_->setTestId("setting-root-table");
  root->addSubview(mainTable_);
  setView(root);
}

void SettingRootController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingRootController>(shared_from_this());
  setTitle(platform::localizedString("SETTING_TITLE"));
  mainTable_->setRowHeight(pad() ? 66 : 44);
  mainTable_->setDataSource(self);
  mainTable_->setDelegate(self);
}

unsigned SettingRootController::supportedInterfaceOrientations() const {
  return pad() ? (MaskLandscapeLeft | MaskLandscapeRight) : MaskPortrait;
}

bool SettingRootController::shouldAutorotate() const {
  return pad();
}

void SettingRootController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

double SettingRootController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return pad() ? 66 : 44;
}

std::optional<std::string> SettingRootController::titleForHeaderInSection(TableView&, int64_t section) {
  return platform::localizedString(section == 0 ? "SETTING_ACCOUNT" : "SETTING_CAMERA");
}

double SettingRootController::heightForHeaderInSection(TableView&, int64_t) {
  return pad() ? UnderlinedTableViewHeader::getHeightWithSpacing(10) : 30;
}

std::shared_ptr<View> SettingRootController::viewForHeaderInSection(TableView& tv, int64_t section) {
  if (!pad()) return nullptr;
  auto header = UnderlinedTableViewHeader::create(static_cast<float>(tv.bounds().width()), 35, 10);
  header->setText(platform::localizedString(section == 0 ? "SETTING_ACCOUNT" : "SETTING_CAMERA"));
  return header;
}

std::shared_ptr<TableViewCell> SettingRootController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const bool emailRow = ip.section == 0 && ip.row == 0;
  const bool signOutRow = ip.section == 0 && ip.row == 1;
  std::shared_ptr<TableViewCell> cell;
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
      sw->setOn(platform::UserDefaults::standard().boolForKey("mute"));
      sw->setOnTintColor(themeColor());
      sw->setTestId("mute-switch");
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
    made->setPadding(pad() ? 50 : 0);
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
    if (!hub || !hub->isSignIn()) {
      cell->setAlpha(0.2);
      cell->setUserInteractionEnabled(false);
      cell->textLabel()->setEnabled(false);
    }
  }
  return cell;
}

void SettingRootController::muteSwitchClick(Switch& sender) {
  auto& d = platform::UserDefaults::standard();
  d.setObject("mute", sender.isOn());
  d.synchronize();
}

void SettingRootController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 0 && ip.row == 1) signOut();
}

void SettingRootController::signOut() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !hub->isSignIn()) return;
  // Keep this page alive through the navigation changes below.
  auto keep = shared_from_this();
  myGoogleAnalyticsWrapper::sendEvent("Remote_Mode_Menu_Settings", "Signout", "Signout", 1);
  hub->signOutWithClearAccount(true);
  hub->clearDeviceFullDuplexStatus();
  auto& d = platform::UserDefaults::standard();
  d.removeObjectForKey("firsttap");
  d.synchronize();
  if (pad()) {
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
    return;
  }
  auto nav = hub->mainNavigationController();
  auto tabs = hub->mainTabBarController();
  if (!nav || !tabs) return;
  nav->popToRootViewControllerAnimated(false);
  nav->pushViewController(tabs, true);
  tabs->setSelectedIndex(1);
}
