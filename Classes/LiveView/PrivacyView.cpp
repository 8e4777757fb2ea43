/*
 * Centres a 100 point icon in the given frame and sets a caption 10 points below it, with both
 * positions worked out once, at construction.
 */
#include "PrivacyView.h"

#include "platform/foundation/Localization.h"

using namespace platform::ui;

std::shared_ptr<PrivacyView> PrivacyView::initWithFrame(Rect frame) {
  return std::make_shared<PrivacyView>(frame);
}

PrivacyView::PrivacyView(Rect frame) : View(frame) {
  const double w = frame.width(), h = frame.height();
  // A 320 by 240 frame puts the icon at 110, 70.
  const Rect icon{(w - 100) / 2, (h - 100) / 2, 100, 100};
  privacyIcon = make<ImageView>(icon);
  privacyIcon->setImage(Image::named("liveview_privacy_icon"));
  addSubview(privacyIcon);
  descriptLabel = make<Label>(Rect{icon.x() - 40, icon.y() + 100 + 10, 200, 20.5});
  descriptLabel->setText(platform::localizedString("privacy_mode_activated"));
  descriptLabel->setTextColor(Color::white());
  addSubview(descriptLabel);
}
