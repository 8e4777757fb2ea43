#pragma once
// One row of the recording timeline: a graduation strip, a bar for each stretch of recording in
// the row's interval, an icon for the motion or sound events of each half of the row, and the
// interval's time. The row's top edge stands for its end time, its bottom edge for its start time.
// Tapping an icon asks the table to move the pointer onto it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class TimelineTableViewCell;

// The table hears the taps on a cell's marks: position 0 the upper half's, 1 the lower half's.
class TouchDelegateForCell {
 public:
  virtual ~TouchDelegateForCell() = default;
  virtual void touchedTheCell(TimelineTableViewCell& cell, uint64_t position, bool isGroupEvent) = 0;
};

// The recording bars of one row: each bar's top edge at its end time, reaching down by its length.
class RecordingClipView : public platform::ui::View {
 public:
  // Bars: entries with "TimeLineRecordingEndTime" and "TimeLineRecordingLength" (seconds).
  RecordingClipView(const platform::Value& recordingData, double intervalStartTime, double endTime);
  std::string className() const override { return "RecordingClipView"; }
  // Each bar's rectangle within a view of height h (bars of an empty interval are none).
  std::vector<platform::ui::Rect> barRects(const platform::ui::Rect& rect) const;
  void draw(platform::ui::Canvas& c) override;
  static platform::ui::Color barColor() { return platform::ui::Color::rgba(0, 0.69, 0.816, 1); }

 private:
  platform::Value _arRecordingData;
  double _startTime = 0, _endTime = 0;
};

class TimelineTableViewCell : public platform::ui::TableViewCell {
 public:
  // Subview tags: what the table removes before it reuses a cell.
  static constexpr int64_t kUpperEventTag = 1, kLowerEventTag = 2, kRecordingTag = 3;
  // Event types of a mark.
  enum EventType : uint64_t { kMotion = 0, kSound = 1, kMotionGroup = 2, kSoundGroup = 3 };

  TimelineTableViewCell();
  std::string className() const override { return "TimelineTableViewCell"; }
  // The cell as its layout builds it (tablet: "TimelineTableViewCell_iPad").
  static std::shared_ptr<TimelineTableViewCell> loadFromLayout();
  static void registerLayouts();

  void setParam(const platform::Value& row, const std::string& dateFormatLeft, double cellHeight,
                uint64_t intervalType);
  bool hasEvent1() const;
  bool hasEvent2() const;
  // The row's start and end on different days of the phone's calendar.
  static bool acrossDay(const platform::Value& row);
  void actionHandleTapOnEvent0();
  void actionHandleTapOnEvent1();
  void setDelegate(std::weak_ptr<TouchDelegateForCell> d) { delegate_ = std::move(d); }
  bool upperEventIsGroup() const { return upperEventIsGroup_; }
  bool lowerEventIsGroup() const { return lowerEventIsGroup_; }

  void layoutSubviews() override;

  // Layout outlets.
  std::shared_ptr<platform::ui::Label> timeLabel;
  std::shared_ptr<platform::ui::ImageView> graduationImg;
  std::shared_ptr<platform::ui::View> event0_touch, event1_touch, seperatorView, timelineBG;
  std::shared_ptr<platform::ui::Label> timelineDate;

  static platform::ui::Color accentColor() { return platform::ui::Color::rgba(0, 176.0 / 255, 208.0 / 255, 1); }

 private:
  void placeParts();
  std::weak_ptr<TouchDelegateForCell> delegate_;
  bool upperEventIsGroup_ = false, lowerEventIsGroup_ = false;
  double cellHeight_ = 90;
};
