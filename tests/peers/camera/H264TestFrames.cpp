/*
 * Encodes small H.264 test streams, keeping each distinct set in a process-wide cache, and decodes
 * access units with libavcodec on one thread. A caller of h264TestFrames gets a copy of the cached
 * frames, so changing them leaves the cache as it was. The decoder is fed through decode() and
 * finished by images(), whose first call drains it for good; units fed after that yield no
 * pictures.
 */
#include "peers/camera/H264TestFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
}

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "support/media_fixtures.h"

namespace tessara::testing {

namespace {
std::vector<H264Frame> encode(int width, int height, int count, int gop, int pattern) {
  av_log_set_level(AV_LOG_ERROR);
  media::H264Options options;
  options.width = width;
  options.height = height;
  options.frames = count;
  options.keyFrameInterval = gop;
  options.preset = "ultrafast";
  options.pattern = pattern;
  const media::H264Stream stream = media::encodeH264(options);
  std::vector<H264Frame> out;
  for (size_t i = 0; i < stream.accessUnits.size(); ++i)
    out.push_back({std::string(stream.accessUnits[i].begin(), stream.accessUnits[i].end()),
                   i < stream.keyFrames.size() && stream.keyFrames[i]});
  return out;
}
}  // namespace

std::vector<H264Frame> h264TestFrames(int width, int height, int count, int gop, int pattern) {
  // Encoding is the slow part of a test: each set is made once per program, and different sets
  // (several simulated cameras starting their streams at once) are made side by side.
  struct Entry {
    std::once_flag made;
    std::vector<H264Frame> frames;
  };
  static std::mutex mu;
  static std::map<std::tuple<int, int, int, int, int>, std::shared_ptr<Entry>> cache;
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mu);
    auto& slot = cache[std::make_tuple(width, height, count, gop, pattern)];
    if (!slot) slot = std::make_shared<Entry>();
    entry = slot;
  }
  // Runs outside mu, so a slow encode holds up callers asking for the same set but not those with
  // other arguments; if it throws, the next caller tries again.
  std::call_once(entry->made, [&] { entry->frames = encode(width, height, count, gop, pattern); });
  return entry->frames;
}

struct H264Decoder::Impl {
  AVCodecContext* ctx = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
};

H264Decoder::H264Decoder() : impl_(std::make_unique<Impl>()) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  impl_->ctx = avcodec_alloc_context3(codec);
  // With more threads libavcodec may decode frames in parallel and return pictures later, which
  // would shift the counts decode() gives per unit.
  impl_->ctx->thread_count = 1;
  avcodec_open2(impl_->ctx, codec, nullptr);
  impl_->frame = av_frame_alloc();
  impl_->pkt = av_packet_alloc();
}

H264Decoder::~H264Decoder() {
  av_packet_free(&impl_->pkt);
  av_frame_free(&impl_->frame);
  avcodec_free_context(&impl_->ctx);
}

int H264Decoder::decode(std::span<const uint8_t> unit) {
  if (unit.empty()) return 0;
  impl_->pkt->data = const_cast<uint8_t*>(unit.data());
  impl_->pkt->size = static_cast<int>(unit.size());
  int n = 0;
  if (avcodec_send_packet(impl_->ctx, impl_->pkt) < 0) return 0;
  // Taking pictures until none is left lets the decoder accept the next packet; a unit may yield
  // none while its picture is held back.
  while (avcodec_receive_frame(impl_->ctx, impl_->frame) == 0) {
    width_ = impl_->frame->width;
    height_ = impl_->frame->height;
    ++n;
    av_frame_unref(impl_->frame);
  }
  images_ += static_cast<size_t>(n);
  return n;
}

size_t H264Decoder::images() {
  if (!flushed_) {
    flushed_ = true;
    // A null packet marks the end of the stream and makes the decoder give up the pictures it
    // still holds.
    avcodec_send_packet(impl_->ctx, nullptr);
    while (avcodec_receive_frame(impl_->ctx, impl_->frame) == 0) {
      ++images_;
      av_frame_unref(impl_->frame);
    }
  }
  return images_;
}

}  // namespace tessara::testing
