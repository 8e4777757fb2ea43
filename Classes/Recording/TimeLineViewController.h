#pragma once
// The timeline page: the timeline panel in a container, rows asked of the hub's timeline engine
// when the recording tab bar says so, when the user scrolls to either end of the loaded rows, when
// the interval type changes, when a day is picked, and 2 s after scrolling stops while the rows on
// screen lack their marks and bars. A tap on the preview plays the recording from that moment:
// full screen on phones, inside the page on tablets.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/RecordingRecords.h"
#include "Classes/Core/ResponseRecords.h"
#include "Classes/UIKit/tessaraDatePicker.h"
#include "TimelineView.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"

class tessaraMPMoviePlayerViewController;

class TimeLineViewController : public platform::ui::ViewController,
                               public RecordingDelegate,
                               public platform::ui::GestureRecognizerDelegate,
                               public TimelineViewDelegate,
                               public tessaraDatePickerDelegate {
 public:
  // Data types of a row request: rows without marks and bars (266), refresh the device's data for
  // the period first (267), full rows (268).
  static constexpr uint64_t kRowsOnly = 0, kRefreshFirst = 1, kFullRows = 2;
  static constexpr double kRefreshDelay = 2.0;

  TimeLineViewController();
  ~TimeLineViewController() override;
  std::string className() const override { return "TimeLineViewController"; }
  static void registerLayouts();

  // Set by the recording tab bar.
  void setSelectedDeviceObject(std::shared_ptr<DeviceObject> device) { selectedDeviceObject = std::move(device); }
  void setRecordingType(uint64_t t) { recordingType = t; }
  void setTimelineClipPlayable(bool playable, int64_t planType);
  void setIsFirstQueryData(bool first) { _bIsFirstQueryData = first; }
  void setInitTimestamp(double t);
  void setIntervalType(uint64_t t);
  void setDatePickerMaximumDate(std::optional<double> maximum, std::optional<double> minimum) {
    _maximumDate = maximum;
    _minimumDate = minimum;
  }
  void setLoadingIndicatorAnimated(bool animated);
  void deviceButtonClick();

  // Timeline panel reports.
  void timelineWillBeginScrolling(TimelineTableView&) override;
  void timelineDidScrollToTop(TimelineTableView&, double date) override;
  void timelineDidScrollToBottom(TimelineTableView&, double date) override;
  void timelineDidEndScrolling(TimelineTableView&, double param) override;
  void storyboardImgTapped(double moment, platform::ui::Rect liveViewFrame) override;
  void timelineDidSelectIntervalType(uint64_t type) override;
  // The day picker: the start of the chosen day.
  void dateDoneClick(double secondsSince1970) override;
  void onRecordingDidReceiveData(const RecordingResponseData& data) override;
  bool gestureRecognizerShouldReceiveTouch(platform::ui::GestureRecognizer&, const platform::ui::Touch&) override {
    return true;
  }
  bool shouldRecognizeSimultaneously(platform::ui::GestureRecognizer&, platform::ui::GestureRecognizer&) override {
    return true;
  }
  void moviePlayerFinishedMovie();
  // Plays a clip address: full screen on phones, inside the page on tablets (answer 260).
  void playClip(const std::string& address);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  // What a person or a test sees.
  const std::shared_ptr<TimelineView>& timeline() const { return _timeline; }
  const std::shared_ptr<tessaraMPMoviePlayerViewController>& clipPlayer() const { return player_; }
  const std::shared_ptr<tessaraDatePicker>& datePicker() const { return datePicker_; }
  bool hasRefreshTimer() const { return updateTimer != nullptr; }
  bool hasTimelineData() const { return hasTimelineData_; }

  std::shared_ptr<platform::ui::View> container;

 protected:
  // The page's requests to the hub (a test sees what reached the hub through them).
  virtual void requestRows(double timestamp, uint64_t intervalType, uint64_t dataType);
  virtual void requestClipAddress(double moment, uint64_t urlType);

 private:
  std::string deviceNo() const;
  void startRefreshTimer();
  void stopRefreshTimer();
  void refreshTimerFired();
  void answerRows(const platform::Value& data, bool animated);
  void removeEmbeddedPlayer();

  std::shared_ptr<TimelineView> _timeline;
  std::shared_ptr<DeviceObject> selectedDeviceObject;
  uint64_t recordingType = 0;
  int64_t _planType = 999;
  bool isClipPlayable = false;
  double _initTimestamp = 0;
  std::optional<double> _maximumDate, _minimumDate;
  bool hasTimelineData_ = false;
  std::shared_ptr<platform::Timer> updateTimer;
  bool _bIsFirstQueryData = false;
  bool _bShiftToMidDay = false;
  double _midDayTimestamp = 0;
  bool shouldInitUI = true;
  platform::ui::Rect _playerFrame;
  std::shared_ptr<tessaraMPMoviePlayerViewController> player_;
  std::shared_ptr<tessaraDatePicker> datePicker_;
};
