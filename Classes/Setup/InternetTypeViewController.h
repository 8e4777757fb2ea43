#pragma once
// How a device found on the local network reaches the internet, chosen after its internet check
// failed: DHCP or static addresses (entered on an input form, checked before they are taken). Next
// writes the choice to the device, checks the internet again and, on success, opens the device's
// wireless settings page. Main thread only; the device through the hub.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/Setup/WCPDeviceBaseViewController.h"
#include "libs/TessaraServiceIntegrator/tsiWCPRecords.h"
#include "platform/ui/TableView.h"

class InternetTypeViewController : public WCPDeviceBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public WCPDelegate {
 public:
  static constexpr const char* kLayoutName = "InternetTypeViewController";
  static constexpr int64_t kTagError = 2305;

  InternetTypeViewController(std::string nibName, const DeviceWCPInfo& info,
                             std::shared_ptr<tsiDeviceNetInfo> networkInfo);
  static std::shared_ptr<InternetTypeViewController> initWithNibName(const std::string& nibName,
                                                                     const DeviceWCPInfo& info,
                                                                     std::shared_ptr<tsiDeviceNetInfo> networkInfo);
  std::string className() const override { return "InternetTypeViewController"; }
  static void registerLayouts();

  uint64_t internetType() const { return internetType_; }
  const std::shared_ptr<tsiDeviceNetInfo>& deviceNetworkInfo() const { return deviceNetworkInfo_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  // The text of a row as shown ("✓ DHCP", "\u2001Static IP address").
  std::string rowText(int64_t row) const;

  void loadView() override;
  void viewDidLoad() override;
  unsigned supportedInterfaceOrientations() const override;

  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 2; }
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView& tv,
                                                                     const platform::ui::IndexPath& ip) override;
  double heightForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  double heightForFooterInSection(platform::ui::TableView& tv, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView& tv, int64_t) override;
  std::shared_ptr<platform::ui::View> viewForFooterInSection(platform::ui::TableView& tv, int64_t) override;
  void didSelectRowAtIndexPath(platform::ui::TableView& tv, const platform::ui::IndexPath& ip) override;

  void onClickNextButton();
  void onClickBackButton();
  void onWCPDidReceiveData(const WCPResponseData& data) override;

 private:
  std::shared_ptr<InternetTypeViewController> self();
  void openStaticForm();

  std::shared_ptr<tsiDeviceNetInfo> deviceNetworkInfo_;
  uint64_t internetType_ = 0;
  std::shared_ptr<platform::ui::TableView> tableView_;
};
