/*
 * Lays out the timeline panel, with the scrolling strip on the left and preview, time and interval
 * buttons on the right, and stands between the strip and the panel's own delegate. The strip's
 * scroll reports update the panel and are passed on. When a scroll ends, the reported moment goes
 * to the global handler, whose answer carries a picture address that both image views load.
 * _IsLoadingPreviewImg spans that round trip and holds back further requests until the main
 * picture reports or a new scroll begins. The view must be owned by a shared_ptr before
 * awakeFromLayout runs, since the wiring there relies on weak references to it.
 */
#include "TimelineView.h"

#include <chrono>
#include <cmath>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUtility.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Formats in the current time zone first, tries again without a zone id if that gives no text, and
// falls back to an empty string.
std::string formatted(const char* format, double seconds) {
  // The explicit cast is needed because fractional seconds do not convert implicitly to the
  // clock's whole ticks.
  const auto date = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(seconds)));
  if (auto text = myUtility::stringFormDateFormat(format, date, myUtility::currentTimeZoneId())) return *text;
  return myUtility::stringFormDateFormat(format, date, "").value_or("");
}

// The tag is the interval type the button stands for; setTimeIntervalButtonWithTag uses it
// directly.
std::shared_ptr<Button> intervalButton(const char* key, int64_t tag, const char* testId) {
  auto b = std::make_shared<Button>();
  b->setTitle(platform::localizedString(key));
  b->setTitleColor(Color::white());
  b->setTitleColor(Color::black(), StateSelected);
  b->setBackgroundColor(Color::rgba(0.25, 0.27, 0.30, 1));
  b->setCornerRadius(4);
  b->setTag(tag);
  b->setTestId(testId);
  return b;
}

}  // namespace

// Creates and nests the views only. Frames come from layoutSubviews, and handlers are attached in
// awakeFromLayout because shared_from_this cannot be used in a constructor.
TimelineView::TimelineView() {
  setBackgroundColor(Color::rgba(0.13, 0.14, 0.16, 1));
  _tableHolder = std::make_shared<View>();
  _tableHolder->setClipsToBounds(true);
  _timeline = std::make_shared<TimelineTableView>();
  _timeline->setBackgroundColor(Color::rgba(0.13, 0.14, 0.16, 1));
  _timeline->setTestId("timeline-table");
  _snappingPoint = std::make_shared<ImageView>(Image::named("timeline_pointer"));
  _snappingPoint->setContentMode(ContentMode::ScaleToFill);
  _liveViewBG = std::make_shared<View>();
  _liveViewBG->setBackgroundColor(Color::black());
  _timelineSnapshot = std::make_shared<AsyncImageView>();
  _timelineSnapshot->setBackgroundColor(Color::clear());
  _timelineViewBG = std::make_shared<ImageView>(Image::named("timeline_view_default"));
  _timelineViewBG->setContentMode(ContentMode::ScaleToFill);
  asyncImageView = std::make_shared<AsyncImageView>();
  asyncImageView->setTestId("timeline-preview");
  _timelineView = std::make_shared<ImageView>(Image::named("timeline_view_play"));
  _timelineView->setContentMode(ContentMode::Center);
  _timelineView->setHidden(true);
  _lblPointedTime = std::make_shared<Label>();
  _lblPointedTime->setTextColor(Color::white());
  _lblPointedTime->setFont(Font::systemFont(isPad() ? 16 : 11));
  _lblPointedTime->setNumberOfLines(2);
  _lblLiveViewTime = std::make_shared<Label>();
  _lblLiveViewTime->setTextColor(Color::white());
  _lblLiveViewTime->setFont(Font::systemFont(14));
  _btnDay = intervalButton("TIMELINE_BTN_DATE", 0, "timeline-date");
  _btnHour = intervalButton("TIMELINE_BTN_HOUR", 1, "timeline-hour");
  _btnMin = intervalButton("TIMELINE_BTN_MIN", 2, "timeline-min");
  _btnSec = intervalButton("TIMELINE_BTN_SEC", 3, "timeline-sec");
  _loadingView = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::White);
  // Later siblings draw over earlier ones: the pointer over the rows, the preview over its frame
  // picture and the play mark over the preview.
  _tableHolder->addSubview(_timeline);
  addSubview(_tableHolder);
  addSubview(_snappingPoint);
  addSubview(_liveViewBG);
  _liveViewBG->addSubview(_timelineSnapshot);
  _liveViewTimeBand = std::make_shared<View>();
  _liveViewTimeBand->setBackgroundColor(Color::rgba(0.13, 0.14, 0.16, 1));
  _liveViewBG->addSubview(_liveViewTimeBand);
  _liveViewBG->addSubview(_lblLiveViewTime);
  addSubview(_timelineViewBG);
  addSubview(asyncImageView);
  addSubview(_timelineView);
  addSubview(_lblPointedTime);
  for (const auto& b : {_btnDay, _btnHour, _btnMin, _btnSec}) addSubview(b);
  addSubview(_loadingView);
}

void TimelineView::registerLayouts() {
  TimelineTableViewCell::registerLayouts();
  // One builder serves both names, since layoutSubviews itself chooses between the tablet and
  // phone arrangement.
  auto build = [](ViewController*) -> std::shared_ptr<View> {
    auto v = std::make_shared<TimelineView>();
    v->awakeFromLayout();
    return v;
  };
  Layouts::registerLayout("TimelineView", build);
  Layouts::registerLayout("TimelineView_iPad", build);
}

// Wires the table, the preview tap and the buttons to this view. It runs once per view, as a
// second run would attach the handlers again.
void TimelineView::awakeFromLayout() {
  _timeline->awakeFromLayout();
  _timeline->setCellHeight(90);
  // Provisional: layoutSubviews sets the offset again once the pointer mark has its frame.
  _timeline->setSnappingPointOffset(_snappingPoint->center().y);
  _timeline->setUpperThreshold(0.3333333432674408);
  _timeline->setLowerThreshold(0.3333333432674408);
  _timeline->setDateFormatArray({"MMM. dd", "dd ccc", "hh:mm aa", "mm", "ss"});
  // The table, recogniser and buttons belong to this view, so they refer back to it weakly; strong
  // references would keep the view alive for good.
  auto self = std::static_pointer_cast<TimelineView>(shared_from_this());
  _timeline->setTimelineDelegate(std::weak_ptr<TimelineTableViewDelegate>(self));
  showTime(std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
  auto tap = std::make_shared<TapGestureRecognizer>();
  std::weak_ptr<TimelineView> weak = self;
  tap->addTarget(this, [weak](GestureRecognizer&) {
    if (auto s = weak.lock()) s->storyboardImgTapped();
  });
  asyncImageView->addGestureRecognizer(tap);
  // Preview taps start switched off. The start of a scroll, a loaded moment or a gallery picture
  // turns them on.
  asyncImageView->setUserInteractionEnabled(false);
  asyncImageView->setNotDoLowerCase(true);
  _timelineSnapshot->setNotDoLowerCase(true);
  for (auto* b : buttons())
    b->addTarget(
        this,
        [weak](Control& sender) {
          if (auto s = weak.lock()) s->btnTimeIntervalClick(static_cast<Button&>(sender));
        },
        TouchUpInside, "btnTimeIntervalClick:");
  _loadingView->setHidden(true);
}

// Builds a ready panel, from the registered layout if that yields this type, otherwise by hand.
// The hand-built path has to call awakeFromLayout itself, which the registered builder already
// does.
std::shared_ptr<TimelineView> TimelineView::initWithFrame(Rect frame, double initTimestamp) {
  auto v = std::dynamic_pointer_cast<TimelineView>(Layouts::load(Layouts::nameForIdiom("TimelineView")));
  if (!v) {
    v = std::make_shared<TimelineView>();
    v->awakeFromLayout();
  }
  v->setFrame(frame);
  // This first pass gives the pointer mark its frame, whose centre is read below for the table's
  // offset.
  v->layoutSubviews();
  v->_initTimestamp = initTimestamp;
  // Zero means no initial moment, and the table is then left as it is.
  if (initTimestamp != 0) v->_timeline->setInitTimestamp(initTimestamp);
  // The pointer line: the mark's centre on tablets, half the panel on phones.
  v->_timeline->setSnappingPointOffset(isPad() ? v->_snappingPoint->center().y : frame.height() / 2);
  v->layoutSubviews();
  return v;
}

// The pointers are borrowed from the view's members. The order matches the tags, so an index is
// also an interval type.
std::vector<Button*> TimelineView::buttons() const {
  return {_btnDay.get(), _btnHour.get(), _btnMin.get(), _btnSec.get()};
}

// Places everything from the current size and does nothing while either side is zero. On a phone
// panel 320 wide, the right column starts at 190 + 8 = 198 and is 320 - 198 - 8 = 114 wide.
void TimelineView::layoutSubviews() {
  const double w = bounds().width(), h = bounds().height();
  if (w <= 0 || h <= 0) return;
  const bool pad = isPad();
  // The strip on the left, the preview and the controls on the right.
  const double tableW = pad ? 420 : 190;
  _tableHolder->setFrame({0, 0, tableW, h});
  _timeline->setFrame({0, 0, tableW, h});
  // The pointer mark sits at half the panel's height and its centre is the pointer line.
  _snappingPoint->setFrame({0, h / 2 - 1, tableW, 2});
  _timeline->setSnappingPointOffset(_snappingPoint->center().y);
  const double px = tableW + (pad ? 20 : 8), pw = w - px - (pad ? 20 : 8);
  double y = pad ? 20 : 10;
  if (pad) {
    // The picture keeps a 16:9 shape until that would take more than 55% of the height, which
    // leaves room for the preview and buttons below.
    const double lh = std::min(pw * 9 / 16, h * 0.55);
    _liveViewBG->setFrame({px, y, pw, lh});
    // The moment goes on a strip under the picture rather than over it.
    _timelineSnapshot->setFrame({0, 0, pw, lh - 32});
    _liveViewTimeBand->setFrame({0, lh - 32, pw, 32});
    _lblLiveViewTime->setFrame({10, lh - 28, pw - 20, 24});
    y += lh + 16;
    const double previewW = 200, previewH = 112;
    _timelineViewBG->setFrame({px - 2, y - 2, previewW + 4, previewH + 4});
    asyncImageView->setFrame({px, y, previewW, previewH});
    _timelineView->setFrame({px, y, previewW, previewH});
    _lblPointedTime->setFrame({px + previewW + 16, y, pw - previewW - 16, 44});
    y += previewH + 20;
    // Four buttons have three gaps of 10 between them, hence the 30.
    const double bw = (pw - 30) / 4;
    double x = px;
    for (auto* b : buttons()) {
      b->setFrame({x, y, bw, 44});
      x += bw + 10;
    }
  } else {
    // Phones have no large picture. The empty frame is still what storyboardImgTapped hands to the
    // delegate there.
    _liveViewBG->setFrame({px, y, 0, 0});
    _liveViewBG->setHidden(true);
    const double previewH = std::round(pw * 0.66);
    _timelineViewBG->setFrame({px - 2, y - 2, pw + 4, previewH + 4});
    asyncImageView->setFrame({px, y, pw, previewH});
    _timelineView->setFrame({px, y, pw, previewH});
    y += previewH + 10;
    _lblPointedTime->setFrame({px, y, pw, 30});
    y += 40;
    const double bw = (pw - 6) / 2;
    // Two by two: i % 2 picks the column and i / 2 the row. In a column 114 wide each button is
    // (114 - 6) / 2 = 54 wide, and the second row starts 50 lower.
    for (size_t i = 0; i < 4; ++i) buttons()[i]->setFrame({px + (i % 2) * (bw + 6), y + (i / 2) * 50, bw, 44});
  }
  // The indicator sits above the date button: further on the short phone screen.
  const double screenH = Application::shared().screenSize().height;
  const double above = screenH == 568 ? 80 : 40;
  // Reads the date button's frame, so the buttons must be placed first.
  _loadingView->setFrame({px + pw / 2 - 18, _btnDay->frame().y() - above, 36, 36});
}

// Both labels show the same moment, cut down to the whole second.
void TimelineView::showTime(double seconds) {
  const std::string text = formatted("MMM dd, yyyy HH:mm:ss", std::floor(seconds));
  _lblPointedTime->setText(text);
  _lblLiveViewTime->setText(text);
}

// The table takes the value as its pointed time as well, so the pointer's moment moves with it.
void TimelineView::setInitTimestamp(double t) {
  _initTimestamp = t;
  _timeline->setInitTimestamp(t);
}

// Sets the interval from outside without telling the delegate, unlike
// setTimeIntervalButtonWithTag. Type 0 leaves every button unselected.
void TimelineView::setIntervalType(uint64_t type) {
  for (auto* b : buttons()) b->setSelected(false);
  if (type == 3) _btnSec->setSelected(true);
  if (type == 2) _btnMin->setSelected(true);
  if (type == 1) _btnHour->setSelected(true);
  showSelection();
  _timeline->setIntervalType(type);
}

// The background does not follow the selected state by itself, so this must run after each change
// of selection.
void TimelineView::showSelection() {
  for (auto* b : buttons())
    b->setBackgroundColor(b->isSelected() ? TimelineTableViewCell::accentColor() : Color::rgba(0.25, 0.27, 0.30, 1));
}

void TimelineView::setTimelineClipPlayable(bool playable, int64_t planType) {
  _planType = planType;
  _timeline->setTimelineClipPlayable(playable);
}

void TimelineView::setLoadingIndicatorAnimated(bool) {
  // Whatever the flag: the indicator only ever goes away from here.
  _loadingView->stopAnimating();
  _loadingView->setHidden(true);
}

// Taps are dropped during a scroll, so a button cannot change the interval while the rows are
// moving.
void TimelineView::btnTimeIntervalClick(Button& button) {
  if (_timeline->isTimelineScrolling()) return;
  setTimeIntervalButtonWithTag(button.tag());
}

// Applies a chosen interval and reports it. Tag 0 is only reported: the selection and the table's
// interval stay as they were. Tags outside 0 to 3 are ignored.
void TimelineView::setTimeIntervalButtonWithTag(int64_t tag) {
  // Keeps the view alive if the delegate lets go of it during the report.
  auto keep = shared_from_this();
  auto d = timelineDelegate_.lock();
  if (tag == 0) {
    if (d) d->timelineDidSelectIntervalType(0);
    return;
  }
  if (tag < 1 || tag > 3) return;
  _btnDay->setSelected(false);
  _btnHour->setSelected(tag == 1);
  _btnMin->setSelected(tag == 2);
  _btnSec->setSelected(tag == 3);
  showSelection();
  // The table is updated before the delegate is told, so a delegate that reads the interval back
  // sees the new one.
  _timeline->setIntervalType(static_cast<uint64_t>(tag));
  if (d) d->timelineDidSelectIntervalType(static_cast<uint64_t>(tag));
}

// A tap on a group mark moves one step finer, for example from hour (1) to minute (2). At 3 there
// is no finer step and nothing happens. It skips the scrolling check of btnTimeIntervalClick.
void TimelineView::timelineAppendGroupEvent(TimelineTableView&) {
  const uint64_t type = _timeline->getIntervalType();
  if (type != 3) setTimeIntervalButtonWithTag(static_cast<int64_t>(type + 1));
}

// Clears the previous preview before passing the report on.
void TimelineView::timelineWillBeginScrolling(TimelineTableView& table) {
  auto keep = shared_from_this();
  _loadingView->stopAnimating();
  _loadingView->setHidden(true);
  // Dropping the flag here lets the end of this scroll ask for a new preview even if the last one
  // never finished.
  _IsLoadingPreviewImg = false;
  asyncImageView->setUserInteractionEnabled(true);
  asyncImageView->setBackgroundColor(Color::clear());
  asyncImageView->clearImage();
  _timelineSnapshot->clearImage();
  _timelineView->setHidden(true);
  _timelineViewBG->setImage(Image::named("timeline_view_default"));
  // No moment is chosen while scrolling, so a tap on the preview reports 0 until the scroll ends.
  _eventTimestamp = 0;
  if (auto d = timelineDelegate_.lock()) d->timelineWillBeginScrolling(table);
}

// This report and the three after it are passed on unchanged, and dropped if the delegate is gone.
void TimelineView::timelineDidScrollToTop(TimelineTableView& table, double date) {
  if (auto d = timelineDelegate_.lock()) d->timelineDidScrollToTop(table, date);
}

void TimelineView::timelineDidScrollToBottom(TimelineTableView& table, double date) {
  if (auto d = timelineDelegate_.lock()) d->timelineDidScrollToBottom(table, date);
}

void TimelineView::timelineDidScrollToUpperThreshold(TimelineTableView& table) {
  if (auto d = timelineDelegate_.lock()) d->timelineDidScrollToUpperThreshold(table);
}

void TimelineView::timelineDidScrollToLowerThreshold(TimelineTableView& table) {
  if (auto d = timelineDelegate_.lock()) d->timelineDidScrollToLowerThreshold(table);
}

void TimelineView::timelineDidEndScrolling(TimelineTableView& table, double param) {
  auto keep = shared_from_this();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // The indicator stays while the handler is still updating this device's recordings, since more
  // rows may be on their way.
  if (hub && !hub->isDeviceUpdatingRecodingData(recordingType, _selectedDeviceNo) && _loadingView->isAnimating()) {
    _loadingView->stopAnimating();
    _loadingView->setHidden(true);
  }
  loadPreviewImgAndDateText(param);
  if (auto d = timelineDelegate_.lock()) d->timelineDidEndScrolling(table, param);
}

// Shows the pointed time and asks for the picture of the given moment. The two can differ, because
// the moment may be that of a mark or recording near the pointer. While a load is running the call
// changes nothing, not even the labels.
void TimelineView::loadPreviewImgAndDateText(double moment) {
  if (_IsLoadingPreviewImg) return;
  showTime(_timeline->getPointedTimeInterval());
  asyncImageView->setUserInteractionEnabled(false);
  asyncImageView->setBackgroundColor(Color::clear());
  asyncImageView->clearImage();
  _timelineSnapshot->clearImage();
  _timelineView->setImage(Image::named("timeline_view_play"));
  _timelineViewBG->setImage(Image::named("timeline_view_default"));
  // Zero stands for no moment: the preview stays blank, without play mark or taps.
  if (moment == 0) {
    _timelineView->setHidden(true);
    return;
  }
  asyncImageView->setUserInteractionEnabled(true);
  _timelineView->setHidden(false);
  // Stored before the handler is looked up, so a tap reports the right moment even when no picture
  // can be requested.
  _eventTimestamp = moment;
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  // Set before the request, so that an answer arriving during the call can clear it without being
  // overwritten afterwards.
  _IsLoadingPreviewImg = true;
  hub->getURLFromTime(moment, 0, _selectedDeviceNo, 0, recordingType,
                      std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<TimelineView>(shared_from_this())));
}

// Accepts only event 260 with a dictionary as its data and ignores everything else. An absent
// address or cookie becomes an empty string and is still handed to the image views.
void TimelineView::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event != 260) return;
  // The pointer form of any_cast gives null on another type instead of throwing.
  const Value* dict = std::any_cast<Value>(&data.data);
  if (!dict || !dict->is_object()) return;
  const std::string url = dict->contains("TimeLineURL") && (*dict)["TimeLineURL"].is_string()
                              ? (*dict)["TimeLineURL"].get<std::string>()
                              : std::string();
  const std::string cookie = dict->contains("TimeLineURLCookie") && (*dict)["TimeLineURLCookie"].is_string()
                                 ? (*dict)["TimeLineURLCookie"].get<std::string>()
                                 : std::string();
  auto self = std::static_pointer_cast<TimelineView>(shared_from_this());
  for (const auto& view : {asyncImageView, _timelineSnapshot}) {
    // Cookie and delegate are set before loading starts, so the request can use the one and its
    // result can reach the other.
    view->setLRCookie(cookie);
    view->setDelegate(std::weak_ptr<AsyncImageViewDelegate>(self));
    view->loadImageFromURL(url, nullptr, false);
  }
}

// Both image views report here, but only the main preview counts; the large picture's result
// neither ends the load nor changes the frame. A failure brings back the default frame picture and
// leaves the play mark and taps as they are.
void TimelineView::didLoadAsyncImageView(AsyncImageView& view, bool success) {
  if (&view != asyncImageView.get()) return;
  _IsLoadingPreviewImg = false;
  if (success) {
    asyncImageView->setBackgroundColor(Color::black());
    _timelineView->setImage(Image::named("timeline_view_play"));
    _timelineViewBG->setImage(Image::named("timeline_view"));
  } else {
    _timelineViewBG->setImage(Image::named("timeline_view_default"));
  }
}

void TimelineView::storyboardImgTapped() {
  auto keep = shared_from_this();
  if (auto d = timelineDelegate_.lock()) d->storyboardImgTapped(_eventTimestamp, _liveViewBG->frame());
}

// Shows a picture that is already at hand, without a request and without touching the loading
// flag. The moment is stored so that a tap reports it as it would for a loaded preview.
void TimelineView::showPreviewForGallery(double moment, std::shared_ptr<Image> picture) {
  showTime(moment);
  _eventTimestamp = moment;
  asyncImageView->clearImage();
  // Takes the preview's size at this moment, so the panel must be laid out first; layoutSubviews
  // does not resize this view later.
  auto iv = std::make_shared<ImageView>(asyncImageView->bounds());
  iv->setImage(std::move(picture));
  iv->setContentMode(ContentMode::ScaleAspectFit);
  asyncImageView->addSubview(iv);
  asyncImageView->setBackgroundColor(Color::black());
  asyncImageView->setUserInteractionEnabled(true);
  _timelineView->setHidden(false);
  _timelineView->setImage(Image::named("timeline_view_play"));
  _timelineViewBG->setImage(Image::named("timeline_view"));
}
