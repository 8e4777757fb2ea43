// JPEG pictures decoded for a view: the decoder's own scaling gives what the full-size picture
// averaged down gives, at the smallest size that still covers the view, in either pixel layout,
// with colour samples interpolated or repeated.
#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/JpegDecoder.h"

namespace {

using platform::media::decodeJpeg;
using platform::media::JpegDecodeOptions;
using platform::media::jpegScaleDenominator;
using platform::media::PixelFormat;
using platform::media::RGBImage;

// A smooth picture (gradients and slow waves), as a camera sees a room: sharp edges would make
// any two ways of shrinking a picture disagree at the edges, which says nothing about either.
std::vector<uint8_t> makeJpeg(int width, int height, int quality = 92) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(40 + 170.0 * x / width);
      p[1] = static_cast<uint8_t>(128 + 90 * std::sin(y / 37.0) * std::cos(x / 53.0));
      p[2] = static_cast<uint8_t>(60 + 150.0 * y / height);
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
  tjDestroy(tj);
  if (rc != 0) return {};
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  return jpeg;
}

// Colour of the pixel (x, y) of any layout as R, G, B.
int channel(const RGBImage& image, int x, int y, int c) {
  const auto row = image.row(y);
  if (image.format() == PixelFormat::BGRX) return row[static_cast<size_t>(x) * 4 + (2 - c)];
  return row[static_cast<size_t>(x) * 3 + c];
}

struct Difference {
  double mean = 0;
  int max = 0;
};

// The scaled picture against the full-size one averaged over each d x d block (edge blocks cut
// short, as the scaled picture's last pixel covers only what is left).
Difference againstAveraged(const RGBImage& scaled, const RGBImage& full, int d) {
  Difference diff;
  double sum = 0;
  for (int y = 0; y < scaled.height(); ++y)
    for (int x = 0; x < scaled.width(); ++x)
      for (int c = 0; c < 3; ++c) {
        int total = 0, n = 0;
        for (int yy = y * d; yy < std::min(full.height(), (y + 1) * d); ++yy)
          for (int xx = x * d; xx < std::min(full.width(), (x + 1) * d); ++xx, ++n) total += channel(full, xx, yy, c);
        const int delta = std::abs(channel(scaled, x, y, c) - (total + n / 2) / n);
        sum += delta;
        diff.max = std::max(diff.max, delta);
      }
  diff.mean = sum / (static_cast<double>(scaled.width()) * scaled.height() * 3);
  return diff;
}

TEST(JpegDecoder, ScaledDecodeMatchesTheFullPictureAveragedDown) {
  struct Case {
    int width, height;
  };
  for (const Case size : {Case{1280, 720}, Case{1278, 718}, Case{641, 359}, Case{37, 23}}) {
    const auto jpeg = makeJpeg(size.width, size.height);
    ASSERT_FALSE(jpeg.empty());
    const auto full = decodeJpeg(jpeg);
    ASSERT_TRUE(full);
    for (int d : {1, 2, 4, 8})
      for (bool fastChroma : {false, true}) {
        const int w = (size.width + d - 1) / d;
        const int h = (size.height + d - 1) / d;
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " at 1/" + std::to_string(d) +
                     (fastChroma ? ", colour samples repeated" : ""));
        // A view exactly the scaled size asks for that scale; in the renderer's layout.
        const auto scaled = decodeJpeg(
            jpeg, {.viewWidth = w, .viewHeight = h, .format = PixelFormat::BGRX, .fastChroma = fastChroma});
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->width(), w);
        EXPECT_EQ(scaled->height(), h);
        EXPECT_EQ(scaled->format(), PixelFormat::BGRX);
        const Difference diff = againstAveraged(*scaled, *full, d);
        EXPECT_LE(diff.mean, 2.5);
        EXPECT_LE(diff.max, 28);
      }
  }
}

TEST(JpegDecoder, RendererLayoutHoldsTheSameColoursAndAnOpaqueFourthByte) {
  const auto jpeg = makeJpeg(99, 57);
  const auto rgb = decodeJpeg(jpeg);
  const auto bgrx = decodeJpeg(jpeg, {.format = PixelFormat::BGRX});
  ASSERT_TRUE(rgb && bgrx);
  ASSERT_EQ(rgb->width(), bgrx->width());
  EXPECT_EQ(rgb->format(), PixelFormat::RGB24);
  EXPECT_GE(bgrx->bytesPerRow(), bgrx->width() * 4);
  for (int y = 0; y < rgb->height(); ++y)
    for (int x = 0; x < rgb->width(); ++x) {
      for (int c = 0; c < 3; ++c) ASSERT_EQ(channel(*rgb, x, y, c), channel(*bgrx, x, y, c)) << x << "," << y;
      ASSERT_EQ(bgrx->row(y)[static_cast<size_t>(x) * 4 + 3], 0xFF);
    }
}

TEST(JpegDecoder, ScaleIsTheSmallestThatCoversWhatTheViewShows) {
  struct Case {
    int width, height, viewWidth, viewHeight, denominator;
  };
  const Case cases[] = {
      {1280, 720, 640, 360, 2},                                // the phone's 640-pixel view
      {1280, 720, 641, 361, 1},                                // a pixel over half each way: only full size covers it
      {1280, 720, 320, 180, 4},                                // a multi-view tile
      {1280, 720, 160, 90, 8},    {1280, 720, 40, 20, 8},      // never below 1/8
      {1280, 720, 640, 1136, 2},                               // a portrait view: the width decides (aspect-fit)
      {1280, 720, 2000, 360, 2},                               // a wide view: the height decides
      {1278, 718, 639, 359, 2},                                // odd sizes round up, as the decoder does
      {1278, 718, 160, 90, 8},    {1920, 1080, 1280, 720, 1},  // 2/3 needs the full picture
      {1280, 720, 0, 0, 1},       {1280, 720, 640, 0, 1},      // no view: full size
      {1280, 720, 2560, 1440, 1},                              // a view larger than the picture
  };
  for (const auto& c : cases)
    EXPECT_EQ(jpegScaleDenominator(c.width, c.height, c.viewWidth, c.viewHeight), c.denominator)
        << c.width << "x" << c.height << " in " << c.viewWidth << "x" << c.viewHeight;
}

TEST(JpegDecoder, DamagedPicturesGiveNoImageAtAnyScale) {
  const auto jpeg = makeJpeg(160, 96);
  const std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
  const std::vector<uint8_t> junk = {0xFF, 0xD8, 0xFF, 0x00, 0x12, 0x34};
  for (const JpegDecodeOptions& o : {JpegDecodeOptions{}, JpegDecodeOptions{.viewWidth = 20, .viewHeight = 12}}) {
    EXPECT_FALSE(decodeJpeg(cut, o));
    EXPECT_FALSE(decodeJpeg(junk, o));
    EXPECT_FALSE(decodeJpeg({}, o));
  }
}

}  // namespace
