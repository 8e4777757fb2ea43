#pragma once
// The phone page of one router client: its name, IP and MAC addresses, the names it looked up
// through the router (the router's visit log), and Block/Unblock, which records the choice in the
// pool's client and files both blocking lists for the next apply. The phone's own interface gets
// no button, so the phone can never lock itself out.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/routerDataPool.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class VisitedHistory : public platform::ui::ViewController,
                       public RouterDelegate,
                       public platform::ui::TableViewDataSource,
                       public platform::ui::TableViewDelegate {
 public:
  // A failed visit-log read closes the page this long after the hub's answer.
  static constexpr double kPopDelaySeconds = 2;

  VisitedHistory() : ViewController("VisitedHistory") {}
  std::string className() const override { return "VisitedHistory"; }

  void setDeviceMAC(std::string mac) { deviceMAC_ = std::move(mac); }
  void setDname(std::string name) { dname_ = std::move(name); }
  void setIpaddr(std::string ip) { ipaddr_ = std::move(ip); }
  void setKorvono(std::string no) { korvono_ = std::move(no); }
  void setBBlock(bool on) { bBlock_ = on; }
  // The pool whose client array ("dhcpDictionary") the choice is recorded in.
  void setRouterPool(std::shared_ptr<routerDataPool> pool) { pool_ = std::move(pool); }
  // The phone's interfaces in place of the hub's (pictures drawn without a hub).
  void setNetworkInterfaces(platform::Value list) { interfaces_ = std::move(list); }

  void onRouterDidReceiveData(const RouterResponseData& data) override;
  void onClickBlockButton();
  void getLogDnsQuery();
  // The phone's own interface has this client's IP and MAC addresses.
  bool isDeviceMyself() const;

  const platform::Value& records() const { return records_; }
  const platform::Value& configMacFilter() const { return configMacFilter_; }
  const platform::Value& configAclFilter() const { return configAclFilter_; }
  const std::shared_ptr<platform::ui::Button>& blockButton() const { return block_; }
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskPortrait; }
  bool shouldAutorotate() const override { return false; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t section) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  void pop();
  std::string deviceMAC_, dname_, ipaddr_, korvono_;
  bool bBlock_ = false;
  std::optional<platform::Value> interfaces_;
  std::shared_ptr<routerDataPool> pool_;
  platform::Value records_ = platform::Value::array();
  platform::Value configMacFilter_ = platform::Value::object();
  platform::Value configAclFilter_ = platform::Value::object();
  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::View> blockFooter_;
  std::shared_ptr<platform::ui::Button> block_;
};

// The visit records of a client in a visit log (keyed by MAC address, in the router's letter case);
// none when the log has no entry for it.
const platform::Value* visitRecordsFor(const platform::Value& log, const std::string& mac);
