/*
 * Builds the recording screen: it loads the pages, lays a camera picker over them and keeps
 * picker, pages and custom tab items in step. The recording type and recover flag should be set
 * before viewDidLoad, which passes them on. From there startTimeline asks the hub for the selected
 * camera's timeline, and the recorded range comes in as event 264, goes to the pages and makes the
 * shown one load. A camera change arrives in deviceButtonClick, which updates the pages and starts
 * again. Delegates and button handlers get weak pointers, so none of them keeps this controller
 * alive.
 */
#include "DuduvEDITabBarController.h"

#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraBaseNavigationController.h"
#include "Classes/UIKit/UIBarButtonItem_StyledButton.h"
#include "EventListViewController.h"
#include "TimeLineViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"

using namespace platform::ui;
using platform::localizedString;

namespace {

// A value that is no object or lacks the key reads as 0, so a reply without a range hands the
// pages 0 instead of failing on the lookup.
double rangeValue(const platform::Value& v, const char* key) {
  if (!v.is_object() || !v.contains(key)) return 0;
  return platform::doubleValue(v[key]);
}

}  // namespace

std::shared_ptr<DuduvEDITabBarController> DuduvEDITabBarController::loadFromLayout() {
  auto tabs = std::make_shared<DuduvEDITabBarController>();
  std::vector<std::shared_ptr<ViewController>> pages;
  // The order here fixes the page indexes. kTimeline 0, kEventList 1, kEventLog 2 and kSettings 3
  // serve both to look up pages and as tab tags, so a page added or moved here needs those
  // constants changed with it.
  for (const char* name : {"TimeLineViewController", "EventListViewController", "EventLogViewController",
                           "RecordingSettingTableViewController"})
    pages.push_back(HubPages::make(name));
  tabs->setViewControllers(std::move(pages));
  return tabs;
}

// Null when there are too few pages and also when the page at that index has another type, because
// the dynamic cast then yields null. Callers therefore test the result. The three lookups below
// follow the same rule.
std::shared_ptr<TimeLineViewController> DuduvEDITabBarController::timelineVC() const {
  return viewControllers().size() > kTimeline
             ? std::dynamic_pointer_cast<TimeLineViewController>(viewControllers()[kTimeline])
             : nullptr;
}
std::shared_ptr<EventListViewController> DuduvEDITabBarController::eventListVC() const {
  return viewControllers().size() > kEventList
             ? std::dynamic_pointer_cast<EventListViewController>(viewControllers()[kEventList])
             : nullptr;
}
std::shared_ptr<EventLogViewController> DuduvEDITabBarController::eventLogVC() const {
  return viewControllers().size() > kEventLog
             ? std::dynamic_pointer_cast<EventLogViewController>(viewControllers()[kEventLog])
             : nullptr;
}
std::shared_ptr<RecordingSettingTableViewController> DuduvEDITabBarController::settingListVC() const {
  return viewControllers().size() > kSettings
             ? std::dynamic_pointer_cast<RecordingSettingTableViewController>(viewControllers()[kSettings])
             : nullptr;
}

// Asked from the picker on every call, so the answer follows the selected camera. Until
// viewDidLoad has made the picker it is kNoPlan.
int64_t DuduvEDITabBarController::planType() const {
  return devListCtrler ? devListCtrler->getDevicePlanType(devListCtrler->getSelectedDeviceNo())
                       : DevPopupListCtrler::kNoPlan;
}

void DuduvEDITabBarController::viewDidLoad() {
  TabBarController::viewDidLoad();
  auto self = std::static_pointer_cast<DuduvEDITabBarController>(shared_from_this());
  const Rect vb = view()->bounds();
  // The picker is made before the pages are set up because the camera, its number and its plan are
  // all read from it below.
  devListCtrler = DevPopupListCtrler::initWithRectFrame({0, 0, vb.width(), vb.height()});
  view()->addSubview(devListCtrler->view());
  devListCtrler->setRecordingType(recordingType);
  devListCtrler->setIsRecover(_bIsRecover);
  devListCtrler->settingUI();
  devListCtrler->setDelegate(std::weak_ptr<DevPopListCtrlerDelegate>(self));
  // The picker was created over the full bounds. Its view is now cut to the bar so that it does
  // not cover the pages; deviceButtonClick makes it taller while the list is open.
  devListCtrler->view()->setFrame({0, 0, vb.width(), DevPopupListCtrler::kBarHeight});

  const int64_t p = planType();
  // This may be null. The pages receive it as it is, and only the start further down depends on a
  // camera with a number.
  auto camera = devListCtrler->getSelectedDevice();
  if (auto log = eventLogVC()) {
    log->setSelectedDeviceObject(camera);
    log->setBtnHeight(devListCtrler->chooseDeviceView ? devListCtrler->chooseDeviceView->frame().height()
                                                      : DevPopupListCtrler::kBarHeight);
    log->setRecordingType(recordingType);
    log->setPageType(EventLogViewController::kTabPage);
    log->setPlanType(p);
    log->setIsFirstQueryData(true);
    log->setDelegate(std::weak_ptr<EventLogViewDelegate>(self));
  }
  if (auto timeline = timelineVC()) {
    timeline->setSelectedDeviceObject(camera);
    timeline->setRecordingType(recordingType);
    // The first argument is true for plan type 2 alone and the second is the plan itself: plan 2
    // passes (true, 2), plan 1 passes (false, 1). deviceButtonClick repeats the same rule after a
    // camera change.
    timeline->setTimelineClipPlayable(p == 2, p);
  }
  if (auto list = eventListVC()) {
    list->set_seletedDeviceNo(devListCtrler->getSelectedDeviceNo());
    list->setBtnHeight(DevPopupListCtrler::kBarHeight);
    list->setRecordingType(recordingType);
  }
  if (auto settings = settingListVC()) {
    settings->setDelegate(std::weak_ptr<RecordingSettingViewDelegate>(self));
    settings->setRecordingType(recordingType);
  }

  auto bar = tabBar();
  const Rect bf = bar->frame();
  // Three items share the width although there are four pages. A bar 375 wide at x 0 gives w = 125
  // and items at 0, 125 and 250.
  const double w = bf.width() / 3;
  _tabBarItemTimeline = tessaraTabBarItem::initWithFrame({bf.x(), 0, w, bf.height()});
  _tabBarItemEventLog = tessaraTabBarItem::initWithFrame({bf.x() + w, 0, w, bf.height()});
  _tabBarItemSetting = tessaraTabBarItem::initWithFrame({bf.x() + 2 * w, 0, w, bf.height()});
  // The tags are page indexes, not positions in the bar: the second item carries 2. A click can
  // therefore pass its tag straight to setSelectedIndex.
  _tabBarItemTimeline->setTag(kTimeline);
  _tabBarItemEventLog->setTag(kEventLog);
  _tabBarItemSetting->setTag(kSettings);
  for (const auto& item : {_tabBarItemTimeline, _tabBarItemEventLog, _tabBarItemSetting}) {
    item->setDelegate(std::weak_ptr<tessaraTabBarItemDelegate>(self));
    item->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin | FlexibleWidth);
  }
  setTabBarItemAppearence();
  _tabBarItemTimeline->setSelected(true);
  _tabBarItemEventLog->setSelected(false);
  _tabBarItemSetting->setSelected(false);
  for (const auto& item : {_tabBarItemTimeline, _tabBarItemEventLog, _tabBarItemSetting}) bar->addSubview(item);

  // With no selectable camera nothing is started: no update for an empty number and no timeline
  // (a cloud request for no camera, a recorder log-in for none); the pages stay empty.
  if (camera && !camera->streamerTessaraNumber.empty()) {
    // The indicators go on ahead of the hub calls, so they are already showing if an answer comes
    // back at once.
    if (auto timeline = timelineVC()) timeline->setLoadingIndicatorAnimated(true);
    if (auto log = eventLogVC()) log->setLoadingIndicatorAnimated(true);
    if (auto hub = TessaraGlobalHandler::sharedInstance())
      hub->updateRecordingDataWithDevices({camera->streamerTessaraNumber}, 0);
    startTimeline();
  }

  if (isPad()) {
    // A tablet replaces the tab bar with a toolbar in the navigation bar that offers the same
    // three pages plus refresh.
    setTabBarHidden(true);
    // The width is 4 * 60 + 50 = 290: four buttons and 50 points to spare.
    toolbar_ = std::make_shared<Toolbar>(Rect{0, 0, 4 * kToolbarButtonWidth + 50, kToolbarHeight});
    toolbar_->setClipsToBounds(true);
    toolbar_->setBackgroundColor(Color::clear());
    std::vector<BarButtonItemPtr> items;
    std::weak_ptr<DuduvEDITabBarController> weak = self;
    struct Entry {
      const char* image;
      const char* highlighted;
      int64_t tag;
    };
    // Tag 4 marks the refresh button because it lies just past the page indexes 0 to 3. A fifth
    // page would collide with it.
    for (const Entry& e : {Entry{"timeline_icon", "timeline_icon", kTimeline}, Entry{"event_icon", "event_icon", kEventLog},
                           Entry{"setting_icon", "setting_icon", kSettings},
                           Entry{"devicelist_refresh_button_normal", "devicelist_refresh_button_focus", 4}}) {
      auto b = std::make_shared<Button>(Rect{0, 0, kToolbarButtonWidth, kToolbarHeight}, ButtonType::Custom);
      b->setImage(Image::named(e.image), StateNormal);
      b->setImage(Image::named(e.highlighted), StateHighlighted);
      b->setTag(e.tag);
      const int64_t tag = e.tag;
      // The handler takes the tag by value, since the entry is gone after the loop, and the
      // controller weakly: the controller owns the toolbar, so a strong capture could keep it
      // alive through its own button.
      b->addTarget(
          this,
          [weak, tag](Control&) {
            auto s = weak.lock();
            if (!s) return;
            if (tag == 4)
              s->onClickRefreshButton();
            else
              s->onTabBarItemClickTag(tag);
          },
          TouchUpInside, tag == 4 ? "onClickRefreshButton" : "onTabBarItemClick:");
      items.push_back(std::make_shared<BarButtonItem>(b));
    }
    toolbar_->setItems(items);
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(toolbar_));
  } else {
    makeRefreshButton();
    // The three items are subviews of the bar, so hiding it takes them away as well.
    if (_bIsRecover) setTabBarHidden(true);
  }
}

// Makes a new button on each call, because opening the settings on a phone clears the right bar
// item. btn_refresh holds the latest one, even while the settings show none.
void DuduvEDITabBarController::makeRefreshButton() {
  std::weak_ptr<DuduvEDITabBarController> weak = std::static_pointer_cast<DuduvEDITabBarController>(shared_from_this());
  btn_refresh = UIBarButtonItem_StyledButton::styledRightBarButtonItemWithImage(
      Image::named("devicelist_refresh_button_normal"), {0, 0, 40, 40}, this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickRefreshButton();
      });
  navigationItem().setRightBarButtonItem(btn_refresh);
}

void DuduvEDITabBarController::setTabBarItemAppearence() {
  const Color normal = Color::rgba(0.6, 163 / 255.0, 167 / 255.0, 1);
  const Color selected = Color::rgba(0, 0.69, 0.816, 1);
  struct Look {
    std::shared_ptr<tessaraTabBarItem> item;
    const char* title;
    const char* image;
  };
  for (const Look& l : {Look{_tabBarItemTimeline, "timeline", "timeline_icon"},
                        Look{_tabBarItemEventLog, "event_history", "event_icon"},
                        Look{_tabBarItemSetting, "settings", "setting_icon"}}) {
    // State 0 is the unselected look and 1 the selected one. Title, text colour and image are the
    // same in both, so the background colour alone tells them apart.
    for (int32_t state : {0, 1}) {
      l.item->setTitleColorForState(Color::white(), state);
      l.item->setTitleForState(l.title, state);
      l.item->setImageForState(Image::named(l.image), state);
    }
    l.item->setBackgroundColorForState(normal, 0);
    l.item->setBackgroundColorForState(selected, 1);
  }
}

// Does nothing without a hub, a picker or a camera that has a number, so callers need no checks of
// their own. The counter goes up only past those checks and counts requests, not replies.
void DuduvEDITabBarController::startTimeline() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !devListCtrler) return;
  auto camera = devListCtrler->getSelectedDevice();
  if (!camera || camera->streamerTessaraNumber.empty()) return;
  ++timelineStarts_;
  hub->initTimeLineWithDevObject(
      camera, recordingType, planType(),
      std::weak_ptr<RecordingDelegate>(std::static_pointer_cast<DuduvEDITabBarController>(shared_from_this())));
}

void DuduvEDITabBarController::viewWillAppear(bool animated) {
  TabBarController::viewWillAppear(animated);
  // The tab bar shows upright on a phone; a tablet keeps its landscape.
  if (!isPad()) Application::shared().setDeviceOrientation(InterfaceOrientation::Portrait);
  setTitle(recordingType == 1 ? localizedString("local_recording") : localizedString("Cloud NVR"));
  view()->setBackgroundColor(Color::white());
}

// The widths are taken again from the bounds the view has once it is on screen, which can differ
// from those in viewDidLoad. Without a picker the method leaves early and sets no back button
// either.
void DuduvEDITabBarController::viewDidAppear(bool animated) {
  TabBarController::viewDidAppear(animated);
  if (!devListCtrler) return;
  const Rect vb = view()->bounds();
  const double barHeight =
      devListCtrler->chooseDeviceView ? devListCtrler->chooseDeviceView->frame().height() : DevPopupListCtrler::kBarHeight;
  devListCtrler->view()->setFrame({0, 0, vb.width(), barHeight});
  if (auto b = devListCtrler->chooseDeviceBtn) b->setFrame({b->frame().x(), b->frame().y(), vb.width(), b->frame().height()});
  if (auto v = devListCtrler->chooseDeviceView)
    v->setFrame({v->frame().x(), v->frame().y(), vb.width(), v->frame().height()});
  if (auto a = devListCtrler->arrowImg) {
    // The arrow's centre lies 3 points beyond the button's height: with the fallback of 25 it is
    // at y 28, in the middle of the width.
    const double buttonHeight = devListCtrler->chooseDeviceBtn ? devListCtrler->chooseDeviceBtn->frame().height() : 25;
    a->setCenter({vb.width() / 2, buttonHeight + 3});
  }
  devListCtrler->setViewCtrlerFrame(view()->frame());
  view()->bringSubviewToFront(devListCtrler->view());
  std::weak_ptr<DuduvEDITabBarController> weak = std::static_pointer_cast<DuduvEDITabBarController>(shared_from_this());
  navigationItem().setLeftBarButtonItem(UIBarButtonItem_StyledButton::styledBackBarButtonItemWithTarget(
      this, [weak](Control&) {
        if (auto s = weak.lock()) s->onClickBackButton();
      }));
}

// Works together with shouldAutorotate and viewWillAppear: a tablet turns within landscape, while
// a phone is set to portrait as the screen appears and does not turn.
unsigned DuduvEDITabBarController::supportedInterfaceOrientations() const {
  return isPad() ? unsigned(MaskLandscape) : unsigned(MaskPortrait);
}

bool DuduvEDITabBarController::shouldAutorotate() const { return isPad(); }

void DuduvEDITabBarController::onTabBarItemClick(tessaraTabBarItem& item) { onTabBarItemClickTag(item.tag()); }

// The common path for tab items, toolbar buttons and a chosen event. It switches the page, then
// adjusts the refresh button and the picker, and last runs a restart that is still pending.
void DuduvEDITabBarController::onTabBarItemClickTag(std::optional<int64_t> tag) {
  const int64_t t = tag.value_or(kTimeline);
  setSelectedIndex(t);
  if (t == kSettings) {
    // The refresh handler has no action for the settings, so a phone drops the button. On a tablet
    // the right item is the toolbar with the page buttons; clearing it would leave no way back to
    // the other pages.
    if (!isPad()) navigationItem().setRightBarButtonItem(nullptr);
    if (devListCtrler) devListCtrler->view()->setHidden(true);
    // Leaving here keeps _bHasInitTimestamp set, so a pending restart waits until another page is
    // chosen.
    return;
  }
  if (!isPad()) makeRefreshButton();
  if (devListCtrler) devListCtrler->view()->setHidden(false);
  if (_bHasInitTimestamp) {
    // Cleared before the start, so one change leads to one restart however many tab clicks follow.
    _bHasInitTimestamp = false;
    startTimeline();
  }
}

// Index 1, the event list, matches no item: all three are unmarked and the picker stays visible.
// Index 3 marks the settings and hides the picker.
void DuduvEDITabBarController::setSelectedIndex(int64_t i) {
  if (_tabBarItemTimeline) _tabBarItemTimeline->setSelected(i == kTimeline);
  if (_tabBarItemEventLog) _tabBarItemEventLog->setSelected(i == kEventLog);
  if (_tabBarItemSetting) _tabBarItemSetting->setSelected(i >= kSettings);
  if (devListCtrler) devListCtrler->view()->setHidden(i >= kSettings);
  TabBarController::setSelectedIndex(i);
  // Over the toolkit's own buttons, which the switch lays out again.
  auto bar = tabBar();
  for (const auto& item : {_tabBarItemTimeline, _tabBarItemEventLog, _tabBarItemSetting})
    if (item && bar) bar->addSubview(item);
  // The picker must end up above the newly shown page, or its opened list would be covered. The
  // superview check skips a picker that is in no view.
  if (devListCtrler && devListCtrler->view()->superview()) view()->bringSubviewToFront(devListCtrler->view());
}

// The timeline reloads through its own deviceButtonClick, not the picker callback of that name in
// this class. The event log gets true here and false when event 264 triggers its query. Other
// pages ignore the button.
void DuduvEDITabBarController::onClickRefreshButton() {
  if (selectedIndex() == kTimeline) {
    if (auto t = timelineVC()) t->deviceButtonClick();
  } else if (selectedIndex() == kEventLog) {
    if (auto l = eventLogVC()) l->queryEventLogDataIsRefresh(true);
  }
}

// In recover mode the screen is one page of a stack and is popped. Otherwise the whole navigation
// controller is dismissed, or this controller itself if there is none.
void DuduvEDITabBarController::onClickBackButton() {
  auto nav = navigationController();
  if (_bIsRecover && nav) {
    nav->popViewControllerAnimated(true);
    return;
  }
  if (nav)
    nav->dismissViewControllerAnimated(true);
  else
    dismissViewControllerAnimated(true);
}

void DuduvEDITabBarController::onClickBuyButton() {
  auto nav = navigationController();
  if (!nav) return;
  // The introduction opens in the completion, once this screen no longer covers the main one. The
  // handler captures nothing and goes through the hub, as this controller may be gone by then.
  nav->dismissViewControllerAnimated(false, [] {
    auto hub = TessaraGlobalHandler::sharedInstance();
    if (!hub) return;
    auto intro = HubPages::make("RecordingIntroductionViewer");
    if (isPad()) {
      hub->pushViewController(tessaraBaseNavigationController::create(intro));
    } else if (const auto& main = hub->mainNavigationController()) {
      main->pushViewController(intro, true);
    }
  });
}

void DuduvEDITabBarController::updateData() {
  if (!devListCtrler) return;
  const std::string no = devListCtrler->getSelectedDeviceNo();
  if (no.empty()) return;
  if (auto hub = TessaraGlobalHandler::sharedInstance()) hub->updateRecordingDataWithDevices({no}, 0);
}

void DuduvEDITabBarController::deviceButtonClick(Rect r, bool shown, bool same) {
  if (!devListCtrler) return;
  const double barWidth = devListCtrler->chooseDeviceView ? devListCtrler->chooseDeviceView->frame().width()
                                                          : view()->bounds().width();
  const double barHeight = devListCtrler->chooseDeviceView ? devListCtrler->chooseDeviceView->frame().height()
                                                           : DevPopupListCtrler::kBarHeight;
  // A list frame with y above 0 counts as open, and the picker's view grows to hold it: a 40-point
  // bar and a 200-point list give 240. Otherwise the view shrinks back to the bar.
  devListCtrler->view()->setFrame({0, 0, barWidth, r.y() > 0 ? barHeight + r.height() : barHeight});
  // The pages take over the selection only when the list is closed. Choosing the same camera again
  // still refreshes camera and plan on the pages, but does not restart the timeline.
  if (!shown) {
    auto camera = devListCtrler->getSelectedDevice();
    const int64_t p = planType();
    if (auto t = timelineVC()) {
      t->setSelectedDeviceObject(camera);
      t->setTimelineClipPlayable(p == 2, p);
    }
    if (auto l = eventLogVC()) {
      l->setSelectedDeviceObject(camera);
      l->setPlanType(p);
    }
    if (auto list = eventListVC()) list->set_seletedDeviceNo(devListCtrler->getSelectedDeviceNo());
    if (!same) startTimeline();
  }
  if (auto b = devListCtrler->chooseDeviceBtn) {
    // The normal title is copied to the highlighted state so that pressing the button shows the
    // same text.
    const std::string title = b->titleForState(StateNormal).value_or("");
    b->setTitle(title, StateNormal);
    b->setTitle(title, StateHighlighted);
  }
}

void DuduvEDITabBarController::didSelectEvent(const tsiEventInfo& event) {
  // The timeline gets its interval, moment and query flag before the switch, so they are in place
  // when the page comes up. The empty tag below selects the timeline.
  if (auto t = timelineVC()) {
    t->setIntervalType(3);
    t->setInitTimestamp(TessaraGlobalHandler::recordingMoment(event, recordingType));
    t->setIsFirstQueryData(true);
  }
  onTabBarItemClickTag(std::nullopt);
}

// Whatever the title, this only records that a restart is due. onTabBarItemClickTag carries it out
// when a page other than the settings is chosen.
void DuduvEDITabBarController::didSelectFunction(const std::string&) { _bHasInitTimestamp = true; }

void DuduvEDITabBarController::onRecordingDidReceiveData(const RecordingResponseData& data) {
  if (data.event != 264) return;
  // The pointer form of any_cast yields null for another payload type instead of throwing, so such
  // a reply is dropped.
  const auto* v = std::any_cast<platform::Value>(&data.data);
  if (!v) return;
  const double end = rangeValue(*v, "RecordingEndTime");
  const double start = rangeValue(*v, "RecordingStartTime");
  auto t = timelineVC();
  auto l = eventLogVC();
  // Both pages receive the new end and limits before either one loads, so the query below already
  // runs with the new range.
  if (t) t->setInitTimestamp(end);
  if (l) l->setSelectedTimestamp(end);
  if (t) t->setDatePickerMaximumDate(end, start);
  if (l) l->setDatePickerMaximumDate(end, start);
  // The event list shows the events up to the end of the recorded range.
  if (auto list = eventListVC(); list && list->isViewLoaded()) list->onRecordingDidReceiveData(data);
  // Only the page in front loads now. The other one of the pair is flagged, so that its next query
  // is treated as a first one. With the settings or the event list in front, neither happens.
  if (selectedIndex() == kTimeline) {
    if (t) t->deviceButtonClick();
    if (l) l->setIsFirstQueryData(true);
  } else if (selectedIndex() == kEventLog) {
    if (l) l->queryEventLogDataIsRefresh(false);
    if (t) t->setIsFirstQueryData(true);
  }
}
