#pragma once
// H.264 access units for the simulated camera's streams (encoded by the media fixtures), and an
// incremental decoder (libavcodec) that turns frames back into pictures one at a time, as a
// receiver of a live stream does.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tessara::testing {

struct H264Frame {
  std::string bytes;  // Annex B, parameter sets in front of key frames
  bool keyFrame = false;
};

// count frames of width x height, a key frame every gop frames (the first one always); pattern
// picks one of the test patterns (a camera of its own shows its own).
std::vector<H264Frame> h264TestFrames(int width, int height, int count, int gop = 3, int pattern = 0);

class H264Decoder {
 public:
  H264Decoder();
  ~H264Decoder();
  H264Decoder(const H264Decoder&) = delete;
  H264Decoder& operator=(const H264Decoder&) = delete;

  // Feeds one access unit; returns how many pictures came out of it.
  int decode(std::span<const uint8_t> unit);
  int decode(const std::vector<uint8_t>& unit) { return decode(std::span<const uint8_t>(unit)); }
  int decode(const std::string& unit) {
    return decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(unit.data()), unit.size()));
  }
  // Pictures produced so far, after draining the decoder's delay.
  size_t images();
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  size_t images_ = 0;
  int width_ = 0, height_ = 0;
  bool flushed_ = false;
};

}  // namespace tessara::testing
