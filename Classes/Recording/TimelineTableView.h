#pragma once
// The scrolling strip of the recording timeline: one row per interval, newest at the top, and a
// fixed pointer line at `snappingPointOffset` from the table's top. Scrolling moves time under the
// pointer. The table works out the pointed time, snaps the pointer onto event marks, turns taps on
// marks into scrolls and reports the ends of scrolls to its delegate. Times are seconds since 1970.
//
// The table expects to sit at the top of its superview: the pointer is measured from the table's
// top while row edges are converted into the superview's coordinates.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TimelineTableViewCell.h"
#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"

class TimelineTableView;

// Every report is optional (empty by default); the first argument is always the table.
class TimelineTableViewDelegate {
 public:
  virtual ~TimelineTableViewDelegate() = default;
  virtual void timelineWillBeginScrolling(TimelineTableView&) {}
  // A scroll ended within a quarter row of the top: the first row's end time.
  virtual void timelineDidScrollToTop(TimelineTableView&, double /*shouldReloadDataAfterDate*/) {}
  // A scroll ended within a quarter row of the content's bottom edge: the last row's start time.
  virtual void timelineDidScrollToBottom(TimelineTableView&, double /*shouldReloadDataBeforeDate*/) {}
  // The moment of the mark or recording under the pointer, else the pointed time.
  virtual void timelineDidEndScrolling(TimelineTableView&, double /*param*/) {}
  virtual void timelineDidScrollToUpperThreshold(TimelineTableView&) {}
  virtual void timelineDidScrollToLowerThreshold(TimelineTableView&) {}
  // A scroll started by a tap on a group mark ended.
  virtual void timelineAppendGroupEvent(TimelineTableView&) {}
};

class TimelineTableView : public platform::ui::TableView,
                          public platform::ui::TableViewDataSource,
                          public platform::ui::TableViewDelegate,
                          public TouchDelegateForCell {
 public:
  explicit TimelineTableView(platform::ui::Rect frame = {});
  std::string className() const override { return "TimelineTableView"; }
  // What loading from the layout does: interval type 1, own data source and delegate, a header of
  // the pointer's height, no separators and no scroll indicators.
  void awakeFromLayout();

  // Rows newest first (copied); none drops them. Reloads and re-centres on the pointed time or a
  // mark near it once the reload completes.
  void setTimelineDataSource(const std::optional<platform::Value>& rows, bool animated);
  // Scrolls so that the moment (none: now) lies under the pointer.
  void scrollToDate(std::optional<double> date, bool animated);
  void setIntervalType(uint64_t t) { intervalType_ = t; }
  uint64_t getIntervalType() const { return intervalType_; }
  double getPointedTimeInterval() const { return std::floor(pointedTimeInterval_); }
  void set_pointedTimeInterval(double t) { pointedTimeInterval_ = t; }
  void setInitTimestamp(double t) {
    initTimestamp_ = t;
    pointedTimeInterval_ = t;
  }
  void setCellHeight(double h);
  double cellHeight() const { return cellHeight_; }
  void setSnappingPointOffset(double s) { snappingPointOffset_ = s; }
  void setSnappingPointCenterY() { snappingPointOffset_ = bounds().height() / 2; }
  double snappingPointOffset() const { return snappingPointOffset_; }
  void setUpperThreshold(double f) { upperThreshold_ = f; }
  void setLowerThreshold(double f) { lowerThreshold_ = f; }
  void setDuduvEDIStartTime(double t) { duduvEDIStartTime_ = t; }
  void setDuduvEDIEndTime(double t) { duduvEDIEndTime_ = t; }
  void setTimelineClipPlayable(bool p) { isClipPlayable_ = p; }
  void setDateFormatArray(std::vector<std::string> f) { dateFormatArray_ = std::move(f); }
  void drawFooter(bool draw);
  bool isTimelineScrolling() const { return isTimelineScrolling_; }
  void setIsTimelineScrolling(bool s) { isTimelineScrolling_ = s; }
  void setTimelineDelegate(std::weak_ptr<TimelineTableViewDelegate> d) { timelineDelegate_ = std::move(d); }
  void touchedTheCell(TimelineTableViewCell& cell, uint64_t position, bool isGroupEvent) override;

  // The computations the scroll events run (public for the view and tests).
  void computePointedTime();
  // The time to snap to, or 0.
  double autosnapSectionIfPossible();
  double timeLineEventTime() const { return timeLineEventTime_; }
  const platform::Value& timelineDataSource() const { return rows_; }
  double headerHeight() const;

  // Table data and scroll events.
  using platform::ui::TableView::cellForRowAtIndexPath;
  using platform::ui::TableView::numberOfRowsInSection;
  int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
  std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                     const platform::ui::IndexPath&) override;
  double heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return cellHeight_;
  }
  void scrollViewWillBeginDragging(platform::ui::ScrollView&) override;
  void scrollViewWillEndDragging(platform::ui::ScrollView&, platform::ui::Point velocity,
                                 platform::ui::Point& target) override;
  void scrollViewDidEndDragging(platform::ui::ScrollView&, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView&) override;
  void scrollViewDidEndScrollingAnimation(platform::ui::ScrollView&) override;
  void didMoveToSuperview() override;

 private:
  double span() const;  // D: the time one row stands for
  double rowValue(size_t row, const char* key) const;
  std::shared_ptr<TimelineTableViewCell> timelineCell(size_t row) const;
  double cellTopInSuperview(size_t row) const;
  void rebuildHeader();
  void scrollViewCallback();
  void snapIfPossible();
  void scrollToTime(double t, bool animated);

  uint64_t intervalType_ = 1;
  double snappingPointOffset_ = 0, cellHeight_ = 90, cellGapOffset_ = 45;
  double upperThreshold_ = 0, lowerThreshold_ = 0;
  std::vector<std::string> dateFormatArray_;
  platform::Value rows_ = platform::Value::array();
  double duduvEDIStartTime_ = 0, duduvEDIEndTime_ = 0, initTimestamp_ = 0;
  double pointedTimeInterval_ = 0, timeLineEventTime_ = 0;
  bool isClipPlayable_ = false, shouldScrollViewCallBack_ = false, clickedOnGroup_ = false;
  bool isTimelineScrolling_ = false, footer_ = false;
  std::weak_ptr<TimelineTableViewDelegate> timelineDelegate_;
};
