#include "SettingAppController.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;

namespace {

const char* const kLayoutName = "SettingAppController";

std::shared_ptr<View> pageView() {
  const Rect b = Application::shared().screenBounds();
  auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  v->setBackgroundColor(Color::white());
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto table = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()});
  table->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table->setTestId("apps-table");
  v->addSubview(table);
  return v;
}

}  // namespace

std::shared_ptr<SettingAppController> SettingAppController::initWithNibName() {
  registerLayouts();
  return std::make_shared<SettingAppController>();
}

SettingAppController::SettingAppController() : ViewController(kLayoutName) {}

void SettingAppController::registerLayouts() {
  if (!Layouts::has(kLayoutName)) Layouts::registerLayout(kLayoutName, [](ViewController*) { return pageView(); });
}

std::vector<std::string> SettingAppController::appNames() {
  std::vector<std::string> names;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !hub->dicAppList().is_object()) return names;
  for (const auto& [name, entry] : hub->dicAppList().items()) names.push_back(name);
  return names;
}

void SettingAppController::loadView() {
  auto v = Layouts::load(nibName(), this);
  if (!v) v = pageView();
  setView(v);
  for (const auto& sub : v->subviews())
    if (auto t = std::dynamic_pointer_cast<TableView>(sub)) appTable_ = t;
}

void SettingAppController::viewDidLoad() {
  auto self = std::static_pointer_cast<SettingAppController>(shared_from_this());
  setTitle(platform::localizedString("SETTING_APPS"));
  std::weak_ptr<SettingAppController> weak = self;
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
  if (appTable_) {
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
  return (n + DeviceListViewCell::kAppsPerRow - 1) / DeviceListViewCell::kAppsPerRow;
}

std::shared_ptr<TableViewCell> SettingAppController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(
      tv.dequeueReusableCellWithIdentifier(DeviceListViewCell::kReuseIdentifier));
  if (!cell) cell = DeviceListViewCell::loadFromLayout(DeviceListViewCell::kLayoutName);
  cell->updateAppsTableCell(appNames(), ip.row);
  cell_ = cell;
  return cell;
}

double SettingAppController::heightForRowAtIndexPath(TableView&, const IndexPath&) {
  return DeviceListViewCell::kButtonSide;
}

std::shared_ptr<View> SettingAppController::viewForFooterInSection(TableView&, int64_t) {
  return std::make_shared<View>(Rect{0, 0, 0, 0.01});
}
