/*
 * Builds a day-by-day event log from a table controller and the page around it. The page hands its
 * settings to the table, then starts a query; the table turns the moment into a day start, asks
 * the hub, and receives the answer as a recording delegate. That answer changes the list of days,
 * from which sections, rows and the "more" row are computed on reload. A chosen row travels back
 * from table to page to the page's delegate. The same page class also runs as a modal results
 * page, where the page type makes an answer replace the list instead of extending it.
 */
#include "EventLogViewController.h"

#include <mutex>

#include "Classes/Core/tessaraBaseNavigationController.h"
#include "RecordingText.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layouts.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

// ---- cell ----

EventLogTableViewCell::EventLogTableViewCell(std::string reuseIdentifier)
    : PaddingTableViewCell(TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  // These frames are starting values; layoutSubviews replaces both from the cell's real width.
  lbTitle = std::make_shared<Label>(Rect{15, 0, 250, 64});
  lbTitle->setFont(Font::systemFont(16));
  lbTitle->setTextColor(Color::rgba(44 / 255.0, 46 / 255.0, 47 / 255.0, 1));
  arrowImg = std::make_shared<ImageView>(Image::named("eventlog_more_arrow"));
  arrowImg->setFrame({0, 22, 20, 20});
  contentView()->addSubview(lbTitle);
  contentView()->addSubview(arrowImg);
}

// The factory builds the cell with its default identifier "DefaultCell", the one the table
// dequeues by, so cells made through the layout can be reused. The once flag lets loadFromLayout
// call this each time without registering again.
void EventLogTableViewCell::registerLayouts() {
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("EventLogTableViewCell",
                            [](ViewController*) -> std::shared_ptr<View> { return std::make_shared<EventLogTableViewCell>(); });
  });
}

std::shared_ptr<EventLogTableViewCell> EventLogTableViewCell::loadFromLayout() {
  registerLayouts();
  return std::dynamic_pointer_cast<EventLogTableViewCell>(Layouts::load("EventLogTableViewCell"));
}

// The two priorities are swapped as a pair so that they are never equal after a call;
// layoutSubviews compares them to decide where the title ends. Changing the arrow's visibility on
// its own would leave the title at its former width.
void EventLogTableViewCell::setArrowImgHidden(bool hidden) {
  arrowImg->setHidden(hidden);
  lbTitleToImg = hidden ? kLowPriority : kHighPriority;
  lbTitleToSuperView = hidden ? kHighPriority : kLowPriority;
  setNeedsLayout();
}

void EventLogTableViewCell::layoutSubviews() {
  PaddingTableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  // In a cell 320 wide the arrow starts at 285. The title then ends at 280 and is 265 wide, or
  // ends at 305 and is 290 wide when the arrow is hidden. The clamp below keeps a very narrow cell
  // from giving a negative width.
  arrowImg->setFrame({b.width() - 35, (b.height() - 20) / 2, 20, 20});
  // The stronger trailing constraint wins: to the arrow while it shows, else to the cell's edge.
  const double right = lbTitleToImg > lbTitleToSuperView ? b.width() - 40 : b.width() - 15;
  lbTitle->setFrame({15, 0, std::max(0.0, right - 15), b.height()});
}

// ---- table ----

void EventLogTableViewController::viewDidLoad() {
  RefreshTableViewController::viewDidLoad();
  if (auto tv = tableView()) tv->setTableFooterView(std::make_shared<View>(Rect{}));
}

double EventLogTableViewController::parseDateFormate(double seconds) { return TessaraGlobalHandler::startOfDay(seconds); }

// The refresh flag is stored before the request goes out because the answer handler reads it from
// the member to choose between replacing and appending. The number and plan are kept so that
// delayUpdate can ask for another day with the same settings.
void EventLogTableViewController::setCurrentTessaraNo(const std::string& no, double timestamp, int64_t plan,
                                                      bool refresh) {
  currentTessaraNo = no;
  planType = plan;
  isRefresh = refresh;
  requestHistory(no, parseDateFormate(timestamp), plan);
}

// The hub is given a weak reference, made from shared_from_this, so this controller must already
// be owned by a shared_ptr. Without a hub nothing is requested and the list stays as it is.
void EventLogTableViewController::requestHistory(const std::string& no, double dayStart, int64_t plan) {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub) return;
  hub->getEventHistoryWithKorvoNo(
      no, dayStart, 1, recordingType, plan,
      std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<EventLogTableViewController>(shared_from_this())));
}

void EventLogTableViewController::clearEventLogData() {
  arData.clear();
  if (auto tv = tableView()) tv->reloadData();
}

// Days match on exactly equal start times, and the last match wins if there are several. Index 0
// is a valid result, so absence is reported as kNotFound and must be tested before indexing.
int64_t EventLogTableViewController::isFindInDataArray(const RecordingHistoryDay& day) const {
  int64_t found = kNotFound;
  for (size_t i = 0; i < arData.size(); ++i)
    if (arData[i].dayStart == day.dayStart) found = static_cast<int64_t>(i);
  return found;
}

// Places the footer by the table's content height, so it has to run after a reload that changed
// the rows.
void EventLogTableViewController::placeFooter() {
  if (auto tv = tableView()) reloadPullLayout(tv->contentSize().height, kFooter);
}

void EventLogTableViewController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so a
  // different event number and an unexpected payload both end in the error view, which also
  // empties the list.
  const auto* history = data.event == 261 ? std::any_cast<RecordingEventHistory>(&data.data) : nullptr;
  if (!history) {
    setErrorView(true);
    return;
  }
  setErrorView(false);
  auto tv = tableView();
  if (pageType == 1) {
    arData = history->days;
    isShowLoadMore = false;
  } else if (isRefresh) {
    // A refresh looks up just the first day of the answer: if listed, that day is overwritten in
    // place, otherwise the whole answer is appended. An empty answer keeps the current days, and
    // isShowLoadMore keeps its value in each case.
    if (!history->days.empty()) {
      const int64_t at = isFindInDataArray(history->days.front());
      if (at != kNotFound)
        arData[static_cast<size_t>(at)] = history->days.front();
      else
        arData.insert(arData.end(), history->days.begin(), history->days.end());
    }
    if (tv) tv->setContentOffset({0, 0}, false);
  } else {
    arData.insert(arData.end(), history->days.begin(), history->days.end());
    isShowLoadMore = !history->isBottom;
  }
  // Reload comes after both the days and isShowLoadMore are settled, since the row counts depend
  // on the two together.
  if (tv) tv->reloadData();
  if (pageType == 1) {
    isFooterShow = false;
  } else {
    isFooterShow = true;
    placeFooter();
  }
}

// An index outside the list counts as zero events, so callers can pass a section unchecked. The
// negative test comes first because the cast to size_t would turn -1 into a huge number.
int64_t EventLogTableViewController::eventCount(int64_t section) const {
  if (section < 0 || static_cast<size_t>(section) >= arData.size()) return 0;
  return static_cast<int64_t>(arData[static_cast<size_t>(section)].events.size());
}

int64_t EventLogTableViewController::numberOfSectionsInTableView(TableView&) {
  if (arData.empty()) showPullView(false, kFooter);
  return static_cast<int64_t>(arData.size());
}

// An empty day still takes one row for "no_data", and the last section gains one more while
// further days can be loaded. With 5 events the last section has 6 rows with "more" and 5 without;
// with no events it has 2 or 1. isLastCell and cellForRowAtIndexPath rely on the same arithmetic.
int64_t EventLogTableViewController::numberOfRowsInSection(TableView&, int64_t section) {
  const int64_t n = eventCount(section);
  rowCount = n;
  const bool last = section == static_cast<int64_t>(arData.size()) - 1;
  if (isShowLoadMore && last) return n == 0 ? 2 : n + 1;
  return std::max<int64_t>(n, 1);
}

// Finds the closing row of the last section. With 5 events that is row 5 when "more" is shown and
// row 4 otherwise; with none it is row 1 or row 0. A true result alone does not mean "more", so
// callers test isShowLoadMore as well.
bool EventLogTableViewController::isLastCell(const IndexPath& ip) const {
  if (arData.empty() || ip.section != static_cast<int64_t>(arData.size()) - 1) return false;
  const int64_t n = eventCount(ip.section);
  if (n == 0) return ip.row == (isShowLoadMore ? 1 : 0);
  return ip.row == (isShowLoadMore ? n : n - 1);
}

std::shared_ptr<View> EventLogTableViewController::viewForHeaderInSection(TableView& tv, int64_t section) {
  auto header = std::make_shared<View>(Rect{0, 0, tv.bounds().width(), kHeaderHeight});
  // On a tablet the label is inset on both sides: in a table 1024 wide it starts at 192 and is 640
  // wide.
  const double inset = isPad() ? kTabletPadding : 0;
  auto label = std::make_shared<Label>(Rect{inset, 0, tv.bounds().width() - 2 * inset, kHeaderHeight});
  label->setBackgroundColor(Color::rgba(0.9, 0.9, 0.9, 1));
  // Darker than the system grey so the date stays readable on the grey strip.
  label->setTextColor(Color::darkGray());
  label->setFont(Font::systemFont(14));
  if (section >= 0 && static_cast<size_t>(section) < arData.size())
    label->setText("  " + recordingDateText("MMM dd, yyyy", arData[static_cast<size_t>(section)].dayStart));
  header->addSubview(label);
  return header;
}

// The branches are tried in order: the "more" row, then an event, then "no_data" for what remains.
// "More" and "no_data" share one reuse identifier, so a recycled cell may come from the other
// kind; both branches therefore set text, arrow and selection style afresh.
std::shared_ptr<TableViewCell> EventLogTableViewController::cellForRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  const float padding = isPad() ? static_cast<float>(kTabletPadding) : 0;
  const int64_t n = eventCount(ip.section);
  const bool last = ip.section == static_cast<int64_t>(arData.size()) - 1;
  auto defaultCell = [&] {
    auto cell = std::dynamic_pointer_cast<EventLogTableViewCell>(tv.dequeueReusableCellWithIdentifier("DefaultCell"));
    if (!cell) cell = EventLogTableViewCell::loadFromLayout();
    cell->setPadding(padding);
    cell->lbTitle->setTextAlignment(TextAlignment::Center);
    return cell;
  };
  if (isShowLoadMore && last && isLastCell(ip)) {
    auto cell = defaultCell();
    cell->lbTitle->setText(localizedString("more"));
    cell->setArrowImgHidden(false);
    cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
    cell->setUserInteractionEnabled(true);
    return cell;
  }
  // The row test matters in the last section, which can hold one row beyond its events.
  if (n > 0 && ip.row < n) {
    auto cell = std::dynamic_pointer_cast<PaddingTableViewCell>(tv.dequeueReusableCellWithIdentifier("RecordCell"));
    if (!cell) cell = std::make_shared<PaddingTableViewCell>(TableViewCellStyle::Subtitle, "RecordCell");
    cell->setPadding(padding);
    const tsiEventInfo& e = arData[static_cast<size_t>(ip.section)].events[static_cast<size_t>(ip.row)];
    // The event's policy is the fallback title; the two uid values below, compared as text,
    // replace it with a localized one.
    std::string title = e.policy();
    if (e.uid == "256") title = localizedString("motion_detected");
    if (e.uid == "512") title = localizedString("sound_detected");
    cell->textLabel()->setText(title);
    cell->textLabel()->setTextColor(Color::rgba(44 / 255.0, 46 / 255.0, 47 / 255.0, 1));
    const double seconds = TessaraGlobalHandler::recordingMoment(e, recordingType);
    cell->detailTextLabel()->setText(recordingDateText("HH:mm:ss a", seconds));
    // A grey that still reads on white (the lighter 137 grey does not).
    cell->detailTextLabel()->setTextColor(Color::rgba(110 / 255.0, 110 / 255.0, 110 / 255.0, 1));
    cell->setSelectionStyle(TableViewCellSelectionStyle::Default);
    return cell;
  }
  auto cell = defaultCell();
  cell->lbTitle->setText(localizedString("no_data"));
  cell->setArrowImgHidden(true);
  cell->setSelectionStyle(TableViewCellSelectionStyle::None);
  return cell;
}

std::optional<IndexPath> EventLogTableViewController::willSelectRowAtIndexPath(TableView&, const IndexPath& ip) {
  const bool more = isShowLoadMore && isLastCell(ip);
  if (!more && ip.row >= eventCount(ip.section)) return std::nullopt;  // the "no_data" row
  return ip;
}

// The "more" test precedes the event lookup because that row's index lies past the end of the
// day's events, or past the "no_data" row of an empty day.
void EventLogTableViewController::didSelectRowAtIndexPath(TableView& tv, const IndexPath& ip) {
  tv.deselectRowAtIndexPath(ip, true);
  if (isShowLoadMore && isLastCell(ip)) {
    refreshNextPage();
    return;
  }
  if (ip.row >= eventCount(ip.section)) return;
  // A copy, not a reference into arData, so the event stays valid even if the delegate's work
  // changes the list.
  const tsiEventInfo event = arData[static_cast<size_t>(ip.section)].events[static_cast<size_t>(ip.row)];
  if (auto d = delegate.lock()) d->didSelectEvent(event);
}

// Serves the "more" row as well as the pull gesture. The delayed call holds the controller weakly
// and does nothing if it has gone by then.
void EventLogTableViewController::refreshNextPage() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::performAfter(
      this, kMoreDelay,
      [weak] {
        if (auto self = std::static_pointer_cast<EventLogTableViewController>(weak.lock())) self->delayUpdate();
      },
      "delayUpdate");
}

void EventLogTableViewController::delayUpdate() {
  if (direction() != kHeader && !arData.empty()) {
    // Stepping one second back from a day's start lands in the previous day whatever that day's
    // length. If days start at multiples of 86400, 864000 becomes 863999 and then 777600. The last
    // listed day is the starting point, so the list must stay ordered with its oldest day at the
    // end.
    const double lastDay = parseDateFormate(arData.back().dayStart);
    const double dayBefore = parseDateFormate(lastDay - 1);
    setCurrentTessaraNo(currentTessaraNo, dayBefore, planType, false);
  }
  // This part runs even when no day was requested, so a pull on the header or on an empty list
  // also ends its loading state and gives back the inset.
  if (isFooterShow) placeFooter();
  stopPullLoading();
  if (auto tv = tableView()) tv->setContentInset({0, 0, 0, 0});
}

// Showing the error drops the listed days first, so the message does not lie over old rows. The
// label is created once and kept when hidden, ready for the next failure.
void EventLogTableViewController::setErrorView(bool show) {
  auto tv = tableView();
  if (!show) {
    if (lbError_ && lbError_->superview()) lbError_->removeFromSuperview();
    return;
  }
  if (!arData.empty()) {
    arData.clear();
    if (tv) tv->reloadData();
  }
  if (!lbError_) lbError_ = std::make_shared<Label>();
  if (!tv) return;
  lbError_->setFont(Font::boldSystemFont(17));
  lbError_->setNumberOfLines(0);
  lbError_->setLineBreakMode(LineBreakMode::WordWrap);
  lbError_->setTextAlignment(TextAlignment::Center);
  lbError_->setText(localizedString("local_recording_disconnect_to_router"));
  const double width = tv->frame().width();
  // The generous height limit lets the wrapped text report the height it needs at the table's
  // width. The frame then fixes the size and the centre moves it: a 60-high label in a 484-high
  // table starts at 212.
  const Size need = lbError_->sizeThatFits({width, 10000});
  lbError_->setFrame({0, 0, width, need.height});
  lbError_->setCenter({tv->frame().width() / 2, tv->frame().height() / 2});
  tv->addSubview(lbError_);
}

// ---- page ----

void EventLogViewController::registerLayouts() {
  EventLogTableViewCell::registerLayouts();
  RefreshView::registerLayouts();
  static std::once_flag once;
  std::call_once(once, [] {
    Layouts::registerLayout("EventLogViewController", [](ViewController*) -> std::shared_ptr<View> {
      const Rect b = Application::shared().screenBounds();
      auto v = std::make_shared<View>(Rect{0, 0, b.width(), b.height()});
      v->setBackgroundColor(Color::white());
      return v;
    });
  });
}

// Registration comes first because the layout is looked up by name.
void EventLogViewController::loadView() {
  registerLayouts();
  auto v = Layouts::load("EventLogViewController", this);
  setView(v);
}

void EventLogViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  auto self = std::static_pointer_cast<EventLogViewController>(shared_from_this());
  // The button and tap callbacks are stored in objects this page holds, so they capture it weakly;
  // a strong capture would form a cycle and keep the page alive.
  std::weak_ptr<EventLogViewController> weak = self;
  if (pageType == kResultsPage) {
    setTitle(localizedString("search_results"));
    navigationItem().setLeftBarButtonItem(nullptr);
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(
        localizedString("close"), BarButtonItemStyle::Done, [weak](BarButtonItem&) {
          if (auto s = weak.lock()) s->clickCancel();
        }));
  }
  eventLogTableVC_ = std::make_shared<EventLogTableViewController>();
  // The table's settings are filled in before its view is requested. The plan type is not among
  // them: it is passed along with each query.
  eventLogTableVC_->delegate = std::weak_ptr<EventLogTableViewDelegate>(self);
  eventLogTableVC_->btnHeight = btnHeight;
  eventLogTableVC_->pageType = pageType;
  eventLogTableVC_->recordingType = recordingType;
  addChildViewController(eventLogTableVC_);
  auto tableView = eventLogTableVC_->view();
  const Rect screen = Application::shared().screenBounds();
  if (pageType == kResultsPage) {
    const double height =
        isPad() ? screen.height() - btnHeight - 64 : view()->bounds().height() - btnHeight;
    tableView->setFrame({0, btnHeight, isPad() ? screen.width() : view()->bounds().width(), height});
  } else {
    // On a phone screen 667 high with a button height of 35, the tab page's table starts at 70 and
    // is 667 - 70 - 64 - 49 = 484 high. The search strip fills the band directly above, from 35 to
    // 70; on the results page it runs from 0 to 35 and the table starts at 35.
    const double height = screen.height() - 2 * btnHeight - 64 - (isPad() ? 0 : 49);
    tableView->setFrame({0, 2 * btnHeight, screen.width(), height});
  }
  // The results page's table follows its page below the bar.
  tableView->setAutoresizingMask(pageType == kResultsPage ? FlexibleWidth | FlexibleHeight : FlexibleWidth);
  view()->addSubview(tableView);
  eventLogTableVC_->didMoveToParentViewController(this);

  searchStrip_ = std::make_shared<View>(Rect{0, pageType == kResultsPage ? 0 : btnHeight, screen.width(), btnHeight});
  searchStrip_->setBackgroundColor(Color::rgba(0.95, 0.96, 0.97, 1));
  searchStrip_->setAutoresizingMask(FlexibleWidth);
  auto find = std::make_shared<ImageView>(Image::named("camera_playback_find_button"));
  const Size size = find->image() ? find->image()->size() : Size{28, 28};
  find->setFrame({(screen.width() - size.width) / 2, 15, size.width, size.height});
  find->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
  searchStrip_->addSubview(find);
  auto tap = std::make_shared<TapGestureRecognizer>();
  tap->addTarget(this, [weak](GestureRecognizer&) {
    if (auto s = weak.lock()) s->searchClicked();
  });
  searchStrip_->addGestureRecognizer(tap);
  view()->addSubview(searchStrip_);
}

void EventLogViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The flag is false by default, so a page queries on appearing only if its creator asked for it.
  // Clearing it keeps a later return to the page from wiping the list and loading again.
  if (bIsFirstQueryData) {
    queryEventLogDataIsRefresh(false);
    bIsFirstQueryData = false;
  }
}

void EventLogViewController::queryEventLogDataIsRefresh(bool refresh) {
  if (!eventLogTableVC_) return;
  // Outside the results page a non-refresh answer is appended, so the old days must go first or
  // the new day would land beneath them. A refresh keeps them to update in place.
  if (!refresh) eventLogTableVC_->clearEventLogData();
  const std::string no = selectedDeviceObject ? selectedDeviceObject->streamerTessaraNumber : std::string();
  eventLogTableVC_->setCurrentTessaraNo(no, selectedTimestamp, planType, refresh);
}

// Does nothing while the hub reports that this device's data is already being updated; otherwise
// it queries without emptying the list.
void EventLogViewController::refreshClicked() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  const std::string no = selectedDeviceObject ? selectedDeviceObject->streamerTessaraNumber : std::string();
  if (hub && hub->isDeviceUpdatingRecodingData(1, no)) return;
  queryEventLogDataIsRefresh(true);
}

void EventLogViewController::searchClicked() {
  auto self = std::static_pointer_cast<EventLogViewController>(shared_from_this());
  datePicker_ = tessaraDatePicker::initWithViewController(std::weak_ptr<ViewController>(self),
                                                          std::weak_ptr<tessaraDatePickerDelegate>(self));
  // Converts seconds to the picker's clock type; a limit that was not set stays empty.
  auto toDate = [](std::optional<double> s) -> std::optional<tessaraDatePicker::Date> {
    if (!s) return std::nullopt;
    return tessaraDatePicker::Date(
        std::chrono::duration_cast<tessaraDatePicker::Date::duration>(std::chrono::duration<double>(*s)));
  };
  datePicker_->setMaximumDate(toDate(maximumDate));
  datePicker_->setMinimumDate(toDate(minimumDate));
  datePicker_->showDatePicker();
}

// On the results page a newly picked day reloads the same page. On the tab page it opens a results
// page, which must be fully configured before it is presented, since its viewDidLoad and first
// appearance read these values.
void EventLogViewController::dateDoneClick(double dayStart) {
  if (pageType == kResultsPage) {
    selectedTimestamp = dayStart;
    queryEventLogDataIsRefresh(false);
    return;
  }
  auto results = std::make_shared<EventLogViewController>();
  results->setPageType(kResultsPage);
  results->setSelectedDeviceObject(selectedDeviceObject);
  results->setBtnHeight(btnHeight);
  results->setRecordingType(recordingType);
  results->setSelectedTimestamp(dayStart);
  results->setIsFirstQueryData(true);
  // The results page gets the same delegate as this page, so an event chosen there reaches it
  // directly without passing back through here.
  results->setDelegate(delegate);
  results->setDatePickerMaximumDate(maximumDate, minimumDate);
  // Held weakly: the presented navigation controller is what keeps the results page, so this
  // reference empties once that is released.
  resultsPage_ = results;
  auto nav = tessaraBaseNavigationController::create(results);
  if (auto own = navigationController())
    own->presentViewController(nav, true);
  else
    presentViewController(nav, true);
}

void EventLogViewController::clickCancel() {
  if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
}

// A results page starts closing itself before it passes the event on; the tab page just passes it
// on. If the delegate has gone, the choice is dropped.
void EventLogViewController::didSelectEvent(const tsiEventInfo& event) {
  if (pageType == kResultsPage)
    if (auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
  if (auto d = delegate.lock()) d->didSelectEvent(event);
}
