#pragma once
// The phone router main page: reads the router's data into the hub's pool, shows the traffic
// rates, the Wi-Fi state and the summary rows (clients, e-mail notification, internet, LAN), opens
// each row's page, and holds the Reset / Apply panel and the Reboot button. Changes made on the
// row pages wait in the pool's postCGIDictionary until Apply sends them and restarts the router.
#include <memory>
#include <string>

#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/routerDataPool.h"
#include "Classes/UIKit/ControlPanel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class CloudGateViewController : public platform::ui::ViewController,
                                public ArgumentsPage,
                                public RouterDelegate,
                                public CountdownProgressDelegate,
                                public platform::ui::AlertViewDelegate,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
 public:
  static constexpr int64_t kTagDiscard = 2360;
  static constexpr int64_t kTagDiscardAndReboot = 2362;
  static constexpr int64_t kTagSuspects = 2363;
  static constexpr int64_t kTagSuspectsWithEntries = 2364;
  static constexpr uint64_t kRebootSeconds = 90;
  static constexpr double kBackEnableSeconds = 25;

  CloudGateViewController() : ViewController("CloudGateViewController") {}
  ~CloudGateViewController() override;
  std::string className() const override { return "CloudGateViewController"; }

  // "routerData": the router's dictionary.
  void setPageArguments(const platform::Value& arguments) override;
  const platform::Value& pageArguments() const override { return arguments_; }
  const platform::Value& routerData() const { return router_; }

  // 256 (a read); 260 while an apply waits for the router: it did not take the changes.
  void onRouterDidReceiveData(const RouterResponseData& data) override;
  bool isApplying() const { return applying_; }
  void didCountdownProgressFinished() override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // Actions of the page's controls.
  void onClickRebootButton();
  void getDownload();
  void onBack();
  void onPanelButton(const std::string& title);

  const std::shared_ptr<routerDataPool>& pool() const { return pool_; }
  int64_t connectionType() const { return connType_; }
  unsigned wifiMask() const { return wifiMask_; }
  // The detail texts of the rows as they show now (tests and the run's lines).
  std::string rowTitle(int64_t row) const;
  std::string rowDetail(int64_t row) const;
  int64_t rowCount() const;
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  const std::shared_ptr<platform::ui::Button>& rebootButton() const { return reboot_; }
  const std::shared_ptr<platform::ui::Button>& ratesButton() const { return rates_; }
  const platform::ui::BarButtonItemPtr& backButton() const { return back_; }
  const std::shared_ptr<ControlPanel>& panel() const { return panel_; }
  const std::shared_ptr<platform::ui::ImageView>& wifiImage() const { return wifiImage_; }
  std::string uploadText() const;
  std::string downloadText() const;
  unsigned supportedInterfaceOrientations() const override {
    return platform::ui::MaskPortrait | platform::ui::MaskPortraitUpsideDown;
  }
  bool shouldAutorotate() const override { return false; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return rowCount(); }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;
  double heightForFooterInSection(platform::ui::TableView&, int64_t) override { return 0.01; }
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView&, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override;

 private:
  enum class Row { Clients, Email, Internet, Lan };
  Row rowKind(int64_t row) const;
  bool hasFeature(const std::string& name) const;
  void fetch();
  void onJumpToList(const platform::Notification& n);
  void onReconnect(const platform::Notification& n);
  void applyAndReboot();
  void askYesNo(const std::string& titleKey);
  void setBackEnabled(bool on);
  void showRates();
  void restoreFromCopies();
  bool hasWaitingEntries() const;
  void openRow(int64_t row);

  platform::Value arguments_ = platform::Value::object();
  platform::Value router_ = platform::Value::object();
  std::string number_;
  platform::Value features_ = platform::Value::array();
  std::shared_ptr<routerDataPool> pool_;
  int64_t connType_ = 0;
  // Taken from a full read only: a rate refresh answers with the same pool, edits included.
  platform::Value restoreNoti_, restoreNet_, restoreLan_, restoreLan5g_;
  unsigned wifiMask_ = 0;
  bool backPressed_ = false;
  bool applying_ = false;
  uint64_t backTimer_ = 0;
  std::shared_ptr<platform::ui::Label> upload_, uploadUnit_, download_, downloadUnit_;
  std::shared_ptr<platform::ui::ImageView> wifiImage_;
  std::shared_ptr<platform::ui::View> routerImage_;
  std::shared_ptr<platform::ui::Button> rates_, reboot_;
  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<ControlPanel> panel_;
  platform::ui::BarButtonItemPtr back_, menu_;
};
