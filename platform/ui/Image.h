#pragma once
// Images: named pictures from resources/images (a PNG file, else drawn from the icon table, see
// Pictures.h), decoded pictures (PNG or JPEG bytes) and video frames (RGB24 or JPEG), and
// one-colour images. A named picture that is neither shipped nor in the table is a neutral shape
// of a fixed size (isPlaceholder), so screens still lay out and render.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class Image {
 public:
  // Size given to a named image that is not in resources/images.
  static constexpr Size kPlaceholderSize{30, 30};

  Image() = default;
  Image(const Image&) = default;
  Image& operator=(const Image&) = default;
  Image(Image&&) = default;
  Image& operator=(Image&&) = default;
  // Large pixel rows go back for the next image of their size (see Image.cpp).
  ~Image();

  static std::shared_ptr<Image> named(const std::string& name);
  static std::shared_ptr<Image> fromRGB24(int width, int height, std::span<const uint8_t> rgb);
  // Rows of bytesPerRow bytes (at least width * 3) holding R, G, B per pixel, as a decoder leaves
  // them: converted where they lie, without first packing the rows.
  static std::shared_ptr<Image> fromRGB24(int width, int height, int bytesPerRow, std::span<const uint8_t> rgb);
  // Rows of bytesPerRow bytes holding B, G, R, 0xFF per pixel: the pixel word this image keeps, so
  // the rows are copied as they are (live video decoded for the screen comes this way).
  static std::shared_ptr<Image> fromBGRX(int width, int height, int bytesPerRow, std::span<const uint8_t> bgrx);
  static std::shared_ptr<Image> fromJPEG(std::span<const uint8_t> jpeg);
  static std::shared_ptr<Image> fromPNGFile(const std::string& path);
  static std::shared_ptr<Image> fromPNG(std::span<const uint8_t> png);
  // PNG or JPEG bytes, told apart by their signature; none when they do not decode.
  static std::shared_ptr<Image> fromData(std::span<const uint8_t> bytes);
  static std::shared_ptr<Image> withColor(Color c, Size size = {1, 1});

  const std::string& name() const { return name_; }
  Size size() const { return size_; }
  double scale() const { return scale_; }
  bool isPlaceholder() const { return placeholder_; }
  // Cap insets of a stretchable image (left cap width, top cap height); 0 when not stretchable.
  double leftCapWidth() const { return leftCap_; }
  double topCapHeight() const { return topCap_; }
  std::shared_ptr<Image> stretchableImage(double leftCapWidth, double topCapHeight) const;

  // Premultiplied ARGB32 pixels, row by row (empty for a placeholder).
  int pixelWidth() const { return pw_; }
  int pixelHeight() const { return ph_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  // For drawing into the image (the renderer).
  std::vector<uint32_t>& mutablePixels() { return pixels_; }
  // A transparent image of a pixel size.
  static std::shared_ptr<Image> blank(int width, int height);
  // The colour of one pixel, straight alpha (for tests of drawn images).
  Color pixelAt(int x, int y) const;

 private:
  friend class Pictures;
  std::string name_;
  Size size_;
  double scale_ = 1;
  bool placeholder_ = false;
  double leftCap_ = 0, topCap_ = 0;
  int pw_ = 0, ph_ = 0;
  std::vector<uint32_t> pixels_;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace platform::ui
