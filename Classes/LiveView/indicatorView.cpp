/*
 * Builds three hidden marks once and afterwards only moves, shows or hides them. The owner edits
 * indicatorArray and then calls reArrangeIndicator; changing the array alone alters nothing on
 * screen.
 */
#include "indicatorView.h"

#include <algorithm>

using namespace platform::ui;

std::shared_ptr<indicatorView> indicatorView::initWithFrame(Rect frame) {
  return std::make_shared<indicatorView>(frame);
}

indicatorView::indicatorView(Rect frame) : View(frame) {
  tdLabel = make<Label>();
  tdLabel->setFont(Font::systemFont(10));
  tdLabel->setTextColor(Color::white());
  // The reading sits over the live picture: a dark plate keeps it legible on a bright scene.
  tdLabel->setBackgroundColor(Color::rgba(0, 0, 0, 0.7));
  tdLabel->setTextAlignment(TextAlignment::Center);
  tdLabel->setHidden(true);
  tdLabel->setTestId("tdLabel");
  addSubview(tdLabel);
  // Not added as a subview, so clearing its hidden flag in reArrangeIndicator does not put it on
  // the strip.
  tdImg = make<ImageView>();
  tdImg->setHidden(true);
  mdImg = make<ImageView>(Image::named("liveview_indicator_motion_normal~iphone"));
  mdImg->setHidden(true);
  mdImg->setTestId("mdImg");
  addSubview(mdImg);
  sdImg = make<ImageView>(Image::named("liveview_indicator_sound_normal~iphone"));
  sdImg->setHidden(true);
  sdImg->setTestId("sdImg");
  addSubview(sdImg);
}

// Compares the text, not the pointer; a name listed twice counts once.
bool indicatorView::has(const char* name) const {
  return std::find(indicatorArray.begin(), indicatorArray.end(), name) != indicatorArray.end();
}

void indicatorView::reArrangeIndicator(bool) {
  // Single precision, as the strip has always computed its positions.
  float x = static_cast<float>(bounds().width()) - static_cast<float>(kMarkWidth);
  // With a strip 100 wide the step is 28: sound sits at 74, motion at 46, temperature at 18.
  // Without sound, motion moves up to 74, because x advances only past marks that are shown.
  const float step = static_cast<float>(kMarkWidth + kGap);
  auto place = [&](const std::shared_ptr<View>& v) {
    v->setFrame({x, 0, kMarkWidth, kMarkHeight});
    v->setHidden(false);
  };
  if (has(kSoundStatus)) {
    place(sdImg);
    x -= step;
  } else {
    sdImg->setHidden(true);
  }
  if (has(kMotionStatus)) {
    place(mdImg);
    x -= step;
  } else {
    mdImg->setHidden(true);
  }
  if (has(kTemperatureStatus)) {
    place(tdLabel);
    tdImg->setHidden(false);
  } else {
    tdLabel->setHidden(true);
    tdImg->setHidden(true);
  }
}
