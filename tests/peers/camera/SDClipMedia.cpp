/*
 * Draws pictures that carry their index as eight flat grey blocks, reads that index back from a
 * decoded picture, and writes a run of them to an MPEG-4 file whose bytes are returned. Drawing
 * and reading share blockOf(), so a change of layout reaches both sides. makeNumberedClip() goes
 * through a temporary file and blocks until the writer reports its end or a time limit passes.
 */
#include "peers/camera/SDClipMedia.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include <unistd.h>

#include <cstdlib>

#include "platform/media/MovieWriter.h"

extern "C" {
#include <libavutil/log.h>
}

namespace tessara::peers::camera {

namespace fs = std::filesystem;
using namespace platform::media;

namespace {
// The number's blocks: one row across the middle band of the picture, most significant bit first.
struct Block {
  int x0, y0, x1, y1;
};
// Integer division sets the width: at 160x120 a block is 20 wide, and bit 5 covers x 100 to 119
// and y 40 to 79, the end coordinates being exclusive. Columns left over when the width is not a
// multiple of 8 belong to no block.
Block blockOf(int bit, int width, int height) {
  const int w = width / kClipNumberBits;
  return {bit * w, height / 3, (bit + 1) * w, height * 2 / 3};
}
}  // namespace

std::shared_ptr<RGBImage> numberedPicture(int n, int width, int height) {
  auto img = RGBImage::make(width, height, PixelFormat::RGB24);
  if (!img) return nullptr;
  for (int y = 0; y < height; ++y) {
    auto row = img->row(y);
    for (int x = 0; x < width; ++x) {
      // A sky over a lawn: something a person recognises as a camera picture around the code,
      // with the shading and grain of a real one (the blocks themselves stay flat).
      const bool sky = y < height / 3;
      // In a 120-line picture the sky's shade grows from 0 to 39 over the top 40 rows; the lawn's
      // grain runs from -11 to 11.
      const int shade = sky ? (y * 40) / std::max(1, height / 3) : ((x * 7 + y * 13) % 23) - 11;
      auto px = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
      row[x * 3 + 0] = px((sky ? 100 : 70) + shade + (x * 30) / std::max(1, width));
      row[x * 3 + 1] = px((sky ? 150 : 130) + shade);
      row[x * 3 + 2] = px((sky ? 215 : 70) + shade / 2);
    }
  }
  for (int bit = 0; bit < kClipNumberBits; ++bit) {
    // Just the low 8 bits are drawn: 5 lights blocks 5 and 7, and 256 looks the same as 0.
    const bool on = (n >> (kClipNumberBits - 1 - bit)) & 1;
    const Block b = blockOf(bit, width, height);
    for (int y = b.y0; y < b.y1; ++y) {
      auto row = img->row(y);
      for (int x = b.x0; x < b.x1; ++x) {
        const uint8_t v = on ? 240 : 16;
        row[x * 3 + 0] = row[x * 3 + 1] = row[x * 3 + 2] = v;
      }
    }
  }
  return img;
}

int frameNumberOf(const RGBImage& picture) {
  if (picture.width() < kClipNumberBits * 4 || picture.height() < 6) return -1;
  const int bpp = picture.bytesPerPixel();
  int n = 0;
  for (int bit = 0; bit < kClipNumberBits; ++bit) {
    const Block b = blockOf(bit, picture.width(), picture.height());
    // The middle of a block is furthest from the edges, which compression blurs.
    const int cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2;
    const uint8_t* p = picture.row(cy).data() + static_cast<size_t>(cx) * bpp;
    const int lum = (p[0] + p[1] + p[2]) / 3;
    // The blocks are grey (equal channels); a coloured sample is not our picture.
    if (std::abs(p[0] - p[1]) > 40 || std::abs(p[1] - p[2]) > 40) return -1;
    // Blocks are drawn at 240 and 16, so these limits leave room for coding loss; a value from 90
    // to 170 is too unclear to call and rejects the picture.
    if (lum > 170) {
      n = (n << 1) | 1;
    } else if (lum < 90) {
      n <<= 1;
    } else {
      return -1;
    }
  }
  return n;
}

std::string makeNumberedClip(int frames, int fps, int width, int height) {
  static std::atomic<int> serial{0};
  // The encoder's statistics are not a test's business.
  av_log_set_level(AV_LOG_ERROR);
  // The process id and the serial keep clips made at the same time, by other threads or test
  // programs, in separate files.
  const fs::path path = fs::temp_directory_path() /
                        ("tessara-clip-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".mp4");
  fs::remove(path);
  auto writer = MovieWriter::create(path, MovieFileType::MPEG4);
  if (!writer) return {};
  auto video = writer->addVideoInput({.width = width, .height = height});
  if (!video || !writer->startWriting()) return {};
  writer->startSessionAtSourceTime(MediaTime::zero());
  for (int i = 0; i < frames; ++i) {
    if (!video->waitUntilReadyForMoreMediaData(std::chrono::seconds(10))) return {};
    // Picture i is stamped i/fps seconds, so at 10 fps frame 25 is due at 2.5 s.
    if (!video->appendPixelBuffer(numberedPicture(i, width, height), MediaTime::make(i, fps))) return {};
  }
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  writer->finishWriting([&] {
    std::lock_guard lock(mu);
    done = true;
    cv.notify_all();
  });
  {
    std::unique_lock lock(mu);
    if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) return {};
  }
  if (writer->status() != MovieWriterStatus::Completed) return {};
  writer.reset();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

}  // namespace tessara::peers::camera
