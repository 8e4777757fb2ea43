#pragma once
// The phone's remote web access pages of a router: InternetView shows the router's internet
// address and switches access to its web interface from the internet; Internet_Port picks the
// port from the four the router offers. Both edit the pool's netDictionary in place; InternetView
// files the change as the settings form "net" when the user leaves it, unless state and port
// ended where they started.
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/routerDataPool.h"
#include "RouterSettingDetailPages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"

// A table page of the phone router pages: portrait only, grouped table, rows of 44 points.
class RouterPhoneTablePage : public RouterTablePage {
 public:
  using RouterTablePage::RouterTablePage;
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }
  bool shouldAutorotate() const override { return false; }
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 44; }

 protected:
  // Whether the page left its navigation stack (Back), not merely went under a pushed page.
  bool leftTheStack() const;
  void popSelf();
  // The styled back item, which pops the page.
  void useStyledBack();
};

class InternetView : public RouterPhoneTablePage, public RouterPoolPage {
 public:
  InternetView() : RouterPhoneTablePage("InternetView") {}
  std::string className() const override { return "InternetView"; }
  void setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void onClickedSwitch();

  const std::shared_ptr<platform::ui::Switch>& accessSwitch() const { return switch_; }
  const std::shared_ptr<platform::ui::Label>& addressLabel() const { return address_; }
  std::string addressText() const;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t section) override { return section ? 44 : 1; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  platform::Value& net() const;
  bool accessOn() const;
  std::shared_ptr<routerDataPool> pool_;
  int64_t openingPort_ = 0;
  bool openingState_ = false;
  std::shared_ptr<platform::ui::Switch> switch_;
  std::shared_ptr<platform::ui::Label> address_;
};

class Internet_Port : public RouterPhoneTablePage {
 public:
  Internet_Port() : RouterPhoneTablePage("Internet_Port") {}
  std::string className() const override { return "Internet_Port"; }
  void setRouterPool(std::shared_ptr<routerDataPool> pool) { pool_ = std::move(pool); }
  void viewDidLoad() override;
  void cancelClicked();
  void doneClicked();
  const platform::ui::BarButtonItemPtr& doneButton() const { return done_; }
  const std::string& chosenPort() const { return chosen_; }
  static const std::vector<std::string>& ports();

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
    return static_cast<int64_t>(ports().size());
  }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  platform::Value& net() const;
  std::shared_ptr<routerDataPool> pool_;
  std::string chosen_;
  platform::ui::BarButtonItemPtr done_;
};
