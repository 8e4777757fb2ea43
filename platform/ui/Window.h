#pragma once
// The window: the root controller's view at the bottom, presented controllers above it, alerts
// on top. It delivers touches through hit testing to gesture recognisers and views; a touch that
// drags along an axis a scroll view around it scrolls on becomes that scroll view's drag (the
// touched view's touch is cancelled, so no row or button under the finger is pressed).
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class GestureRecognizer;
class ScrollView;
class ViewController;

class Window : public View {
 public:
  explicit Window(Rect frame);
  std::string className() const override { return "Window"; }

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> vc);
  // Makes this the key window and shows it; the root controller appears.
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  bool isVisible() const { return visible_; }

  // Places a presented controller's view above the content, below the alerts.
  void addPresentedView(const std::shared_ptr<View>& v);
  // Places an alert (or a HUD that covers the window) on top of everything.
  void addOverlayView(const std::shared_ptr<View>& v);
  // The view that shows a controller presented over everything else, or the root's view.
  std::shared_ptr<View> topContentView() const;

  // Touch delivery, in window coordinates. touchBegan answers whether a view took the touch.
  bool touchBegan(Point p, int tapCount = 1);
  void touchMoved(Point p);
  void touchEnded(Point p);
  void touchCancelled();
  std::shared_ptr<View> touchedView() const { return session_.hit; }

  void layoutSubviews() override;
  // Rotates the window's bounds to the status-bar orientation.
  void applyScreenBounds();

 private:
  struct Session {
    std::shared_ptr<View> hit;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
    bool cancelled = false;
    Point last;
    Point start;
    // The scroll views around the touched view, innermost first: the one a drag moves, once the
    // finger travelled far enough along an axis it scrolls on.
    std::vector<std::weak_ptr<ScrollView>> scrollers;
    std::shared_ptr<ScrollView> scrolling;
    Point scrollFrom;
  };
  void cancelViewTouchesIfRecognized();
  bool startScrollingIfDragged(Point p);

  std::shared_ptr<ViewController> root_;
  std::vector<std::weak_ptr<View>> overlays_;
  bool visible_ = false;
  Session session_;
};

}  // namespace platform::ui
