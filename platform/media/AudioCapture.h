#pragma once
// The platform's input audio queue: a microphone capture that fills a ring of fixed-size buffers
// and hands each filled buffer to its owner on the main run loop, then queues it again. Where the
// samples come from is pluggable: OpenAL Soft capture where a capture device exists, or, in
// tests, a generated tone or a file played on the run loop's clock (so the virtual clock drives it).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"

namespace platform::media {

// A source of 16-bit mono samples at a fixed rate.
class AudioCaptureSource {
 public:
  virtual ~AudioCaptureSource() = default;
  // False when the source cannot capture at that rate (no device, bad file).
  virtual bool start(uint32_t sampleRate) = 0;
  virtual void stop() = 0;
  // Samples ready to be read now.
  virtual size_t available() = 0;
  // Reads up to out.size() samples; returns the count.
  virtual size_t read(std::span<int16_t> out) = 0;
};

// OpenAL Soft capture of the default input device.
std::unique_ptr<AudioCaptureSource> makeOpenALCaptureSource();
// A sine tone (frequency in Hz, amplitude 0-1 of full scale) produced as the run loop's clock moves.
std::unique_ptr<AudioCaptureSource> makeToneSource(double frequency, double amplitude);
// 16-bit little-endian mono PCM from a file (a WAVE header, when present, is skipped), produced as
// the run loop's clock moves; silence after its end.
std::unique_ptr<AudioCaptureSource> makeFileSource(const std::string& path);

// Which source new queues use: OpenAL capture by default; tests install a generated one.
using CaptureSourceFactory = std::function<std::unique_ptr<AudioCaptureSource>()>;
void setCaptureSourceFactory(CaptureSourceFactory factory);
std::unique_ptr<AudioCaptureSource> makeCaptureSource();

class AudioInputQueue {
 public:
  enum class Encoding { LinearPCM16, MuLaw };
  // Talk-back's ring: 20 buffers of 1024 bytes. Other owners size their own ring per queue.
  static constexpr int kBufferCount = 20;
  static constexpr size_t kBufferBytes = 1024;
  struct Format {
    uint32_t sampleRate = 8000;
    Encoding encoding = Encoding::LinearPCM16;
    int bufferCount = kBufferCount;
    size_t bufferBytes = kBufferBytes;  // bytes per buffer; a 16-bit buffer holds half as many samples
  };
  // Input level of the last filled buffer, in decibels of full scale (kSilenceDb for silence).
  struct Level {
    float averageDb = kSilenceDb;  // root mean square
    float peakDb = kSilenceDb;
  };
  static constexpr float kSilenceDb = -160.0f;
  // One filled buffer (valid during the call).
  using Callback = std::function<void(std::span<const uint8_t>)>;

  AudioInputQueue(Format format, Callback callback);
  ~AudioInputQueue();
  AudioInputQueue(const AudioInputQueue&) = delete;
  AudioInputQueue& operator=(const AudioInputQueue&) = delete;

  // 0 on success; -1 when the source cannot start (no capture device).
  int start(std::unique_ptr<AudioCaptureSource> source);
  void stop();
  bool running() const { return source_ != nullptr; }
  const Format& format() const { return format_; }
  // Level metering costs a pass over every buffer, so it is off until an owner asks for it.
  void setLevelMetering(bool on) { metering_ = on; }
  bool levelMetering() const { return metering_; }
  Level currentLevel() const { return level_; }

 private:
  void pump();
  Format format_;
  Callback callback_;
  std::unique_ptr<AudioCaptureSource> source_;
  std::shared_ptr<Timer> timer_;
  std::vector<std::vector<uint8_t>> buffers_;
  size_t next_ = 0;
  bool metering_ = false;
  Level level_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform::media
