/*
 * Draws a small map with a white frame for one position and a red frame for another. Positions are
 * fractions of the map's size, and place turns them into a frame kept inside the border. A white
 * update also hides the red frame and moves it to the same spot.
 */
#include "PTMiniature.h"

#include <cmath>

using namespace platform::ui;

std::shared_ptr<PTMiniature> PTMiniature::build(Size size, Size frame) {
  auto m = std::make_shared<PTMiniature>(Rect{{0, 0}, size});
  m->backgroundView = platform::ui::make<ImageView>(Rect{{0, 0}, size});
  m->backgroundView->setImage(Image::named("liveview_pt_edge_hint_big_white_4_3"));
  m->addSubview(m->backgroundView);
  m->currentPTFrame = platform::ui::make<ImageView>(Rect{{kInset, kInset}, frame});
  m->currentPTFrame->setImage(Image::named("liveview_pt_edge_hint_small_white_4_3"));
  m->addSubview(m->currentPTFrame);
  m->redFrame = platform::ui::make<ImageView>(Rect{{kInset, kInset}, frame});
  m->redFrame->setImage(Image::named("liveview_pt_edge_hint_small_red_4_3"));
  m->redFrame->setHidden(true);
  m->addSubview(m->redFrame);
  m->setTestId("ptMiniature");
  return m;
}

std::shared_ptr<PTMiniature> PTMiniature::init() {
  return build({85, 57}, {20, 13});
}

std::shared_ptr<PTMiniature> PTMiniature::initWithiPad() {
  return build({96, 74}, {22, 18});
}

void PTMiniature::place(ImageView& frame, float x, float y) const {
  const double W = bounds().width(), H = bounds().height();
  const double fw = frame.frame().width(), fh = frame.frame().height();
  auto clampEdge = [](double edge, double size, double range) {
    if (edge < kInset) return kInset;
    if (edge + size > range - kInset) return range - size - kInset;
    return edge;
  };
  const double left = clampEdge(x * W - fw / 2, fw, W);
  // y grows upwards while view coordinates grow downwards, hence 1 - y. On the 57-point map with a
  // 13-point frame, 0.5 gives 28.5 - 6.5 = 22, and 1 gives -6.5, which is raised to kInset.
  const double top = clampEdge((1 - y) * H - fh / 2, fh, H);
  frame.setFrame({left, top, fw, fh});
}

void PTMiniature::updateWhiteFrametoX(float x, float y) {
  // NaN would fail both comparisons in clampEdge and end up in the frame.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  place(*currentPTFrame, x, y);
  redFrame->setHidden(true);
  redFrame->setFrame(currentPTFrame->frame());
}

void PTMiniature::updateRedFrametoX(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  redFrame->setHidden(false);
  place(*redFrame, x, y);
}
