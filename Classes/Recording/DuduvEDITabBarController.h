#pragma once
// The browsing screen of a recording service: the camera picker above three tabs, the timeline,
// the event history and the recording settings. It starts the hub's timeline for the chosen
// camera, hands the recorded range to its pages, restarts them when the camera changes and
// refreshes the shown page. Cloud recording (type 0) and local recording (type 1) alike.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/tessaraTabBarItem.h"
#include "DevPopupListCtrler.h"
#include "EventLogViewController.h"
#include "RecordingSettingTableViewController.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/TabBarController.h"

class TimeLineViewController;
class EventListViewController;

class DuduvEDITabBarController : public platform::ui::TabBarController,
                                 public platform::ui::TabBarControllerDelegate,
                                 public tessaraTabBarItemDelegate,
                                 public RecordingDelegate,
                                 public RecordingSettingViewDelegate,
                                 public EventLogViewDelegate,
                                 public DevPopListCtrlerDelegate {
 public:
  // Page indexes of the layout (index 1, the event list, has no tab).
  static constexpr int64_t kTimeline = 0, kEventList = 1, kEventLog = 2, kSettings = 3;
  static constexpr double kToolbarButtonWidth = 60, kToolbarHeight = 44;

  DuduvEDITabBarController() : TabBarController("DuduvEDITabBarController") {}
  std::string className() const override { return "DuduvEDITabBarController"; }
  // The tab bar of the layout ("DuduvEDITabBarController", "_iPad" on tablets) with its pages made
  // by class name.
  static std::shared_ptr<DuduvEDITabBarController> loadFromLayout();

  void setRecordingType(uint64_t t) { recordingType = t; }
  uint64_t getRecordingType() const { return recordingType; }
  void setIsRecover(bool r) { _bIsRecover = r; }

  // A tab item or toolbar button; none switches to the timeline.
  void onTabBarItemClick(tessaraTabBarItem& item) override;
  void onTabBarItemClickTag(std::optional<int64_t> tag);
  void setSelectedIndex(int64_t index);
  void onClickRefreshButton();
  void onClickBackButton();
  void onClickBuyButton();
  void updateData();
  void deviceButtonClick(platform::ui::Rect listFrame, bool devListTableisShow, bool isSameDevice) override;
  void didSelectEvent(const tsiEventInfo& event) override;
  void didSelectFunction(const std::string& title) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;

  std::shared_ptr<TimeLineViewController> timelineVC() const;
  std::shared_ptr<EventListViewController> eventListVC() const;
  std::shared_ptr<EventLogViewController> eventLogVC() const;
  std::shared_ptr<RecordingSettingTableViewController> settingListVC() const;
  const std::shared_ptr<DevPopupListCtrler>& picker() const { return devListCtrler; }
  const std::shared_ptr<tessaraTabBarItem>& tabBarItemTimeline() const { return _tabBarItemTimeline; }
  const std::shared_ptr<tessaraTabBarItem>& tabBarItemEventLog() const { return _tabBarItemEventLog; }
  const std::shared_ptr<tessaraTabBarItem>& tabBarItemSetting() const { return _tabBarItemSetting; }
  const std::shared_ptr<platform::ui::Toolbar>& tabletToolbar() const { return toolbar_; }
  const platform::ui::BarButtonItemPtr& refreshButton() const { return btn_refresh; }
  bool hasInitTimestamp() const { return _bHasInitTimestamp; }
  bool isRecover() const { return _bIsRecover; }
  // How many times this tab bar asked the hub to start a timeline.
  int timelineStarts() const { return timelineStarts_; }

 private:
  void startTimeline();
  void makeRefreshButton();
  void setTabBarItemAppearence();
  int64_t planType() const;

  uint64_t recordingType = 0;
  bool _bIsRecover = false;
  bool _bHasInitTimestamp = false;
  std::shared_ptr<DevPopupListCtrler> devListCtrler;
  std::shared_ptr<tessaraTabBarItem> _tabBarItemTimeline, _tabBarItemEventLog, _tabBarItemSetting;
  platform::ui::BarButtonItemPtr btn_refresh;
  std::shared_ptr<platform::ui::Toolbar> toolbar_;
  int timelineStarts_ = 0;
};
