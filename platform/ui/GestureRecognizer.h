#pragma once
// Gesture recognisers fed by the window's touch delivery. A recogniser that requires another to
// fail holds its recognition until that one fails (and fails itself if that one recognises): a
// single tap that requires the double tap to fail fires only once the double tap has given up.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizer;

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) { return false; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;
  GestureRecognizer() = default;
  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;
  virtual std::string className() const { return "GestureRecognizer"; }

  void addTarget(const void* target, Action action);
  void removeTarget(const void* target);

  GestureState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  bool cancelsTouchesInView() const { return cancelsTouches_; }
  void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
  std::weak_ptr<GestureRecognizerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<View> view() const;
  void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
  // Where the gesture is (its last touch), in a view's coordinates (window when null).
  Point locationInView(const View* v) const;
  size_t numberOfTouches() const { return touches_; }
  // Whether the recogniser has recognised and waits for another to fail before it fires.
  bool isWaitingForFailure() const { return pending_ != GestureState::Possible; }

  // Touch delivery from the window.
  virtual void touchesBegan(const Touches& t);
  virtual void touchesMoved(const Touches& t);
  virtual void touchesEnded(const Touches& t);
  virtual void touchesCancelled(const Touches& t);
  virtual void reset();
  // Set by View::addGestureRecognizer.
  void attach(View* v);
  bool isFinished() const {
    return state_ == GestureState::Ended || state_ == GestureState::Failed || state_ == GestureState::Cancelled;
  }

 protected:
  // Moves the state; recognition (Began/Ended) waits while a required recogniser may still win.
  void setState(GestureState s);
  void setLocation(Point windowPoint) { location_ = windowPoint; }
  Point windowLocation() const { return location_; }
  void setTouchCount(size_t n) { touches_ = n; }

 private:
  void fire();
  void requirementFailed();
  void requirementRecognized();
  bool requirementsFailed() const;

  struct TargetAction {
    const void* target;
    Action action;
  };
  std::vector<TargetAction> actions_;
  GestureState state_ = GestureState::Possible;
  GestureState pending_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouches_ = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::weak_ptr<View> view_;
  std::vector<std::weak_ptr<GestureRecognizer>> requires_;
  std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
  Point location_;
  size_t touches_ = 0;
};

class TapGestureRecognizer : public GestureRecognizer {
 public:
  // How long a multi-tap recogniser waits for the next tap before it fails (seconds).
  static constexpr double kTapInterval = 0.35;
  std::string className() const override { return "TapGestureRecognizer"; }
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int n) { taps_ = std::max(1, n); }
  int numberOfTouchesRequired() const { return fingers_; }
  void setNumberOfTouchesRequired(int n) { fingers_ = std::max(1, n); }
  void touchesBegan(const Touches& t) override;
  void touchesMoved(const Touches& t) override;
  void touchesEnded(const Touches& t) override;
  void reset() override;

 private:
  void armTimeout();
  int taps_ = 1, fingers_ = 1, seen_ = 0;
  Point start_;
  uint64_t timer_ = 0;
};

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  std::string className() const override { return "LongPressGestureRecognizer"; }
  double minimumPressDuration() const { return minDuration_; }
  void setMinimumPressDuration(double d) { minDuration_ = d; }
  double allowableMovement() const { return allowable_; }
  void setAllowableMovement(double d) { allowable_ = d; }
  void touchesBegan(const Touches& t) override;
  void touchesMoved(const Touches& t) override;
  void touchesEnded(const Touches& t) override;
  void reset() override;

 private:
  double minDuration_ = 0.5, allowable_ = 10;
  Point start_;
  uint64_t timer_ = 0;
};

class PanGestureRecognizer : public GestureRecognizer {
 public:
  std::string className() const override { return "PanGestureRecognizer"; }
  // Movement since the gesture began, in the coordinates of a view.
  Point translationInView(const View*) const {
    return {current_.x - start_.x - base_.x, current_.y - start_.y - base_.y};
  }
  void setTranslation(Point t, const View*);
  Point velocityInView(const View*) const { return velocity_; }
  void setVelocity(Point v) { velocity_ = v; }
  void touchesBegan(const Touches& t) override;
  void touchesMoved(const Touches& t) override;
  void touchesEnded(const Touches& t) override;
  void reset() override;

 private:
  Point start_, current_, base_, velocity_;
};

enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  std::string className() const override { return "SwipeGestureRecognizer"; }
  unsigned direction() const { return direction_; }
  void setDirection(unsigned d) { direction_ = d; }
  void touchesBegan(const Touches& t) override;
  void touchesEnded(const Touches& t) override;

 private:
  unsigned direction_ = SwipeRight;
  Point start_;
};

class PinchGestureRecognizer : public GestureRecognizer {
 public:
  std::string className() const override { return "PinchGestureRecognizer"; }
  double scale() const { return scale_; }
  void setScale(double s) { scale_ = s; }
  double velocity() const { return velocity_; }
  // Two fingers are beyond the single-touch delivery: the driver reports the pinch in steps.
  void pinchBegan(Point centre);
  void pinchChanged(double scale);
  void pinchEnded();

 private:
  double scale_ = 1, velocity_ = 0;
};

}  // namespace platform::ui
