#pragma once
// Drives the UI as a user would: taps through hit testing and gesture recognisers, typing through
// the text fields' delegates, alerts answered by their button texts, time on the virtual clock.
// Each action answers whether it could be done; lastError() says why not.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace platform::ui::testing {

class Driver {
 public:
  // Drives the key window (made when there is none yet).
  Driver();
  explicit Driver(std::shared_ptr<Window> window);
  Window& window() const { return *window_; }
  const std::string& lastError() const { return error_; }

  // Touches. Points are in the view's coordinates; the default is its centre. A tap refuses a view
  // that hit testing does not reach (hidden, transparent, disabled, covered).
  bool tap(const std::shared_ptr<View>& view, std::optional<Point> at = {});
  bool tapAt(Point windowPoint, int tapCount = 1);
  bool doubleTap(const std::shared_ptr<View>& view, std::optional<Point> at = {});
  bool longPress(const std::shared_ptr<View>& view, double seconds = 1.0, std::optional<Point> at = {});
  bool pan(const std::shared_ptr<View>& view, Point from, Point to, int steps = 5);
  bool swipe(const std::shared_ptr<View>& view, SwipeDirection direction);
  bool pinch(const std::shared_ptr<View>& view, double scale);
  bool drag(const std::shared_ptr<ScrollView>& scroll, Point translation, Point velocity = {});

  // Text entry.
  bool focus(const std::shared_ptr<TextField>& field);
  // Types character by character, each through should-change; answers how many were taken.
  size_t typeText(const std::shared_ptr<TextField>& field, const std::string& text);
  bool paste(const std::shared_ptr<TextField>& field, const std::string& text);
  bool deleteBackward(const std::shared_ptr<TextField>& field, int count = 1);
  bool pressReturn(const std::shared_ptr<TextField>& field);

  // Controls and bars.
  bool toggleSwitch(const std::shared_ptr<Switch>& sw) { return tap(sw); }
  bool slide(const std::shared_ptr<Slider>& slider, double value);
  // Each of these touches the control where it is drawn, through hit testing, as tap() does: a
  // control a person cannot touch (off screen, zero-sized, covered) fails with a line naming it.
  // A row is scrolled into sight first and touched off any control of its cell; answers the row
  // the table selected (none when will-select refused).
  std::optional<IndexPath> selectRow(const std::shared_ptr<TableView>& table, const IndexPath& ip);
  // The item's view in the bar it shows in.
  bool tapBarButton(const BarButtonItemPtr& item);
  // The bar's back button, or the page's own left item standing for it.
  bool tapBack(const std::shared_ptr<NavigationController>& nav);
  // The tab's button in the tab bar; fails when should-select refused.
  bool selectTab(const std::shared_ptr<TabBarController>& tabs, size_t index);
  bool tapSegment(const std::shared_ptr<SegmentedControl>& control, size_t index);
  // Pulls a scroll view down past its refresh control's threshold.
  bool pullToRefresh(const std::shared_ptr<ScrollView>& scroll);
  bool pick(const std::shared_ptr<PickerView>& picker, int64_t row, int64_t component = 0);
  bool pickDate(const std::shared_ptr<DatePicker>& picker, DatePicker::Clock::time_point date);

  // Alerts: the one on top (an alert view or a presented alert controller).
  bool hasAlert() const;
  std::string alertTitle() const;
  std::string alertMessage() const;
  std::vector<std::string> alertButtons() const;
  int64_t alertTag() const;
  // Taps the button whose text is the key or the key's translation: where it is drawn when the
  // alert is in the window.
  bool answerAlert(const std::string& buttonKey);
  bool tapAlertButton(const std::shared_ptr<AlertView>& alert, int64_t index);
  std::shared_ptr<AlertView> topAlertView() const;
  std::shared_ptr<AlertController> topAlertController() const;

  // Rotation through the root controller's rules.
  bool rotate(InterfaceOrientation o);

  // Time.
  void advance(double seconds);
  void runUntilIdle();

  // Finding views (depth first, the window when no root is given).
  std::vector<std::shared_ptr<View>> findAll(const std::function<bool(const View&)>& pred,
                                             std::shared_ptr<View> root = nullptr) const;
  std::shared_ptr<View> find(const std::function<bool(const View&)>& pred, std::shared_ptr<View> root = nullptr) const;
  template <class T>
  std::vector<std::shared_ptr<T>> findAllOf(std::shared_ptr<View> root = nullptr) const {
    std::vector<std::shared_ptr<T>> out;
    for (auto& v : findAll([](const View& x) { return dynamic_cast<const T*>(&x) != nullptr; }, root))
      out.push_back(std::dynamic_pointer_cast<T>(v));
    return out;
  }
  std::shared_ptr<View> findByClass(const std::string& className, std::shared_ptr<View> root = nullptr) const;
  std::shared_ptr<View> findByTag(int64_t tag, std::shared_ptr<View> root = nullptr) const;
  // A visible label, button or text field showing the text.
  std::shared_ptr<View> findByText(const std::string& text, std::shared_ptr<View> root = nullptr) const;
  std::shared_ptr<View> findByTestId(const std::string& id, std::shared_ptr<View> root = nullptr) const;
  // The text of a label, button or text field ("" for other views).
  static std::string textOf(const View& v);

  // The controller on top of what is shown: presented ones, then navigation tops and tab selections.
  std::shared_ptr<ViewController> visibleViewController() const;
  // The tree as stable text (class, frame, tag, test id, facts), for failure messages.
  std::string dump(std::shared_ptr<View> root = nullptr) const;

 private:
  bool fail(std::string why);
  // Scrolls the scroll views around the view so that the point (as tap() takes it) is in sight.
  void scrollIntoSight(const View& view, Point local);
  static std::string rowName(const TableView& table, const IndexPath& ip);
  // A window point where a touch reaches the row and no control in it (none: the row is out of
  // sight or covered there; blocker then names what lies over it).
  std::optional<Point> rowTouchPoint(const TableView& table, const IndexPath& ip, std::shared_ptr<View>& blocker) const;
  // A view as a failure line names it: class, text, test id and size.
  static std::string named(const View& v);
  std::string error_;
  std::shared_ptr<Window> window_;
};

}  // namespace platform::ui::testing
