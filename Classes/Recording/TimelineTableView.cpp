/*
 * Maps time onto a scrolling table: rows of equal span and height run from the newest at the top
 * to the oldest, and a fixed pointer line, snappingPointOffset_ below the table's top, marks the
 * moment in view. scrollToDate turns a moment into an offset, and computePointedTime turns the
 * offset back into a moment. When a scroll comes to rest the moment is computed first, then
 * scrollViewCallback reports it to the delegate, and after a drag the table may snap to a nearby
 * event. A snap time or event time of 0 stands for none.
 */
#include "TimelineTableView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

using namespace platform::ui;
using platform::Value;

namespace {

double timelineNumber(const Value& dict, const char* key) {
  if (!dict.is_object()) return 0;
  auto it = dict.find(key);
  if (it == dict.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    try {
      return std::stod(it->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

}  // namespace

TimelineTableView::TimelineTableView(Rect frame) : TableView(frame, TableViewStyle::Plain) {}

// Needs the table to be owned by a shared pointer already, so this cannot move into the
// constructor. The empty header is as tall as the pointer offset, which lets the first row's top
// meet the pointer at offset 0.
void TimelineTableView::awakeFromLayout() {
  intervalType_ = 1;
  auto self = std::static_pointer_cast<TimelineTableView>(shared_from_this());
  setDataSource(std::weak_ptr<TableViewDataSource>(self));
  setDelegate(std::weak_ptr<TableViewDelegate>(self));
  auto header = std::make_shared<View>(Rect{0, 0, bounds().width(), snappingPointOffset_});
  setTableHeaderView(header);
  setSeparatorStyle(TableViewSeparatorStyle::None);
  setShowsVerticalScrollIndicator(false);
  setShowsHorizontalScrollIndicator(false);
}

void TimelineTableView::didMoveToSuperview() {
  TableView::didMoveToSuperview();
  reloadData();
}

// ---- rows ----

double TimelineTableView::span() const {
  if (!rows_.is_array() || rows_.empty()) return 0;
  // Row 0 speaks for the whole table: the pointer math counts on equal spans. An empty table gives
  // 0, which must not be divided by.
  return std::fabs(timelineNumber(rows_[0], "TimeLineEndTime") - timelineNumber(rows_[0], "TimeLineStartTime"));
}

double TimelineTableView::rowValue(size_t row, const char* key) const {
  if (!rows_.is_array() || row >= rows_.size()) return 0;
  return timelineNumber(rows_[row], key);
}

std::shared_ptr<TimelineTableViewCell> TimelineTableView::timelineCell(size_t row) const {
  return std::dynamic_pointer_cast<TimelineTableViewCell>(
      TableView::cellForRowAtIndexPath(IndexPath{0, static_cast<int64_t>(row)}));
}

double TimelineTableView::cellTopInSuperview(size_t row) const {
  const Rect r = rectForRowAtIndexPath(IndexPath{0, static_cast<int64_t>(row)});
  // The superview sees the content shifted by the offset (the bounds origin).
  return frame().y() + r.y() - contentOffset().y;
}

int64_t TimelineTableView::numberOfRowsInSection(TableView&, int64_t) {
  return rows_.is_array() ? static_cast<int64_t>(rows_.size()) : 0;
}

std::shared_ptr<TableViewCell> TimelineTableView::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell =
      std::dynamic_pointer_cast<TimelineTableViewCell>(tv.dequeueReusableCellWithIdentifier("TimelineTableViewCell"));
  if (cell) {
    // The bars and marks of the cell's previous row.
    for (const auto& v : std::vector<std::shared_ptr<View>>(cell->contentView()->subviews()))
      if (v->tag() > 0) v->removeFromSuperview();
  } else {
    cell = TimelineTableViewCell::loadFromLayout();
    if (!cell) cell = std::make_shared<TimelineTableViewCell>();
    cell->setReuseIdentifier("TimelineTableViewCell");
  }
  const size_t row = static_cast<size_t>(ip.row);
  const Value& dict = rows_.is_array() && row < rows_.size() ? rows_[row] : Value::object();
  const std::string format = intervalType_ < dateFormatArray_.size() ? dateFormatArray_[intervalType_] : "";
  cell->setFrame({0, 0, bounds().width(), cellHeight_});
  cell->setParam(dict, format, cellHeight_, intervalType_);
  cell->setDelegate(
      std::weak_ptr<TouchDelegateForCell>(std::static_pointer_cast<TimelineTableView>(shared_from_this())));
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  return cell;
}

void TimelineTableView::setCellHeight(double h) {
  cellHeight_ = h;
  cellGapOffset_ = h / 2;
  reloadData();
}

// Row 0 may end after the end limit, and the header gives up that part so that offset 0 puts the
// limit under the pointer. With spans of 3600 s, cells of 90, a pointer at 200 and a row ending
// 1200 s past the limit, the header is 200 - 30 = 170 high. Interval type 3 keeps the full height.
double TimelineTableView::headerHeight() const {
  const double d = span();
  if (!rows_.is_array() || rows_.empty() || d <= 0) return snappingPointOffset_;
  const double firstEnd = timelineNumber(rows_[0], "TimeLineEndTime");
  double o = 0;
  // Without an initial time yet there is nothing to line up with.
  if (duduvEDIEndTime_ > 0 && firstEnd > duduvEDIEndTime_ && intervalType_ != 3)
    o = std::fabs(firstEnd - duduvEDIEndTime_) / d * cellHeight_;
  return std::max(0.0, snappingPointOffset_ - o);
}

void TimelineTableView::rebuildHeader() {
  setTableHeaderView(std::make_shared<View>(Rect{0, 0, bounds().width(), headerHeight()}));
}

// The footer lets the last row scroll up past the pointer. Its height leaves the pointer 5 points
// below the row's end at the lowest offset, where computePointedTime finds no row and takes the
// oldest moment.
void TimelineTableView::drawFooter(bool draw) {
  footer_ = draw;
  if (draw)
    setTableFooterView(
        std::make_shared<View>(Rect{0, 0, bounds().width(), bounds().height() - snappingPointOffset_ + 5}));
  else
    setTableFooterView(nullptr);
}

void TimelineTableView::setTimelineDataSource(const std::optional<Value>& rows, bool animated) {
  if (rows) {
    rows_ = rows->is_array() ? *rows : Value::array();
    rebuildHeader();
  } else {
    rows_ = Value::array();
  }
  std::weak_ptr<TimelineTableView> weak = std::static_pointer_cast<TimelineTableView>(shared_from_this());
  View::animate(
      0, [this] { reloadData(); },
      [weak, animated](bool) {
        auto self = weak.lock();
        if (!self) return;
        // New rows may shift the content, so the table goes back to the event near the pointer or,
        // at 0, to the moment it pointed at before.
        double t = self->autosnapSectionIfPossible();
        if (t == 0) t = self->pointedTimeInterval_;
        self->scrollToDate(t, animated);
      });
}

// ---- the pointer ----

void TimelineTableView::computePointedTime() {
  timeLineEventTime_ = 0;
  const double S = snappingPointOffset_, H = cellHeight_, G = cellGapOffset_;
  const double D = span();
  if (!rows_.is_array() || rows_.empty() || H <= 0) {
    pointedTimeInterval_ = 0;
  } else {
    auto ip = indexPathForRowAtPoint({contentOffset().x, contentOffset().y + S});
    if (!ip) {
      // The pointer is past the last row: the oldest moment loaded, whatever the earliest recording.
      pointedTimeInterval_ = rowValue(rows_.size() - 1, "TimeLineStartTime");
      return;
    }
    const size_t row = std::min(static_cast<size_t>(ip->row), rows_.size() - 1);
    const double m = S - cellTopInSuperview(row);
    const double end = rowValue(row, "TimeLineEndTime");
    // A row's top is its end, so time falls on the way down: 30 points into a 90 point row of 3600
    // s is 1200 s before the end.
    pointedTimeInterval_ = end - (m / H) * D;
    const auto cell = timelineCell(row);
    const Value& entry = rows_[row];
    const Value events =
        entry.contains("TimeLineEvent") && entry["TimeLineEvent"].is_array() ? entry["TimeLineEvent"] : Value::array();
    // In a half with an event, the event's own time replaces the computed one: the first entry for
    // the upper half, the last for the lower. Exactly at half height neither applies.
    if (m < G && cell && cell->hasEvent1() && !events.empty()) {
      timeLineEventTime_ = timelineNumber(events.front(), "TimeLineEventTime");
      pointedTimeInterval_ = timeLineEventTime_;
    } else if (m > G && cell && cell->hasEvent2() && !events.empty()) {
      timeLineEventTime_ = timelineNumber(events.back(), "TimeLineEventTime");
      pointedTimeInterval_ = timeLineEventTime_;
    } else if (isClipPlayable_ && entry.contains("TimeLineRecording") && entry["TimeLineRecording"].is_array()) {
      for (const Value& bar : entry["TimeLineRecording"]) {
        const double e = timelineNumber(bar, "TimeLineRecordingEndTime");
        const double l = timelineNumber(bar, "TimeLineRecordingLength");
        if (e - l < pointedTimeInterval_ && pointedTimeInterval_ < e) timeLineEventTime_ = pointedTimeInterval_;
      }
    }
  }
  if (pointedTimeInterval_ < duduvEDIStartTime_) pointedTimeInterval_ = duduvEDIStartTime_;
}

// Gives the moment to snap to, or 0 to stay. The targets lie a quarter and three quarters down the
// cell, so in a row of 3600 s the answer is 900 s or 2700 s before its end.
double TimelineTableView::autosnapSectionIfPossible() {
  const double S = snappingPointOffset_, H = cellHeight_, G = cellGapOffset_;
  const double D = span();
  const Point off = contentOffset();
  if (off.y >= contentSize().height - bounds().height() - 1) return 0;
  auto r1 = indexPathForRowAtPoint({off.x, off.y + S});
  auto r2 = indexPathForRowAtPoint({off.x, off.y + S + H});
  if (!r1 && !r2) return 0;
  // Cuts the distance to whole points: with the pointer at 200 and a row top at 170.4 it works
  // with 199.4.
  auto pointerIn = [S](double y1) { return y1 + std::trunc(S - y1); };
  std::optional<size_t> row;
  bool upper = true;
  if (r1 && r2) {
    const double y1 = cellTopInSuperview(static_cast<size_t>(r1->row));
    const double y2 = cellTopInSuperview(static_cast<size_t>(r2->row));
    const double p = pointerIn(y1);
    if (p < y1 + G) {
      row = r1->row, upper = true;
    } else if (p < y2) {
      row = r1->row, upper = false;
    } else {
      row = r2->row, upper = true;
    }
  } else if (r1) {
    const double y1 = cellTopInSuperview(static_cast<size_t>(r1->row));
    row = r1->row;
    upper = pointerIn(y1) < y1 + G;
  } else {
    row = r2->row, upper = true;
  }
  const auto cell = timelineCell(*row);
  if (!cell) return 0;
  const double end = rowValue(*row, "TimeLineEndTime");
  if (upper && cell->hasEvent1()) return end - D / 4;
  if (!upper && cell->hasEvent2()) return end - 3 * D / 4;
  return 0;
}

void TimelineTableView::scrollToDate(std::optional<double> date, bool animated) {
  if (!rows_.is_array() || rows_.empty()) return;
  const double D = span();
  if (D <= 0) return;
  const double t =
      date ? *date : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const double H = cellHeight_, S = snappingPointOffset_;
  const double delta = std::fabs(timelineNumber(rows_[0], "TimeLineEndTime") - t);
  // The distance from the newest end in row heights, less what the header falls short of the
  // pointer. With H 90, D 3600 and a moment 5400 s back that is 45 + 90 = 135; a header of 170
  // with the pointer at 200 makes it 105.
  double y = H * std::fmod(delta, D) / D + std::floor(delta / D) * H - (S - headerHeight());
  if (intervalType_ == 3 && animated) {
    // Onto the second's own row, three quarters down where its mark sits. Rows are half-open,
    // [start, end): a moment on a whole second (as every cloud event is) starts its row and only
    // ends the older row below, so the pointer belongs in the former.
    const double row = std::max(0.0, std::ceil(delta / D) - 1);
    // With 1 s rows and row 0 ending at 20, moment 10 gives a delta of 10 and row 9, which spans
    // 10 to 11.
    y = row * H + 0.75 * H - (S - headerHeight());
  }
  if (animated) {
    setContentOffset({0, y}, true);
    return;
  }
  // After the reload that comes before it in this turn.
  std::weak_ptr<TimelineTableView> weak = std::static_pointer_cast<TimelineTableView>(shared_from_this());
  platform::RunLoop::main().post([weak, y] {
    if (auto self = weak.lock()) self->setContentOffset({0, y}, false);
  });
}

void TimelineTableView::scrollToTime(double t, bool animated) {
  scrollToDate(t, animated);
}

void TimelineTableView::touchedTheCell(TimelineTableViewCell& cell, uint64_t position, bool isGroupEvent) {
  auto ip = indexPathForCell(&cell);
  if (!ip) return;
  // A tap starts no drag, so the reports are armed here; they go out when the scroll animation
  // ends.
  shouldScrollViewCallBack_ = true;
  clickedOnGroup_ = isGroupEvent;
  // For a row ending at 7200 with a span of 3600, position 0 leads to 6300 and other positions to
  // 4500.
  const double f = position == 0 ? 1 : 3;
  scrollToTime(rowValue(static_cast<size_t>(ip->row), "TimeLineEndTime") - f * span() / 4, true);
}

// ---- scroll events ----

void TimelineTableView::scrollViewWillBeginDragging(ScrollView&) {
  shouldScrollViewCallBack_ = true;
  isTimelineScrolling_ = true;
  auto keep = shared_from_this();
  if (auto d = timelineDelegate_.lock()) d->timelineWillBeginScrolling(*this);
}

void TimelineTableView::scrollViewWillEndDragging(ScrollView&, Point, Point&) {}

void TimelineTableView::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
  // A drag that glides on ends with the deceleration; one that comes to rest ends here.
  if (willDecelerate) return;
  auto keep = shared_from_this();
  // The order counts: the callback reports the moment just computed, and the snap comes last, once
  // the callback has disarmed the reports, so its animated scroll does not report again.
  computePointedTime();
  scrollViewCallback();
  snapIfPossible();
  isTimelineScrolling_ = false;
}

void TimelineTableView::scrollViewDidEndDecelerating(ScrollView&) {
  std::weak_ptr<TimelineTableView> weak = std::static_pointer_cast<TimelineTableView>(shared_from_this());
  View::animate(
      0,
      [this] {
        computePointedTime();
        scrollViewCallback();
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->snapIfPossible();
        self->isTimelineScrolling_ = false;
      });
}

void TimelineTableView::scrollViewDidEndScrollingAnimation(ScrollView&) {
  auto keep = shared_from_this();
  // Ends scrolls made by code, such as a snap or a tapped cell. It does not snap, so one snap
  // cannot lead to the next.
  computePointedTime();
  scrollViewCallback();
}

void TimelineTableView::snapIfPossible() {
  const double t = autosnapSectionIfPossible();
  if (t != 0) scrollToDate(t, true);
}

void TimelineTableView::scrollViewCallback() {
  if (!shouldScrollViewCallBack_) return;
  auto keep = shared_from_this();
  auto d = timelineDelegate_.lock();
  // A tapped group event is reported by itself. The arming flag stays set, so the next scroll that
  // settles gives the usual reports.
  if (clickedOnGroup_) {
    if (d) d->timelineAppendGroupEvent(*this);
    clickedOnGroup_ = false;
    return;
  }
  const double H = cellHeight_;
  const double y = contentOffset().y;
  const double contentH = contentSize().height;
  if (d && rows_.is_array() && !rows_.empty()) {
    if (y <= H / 4) d->timelineDidScrollToTop(*this, rowValue(0, "TimeLineEndTime"));
    // With content of 1000, bounds of 600 and cells of 90, the end counts as reached from offset
    // 378, about a quarter row early.
    if (std::floor(contentH) - std::floor(y) <= bounds().height() + H / 4)
      d->timelineDidScrollToBottom(*this, rowValue(rows_.size() - 1, "TimeLineStartTime"));
  }
  if (d) d->timelineDidEndScrolling(*this, timeLineEventTime_ != 0 ? timeLineEventTime_ : pointedTimeInterval_);
  if (d) {
    if (y <= upperThreshold_ * contentH)
      d->timelineDidScrollToUpperThreshold(*this);
    else if (y >= (1 - lowerThreshold_) * contentH)
      d->timelineDidScrollToLowerThreshold(*this);
  }
  shouldScrollViewCallBack_ = false;
}
