#pragma once
// A decoded picture: 8-bit colour in one of two pixel layouts, rows of bytesPerRow bytes (at least
// width * bytesPerPixel; rows are padded for vector code).
//   RGB24: R, G, B (3 bytes); what movies and stored pictures take.
//   BGRX:  B, G, R, 0xFF (4 bytes); the renderer's own 32-bit word (0xFFRRGGBB on this
//          little-endian machine), so a picture meant for the screen is copied, never converted. Images are shared by
//          reference count
// (std::shared_ptr<const RGBImage>): whoever holds one may keep it as long as it likes, and its
// bytes are never rewritten while anyone but the producer holds it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform::media {

enum class PixelFormat : uint8_t { RGB24, BGRX };

constexpr int bytesPerPixel(PixelFormat f) {
  return f == PixelFormat::BGRX ? 4 : 3;
}

class RGBImage {
 public:
  // Returns none for a size that is not positive or too large to hold.
  static std::shared_ptr<RGBImage> make(int width, int height, PixelFormat format = PixelFormat::RGB24);

  struct Key {
   private:
    Key() = default;
    friend class RGBImage;
  };
  struct Free {
    void operator()(uint8_t* p) const;
  };
  RGBImage(Key, int width, int height, int bytesPerRow, PixelFormat format, std::unique_ptr<uint8_t[], Free> data);
  RGBImage(const RGBImage&) = delete;
  RGBImage& operator=(const RGBImage&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  PixelFormat format() const { return format_; }
  int bytesPerPixel() const { return media::bytesPerPixel(format_); }
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t byteCount() const { return static_cast<size_t>(bytesPerRow_) * static_cast<size_t>(height_); }
  std::span<const uint8_t> row(int y) const {
    return {data_.get() + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow_),
            static_cast<size_t>(width_) * bytesPerPixel()};
  }
  std::span<uint8_t> row(int y) {
    return {data_.get() + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow_),
            static_cast<size_t>(width_) * bytesPerPixel()};
  }

  static constexpr int kMaxDimension = 16384;

 private:
  int width_;
  int height_;
  int bytesPerRow_;
  PixelFormat format_;
  std::unique_ptr<uint8_t[], Free> data_;
};

}  // namespace platform::media
