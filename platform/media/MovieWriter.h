#pragma once
// The platform's movie writer: a QuickTime (or MPEG-4) file with at most one H.264 video input fed
// with RGB pictures and one audio input fed with linear PCM sample buffers, written as linear PCM or
// AAC. Encoding and writing run on the writer's own serial queue; inputs take media "in real time"
// and say when they cannot take more for the moment.
//
// The movie is written to a hidden partial file beside the requested one and moved into place only
// once it is complete, so the requested path never holds a half-written movie: a failed, cancelled
// or abandoned writer removes its partial file.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/media/AudioStreamBasicDescription.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/RGBImage.h"
#include "platform/media/SampleBuffer.h"

namespace platform {
class DispatchQueue;
}

namespace platform::media {

enum class MediaType { Video, Audio };
enum class MovieFileType { QuickTimeMovie, MPEG4 };
enum class MovieWriterStatus { Unknown, Writing, Completed, Failed, Cancelled };

struct VideoOutputSettings {
  int width = 0;
  int height = 0;
  // Bits per second; 0 lets the encoder pick by quality.
  int64_t averageBitRate = 0;
};

struct AudioOutputSettings {
  // kAudioFormatLinearPCM (16-bit signed, interleaved, little-endian) or kAudioFormatMPEG4AAC.
  uint32_t formatID = kAudioFormatLinearPCM;
  double sampleRate = 8000;
  uint32_t channels = 1;
  uint32_t bitDepth = 16;
  bool isFloat = false;
  bool isBigEndian = false;
  bool isNonInterleaved = false;
  int64_t bitRate = 0;
};

class MovieWriter;

class MovieWriterInput {
 public:
  MovieWriterInput(std::weak_ptr<MovieWriter> writer, MediaType type) : writer_(std::move(writer)), type_(type) {}
  MediaType mediaType() const { return type_; }
  void setExpectsMediaDataInRealTime(bool on) { realTime_ = on; }
  bool expectsMediaDataInRealTime() const { return realTime_; }
  // False while the writer is not writing, after markAsFinished, or while the input's backlog is full.
  bool isReadyForMoreMediaData() const;
  // Waits up to `timeout` for the input to become ready; answers isReadyForMoreMediaData().
  bool waitUntilReadyForMoreMediaData(std::chrono::milliseconds timeout) const;
  // Audio inputs: linear PCM (8-bit unsigned or 16-bit signed, interleaved) at the buffer's time.
  // False when the writer has failed or the input cannot take the buffer. Audio must not go back in
  // time: a buffer that starts before the end of the audio already taken fails the writer; a gap
  // is filled with silence.
  bool appendSampleBuffer(const SampleBuffer& buffer);
  // Video inputs (the pixel-buffer adaptor's role): one picture at a presentation time. A time that
  // does not move forward is dropped.
  bool appendPixelBuffer(std::shared_ptr<const RGBImage> picture, MediaTime time);
  void markAsFinished();
  bool isFinished() const { return finished_; }

 private:
  friend class MovieWriter;
  std::weak_ptr<MovieWriter> writer_;
  MediaType type_;
  bool realTime_ = false;
  std::atomic<bool> finished_{false};
  std::atomic<int> pending_{0};
  mutable std::mutex waitMu_;
  mutable std::condition_variable waitCv_;
  void taken();
};

class MovieWriter : public std::enable_shared_from_this<MovieWriter> {
 public:
  struct Key {
   private:
    Key() = default;
    friend class MovieWriter;
  };
  static constexpr int kMaxPendingVideoFrames = 8;
  static constexpr int kMaxPendingAudioBuffers = 64;
  // The longest silence put into a gap between audio buffers.
  static constexpr double kMaxAudioGapSeconds = 60;

  // None (with the error) when the path is empty or its folder does not exist.
  static std::shared_ptr<MovieWriter> create(const std::filesystem::path& url, MovieFileType type,
                                             MediaError* error = nullptr);
  MovieWriter(Key, std::filesystem::path url, MovieFileType type);
  // An unfinished movie is cancelled (its partial file removed). Do not drop the last reference
  // from inside a finish completion: the writer's queue cannot join itself.
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // Inputs are added before startWriting; none when the settings cannot be encoded.
  std::shared_ptr<MovieWriterInput> addVideoInput(const VideoOutputSettings& settings, MediaError* error = nullptr);
  std::shared_ptr<MovieWriterInput> addAudioInput(const AudioOutputSettings& settings, MediaError* error = nullptr);
  // Opens the encoders and the partial file; false (status Failed, error set) on failure.
  bool startWriting();
  // Media times are taken relative to this source time.
  void startSessionAtSourceTime(MediaTime time);
  // Flushes, completes and moves the movie into place; the completion runs on the writer's queue
  // with status() Completed or Failed.
  void finishWriting(std::function<void()> completion);
  // Stops writing and removes the partial file.
  void cancelWriting();

  // Holds every writer's encoding (tests: an encoder that cannot keep up with a live source).
  static void pauseEncodingForTesting(bool paused);

  MovieWriterStatus status() const { return status_.load(); }
  std::optional<MediaError> error() const;
  const std::filesystem::path& outputURL() const { return url_; }
  std::filesystem::path partialURL() const;

 private:
  friend class MovieWriterInput;
  struct Codec;
  bool appendVideo(MovieWriterInput& input, std::shared_ptr<const RGBImage> picture, MediaTime time);
  bool appendAudio(MovieWriterInput& input, const SampleBuffer& buffer);
  void fail(int averror, const char* what);
  void closeAndRemovePartial();

  std::filesystem::path url_;
  MovieFileType type_;
  std::atomic<MovieWriterStatus> status_{MovieWriterStatus::Unknown};
  mutable std::mutex mu_;
  std::optional<MediaError> error_;
  std::unique_ptr<Codec> codec_;
  std::shared_ptr<MovieWriterInput> videoInput_;
  std::shared_ptr<MovieWriterInput> audioInput_;
  std::unique_ptr<platform::DispatchQueue> queue_;
};

}  // namespace platform::media
