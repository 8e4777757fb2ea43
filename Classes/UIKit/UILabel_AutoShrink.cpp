#include "UILabel_AutoShrink.h"

using namespace platform::ui;

void UILabel_AutoShrink::adjustFontSize(Label& label) {
  Font font = label.font();
  double s = font.pointSize();
  double floor = label.minimumScaleFactor();
  if (s < floor) {
    label.setFont(font);
    label.setNeedsLayout();
    return;
  }
  // A font of no size measures nothing; the loop stops at the smallest positive size.
  for (; s >= floor && s > 0; s -= 1) {
    Font f = font.withSize(s);
    label.setFont(f);
    if (f.sizeOfText(label.text(), label.bounds().width()).height <= label.bounds().height()) break;
  }
  label.setNeedsLayout();
}
