#pragma once
// The phone's router client list: the pool's clients in three sections (connected, suspect,
// blocked) by the group the router read, each with a picture of its pending choice ("new_block").
// It works on the pool itself, so a choice made on a client's page shows as soon as the list is
// back; a pull reads the router's client lists again into the same pool.
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/routerDataPool.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class ClientTableViewController : public platform::ui::ViewController,
                                  public ArgumentsPage,
                                  public RouterPoolPage,
                                  public RouterDelegate,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate {
 public:
  static constexpr int64_t kTagNotice = 2305;
  static constexpr int64_t kHintTag = 9999;

  ClientTableViewController() : ViewController("ClientTableViewController") {}
  std::string className() const override { return "ClientTableViewController"; }

  // "korvono", "bNeedUpdate".
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  void setRouterPool(std::shared_ptr<routerDataPool> pool, const std::string& tessaraNo) override;
  void onRouterDidReceiveData(const RouterResponseData& data) override;

  // Section 0 group 1, section 1 group 4, any other section groups 2 and 3.
  static bool validateGroup(int64_t group, int64_t section);
  // The n-th client of the section's groups in the pool's order; none past the end.
  const platform::Value* clientAt(int64_t section, int64_t row) const;
  int64_t clientCount(int64_t section) const;
  // The picture name of a client row.
  static std::string iconName(const platform::Value& client, int64_t section);
  void reloadTableViewDataSource();
  bool isReloading() const { return reloading_; }

  const std::shared_ptr<routerDataPool>& pool() const { return pool_; }
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  const std::shared_ptr<platform::ui::RefreshControl>& refreshHeader() const { return refresh_; }
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }
  bool shouldAutorotate() const override { return false; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return 60; }
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  void endRefresh();
  platform::Value arguments_ = platform::Value::object();
  std::string number_;
  bool needUpdate_ = false;
  bool reloading_ = false;
  std::shared_ptr<routerDataPool> pool_;
  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::RefreshControl> refresh_;
};
