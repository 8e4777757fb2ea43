#pragma once
// The event history of a recording camera, day by day: one section per day headed by its date,
// newest day first, a "more" row at the end that loads the day before, and a search strip whose
// day opens a modal results page of the same class. An event chosen goes to the page's delegate
// (the recording tab bar opens the timeline at that moment); the log plays nothing itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/UIKit/PaddingTableViewCell.h"
#include "Classes/UIKit/tessaraDatePicker.h"
#include "RefreshTableViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// The "more" and "no_data" rows: a title and an arrow; without the arrow the title may take the
// whole row.
class EventLogTableViewCell : public PaddingTableViewCell {
 public:
  static constexpr float kLowPriority = 250, kHighPriority = 750;
  explicit EventLogTableViewCell(std::string reuseIdentifier = "DefaultCell");
  std::string className() const override { return "EventLogTableViewCell"; }
  static void registerLayouts();
  // The first object of the layout "EventLogTableViewCell".
  static std::shared_ptr<EventLogTableViewCell> loadFromLayout();

  void setArrowImgHidden(bool hidden);
  void layoutSubviews() override;

  std::shared_ptr<platform::ui::Label> lbTitle;
  std::shared_ptr<platform::ui::ImageView> arrowImg;
  // Priorities of the title's trailing constraint to the arrow and to the cell's edge.
  float lbTitleToImg = kHighPriority, lbTitleToSuperView = kLowPriority;
};

class EventLogTableViewDelegate {
 public:
  virtual ~EventLogTableViewDelegate() = default;
  virtual void didSelectEvent(const tsiEventInfo& event) = 0;
};

// The tab bar hears the chosen event.
class EventLogViewDelegate {
 public:
  virtual ~EventLogViewDelegate() = default;
  virtual void didSelectEvent(const tsiEventInfo& event) = 0;
};

class EventLogTableViewController : public RefreshTableViewController, public RecordingDelegate {
 public:
  static constexpr double kRowHeight = 64, kHeaderHeight = 25, kTabletPadding = 192;
  static constexpr double kMoreDelay = 0.1;
  static constexpr int64_t kNotFound = INT64_MAX;

  EventLogTableViewController() = default;
  std::string className() const override { return "EventLogTableViewController"; }

  void viewDidLoad() override;

  // Asks the hub for the day of the moment (seconds); the answer replaces a listed day (refresh)
  // or is appended.
  void setCurrentTessaraNo(const std::string& no, double timestamp, int64_t planType, bool isRefresh);
  void clearEventLogData();
  static double parseDateFormate(double seconds);
  int64_t isFindInDataArray(const RecordingHistoryDay& day) const;
  bool isLastCell(const platform::ui::IndexPath& ip) const;
  void setErrorView(bool show);
  void refreshNextPage() override;
  void delayUpdate();

  void onRecordingDidReceiveData(const RecordingResponseData& data) override;

  int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return kRowHeight;
  }
  double heightForHeaderInSection(platform::ui::TableView&, int64_t) override { return kHeaderHeight; }
  std::shared_ptr<platform::ui::View> viewForHeaderInSection(platform::ui::TableView&, int64_t section) override;
  std::optional<platform::ui::IndexPath> willSelectRowAtIndexPath(platform::ui::TableView&,
                                                                  const platform::ui::IndexPath&) override;
  void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

  std::vector<RecordingHistoryDay> arData;
  bool isFooterShow = false;
  int64_t rowCount = 0;
  bool isRefresh = false;
  bool isShowLoadMore = false;
  int64_t pageType = 0;
  double btnHeight = 35;
  uint64_t recordingType = 0;
  int64_t planType = 0;
  std::weak_ptr<EventLogTableViewDelegate> delegate;
  std::string currentTessaraNo;
  const std::shared_ptr<platform::ui::Label>& lbError() const { return lbError_; }

 protected:
  // The page's request to the hub (a test sees what it asked through it).
  virtual void requestHistory(const std::string& no, double dayStart, int64_t planType);

 private:
  int64_t eventCount(int64_t section) const;
  void placeFooter();
  std::shared_ptr<platform::ui::Label> lbError_;
};

class EventLogViewController : public platform::ui::ViewController,
                               public EventLogTableViewDelegate,
                               public tessaraDatePickerDelegate {
 public:
  static constexpr int64_t kTabPage = 0, kResultsPage = 1;
  EventLogViewController() : ViewController("EventLogViewController") {}
  std::string className() const override { return "EventLogViewController"; }
  static void registerLayouts();

  void setIsFirstQueryData(bool first) { bIsFirstQueryData = first; }
  void setDelegate(std::weak_ptr<EventLogViewDelegate> d) { delegate = std::move(d); }
  void setPageType(int64_t t) { pageType = t; }
  void setSelectedDeviceObject(std::shared_ptr<DeviceObject> d) { selectedDeviceObject = std::move(d); }
  void setBtnHeight(double h) { btnHeight = h; }
  void setSelectedTimestamp(double t) { selectedTimestamp = t; }
  void setPlanType(int64_t p) { planType = p; }
  void setRecordingType(uint64_t t) { recordingType = t; }
  void setDatePickerMaximumDate(std::optional<double> maximum, std::optional<double> minimum) {
    maximumDate = maximum;
    minimumDate = minimum;
  }
  // The page shows no loading indicator of its own.
  void setLoadingIndicatorAnimated(bool) {}

  void queryEventLogDataIsRefresh(bool refresh);
  void refreshClicked();
  void searchClicked();
  void dateDoneClick(double dayStart) override;
  void clickCancel();
  void didSelectEvent(const tsiEventInfo& event) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  const std::shared_ptr<EventLogTableViewController>& eventLogTableVC() const { return eventLogTableVC_; }
  const std::shared_ptr<platform::ui::View>& searchStrip() const { return searchStrip_; }
  const std::shared_ptr<tessaraDatePicker>& datePicker() const { return datePicker_; }
  // The results page presented last from this tab page.
  std::shared_ptr<EventLogViewController> resultsPage() const { return resultsPage_.lock(); }
  int64_t getPageType() const { return pageType; }
  double getSelectedTimestamp() const { return selectedTimestamp; }
  int64_t getPlanType() const { return planType; }
  bool isFirstQueryData() const { return bIsFirstQueryData; }
  std::shared_ptr<EventLogViewDelegate> getDelegate() const { return delegate.lock(); }

 private:
  std::shared_ptr<EventLogTableViewController> eventLogTableVC_;
  bool bIsFirstQueryData = false;
  // The tab bar owns this page: it is held weakly so that a closed tab bar goes.
  std::weak_ptr<EventLogViewDelegate> delegate;
  std::optional<double> maximumDate, minimumDate;
  int64_t pageType = kTabPage;
  std::shared_ptr<DeviceObject> selectedDeviceObject;
  double btnHeight = 35;
  double selectedTimestamp = 0;
  int64_t planType = 0;
  uint64_t recordingType = 0;
  std::shared_ptr<platform::ui::View> searchStrip_;
  std::shared_ptr<tessaraDatePicker> datePicker_;
  std::weak_ptr<EventLogViewController> resultsPage_;
};
