/*
 * Turns touches into gesture states and runs the registered actions. Subclasses judge the touches
 * and ask for a state through setState, which consults the delegate, holds back a recognition
 * while a required recogniser is undecided, then tells dependents and fires the actions. A held
 * recognition sits in pending_ while state_ stays Possible, so subclasses test
 * isWaitingForFailure() as well as the state. Timers and links between recognisers use weak
 * pointers, and recognisers must be owned by a shared_ptr because setState calls
 * shared_from_this().
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace platform::ui {

namespace {
double dist(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}
RunLoop::Duration seconds(double s) {
  return std::chrono::duration_cast<RunLoop::Duration>(std::chrono::duration<double>(s));
}
}  // namespace

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::addTarget(const void* target, Action action) {
  actions_.push_back({target, std::move(action)});
}

// A null target removes all the actions.
void GestureRecognizer::removeTarget(const void* target) {
  actions_.erase(
      std::remove_if(actions_.begin(), actions_.end(), [&](auto& a) { return !target || a.target == target; }),
      actions_.end());
}

void GestureRecognizer::setEnabled(bool e) {
  enabled_ = e;
  if (!e) {
    if (state_ == GestureState::Began || state_ == GestureState::Changed) setState(GestureState::Cancelled);
    // The virtual call also lets subclasses cancel their timers and forget counted taps.
    reset();
  }
}

std::shared_ptr<View> GestureRecognizer::view() const {
  return view_.lock();
}

void GestureRecognizer::attach(View* v) {
  if (v)
    view_ = v->weak_from_this();
  else
    view_.reset();
}

// Links both ways: requires_ is checked before recognising, dependents_ is told of the outcome.
// Both are weak, so neither recogniser keeps the other alive.
void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
  if (!other || other.get() == this) return;
  requires_.push_back(other);
  other->dependents_.push_back(weak_from_this());
}

Point GestureRecognizer::locationInView(const View* v) const {
  return v ? v->fromWindow(location_) : location_;
}

void GestureRecognizer::touchesBegan(const Touches& t) {
  if (!t.empty()) location_ = t[0].location;
  touches_ = t.size();
}
void GestureRecognizer::touchesMoved(const Touches& t) {
  if (!t.empty()) location_ = t[0].location;
}
// touches_ is left as it is on lift; setState relies on that to tell a recogniser between two taps
// from one that saw no touch.
void GestureRecognizer::touchesEnded(const Touches& t) {
  if (!t.empty()) location_ = t[0].location;
}
// A gesture under way reports Cancelled to its actions, while an undecided one fails and so
// releases those waiting on it.
void GestureRecognizer::touchesCancelled(const Touches&) {
  if (state_ == GestureState::Began || state_ == GestureState::Changed)
    setState(GestureState::Cancelled);
  else if (state_ == GestureState::Possible)
    setState(GestureState::Failed);
}

// Writes the fields directly, so neither actions nor dependents hear of a reset.
void GestureRecognizer::reset() {
  state_ = GestureState::Possible;
  pending_ = GestureState::Possible;
  touches_ = 0;
}

// A required recogniser that no longer exists counts as failed, so it cannot block this one for
// good.
bool GestureRecognizer::requirementsFailed() const {
  for (auto& w : requires_)
    if (auto r = w.lock(); r && r->state_ != GestureState::Failed) return false;
  return true;
}

void GestureRecognizer::setState(GestureState s) {
  // An action may drop the last outside reference, so this one keeps the object alive until the
  // method returns.
  auto keep = shared_from_this();
  if ((s == GestureState::Began || s == GestureState::Ended) && state_ == GestureState::Possible) {
    // The delegate is asked only on leaving Possible; a refusal turns the request into a failure,
    // which still reaches the dependents.
    if (auto d = delegate_.lock(); d && !d->gestureRecognizerShouldBegin(*this)) s = GestureState::Failed;
  }
  if ((s == GestureState::Began || s == GestureState::Ended) && state_ == GestureState::Possible &&
      !requirementsFailed()) {
    pending_ = s;
    // A requirement that is idle (it saw no touch at all) cannot win any more: treat it as failed.
    for (auto& w : requires_)
      if (auto r = w.lock(); r && r->state_ == GestureState::Possible && r->touches_ == 0 && !r->isWaitingForFailure())
        r->state_ = GestureState::Failed;
    // Still blocked: state_ remains Possible, and requirementFailed() takes up pending_ later.
    if (!requirementsFailed()) return;
    pending_ = GestureState::Possible;
  }
  state_ = s;
  if (s == GestureState::Failed) {
    // Loops over a copy, as the calls can run actions that add dependents. Failure returns before
    // fire(), so actions do not run for it.
    for (auto& w : std::vector(dependents_))
      if (auto d = w.lock()) d->requirementFailed();
    return;
  }
  if (s == GestureState::Began || s == GestureState::Ended) {
    for (auto& w : std::vector(dependents_))
      if (auto d = w.lock()) d->requirementRecognized();
  }
  fire();
}

// Called as a required recogniser fails; with several, only the call that finds them all failed
// goes on. state_ is still Possible, so setState asks the delegate again.
void GestureRecognizer::requirementFailed() {
  if (pending_ == GestureState::Possible || !requirementsFailed()) return;
  GestureState s = pending_;
  pending_ = GestureState::Possible;
  setState(s);
}

// The required recogniser won, so a held recognition is dropped. One that has already left
// Possible is not touched.
void GestureRecognizer::requirementRecognized() {
  if (state_ == GestureState::Possible) {
    pending_ = GestureState::Possible;
    state_ = GestureState::Failed;
  }
}

void GestureRecognizer::fire() {
  if (!enabled_) return;
  // Actions may add or remove targets while they run, so the loop uses a copy.
  auto snapshot = actions_;
  for (auto& a : snapshot)
    if (a.action) a.action(*this);
}

// Taps.

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  seen_ = 0;
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
}

// Gives up unless another tap starts in time. With a single tap that requires a double tap to
// fail, the first lift leaves the single tap pending and arms this timer in the double tap; when
// it runs out, the double tap fails and the single tap fires.
void TapGestureRecognizer::armTimeout() {
  if (timer_) RunLoop::main().cancel(timer_);
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  timer_ = RunLoop::main().scheduleAfter(seconds(kTapInterval), [weak] {
    auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
    if (!self) return;
    // The timer has run, so its id is cleared first and nobody cancels a spent one; 0 means no
    // timer.
    self->timer_ = 0;
    if (self->state() == GestureState::Possible && !self->isWaitingForFailure()) self->setState(GestureState::Failed);
  });
}

void TapGestureRecognizer::touchesBegan(const Touches& t) {
  // Between the taps of a series the state is still Possible, so seen_ survives; only a decided
  // gesture starts afresh.
  if (isFinished() && !isWaitingForFailure()) reset();
  GestureRecognizer::touchesBegan(t);
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
  if (!t.empty()) start_ = t[0].location;
  if (static_cast<int>(t.size()) > fingers_) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const Touches& t) {
  GestureRecognizer::touchesMoved(t);
  // Measured from the start of the current tap, as start_ is set on each touch; exactly 10 points
  // still passes.
  if (state() == GestureState::Possible && !t.empty() && dist(t[0].location, start_) > 10)
    setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const Touches& t) {
  GestureRecognizer::touchesEnded(t);
  // While a recognition is held, a further lift must not count as another tap.
  if (state() != GestureState::Possible || isWaitingForFailure()) return;
  ++seen_;
  if (seen_ >= taps_)
    setState(GestureState::Ended);
  else
    armTimeout();
}

// Long press.

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
}

void LongPressGestureRecognizer::touchesBegan(const Touches& t) {
  if (isFinished()) reset();
  GestureRecognizer::touchesBegan(t);
  if (!t.empty()) start_ = t[0].location;
  // Recognition comes from the run loop, not from a touch, so a finger held still is enough. The
  // weak pointer makes the callback harmless once the recogniser is gone.
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  timer_ = RunLoop::main().scheduleAfter(seconds(minDuration_), [weak] {
    auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
    if (!self) return;
    self->timer_ = 0;
    if (self->state() == GestureState::Possible) self->setState(GestureState::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const Touches& t) {
  GestureRecognizer::touchesMoved(t);
  // The movement limit applies only before the press is recognised; after that any move reports
  // Changed.
  if (state() == GestureState::Possible && !t.empty() && dist(t[0].location, start_) > allowable_) {
    if (timer_) RunLoop::main().cancel(timer_);
    timer_ = 0;
    setState(GestureState::Failed);
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const Touches& t) {
  GestureRecognizer::touchesEnded(t);
  if (timer_) RunLoop::main().cancel(timer_);
  timer_ = 0;
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Ended);
  else if (state() == GestureState::Possible)
    setState(GestureState::Failed);
}

// Pan.

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  base_ = {};
  velocity_ = {};
}

void PanGestureRecognizer::setTranslation(Point t, const View*) {
  // Picks base_ so that translationInView() returns t at the current point. From a start at x 0
  // and a finger at 30, setting 0 makes base_ 30, and a move to 35 then reads 5.
  base_ = {current_.x - start_.x - t.x, current_.y - start_.y - t.y};
}

void PanGestureRecognizer::touchesBegan(const Touches& t) {
  if (isFinished()) reset();
  GestureRecognizer::touchesBegan(t);
  if (!t.empty()) start_ = current_ = t[0].location;
}

void PanGestureRecognizer::touchesMoved(const Touches& t) {
  GestureRecognizer::touchesMoved(t);
  if (t.empty()) return;
  current_ = t[0].location;
  if (state() == GestureState::Possible && !isWaitingForFailure()) {
    // start_ stays at the touch-down point, so the first reported translation already includes
    // these 10 points or more.
    if (dist(current_, start_) >= 10) setState(GestureState::Began);
  } else if (state() == GestureState::Began || state() == GestureState::Changed) {
    setState(GestureState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const Touches& t) {
  GestureRecognizer::touchesEnded(t);
  if (!t.empty()) current_ = t[0].location;
  if (state() == GestureState::Began || state() == GestureState::Changed)
    setState(GestureState::Ended);
  else if (state() == GestureState::Possible)
    setState(GestureState::Failed);
}

// Swipe.

void SwipeGestureRecognizer::touchesBegan(const Touches& t) {
  if (isFinished()) reset();
  GestureRecognizer::touchesBegan(t);
  if (!t.empty()) start_ = t[0].location;
}

// Judged only on lift, from the straight line between first and last point; the path between is
// ignored.
void SwipeGestureRecognizer::touchesEnded(const Touches& t) {
  GestureRecognizer::touchesEnded(t);
  if (state() != GestureState::Possible || t.empty()) return;
  double dx = t[0].location.x - start_.x, dy = t[0].location.y - start_.y;
  // direction_ is a mask, so several directions may be accepted. A move of (60, 20) is a right
  // swipe, but (60, 70) is not, as the main axis must be strictly longer; positive dy points down.
  bool ok = ((direction_ & SwipeRight) && dx >= 50 && std::abs(dy) < std::abs(dx)) ||
            ((direction_ & SwipeLeft) && dx <= -50 && std::abs(dy) < std::abs(dx)) ||
            ((direction_ & SwipeDown) && dy >= 50 && std::abs(dx) < std::abs(dy)) ||
            ((direction_ & SwipeUp) && dy <= -50 && std::abs(dx) < std::abs(dy));
  setState(ok ? GestureState::Ended : GestureState::Failed);
}

// Pinch.

void PinchGestureRecognizer::pinchBegan(Point centre) {
  if (isFinished()) reset();
  // Location, count and scale are set before setState, because the actions run inside it and read
  // them.
  setLocation(centre);
  setTouchCount(2);
  scale_ = 1;
  setState(GestureState::Began);
}

void PinchGestureRecognizer::pinchChanged(double scale) {
  // Steps are ignored unless the pinch has begun, for instance after the delegate refused it.
  if (state() != GestureState::Began && state() != GestureState::Changed) return;
  // The change since the last step, not a rate over time: going from 1 to 1.5 gives 0.5. It must
  // be taken before scale_ is overwritten.
  velocity_ = scale - scale_;
  scale_ = scale;
  setState(GestureState::Changed);
}

void PinchGestureRecognizer::pinchEnded() {
  if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
}

}  // namespace platform::ui
