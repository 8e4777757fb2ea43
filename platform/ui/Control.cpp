/*
 * Turns touches into highlight changes and control events, and runs the actions registered for
 * those events. A touch goes from touchesBegan through touchesMoved to touchesEnded or
 * touchesCancelled, and tracking_ links the steps: without an accepted start the later ones do
 * nothing. The handlers update the control's state before they send, so an action reads the new
 * state.
 */
#include "platform/ui/Control.h"

#include <algorithm>
#include <memory>

namespace platform::ui {

unsigned Control::state() const {
  unsigned s = StateNormal;
  if (highlighted_) s |= StateHighlighted;
  if (!enabled_) s |= StateDisabled;
  if (selected_) s |= StateSelected;
  return s;
}

void Control::addTarget(const void* target, Action action, unsigned events, std::string selector) {
  actions_.push_back({target, std::move(selector), events, std::move(action)});
}

void Control::removeTarget(const void* target, unsigned events) {
  // Clears just the given event bits; a pair goes once none are left. One bound to TouchDown |
  // TouchUpInside (65) stays with 1 after TouchUpInside (64) is removed.
  for (auto& a : actions_)
    if (!target || a.target == target) a.events &= ~events;
  actions_.erase(std::remove_if(actions_.begin(), actions_.end(), [](auto& a) { return a.events == 0; }),
                 actions_.end());
}

void Control::copyTargetActionsFrom(const Control& other) {
  for (auto& a : other.actions_) actions_.push_back(a);
}

bool Control::hasActionsFor(unsigned events) const {
  return std::any_of(actions_.begin(), actions_.end(), [&](auto& a) { return (a.events & events) != 0; });
}

void Control::sendActionsForControlEvents(unsigned events) {
  // The control stays alive through its actions even when one of them removes it.
  auto keep = shared_from_this();
  // Actions may add or remove pairs, so the loop runs over a copy. A pair removed by an earlier
  // action still runs in this round.
  auto snapshot = actions_;
  for (auto& a : snapshot)
    if ((a.events & events) && a.action) a.action(*this);
}

void Control::touchesBegan(const Touches& t) {
  if (!isEnabled()) return;
  TouchPhaseScope phase(*this, TouchPhase::Began);
  tracking_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(TouchDown | (t.empty() || t[0].tapCount < 2 ? 0u : unsigned(TouchDownRepeat)));
}

void Control::touchesMoved(const Touches& t) {
  if (!tracking_ || t.empty()) return;
  TouchPhaseScope phase(*this, TouchPhase::Moved);
  Point p = t[0].locationInView(this);
  // The negative inset widens the target by 70 on each side, so a finger may drift off a little: a
  // 100 wide control accepts x from -70 to 170.
  bool inside = bounds().insetBy(-70, -70).contains(p);
  setHighlighted(inside);
  didTrack(p);
  sendActionsForControlEvents(inside ? TouchDragInside : TouchDragOutside);
}

void Control::touchesEnded(const Touches& t) {
  if (!tracking_) return;
  tracking_ = false;
  // Declared before the phase scope and so destroyed after it: the scope's destructor still writes
  // to the control.
  auto keep = shared_from_this();
  TouchPhaseScope phase(*this, TouchPhase::Ended);
  setHighlighted(false);
  Point p = t.empty() ? Point{} : t[0].locationInView(this);
  bool inside = bounds().insetBy(-70, -70).contains(p);
  if (inside) {
    // The subclass changes its value first, so its ValueChanged goes out before TouchUpInside.
    didTapInside(p);
    sendActionsForControlEvents(TouchUpInside);
  } else {
    sendActionsForControlEvents(TouchUpOutside);
  }
}

void Control::touchesCancelled(const Touches&) {
  if (!tracking_) return;
  tracking_ = false;
  TouchPhaseScope phase(*this, TouchPhase::Cancelled);
  setHighlighted(false);
  sendActionsForControlEvents(TouchCancel);
}

std::string Control::describe() const {
  std::string d;
  if (!enabled_) d += " disabled";
  if (selected_) d += " selected";
  return d;
}

}  // namespace platform::ui
