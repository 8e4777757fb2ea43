/*
 * Ties a timeline panel to the hub that supplies its rows and clip addresses. Settings made before
 * the page shows are stored and handed over when viewWillAppear builds the panel. Requests go out
 * through requestRows and requestClipAddress with the page as weak delegate, and
 * onRecordingDidReceiveData sorts the answers by event number: 267 leads to a second request, 266
 * and 268 fill the panel, 260 starts a clip. hasTimelineData_ links answers and scrolling: while
 * it is false, the end of a scroll starts the one-shot timer that asks again.
 */
#include "TimeLineViewController.h"

#include <chrono>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"
#include "tessaraMPMoviePlayerViewController.h"

using namespace platform::ui;
using platform::Value;


TimeLineViewController::TimeLineViewController() : ViewController("TimeLineViewController") {}

TimeLineViewController::~TimeLineViewController() {
  if (updateTimer) updateTimer->invalidate();
  platform::cancelPreviousPerformRequests(this);
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (player_) player_->moviePlayer()->stop();
}

void TimeLineViewController::registerLayouts() {
  TimelineView::registerLayouts();
  auto build = [](ViewController* owner) -> std::shared_ptr<View> {
    const Rect b = Application::shared().screenBounds();
    auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
    // Made at the screen's size; the tab bar that holds it decides its size afterwards (a tablet's
    // is shorter by its navigation bar once presented), and the page follows.
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->setBackgroundColor(Color::rgba(0.13, 0.14, 0.16, 1));
    auto c = std::make_shared<View>(v->bounds());
    c->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    v->addSubview(c);
    if (auto* page = dynamic_cast<TimeLineViewController*>(owner)) page->container = c;
    return v;
  };
  Layouts::registerLayout("TimeLineViewController", build);
  Layouts::registerLayout("TimeLineViewController_iPad", build);
}

void TimeLineViewController::loadView() {
  auto v = Layouts::load(Layouts::nameForIdiom("TimeLineViewController"), this);
  // Reached when no layout can be loaded under the name; the container is still made, so the panel
  // has the same place to go.
  if (!v) {
    const Rect b = Application::shared().screenBounds();
    v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
    container = std::make_shared<View>(v->bounds());
    v->addSubview(container);
  }
  setView(v);
}

void TimeLineViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  shouldInitUI = true;
}

void TimeLineViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (!shouldInitUI) return;
  // Built the first time the page shows, over the whole container.
  const Rect frame = container ? container->bounds() : view()->bounds();
  _timeline = TimelineView::initWithFrame(frame, _initTimestamp);
  auto self = std::static_pointer_cast<TimeLineViewController>(shared_from_this());
  _timeline->setTimelineDelegate(std::weak_ptr<TimelineViewDelegate>(self));
  _timeline->setSelectedDeviceNo(deviceNo());
  _timeline->setRecordingType(recordingType);
  _timeline->setTimelineClipPlayable(isClipPlayable, _planType);
  _timeline->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  (container ? container : view())->addSubview(_timeline);
  // Untouchable until the tab bar hands over the recorded range.
  _timeline->setUserInteractionEnabled(_initTimestamp != 0);
  _timeline->setCellHeight(isPad() ? 116 : 90);
  shouldInitUI = false;
  _bShiftToMidDay = false;
}

void TimeLineViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // deviceButtonClick gives up without a panel, and viewWillAppear has built it by now. Clearing
  // the flag limits this to one query per setIsFirstQueryData(true).
  if (_bIsFirstQueryData) deviceButtonClick();
  _bIsFirstQueryData = false;
}

std::string TimeLineViewController::deviceNo() const {
  return selectedDeviceObject ? selectedDeviceObject->streamerTessaraNumber : std::string();
}

// Kept as well as passed on, since the call may come before the panel exists; viewWillAppear then
// hands the stored values over.
void TimeLineViewController::setTimelineClipPlayable(bool playable, int64_t planType) {
  isClipPlayable = playable;
  _planType = planType;
  if (_timeline) _timeline->setTimelineClipPlayable(playable, planType);
}

// Before the panel exists the moment is just stored, and viewWillAppear reads it: 0 leaves the
// panel untouchable. Later calls go straight to the panel and unlock its touches.
void TimeLineViewController::setInitTimestamp(double t) {
  _initTimestamp = t;
  if (!_timeline) return;
  _timeline->setInitTimestamp(t);
  _timeline->setUserInteractionEnabled(true);
}

// Unlike the two setters above, this keeps nothing: a call before the panel exists is lost.
void TimeLineViewController::setIntervalType(uint64_t t) {
  if (_timeline) _timeline->setIntervalType(t);
}

void TimeLineViewController::setLoadingIndicatorAnimated(bool animated) {
  if (_timeline) _timeline->setLoadingIndicatorAnimated(animated);
}

// The answer arrives through onRecordingDidReceiveData as event 266, 267 or 268, matching data
// types 0, 1 and 2. Without a hub the request is dropped and no answer follows.
void TimeLineViewController::requestRows(double timestamp, uint64_t intervalType, uint64_t dataType) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->getTimeLineDataWithKorvoNo(
      deviceNo(), timestamp, intervalType, recordingType, _planType, dataType,
      std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<TimeLineViewController>(shared_from_this())));
}

void TimeLineViewController::deviceButtonClick() {
  if (!_timeline) return;
  _timeline->setLoadingIndicatorAnimated(true);
  requestRows(_initTimestamp, _timeline->getIntervalType(), kRefreshFirst);
  _timeline->setSelectedDeviceNo(deviceNo());
  auto hub = TessaraGlobalHandler::sharedInstance();
  // With no update running for this device the indicator shows for just 0.3 s; during one it stays
  // on until someone calls setLoadingIndicatorAnimated(false).
  if (hub && !hub->isDeviceUpdatingRecodingData(recordingType, deviceNo())) {
    std::weak_ptr<TimeLineViewController> weak = std::static_pointer_cast<TimeLineViewController>(shared_from_this());
    platform::performAfter(std::weak_ptr<const void>(weak.lock()), 0.3, [weak] {
      auto self = weak.lock();
      if (self && self->_timeline) self->_timeline->setLoadingIndicatorAnimated(false);
    });
  }
}

// ---- refresh timer ----

void TimeLineViewController::startRefreshTimer() {
  // At most one refresh is pending: a new start throws the old one away, so the 2 s count from the
  // latest call.
  stopRefreshTimer();
  std::weak_ptr<TimeLineViewController> weak = std::static_pointer_cast<TimeLineViewController>(shared_from_this());
  updateTimer = platform::Timer::scheduled(
      kRefreshDelay, false,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->refreshTimerFired();
      },
      std::weak_ptr<const void>(weak.lock()));
}

void TimeLineViewController::stopRefreshTimer() {
  if (updateTimer) updateTimer->invalidate();
  updateTimer.reset();
}

void TimeLineViewController::refreshTimerFired() {
  updateTimer.reset();
  if (!_timeline) return;
  requestRows(_timeline->getPointedTimeInterval(), _timeline->getIntervalType(), kRefreshFirst);
  _timeline->setSelectedDeviceNo(deviceNo());
}

// ---- timeline reports ----

void TimeLineViewController::timelineWillBeginScrolling(TimelineTableView&) {
  // The pending refresh would ask for the moment under the pointer, which is about to change.
  stopRefreshTimer();
  // A clip playing inside the page belongs to the moment the user is now leaving.
  removeEmbeddedPlayer();
}

void TimeLineViewController::timelineDidScrollToTop(TimelineTableView&, double date) {
  // Rows that already reach the newest recording have nothing above them.
  if (!(date < _initTimestamp) || !_timeline) return;
  // The answer will bring rows without marks and bars, so the flag is cleared now. The table
  // reports the end of scrolling later in the same round, and that report restarts the same timer.
  hasTimelineData_ = false;
  requestRows(_timeline->getPointedTimeInterval(), _timeline->getIntervalType(), kRowsOnly);
  _timeline->setSelectedDeviceNo(deviceNo());
  startRefreshTimer();
}

void TimeLineViewController::timelineDidScrollToBottom(TimelineTableView&, double) {
  if (!_timeline) return;
  hasTimelineData_ = false;
  requestRows(_timeline->getPointedTimeInterval(), _timeline->getIntervalType(), kRowsOnly);
  _timeline->setSelectedDeviceNo(deviceNo());
  startRefreshTimer();
}

void TimeLineViewController::timelineDidEndScrolling(TimelineTableView&, double) {
  if (!hasTimelineData_) startRefreshTimer();
}

void TimeLineViewController::timelineDidSelectIntervalType(uint64_t type) {
  if (!_timeline) return;
  // Type 0 is not an interval but the request to pick a day; the choice comes back in
  // dateDoneClick. Other types ask for rows at the moment under the pointer.
  if (type == 0) {
    auto self = std::static_pointer_cast<TimeLineViewController>(shared_from_this());
    datePicker_ = tessaraDatePicker::initWithViewController(std::weak_ptr<ViewController>(self),
                                                            std::weak_ptr<tessaraDatePickerDelegate>(self));
    auto toDate = [](std::optional<double> s) -> std::optional<tessaraDatePicker::Date> {
      if (!s) return std::nullopt;
      return tessaraDatePicker::Date(
          std::chrono::duration_cast<tessaraDatePicker::Date::duration>(std::chrono::duration<double>(*s)));
    };
    datePicker_->setMaximumDate(toDate(_maximumDate));
    datePicker_->setMinimumDate(toDate(_minimumDate));
    datePicker_->showDatePicker();
    return;
  }
  requestRows(_timeline->getPointedTimeInterval(), type, kRefreshFirst);
}

void TimeLineViewController::dateDoneClick(double dayStart) {
  if (!_timeline) return;
  // 43200 s are 12 hours: a day starting at 86400 gives 129600. The panel is told at once, but the
  // scroll waits for the full rows of event 268, which is why the moment and the flag are kept.
  const double noon = dayStart + 43200;
  _midDayTimestamp = noon;
  _bShiftToMidDay = true;
  _timeline->setCurrentTimestamp(noon);
  requestRows(noon, _timeline->getIntervalType(), kRefreshFirst);
}

// ---- hub answers ----

void TimeLineViewController::answerRows(const Value& data, bool animated) {
  auto number = [&data](const char* key) {
    if (!data.contains(key)) return 0.0;
    const Value& v = data[key];
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) {
      try {
        return std::stod(v.get<std::string>());
      } catch (...) {
      }
    }
    return 0.0;
  };
  // The limits go in before the rows, because the table sizes its header by the end limit while it
  // takes the rows.
  _timeline->setDuduvEDIStartTime(number("DuduvEDIStartTime"));
  _timeline->setDuduvEDIEndTime(number("DuduvEDIEndTime"));
  _timeline->setTimelineDataSource(data.contains("TimelineInfo") ? data["TimelineInfo"] : Value::array(), animated);
  const bool bottom = data.contains("TimelineIsBottom") && data["TimelineIsBottom"].is_boolean()
                          ? data["TimelineIsBottom"].get<bool>()
                          : (data.contains("TimelineIsBottom") && data["TimelineIsBottom"].is_number() &&
                             data["TimelineIsBottom"].get<double>() != 0);
  _timeline->drawFooter(bottom);
}

void TimeLineViewController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  // Holds the page for the whole call, whatever the calls below release.
  auto keep = shared_from_this();
  const Value* dict = std::any_cast<Value>(&data.data);
  switch (data.event) {
    case 266:
      if (!_timeline || !dict || !dict->is_object()) return;
      answerRows(*dict, false);
      hasTimelineData_ = false;
      break;
    case 268: {
      if (!_timeline || !dict || !dict->is_object()) return;
      answerRows(*dict, true);
      if (_bShiftToMidDay) {
        std::weak_ptr<TimeLineViewController> weak =
            std::static_pointer_cast<TimeLineViewController>(shared_from_this());
        const double noon = _midDayTimestamp;
        // Taking the rows makes the table scroll to a moment of its own; the jump to noon comes
        // 0.5 s later so that it follows that scroll. Noon is copied, as another pick may change
        // the member meanwhile.
        platform::performAfter(std::weak_ptr<const void>(weak.lock()), 0.5, [weak, noon] {
          auto self = weak.lock();
          if (self && self->_timeline) self->_timeline->scrollToDate(noon);
        });
        _bShiftToMidDay = false;
      }
      _timeline->loadPreviewImgAndDateText(_timeline->getPointedTimeInterval());
      hasTimelineData_ = true;
      break;
    }
    case 267:
      // This answer's data is not read; it just leads to a kFullRows request, answered by 268. A
      // kRefreshFirst request thus takes two rounds to reach the screen.
      if (_timeline) requestRows(_timeline->getPointedTimeInterval(), _timeline->getIntervalType(), kFullRows);
      break;
    case 260: {
      const std::string address =
          dict && dict->is_object() && dict->contains("TimeLineURL") && (*dict)["TimeLineURL"].is_string()
              ? (*dict)["TimeLineURL"].get<std::string>()
              : std::string();
      if (address.empty()) {
        auto alert = std::make_shared<AlertView>(
            platform::localizedString("MSG_ERROR"), platform::localizedString("CNVR_PLAYBACK_ERROR_MESSAGE"),
            std::weak_ptr<AlertViewDelegate>(), platform::localizedString("UI_BTN_OK"));
        alert->show();
        return;
      }
      playClip(address);
      break;
    }
    default:
      break;
  }
}

// ---- playback ----

void TimeLineViewController::storyboardImgTapped(double moment, Rect liveViewFrame) {
  // Kept until the address arrives with event 260, when playClip needs it.
  _playerFrame = liveViewFrame;
  // Plan types 0 and 1 ask for URL type 2, others for 3, among them the initial 999.
  requestClipAddress(moment, _planType == 0 || _planType == 1 ? 2 : 3);
}

void TimeLineViewController::requestClipAddress(double moment, uint64_t urlType) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->getURLFromTime(
      moment, 0, deviceNo(), urlType, recordingType,
      std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<TimeLineViewController>(shared_from_this())));
}

void TimeLineViewController::removeEmbeddedPlayer() {
  tessaraMPMoviePlayerViewController::removeEmbedded(this, player_);
}

void TimeLineViewController::playClip(const std::string& address) {
  // The frame came in the panel's coordinates, while the player is placed in the page's view.
  const Rect frame = _timeline ? _timeline->convertRectToView(_playerFrame, view().get()) : _playerFrame;
  auto self = std::static_pointer_cast<TimeLineViewController>(shared_from_this());
  std::weak_ptr<TimeLineViewController> weak = self;
  // The previous player goes in and the one to keep comes back. The callback holds the page
  // weakly, so that a player owned by the page does not own the page in turn.
  player_ = tessaraMPMoviePlayerViewController::playForPage(
      *this, address, frame, player_, std::weak_ptr<GestureRecognizerDelegate>(self), [weak] {
        if (auto s = weak.lock()) s->moviePlayerFinishedMovie();
      });
}

void TimeLineViewController::moviePlayerFinishedMovie() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (!player_) return;
  // player_ itself is kept, so clipPlayer still returns it after the end; just its view is taken
  // down, if it sits in another view at all.
  auto pv = player_->moviePlayer()->view();
  if (pv->superview()) pv->removeFromSuperview();
}
