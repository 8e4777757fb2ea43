#pragma once
// The phone page that chooses the security mode of one Wi-Fi band (none, WEP, WPA) and opens the
// key page. It works on the band dictionary of the router's pool in place.
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/routerDataPool.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class LAN_SecurityMode : public platform::ui::ViewController,
                         public RouterPoolPage,
                         public platform::ui::TableViewDataSource,
                         public platform::ui::TableViewDelegate {
 public:
  LAN_SecurityMode() : ViewController("LAN_SecurityMode") {}
  std::string className() const override { return "LAN_SecurityMode"; }

  void setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string&) override { pool_ = std::move(pool); }
  // NO: the 2.4 GHz band, YES: the 5 GHz band.
  void setB5gmode(bool on) { b5gmode_ = on; }
  uint64_t securityType() const { return type_; }
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  // The detail of the key row: the stored key when it fits the type, else "".
  std::string getValidAuthKey() const;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return sections_; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override { return section == 0 ? 3 : 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  platform::Value& band() const;
  void pushToDetailView();

  std::shared_ptr<routerDataPool> pool_;
  bool b5gmode_ = false;
  uint64_t type_ = 0;
  int64_t sections_ = 1;
  std::shared_ptr<platform::ui::TableView> table_;
};
