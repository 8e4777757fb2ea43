#pragma once
// The pan/tilt position miniature: the camera's whole pan/tilt range with a white frame where it
// looks now and, while the user drags the picture, a red frame where the drag aims.
#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class PTMiniature : public platform::ui::View {
 public:
  // How far the frames keep from the miniature's edges (points).
  static constexpr double kInset = 3.25;
  // Phone: 85 x 57 with frames of 20 x 13.
  static std::shared_ptr<PTMiniature> init();
  // Tablet: 96 x 74 with frames of 22 x 18.
  static std::shared_ptr<PTMiniature> initWithiPad();
  std::string className() const override { return "PTMiniature"; }

  // Fractions of the range, x from the left, y from the bottom. A fraction that is not a number
  // (a camera reporting an empty range) leaves the frames where they are.
  void updateWhiteFrametoX(float x, float y);
  void updateRedFrametoX(float x, float y);

  std::shared_ptr<platform::ui::ImageView> backgroundView, currentPTFrame, redFrame;

  explicit PTMiniature(platform::ui::Rect frame) : View(frame) {}

 private:
  static std::shared_ptr<PTMiniature> build(platform::ui::Size size, platform::ui::Size frame);
  void place(platform::ui::ImageView& frame, float x, float y) const;
};
