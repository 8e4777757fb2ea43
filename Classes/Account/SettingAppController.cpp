/*
 * Shows the hub's application names as rows of buttons in a plain table. The page is the table's
 * data source and delegate; the row count and the cells both read the names afresh through
 * appNames, and each cell receives the whole list with its row number. loadView has to create the
 * table before viewDidLoad connects it.
 */
#include "SettingAppController.h"

#include "AccountStyle.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

std::shared_ptr<SettingAppController> SettingAppController::initWithNibName() {
  return std::make_shared<SettingAppController>();
}

SettingAppController::SettingAppController() : ViewController("SettingAppController") {}

std::vector<std::string> SettingAppController::appNames() {
  std::vector<std::string> names;
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Without a hub or a proper table the list is empty, and the page then has no rows.
  if (!hub || !hub->dicAppList().is_object()) return names;
  for (const auto& [name, entry] : hub->dicAppList().items()) names.push_back(name);
  return names;
}

void SettingAppController::loadView() {
  appTable_ = account::setTablePageView(*this, TableViewStyle::Plain, "apps-table");
}

void SettingAppController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingAppController>(shared_from_this());
  setTitle(platform::localizedString("SETTING_APPS"));
  account::setSettingsBack(self);
  if (appTable_) {
    // Weak pointers, because the page owns the table and strong ones would keep both alive.
    appTable_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    appTable_->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    appTable_->setAllowsSelection(false);
  }
}

unsigned SettingAppController::supportedInterfaceOrientations() const {
  return isPad() ? MaskLandscape : MaskPortrait;
}

bool SettingAppController::shouldAutorotate() const {
  return isPad();
}

void SettingAppController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

int64_t SettingAppController::numberOfRowsInSection(TableView&, int64_t) {
  const auto n = static_cast<int64_t>(appNames().size());
  // Rounds up so a part-filled last row is counted: with three to a row, 7 names give (7 + 2) / 3
  // = 3 rows, and no names give 0.
  return (n + DeviceListViewCell::kAppsPerRow - 1) / DeviceListViewCell::kAppsPerRow;
}

std::shared_ptr<TableViewCell> SettingAppController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(
      tv.dequeueReusableCellWithIdentifier(DeviceListViewCell::kReuseIdentifier));
  if (!cell) cell = DeviceListViewCell::loadFromLayout(DeviceListViewCell::kLayoutName);
  // Done for new and reused cells alike, since a reused one still holds the buttons of an earlier
  // row.
  cell->updateAppsTableCell(appNames(), ip.row);
  cell_ = cell;
  return cell;
}

double SettingAppController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return DeviceListViewCell::kButtonSide;
}

std::shared_ptr<View> SettingAppController::viewForFooterInSection(TableView&, int64_t) {
  // As tall as heightForFooterInSection says, so the footer exists but shows nothing.
  return std::make_shared<View>(Rect{0, 0, 0, 0.01});
}
