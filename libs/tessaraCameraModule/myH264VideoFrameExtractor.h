#pragma once
// Turns a camera's H.264 access units into RGB images. Frames are queued by the caller (the main
// thread), taken one at a time by a polling thread (at once when one waits, else it looks again
// every 10 ms), and decoded and converted on the main thread; each image reaches the delegate on
// the main thread in the turn it is decoded, so no decoded picture ever waits for the screen. When
// 100 or more frames wait after a decode the backlog is dropped and decoding resumes at the next
// key frame.
//
// Decoding uses FFmpeg's slice threads: the slices of one picture are decoded side by side inside
// the decode call, which adds no frame of delay (frame threads would hold back one picture per
// thread). The threads of a decoder are its share of the thread budget (by default the cores the
// process may run on) among the decoders open when it opens: a single stream may use every core,
// four streams share them. A stream whose pictures come in one slice decodes on one thread whatever
// its share. The conversion to RGB runs on as many of libswscale's slice threads as the decoder
// has: they split the picture's rows, and the decoder's threads are idle meanwhile.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/RGBImage.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class myH264VideoFrameExtractor;

class myH264VideoFrameExtractorDelegate {
 public:
  virtual ~myH264VideoFrameExtractorDelegate() = default;
  // One decoded frame of the size given with the frame that opened the decoder (or of the size the
  // view shows, where a smaller view was set), in the layout set. The image is the
  // receiver's to keep: the extractor never writes into an image that someone else holds.
  virtual void onH264VideoFrameExtractor(myH264VideoFrameExtractor& /*extractor*/,
                                         std::shared_ptr<const platform::media::RGBImage> /*image*/) {}
  // Never called: live streaming by HLS is not offered by this extractor.
  virtual void onHLSCanStart(myH264VideoFrameExtractor& /*extractor*/, const std::string& /*url*/) {}
};

class myH264VideoFrameExtractor : public std::enable_shared_from_this<myH264VideoFrameExtractor> {
 public:
  static constexpr size_t kBacklogLimit = 100;
  static constexpr std::chrono::milliseconds kPollInterval{10};
  static constexpr int32_t kQueued = 2;

  struct Key {
   private:
    Key() = default;
    friend class myH264VideoFrameExtractor;
  };

  // The delegate is not owned. The polling thread starts at once.
  static std::shared_ptr<myH264VideoFrameExtractor> initWithDelegate(
      std::weak_ptr<myH264VideoFrameExtractorDelegate> delegate, bool enableHLS, bool withRelay);
  explicit myH264VideoFrameExtractor(Key, std::weak_ptr<myH264VideoFrameExtractorDelegate> delegate);
  // Stops the polling thread (if still running) and closes the decoder. Safe on the main thread,
  // also while a decoding step waits there.
  ~myH264VideoFrameExtractor();
  myH264VideoFrameExtractor(const myH264VideoFrameExtractor&) = delete;
  myH264VideoFrameExtractor& operator=(const myH264VideoFrameExtractor&) = delete;

  // Queues a copy of the first `length` bytes of one access unit; always answers 2. Opens a decoder
  // of width x height first when none is open or firstTime is set; a frame for which no decoder can
  // be opened is dropped. Main thread (the decoder belongs to it).
  int32_t decodeH264Frame(std::span<const uint8_t> frame, int32_t length, bool firstTime, int32_t width, int32_t height,
                          bool withIFrameType);
  bool isEnableHLS() const { return false; }
  // Ends the polling; frames still queued are not decoded and no image is delivered afterwards.
  void stopDecodeThread();

  // The pixel size of the view that shows the pictures (main thread). Where the view is smaller
  // than the stream, pictures are converted straight to the size the view shows aspect-fit; 0 in
  // either means full size. Applies from the next picture.
  void setViewSize(int32_t width, int32_t height);
  // The pixel layout of the pictures (main thread); from the next picture.
  void setPixelFormat(platform::media::PixelFormat format) { pixelFormat_ = format; }
  // Threads all decoders together may use (tests and benchmarks; 0 restores the cores the process
  // may run on). Read when a decoder opens.
  static void setThreadBudget(int threads);
  static int threadBudget();
  // Decoders open right now, across every extractor.
  static int openDecoderCount();
  // Slice threads of this extractor's decoder (0 while none is open).
  int decoderThreads() const { return decoderThreads_; }
  // Pictures decoded (converted or not) since the decoder opened.
  uint64_t decodedFrameCount() const { return decodedFrames_; }

  int32_t streamInfoRetrieved() const { return streamInfoRetrieved_; }
  int32_t outputWidth() const { return outputWidth_; }
  int32_t outputHeight() const { return outputHeight_; }
  size_t queuedFrameCount() const;
  uint64_t droppedFrameCount() const;
  // True while a decoding step has been handed to the main thread and has not run yet.
  bool isWaitingForMainThread() const;

  // Whether an access unit starts a picture that needs no earlier frame (IDR, or an I slice that
  // comes with its sequence parameter set).
  static bool isKeyFrame(std::span<const uint8_t> accessUnit);

 private:
  struct Frame {
    std::vector<uint8_t> bytes;
  };
  struct Shared {
    mutable std::mutex mu;
    std::condition_variable cv;
    std::deque<std::shared_ptr<const Frame>> queue;
    bool cancelled = false;
    bool stepPending = false;
    bool waitingForKeyFrame = false;
    uint64_t dropped = 0;
  };
  static void decodeFrame(std::shared_ptr<Shared> shared, std::weak_ptr<myH264VideoFrameExtractor> weak);
  void decodeVideoFrame(const Frame& frame);
  void convertFrameToRGB();
  // Whether the open converter turns the current frame into width x height pixels of `target`.
  bool converterFits(int32_t width, int32_t height, int target) const;
  bool openConverter(int32_t width, int32_t height, int target);
  bool initCodecContext(int32_t width, int32_t height);
  void closeCodec();
  std::shared_ptr<platform::media::RGBImage> takeImage(int32_t width, int32_t height);

  std::weak_ptr<myH264VideoFrameExtractorDelegate> myDelegate_;
  std::shared_ptr<Shared> shared_;
  std::thread decodeThread_;
  int32_t streamInfoRetrieved_ = 0;
  AVCodecContext* pCodecCtx_ = nullptr;
  AVFrame* pFrame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* img_convert_ctx_ = nullptr;
  struct ConverterShape {
    int srcWidth = 0, srcHeight = 0, srcFormat = -1, dstWidth = 0, dstHeight = 0, dstFormat = -1;
  } converter_;
  int32_t outputWidth_ = 0;
  int32_t outputHeight_ = 0;
  int32_t viewWidth_ = 0;
  int32_t viewHeight_ = 0;
  platform::media::PixelFormat pixelFormat_ = platform::media::PixelFormat::RGB24;
  int decoderThreads_ = 0;
  uint64_t decodedFrames_ = 0;
  // Images already handed out; one is written again only once nobody else holds it.
  std::vector<std::shared_ptr<platform::media::RGBImage>> imagePool_;
};
