#pragma once
// The tablet page of one router client, opened by the status page once the visit log came: the
// client's name and addresses, Block/Unblock (the tablet group rule, handed back to the status
// page, which files nothing until Apply), and the client's visit history. The tablet itself gets
// no Block row. Refresh reads the log again under an overlay that a 10 s timer also hides.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class RouterDeviceVC : public platform::ui::ViewController,
                       public RouterDelegate,
                       public platform::ui::TableViewDataSource,
                       public platform::ui::TableViewDelegate {
 public:
  static constexpr double kRefreshTimeoutSeconds = 10;
  using GroupChoice = std::function<void(int64_t newGroup)>;

  RouterDeviceVC() : ViewController("RouterDeviceVC_iPad") {}
  ~RouterDeviceVC() override;
  std::string className() const override { return "RouterDeviceVC"; }

  // The status page's client, the visit log it got, the router's number and where the choice goes.
  void setClient(platform::Value client, platform::Value visitLog, std::string tessaraNo, GroupChoice choice);
  // The tablet's interfaces in place of the hub's (pictures drawn without a hub).
  void setNetworkInterfaces(platform::Value list) { interfaces_ = std::move(list); }

  void onRouterDidReceiveData(const RouterResponseData& data) override;
  void refreshButtonClick();
  void onBlockRow();
  bool isDeviceMyself() const;
  // The client's visit records now shown.
  platform::Value records() const;
  const platform::Value& client() const { return client_; }
  bool isOverlayShown() const { return overlay_ && !overlay_->isHidden(); }
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskLandscape; }

  void loadView() override;
  void viewDidLoad() override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 3; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  void hideOverlay();
  platform::Value client_ = platform::Value::object();
  platform::Value log_ = platform::Value::object();
  std::string number_;
  GroupChoice choice_;
  std::optional<platform::Value> interfaces_;
  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::View> overlay_;
  std::shared_ptr<platform::Timer> refreshTimer_;
};
