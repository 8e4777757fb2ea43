/*
 * Shows a camera's recorded events page by page and plays the clip of a tapped one. Event 264
 * brings the end of the recorded range; the page controller then sizes the table and has it load
 * the events up to that moment, and each further load appends older ones. A tap goes through the
 * table's weak delegate to the page, which asks the hub for an address. That address comes in as
 * event 260 and starts the player, or raises an alert when it is empty. The camera number and bar
 * height must be set before event 264 arrives.
 */
#include "EventListViewController.h"

#include <mutex>

#include "Classes/Core/TessaraGlobalHandler.h"
#include "RecordingText.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "tessaraMPMoviePlayerViewController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {
Color listBackground() { return Color::rgba(24 / 255.0, 24 / 255.0, 27 / 255.0, 1); }
}  // namespace

// ---- cell ----

NotificationTableViewCell::NotificationTableViewCell()
    : PaddingTableViewCell(TableViewCellStyle::Default, "NotificationTableViewCell") {
  // The thumbnail spans x 10 to 90 and the labels start at 105, a gap of 15. Only the labels
  // stretch with the cell.
  lblTitle = std::make_shared<Label>(Rect{105, 28, 200, 22});
  lblTitle->setFont(Font::boldSystemFont(16));
  lblTitle->setAutoresizingMask(FlexibleWidth);
  lblSubTitle = std::make_shared<Label>(Rect{105, 54, 200, 20});
  lblSubTitle->setFont(Font::systemFont(13));
  lblSubTitle->setAutoresizingMask(FlexibleWidth);
  contentView()->addSubview(lblTitle);
  contentView()->addSubview(lblSubTitle);
  image = std::make_shared<AsyncImageView>(Rect{10, 22, 80, 60});
  contentView()->addSubview(image);
}

void NotificationTableViewCell::registerLayouts() {
  // Both loadFromLayout and the page register this layout; the flag lets only the first call do
  // it.
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("NotificationTableViewCell", [](ViewController*) -> std::shared_ptr<View> {
      return std::make_shared<NotificationTableViewCell>();
    });
  });
}

std::shared_ptr<NotificationTableViewCell> NotificationTableViewCell::loadFromLayout() {
  registerLayouts();
  return std::dynamic_pointer_cast<NotificationTableViewCell>(Layouts::load("NotificationTableViewCell"));
}

// Table cells are reused, so the icon is made on the first call and afterwards only shown or
// hidden. It takes the thumbnail's frame and is added after it, which puts it on top.
void NotificationTableViewCell::setIsVideo(bool isVideo) {
  if (!_ivPlayButton) {
    _ivPlayButton = std::make_shared<ImageView>(Image::named("timeline_view_play"));
    _ivPlayButton->setFrame(image->frame());
    _ivPlayButton->setContentMode(ContentMode::Center);
    contentView()->addSubview(_ivPlayButton);
  }
  _ivPlayButton->setHidden(!isVideo);
}

// ---- table ----

void EventListTableViewController::viewDidLoad() {
  RefreshTableViewController::viewDidLoad();
  if (auto tv = tableView()) {
    tv->setTableFooterView(std::make_shared<View>(Rect{}));
    tv->setBackgroundColor(listBackground());
  }
  // Both pull strips start hidden. The footer appears once a page comes back full; nothing in this
  // class turns the header on.
  showPullView(false, kHeader);
  showPullView(false, kFooter);
  isHeaderShow = false;
}

// Takes seconds, while the events carry milliseconds. Without a hub the page is empty, which the
// callers take as the end of the list.
std::vector<tsiEventInfo> EventListTableViewController::eventPage(double seconds) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return {};
  // A page ends at its moment and holds it: the recorded range ends at the newest event, which the
  // hub's window (its end left out) would drop. One millisecond on, the smallest step of a stamp.
  return hub->getEventListDataWithKorvoNo(currentTessaraNo, recordingType, 0, seconds + 0.001);
}

// The footer sits at the end of the content, so this has to follow reloadData, when the height
// counts the new rows.
void EventListTableViewController::placeFooter() {
  if (auto tv = tableView()) reloadPullLayout(tv->contentSize().height, kFooter);
}

// Starts the list afresh. The number is stored first because eventPage reads it. A full page is
// taken to mean that more may follow: if the camera has exactly kPageSize events, the footer still
// shows, and the next pull brings an empty page and removes it.
void EventListTableViewController::setCurrentTessaraNo(const std::string& no, double timestamp) {
  currentTessaraNo = no;
  arData.clear();
  auto page = eventPage(timestamp);
  arData.insert(arData.end(), page.begin(), page.end());
  if (auto tv = tableView()) tv->reloadData();
  isFooterShow = page.size() >= kPageSize;
  if (isFooterShow) {
    showPullView(true, kFooter);
    placeFooter();
  } else {
    showPullView(false, kFooter);
  }
}

void EventListTableViewController::refreshNextPage() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The load waits for kMoreDelay. The weak pointer lets the table go away in the meantime, in
  // which case nothing is loaded.
  platform::performAfter(
      this, kMoreDelay,
      [weak] {
        if (auto self = std::static_pointer_cast<EventListTableViewController>(weak.lock())) self->delayUpdate();
      },
      "delayUpdate");
}

void EventListTableViewController::delayUpdate() {
  if (!arData.empty()) {
    // The page ends 1 ms before the last listed event, so that event is not listed twice.
    const double lastMs = std::stod(arData.back().timestamp.empty() ? "0" : arData.back().timestamp);
    // With a last stamp of 5000 ms this asks for 4.999 s. eventPage adds 0.001, so the hub's
    // window ends at 5.000 with that moment left out: the listed event is excluded and one at 4999
    // ms is still found.
    auto page = eventPage((lastMs - 1) / 1000.0);
    arData.insert(arData.end(), page.begin(), page.end());
    // The strip follows the last page: a short page is the end, and no pull asks again.
    isFooterShow = page.size() >= kPageSize;
  } else {
    // An empty list has no last stamp to continue from, so there is nothing more to ask for.
    isFooterShow = false;
  }
  if (auto tv = tableView()) tv->reloadData();
  if (isFooterShow) placeFooter();
  showPullView(isFooterShow, kFooter);
  // Reached with or without new rows, so the pull's loading state ends even when the page was
  // empty.
  stopPullLoading();
}

int64_t EventListTableViewController::numberOfRowsInSection(TableView&, int64_t) {
  if (arData.empty()) showPullView(false, kFooter);
  return static_cast<int64_t>(arData.size());
}

std::shared_ptr<TableViewCell> EventListTableViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  auto cell =
      std::dynamic_pointer_cast<NotificationTableViewCell>(tv.dequeueReusableCellWithIdentifier("NotificationTableViewCell"));
  if (!cell) cell = NotificationTableViewCell::loadFromLayout();
  // A row outside the data gets the cell without new content instead of reading past arData.
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= arData.size()) return cell;
  const tsiEventInfo& e = arData[static_cast<size_t>(ip.row)];
  std::string title = e.name();
  if (e.uid == "256") title = localizedString("IPCAMSETVC_TITLE_ROW_MD");
  if (e.uid == "512") title = localizedString("IPCAMSETVC_TITLE_ROW_SD");
  cell->lblTitle->setText(title);
  cell->lblTitle->setTextColor(Color::white());
  double ms = 0;
  // A stamp that is not a number makes stod throw. The row then shows the date for 0, and the rest
  // of the table is still built.
  try {
    ms = std::stod(e.timestamp);
  } catch (...) {
    ms = 0;
  }
  cell->lblSubTitle->setText(recordingDateText("MMM dd yyyy HH:mm:ss", ms / 1000.0));
  cell->lblSubTitle->setTextColor(Color::rgba(137 / 255.0, 137 / 255.0, 137 / 255.0, 1));
  cell->setBackgroundColor(listBackground());
  cell->contentView()->setBackgroundColor(listBackground());
  cell->image->setNotDoLowerCase(true);
  auto placeholder = std::make_shared<ImageView>(Image::named("playback_thumbnail"));
  placeholder->setFrame({0, 0, 80, 60});
  cell->image->loadImageFromURL(platform::stringValue(e.preview, "s"), placeholder, false);
  cell->setIsVideo(true);
  return cell;
}

void EventListTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (ip.row < 0 || static_cast<size_t>(ip.row) >= arData.size()) return;
  // A copy, because the delegate could cause arData to be replaced while it is still using the
  // event.
  const tsiEventInfo event = arData[static_cast<size_t>(ip.row)];
  if (auto d = delegate.lock()) d->didSelectEvent(event);
}

// ---- page ----

EventListViewController::~EventListViewController() {
  // The centre knows this observer by its raw pointer, so it must be removed before the object is
  // gone.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (player_) player_->moviePlayer()->stop();
}

// Also registers the cell's and the pull strips' layouts, so that they exist before the table
// needs them. The flag below covers only this page's own layout.
void EventListViewController::registerLayouts() {
  NotificationTableViewCell::registerLayouts();
  RefreshView::registerLayouts();
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("EventListViewController", [](ViewController*) -> std::shared_ptr<View> {
      const Rect b = Application::shared().screenBounds();
      return std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
    });
  });
}

void EventListViewController::loadView() {
  registerLayouts();
  setView(Layouts::load("EventListViewController", this));
}

void EventListViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto self = std::static_pointer_cast<EventListViewController>(shared_from_this());
  eventListTableVC_ = makeEventListTable();
  // The delegate and the recording type are handed over before the table's view is requested, so
  // both are there when it loads.
  eventListTableVC_->delegate = std::weak_ptr<EventListTableViewDelegate>(self);
  eventListTableVC_->recordingType = recordingType;
  addChildViewController(eventListTableVC_);
  view()->addSubview(eventListTableVC_->view());
  if (isPad()) {
    playbackView_ = std::make_shared<View>(Rect{30, 90, 600, 530});
    playbackView_->setBackgroundColor(Color::white());
    view()->addSubview(playbackView_);
    // The black area lies 6 points inside the white one on each side: 30 + 6 = 36, 90 + 6 = 96,
    // 600 - 12 = 588 and 530 - 12 = 518. The player later uses this frame; on a phone _playerFrame
    // is not set here.
    _playerFrame = Rect{36, 96, 588, 518};
    auto black = std::make_shared<View>(_playerFrame);
    black->setBackgroundColor(Color::black());
    view()->addSubview(black);
  }
  view()->setBackgroundColor(listBackground());
}

void EventListViewController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  // Null when the payload has another type. Event 264 is then ignored, while event 260 treats it
  // as an empty address and shows the alert.
  const auto* value = std::any_cast<platform::Value>(&data.data);
  if (data.event == 264) {
    if (!value || !eventListTableVC_) return;
    const double t = value->is_object() && value->contains("RecordingEndTime")
                         ? platform::doubleValue((*value)["RecordingEndTime"])
                         : 0;
    const Rect b = view()->bounds();
    if (isPad()) {
      const Rect screen = Application::shared().screenBounds();
      // Right of the player's frame: at x 330 the list ran under the 600-point frame beside it.
      const double x = playbackView_ ? playbackView_->frame().maxX() + 10 : 330;
      // The white frame ends at 30 + 600 = 630, so x is 640 and a screen 1024 wide leaves 384 for
      // the list. The top and the height both allow for the picker bar of btnHeight.
      eventListTableVC_->view()->setFrame({x, btnHeight, screen.width() - x, b.height() - btnHeight});
    } else {
      eventListTableVC_->view()->setFrame({0, btnHeight, b.width(), b.height() - btnHeight});
    }
    eventListTableVC_->setCurrentTessaraNo(_seletedDeviceNo, t);
    if (auto tv = eventListTableVC_->tableView()) tv->reloadData();
    return;
  }
  if (data.event == 260) {
    const std::string url = value ? platform::stringValue(*value, "TimeLineURL") : std::string();
    if (url.empty()) {
      auto alert = std::make_shared<AlertView>(localizedString("MSG_ERROR"),
                                               localizedString("CNVR_PLAYBACK_ERROR_MESSAGE"),
                                               std::weak_ptr<AlertViewDelegate>(), localizedString("UI_BTN_OK"));
      alert->show();
      return;
    }
    playClip(url);
  }
}

void EventListViewController::didSelectEvent(const tsiEventInfo& event) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  double ms = 0;
  try {
    ms = std::stod(event.timestamp);
  } catch (...) {
    // Unlike the row text, which falls back to 0, an unreadable stamp ends the request here: a
    // moment of 0 would ask for a clip other than the tapped one.
    return;
  }
  // The hub takes moments in seconds; the event's own stamp is milliseconds.
  hub->getURLFromTime(ms / 1000.0, 0, _seletedDeviceNo, 2, recordingType,
                      std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<EventListViewController>(shared_from_this())));
}

void EventListViewController::playClip(const std::string& address) {
  auto self = std::static_pointer_cast<EventListViewController>(shared_from_this());
  std::weak_ptr<EventListViewController> weak = self;
  // The previous player is passed in and the result takes its place, so the page holds one player
  // at a time. The finish handler is weak because the page owns the player.
  player_ = tessaraMPMoviePlayerViewController::playForPage(
      *this, address, _playerFrame, player_, std::weak_ptr<GestureRecognizerDelegate>(self), [weak] {
        if (auto s = weak.lock()) s->moviePlayerFinishedMovie();
      });
}

// Ends the observing and takes the player's view off the screen but keeps player_, which the next
// playClip passes on. A view already removed is left alone, so a second call changes nothing.
void EventListViewController::moviePlayerFinishedMovie() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (!player_) return;
  auto pv = player_->moviePlayer()->view();
  if (pv->superview()) pv->removeFromSuperview();
}
