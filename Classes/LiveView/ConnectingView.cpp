/*
 * Builds a cover with two faces at the same place: a spinner with its caption, and a tip line that
 * starts hidden. The constructor makes and measures everything once; showTip then swaps which face
 * is visible, and updateFrame repeats the centring for a new frame. Both of them reuse the height
 * the constructor stored in labelsize.
 */
#include "ConnectingView.h"

#include <algorithm>

#include "platform/foundation/Localization.h"

using namespace platform::ui;

namespace {
Font captionFont() {
  return Font::fontWithName("Arial", 15);
}
}  // namespace

std::shared_ptr<ConnectingView> ConnectingView::initWithFrame(Rect frame) {
  return std::make_shared<ConnectingView>(frame);
}

ConnectingView::ConnectingView(Rect frame) : View(frame) {
  setBackgroundColor(Color::clear());
  const double w = frame.width(), h = frame.height();
  bigindicator = make<ActivityIndicatorView>(ActivityIndicatorStyle::WhiteLarge);
  // The spinner starts 20 points above the middle and is 30 high, so it ends at h / 2 + 10 and
  // leaves 6 points before the caption.
  bigindicator->setFrame({w / 2 - 15, h / 2 - 20, 30, 30});
  bigindicator->startAnimating();
  conninglabel = make<Label>(Rect{0, h / 2 + 16, w, 17});
  conninglabel->setText(platform::localizedString("INDICATOR_CONNECTING"));
  conninglabel->setFont(captionFont());
  conninglabel->setTextAlignment(TextAlignment::Center);
  conninglabel->setTextColor(Color::white());
  conninglabel->setBackgroundColor(Color::clear());
  tiplabel = make<Label>(Rect{0, h / 2 + 16, kTipMeasureWidth, 17});
  tiplabel->setText(platform::localizedString("TSI_EVENT_CAM_TWOWAY_RECORDING"));
  tiplabel->setFont(captionFont());
  const Size measured = captionFont().sizeOfText(tiplabel->text(), kTipMeasureWidth);
  // The layouts below read the height alone; the tip's width there is the whole frame's.
  labelsize = {std::min(measured.width, kTipMeasureWidth), std::min(measured.height, kTipMeasureHeight)};
  tiplabel->setTextAlignment(TextAlignment::Center);
  tiplabel->setTextColor(Color::white());
  tiplabel->setBackgroundColor(Color::gray());
  tiplabel->setAlpha(0.7);
  tiplabel->setNumberOfLines(0);
  tiplabel->setLineBreakMode(LineBreakMode::WordWrap);
  // A tip longer than the talk-back notice is cut at the measured height, not drawn over the video.
  tiplabel->setClipsToBounds(true);
  tiplabel->setHidden(true);
  addSubview(bigindicator);
  addSubview(conninglabel);
  addSubview(tiplabel);
}

void ConnectingView::showTip(bool show, const std::string& text) {
  const double w = frame().width(), h = frame().height();
  // Set on each call because the constructor left the tip at the measuring width and 17 points
  // high, whatever the frame.
  tiplabel->setFrame({0, h / 2 + 16, w, labelsize.height});
  tiplabel->setText(text);
  tiplabel->setHidden(!show);
  bigindicator->setHidden(show);
  conninglabel->setHidden(show);
}

void ConnectingView::updateFrame() {
  const double w = frame().width(), h = frame().height();
  bigindicator->setFrame({w / 2 - 15, h / 2 - 20, 30, 30});
  conninglabel->setFrame({0, h / 2 + 16, w, 17});
  tiplabel->setFrame({0, h / 2 + 16, w, labelsize.height});
}

void ConnectingView::setString(const std::string& caption) {
  conninglabel->setText(caption);
}
