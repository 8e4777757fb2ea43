/*
 * Checks controls such as pickers, a web view and a popover, one at a time. A test builds its
 * control, attaches a small delegate or target that records what it is told, then compares that
 * record and the control's state with the expected ones. User actions go through a Driver or the
 * control's own user calls, apart from changes made by code, which in the pickers tell no one.
 * Timed work is moved on with advance().
 */
#include <gtest/gtest.h>

#include "UiTestFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/TextView.h"
#include "platform/ui/VideoPlayerController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;

class ExtrasTest : public UiTest {};

// The first pull leaves the control refreshing, and that state refuses another pull until
// endRefreshing() clears it. The first and last of the three driver pulls count, which gives 2
// refreshes; the refused one must not send ValueChanged.
TEST_F(ExtrasTest, PullToRefreshStartsOnceUntilEnded) {
  Driver d;
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400});
  auto rc = std::make_shared<RefreshControl>();
  table->addSubview(rc);
  d.window().addSubview(table);
  int refreshes = 0;
  rc->addTarget(
      nullptr, [&](Control&) { ++refreshes; }, ValueChanged);
  ASSERT_TRUE(d.pullToRefresh(table)) << d.lastError();
  EXPECT_TRUE(rc->isRefreshing());
  EXPECT_FALSE(d.pullToRefresh(table));
  EXPECT_FALSE(rc->userPulled(RefreshControl::kThreshold - 1));
  rc->endRefreshing();
  EXPECT_TRUE(d.pullToRefresh(table));
  EXPECT_EQ(refreshes, 2);
}

// Component 0 has rows 0 to 23 and component 1 rows 0 to 59, so row 60 is refused below. Each
// component keeps its own selection.
TEST_F(ExtrasTest, PickerComponentsAndRows) {
  struct Two : PickerViewDataSource, PickerViewDelegate {
    std::vector<std::pair<int64_t, int64_t>> picked;
    int64_t numberOfComponentsInPickerView(PickerView&) override { return 2; }
    int64_t numberOfRowsInComponent(PickerView&, int64_t c) override { return c == 0 ? 24 : 60; }
    std::string titleForRow(PickerView&, int64_t r, int64_t) override { return std::to_string(r); }
    void didSelectRow(PickerView&, int64_t r, int64_t c) override { picked.emplace_back(r, c); }
  };
  Driver d;
  auto two = std::make_shared<Two>();
  auto p = std::make_shared<PickerView>(Rect{0, 300, 320, 216});
  p->setDataSource(two);
  p->setDelegate(two);
  p->reloadAllComponents();
  d.window().addSubview(p);
  // Arguments are row, then component. A selection made by code does not tell the delegate, so
  // picked stays empty here and ends with just the driver's {30, 1}.
  EXPECT_TRUE(p->selectRow(5, 0, false));
  EXPECT_TRUE(two->picked.empty());
  EXPECT_TRUE(d.pick(p, 30, 1));
  EXPECT_FALSE(d.pick(p, 60, 1));
  EXPECT_EQ(p->selectedRowInComponent(0), 5);
  EXPECT_EQ(p->selectedRowInComponent(1), 30);
  EXPECT_EQ(two->picked, (std::vector<std::pair<int64_t, int64_t>>{{30, 1}}));
}

TEST_F(ExtrasTest, DatePickerKeepsItsLimits) {
  using C = DatePicker::Clock;
  Driver d;
  auto p = std::make_shared<DatePicker>(Rect{0, 0, 320, 216});
  auto t0 = C::from_time_t(1'700'000'000);
  p->setMinimumDate(t0);
  p->setMaximumDate(t0 + std::chrono::hours(24));
  int changes = 0;
  p->addTarget(
      nullptr, [&](Control&) { ++changes; }, ValueChanged);
  // An hour before the minimum is raised to the minimum itself. The change comes from code, so no
  // ValueChanged is sent.
  p->setDate(t0 - std::chrono::hours(1));
  EXPECT_EQ(p->date(), t0);
  EXPECT_EQ(changes, 0);
  // Two days on is past the one-day maximum and is lowered to t0 plus 24 hours. The pick still
  // succeeds and, being the user's, sends ValueChanged once.
  ASSERT_TRUE(d.pickDate(p, t0 + std::chrono::hours(48)));
  EXPECT_EQ(p->date(), t0 + std::chrono::hours(24));
  EXPECT_EQ(changes, 1);
}

TEST_F(ExtrasTest, TextViewFindsTheCharacterUnderATap) {
  auto tv = std::make_shared<TextView>(Rect{0, 0, 300, 200});
  tv->setText("Hello world");
  Font f = tv->font();
  double y = TextView::kInset + f.lineHeight() / 2;
  // Gives an x one point inside character i: the inset, the width of the i characters before it,
  // then 1 to get off the boundary between two characters. at(6) lands in the w of "world".
  auto at = [&](size_t i) { return TextView::kInset + f.widthOfText(tv->text().substr(0, i)) + 1; };
  EXPECT_EQ(tv->characterIndexAtPoint({at(0), y}), 0u);
  EXPECT_EQ(tv->characterIndexAtPoint({at(6), y}), 6u);
  EXPECT_FALSE(tv->characterIndexAtPoint({at(11) + 20, y}));  // past the end of the line
  EXPECT_FALSE(tv->characterIndexAtPoint({at(0), y + 5 * f.lineHeight()}));
  tv->setText("first\nsecond");
  // The line break counts as a character: "first" takes 0 to 4, the break 5, and the second line
  // starts at 6.
  EXPECT_EQ(tv->characterIndexAtPoint({at(0), y + f.lineHeight()}), 6u);
  struct NoDigits : TextViewDelegate {
    bool textViewShouldChangeText(TextView&, TextRange, const std::string& s) override {
      return s.find_first_of("0123456789") == std::string::npos;
    }
  };
  auto nd = std::make_shared<NoDigits>();
  tv->setDelegate(nd);
  EXPECT_FALSE(tv->replaceCharacters({0, 0}, "1"));
  EXPECT_TRUE(tv->replaceCharacters({0, 5}, "First"));
  EXPECT_EQ(tv->text(), "First\nsecond");
  tv->setEditable(false);
  // The delegate would accept "x", so this refusal comes from the view not being editable.
  EXPECT_FALSE(tv->replaceCharacters({0, 0}, "x"));
  EXPECT_FALSE(tv->becomeFirstResponder());
}

// A load the delegate allows logs its question, a start, then a finish or a failure; a refused one
// logs the question alone. The failed third load leaves the second page current with the first
// behind it. Going back is a load too and asks the delegate like the others.
TEST_F(ExtrasTest, WebViewAsksItsDelegateAndKeepsHistory) {
  struct Nav : WebViewDelegate {
    std::vector<std::string> log;
    bool webViewShouldStartLoad(WebView&, const std::string& url, WebNavigationType) override {
      log.push_back("should " + url);
      // Searching backwards from position 0 can match only at the very start, so this is a prefix
      // test.
      return url.rfind("blocked:", 0) != 0;
    }
    void webViewDidStartLoad(WebView&) override { log.push_back("start"); }
    void webViewDidFinishLoad(WebView& w) override { log.push_back("finish " + w.currentURL()); }
    void webViewDidFailLoad(WebView&, int64_t code) override { log.push_back("fail " + std::to_string(code)); }
  };
  auto nav = std::make_shared<Nav>();
  auto w = std::make_shared<WebView>(Rect{0, 0, 320, 480});
  w->setDelegate(nav);
  EXPECT_FALSE(w->loadRequest("blocked:x"));
  EXPECT_FALSE(w->isLoading());
  EXPECT_TRUE(w->loadRequest("http://a/"));
  w->finishLoad("A");
  w->loadRequest("http://b/");
  w->finishLoad("B");
  w->loadRequest("http://c/");
  w->failLoad(-1009);
  EXPECT_EQ(w->currentURL(), "http://b/");
  EXPECT_TRUE(w->canGoBack());
  EXPECT_FALSE(w->canGoForward());
  w->goBack();
  w->finishLoad();
  EXPECT_EQ(w->currentURL(), "http://a/");
  EXPECT_TRUE(w->canGoForward());
  EXPECT_EQ(nav->log,
            (std::vector<std::string>{"should blocked:x", "should http://a/", "start", "finish http://a/",
                                      "should http://b/", "start", "finish http://b/", "should http://c/", "start",
                                      "fail -1009", "should http://a/", "start", "finish http://a/"}));
}

TEST_F(ExtrasTest, VideoPlayerWithoutAnAddressDoesNothingAndTellsOnlyOnce) {
  std::vector<int64_t> reasons;
  int token = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      &token, VideoPlayerController::kPlaybackDidFinish,
      [&](const platform::Notification& n) { reasons.push_back(platform::intValue(n.userInfo["reason"])); });
  auto player = std::make_shared<VideoPlayerController>();
  player->play();
  advance(100);
  EXPECT_EQ(player->playbackState(), PlaybackState::Stopped);
  // A player that is not playing has nothing to end.
  player->finishPlayback(PlaybackFinishReason::UserExited);
  EXPECT_TRUE(reasons.empty());
  // One that is loading ends once, with the reason given.
  player->setContentURL("http://127.0.0.1:1/clip.mp4");
  player->play();
  EXPECT_EQ(player->playbackState(), PlaybackState::Loading);
  player->finishPlayback(PlaybackFinishReason::UserExited);
  // The first call already ended playback, so this one posts nothing and its reason is dropped;
  // the list holds the one number for UserExited.
  player->finishPlayback(PlaybackFinishReason::Ended);
  EXPECT_EQ(reasons, std::vector<int64_t>{2});
  // The observer's lambda refers to reasons on this stack, and the default centre is shared beyond
  // the test, so a later notification would write to a dead vector if the observer stayed
  // registered.
  platform::NotificationCenter::defaultCenter().removeObserver(&token);
}

TEST_F(ExtrasTest, PinchZoomsThroughTheScrollViewDelegate) {
  struct Zoom : ScrollViewDelegate {
    std::shared_ptr<View> content = std::make_shared<View>(Rect{0, 0, 320, 240});
    std::vector<std::string> log;
    std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) override { return content; }
    void scrollViewWillBeginZooming(ScrollView&, View*) override { log.push_back("begin"); }
    void scrollViewDidZoom(ScrollView& s) override { log.push_back("zoom " + std::to_string(int(s.zoomScale()))); }
    void scrollViewDidEndZooming(ScrollView&, View*, double scale) override {
      log.push_back("end " + std::to_string(int(scale)));
    }
  };
  Driver d;
  auto zoom = std::make_shared<Zoom>();
  auto sv = std::make_shared<ScrollView>(Rect{0, 0, 320, 240});
  sv->addSubview(zoom->content);
  sv->setScrollDelegate(zoom);
  sv->setMinimumZoomScale(1);
  sv->setMaximumZoomScale(4);
  d.window().addSubview(sv);
  ASSERT_TRUE(d.pinch(sv, 2));
  EXPECT_EQ(sv->zoomScale(), 2);
  EXPECT_EQ(sv->contentSize(), (Size{640, 480}));
  d.pinch(sv, 5);  // held at the maximum
  EXPECT_EQ(sv->zoomScale(), 4);
  // A pinch gives one begin, one zoom and one end, and the second reports the held scale of 4, not
  // the 5 asked for.
  EXPECT_EQ(zoom->log, (std::vector<std::string>{"begin", "zoom 2", "end 2", "begin", "zoom 4", "end 4"}));
}

TEST_F(ExtrasTest, EditingMovesRowsThroughTheDataSource) {
  struct Rows : TableViewDataSource {
    std::vector<std::string> items{"a", "b", "c"};
    int64_t numberOfRowsInSection(TableView&, int64_t) override { return int64_t(items.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
      auto c = std::make_shared<TableViewCell>();
      c->textLabel()->setText(items[size_t(ip.row)]);
      return c;
    }
    // Asked about the row being moved, not the place it goes to: row 0 cannot leave, yet row 2 may
    // be dropped on it below.
    bool canMoveRowAtIndexPath(TableView&, const IndexPath& ip) override { return ip.row != 0; }
    void moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) override {
      // Copied out before the erase destroys it. The destination counts rows after the removal:
      // moving row 2 to 0 turns a, b, c into a, b and then c, a, b.
      auto v = items[size_t(from.row)];
      items.erase(items.begin() + from.row);
      items.insert(items.begin() + to.row, v);
    }
  };
  auto rows = std::make_shared<Rows>();
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 400});
  table->setDataSource(rows);
  table->reloadData();
  EXPECT_FALSE(table->userMoveRow({0, 2}, {0, 0}));  // not while editing
  table->setEditing(true);
  EXPECT_TRUE(table->cellForRowAtIndexPath({0, 1})->isEditing());
  EXPECT_FALSE(table->userMoveRow({0, 0}, {0, 2}));  // the first row stays
  EXPECT_TRUE(table->userMoveRow({0, 2}, {0, 0}));
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 0})->textLabel()->text(), "c");
  EXPECT_FALSE(table->userSelectRow({0, 1}));  // no selection while editing unless allowed
}

TEST_F(ExtrasTest, ChildTransitionSwapsViewsAndCompletesAfterItsDuration) {
  Driver d;
  auto parent = std::make_shared<ViewController>();
  auto a = std::make_shared<ViewController>(), b = std::make_shared<ViewController>();
  parent->addChildViewController(a);
  parent->addChildViewController(b);
  parent->view()->addSubview(a->view());
  d.window().setRootViewController(parent);
  EXPECT_EQ(a->appearance(), Appearance::Appeared);
  bool done = false;
  // The swap and the completion are separate moments: b's view replaces a's at once, while the
  // callback waits for 0.3 seconds to pass. done takes the callback's flag, so true shows that it
  // ran and reported finishing.
  parent->transitionFromViewController(a, b, 0.3, TransitionFlipFromLeft, {}, [&](bool f) { done = f; });
  EXPECT_EQ(b->view()->superview(), parent->view());
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_FALSE(done);
  advance(0.3);
  EXPECT_TRUE(done);
  EXPECT_EQ(a->appearance(), Appearance::Disappeared);
  EXPECT_EQ(b->appearance(), Appearance::Appeared);
}

TEST_F(ExtrasTest, PopoverShowsNextToItsRectAndAsksBeforeClosing) {
  Application::shared().setIdiom(UserInterfaceIdiom::Pad);
  Driver d;
  auto content = std::make_shared<ViewController>();
  auto pop = std::make_shared<PopoverController>(content);
  struct Keep : PopoverControllerDelegate {
    bool allow = false;
    int dismissed = 0;
    bool popoverControllerShouldDismissPopover(PopoverController&) override { return allow; }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
  };
  auto keep = std::make_shared<Keep>();
  pop->setDelegate(keep);
  pop->setPopoverContentSize({300, 200});
  pop->presentPopoverFromRect({100, 100, 40, 40}, &d.window(), 0, true);
  EXPECT_TRUE(pop->isPopoverVisible());
  EXPECT_EQ(content->appearance(), Appearance::Appeared);
  // The rect ends at y 140 and the content begins 8 below it, at 148. Centred on the rect's
  // middle, x 120, a width of 300 would start at -30; the expected x is 0, the window's edge.
  EXPECT_EQ(content->view()->convertPointToView({0, 0}, nullptr), (Point{0, 148}));
  // The delegate is asked first. While allow is false the popover is not dismissed and the
  // delegate hears of no dismissal, so the count is 1 after two tries.
  EXPECT_FALSE(pop->userDismiss());
  keep->allow = true;
  EXPECT_TRUE(pop->userDismiss());
  EXPECT_EQ(keep->dismissed, 1);
  EXPECT_EQ(content->appearance(), Appearance::Disappeared);
}
