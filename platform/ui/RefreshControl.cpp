/*
 * Starts a refresh when a pull reaches the threshold, and draws the spinner and title. While
 * refreshing_ is set, further pulls are ignored.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"

namespace platform::ui {

bool RefreshControl::userPulled(double distance) {
  if (refreshing_ || !isEnabled() || distance < kThreshold) return false;
  // Set before the action is sent, so a handler that calls endRefreshing at once is not overruled.
  refreshing_ = true;
  sendActionsForControlEvents(ValueChanged);
  return true;
}

std::shared_ptr<RefreshControl> RefreshControl::in(const View& scroll) {
  for (auto& v : scroll.subviews())
    if (auto r = std::dynamic_pointer_cast<RefreshControl>(v)) return r;
  return nullptr;
}

void RefreshControl::draw(Canvas& c) {
  Rect r{0, 0, bounds().width(), bounds().height()};
  if (refreshing_) drawSpinner(c, {r.midX(), r.midY() - 6}, 10, Color::gray());
  if (!title_.empty())
    c.drawText(title_, {0, r.height() - 18, r.width(), 16}, Font::systemFont(12), Color::gray(), TextAlignment::Center,
               1);
}

}  // namespace platform::ui
