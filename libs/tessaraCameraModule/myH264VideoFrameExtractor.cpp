#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/foundation/RunLoop.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr uint64_t kTraceWarning = 0x2;
constexpr int32_t kMaxDimension = 8192;
constexpr size_t kImagePoolSize = 4;
// FFmpeg's H.264 decoder takes at most this many slice threads usefully; beyond it they only wait.
constexpr int kMaxDecoderThreads = 16;

std::atomic<int> gThreadBudget{0};  // 0: the machine's cores
std::atomic<int> gOpenDecoders{0};

// Exp-Golomb reader over an RBSP prefix (emulation bytes are rare this early in a slice header).
struct BitReader {
  std::span<const uint8_t> b;
  size_t bit = 0;
  int read() {
    if (bit / 8 >= b.size()) return -1;
    const int v = (b[bit / 8] >> (7 - bit % 8)) & 1;
    ++bit;
    return v;
  }
  int64_t ue() {
    int zeros = 0;
    for (int v = read(); v == 0; v = read())
      if (++zeros > 31) return -1;
    if (bit / 8 > b.size()) return -1;
    int64_t value = 1;
    for (int i = 0; i < zeros; ++i) {
      const int v = read();
      if (v < 0) return -1;
      value = (value << 1) | v;
    }
    return value - 1;
  }
};

// Calls fn(nalType, nalPayload) for each NAL unit of an Annex-B access unit until fn returns false.
// Start codes are found with memchr on their final 0x01, which keeps the scan of a large picture
// to a small part of its decoding time.
template <class Fn>
void forEachNal(std::span<const uint8_t> au, Fn fn) {
  const size_t n = au.size();
  auto findStart = [&](size_t from) -> size_t {
    for (size_t k = from + 2; k < n;) {
      const void* one = std::memchr(au.data() + k, 1, n - k);
      if (!one) return n;
      k = static_cast<size_t>(static_cast<const uint8_t*>(one) - au.data());
      if (au[k - 1] == 0 && au[k - 2] == 0) return k - 2;
      ++k;
    }
    return n;
  };
  size_t i = findStart(0);
  while (i < n) {
    const size_t payload = i + 3;
    const size_t next = findStart(payload);
    size_t end = next;
    while (end > payload && au[end - 1] == 0) --end;
    if (payload < end && !fn(au[payload] & 0x1F, au.subspan(payload, end - payload))) return;
    i = next;
  }
}
}  // namespace

bool myH264VideoFrameExtractor::isKeyFrame(std::span<const uint8_t> accessUnit) {
  // The first slice of the picture decides; parameter sets come before it.
  bool sps = false;
  bool key = false;
  forEachNal(accessUnit, [&](int type, std::span<const uint8_t> nal) {
    if (type == 7) sps = true;
    if (type == 5) {
      key = true;
      return false;
    }
    if (type == 1) {
      if (!sps || nal.size() < 2) return false;
      BitReader r{nal.subspan(1)};
      r.ue();  // first_mb_in_slice
      const int64_t sliceType = r.ue();
      key = sliceType >= 0 && (sliceType % 5 == 2 || sliceType % 5 == 4);
      return false;
    }
    return true;
  });
  return key;
}

std::shared_ptr<myH264VideoFrameExtractor> myH264VideoFrameExtractor::initWithDelegate(
    std::weak_ptr<myH264VideoFrameExtractorDelegate> delegate, bool /*enableHLS*/, bool /*withRelay*/) {
  auto e = std::make_shared<myH264VideoFrameExtractor>(Key{}, std::move(delegate));
  // The thread holds only the shared queue and a weak reference: the extractor's owner decides when
  // it goes, and its destructor never runs on the polling thread.
  e->decodeThread_ = std::thread(&myH264VideoFrameExtractor::decodeFrame, e->shared_, e->weak_from_this());
  return e;
}

myH264VideoFrameExtractor::myH264VideoFrameExtractor(Key, std::weak_ptr<myH264VideoFrameExtractorDelegate> delegate)
    : myDelegate_(std::move(delegate)), shared_(std::make_shared<Shared>()) {}

myH264VideoFrameExtractor::~myH264VideoFrameExtractor() {
  stopDecodeThread();
  closeCodec();
  std::lock_guard lock(shared_->mu);
  shared_->queue.clear();
}

void myH264VideoFrameExtractor::stopDecodeThread() {
  {
    std::lock_guard lock(shared_->mu);
    shared_->cancelled = true;
  }
  shared_->cv.notify_all();
  // The polling thread never waits for anything but the cancellation or a decoding step, and it
  // stops waiting for the step once cancelled, so joining here cannot block on the main thread.
  if (decodeThread_.joinable()) decodeThread_.join();
}

void myH264VideoFrameExtractor::setThreadBudget(int threads) {
  gThreadBudget = std::max(0, threads);
}

int myH264VideoFrameExtractor::threadBudget() {
  const int set = gThreadBudget.load();
  if (set > 0) return set;
  // The cores this process may run on, not the machine's: a process held to a few cores would
  // otherwise start more slice threads than it can run and wait for them in every picture.
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof(cores), &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int myH264VideoFrameExtractor::openDecoderCount() {
  return gOpenDecoders.load();
}

void myH264VideoFrameExtractor::setViewSize(int32_t width, int32_t height) {
  viewWidth_ = std::max(0, width);
  viewHeight_ = std::max(0, height);
}

size_t myH264VideoFrameExtractor::queuedFrameCount() const {
  std::lock_guard lock(shared_->mu);
  return shared_->queue.size();
}

uint64_t myH264VideoFrameExtractor::droppedFrameCount() const {
  std::lock_guard lock(shared_->mu);
  return shared_->dropped;
}

bool myH264VideoFrameExtractor::isWaitingForMainThread() const {
  std::lock_guard lock(shared_->mu);
  return shared_->stepPending;
}

int32_t myH264VideoFrameExtractor::decodeH264Frame(std::span<const uint8_t> frame, int32_t length, bool firstTime,
                                                   int32_t width, int32_t height, bool /*withIFrameType*/) {
  if (!streamInfoRetrieved_ || firstTime) {
    if (!initCodecContext(width, height)) {
      streamInfoRetrieved_ = 0;
      return kQueued;
    }
  }
  if (length <= 0) return kQueued;
  const auto bytes = frame.first(std::min(frame.size(), static_cast<size_t>(length)));
  auto entry = std::make_shared<Frame>();
  entry->bytes.assign(bytes.begin(), bytes.end());
  std::lock_guard lock(shared_->mu);
  if (shared_->waitingForKeyFrame) {
    // After a dropped backlog a frame that refers to earlier ones would only give corrupt pictures.
    // Only then is the bitstream looked at (under the lock, so no drop can slip in between).
    if (!isKeyFrame(entry->bytes)) {
      ++shared_->dropped;
      return kQueued;
    }
    shared_->waitingForKeyFrame = false;
  }
  shared_->queue.push_back(std::move(entry));
  // The polling thread takes a waiting frame at once rather than at its next look.
  shared_->cv.notify_all();
  return kQueued;
}

void myH264VideoFrameExtractor::decodeFrame(std::shared_ptr<Shared> shared,
                                            std::weak_ptr<myH264VideoFrameExtractor> weak) {
  for (;;) {
    std::shared_ptr<const Frame> entry;
    {
      std::unique_lock lock(shared->mu);
      shared->cv.wait_for(lock, kPollInterval, [&] { return shared->cancelled || !shared->queue.empty(); });
      if (shared->cancelled) return;
      if (shared->queue.empty()) continue;
      entry = shared->queue.front();
      shared->stepPending = true;
    }
    platform::RunLoop::main().post([shared, weak, entry] {
      bool run;
      {
        std::lock_guard lock(shared->mu);
        run = !shared->cancelled;
      }
      if (run) {
        if (auto self = weak.lock()) self->decodeVideoFrame(*entry);
      }
      {
        std::lock_guard lock(shared->mu);
        shared->stepPending = false;
      }
      shared->cv.notify_all();
    });
    std::unique_lock lock(shared->mu);
    shared->cv.wait(lock, [&] { return !shared->stepPending || shared->cancelled; });
    if (shared->cancelled) return;
    if (!shared->queue.empty()) shared->queue.pop_front();
    if (shared->queue.size() >= kBacklogLimit) {
      myDebugPrint(kTraceWarning, "%p !! Warning: dropping %zu late frames\n", static_cast<void*>(shared.get()),
                   shared->queue.size());
      shared->dropped += shared->queue.size();
      shared->queue.clear();
      shared->waitingForKeyFrame = true;
    }
  }
}

bool myH264VideoFrameExtractor::initCodecContext(int32_t width, int32_t height) {
  closeCodec();
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return false;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return false;
  pCodecCtx_ = avcodec_alloc_context3(codec);
  if (!pCodecCtx_) return false;
  pCodecCtx_->width = width;
  pCodecCtx_->height = height;
  pCodecCtx_->pix_fmt = AV_PIX_FMT_YUV420P;
  // This decoder's share of the budget among the decoders open with it, slice threads only.
  const int threads = std::clamp(threadBudget() / (gOpenDecoders.load() + 1), 1, kMaxDecoderThreads);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "threads", std::to_string(threads).c_str(), 0);
  av_dict_set(&options, "thread_type", "slice", 0);
  const int opened = avcodec_open2(pCodecCtx_, codec, &options);
  av_dict_free(&options);
  if (opened < 0) {
    closeCodec();
    return false;
  }
  decoderThreads_ = std::max(1, pCodecCtx_->thread_count);
  ++gOpenDecoders;
  decodedFrames_ = 0;
  pFrame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!pFrame_ || !packet_) {
    closeCodec();
    return false;
  }
  outputWidth_ = width;
  outputHeight_ = height;
  streamInfoRetrieved_ = 1;
  return true;
}

void myH264VideoFrameExtractor::closeCodec() {
  if (decoderThreads_ > 0) --gOpenDecoders;
  decoderThreads_ = 0;
  avcodec_free_context(&pCodecCtx_);
  av_frame_free(&pFrame_);
  av_packet_free(&packet_);
  sws_freeContext(img_convert_ctx_);
  img_convert_ctx_ = nullptr;
  imagePool_.clear();
  streamInfoRetrieved_ = 0;
}

void myH264VideoFrameExtractor::decodeVideoFrame(const Frame& frame) {
  if (!pCodecCtx_ || frame.bytes.empty()) return;
  packet_->data = const_cast<uint8_t*>(frame.bytes.data());
  packet_->size = static_cast<int>(frame.bytes.size());
  const int sent = avcodec_send_packet(pCodecCtx_, packet_);
  packet_->data = nullptr;
  packet_->size = 0;
  if (sent < 0 && sent != AVERROR(EAGAIN)) return;
  while (pCodecCtx_ && avcodec_receive_frame(pCodecCtx_, pFrame_) >= 0) {
    ++decodedFrames_;
    convertFrameToRGB();
    // The delegate may have opened a new decoder or stopped us from inside its callback.
    if (pFrame_) av_frame_unref(pFrame_);
  }
}

std::shared_ptr<platform::media::RGBImage> myH264VideoFrameExtractor::takeImage(int32_t width, int32_t height) {
  for (auto& image : imagePool_) {
    if (image.use_count() == 1 && image->width() == width && image->height() == height &&
        image->format() == pixelFormat_)
      return image;
  }
  auto image = platform::media::RGBImage::make(width, height, pixelFormat_);
  if (!image) return nullptr;
  if (imagePool_.size() < kImagePoolSize) {
    imagePool_.push_back(image);
  } else {
    // After a view size change the pool holds pictures of the old size: the oldest free one goes.
    auto free = std::find_if(imagePool_.begin(), imagePool_.end(), [](const auto& p) { return p.use_count() == 1; });
    if (free != imagePool_.end()) *free = image;
  }
  return image;
}

bool myH264VideoFrameExtractor::converterFits(int32_t width, int32_t height, int target) const {
  return img_convert_ctx_ && converter_.srcWidth == pFrame_->width && converter_.srcHeight == pFrame_->height &&
         converter_.srcFormat == pFrame_->format && converter_.dstWidth == width && converter_.dstHeight == height &&
         converter_.dstFormat == target;
}

bool myH264VideoFrameExtractor::openConverter(int32_t width, int32_t height, int target) {
  sws_freeContext(img_convert_ctx_);
  img_convert_ctx_ = sws_alloc_context();
  if (!img_convert_ctx_) return false;
  // The conversion gets as many threads as the decoder: the decoder's threads are idle while it
  // runs, and on one thread it would take a fifth of a picture's one-thread decoding time after the
  // threaded decode (about 1.3 of 6.5 ms at 1080p).
  const bool set = av_opt_set_int(img_convert_ctx_, "srcw", pFrame_->width, 0) >= 0 &&
                   av_opt_set_int(img_convert_ctx_, "srch", pFrame_->height, 0) >= 0 &&
                   av_opt_set_int(img_convert_ctx_, "src_format", pFrame_->format, 0) >= 0 &&
                   av_opt_set_int(img_convert_ctx_, "dstw", width, 0) >= 0 &&
                   av_opt_set_int(img_convert_ctx_, "dsth", height, 0) >= 0 &&
                   av_opt_set_int(img_convert_ctx_, "dst_format", target, 0) >= 0 &&
                   av_opt_set_int(img_convert_ctx_, "sws_flags", SWS_FAST_BILINEAR, 0) >= 0 &&
                   av_opt_set_int(img_convert_ctx_, "threads", std::max(1, decoderThreads_), 0) >= 0;
  if (!set || sws_init_context(img_convert_ctx_, nullptr, nullptr) < 0) {
    sws_freeContext(img_convert_ctx_);
    img_convert_ctx_ = nullptr;
    return false;
  }
  converter_ = {pFrame_->width, pFrame_->height, pFrame_->format, width, height, target};
  return true;
}

void myH264VideoFrameExtractor::convertFrameToRGB() {
  if (!pFrame_->data[0] || pFrame_->width <= 0 || pFrame_->height <= 0) return;
  // Straight to the size the view shows (aspect-fit) where that is smaller than the stream's.
  int32_t width = outputWidth_;
  int32_t height = outputHeight_;
  if (viewWidth_ > 0 && viewHeight_ > 0 && (viewWidth_ < width || viewHeight_ < height)) {
    if (static_cast<int64_t>(viewWidth_) * height <= static_cast<int64_t>(viewHeight_) * width) {
      height =
          static_cast<int32_t>(std::max<int64_t>(1, (static_cast<int64_t>(height) * viewWidth_ + width / 2) / width));
      width = viewWidth_;
    } else {
      width =
          static_cast<int32_t>(std::max<int64_t>(1, (static_cast<int64_t>(width) * viewHeight_ + height / 2) / height));
      height = viewHeight_;
    }
  }
  const AVPixelFormat target = pixelFormat_ == platform::media::PixelFormat::BGRX ? AV_PIX_FMT_BGRA : AV_PIX_FMT_RGB24;
  if (!converterFits(width, height, target) && !openConverter(width, height, target)) return;
  auto image = takeImage(width, height);
  if (!image) return;
  // The converter writes into the image's own rows: the frame only borrows them for this call.
  AVFrame* out = av_frame_alloc();
  if (!out) return;
  out->buf[0] = av_buffer_create(image->data(), image->byteCount(), [](void*, uint8_t*) {}, nullptr, 0);
  out->data[0] = image->data();
  out->linesize[0] = image->bytesPerRow();
  out->width = width;
  out->height = height;
  out->format = target;
  const int scaled = out->buf[0] ? sws_scale_frame(img_convert_ctx_, out, pFrame_) : -1;
  av_frame_free(&out);
  if (scaled < 0) return;
  auto delegate = myDelegate_.lock();
  if (delegate) delegate->onH264VideoFrameExtractor(*this, std::shared_ptr<const platform::media::RGBImage>(image));
}
