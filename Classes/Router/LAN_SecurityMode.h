#pragma once
// The phone page that chooses the security mode of one Wi-Fi band (none, WEP, WPA) and opens the
// key page. It works on the band dictionary of the router's pool in place.
#include <memory>
#include <string>

#include "RouterWifiPage.h"

class LAN_SecurityMode : public RouterWifiPage {
 public:
  LAN_SecurityMode() : RouterWifiPage("LAN_SecurityMode", "security-table") {}
  std::string className() const override { return "LAN_SecurityMode"; }

  // NO: the 2.4 GHz band, YES: the 5 GHz band.
  void setB5gmode(bool on) { b5gmode_ = on; }
  uint64_t securityType() const { return type_; }
  // The detail of the key row: the stored key when it fits the type, else "".
  std::string getValidAuthKey() const;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return sections_; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override { return section == 0 ? 3 : 1; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  platform::Value& band() const { return RouterWifiPage::band(b5gmode_); }
  void pushToDetailView();

  bool b5gmode_ = false;
  uint64_t type_ = 0;
  int64_t sections_ = 1;
};
