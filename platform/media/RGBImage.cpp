#include "platform/media/RGBImage.h"

#include <atomic>

#include "platform/media/RGBImageStats.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace platform::media {

namespace {
// Pixel buffers handed to pictures and not yet freed: one per live picture.
std::atomic<size_t> liveBuffers{0};
}  // namespace

size_t liveRGBImages() {
  return liveBuffers.load(std::memory_order_relaxed);
}

void RGBImage::Free::operator()(uint8_t* p) const {
  if (p) liveBuffers.fetch_sub(1, std::memory_order_relaxed);
  av_free(p);
}

RGBImage::RGBImage(Key, int width, int height, int bytesPerRow, PixelFormat format,
                   std::unique_ptr<uint8_t[], Free> data)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow), format_(format), data_(std::move(data)) {}

std::shared_ptr<RGBImage> RGBImage::make(int width, int height, PixelFormat format) {
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return nullptr;
  // 64-byte rows and storage let the scaler use its aligned vector paths.
  const int bytesPerRow = (width * media::bytesPerPixel(format) + 63) & ~63;
  const size_t size = static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height);
  std::unique_ptr<uint8_t[], Free> data(static_cast<uint8_t*>(av_malloc(size)));
  if (!data) return nullptr;
  liveBuffers.fetch_add(1, std::memory_order_relaxed);
  return std::make_shared<RGBImage>(Key{}, width, height, bytesPerRow, format, std::move(data));
}

}  // namespace platform::media
