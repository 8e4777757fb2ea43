#pragma once
// A one-point image of one colour.
#include "platform/ui/Image.h"

class UIImage_Color {
 public:
  static platform::ui::ImagePtr imageWithColor(platform::ui::Color color);
};
