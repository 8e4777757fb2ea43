#pragma once
// What the tablet router pages share: the look of their rows (white cells padded 50 points, dark
// grey details, underlined section headers, the router's switch tint), and the page bar's pages
// that read the router (the status page, code 10, and the settings page, code 12).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/routerDataPool.h"
#include "Classes/UIKit/RebootFormVC.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace routertablet {

// A white cell padded 50 points on each side; a detail text, where the style has one, in dark grey.
std::shared_ptr<platform::ui::TableViewCell> paddedCell(platform::ui::TableViewCellStyle style,
                                                        const std::string& reuse);
// A section header as wide as the table, its title underlined.
std::shared_ptr<platform::ui::View> underlinedHeader(platform::ui::TableView& tv, const std::string& title);
double underlinedHeaderHeight();
// A switch in the router pages' tint.
std::shared_ptr<platform::ui::Switch> tintedSwitch(bool on);

}  // namespace routertablet

// A page of the router's page bar that shows what it reads from the router. Its arguments carry the
// router's dictionary ("InfoDict"); it reads only a router whose "app" list names this application
// (any other gets a hint in the table's place), asks the hub for its groups and then each band the
// router has, and waits kLoadTimeoutSeconds at most for the answer. The page bar's segments stay
// off while it reads.
class RouterBarPage : public RebootFormVC,
                      public ArgumentsPage,
                      public PageBarClient,
                      public RouterDelegate,
                      public CountdownProgressDelegate,
                      public platform::ui::TableViewDataSource,
                      public platform::ui::TableViewDelegate {
 public:
  static constexpr int64_t kTagEventAlert = 2306;
  static constexpr int64_t kTagReboot = 2310;
  static constexpr double kLoadTimeoutSeconds = 100;
  static constexpr double kRetryDelaySeconds = 2;

  ~RouterBarPage() override;

  const platform::Value& pageArguments() const override { return arguments_; }
  void setPageCTLDelegate(std::weak_ptr<PageCTLDelegate> delegate) override { pageCTL_ = std::move(delegate); }

  const std::string& tessaraNo() const { return number_; }
  const std::vector<int64_t>& requestList() const { return requests_; }
  bool isLoadTimerRunning() const { return loadTimer_ != nullptr; }
  const std::shared_ptr<platform::ui::TableView>& table() const { return table_; }
  unsigned supportedInterfaceOrientations() const override { return platform::ui::MaskLandscape; }

  // Whether the router's "device_feature" list names the feature (letter case ignored).
  static bool deviceHasFeature(const platform::Value& device, const char* name);
  // Whether the router's "app" list names this application: only then are its settings read.
  static bool isOurDevice(const platform::Value& device);

 protected:
  RouterBarPage(std::string nibName, int64_t pageCode);

  // Keeps the arguments, the router's dictionary, its number and its bands; the reads are the
  // groups given, then 258 for a 2.4 GHz band and 259 for a 5 GHz one.
  void takeArguments(const platform::Value& arguments, std::vector<int64_t> groupReads);
  // The router's name, else its model, else its number.
  std::string routerTitle() const;
  bool isOurs() const;
  void setToolbar(bool enable);
  void stopLoadTimer();
  // The hint that the router belongs to another application, put over the page once.
  void showNotOursHint(const std::string& testId);
  // Asks the hub for every read of the request list, the page as the router's delegate.
  void requestConfiguration();
  // A new read: the hub's road to the router closes first, and the load time-out starts.
  void readRouter();
  // The load time-out ran out; its timer is gone already.
  virtual void onLoadTimeout() = 0;

  platform::Value arguments_ = platform::Value::object();
  platform::Value router_ = platform::Value::object();
  std::string number_;
  bool has24_ = false, has5_ = false;
  std::vector<int64_t> requests_;
  std::shared_ptr<platform::Timer> loadTimer_;
  std::weak_ptr<PageCTLDelegate> pageCTL_;
  std::shared_ptr<platform::ui::TableView> table_;
  std::shared_ptr<platform::ui::Label> hint_;

 private:
  int64_t pageCode_;
};
