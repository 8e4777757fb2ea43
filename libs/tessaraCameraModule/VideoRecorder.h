#pragma once
// Writes a phone-side movie (QuickTime, H.264 video, 16-bit PCM or AAC audio) from what the live
// view shows: RGB frames with presentation times and camera audio blocks. Writing runs on the
// recorder's serial queue "TSI_VIDEO_RECORDER_WRITING_QUEUE"; the delegate hears of the end of
// preparation, the finished movie and failures on a queue the caller chooses.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "platform/media/AudioStreamBasicDescription.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/RGBImage.h"
#include "platform/media/SampleBuffer.h"

namespace platform {
class DispatchQueue;
}

class VideoRecorder;

class VideoRecorderDelegate {
 public:
  virtual ~VideoRecorderDelegate() = default;
  // Status 2: the recorder takes media.
  virtual void videoRecorderDidFinishPreparing(VideoRecorder& /*recorder*/) {}
  // Status 6: the movie file has been (or is being) removed. No error when an input stayed unready.
  virtual void videoRecorder(VideoRecorder& /*recorder*/, const std::optional<platform::media::MediaError>& /*error*/) {
  }
  // Status 5: the movie file is complete.
  virtual void videoRecorderDidFinishRecording(VideoRecorder& /*recorder*/) {}
};

class VideoRecorder : public std::enable_shared_from_this<VideoRecorder> {
 public:
  static constexpr int64_t kStatusIdle = 0;
  static constexpr int64_t kStatusPreparingToRecord = 1;
  static constexpr int64_t kStatusRecording = 2;
  static constexpr int64_t kStatusFinishingRecordingPart1 = 3;
  static constexpr int64_t kStatusFinishingRecordingPart2 = 4;
  static constexpr int64_t kStatusFinished = 5;
  static constexpr int64_t kStatusFailed = 6;

  static constexpr uint64_t kDefaultWidth = 640;
  static constexpr uint64_t kDefaultHeight = 352;
  static constexpr int kReadyAttempts = 3;
  // How long each readiness ask may wait for the encoder to catch up.
  static constexpr std::chrono::milliseconds kReadyWait{10};
  static constexpr const char* kWritingQueueName = "TSI_VIDEO_RECORDER_WRITING_QUEUE";
  static constexpr const char* kErrorDomain = "com.tessara.videorecorder";

  struct Key {
   private:
    Key() = default;
    friend class VideoRecorder;
  };

  // None when the URL is missing. A width or height of 0 gives 640 x 352 video; a description
  // without sample rate or channels (no audio heard yet) gives a movie without sound.
  static std::shared_ptr<VideoRecorder> initWithURL(const std::filesystem::path& url, uint64_t videoWidth,
                                                    uint64_t height,
                                                    const platform::media::AudioStreamBasicDescription& asbd);
  VideoRecorder(Key, std::filesystem::path url, uint64_t width, uint64_t height,
                const platform::media::AudioStreamBasicDescription& asbd);
  // A movie that was not finished is abandoned: its partial file is removed, the URL stays empty.
  ~VideoRecorder();
  VideoRecorder(const VideoRecorder&) = delete;
  VideoRecorder& operator=(const VideoRecorder&) = delete;

  // Throws std::invalid_argument("Caller must provide a delegateCallbackQueue") for a delegate
  // without a queue.
  void setDelegate(std::weak_ptr<VideoRecorderDelegate> delegate,
                   std::shared_ptr<platform::DispatchQueue> callbackQueue);
  // Status 0 -> 1, then prepares on the writing queue. Throws std::logic_error("Already prepared,
  // cannot prepare again") in any other status.
  void prepareToRecord();
  // Takes one frame at its presentation time while recording; the first media of either kind starts
  // the movie's timeline at time zero. Frames go through the writing queue.
  void appendVideoPixelBuffer(std::shared_ptr<const platform::media::RGBImage> pixelBuffer,
                              platform::media::MediaTime presentationTime);
  // Appended through the writing queue while recording (status 2); ignored otherwise. Audio is
  // placed on the timeline by the count of samples appended before it.
  void appendAudioSampleBuffer(std::shared_ptr<const platform::media::SampleBuffer> sampleBuffer);
  // Status 2 -> 3 -> 4 -> 5 (or 6). Does nothing after a failure; throws std::logic_error("Not
  // recording") in any other status.
  void finishRecording();

  // One sample buffer of camera audio (mu-law decoded to 16-bit linear PCM), presentation time
  // zero, sample duration 1/rate. None when it cannot be made.
  static std::shared_ptr<platform::media::SampleBuffer> cmSampleBufferFromAudioData(
      std::span<const uint8_t> audioData, platform::media::AudioStreamBasicDescription audioStreamBasicDescription);
  // Decodes min(inSize, input, output) bytes to 16-bit samples; outSize is the byte count written
  // (twice the input count), 0 for a count below 1.
  static void decode_muLaw(std::span<const uint8_t> input, int64_t inSize, std::span<int16_t> output, int64_t& outSize);
  static int16_t muLaw_Decode(uint8_t byte);
  static platform::media::MediaError cannotSetupInputError();

  int64_t status() const;
  uint64_t width() const { return width_; }
  uint64_t height() const { return height_; }
  const std::filesystem::path& url() const { return URL_; }
  // Media the writer's inputs could not take in time (three unready answers): dropped, not fatal.
  uint64_t droppedVideoFrameCount() const;
  // Whether the video input would take a frame now (after everything appended so far was handled).
  bool isReadyForMoreVideo() const;
  uint64_t droppedAudioBufferCount() const;

 private:
  void appendSampleBuffer(std::shared_ptr<const platform::media::SampleBuffer> sampleBuffer,
                          std::shared_ptr<const platform::media::RGBImage> pixelBuffer,
                          platform::media::MediaTime videoTime, platform::media::MediaType mediaType);
  void prepareOnWritingQueue();
  // Caller holds mutex_.
  void transitionToStatus(int64_t newStatus, std::optional<platform::media::MediaError> error);
  void teardownAssetWriterAndInputs();

  mutable std::mutex mutex_;
  int64_t status_ = kStatusIdle;
  std::weak_ptr<VideoRecorderDelegate> delegate_;
  std::shared_ptr<platform::DispatchQueue> delegateCallbackQueue_;
  std::filesystem::path URL_;
  uint64_t width_;
  uint64_t height_;
  platform::media::AudioStreamBasicDescription asbd_;

  // Used on the writing queue only.
  std::shared_ptr<platform::media::MovieWriter> assetWriter_;
  std::shared_ptr<platform::media::MovieWriterInput> audioInput_;
  std::shared_ptr<platform::media::MovieWriterInput> videoInput_;
  bool haveStartedSession_ = false;
  int64_t audioSamplesAppended_ = 0;
  uint64_t droppedVideoFrames_ = 0;
  uint64_t droppedAudioBuffers_ = 0;

  std::unique_ptr<platform::DispatchQueue> writingQueue_;
};
