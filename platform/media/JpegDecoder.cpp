#include "platform/media/JpegDecoder.h"

#include <turbojpeg.h>

#include <limits>

namespace platform::media {

namespace {

// One decompressor per thread: making one costs more than decoding a small picture.
class Decompressor {
 public:
  Decompressor() : handle_(tjInitDecompress()) {}
  ~Decompressor() {
    if (handle_) tjDestroy(handle_);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  tjhandle get() const { return handle_; }

 private:
  tjhandle handle_;
};

// Scaled size as libjpeg-turbo computes it (rounded up, so a partial block still gives a pixel).
int scaled(int dimension, int denominator) {
  return (dimension + denominator - 1) / denominator;
}

}  // namespace

int jpegScaleDenominator(int width, int height, int viewWidth, int viewHeight) {
  if (width <= 0 || height <= 0 || viewWidth <= 0 || viewHeight <= 0) return 1;
  // Aspect-fit: the picture is shown at the smaller of the two view/picture ratios. The shown size
  // is compared in 64-bit products so no rounding decides between two scales.
  const bool widthBound = static_cast<int64_t>(viewWidth) * height <= static_cast<int64_t>(viewHeight) * width;
  for (int denominator : {8, 4, 2}) {
    const bool covers =
        widthBound ? scaled(width, denominator) >= viewWidth : scaled(height, denominator) >= viewHeight;
    if (covers) return denominator;
  }
  return 1;
}

std::shared_ptr<const RGBImage> decodeJpeg(std::span<const uint8_t> jpeg, const JpegDecodeOptions& options) {
  if (jpeg.size() < 4 || jpeg.size() > std::numeric_limits<unsigned long>::max()) return nullptr;
  thread_local Decompressor decompressor;
  tjhandle h = decompressor.get();
  if (!h) return nullptr;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  const auto size = static_cast<unsigned long>(jpeg.size());
  if (tjDecompressHeader3(h, jpeg.data(), size, &width, &height, &subsampling, &colorspace) != 0) return nullptr;
  const int denominator = jpegScaleDenominator(width, height, options.viewWidth, options.viewHeight);
  const int outWidth = scaled(width, denominator);
  const int outHeight = scaled(height, denominator);
  auto image = RGBImage::make(outWidth, outHeight, options.format);
  if (!image) return nullptr;
  // BGRA rather than BGRX: for BGRA the library promises 0xFF in the fourth byte (an opaque
  // pixel in the renderer's premultiplied word), written by its vector colour conversion.
  const int pixelFormat = options.format == PixelFormat::BGRX ? TJPF_BGRA : TJPF_RGB;
  // A warning (a truncated or slightly damaged picture that still decodes) counts as a failure:
  // a half-grey frame on screen is worse than the previous frame staying. tjDecompress2 picks the
  // scaling factor whose output fits the width and height it is given.
  const int flags = TJFLAG_STOPONWARNING | (options.fastChroma ? TJFLAG_FASTUPSAMPLE : 0);
  if (tjDecompress2(h, jpeg.data(), size, image->data(), outWidth, image->bytesPerRow(), outHeight, pixelFormat,
                    flags) != 0) {
    return nullptr;
  }
  return image;
}

}  // namespace platform::media
