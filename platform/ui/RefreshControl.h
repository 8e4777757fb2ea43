#pragma once
// Pull-to-refresh at the top of a scroll or table view: a pull past the threshold starts
// refreshing and sends value-changed; the page ends it when its data has come.
#include <string>

#include "platform/ui/Control.h"

namespace platform::ui {

class ScrollView;

class RefreshControl : public Control {
 public:
  static constexpr double kThreshold = 60;
  RefreshControl() : Control({0, -kThreshold, 320, kThreshold}) {}
  std::string className() const override { return "RefreshControl"; }
  bool isRefreshing() const { return refreshing_; }
  void beginRefreshing() { refreshing_ = true; }
  void endRefreshing() { refreshing_ = false; }
  const std::string& title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }
  // A user's pull of the scroll view by a distance: past the threshold it starts refreshing.
  bool userPulled(double distance);
  // The refresh control placed in a scroll view, if any.
  static std::shared_ptr<RefreshControl> in(const View& scroll);
  void draw(Canvas& c) override;
  std::string describe() const override { return refreshing_ ? "refreshing" : "idle"; }

 private:
  bool refreshing_ = false;
  std::string title_;
};

}  // namespace platform::ui
