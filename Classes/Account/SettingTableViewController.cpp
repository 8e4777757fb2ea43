/*
 * Builds the menu's rows from the current state and opens the page behind a tapped row.
 * viewWillAppear refreshes the push flag and calls reloadRows, which fills three parallel lists
 * that the table callbacks index by row. A tap first records the target navigation and the pages
 * to keep beneath the new one, then openRow picks the page and showPage installs the new stack.
 * The profile row takes longer: its page is made only in the account callback, which on the tablet
 * uses the target recorded by the tap.
 */
#include "SettingTableViewController.h"

#include "AccountStyle.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/TessaraAccountProfileData.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myGoogleAnalyticsWrapper.h"
#include "Classes/Utility/myUIString.h"
#include "ConsentsViewController.h"
#include "MyAppsVC.h"
#include "SettingAboutController.h"
#include "SettingPushNotificationViewController.h"
#include "SettingRootController.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using namespace platform::ui;
using platform::Value;

namespace {

// The tablet's detail pane (the split view's second page), when there is one.
std::shared_ptr<ContentController> detailPane() {
  // A missing link anywhere in the chain gives a null pane, so callers must check the result.
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto root = hub ? hub->mainRootController() : nullptr;
  auto split = root ? root->splitViewController() : nullptr;
  return split ? split->contentNavController() : nullptr;
}

// Holds bare pointers, which is fine only for strings that live as long as the program, such as
// the literals and key constants used here.
struct Row {
  const char* key;
  const char* icon;
};

}  // namespace

std::shared_ptr<SettingTableViewController> SettingTableViewController::initWithNibName() {
  return std::make_shared<SettingTableViewController>();
}

void SettingTableViewController::loadView() {
  // The menu fills the whole tablet screen, not the detail pane.
  const Rect b = Application::shared().screenBounds();
  // Taking the longer screen side gives the same width in either orientation: a screen of 768 by
  // 1024 and one of 1024 by 768 both yield 1024.
  settingTable_ =
      account::setTablePageView(*this, TableViewStyle::Plain, "setting-menu-table", std::max(b.width(), b.height()));
}

void SettingTableViewController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingTableViewController>(shared_from_this());
  std::weak_ptr<SettingTableViewController> weak = self;
  setTitle(platform::app::infoString("CFBundleName"));
  // The standard back button would pop the page; the styled one set next runs onClickBackButton,
  // which returns differently on tablet and phone.
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        // The page owns its navigation item and thereby this button, so the action holds the page
        // weakly to avoid a cycle.
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  // The platform's registration for remote notifications.
  bIsPushNotificationEnabled_ = lifecycle::isRegisteredForRemoteNotifications();
  // No separator lines below the last row.
  settingTable_->setTableFooterView(std::make_shared<View>(Rect{}));
  settingTable_->setDataSource(self);
  settingTable_->setDelegate(self);
}

void SettingTableViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The phone's menu loads at launch under the tabs, before the platform hands over the push
  // token: a registration read only then would call a registered phone unregistered for good.
  bIsPushNotificationEnabled_ = lifecycle::isRegisteredForRemoteNotifications();
  reloadRows();
}

// Starts from the seven fixed rows, leaves out news and profile when signed out, then puts the
// optional rows in front. Signed out gives 5 rows; signed in gives 7, plus one for push unless
// opened from the local list, plus one for a non-empty application list, so 9 at most.
void SettingTableViewController::reloadRows() {
  static const Row kAlways[] = {{kSettings, "appmenu_settings"}, {kNews, "appmenu_news"},
                                {kNewFeatures, "appmenu_help"},  {kHowToUse, "appmenu_help"},
                                {kFaq, "appmenu_help"},          {kProfile, "appmenu_profile"},
                                {kAbout, "appmenu_about"}};
  auto hub = TessaraGlobalHandler::sharedInstance();
  const bool signedIn = hub && hub->isSignIn();
  std::vector<Row> rows;
  for (const auto& r : kAlways) {
    // A std::string makes the comparisons below go by content; comparing the bare pointers would
    // compare addresses.
    const std::string k = r.key;
    if (!signedIn && (k == kNews || k == kProfile)) continue;
    rows.push_back(r);
  }
  if (signedIn && !isLocalDevice_) rows.insert(rows.begin(), Row{kPush, "appmenu_pushnotification"});
  const Value& apps = hub ? hub->dicAppList() : Value();
  // Inserted at the front after the push row, so the applications row ends up above it.
  if (signedIn && apps.is_object() && !apps.empty()) rows.insert(rows.begin(), Row{kApps, "appmenu_myapps"});
  // The three lists are emptied and refilled together, because row i must mean the same entry in
  // each of them.
  keys_.clear();
  iconArray_.clear();
  lblArray_.clear();
  for (const auto& r : rows) {
    keys_.emplace_back(r.key);
    iconArray_.emplace_back(r.icon);
    lblArray_.push_back(platform::localizedString(r.key));
  }
  // The rows can be rebuilt before loadView has made the table; the lists are then simply ready
  // for it.
  if (settingTable_) settingTable_->reloadData();
}

unsigned SettingTableViewController::supportedInterfaceOrientations() const {
  return account::settingsOrientations();
}

bool SettingTableViewController::shouldAutorotate() const {
  return account::isPad();
}

int64_t SettingTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  return static_cast<int64_t>(lblArray_.size());
}

double SettingTableViewController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return account::isPad() ? 76 : 44;
}

std::shared_ptr<TableViewCell> SettingTableViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const auto i = static_cast<size_t>(ip.row);
  // A negative row becomes a huge number in the cast above, so this one test covers both ends and
  // hands out a blank cell.
  if (i >= lblArray_.size()) return std::make_shared<TableViewCell>();
  if (account::isPad()) {
    // A dequeued cell of another type casts to null and is replaced by a fresh one from the
    // layout.
    auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(tv.dequeueReusableCellWithIdentifier("CustomTableCell"));
    if (!cell) cell = DeviceListViewCell::loadFromLayout("DeviceListViewCell");
    cell->updateSettingTableCell();
    if (cell->coverImageView) cell->coverImageView->setImage(Image::named(iconArray_[i]));
    if (cell->primaryLabel) cell->primaryLabel->setText(lblArray_[i]);
    if (cell->detailLabel) cell->detailLabel->setText("");
    cell->setTestId("menu-row-" + keys_[i]);
    return cell;
  }
  auto cell = tv.dequeueReusableCellWithIdentifier("CustomTableCell");
  if (!cell) cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "CustomTableCell");
  cell->imageView()->setImage(Image::named(iconArray_[i]));
  cell->textLabel()->setText(lblArray_[i]);
  cell->textLabel()->setBackgroundColor(Color::clear());
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  cell->setTestId("menu-row-" + keys_[i]);
  return cell;
}

std::optional<IndexPath> SettingTableViewController::willSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  // The tablet leaves the tapped row selected while its page shows, so a second tap on it is
  // refused here. The phone deselects at once in didSelectRowAtIndexPath, so there the same row
  // can be opened again.
  if (auto selected = tv.indexPathForSelectedRow(); selected && *selected == ip) return std::nullopt;
  if (account::isPad()) {
    // The detail pane between two pages: a second page now would land on the wrong stack.
    if (auto detail = detailPane(); detail && !detail->isContentLoaded()) return std::nullopt;
  }
  return ip;
}

void SettingTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const auto i = static_cast<size_t>(ip.row);
  if (i >= keys_.size()) return;
  // A copy, so the key stays valid even if reloadRows clears the list while the row is being
  // opened.
  const std::string key = keys_[i];
  if (account::isPad()) {
    auto detail = detailPane();
    if (!detail) return;
    navController_ = detail;
    auto stack = detail->viewControllers();
    // Only the pane's bottom page is kept, so a new choice replaces the last one: a stack of root,
    // A, B shrinks to root, and showPage then makes it root, new page.
    if (stack.size() > 1) stack.resize(1);
    viewControllers_.assign(stack.begin(), stack.end());
  } else {
    tv.deselectRowAtIndexPath(ip, true);
    auto nav = navigationController();
    navController_ = nav;
    // The phone keeps its whole stack, menu included, and the new page goes on top of it.
    viewControllers_.clear();
    if (nav)
      for (const auto& vc : nav->viewControllers()) viewControllers_.push_back(vc);
  }
  openRow(key);
}

// Needs the target recorded by didSelectRowAtIndexPath. Without a living navigation or a page it
// does nothing, and recorded pages that have died meanwhile are dropped from the new stack.
void SettingTableViewController::showPage(const std::shared_ptr<ViewController>& page) {
  auto nav = navController_.lock();
  if (!nav || !page) return;
  std::vector<std::shared_ptr<ViewController>> stack;
  for (const auto& w : viewControllers_)
    if (auto vc = w.lock()) stack.push_back(vc);
  stack.push_back(page);
  // Must come before the next line, which moves the stack away and leaves nothing dependable to
  // record.
  viewControllers_.assign(stack.begin(), stack.end());
  nav->setViewControllers(std::move(stack), true);
}

void SettingTableViewController::openHelp(int64_t type, const char* titleKey) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto page = ConsentsViewController::initWithCompletionHandler({});
  page->setShowPanel(false);
  // Without a hub or an address for this type the page still opens, with an empty address.
  page->setStrUrl(hub ? hub->getURLByType(type, std::nullopt).value_or("") : std::string());
  page->setTitle(platform::localizedString(titleKey));
  showPage(page);
}

void SettingTableViewController::openRow(const std::string& key) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (key == kApps) {
    // The tablet shows the list in the detail pane and passes the application names along; the
    // phone pushes a page made by name and bypasses showPage.
    if (account::isPad()) {
      auto page = std::make_shared<MyAppsVC>();
      Value names = Value::array();
      if (hub && hub->dicAppList().is_object())
        for (const auto& [name, entry] : hub->dicAppList().items()) names.push_back(name);
      page->setPageArguments(Value{{"useDefaltTitle", true}, {"titleAlignment", 1}, {"myAppsKeys", names}});
      showPage(page);
    } else if (auto nav = navigationController()) {
      nav->pushViewController(HubPages::make("SettingAppController"), true);
    }
  } else if (key == kSettings) {
    showPage(SettingRootController::initWithNibName());
  } else if (key == kPush) {
    auto page = SettingPushNotificationViewController::initWithNibName();
    // The page opens in either case; when notifications are off, the alert is raised first and the
    // page is told so through the flag.
    page->setIsPushNotificationEnabled(bIsPushNotificationEnabled_);
    if (!bIsPushNotificationEnabled_)
      myUIString::sharedInstance()->errorAlert(platform::localizedString("ERR_MSG_TITLE_PUSH_NOTIFICATION_NOT_ENABLED"),
                                               platform::localizedString("ALERT_PUSH_NOTIFICATION_NOT_ENABLED"), {},
                                               kPushDisabledAlertTag);
    showPage(page);
  } else if (key == kNews) {
    // A null news page is harmless, as showPage ignores it.
    if (hub) showPage(hub->newsViewController());
  } else if (key == kNewFeatures) {
    myGoogleAnalyticsWrapper::sendEvent("New_Features", "Enter_New_Features", "Enter_New_Feaures", 1);
    openHelp(4, kNewFeatures);
  } else if (key == kHowToUse) {
    myGoogleAnalyticsWrapper::sendEvent("How_To_Use", "Enter_How_To_Use", "Enter_How_To_Use", 1);
    openHelp(5, kHowToUse);
  } else if (key == kFaq) {
    myGoogleAnalyticsWrapper::sendEvent("FAQ", "Enter_FAQ", "Enter_FAQ", 1);
    openHelp(6, kFaq);
  } else if (key == kAbout) {
    showPage(SettingAboutController::init());
  } else if (key == kProfile) {
    // The page opens with the cloud's answer.
    if (hub) hub->getUserAccountInfo(std::dynamic_pointer_cast<TessaraAccountDelegate>(shared_from_this()));
  }
}

// Takes the answer to the request openRow sends for the profile row and ignores other events. The
// page opens even when the answer carries no profile record: the pointer form of any_cast then
// yields null rather than throwing, and no data is set.
void SettingTableViewController::onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) {
  if (data.event != 0x111) return;
  auto page = HubPages::make("MyProfileViewController");
  if (auto profile = std::any_cast<TessaraAccountProfileData>(&data.data))
    if (auto p = std::dynamic_pointer_cast<ProfilePage>(page)) p->setProfileData(*profile);
  if (account::isPad()) {
    // Uses the navigation and stack left by the latest tap, since this callback has none of its
    // own.
    showPage(page);
  } else if (auto nav = navigationController()) {
    nav->pushViewController(page, true);
  }
}

void SettingTableViewController::onClickBackButton() {
  if (account::isPad()) {
    // The number tells the listener which list to return to: 1 when the menu was opened for a
    // local device, otherwise 2.
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification,
                                                                     int64_t{isLocalDevice_ ? 1 : 2});
    return;
  }
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto nav = navigationController();
  if (hub && nav && hub->mainTabBarController()) nav->pushViewController(hub->mainTabBarController(), true);
}

// One alert may reach both this callback and the dismissal one below, so the reset can run twice
// for it.
void SettingTableViewController::alertViewClickedButtonAtIndex(AlertView&, int64_t) {
  myUIString::sharedInstance()->reSetAlert();
}

void SettingTableViewController::alertViewDidDismissWithButtonIndex(AlertView&, int64_t) {
  myUIString::sharedInstance()->reSetAlert();
}
