#pragma once
// Controls: enabled/selected/highlighted state and target-action per control event.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

enum ControlEvent : unsigned {
  TouchDown = 1u << 0,
  TouchDownRepeat = 1u << 1,
  TouchDragInside = 1u << 2,
  TouchDragOutside = 1u << 3,
  TouchDragEnter = 1u << 4,
  TouchDragExit = 1u << 5,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
  EditingDidBegin = 1u << 16,
  EditingChanged = 1u << 17,
  EditingDidEnd = 1u << 18,
  EditingDidEndOnExit = 1u << 19,
  AllTouchEvents = 0x0FFFu,
  AllEditingEvents = 0x000F0000u,
  AllEvents = 0xFFFFFFFFu,
};

// The phase of a touch, as the event that makes a control send its actions carries it.
enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

enum ControlState : unsigned {
  StateNormal = 0,
  StateHighlighted = 1u << 0,
  StateDisabled = 1u << 1,
  StateSelected = 1u << 2,
  StateFocused = 1u << 3,
};

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;
  // One target-action pair. The target is only an identity for removal; the action captures what
  // it needs (weakly, when the target may go away before the control).
  struct TargetAction {
    const void* target;
    std::string selector;
    unsigned events;
    Action action;
  };

  explicit Control(Rect frame = {}) : View(frame) {}
  std::string className() const override { return "Control"; }

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool e) { enabled_ = e; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s) { selected_ = s; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h) { highlighted_ = h; }
  unsigned state() const;

  bool acceptsTouches() const override { return View::acceptsTouches() && enabled_; }

  void addTarget(const void* target, Action action, unsigned events, std::string selector = {});
  // Removes the pairs of a target (every target when null) for the events.
  void removeTarget(const void* target, unsigned events = AllEvents);
  const std::vector<TargetAction>& targetActions() const { return actions_; }
  // Copies every target-action pair of another control onto this one.
  void copyTargetActionsFrom(const Control& other);
  // Runs the actions bound to any of the events, in the order they were added.
  void sendActionsForControlEvents(unsigned events);
  bool hasActionsFor(unsigned events) const;
  // The phase of the touch whose handling is sending the actions that run now; none while actions
  // sent from code run. An action that must wait for the finger to lift (a slider reporting only
  // its final value) reads it.
  std::optional<TouchPhase> touchPhase() const { return phase_; }

  // Touch tracking: highlight on touch-down, touch-up-inside or -outside on release.
  void touchesBegan(const Touches& t) override;
  void touchesMoved(const Touches& t) override;
  void touchesEnded(const Touches& t) override;
  void touchesCancelled(const Touches& t) override;
  std::string describe() const override;

 protected:
  // Subclasses react to a completed tap inside (switch toggles, segment changes) before actions run.
  virtual void didTapInside(Point) {}
  virtual void didTrack(Point) {}
  bool isTracking() const { return tracking_; }
  // Marks the actions sent while it lives as sent for a touch in the phase (nested scopes restore
  // the outer phase).
  class TouchPhaseScope {
   public:
    TouchPhaseScope(Control& c, TouchPhase p) : c_(c), outer_(c.phase_) { c.phase_ = p; }
    ~TouchPhaseScope() { c_.phase_ = outer_; }
    TouchPhaseScope(const TouchPhaseScope&) = delete;
    TouchPhaseScope& operator=(const TouchPhaseScope&) = delete;

   private:
    Control& c_;
    std::optional<TouchPhase> outer_;
  };

 private:
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  std::optional<TouchPhase> phase_;
  std::vector<TargetAction> actions_;
};

}  // namespace platform::ui
