#include "LAN_SecurityMode.h"

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "LAN_NetworkKey.h"
#include "RouterBand.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

using platform::Value;
using namespace platform::ui;

Value& LAN_SecurityMode::band() const {
  static Value none;
  if (!pool_) return none = Value::object();
  return routerband::band(*pool_, b5gmode_);
}

std::string LAN_SecurityMode::getValidAuthKey() const {
  const std::string key = routerband::storedKey(band(), static_cast<int64_t>(type_));
  if (type_ == 1) return key.size() == 5 || key.size() == 13 ? key : std::string();
  return key.size() >= 8 && key.size() <= 63 ? key : std::string();
}

void LAN_SecurityMode::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setTestId("security-table");
  root->addSubview(table_);
  setView(root);
}

void LAN_SecurityMode::viewDidLoad() {
  auto self = std::static_pointer_cast<LAN_SecurityMode>(shared_from_this());
  std::weak_ptr<LAN_SecurityMode> weak = self;
  setTitle(platform::localizedString("ROUTERNEWSETTINGVC_TITLE_WIFI_SECURITY"));
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        auto s = weak.lock();
        if (auto nav = s ? s->navigationController() : nullptr) nav->popViewControllerAnimated(true);
      }));
  table_->setDataSource(self);
  table_->setDelegate(self);
}

void LAN_SecurityMode::viewWillAppear(bool) {
  Value& b = band();
  const int64_t type = routerband::securityType(b);
  type_ = static_cast<uint64_t>(std::max<int64_t>(type, 0));
  sections_ = type_ == 0 ? 1 : 2;
  b[LAN_NetworkKey::oldTypeKey(b5gmode_)] = std::to_string(type);
  table_->reloadData();
}

std::shared_ptr<TableViewCell> LAN_SecurityMode::cellForRowAtIndexPath(TableView&, const IndexPath& ip) {
  auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Value1, "Cell");
  cell->detailTextLabel()->setTextColor(Color::darkGray());
  if (ip.section == 0) {
    static const char* const labels[] = {"STATUS_DISABLE", "ROUTERNEWSETTINGVC_SECURITY_MODE_WEP",
                                         "ROUTERNEWSETTINGVC_SECURITY_MODE_WPA"};
    cell->textLabel()->setText(platform::localizedString(labels[ip.row]));
    const int64_t checked = type_ == 0 ? 0 : type_ == 1 ? 1 : 2;
    cell->setAccessoryType(ip.row == checked ? TableViewCellAccessory::Checkmark : TableViewCellAccessory::None);
    return cell;
  }
  cell->textLabel()->setText(platform::localizedString("ROUTERNEWSETTINGVC_TITLE_WIFI_KEY"));
  // The key is shown as dots: the page never puts a stored key on the screen in the clear.
  const std::string key = getValidAuthKey();
  cell->detailTextLabel()->setText(std::string(key.size(), '*'));
  cell->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
  return cell;
}

void LAN_SecurityMode::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.section == 1) {
    pushToDetailView();
    return;
  }
  routerband::showModifyPromptOnce();
  static const uint64_t types[] = {0, 1, 6};
  type_ = types[ip.row];
  sections_ = type_ == 0 ? 1 : 2;
  table_->reloadData();
  Value& b = band();
  b["f_authentication"] = std::to_string(type_);
  if (type_ == 0) {
    b["changeflag"] = "YES";
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    return;
  }
  pushToDetailView();
}

void LAN_SecurityMode::pushToDetailView() {
  auto nav = navigationController();
  if (!nav) return;
  auto key = std::make_shared<LAN_NetworkKey>();
  key->setRouterPool(pool_, "");
  key->setB5gmode(b5gmode_);
  nav->pushViewController(key, true);
}
