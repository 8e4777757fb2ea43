/*
 * Turns one row dictionary into a visible timeline row in which time runs downwards, from the
 * interval's end at the top edge to its start at the bottom. setParam builds the recording bars
 * and event icons, hangs tap recognisers on the two half-row touch areas and writes the label.
 * placeParts then positions everything, finding bars and icons by tag. A tap travels from a touch
 * area through its action handler to the delegate. Before a cell is filled again, its tagged
 * subviews must already be gone, because setParam clears only the recognisers.
 */
#include "TimelineTableViewCell.h"

#include <cmath>
#include <ctime>

#include "RecordingText.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Reads a number stored either as a number or as text. A missing key, another type or unreadable
// text gives 0, so callers cannot tell an absent value from a real 0.
double cellNumber(const Value& dict, const char* key) {
  if (!dict.is_object()) return 0;
  auto it = dict.find(key);
  if (it == dict.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    try {
      // stod throws on text without a leading number and on values out of range; both end as 0.
      return std::stod(it->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

// Gives a key for comparing local calendar days. The day of the year stays below 400, so different
// days never share a key: 31 December 2023 gives 123 * 400 + 364 = 49564 and the next day 124 *
// 400 = 49600. Keys are not consecutive, so their difference is not a number of days.
int dayOf(double seconds) {
  const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_year * 400 + tm.tm_yday;
}

}  // namespace

// ---- bars ----

RecordingClipView::RecordingClipView(const Value& recordingData, double intervalStartTime, double endTime)
    : _arRecordingData(recordingData.is_array() ? recordingData : Value::array()),
      _startTime(intervalStartTime),
      _endTime(endTime) {
  setBackgroundColor(Color::clear());
  setUserInteractionEnabled(false);
}

// Scales seconds to points. In a row from 0 to 3600 that is 90 high, a recording ending at 2700
// with length 900 starts at 90 * 900 / 3600 = 22.5 and is 23 high after rounding up.
std::vector<Rect> RecordingClipView::barRects(const Rect& rect) const {
  std::vector<Rect> out;
  const double span = _endTime - _startTime;
  // Guards the divisions below against an empty or reversed interval.
  if (span <= 0) return out;
  const double h = rect.height();
  for (const Value& bar : _arRecordingData) {
    const double end = cellNumber(bar, "TimeLineRecordingEndTime");
    const double length = cellNumber(bar, "TimeLineRecordingLength");
    const double top = rect.y() + h * std::fabs(end - _endTime) / span;
    // Rounding up keeps even a very short recording at least one point high.
    out.push_back({rect.x(), top, rect.width(), std::ceil(h * length / span)});
  }
  return out;
}

void RecordingClipView::draw(Canvas& c) {
  for (const Rect& r : barRects(bounds())) c.fillRect(r, barColor());
}

// ---- cell ----

TimelineTableViewCell::TimelineTableViewCell() : TableViewCell(TableViewCellStyle::Default, "TimelineTableViewCell") {
  const double w = isPad() ? 420 : 320;
  setFrame({0, 0, w, 90});
  auto content = contentView();
  timelineBG = std::make_shared<View>(Rect{0, 0, w, 90});
  timelineBG->setBackgroundColor(Color::clear());
  timelineBG->setUserInteractionEnabled(false);
  graduationImg = std::make_shared<ImageView>();
  // The strip itself is see-through: the recording bars behind it must show.
  graduationImg->setBackgroundColor(Color::clear());
  seperatorView = std::make_shared<View>();
  seperatorView->setBackgroundColor(Color::rgba(0.35, 0.37, 0.40, 1));
  seperatorView->setUserInteractionEnabled(false);
  // The touch areas are plain views that carry the tap recognisers, so a tap need not hit the icon
  // itself.
  event0_touch = std::make_shared<View>();
  event1_touch = std::make_shared<View>();
  event0_touch->setTestId("timeline-upper-mark");
  event1_touch->setTestId("timeline-lower-mark");
  timeLabel = std::make_shared<Label>();
  timeLabel->setText("00:00");
  timeLabel->setTag(0);
  timeLabel->setNumberOfLines(2);
  timeLabel->setTextColor(Color::white());
  timelineDate = std::make_shared<Label>();
  timelineDate->setHidden(true);
  for (const auto& v : std::vector<std::shared_ptr<View>>{timelineBG, graduationImg, seperatorView, timeLabel,
                                                          timelineDate, event0_touch, event1_touch})
    content->addSubview(v);
  setBackgroundColor(Color::rgba(0.13, 0.14, 0.16, 1));
  content->setBackgroundColor(Color::clear());
  setSelectionStyle(TableViewCellSelectionStyle::None);
  setShowsSeparator(false);
}

// Gives null when the layout yields something other than this cell type.
std::shared_ptr<TimelineTableViewCell> TimelineTableViewCell::loadFromLayout() {
  return std::dynamic_pointer_cast<TimelineTableViewCell>(
      Layouts::load(Layouts::nameForIdiom("TimelineTableViewCell")));
}

void TimelineTableViewCell::registerLayouts() {
  Layouts::registerLayout("TimelineTableViewCell", [](ViewController*) -> std::shared_ptr<View> {
    return std::make_shared<TimelineTableViewCell>();
  });
  Layouts::registerLayout("TimelineTableViewCell_iPad", [](ViewController*) -> std::shared_ptr<View> {
    auto cell = std::make_shared<TimelineTableViewCell>();
    cell->setBackgroundColor(Color::clear());
    return cell;
  });
}

// Derives every frame from the current width and cellHeight_, so it can run repeatedly, both on
// layout and at the end of setParam.
void TimelineTableViewCell::placeParts() {
  const double w = contentView()->bounds().width() > 0 ? contentView()->bounds().width() : bounds().width();
  const double h = cellHeight_;
  const bool pad = isPad();
  const double gradX = std::floor(w * (pad ? 0.30 : 0.28));
  const double gradW = pad ? 10 : 6;
  timelineBG->setFrame({0, 0, w, h});
  graduationImg->setFrame({gradX, 0, gradW, h});
  seperatorView->setFrame({gradX, 0, w - gradX - 8, 1});
  // Centres the touch area on the graduation strip: on phones 14 + 6 / 2 is half of 34, on tablets
  // 25 + 10 / 2 is half of 60. The icons below use the same offsets.
  const double tapX = gradX - (pad ? 25 : 14);
  const double tapW = pad ? 60 : 34;
  event0_touch->setFrame({tapX, 0, tapW, h / 2});
  event1_touch->setFrame({tapX, h / 2, tapW, h / 2});
  const double labelX = gradX + gradW + (pad ? 40 : 30);
  const double labelH = pad ? 40 : 28;
  // The label is centred three quarters of the way down, the height that stands for the start plus
  // a quarter of the span, which is the time setParam writes there.
  timeLabel->setFrame({labelX, std::round(h * 0.75 - labelH / 2), w - labelX - 8, labelH});
  const Size icon = pad ? Size{60, 64} : Size{34, 45};
  const double iconX = gradX - (pad ? 25 : 14);
  // Icons take their height from the touch areas, so those must be placed before this loop.
  for (const auto& v : contentView()->subviews()) {
    if (v->tag() == kRecordingTag) v->setFrame({gradX, 0, gradW, h});
    if (v->tag() == kUpperEventTag || v->tag() == kLowerEventTag) {
      const auto& area = v->tag() == kUpperEventTag ? event0_touch : event1_touch;
      v->setFrame({iconX, area->frame().midY() - icon.height / 2, icon.width, icon.height});
    }
  }
}

void TimelineTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  placeParts();
}

// Fills the cell from a row. The cell must already be owned by a shared_ptr, since
// shared_from_this is used below.
void TimelineTableViewCell::setParam(const Value& row, const std::string& /*dateFormatLeft*/, double cellHeight,
                                     uint64_t intervalType) {
  cellHeight_ = cellHeight;
  auto content = contentView();
  // Recognisers left from an earlier row would report a tap again. The loops walk copies so that
  // removal cannot disturb the iteration.
  for (const auto& g : std::vector<std::shared_ptr<GestureRecognizer>>(event0_touch->gestureRecognizers()))
    event0_touch->removeGestureRecognizer(g);
  for (const auto& g : std::vector<std::shared_ptr<GestureRecognizer>>(event1_touch->gestureRecognizers()))
    event1_touch->removeGestureRecognizer(g);
  const double start = cellNumber(row, "TimeLineStartTime");
  const double end = cellNumber(row, "TimeLineEndTime");
  const double span = end - start;
  const bool pad = isPad();

  // Bars, behind everything.
  auto clip = std::make_shared<RecordingClipView>(
      row.is_object() && row.contains("TimeLineRecording") ? row["TimeLineRecording"] : Value::array(), start, end);
  clip->setTag(kRecordingTag);
  content->insertSubviewBelow(clip, seperatorView);
  content->sendSubviewToBack(clip);

  upperEventIsGroup_ = false;
  lowerEventIsGroup_ = false;
  // The recognisers live inside this cell's own views, so a strong reference in their handlers
  // would form a cycle and keep the cell alive.
  std::weak_ptr<TimelineTableViewCell> weak = std::static_pointer_cast<TimelineTableViewCell>(shared_from_this());
  const Value events = row.is_object() && row.contains("TimeLineEvent") && row["TimeLineEvent"].is_array()
                           ? row["TimeLineEvent"]
                           : Value::array();
  for (const Value& e : events) {
    // An absent type reads as 0 and is therefore shown as a motion mark.
    const double typeNumber = cellNumber(e, "TimeLineEventType");
    // A type outside the known four still gets its place, with an empty icon.
    const int64_t type = typeNumber >= 0 && typeNumber <= 3 && typeNumber == std::floor(typeNumber)
                             ? static_cast<int64_t>(typeNumber)
                             : -1;
    const double time = cellNumber(e, "TimeLineEventTime");
    auto icon = std::make_shared<ImageView>();
    if (type == kMotion)
      icon->setImage(Image::named("timeline_motion"));
    else if (type == kSound)
      icon->setImage(Image::named("timeline_sound"));
    else if (type == kMotionGroup || type == kSoundGroup)
      icon->setImage(Image::named("timeline_motion_plus"));
    icon->setBackgroundColor(Color::clear());
    icon->setContentMode(ContentMode::ScaleAspectFit);
    // An event exactly in the middle belongs to the lower half: in a row from 0 to 3600, 1800 is
    // lower and 1801 is upper. With interval type 3 every event goes to the lower half.
    const bool upper = intervalType != 3 && time > end - span / 2;
    icon->setTag(upper ? kUpperEventTag : kLowerEventTag);
    content->insertSubviewAbove(icon, seperatorView);
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget(this, [weak, upper](GestureRecognizer&) {
      if (auto self = weak.lock()) upper ? self->actionHandleTapOnEvent0() : self->actionHandleTapOnEvent1();
    });
    (upper ? event0_touch : event1_touch)->addGestureRecognizer(tap);
    const bool group = (type == kMotionGroup || type == kSoundGroup) && time != 0;
    (upper ? upperEventIsGroup_ : lowerEventIsGroup_) = group;
  }
  // The tap areas stay above the icons so a tap reaches their recognisers.
  content->bringSubviewToFront(event0_touch);
  content->bringSubviewToFront(event1_touch);

  // The time label.
  const Font font = Font::systemFont(pad ? 14 : 10);
  std::vector<TextRun> runs;
  // Type 0 shows just the date of the row's end. The others show the time a quarter of the span
  // after the start, so a row from 10:00 to 11:00 reads 10:15:00, with the start's date above it
  // if the row spans two days.
  if (intervalType == 0) {
    runs.push_back({recordingDateText("MMM d", end), font, accentColor()});
  } else {
    const double t = start + span / 4;
    if (acrossDay(row)) {
      runs.push_back({recordingDateText("MMM d", start), font, accentColor()});
      runs.push_back({"\n" + recordingDateText("HH:mm:ss", t), font, Color::white()});
    } else {
      runs.push_back({recordingDateText("HH:mm:ss", t), font, Color::white()});
    }
  }
  timeLabel->setFont(font);
  timeLabel->setAttributedText(std::move(runs));
  placeParts();
}

// Presence is read from the tagged icons themselves, so the answer follows the subviews and needs
// no flag of its own.
bool TimelineTableViewCell::hasEvent1() const {
  for (const auto& v : contentView()->subviews())
    if (v->tag() == kUpperEventTag) return true;
  return false;
}

bool TimelineTableViewCell::hasEvent2() const {
  for (const auto& v : contentView()->subviews())
    if (v->tag() == kLowerEventTag) return true;
  return false;
}

// A row from 23:00 to midnight counts as crossing, because its end already falls on the next day.
bool TimelineTableViewCell::acrossDay(const Value& row) {
  return dayOf(cellNumber(row, "TimeLineStartTime")) != dayOf(cellNumber(row, "TimeLineEndTime"));
}

// The extra reference keeps the cell alive should the delegate drop it during the call.
void TimelineTableViewCell::actionHandleTapOnEvent0() {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->touchedTheCell(*this, 0, upperEventIsGroup_);
}

void TimelineTableViewCell::actionHandleTapOnEvent1() {
  auto keep = shared_from_this();
  if (auto d = delegate_.lock()) d->touchedTheCell(*this, 1, lowerEventIsGroup_);
}
