#pragma once
// The view: a rectangle in its superview with colour, visibility, subviews, gestures and touches.
// Views are shared (std::make_shared); a view holds its subviews, a subview its superview weakly.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class Canvas;
class GestureRecognizer;
class View;
class Window;
class ViewController;

// One finger. Locations are window coordinates; locationInView converts them.
struct Touch {
  Point location;
  int tapCount = 1;
  Point locationInView(const View* view) const;
};
using Touches = std::vector<Touch>;

enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  FlexibleLeftMargin = 1 << 0,
  FlexibleWidth = 1 << 1,
  FlexibleRightMargin = 1 << 2,
  FlexibleTopMargin = 1 << 3,
  FlexibleHeight = 1 << 4,
  FlexibleBottomMargin = 1 << 5,
};

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Bottom, Left, Right };

// A layer transition ("fade" from "fromBottom", ...), kept under its key while it runs.
struct LayerTransition {
  std::string type = "fade";
  std::string subtype;
  std::string timingFunction = "easeInEaseOut";
  std::string fillMode = "both";
  double duration = 0.25;
};

class Layer {
 public:
  Color borderColor = Color::clear();
  double borderWidth = 0;
  double cornerRadius = 0;
  Color shadowColor = Color::clear();
  double shadowOpacity = 0;
  // Adds a transition; it runs (and stays readable under its key) for its duration of the clock.
  void addAnimation(const LayerTransition& t, const std::string& key);
  std::optional<LayerTransition> animationForKey(const std::string& key) const;
  void removeAllAnimations() { animations_.clear(); }

 private:
  struct Running {
    LayerTransition t;
    std::chrono::nanoseconds until;
  };
  std::map<std::string, Running> animations_;
};

class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // The class name shown in tree dumps and matched by the test driver's find-by-class.
  virtual std::string className() const { return "View"; }

  // Geometry.
  Rect frame() const { return frame_; }
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point center() const { return {frame_.midX(), frame_.midY()}; }
  void setCenter(Point c);
  Transform transform() const { return transform_; }
  void setTransform(const Transform& t) { transform_ = t; }

  // Appearance.
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden) { hidden_ = hidden; }
  double alpha() const { return alpha_; }
  void setAlpha(double a) { alpha_ = std::clamp(a, 0.0, 1.0); }
  Color backgroundColor() const { return background_; }
  void setBackgroundColor(Color c) { background_ = c; }
  bool clipsToBounds() const { return clips_; }
  void setClipsToBounds(bool c) { clips_ = c; }
  double cornerRadius() const { return layer_.cornerRadius; }
  void setCornerRadius(double r) { layer_.cornerRadius = r; }
  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode m) { contentMode_ = m; }

  // Identity.
  int64_t tag() const { return tag_; }
  void setTag(int64_t t) { tag_ = t; }
  // A name for tests to find the view by (the accessibility identifier).
  const std::string& testId() const { return testId_; }
  void setTestId(std::string id) { testId_ = std::move(id); }

  // Interaction.
  bool isUserInteractionEnabled() const { return interaction_; }
  void setUserInteractionEnabled(bool e) { interaction_ = e; }
  // Whether touches may land on this view (controls add their enabled state).
  virtual bool acceptsTouches() const { return interaction_; }
  bool isMultipleTouchEnabled() const { return multiTouch_; }
  void setMultipleTouchEnabled(bool e) { multiTouch_ = e; }

  unsigned autoresizingMask() const { return autoresizing_; }
  void setAutoresizingMask(unsigned m) { autoresizing_ = m; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool a) { autoresizesSubviews_ = a; }

  // Hierarchy.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  void addSubview(const std::shared_ptr<View>& v);
  void insertSubview(const std::shared_ptr<View>& v, size_t index);
  void insertSubviewBelow(const std::shared_ptr<View>& v, const std::shared_ptr<View>& sibling);
  void insertSubviewAbove(const std::shared_ptr<View>& v, const std::shared_ptr<View>& sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<View>& v);
  void sendSubviewToBack(const std::shared_ptr<View>& v);
  // This view or the first descendant (depth first) with the tag.
  std::shared_ptr<View> viewWithTag(int64_t tag);
  bool isDescendantOfView(const View* v) const;
  // The window this view is in, or none.
  Window* window() const;
  // The controller whose root view this is (the next responder after the view), or none.
  std::shared_ptr<ViewController> viewController() const { return controller_.lock(); }
  void setViewController(const std::shared_ptr<ViewController>& c) { controller_ = c; }

  // Hit testing, in this view's coordinates. Hidden, nearly transparent (alpha < 0.01) and
  // non-interactive views, and everything inside them, are never hit.
  virtual std::shared_ptr<View> hitTest(Point p);
  virtual bool pointInside(Point p) const;
  // Conversions between views; a null view means window coordinates.
  Point convertPointToView(Point p, const View* to) const;
  Point convertPointFromView(Point p, const View* from) const;
  Rect convertRectToView(const Rect& r, const View* to) const;
  Point toWindow(Point p) const;
  Point fromWindow(Point p) const;

  // Layout.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  void layoutIfNeeded();
  // The size the view wants within a size; plain views keep their own.
  virtual Size sizeThatFits(Size) const { return frame_.size; }
  void sizeToFit();
  void setNeedsDisplay() { ++displayRequests_; }
  int displayRequests() const { return displayRequests_; }

  // Drawing of the view's own content (after its background, before its subviews).
  virtual void draw(Canvas&) {}

  // Gestures.
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& g);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestures_; }

  // Raw touches; the default passes them on to the superview, as the responder chain does.
  virtual void touchesBegan(const Touches& t);
  virtual void touchesMoved(const Touches& t);
  virtual void touchesEnded(const Touches& t);
  virtual void touchesCancelled(const Touches& t);

  // First responder (text entry).
  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // Ends editing of any first responder inside this view.
  bool endEditing(bool force);

  // Hooks.
  virtual void willMoveToSuperview(View*) {}
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  // Extra facts for the tree dump ("text=…", "on", …).
  virtual std::string describe() const { return {}; }

  // Animations: the changes apply at once; the completion (finished = true) runs at
  // now + delay + duration of the main run loop's clock, never inline.
  using Completion = std::function<void(bool finished)>;
  static void animate(double duration, const std::function<void()>& changes, Completion completion = {});
  static void animate(double duration, double delay, unsigned options, const std::function<void()>& changes,
                      Completion completion = {});

 protected:
  void resizeSubviews(Size oldSize);
  void notifyMovedToWindow();

 private:
  Rect frame_;
  Rect bounds_;
  Transform transform_;
  bool hidden_ = false;
  double alpha_ = 1;
  Color background_ = Color::clear();
  bool clips_ = false;
  Layer layer_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  int64_t tag_ = 0;
  std::string testId_;
  bool interaction_ = true;
  bool multiTouch_ = false;
  unsigned autoresizing_ = AutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  int displayRequests_ = 0;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
  std::weak_ptr<ViewController> controller_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestures_;
};

using ViewPtr = std::shared_ptr<View>;

// Makes a view of type T with its frame: make<Label>(Rect{...}).
template <class T, class... A>
std::shared_ptr<T> make(A&&... args) {
  return std::make_shared<T>(std::forward<A>(args)...);
}

}  // namespace platform::ui
