/*
 * Acts on a window as a person would, and reads back what it shows. Most gestures turn a point in
 * a view's own coordinates into window coordinates, check by hit test that the touch would land on
 * the wanted view, then send touches to the window; pickers, scroll drags and some alerts are
 * driven by direct calls instead. Compound actions such as tapBack and tapBarButton end in tap,
 * and the alert methods share one way of choosing the top alert. An action that fails leaves its
 * reason in error_, which callers up the chain prefix with their own context.
 */
#include "platform/ui/testing/Driver.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace platform::ui::testing {

namespace {
// Length of a UTF-8 sequence from its first byte: 0xC3 shifted right by 5 is 6, so 2 bytes; 0xE2
// shifted by 4 is 0xE, so 3. A stray continuation byte or an invalid lead counts as 1, so a caller
// stepping through bad text still moves forward.
size_t utf8Len(unsigned char c) {
  return c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
}

// Whole numbers print without a decimal part and others with one digit: 44 gives "44", 12.34 gives
// "12.3".
std::string num(double v) {
  char buf[32];
  if (v == std::floor(v))
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}
}  // namespace

// Adopts the application's key window; when there is none, makes one the size of the screen and
// makes it key, so that code asking the application for its key window finds the same one.
Driver::Driver() {
  auto& app = Application::shared();
  window_ = app.keyWindow();
  if (!window_) {
    window_ = std::make_shared<Window>(app.screenBounds());
    window_->makeKeyAndVisible();
  }
}

// The window must not be null: the methods use window_ without checking it.
Driver::Driver(std::shared_ptr<Window> window) : window_(std::move(window)) {}

// Describes a view for failure messages as class, text, test id and size, leaving out an empty
// text or id, for example: Button "OK" (confirm) 80x44.
std::string Driver::named(const View& v) {
  std::string name = v.className();
  if (auto text = textOf(v); !text.empty()) name += " \"" + text + "\"";
  if (!v.testId().empty()) name += " (" + v.testId() + ")";
  const Rect f = v.frame();
  return name + " " + num(f.width()) + "x" + num(f.height());
}

// Returns false so that a caller can write "return fail(...)"; methods that return an optional
// call it and then return nullopt. No method here clears error_ on success, so it means something
// only right after a failure.
bool Driver::fail(std::string why) {
  error_ = std::move(why);
  return false;
}

// Sends the touch down and up at one window point with no run loop time between them. When the
// window finds nothing to take the touch, no touchEnded follows.
bool Driver::tapAt(Point p, int tapCount) {
  if (!window_->touchBegan(p, tapCount)) return fail("nothing to touch at (" + num(p.x) + "," + num(p.y) + ")");
  window_->touchEnded(p);
  return true;
}

// Works outwards from the nearest enclosing scroll view. The point is converted afresh for each
// one, because scrolling an inner view has moved it within the outer ones. Scroll views with
// scrolling turned off are passed over.
void Driver::scrollIntoSight(const View& view, Point local) {
  for (auto s = view.superview(); s; s = s->superview()) {
    auto scroll = std::dynamic_pointer_cast<ScrollView>(s);
    if (!scroll || !scroll->isScrollEnabled()) continue;
    const Point inContent = scroll->fromWindow(view.toWindow(local));
    const Rect shown = scroll->bounds();
    if (shown.contains(inContent)) continue;
    Point offset = scroll->contentOffset();
    // Only an axis on which the point is out of sight is changed, and it is centred there: a point
    // at y 900 in a view 400 high gives offset 700, which shows 700 to 1100.
    if (inContent.y < shown.minY() || inContent.y >= shown.maxY()) offset.y = inContent.y - shown.height() / 2;
    if (inContent.x < shown.minX() || inContent.x >= shown.maxX()) offset.x = inContent.x - shown.width() / 2;
    // Clamping keeps the offset within what a person could scroll to, so a point near the end of
    // the content may come to rest off centre.
    scroll->setContentOffset(scroll->clampedOffset(offset));
    window_->layoutIfNeeded();
  }
}

// The point is in the view's own coordinates and defaults to the middle of its bounds. The order
// matters: layout settles the frames, scrolling may move the view, and only then is the window
// point worked out and tested.
bool Driver::tap(const std::shared_ptr<View>& view, std::optional<Point> at) {
  if (!view) return fail("no view to tap");
  window_->layoutIfNeeded();
  if (view->window() != window_.get()) return fail(named(*view) + " is not in the window");
  Point local = at.value_or(Point{view->bounds().midX(), view->bounds().midY()});
  // A person scrolls a control in a list or scroll view into sight before touching it.
  scrollIntoSight(*view, local);
  // The view's own coordinates (a scrolled view's include its offset) to the window's.
  Point p = view->toWindow(local);
  auto hit = window_->hitTest(p);
  // A hit on a subview counts as well, such as a label inside the tapped view; anything else means
  // that the touch would go elsewhere, so none is sent.
  if (!hit || !hit->isDescendantOfView(view.get()))
    return fail(named(*view) + " cannot be touched at (" + num(p.x) + "," + num(p.y) +
                ") where it is drawn (hidden, transparent, disabled, zero-sized or covered by " +
                (hit ? named(*hit) : std::string("nothing")) + ")");
  return tapAt(p);
}

// Sends a complete single tap first, then a second touch with a tap count of 2. The window point
// is worked out again because the first tap may have scrolled the view into sight.
bool Driver::doubleTap(const std::shared_ptr<View>& view, std::optional<Point> at) {
  if (!tap(view, at)) return false;
  Point local = at.value_or(Point{view->bounds().midX(), view->bounds().midY()});
  return tapAt(view->toWindow(local), 2);
}

// Unlike tap, this does not scroll: the point must already be in sight or the hit test refuses it.
// The run loop advances while the finger is down, so that timers waiting on a held touch can fire
// before it is lifted.
bool Driver::longPress(const std::shared_ptr<View>& view, double seconds, std::optional<Point> at) {
  if (!view || view->window() != window_.get()) return fail("view not in the window");
  Point local = at.value_or(Point{view->bounds().midX(), view->bounds().midY()});
  Point p = view->toWindow(local);
  auto hit = window_->hitTest(p);
  if (!hit || !hit->isDescendantOfView(view.get())) return fail("view cannot be touched");
  window_->touchBegan(p);
  advance(seconds);
  window_->touchEnded(p);
  return true;
}

bool Driver::pan(const std::shared_ptr<View>& view, Point from, Point to, int steps) {
  if (!view || view->window() != window_.get()) return fail("view not in the window");
  // Both ends are fixed in window coordinates before the touch starts, so the finger's path stays
  // the same even if the view moves beneath it.
  Point a = view->toWindow(from), b = view->toWindow(to);
  if (!window_->touchBegan(a)) return fail("nothing to touch");
  steps = std::max(1, steps);
  // Evenly spaced moves, the last landing exactly on the end: from x 0 to 90 in 3 steps gives 30,
  // 60 and 90. Starting at i = 1 avoids a move that goes nowhere, and the clamp above guards the
  // division.
  for (int i = 1; i <= steps; ++i) window_->touchMoved({a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
  window_->touchEnded(b);
  return true;
}

// Pans 100 points from the view's centre in three moves. The end may lie outside a small view, and
// y grows downwards, so up subtracts.
bool Driver::swipe(const std::shared_ptr<View>& view, SwipeDirection d) {
  if (!view) return fail("no view");
  Point c{view->bounds().midX(), view->bounds().midY()};
  Point to = c;
  double len = 100;
  if (d == SwipeRight) to.x += len;
  if (d == SwipeLeft) to.x -= len;
  if (d == SwipeDown) to.y += len;
  if (d == SwipeUp) to.y -= len;
  return pan(view, c, to, 3);
}

// A scroll view is pinched through its own simulation; for another view the first enabled pinch
// recogniser is driven directly. Neither way does a hit test, so a covered view can still be
// pinched.
bool Driver::pinch(const std::shared_ptr<View>& view, double scale) {
  if (auto sv = std::dynamic_pointer_cast<ScrollView>(view)) {
    sv->simulatePinch(scale);
    return true;
  }
  // A null view gives an empty list here and so falls through to the failure below.
  for (auto& g : view ? view->gestureRecognizers() : std::vector<std::shared_ptr<GestureRecognizer>>{}) {
    if (auto p = std::dynamic_pointer_cast<PinchGestureRecognizer>(g); p && p->isEnabled()) {
      p->pinchBegan(view->toWindow({view->bounds().midX(), view->bounds().midY()}));
      p->pinchChanged(scale);
      p->pinchEnded();
      return true;
    }
  }
  return fail("no pinch recogniser or zooming scroll view");
}

bool Driver::drag(const std::shared_ptr<ScrollView>& scroll, Point translation, Point velocity) {
  if (!scroll || !scroll->isScrollEnabled()) return fail("scroll view missing or not scrollable");
  scroll->simulateDrag(translation, velocity);
  return true;
}

// A field that is already first responder passes at once, without the enabled and hidden checks.
// The typing methods all call this first.
bool Driver::focus(const std::shared_ptr<TextField>& field) {
  if (!field) return fail("no text field");
  if (field->isFirstResponder()) return true;
  if (!field->isEnabled() || field->isHidden()) return fail("text field disabled or hidden");
  if (!field->becomeFirstResponder()) return fail("text field refused to begin editing");
  return true;
}

// Types one code point at a time, as separate key presses, and returns how many the field
// accepted. A refused character is skipped and the rest are still tried. 0 can mean an empty text,
// a field that could not be focused or one that refused everything.
size_t Driver::typeText(const std::shared_ptr<TextField>& field, const std::string& text) {
  if (!focus(field)) return 0;
  size_t taken = 0;
  for (size_t i = 0; i < text.size();) {
    // The minimum keeps a sequence cut short at the end of the text from running past it.
    size_t n = std::min(text.size() - i, utf8Len(static_cast<unsigned char>(text[i])));
    if (field->insertText(text.substr(i, n))) ++taken;
    i += n;
  }
  return taken;
}

// The whole text goes in as a single insertion, unlike typeText, so the field accepts or refuses
// it in one answer.
bool Driver::paste(const std::shared_ptr<TextField>& field, const std::string& text) {
  if (!focus(field)) return false;
  return field->insertText(text);
}

bool Driver::deleteBackward(const std::shared_ptr<TextField>& field, int count) {
  if (!focus(field)) return false;
  bool ok = true;
  // The call stands left of && so that each deletion is still attempted after an earlier one was
  // refused; the result is true only if none was refused. A count of zero or less deletes nothing
  // and returns true.
  for (int i = 0; i < count; ++i) ok = field->deleteBackward() && ok;
  return ok;
}

bool Driver::pressReturn(const std::shared_ptr<TextField>& field) {
  if (!focus(field)) return false;
  return field->pressReturn();
}

// Drags from where the current value lies on the track to where the new one does. With a range of
// 0 to 10, a track 200 wide and a value going from 2 to 7, the finger moves from 40 to 140 along
// it. True means the touches were sent; the resulting value is not checked.
bool Driver::slide(const std::shared_ptr<Slider>& slider, double value) {
  if (!slider) return fail("no slider");
  double span = slider->maximumValue() - slider->minimumValue();
  // An empty range would divide by zero, so both fractions become 0 and the finger stays at the
  // track's start.
  double frac = span != 0 ? (value - slider->minimumValue()) / span : 0;
  const Rect track = slider->trackRect();
  double fromFrac = span != 0 ? (slider->value() - slider->minimumValue()) / span : 0;
  Point a = slider->toWindow({track.x() + track.width() * fromFrac, slider->bounds().height() / 2});
  // A value outside the range is dragged only as far as the end of the track.
  Point b = slider->toWindow({track.x() + track.width() * std::clamp(frac, 0.0, 1.0), slider->bounds().height() / 2});
  auto hit = window_->hitTest(a);
  if (!hit || !hit->isDescendantOfView(slider.get())) return fail("slider cannot be touched");
  window_->touchBegan(a);
  window_->touchMoved(b);
  window_->touchEnded(b);
  return true;
}

// Adds the title only when the table has a cell for the row and its text is not empty; otherwise
// the numbers stand alone, as in "row 0.3".
std::string Driver::rowName(const TableView& table, const IndexPath& ip) {
  std::string name = "row " + std::to_string(ip.section) + "." + std::to_string(ip.row);
  if (auto cell = table.cellForRowAtIndexPath(ip))
    if (auto text = cell->textLabel()->text(); !text.empty()) name += " \"" + text + "\"";
  return name;
}

// Returns the selection the table recorded after the touch, or nullopt with the reason in error_.
std::optional<IndexPath> Driver::selectRow(const std::shared_ptr<TableView>& table, const IndexPath& ip) {
  if (!table) {
    fail("no table");
    return std::nullopt;
  }
  if (table->window() != window_.get()) {
    fail("the table is not on screen");
    return std::nullopt;
  }
  window_->layoutIfNeeded();
  if (ip.section >= table->numberOfSections() || ip.row >= table->numberOfRowsInSection(ip.section)) {
    fail("no such row");
    return std::nullopt;
  }
  if (table->isHidden() || !table->isUserInteractionEnabled()) {
    fail("table cannot be touched");
    return std::nullopt;
  }
  // A person scrolls the row into sight first, and further when something lies over it there (a
  // bar of buttons at the bottom of the page).
  std::shared_ptr<View> blocker;
  // The first pass scrolls only if part of the row is out of sight; the next two scroll to the
  // middle and then the top, to bring it out from under whatever covers it. The first tappable
  // point ends the loop, whether or not the selection is then accepted.
  for (auto position : {TableViewScrollPosition::None, TableViewScrollPosition::Middle, TableViewScrollPosition::Top}) {
    const Rect visible = table->bounds();
    const Rect row = table->rectForRowAtIndexPath(ip);
    const bool outOfSight = row.minY() < visible.minY() || row.maxY() > visible.maxY();
    if (table->isScrollEnabled() && (position != TableViewScrollPosition::None || outOfSight)) {
      table->scrollToRowAtIndexPath(ip, position, false);
      // The scroll must be laid out before the hit test, so that the cells are where the new
      // offset puts them.
      window_->layoutIfNeeded();
    }
    if (auto p = rowTouchPoint(*table, ip, blocker)) {
      if (!tapAt(*p)) return std::nullopt;
      if (!table->lastUserSelection()) {
        fail(rowName(*table, ip) + ": row selection refused");
        return std::nullopt;
      }
      return table->lastUserSelection();
    }
  }
  fail(rowName(*table, ip) + " cannot be touched (covered by " + (blocker ? named(*blocker) : "nothing") + ")");
  return std::nullopt;
}

// Finds a window point where a touch would select this row, or nullopt. blocker receives the first
// view that got in the way and is never overwritten, so across selectRow's passes it names the
// earliest one.
std::optional<Point> Driver::rowTouchPoint(const TableView& table, const IndexPath& ip,
                                           std::shared_ptr<View>& blocker) const {
  const Rect row = table.rectForRowAtIndexPath(ip);
  const Rect shown = table.bounds();
  // Only the visible part of the row counts: a row from 380 to 424 in bounds ending at 400 is
  // touched at y 390. Less than one point showing counts as untouchable, and blocker is then left
  // as it was.
  const double top = std::max(row.minY(), shown.minY()), bottom = std::min(row.maxY(), shown.maxY());
  if (bottom - top < 1) return std::nullopt;
  // The row is touched where it shows no control of its own (a switch or a button in a cell
  // answers the touch itself): its middle, else towards its title's side.
  const double y = (top + bottom) / 2;
  for (double fraction : {0.5, 0.25, 0.1, 0.75}) {
    const Point local{shown.minX() + shown.width() * fraction, y};
    const Point p = table.toWindow(local);
    auto hit = window_->hitTest(p);
    const bool onTable = hit && (hit.get() == &table || hit->isDescendantOfView(&table));
    const bool onControl = hit && hit.get() != &table && dynamic_cast<Control*>(hit.get()) != nullptr;
    // The table must also map the point back to the same index path, so that the touch cannot
    // select a neighbour.
    if (onTable && !onControl && table.indexPathForRowAtPoint(local) == ip) return p;
    if (!blocker && hit) blocker = hit;
  }
  return std::nullopt;
}

// The item and the view that shows it can each be disabled, so both are checked. The button's
// title, when there is one, goes into the messages.
bool Driver::tapBarButton(const BarButtonItemPtr& item) {
  if (!item) return fail("no bar button item");
  if (!item->isEnabled()) return fail("bar button item disabled");
  auto view = item->shownView();
  std::string name = "the bar button";
  if (auto b = std::dynamic_pointer_cast<Button>(view); b && !b->currentTitle().empty())
    name += " \"" + b->currentTitle() + "\"";
  if (!view || view->window() != window_.get()) return fail(name + " is not on screen");
  if (auto c = std::dynamic_pointer_cast<Control>(view); c && !c->isEnabled()) return fail(name + " is disabled");
  // tap has already stored its reason in error_; the new message is built from it before it is
  // replaced.
  if (!tap(view)) return fail(name + ": " + error_);
  return true;
}

bool Driver::tapBack(const std::shared_ptr<NavigationController>& nav) {
  if (!nav) return fail("no navigation controller");
  window_->layoutIfNeeded();
  auto back = nav->navigationBar()->backButton();
  if (back) return tap(back);
  // A page that draws its own back puts it as its left item, where the bar's back would be.
  auto top = nav->topViewController();
  auto left = top ? top->navigationItem().leftBarButtonItem() : nullptr;
  if (!left) return fail("no back button shown");
  return tapBarButton(left);
}

bool Driver::selectTab(const std::shared_ptr<TabBarController>& tabs, size_t index) {
  if (!tabs) return fail("no tab bar controller");
  window_->layoutIfNeeded();
  auto bar = tabs->tabBar();
  if (!bar || tabs->isTabBarHidden()) return fail("the tab bar is not shown");
  if (index >= bar->buttons().size()) return fail("no tab " + std::to_string(index));
  auto button = bar->buttons()[index];
  if (button->window() != window_.get()) return fail("the tab bar is not on screen");
  // The touch goes to whatever is drawn over the tab (an application may draw its own tab items
  // there); the tab must be the one selected afterwards.
  const Point p = button->toWindow({button->bounds().midX(), button->bounds().midY()});
  auto hit = window_->hitTest(p);
  // A hit anywhere in the tab controller's view is let through; the check on selectedIndex after
  // the touch decides whether it did its work.
  if (!hit || !(hit->isDescendantOfView(bar.get()) || hit->isDescendantOfView(tabs->view().get())))
    return fail("tab " + std::to_string(index) + " cannot be touched at (" + num(p.x) + "," + num(p.y) +
                ") (covered by " + (hit ? named(*hit) : std::string("nothing")) + ")");
  if (!tapAt(p)) return false;
  if (tabs->selectedIndex() != static_cast<int64_t>(index))
    return fail("tab " + std::to_string(index) + ": the touch on " + named(*hit) + " did not select it");
  return true;
}

bool Driver::tapSegment(const std::shared_ptr<SegmentedControl>& control, size_t index) {
  if (!control) return fail("no segmented control");
  if (index >= control->numberOfSegments()) return fail("no segment " + std::to_string(index));
  window_->layoutIfNeeded();
  // Takes the segments as equally wide and touches the middle of one: in a control 300 wide with 3
  // segments, index 1 is touched at 150. The index check above also rules out zero segments, and
  // so a division by zero.
  const double w = control->bounds().width() / static_cast<double>(control->numberOfSegments());
  const std::string name = "the segment \"" + control->titleForSegment(index) + "\"";
  if (!tap(control, Point{control->bounds().x() + w * (static_cast<double>(index) + 0.5), control->bounds().midY()}))
    return fail(name + ": " + error_);
  return true;
}

// The drag goes 10 points past the threshold, then the refresh control is told of the same pull;
// its answer, not the drag's, decides the result.
bool Driver::pullToRefresh(const std::shared_ptr<ScrollView>& scroll) {
  if (!scroll) return fail("no scroll view");
  auto rc = RefreshControl::in(*scroll);
  if (!rc) return fail("the scroll view has no refresh control");
  scroll->simulateDrag({0, RefreshControl::kThreshold + 10}, {});
  if (!rc->userPulled(RefreshControl::kThreshold + 10)) return fail("refresh control did not start (busy or disabled)");
  return true;
}

bool Driver::pick(const std::shared_ptr<PickerView>& picker, int64_t row, int64_t component) {
  if (!picker || picker->isHidden()) return fail("no picker on screen");
  if (!picker->userSelectRow(row, component)) return fail("no such row in the picker");
  return true;
}

bool Driver::pickDate(const std::shared_ptr<DatePicker>& picker, DatePicker::Clock::time_point date) {
  if (!picker || picker->isHidden() || !picker->isEnabled()) return fail("date picker not usable");
  picker->userSetDate(date);
  return true;
}

// Searches from the back of the list, so the last alert added wins, and skips entries of other
// kinds.
std::shared_ptr<AlertView> Driver::topAlertView() const {
  auto& alerts = Application::shared().visibleAlerts();
  for (auto it = alerts.rbegin(); it != alerts.rend(); ++it)
    if (auto a = std::dynamic_pointer_cast<AlertView>(*it)) return a;
  return nullptr;
}

// Follows the chain of presented controllers from the root and keeps the last alert found, so an
// alert presented over another is the one returned.
std::shared_ptr<AlertController> Driver::topAlertController() const {
  auto root = window_->rootViewController();
  std::shared_ptr<AlertController> found;
  for (auto vc = root; vc; vc = vc->presentedViewController())
    if (auto a = std::dynamic_pointer_cast<AlertController>(vc)) found = a;
  return found;
}

bool Driver::hasAlert() const {
  return topAlertView() || topAlertController();
}

// An AlertView takes precedence over an AlertController. The message, the buttons and answerAlert
// use the same order, so what is read and what is answered belong to the same alert.
std::string Driver::alertTitle() const {
  if (auto a = topAlertView()) return a->title();
  if (auto c = topAlertController()) return c->title();
  return {};
}

std::string Driver::alertMessage() const {
  if (auto a = topAlertView()) return a->message();
  if (auto c = topAlertController()) return c->message();
  return {};
}

std::vector<std::string> Driver::alertButtons() const {
  std::vector<std::string> out;
  if (auto a = topAlertView()) {
    for (int64_t i = 0; i < a->numberOfButtons(); ++i) out.push_back(a->buttonTitleAtIndex(i));
  } else if (auto c = topAlertController()) {
    for (auto& act : c->actions()) out.push_back(act->title());
  }
  return out;
}

// An AlertController has no tag here, so 0 can also mean that one is showing or that there is no
// alert.
int64_t Driver::alertTag() const {
  if (auto a = topAlertView()) return a->tag();
  return 0;
}

bool Driver::tapAlertButton(const std::shared_ptr<AlertView>& alert, int64_t index) {
  if (!alert || !alert->isVisible()) return fail("no alert on screen");
  if (index < 0 || index >= alert->numberOfButtons()) return fail("the alert has no button " + std::to_string(index));
  // The name is taken before the touch, since answering may change or dismiss the alert.
  const std::string name = "alert button \"" + alert->buttonTitleAtIndex(index) + "\"";
  if (!alert->isButtonEnabled(index)) return fail(name + " is disabled");
  // A drawn alert is answered by a touch on its button where it shows.
  const auto& views = alert->buttonViews();
  // The button is touched only when the alert is drawn in this window and has a view for that
  // index; otherwise the alert is answered directly below.
  if (alert->window() == window_.get() && static_cast<size_t>(index) < views.size() && views[index]) {
    if (!tap(views[index])) return fail(name + ": " + error_);
    return true;
  }
  if (!alert->tapButtonAtIndex(index)) return fail(name + " is disabled");
  return true;
}

// The key may be a localization key or the text as shown, and the first button matching either is
// pressed. If an AlertView is up but has no such button, this fails without trying an
// AlertController.
bool Driver::answerAlert(const std::string& key) {
  std::string shown = platform::localizedString(key);
  auto matches = [&](const std::string& t) { return t == key || t == shown; };
  if (auto a = topAlertView()) {
    for (int64_t i = 0; i < a->numberOfButtons(); ++i)
      if (matches(a->buttonTitleAtIndex(i))) {
        return tapAlertButton(a, i);
      }
    return fail("the alert has no button \"" + key + "\"");
  }
  if (auto c = topAlertController()) {
    for (size_t i = 0; i < c->actions().size(); ++i)
      if (matches(c->actions()[i]->title())) {
        if (!c->actions()[i]->isEnabled()) return fail("alert action \"" + key + "\" is disabled");
        // The action holds its button weakly: it is touched if it still exists in this window,
        // otherwise the action is run through the controller.
        if (auto button = c->actions()[i]->button.lock(); button && button->window() == window_.get()) {
          if (!tap(button)) return fail("alert action \"" + key + "\": " + error_);
          return true;
        }
        if (!c->tapAction(i)) return fail("alert action \"" + key + "\" is disabled");
        return true;
      }
    return fail("the alert has no action \"" + key + "\"");
  }
  return fail("no alert on screen");
}

// Returns false if the deciding controller does not allow the orientation. Otherwise the steps run
// in a fixed order: the will-rotate call, the status bar, the window's new size, layout, then the
// did-rotate call, so controllers hear of the end only once the views have their new frames.
bool Driver::rotate(InterfaceOrientation o) {
  auto root = window_->rootViewController();
  auto& app = Application::shared();
  if (!root) return fail("no root controller");
  auto top = visibleViewController();
  // A visible controller that was presented decides for itself; otherwise the root does.
  auto decider = top && top->presentingViewController() ? top : root;
  if (!decider->shouldAutorotate() || !(decider->supportedInterfaceOrientations() & maskFor(o)))
    return fail("the controller does not rotate there");
  // Read before anything changes, because the did-rotate call needs the old orientation. When it
  // equals the new one, only the device orientation is set and no controller is told.
  auto from = app.statusBarOrientation();
  app.setDeviceOrientation(o);
  if (from == o) return true;
  root->forwardWillRotate(o, 0.3);
  app.setStatusBarOrientation(o);
  window_->applyScreenBounds();
  window_->layoutIfNeeded();
  root->forwardDidRotate(from);
  return true;
}

void Driver::advance(double seconds) {
  RunLoop::main().advanceSeconds(seconds);
}
void Driver::runUntilIdle() {
  RunLoop::main().runUntilIdle();
}

// Walks depth first, a view before its subviews and subviews in order, starting with the root
// itself; a null root means the whole window. Hidden views are included unless the predicate
// rejects them.
std::vector<std::shared_ptr<View>> Driver::findAll(const std::function<bool(const View&)>& pred,
                                                   std::shared_ptr<View> root) const {
  std::vector<std::shared_ptr<View>> out;
  if (!root) root = window_;
  std::function<void(const std::shared_ptr<View>&)> walk = [&](const std::shared_ptr<View>& v) {
    if (pred(*v)) out.push_back(v);
    for (auto& s : v->subviews()) walk(s);
  };
  walk(root);
  return out;
}

// Returns the first match in findAll's order, so a parent comes before its children. The whole
// tree is walked even after a match, so the predicate runs on every view.
std::shared_ptr<View> Driver::find(const std::function<bool(const View&)>& pred, std::shared_ptr<View> root) const {
  auto all = findAll(pred, std::move(root));
  return all.empty() ? nullptr : all.front();
}

std::shared_ptr<View> Driver::findByClass(const std::string& name, std::shared_ptr<View> root) const {
  return find([&](const View& v) { return v.className() == name; }, std::move(root));
}

std::shared_ptr<View> Driver::findByTag(int64_t tag, std::shared_ptr<View> root) const {
  return find([&](const View& v) { return v.tag() == tag; }, std::move(root));
}

// Only labels, buttons and text fields have a text here; another view gives an empty string, which
// named leaves out and findByText never matches.
std::string Driver::textOf(const View& v) {
  if (auto l = dynamic_cast<const Label*>(&v)) return l->text();
  if (auto b = dynamic_cast<const Button*>(&v)) return b->currentTitle();
  if (auto f = dynamic_cast<const TextField*>(&v)) return f->text();
  return {};
}

// Matches the whole text exactly, either as given or as its localized string, so a test can pass a
// key or the words on screen.
std::shared_ptr<View> Driver::findByText(const std::string& text, std::shared_ptr<View> root) const {
  std::string shown = platform::localizedString(text);
  return find(
      [&](const View& v) {
        if (v.isHidden()) return false;
        auto t = textOf(v);
        return !t.empty() && (t == text || t == shown);
      },
      std::move(root));
}

std::shared_ptr<View> Driver::findByTestId(const std::string& id, std::shared_ptr<View> root) const {
  return find([&](const View& v) { return v.testId() == id; }, std::move(root));
}

// Goes down from the root to the controller a person is looking at. A presented controller is
// followed before a container's own content, since it lies on top: tabs holding a navigation stack
// whose top page presents an alert give the alert. A container with nothing inside is itself the
// answer.
std::shared_ptr<ViewController> Driver::visibleViewController() const {
  auto vc = window_->rootViewController();
  while (vc) {
    if (auto p = vc->presentedViewController()) {
      vc = p;
      continue;
    }
    if (auto n = std::dynamic_pointer_cast<NavigationController>(vc)) {
      auto top = n->topViewController();
      if (!top) return vc;
      vc = top;
      continue;
    }
    if (auto t = std::dynamic_pointer_cast<TabBarController>(vc)) {
      auto s = t->selectedViewController();
      if (!s) return vc;
      vc = s;
      continue;
    }
    return vc;
  }
  return nullptr;
}

// Prints one line per view, indented two spaces per level. Tag, id, hidden and alpha appear only
// when they differ from 0, empty, false and fully opaque.
std::string Driver::dump(std::shared_ptr<View> root) const {
  if (!root) root = window_;
  std::ostringstream out;
  std::function<void(const View&, int)> walk = [&](const View& v, int depth) {
    Rect f = v.frame();
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << v.className() << " (" << num(f.x()) << "," << num(f.y())
        << " " << num(f.width()) << "x" << num(f.height()) << ")";
    if (v.tag()) out << " tag=" << v.tag();
    if (!v.testId().empty()) out << " id=" << v.testId();
    if (v.isHidden()) out << " hidden";
    if (v.alpha() < 1) out << " alpha=" << num(v.alpha());
    auto d = v.describe();
    if (!d.empty()) out << " " << d;
    out << "\n";
    for (auto& s : v.subviews()) walk(*s, depth + 1);
  };
  walk(*root, 0);
  return out.str();
}

}  // namespace platform::ui::testing
