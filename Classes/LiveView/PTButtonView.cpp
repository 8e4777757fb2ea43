/*
 * Lays out nine buttons in a 3 x 3 grid and reports a press as a direction code. The code travels
 * in the button's tag: build sets it, and ptz_clicked reads it back, stores it and hands it to the
 * delegate. A tap forwarded by the page fires the matching button's own action, so it takes the
 * same path as a direct press.
 */
#include "PTButtonView.h"

using namespace platform::ui;

std::shared_ptr<PTButtonView> PTButtonView::initWithFrame(Rect frame, bool isFullScreen) {
  auto pad = std::make_shared<PTButtonView>();
  pad->fullScreen_ = isFullScreen;
  // Needs the shared_ptr made above, because build calls shared_from_this.
  pad->build(frame);
  return pad;
}

void PTButtonView::build(Rect frame) {
  auto v = make<View>(frame);
  v->setTestId("ptButtonView");
  setView(v);
  // The room left by the three buttons and the two margins goes into two equal gaps.
  const float gx = static_cast<float>((frame.width() - 2 * kMargin - 3 * kButtonSize) / 2);
  const float gy = static_cast<float>((frame.height() - 2 * kMargin - 3 * kButtonSize) / 2);
  // 50 is the margin plus one button, 90 the margin plus two. A width of 170 gives gx = 15 and
  // columns at 10, 65 and 120, the last ending 10 points from the edge. Below 140 the gap turns
  // negative and the buttons overlap.
  const double col[3] = {kMargin, 50 + gx, 90 + 2.0 * gx};
  const double row[3] = {kMargin, 50 + gy, 90 + 2.0 * gy};
  std::weak_ptr<PTButtonView> weak = std::static_pointer_cast<PTButtonView>(shared_from_this());
  auto make1 = [&](uint64_t tag, const char* image, int c, int r) {
    auto b = std::make_shared<Button>(Rect{col[c], row[r], kButtonSize, kButtonSize}, ButtonType::Custom);
    b->setBackgroundImage(Image::named(image));
    b->setTag(static_cast<int64_t>(tag));
    b->setTestId(image);
    // Weak because the button keeps this handler; a strong pointer would make it own itself.
    std::weak_ptr<Button> wb = b;
    b->addTarget(
        this,
        [weak, wb](Control&) {
          auto self = weak.lock();
          auto me = wb.lock();
          if (self && me) self->ptz_clicked(me);
        },
        TouchUpInside, "ptz_clicked:");
    v->addSubview(b);
    return b;
  };
  hoButton = make1(kCentre, "liveview_point_button", 1, 1);
  uButton = make1(kUp, "liveview_direct_ion_up", 1, 0);
  dButton = make1(kDown, "liveview_direct_ion_down", 1, 2);
  rButton = make1(kRight, "liveview_direct_ion_right", 2, 1);
  lButton = make1(kLeft, "liveview_direct_ion_left", 0, 1);
  ruButton = make1(kUpRight, "liveview_direct_ion_upright", 2, 0);
  luButton = make1(kUpLeft, "liveview_direct_ion_upleft", 0, 0);
  rdButton = make1(kDownRight, "liveview_direct_ion_down_right", 2, 2);
  ldButton = make1(kDownLeft, "liveview_direct_ion_down_left", 0, 2);
}

std::vector<PTButtonView::ButtonPtr> PTButtonView::all() const {
  // The order the pad looks through for a forwarded tap.
  return {lButton, rButton, uButton, dButton, hoButton, luButton, ruButton, ldButton, rdButton};
}

void PTButtonView::ptz_clicked(const ButtonPtr& button) {
  direction_ = static_cast<uint64_t>(button->tag());
  if (auto d = m_dPTZDelegate.lock()) d->PTZwithDirection(direction_);
}

// A point in a gap or margin matches no button and does nothing.
void PTButtonView::detectTouchButton(Point p) {
  for (const auto& b : all())
    if (b->frame().contains(p)) b->sendActionsForControlEvents(TouchUpInside);
}

void PTButtonView::updatePTZlayout(bool show) {
  for (const auto& b : all()) b->setHidden(!show);
}

void PTButtonView::enablePTZ(bool enable) {
  for (const auto& b : all()) b->setEnabled(enable);
}
