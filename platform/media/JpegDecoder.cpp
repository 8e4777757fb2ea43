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

}  // namespace

std::shared_ptr<const RGBImage> decodeJpeg(std::span<const uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg.size() > std::numeric_limits<unsigned long>::max()) return nullptr;
  thread_local Decompressor decompressor;
  tjhandle h = decompressor.get();
  if (!h) return nullptr;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  const auto size = static_cast<unsigned long>(jpeg.size());
  if (tjDecompressHeader3(h, jpeg.data(), size, &width, &height, &subsampling, &colorspace) != 0) return nullptr;
  auto image = RGBImage::make(width, height);
  if (!image) return nullptr;
  // A warning (a truncated or slightly damaged picture that still decodes) counts as a failure:
  // a half-grey frame on screen is worse than the previous frame staying.
  if (tjDecompress2(h, jpeg.data(), size, image->data(), width, image->bytesPerRow(), height, TJPF_RGB,
                    TJFLAG_STOPONWARNING) != 0) {
    return nullptr;
  }
  return image;
}

}  // namespace platform::media
