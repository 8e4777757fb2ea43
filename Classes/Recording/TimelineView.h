#pragma once
// The timeline panel: the timeline table with its pointer mark, the preview of the pointed moment
// with a play icon over it, two labels with the pointed date and time, the four interval buttons
// (date, hour, three minutes, second) and a loading indicator. It forwards the table's reports to
// the timeline page and, whenever scrolling stops, shows the pointed time and asks the hub for the
// preview picture of it. A tap on the preview asks the page to play from that moment.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/AsyncImageView.h"
#include "TimelineTableView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The page's side: every report optional; the first argument of the table's reports is the table.
class TimelineViewDelegate {
 public:
  virtual ~TimelineViewDelegate() = default;
  virtual void timelineWillBeginScrolling(TimelineTableView&) {}
  virtual void timelineDidScrollToUpperThreshold(TimelineTableView&) {}
  virtual void timelineDidScrollToLowerThreshold(TimelineTableView&) {}
  virtual void timelineDidScrollToTop(TimelineTableView&, double /*date*/) {}
  virtual void timelineDidScrollToBottom(TimelineTableView&, double /*date*/) {}
  virtual void timelineDidEndScrolling(TimelineTableView&, double /*param*/) {}
  // A tap on the preview: the moment to play and where the player may go (view coordinates).
  virtual void storyboardImgTapped(double /*moment*/, platform::ui::Rect /*liveViewFrame*/) {}
  virtual void timelineDidSelectIntervalType(uint64_t /*type*/) {}
};

class TimelineView : public platform::ui::View,
                     public TimelineTableViewDelegate,
                     public RecordingDelegate,
                     public AsyncImageViewDelegate {
 public:
  // Loads the layout ("TimelineView", tablets "TimelineView_iPad") at the frame.
  static std::shared_ptr<TimelineView> initWithFrame(platform::ui::Rect frame, double initTimestamp);
  static void registerLayouts();
  TimelineView();
  std::string className() const override { return "TimelineView"; }

  // Forwarded to the table.
  void setTimelineDataSource(const std::optional<platform::Value>& rows, bool animated) {
    _timeline->setTimelineDataSource(rows, animated);
  }
  void setUpperThreshold(double f) { _timeline->setUpperThreshold(f); }
  void setLowerThreshold(double f) { _timeline->setLowerThreshold(f); }
  void setDateFormatArray(std::vector<std::string> f) { _timeline->setDateFormatArray(std::move(f)); }
  void setCellHeight(double h) { _timeline->setCellHeight(h); }
  void setDuduvEDIStartTime(double t) { _timeline->setDuduvEDIStartTime(t); }
  void setDuduvEDIEndTime(double t) { _timeline->setDuduvEDIEndTime(t); }
  void drawFooter(bool d) { _timeline->drawFooter(d); }
  double getPointedTimeInterval() const { return _timeline->getPointedTimeInterval(); }
  uint64_t getIntervalType() const { return _timeline->getIntervalType(); }
  bool getIsTimelineScrolling() const { return _timeline->isTimelineScrolling(); }

  void setCurrentTimestamp(double t) { _timeline->set_pointedTimeInterval(t); }
  void setInitTimestamp(double t);
  void scrollToDate(std::optional<double> date) { _timeline->scrollToDate(date, true); }
  void setIntervalType(uint64_t type);
  void setTimelineClipPlayable(bool playable, int64_t planType);
  void setSelectedDeviceNo(std::string no) { _selectedDeviceNo = std::move(no); }
  void setRecordingType(uint64_t t) { recordingType = t; }
  void setLoadingIndicatorAnimated(bool animated);
  void loadPreviewImgAndDateText(double moment);
  void setTimeIntervalButtonWithTag(int64_t tag);
  void btnTimeIntervalClick(platform::ui::Button& button);
  void storyboardImgTapped();
  void setTimelineDelegate(std::weak_ptr<TimelineViewDelegate> d) { timelineDelegate_ = std::move(d); }

  // Table reports.
  void timelineWillBeginScrolling(TimelineTableView&) override;
  void timelineDidScrollToTop(TimelineTableView&, double date) override;
  void timelineDidScrollToBottom(TimelineTableView&, double date) override;
  void timelineDidEndScrolling(TimelineTableView&, double param) override;
  void timelineDidScrollToUpperThreshold(TimelineTableView&) override;
  void timelineDidScrollToLowerThreshold(TimelineTableView&) override;
  void timelineAppendGroupEvent(TimelineTableView&) override;
  // The hub's preview address (260).
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  void didLoadAsyncImageView(AsyncImageView& view, bool success) override;

  void layoutSubviews() override;
  // Galleries: the preview of a moment as it looks once its picture loaded, without a network.
  void showPreviewForGallery(double moment, std::shared_ptr<platform::ui::Image> picture);
  double eventTimestamp() const { return _eventTimestamp; }
  bool isLoadingPreviewImg() const { return _IsLoadingPreviewImg; }

  // Layout outlets.
  std::shared_ptr<TimelineTableView> _timeline;
  std::shared_ptr<platform::ui::View> _tableHolder;  // the table's superview: the table sits at its top
  std::shared_ptr<platform::ui::ImageView> _snappingPoint, _timelineView, _timelineViewBG;
  std::shared_ptr<AsyncImageView> asyncImageView, _timelineSnapshot;
  std::shared_ptr<platform::ui::View> _liveViewBG;
  std::shared_ptr<platform::ui::Label> _lblPointedTime, _lblLiveViewTime;
  // The strip under the moment shown at the snapshot's foot (tablet): white text straight over a
  // camera's picture is unreadable on bright scenes.
  std::shared_ptr<platform::ui::View> _liveViewTimeBand;
  std::shared_ptr<platform::ui::Button> _btnDay, _btnHour, _btnMin, _btnSec;
  std::shared_ptr<platform::ui::ActivityIndicatorView> _loadingView;

 private:
  void awakeFromLayout();
  void showTime(double seconds);
  void showSelection();
  std::vector<platform::ui::Button*> buttons() const;

  double _eventTimestamp = 0, _initTimestamp = 0;
  std::string _selectedDeviceNo;
  int64_t _planType = 999;
  bool _IsLoadingPreviewImg = false;
  uint64_t recordingType = 0;
  std::weak_ptr<TimelineViewDelegate> timelineDelegate_;
};
