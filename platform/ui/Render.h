#pragma once
// Drawing a window or any view tree to pixels or a PNG file with cairo, so a person can look at a
// screen, and a test can check what was drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace platform::ui::render {

// Lays the tree out and draws it into an image of the view's size times the scale.
std::shared_ptr<Image> renderView(View& view, double scale = 1);
std::vector<uint8_t> encodePNG(const Image& image);
bool writePNG(const Image& image, const std::string& path);
bool writePNG(View& view, const std::string& path, double scale = 1);

struct PixelStats {
  int width = 0;
  int height = 0;
  // Colours seen (counted after dropping the two lowest bits of each channel).
  size_t distinctColors = 0;
  // Share of pixels that differ from the most common colour.
  double nonBackgroundFraction = 0;
};
PixelStats statsOf(const Image& image);
// Mean absolute difference of the colour channels (0..255), or -1 when the sizes differ.
double meanAbsoluteDifference(const Image& a, const Image& b);

}  // namespace platform::ui::render
