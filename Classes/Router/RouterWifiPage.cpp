/*
 * Base of the phone Wi-Fi pages: it builds their grouped table, maps security mode rows to the
 * router's types and back, and hands out the pool's band dictionaries by reference, so that an
 * edit lands in the shared pool. A derived page sets the pool first, and calls serveTable only
 * after loadView has made the table.
 */
#include "RouterWifiPage.h"

#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "RouterBand.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"

using platform::Value;
using namespace platform::ui;

RouterWifiPage::RouterWifiPage(std::string nibName, std::string tableTestId)
    : ViewController(std::move(nibName)), tableTestId_(std::move(tableTestId)) {}

void RouterWifiPage::setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string&) {
  pool_ = std::move(pool);
}

std::string RouterWifiPage::securityModeLabel(int64_t row) {
  static const char* const labels[] = {"STATUS_DISABLE", "ROUTERNEWSETTINGVC_SECURITY_MODE_WEP",
                                       "ROUTERNEWSETTINGVC_SECURITY_MODE_WPA"};
  // A row outside 0 to 2 falls back to row 0, here and in securityModeType, so label and type stay
  // in step.
  return platform::localizedString(labels[row < 0 || row > 2 ? 0 : row]);
}

uint64_t RouterWifiPage::securityModeType(int64_t row) {
  static const uint64_t types[] = {0, 1, 6};
  return types[row < 0 || row > 2 ? 0 : row];
}

// Not an exact inverse of securityModeType: type 3 gives row 2, and row 2 gives type 6.
int64_t RouterWifiPage::securityModeRow(uint64_t type) {
  return type == 0 ? 0 : type == 1 ? 1 : 2;
}

Value& RouterWifiPage::band(bool fiveGHz) const {
  static Value none;
  if (!pool_) return none = Value::object();
  return routerband::band(*pool_, fiveGHz);
}

void RouterWifiPage::loadView() {
  const Rect b = Application::shared().screenBounds();
  auto root = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
  root->setBackgroundColor(Color::rgba(0.94, 0.94, 0.96, 1));
  root->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_ = std::make_shared<TableView>(Rect{0, 0, b.width(), b.height()}, TableViewStyle::Grouped);
  table_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  table_->setTestId(tableTestId_);
  root->addSubview(table_);
  setView(root);
}

void RouterWifiPage::showBackButton() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  navigationItem().setHidesBackButton(true);
  navigationItem().setLeftBarButtonItem(
      UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(this, [weak](Control&) {
        auto s = weak.lock();
        if (auto nav = s ? s->navigationController() : nullptr) nav->popViewControllerAnimated(true);
      }));
}

void RouterWifiPage::serveTable() {
  auto self = std::static_pointer_cast<RouterWifiPage>(shared_from_this());
  table_->setDataSource(self);
  table_->setDelegate(self);
}
