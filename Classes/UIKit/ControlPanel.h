#pragma once
// The bottom button bar: one row of equally wide rounded buttons that slides up from the bottom
// edge of a view and tells a block the title of the pressed button.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class ControlPanel : public platform::ui::View {
 public:
  using ClickHandler = std::function<void(const std::string& title)>;

  ControlPanel(std::vector<std::string> buttonsTitle, ClickHandler clickHandler);
  static std::shared_ptr<ControlPanel> initWithButtonTitle(std::vector<std::string> titles, ClickHandler handler) {
    return std::make_shared<ControlPanel>(std::move(titles), std::move(handler));
  }
  std::string className() const override { return "ControlPanel"; }

  void fadeIn(const std::shared_ptr<platform::ui::View>& parent) { fadeIn(parent, true); }
  void fadeIn(const std::shared_ptr<platform::ui::View>& parent, bool animated);
  void fadeOut() { fadeOutWithAnimated(true); }
  void fadeOutWithAnimated(bool animated);
  void onButtonClicked(platform::ui::Button& button);

  bool isShow() const { return isShow_; }
  const std::vector<std::shared_ptr<platform::ui::Button>>& buttons() const { return buttons_; }

  static constexpr double kAnimationDuration = 0.5;

 private:
  void buildButtons(double parentWidth);
  void removeEverything();
  // The lists under the panel get room at their bottom as high as the part the panel covers, so
  // their last rows can be scrolled above it; the room goes when the panel does.
  void makeRoomBelow(platform::ui::View& parent, double panelTop);
  void giveBackRoom();

  std::vector<std::string> buttonsTitle_;
  std::vector<std::shared_ptr<platform::ui::Button>> buttons_;
  ClickHandler clickHandler_;
  bool isShow_ = false;
  // Bumped by every show and removal, so a late fade-out completion never removes a newer panel.
  uint64_t generation_ = 0;
  std::vector<std::pair<std::weak_ptr<platform::ui::ScrollView>, double>> roomGiven_;
};
