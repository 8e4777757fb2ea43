#pragma once
// Shrinks a label's font until its text fits the label.
#include "platform/ui/Label.h"

class UILabel_AutoShrink {
 public:
  static void adjustFontSize(platform::ui::Label& label);
};
