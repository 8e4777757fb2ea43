#pragma once
// What the phone Wi-Fi pages of a router (LANInfo, LAN_SecurityMode, LAN_NetworkKey) share as pages:
// one grouped table on the light grey ground, the band dictionaries of the router's pool that they
// edit in place, the router pages' back button, and the security modes a band is offered.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/routerDataPool.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class RouterWifiPage : public platform::ui::ViewController,
                       public RouterPoolPage,
                       public platform::ui::TableViewDataSource,
                       public platform::ui::TableViewDelegate {
 public:
  void setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) override;
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  void loadView() override;

  // The security modes in the order of their rows: none, WEP, WPA. The WPA row stands for the
  // router's whole WPA family and is written as its mixed mode 6.
  static std::string securityModeLabel(int64_t row);
  static uint64_t securityModeType(int64_t row);
  // The row of a band's type: 0 none, 1 WEP, and the WPA row for any other.
  static int64_t securityModeRow(uint64_t type);

 protected:
  RouterWifiPage(std::string nibName, std::string tableTestId);
  // The band's dictionary in the pool (without a pool, an empty one).
  platform::Value& band(bool fiveGHz) const;
  // The router pages' back button in place of the bar's own.
  void showBackButton();
  // The table asks the page for its rows.
  void serveTable();
  // Opens the band's next page (the mode page, the key page) over this one, on the same pool.
  template <class Page>
  void pushBandPage(bool fiveGHz) {
    auto nav = navigationController();
    if (!nav) return;
    auto page = std::make_shared<Page>();
    page->setRouterPool(pool_, "");
    page->setB5gmode(fiveGHz);
    nav->pushViewController(page, true);
  }

  std::shared_ptr<routerDataPool> pool_;
  std::shared_ptr<platform::ui::TableView> table_;

 private:
  std::string tableTestId_;
};
