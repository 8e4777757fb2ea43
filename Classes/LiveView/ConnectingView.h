#pragma once
// The phone live panel's connecting cover: a spinner with its caption, or instead one tip line
// (shown while talk-back starts). The tip's height is measured once, for the talk-back notice in
// a 320-point box; a longer tip is cut to that height.
#include <memory>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ConnectingView : public platform::ui::View {
 public:
  // The box the tip's text is measured in (points).
  static constexpr double kTipMeasureWidth = 320, kTipMeasureHeight = 2000;

  static std::shared_ptr<ConnectingView> initWithFrame(platform::ui::Rect frame);
  explicit ConnectingView(platform::ui::Rect frame);
  std::string className() const override { return "ConnectingView"; }

  // YES: the text in the tip line instead of spinner and caption; NO: spinner and caption again.
  void showTip(bool show, const std::string& text);
  // Lays the three parts out again for the current frame (after rotation or a frame change).
  void updateFrame();
  void setString(const std::string& caption);

  std::shared_ptr<platform::ui::ActivityIndicatorView> bigindicator;
  std::shared_ptr<platform::ui::Label> conninglabel;
  std::shared_ptr<platform::ui::Label> tiplabel;
  platform::ui::Size labelsize;
};
