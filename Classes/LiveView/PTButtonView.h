#pragma once
// The pan/tilt direction pad: a 3 x 3 grid of buttons, eight directions around a centre. A tap tells
// the delegate (a live page) the direction code; the page moves the camera (0: to its home preset).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

class PTZDirectionDelegate {
 public:
  virtual ~PTZDirectionDelegate() = default;
  // 0 centre (home), 1 up, 2 down, 3 right, 4 left, 5 up-right, 6 up-left, 7 down-right, 8 down-left.
  virtual void PTZwithDirection(uint64_t direction) = 0;
};

class PTButtonView : public platform::ui::ViewController {
 public:
  using ButtonPtr = std::shared_ptr<platform::ui::Button>;
  static constexpr double kButtonSize = 40, kMargin = 10;
  enum Direction : uint64_t { kCentre = 0, kUp, kDown, kRight, kLeft, kUpRight, kUpLeft, kDownRight, kDownLeft };

  static std::shared_ptr<PTButtonView> initWithFrame(platform::ui::Rect frame, bool isFullScreen);
  std::string className() const override { return "PTButtonView"; }

  // Remembers the tapped button's code and tells the delegate.
  void ptz_clicked(const ButtonPtr& button);
  // Fires the button whose frame holds the point (in the pad's view); the page forwards taps on
  // the picture here while the pad is the pan/tilt control.
  void detectTouchButton(platform::ui::Point p);
  void updatePTZlayout(bool show);
  void enablePTZ(bool enable);

  uint64_t direction() const { return direction_; }
  bool isFullScreen() const { return fullScreen_; }
  std::weak_ptr<PTZDirectionDelegate> m_dPTZDelegate;
  ButtonPtr uButton, dButton, rButton, lButton, hoButton, luButton, ruButton, ldButton, rdButton;

 private:
  void build(platform::ui::Rect frame);
  std::vector<ButtonPtr> all() const;
  uint64_t direction_ = 0;
  bool fullScreen_ = false;
};
