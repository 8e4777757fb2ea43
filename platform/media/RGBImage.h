#pragma once
// A decoded picture: 8-bit RGB (24 bits per pixel, no alpha), rows of bytesPerRow bytes (at least
// width * 3; rows are padded for vector code). Images are shared by reference count
// (std::shared_ptr<const RGBImage>): whoever holds one may keep it as long as it likes, and its
// bytes are never rewritten while anyone but the producer holds it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform::media {

class RGBImage {
 public:
  // Returns none for a size that is not positive or too large to hold.
  static std::shared_ptr<RGBImage> make(int width, int height);

  struct Key {
   private:
    Key() = default;
    friend class RGBImage;
  };
  struct Free {
    void operator()(uint8_t* p) const;
  };
  RGBImage(Key, int width, int height, int bytesPerRow, std::unique_ptr<uint8_t[], Free> data);
  RGBImage(const RGBImage&) = delete;
  RGBImage& operator=(const RGBImage&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int bytesPerRow() const { return bytesPerRow_; }
  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t byteCount() const { return static_cast<size_t>(bytesPerRow_) * static_cast<size_t>(height_); }
  std::span<const uint8_t> row(int y) const {
    return {data_.get() + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow_), static_cast<size_t>(width_) * 3};
  }
  std::span<uint8_t> row(int y) {
    return {data_.get() + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow_), static_cast<size_t>(width_) * 3};
  }

  static constexpr int kMaxDimension = 16384;

 private:
  int width_;
  int height_;
  int bytesPerRow_;
  std::unique_ptr<uint8_t[], Free> data_;
};

}  // namespace platform::media
