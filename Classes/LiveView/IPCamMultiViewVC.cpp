/*
 * Shows the cameras of a device list as pages of live tiles in a landscape scroll view, with at
 * most one tile meant to hold focus and sound. setPageArguments supplies the list, and the first
 * viewWillAppear builds a tile for each camera from it, so the arguments must be set before then.
 * deviceArray_, liveVCArray_, outViewArray_, callOwners_ and closed_ share one index per camera
 * and have to grow and shrink together. Paging, focus and leaving the page queue their delayed
 * tile work through later and drop it with cancelCalls. On the way out, one camera is handed to
 * the delegate with its relay time.
 */
#include "IPCamMultiViewVC.h"

#include <cctype>
#include <cmath>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Layouts.h"

using platform::Value;
using namespace platform::ui;

namespace {

// The page's answers to its paging area (the page itself is no scroll-view delegate: the tiles'
// scroll views have their own).
struct PagingAnswers : ScrollViewDelegate {
  // Held weakly because the page keeps this object in scrollAnswers_; a strong pointer back would
  // keep both alive for ever.
  std::weak_ptr<ViewController> page;
  void scrollViewDidScroll(ScrollView&) override {
    if (auto p = std::dynamic_pointer_cast<IPCamMultiViewVC>(page.lock())) p->scrollViewDidScroll();
  }
};

// Builds the view tree and fills the page's outlets on the way. An owner of another class gets
// only the bare background view.
std::shared_ptr<View> buildMultiViewLayout(ViewController* owner) {
  const Rect b = Application::shared().screenBounds();
  // The longer side is taken as the width, so bounds reported as 768 x 1024 still give a 1024 x
  // 768 layout.
  const double w = std::max(b.width(), b.height()), h = std::min(b.width(), b.height());
  auto v = std::make_shared<View>(Rect{0, 0, w, h});
  v->setBackgroundColor(Color::rgba(0.08, 0.08, 0.1, 1));
  v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
  auto* page = dynamic_cast<IPCamMultiViewVC*>(owner);
  if (!page) return v;
  page->_titleBar = Layouts::add(v, std::make_shared<Toolbar>(Rect{0, 0, w, 44}), "multi-titlebar");
  page->_titleBar->setBarTintColor(Color::rgba(0.12, 0.13, 0.15, 1));
  page->_titleLabel = Layouts::add(v, std::make_shared<Label>(Rect{0, 0, 360, 44}), "multi-title");
  page->_titleLabel->setTextColor(Color::white());
  page->_titleLabel->setFont(Font::boldSystemFont(20));
  page->_titleLabel->setTextAlignment(TextAlignment::Center);
  page->_titleLabel->setBackgroundColor(Color::clear());
  // The height leaves 64 points for the top strip and 24 for the page dots: 768 - 64 - 24 = 680.
  // adjustViewFrame later moves the y from 44 to 64 but keeps this height.
  page->_scrollView = Layouts::add(v, std::make_shared<ScrollView>(Rect{0, 44, w, h - 64 - 24}), "multi-pages");
  page->_scrollView->setPagingEnabled(true);
  page->_scrollView->setShowsHorizontalScrollIndicator(false);
  page->_scrollView->setBackgroundColor(Color::clear());
  page->_pageControl = Layouts::add(v, std::make_shared<PageControl>(Rect{0, h - 24, w, 24}), "multi-pagedots");
  page->_pageControl->setHidesForSinglePage(false);
  return v;
}

}  // namespace

void IPCamMultiViewVC::registerLayouts() {
  // A layout already registered under this name is kept, so repeated calls from loadView are
  // harmless.
  if (!Layouts::has("IPCamMultiViewVC_iPad"))
    Layouts::registerLayout("IPCamMultiViewVC_iPad", [](ViewController* owner) { return buildMultiViewLayout(owner); });
}

Color IPCamMultiViewVC::focusedBorderColor() {
  return Color::rgba(0, 170 / 255.0, 200 / 255.0, 1);
}
Color IPCamMultiViewVC::otherBorderColor() {
  return Color::rgba(119 / 255.0, 119 / 255.0, 119 / 255.0, 1);
}

IPCamMultiViewVC::~IPCamMultiViewVC() {
  platform::cancelPreviousPerformRequests(this);
  // Pending tile calls die with their owners; the tiles' cameras that nobody took over close now
  // with their tunnels (the list keeps the handed-back one).
  callOwners_.clear();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // Once the page has handed a camera back, its id must survive the loop below. handBack reads
  // liveVCArray_, so it is asked while the tiles are still there.
  const std::string keep = handedBack_ ? handBack().first : std::string();
  for (size_t i = 0; i < liveVCArray_.size(); ++i) {
    auto& tile = liveVCArray_[i];
    if (!tile) continue;
    // closed_ is true when a delayed close has really run, or when backButtonClick gave the tile
    // away. A close that was queued but never fired leaves it false, and the tunnel is closed here
    // instead.
    const bool tookOver = i < closed_.size() && closed_[i];
    if (hub && !tookOver && tile->getTessaraID() != keep)
      hub->camClose(hub->isRemoteDevice(tile->getTessaraID()) ? 2 : 1, tile->getTessaraID(), true);
    // A tile that someone else still holds can outlive the page, so it must not go on reporting to
    // it.
    tile->setDelegate({});
    tile->setMultiComDelegate({});
  }
}

// Resets the page's input and its focus and page indexes. It builds no views: initScrollView reads
// the result at the first appearance, and tiles already built are not refreshed from here.
void IPCamMultiViewVC::setPageArguments(const Value& arguments) {
  arguments_ = arguments.is_object() ? arguments : Value::object();
  const Value list = arguments_.value("withArray", Value::array());
  allDeviceArray_ = list.is_array() ? list : Value::array();
  // Only cameras get tiles, in the list's order (a group's case varies between sources).
  deviceArray_ = Value::array();
  numbers_.clear();
  for (const auto& d : allDeviceArray_) {
    std::string group = platform::stringValue(d, "group");
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // With it "camera" and "Camera" both match "CAMERA".
    for (auto& c : group) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (group != "CAMERA") continue;
    deviceArray_.push_back(d);
    numbers_.push_back(platform::stringValue(d, "korvono"));
  }
  initRelayTime_ = platform::intValue(arguments_.value("InitRelayTime", Value(0)));
  const Value start = arguments_.value("startID", Value());
  if (start.is_string()) {
    startID_ = start.get<std::string>();
    // Only the start camera may come with relay time already used. With InitRelayTime 300 and
    // LeftRelayTime 120 its tile gets 120 and the others 300; without LeftRelayTime it gets 300
    // too.
    leftRelayTime_ = platform::intValue(arguments_.value("LeftRelayTime", Value(initRelayTime_)));
  } else {
    startID_.clear();
    leftRelayTime_ = initRelayTime_;
  }
  // -1 means no tile and no page yet; initScrollView tests lastIndex_ < 0 to find out whether the
  // start camera was in the list.
  oldPageNumber_ = lastIndex_ = -1;
}

void IPCamMultiViewVC::loadView() {
  registerLayouts();
  auto v = Layouts::load("IPCamMultiViewVC_iPad", this);
  // If no layout comes back, a plain view stands in and the outlets stay null, which is why
  // viewDidLoad and adjustViewFrame test each one.
  setView(v ? v : std::make_shared<View>(Rect{0, 0, 1024, 768}));
}

void IPCamMultiViewVC::viewDidLoad() {
  Application::shared().setDeviceOrientation(InterfaceOrientation::LandscapeRight);
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The handlers below lock the page at the moment of the click. The page owns the buttons and the
  // buttons own the handlers, so a strong capture would form a cycle.
  auto self = [weak] { return std::dynamic_pointer_cast<IPCamMultiViewVC>(weak.lock()); };
  if (_titleBar) _titleBar->setClipsToBounds(true);
  if (_titleLabel) _titleLabel->setText(platform::localizedString("IPCAMMULTIVIEW_TITLE"));
  auto back = std::make_shared<Button>(Rect{0, 0, 90, 44});
  back->setTitle(myUIString::sharedInstance()->buttonString(5).value_or(platform::localizedString("UI_BTN_NAVIBACK")));
  back->setTitleColor(Color::white());
  back->setTitleColor(Color::white(), StateSelected);
  back->setTestId("multi-back");
  back->addTarget(
      this,
      [self](Control&) {
        if (auto p = self()) p->backButtonClick();
      },
      TouchUpInside);
  _titleButtonBack = std::make_shared<BarButtonItem>(back);
  _titleButtonMuteOrigin = std::make_shared<Button>(Rect{0, 0, 60, 44});
  _titleButtonMuteOrigin->setImage(Image::named("device_menu_native_multiview_mute_focus"));
  _titleButtonMuteOrigin->setTestId("multi-mute");
  _titleButtonMuteOrigin->addTarget(
      this,
      [self](Control&) {
        if (auto p = self()) p->muteButtonClick();
      },
      TouchUpInside);
  _titleButtonMute = std::make_shared<BarButtonItem>(_titleButtonMuteOrigin);
  displayMuteButtonWithToggle(false);
  _titleButtonInfoOrigin = std::make_shared<Button>(Rect{0, 0, 60, 44});
  _titleButtonInfoOrigin->setImage(Image::named("device_menu_native_multiview_info_normal"));
  _titleButtonInfoOrigin->setTestId("multi-info");
  _titleButtonInfoOrigin->addTarget(
      this,
      [self](Control&) {
        if (auto p = self()) p->infoButtonClick();
      },
      TouchUpInside);
  _titleButtonInfo = std::make_shared<BarButtonItem>(_titleButtonInfoOrigin);
  if (_titleBar)
    _titleBar->setItems({_titleButtonBack, std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace, nullptr),
                         _titleButtonInfo, _titleButtonMute});
  auto answers = std::make_shared<PagingAnswers>();
  answers->page = weak_from_this();
  // The page keeps its own reference, so the answers object lives as long as the page whatever the
  // scroll view does with the pointer.
  scrollAnswers_ = answers;
  if (_scrollView) _scrollView->setScrollDelegate(scrollAnswers_);
  if (_pageControl)
    _pageControl->addTarget(
        this,
        [self](Control&) {
          if (auto p = self()) p->changeCurrentPage();
        },
        ValueChanged);
  adjustViewFrame();
}

// Moves the controls below a 20 point strip at the top. With a 44 point bar on a 768 point high
// screen, the pages run from 64 to 744 and the dots from 744 to 768.
void IPCamMultiViewVC::adjustViewFrame() {
  const Rect b = Application::shared().screenBounds();
  const double w = std::max(b.width(), b.height()), h = std::min(b.width(), b.height());
  view()->setFrame({0, 0, w, h});
  if (_titleBar) {
    _titleBar->setFrame({0, 20, w, _titleBar->frame().height()});
    _titleBar->layoutSubviews();
  }
  if (_titleLabel) {
    const Rect f = _titleLabel->frame();
    // Centres the label on the screen, not between the buttons: (1024 - 360) / 2 = 332.
    _titleLabel->setFrame({(w - f.width()) / 2, 20, f.width(), f.height()});
  }
  const double barHeight = _titleBar ? _titleBar->frame().height() : 44;
  if (_scrollView) _scrollView->setFrame({0, barHeight + 20, w, _scrollView->frame().height()});
  if (_pageControl && _scrollView)
    _pageControl->setFrame({0, _scrollView->frame().maxY(), w, _pageControl->frame().height()});
}

unsigned IPCamMultiViewVC::supportedInterfaceOrientations() const {
  return MaskLandscape;
}

size_t IPCamMultiViewVC::pageCount() const {
  // Rounds up, so one camera beyond a full page adds a page; an empty list gives 0 pages.
  return deviceArray_.size() / kTilesPerPage + (deviceArray_.size() % kTilesPerPage ? 1 : 0);
}

// Returns the tile indexes of a page as a half-open range, from included and to excluded. Both
// ends are clamped to liveVCArray_, so a short last page gives fewer tiles, and a negative page, a
// page past the end or a call before the tiles exist gives an empty range. Callers can index the
// array without further checks.
std::pair<size_t, size_t> IPCamMultiViewVC::pageRange(int64_t page) const {
  if (page < 0) return {0, 0};
  const size_t from = static_cast<size_t>(page) * kTilesPerPage;
  return {std::min(from, liveVCArray_.size()), std::min(from + kTilesPerPage, liveVCArray_.size())};
}

int64_t IPCamMultiViewVC::shownPage() const {
  if (!_scrollView) return 0;
  const double width = _scrollView->frame().width();
  if (width <= 0) return 0;
  // Rounds to the nearest page, switching at the halfway point. With a width of 1024, an offset of
  // 511 gives 0 and 512 gives 1. Pulling more than half a page to the left of the first page gives
  // -1, which pageRange and scrollViewDidScroll both handle.
  return static_cast<int64_t>(std::floor((_scrollView->contentOffset().x - width / 2) / width + 1));
}

void IPCamMultiViewVC::initScrollView() {
  liveVCArray_.clear();
  outViewArray_.clear();
  callOwners_.clear();
  closed_.clear();
  // Iterates over a copy, since removeFromSuperview changes the list being walked.
  for (auto& v : std::vector(_scrollView->subviews())) v->removeFromSuperview();
  const size_t pages = pageCount();
  _scrollView->setScrollsToTop(false);
  const Rect frame = _scrollView->frame();
  _scrollView->setContentSize({frame.width() * static_cast<double>(pages), frame.height()});
  _pageControl->setNumberOfPages(static_cast<int64_t>(pages));
  const Rect b = Application::shared().screenBounds();
  const float S = static_cast<float>(std::min(b.width(), b.height())),
              L = static_cast<float>(std::max(b.width(), b.height()));
  // Centres the block of tiles on a page and cuts to whole points. On a 1024 x 768 screen y0 is
  // (768 - 64 - 20 - 608 - 10) / 2 = 33 and x0 is (1024 - 808 - 10) / 2 = 103.
  const double y0 = std::trunc((S - 64.0f - 20.0f - 608.0f - 10.0f) * 0.5f);
  const double x0 = std::trunc((L - 808.0f - 10.0f) * 0.5f);
  auto hub = TessaraGlobalHandler::sharedInstance();
  auto delegate = std::dynamic_pointer_cast<IPCamLiveVCDelegate>(shared_from_this());
  auto multiCom = std::dynamic_pointer_cast<IPCamMultiComDelegate>(shared_from_this());
  for (size_t i = 0; i < deviceArray_.size(); ++i) {
    const size_t p = i / kTilesPerPage, slot = i % kTilesPerPage;
    // Slots fill a page row by row: odd slots go to the right column, slots from 2 on to the lower
    // row. Each page shifts x by one frame width, so slot 0 of page 1 starts at 103 + 1024 = 1127.
    const double x = x0 + static_cast<double>(p) * frame.width() + (slot % 2 ? kBorderWidth + kColumnGap : 0);
    const double y = y0 + (slot / 2 ? kRowStep : 0);
    const Value& d = deviceArray_[i];
    const bool start = !startID_.empty() && platform::stringValue(d, "korvono") == startID_;
    auto border = std::make_shared<View>(Rect{x, y, kBorderWidth, kBorderHeight});
    border->setTestId("multi-border-" + std::to_string(i));
    if (start) {
      lastIndex_ = static_cast<int64_t>(i);
      oldPageNumber_ = static_cast<int64_t>(p);
      border->setBackgroundColor(focusedBorderColor());
      // The hub's current mac follows the focus; onFocus makes the same call when another tile
      // takes over.
      if (hub) hub->setCurrRemoteDeviceMac(platform::stringValue(d, "mac"));
    } else {
      border->setBackgroundColor(otherBorderColor());
    }
    outViewArray_.push_back(border);
    _scrollView->addSubview(border);
    auto tile = IPCamLiveVC::create("IPCamLiveVC_Simple_iPad", d, IPCamLiveVC::kModeTile, 0, start, initRelayTime_,
                                    start ? leftRelayTime_ : initRelayTime_, false);
    auto tv = tile->view();
    // The tile is a sibling laid over the border view, 2 points in from its top left corner, so
    // the border colour shows as a rim.
    tv->setFrame({x + 2, y + 2, kTileWidth, kTileHeight});
    tv->setClipsToBounds(true);
    tv->setTestId("multi-tile-" + std::to_string(i));
    // The tile's picture fills the tile (its layout was made for a larger tile).
    if (tile->_liveScrollView) tile->_liveScrollView->setFrame({0, 0, kTileWidth, kTileHeight});
    if (tile->_liveImage) tile->_liveImage->setFrame({0, 0, kTileWidth, kTileHeight});
    if (tile->_liveLabel) tile->_liveLabel->setFrame({20, kTileHeight / 2 - 20, kTileWidth - 40, 40});
    tile->setDelegate(delegate);
    tile->setMultiComDelegate(multiCom);
    tile->setMultiViewFocus(start);
    _scrollView->addSubview(tv);
    liveVCArray_.push_back(tile);
    // One token per tile serves as the owner of its delayed calls, so they can be cancelled
    // without touching those of other tiles.
    callOwners_.push_back(std::make_shared<int>(0));
    closed_.push_back(false);
  }
  if (lastIndex_ < 0) {
    oldPageNumber_ = 0;
    _pageControl->setCurrentPage(0);
  } else {
    _pageControl->setCurrentPage(oldPageNumber_);
    // oldPageNumber_ is already set and initScrollViewFlag_ is still false, so this jump is not
    // taken for a page change and no streams are switched.
    _scrollView->setContentOffset({static_cast<double>(oldPageNumber_) * frame.width(), 0});
  }
  const auto [from, to] = pageRange(oldPageNumber_);
  // Only the page being shown is started. The start tile is left out because it was created with
  // its start argument set; the rest wait for the delay.
  for (size_t i = from; i < to; ++i)
    if (static_cast<int64_t>(i) != lastIndex_) later(i, kFirstStartDelay, &IPCamLiveVC::startStream);
  initScrollViewFlag_ = true;
}

void IPCamMultiViewVC::viewWillAppear(bool) {
  if (!viewWillAppearFlag_) {
    initScrollView();
    for (auto& tile : liveVCArray_) {
      tile->viewWillAppear(false);
      // From here on the multi view alone starts its tiles: a tile's own start at a later
      // appearance would stream a page that is not shown.
      tile->setStartStreamFlag(false);
    }
    viewWillAppearFlag_ = true;
    return;
  }
  // Back from a full-screen page: the page's tiles start over on fresh tunnels.
  for (auto& tile : liveVCArray_) tile->viewWillAppear(false);
  const auto [from, to] = pageRange(shownPage());
  for (size_t i = from; i < to; ++i) {
    // Pending calls go first, then the stream stops, its tunnel closes and a new start follows.
    // kPageDelay has to be longer than kTunnelCloseDelay, or the close would cut the stream just
    // started.
    cancelCalls(i);
    liveVCArray_[i]->stopStream();
    later(i, kTunnelCloseDelay, &IPCamLiveVC::forceCloseTunnel);
    later(i, kPageDelay, &IPCamLiveVC::startStream);
  }
}

// ---- delayed calls per tile ----

void IPCamMultiViewVC::later(size_t index, double delay, TileOperation operation) {
  if (index >= liveVCArray_.size()) return;
  std::weak_ptr<IPCamLiveVC> weakTile = liveVCArray_[index];
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  const bool opens = operation == &IPCamLiveVC::startStream;
  const bool closes = operation == &IPCamLiveVC::forceCloseTunnel;
  platform::performAfter(std::weak_ptr<const void>(callOwners_[index]), delay,
                         [weakTile, weakSelf, operation, index, opens, closes] {
                           auto self = std::dynamic_pointer_cast<IPCamMultiViewVC>(weakSelf.lock());
                           auto tile = weakTile.lock();
                           if (!self || !tile) return;
                           // closed_ changes when the call runs, not when it is queued, so a
                           // cancelled close is never recorded as done. The destructor relies on
                           // this to decide which tunnels it still has to close.
                           if (index < self->closed_.size()) {
                             if (opens) self->closed_[index] = false;
                             if (closes) self->closed_[index] = true;
                           }
                           (tile.get()->*operation)();
                         });
}

// Drops everything queued for the tile: starts, closes, snapshots and audio alike. Call it before
// queuing a new sequence, not between its steps.
void IPCamMultiViewVC::cancelCalls(size_t index) {
  if (index >= callOwners_.size()) return;
  platform::cancelPreviousPerformRequests(callOwners_[index].get());
  // A fresh owner: whatever slipped past the cancel finds its owner gone.
  callOwners_[index] = std::make_shared<int>(0);
}

size_t IPCamMultiViewVC::pendingCalls(size_t index) const {
  return index < callOwners_.size() ? platform::pendingPerformRequests(callOwners_[index].get()) : 0;
}

// ---- paging ----

void IPCamMultiViewVC::scrollViewDidScroll() {
  if (!initScrollViewFlag_) return;
  const int64_t page = shownPage();
  // Scroll callbacks can arrive many times during one swipe. The work below runs only when the
  // nearest page has changed, and never for positions beyond the first or last page.
  if (page == oldPageNumber_ || page < 0 || page >= static_cast<int64_t>(pageCount())) return;
  const auto [oldFrom, oldTo] = pageRange(oldPageNumber_);
  for (size_t i = oldFrom; i < oldTo; ++i) {
    cancelCalls(i);
    auto& tile = liveVCArray_[i];
    tile->stopStream();
    tile->stopSnapshot();
    later(i, kTunnelCloseDelay, &IPCamLiveVC::forceCloseTunnel);
    // The tile loses its focus flag, so it can be focused again when its page returns. lastIndex_
    // is left as it is, so focusedID and handBack still name this camera until another tile takes
    // the focus.
    tile->setMultiViewFocus(false);
  }
  const auto [from, to] = pageRange(page);
  for (size_t i = from; i < to; ++i) {
    // A page shown again within the delay: its pending tunnel closes must not follow the new start.
    cancelCalls(i);
    later(i, kPageDelay, &IPCamLiveVC::startStream);
  }
  _pageControl->setCurrentPage(page);
  oldPageNumber_ = page;
}

// Only moves the offset, with animation. Streams and the dots are switched by scrollViewDidScroll
// once the movement passes the halfway point.
void IPCamMultiViewVC::changeCurrentPage() {
  if (!_scrollView || !_pageControl) return;
  const Rect f = _scrollView->frame();
  _scrollView->setContentOffset({static_cast<double>(_pageControl->currentPage()) * f.width(), 0}, true);
}

// ---- focus ----

void IPCamMultiViewVC::setFocused(size_t index, bool focused) {
  if (index >= liveVCArray_.size()) return;
  liveVCArray_[index]->setMultiViewFocus(focused);
  outViewArray_[index]->setBackgroundColor(focused ? focusedBorderColor() : otherBorderColor());
}

void IPCamMultiViewVC::onFocus(IPCamLiveVC& tile) {
  const int64_t index = findVCIndex(tile);
  if (index < 0) return;
  const Value& d = deviceArray_[static_cast<size_t>(index)];
  // A device entry without "online" counts as online. A tile that already has the focus returns
  // here, so its audio start is not queued a second time.
  if (platform::intValue(d.value("online", Value(1))) == 0 || tile.isMultiViewFocus()) return;
  // The tile focused last may sit on another page, out of reach of the loop below, so it is
  // released here. When it is the same tile, the step is skipped, or a stopAudio would be queued
  // against its own startAudio.
  if (lastIndex_ >= 0 && lastIndex_ < static_cast<int64_t>(liveVCArray_.size()) && lastIndex_ != index) {
    const auto last = static_cast<size_t>(lastIndex_);
    setFocused(last, false);
    later(last, kAudioStopDelay, &IPCamLiveVC::stopAudio);
  }
  const auto [from, to] = pageRange(shownPage());
  for (size_t i = from; i < to; ++i) {
    if (static_cast<int64_t>(i) == index) {
      if (auto hub = TessaraGlobalHandler::sharedInstance())
        hub->setCurrRemoteDeviceMac(platform::stringValue(d, "mac"));
      setFocused(i, true);
      later(i, kAudioStartDelay, &IPCamLiveVC::startAudio);
    } else {
      setFocused(i, false);
    }
  }
  lastIndex_ = index;
}

void IPCamMultiViewVC::focusTile(const std::string& tessaraNo) {
  for (auto& tile : liveVCArray_)
    if (tile->getTessaraID() == tessaraNo) onFocus(*tile);
}

std::string IPCamMultiViewVC::focusedID() const {
  if (lastIndex_ < 0 || lastIndex_ >= static_cast<int64_t>(liveVCArray_.size())) return "";
  return liveVCArray_[static_cast<size_t>(lastIndex_)]->getTessaraID();
}

void IPCamMultiViewVC::unSelectMe(IPCamLiveVC& tile) {
  const int64_t index = findVCIndex(tile);
  if (index < 0) return;
  const auto i = static_cast<size_t>(index);
  outViewArray_[i]->setBackgroundColor(otherBorderColor());
  // Read before the flag is cleared below, because the last test still needs the earlier state.
  const bool focused = tile.isMultiViewFocus();
  if (focused) {
    // Its stream gives way to snapshots: a start still pending must not bring the stream back.
    cancelCalls(i);
    tile.stopStream();
    tile.setMultiViewFocus(false);
    later(i, kTunnelCloseDelay, &IPCamLiveVC::forceCloseTunnel);
    later(i, kFirstStartDelay, &IPCamLiveVC::startSnapshot);
  }
  const auto [from, to] = pageRange(shownPage());
  // With the focus given up, handBack falls back to the start device and its time.
  if (i >= from && i < to && focused && viewWillAppearFlag_) lastIndex_ = -1;
}

int64_t IPCamMultiViewVC::findVCIndex(const IPCamLiveVC& tile) const {
  // Compares addresses, not ids, so two tiles for the same camera stay distinct. A tile that is
  // not in the array gives -1.
  for (size_t i = 0; i < liveVCArray_.size(); ++i)
    if (liveVCArray_[i].get() == &tile) return static_cast<int64_t>(i);
  return -1;
}

// ---- full screen, mute, info ----

void IPCamMultiViewVC::doubleTapMe(IPCamLiveVC& tile) {
  onFocus(tile);
  // Remembered even when onFocus returned early, for instance because the tile already had the
  // focus; handBack uses it when no tile is focused.
  startID_ = tile.getTessaraID();
  const auto [from, to] = pageRange(shownPage());
  for (size_t i = from; i < to; ++i) {
    // The tile going full screen keeps its stream and tunnel; its neighbours on the page give
    // theirs up until viewWillAppear starts the page again.
    if (static_cast<int64_t>(i) == lastIndex_ || liveVCArray_[i].get() == &tile) continue;
    cancelCalls(i);
    liveVCArray_[i]->stopSnapshot();
    later(i, kTunnelCloseDelay, &IPCamLiveVC::forceCloseTunnel);
  }
}

void IPCamMultiViewVC::muteButtonClick() {
  displayMuteButtonWithToggle(true);
}

void IPCamMultiViewVC::displayMuteButtonWithToggle(bool toggle) {
  // With false, the flag stays and only the button's image is redrawn, which is how viewDidLoad
  // sets the first image. With true, the flag flips first and the shown tiles follow.
  if (toggle) isAudioMuted = !isAudioMuted;
  if (_titleButtonMuteOrigin)
    _titleButtonMuteOrigin->setImage(Image::named(isAudioMuted ? "device_menu_native_multiview_mute_normal"
                                                               : "device_menu_native_multiview_mute_focus"));
  if (!toggle) return;
  // The tiles' own mute buttons show the shared flag too.
  const auto [from, to] = pageRange(shownPage());
  for (size_t i = from; i < to; ++i) liveVCArray_[i]->displayMuteButtonWithToggle(false);
}

void IPCamMultiViewVC::infoButtonClick() {
  const auto [from, to] = pageRange(shownPage());
  // Each shown tile flips its own state, so tiles on other pages keep theirs.
  for (size_t i = from; i < to; ++i) liveVCArray_[i]->toggleInfoView();
}

void IPCamMultiViewVC::FullScreenClickInfo(IPCamLiveVC& sender) {
  const auto [from, to] = pageRange(shownPage());
  for (size_t i = from; i < to; ++i)
    if (liveVCArray_[i].get() != &sender) liveVCArray_[i]->toggleInfoView();
}

// ---- back ----

std::pair<std::string, int64_t> IPCamMultiViewVC::handBack() const {
  if (lastIndex_ >= 0 && lastIndex_ < static_cast<int64_t>(liveVCArray_.size())) {
    const auto& tile = liveVCArray_[static_cast<size_t>(lastIndex_)];
    return {tile->getTessaraID(), tile->getLeftRelayTime()};
  }
  // Without a focused tile the start device goes back with the time it came with.
  return {startID_, startID_.empty() ? 0 : leftRelayTime_};
}

void IPCamMultiViewVC::backButtonClick() {
  // Keeps the page alive through the delegate call and, by way of the completion handler, until
  // the flip has ended and the page has left its parent.
  auto keep = shared_from_this();
  auto hub = TessaraGlobalHandler::sharedInstance();
  // handedBack_ lets the hand-over happen once, however often the button is pressed; the
  // transition below is still tried each time.
  if (auto d = delegate_.lock(); d && !handedBack_) {
    handedBack_ = true;
    const auto [number, seconds] = handBack();
    for (size_t i = 0; i < liveVCArray_.size(); ++i) {
      cancelCalls(i);
      auto& tile = liveVCArray_[i];
      tile->stopSnapshot();
      // The list takes the handed-back camera over on its tunnel: closing that tunnel here would
      // cut the stream the list opens again.
      if (tile->getTessaraID() == number) {
        // Marks the tunnel as taken over, so the destructor leaves it open as well.
        closed_[i] = true;
        continue;
      }
      tile->stopStream();
      // If the page is destroyed before this delay ends, the call dies with its token and the
      // destructor closes the tunnel.
      later(i, kTunnelCloseDelay, &IPCamLiveVC::forceCloseTunnel);
    }
    d->onBackFromMultiView(*this, number, seconds);
  }
  auto root = hub ? hub->mainRootController() : nullptr;
  if (!root || !root->splitViewController()) return;
  std::shared_ptr<ViewController> split = root->splitViewController();
  root->transitionFromViewController(keep, split, kFlipDuration, TransitionFlipFromRight, {},
                                     [keep](bool) { keep->removeFromParentViewController(); });
}
