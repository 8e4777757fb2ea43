/*
 * Passes the colour to the platform's image factory with a size of 1 by 1.
 */
#include "UIImage_Color.h"

platform::ui::ImagePtr UIImage_Color::imageWithColor(platform::ui::Color color) {
  return platform::ui::Image::withColor(color, {1, 1});
}
