#pragma once
// Decodes one JPEG picture into a new RGBImage (the picture a screen draws and the movie takes).
// The image is decoded straight into its own rows, so no copy or redraw follows; each call makes a
// fresh image that nobody else writes. Safe on any thread (each thread keeps its own decoder).
#include <cstdint>
#include <memory>
#include <span>

#include "platform/media/RGBImage.h"

namespace platform::media {

// Where a decoded picture goes. A picture shown in a view smaller than itself is decoded with the
// decoder's own scaling (1/2, 1/4 or 1/8, done inside the inverse DCT, so the skipped pixels
// cost nothing) to the smallest size that still covers what the view shows of it aspect-fit.
struct JpegDecodeOptions {
  // The view's size in pixels; 0 in either means "full size" (snapshots, movies, full screen).
  int viewWidth = 0;
  int viewHeight = 0;
  PixelFormat format = PixelFormat::RGB24;
  // Colour (chroma) samples repeated over the pixels they cover instead of interpolated between
  // them, in one pass with the colour conversion: 10-20 % less decoding time, differences only
  // where colour changes sharply. For live pictures, shown once and replaced 30 times a second
  // (the H.264 pictures' conversion repeats them too); pictures that are kept (movies) stay
  // interpolated.
  bool fastChroma = false;
};

// The scale denominator (1, 2, 4 or 8) for a picture of width x height shown aspect-fit in a view
// of viewWidth x viewHeight pixels: the largest whose picture still covers the shown size.
int jpegScaleDenominator(int width, int height, int viewWidth, int viewHeight);

// None when the bytes are not a JPEG picture libjpeg-turbo can decode completely.
std::shared_ptr<const RGBImage> decodeJpeg(std::span<const uint8_t> jpeg, const JpegDecodeOptions& options = {});

}  // namespace platform::media
