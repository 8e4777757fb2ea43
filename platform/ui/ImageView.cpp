/*
 * Draws the highlighted image while the view is highlighted and has one, else the plain image, if
 * there is one.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Canvas.h"

namespace platform::ui {

void ImageView::draw(Canvas& c) {
  const ImagePtr& img = highlighted_ && highlightedImage_ ? highlightedImage_ : image_;
  if (!img) return;
  c.drawImage(*img, {0, 0, bounds().width(), bounds().height()}, contentMode());
}

}  // namespace platform::ui
