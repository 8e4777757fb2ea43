/*
 * Captures 16-bit mono sound and delivers it in buffers of a fixed size. AudioInputQueue owns a
 * source and a repeating timer; each tick runs pump(), which reads while the source holds a whole
 * buffer's worth, measures the level if asked, encodes into the next ring slot and calls the
 * owner. Sources are polled through available() and read(): one wraps an OpenAL device, the others
 * work out from the run loop's clock how many samples are due. start() stops a running queue
 * first, so it can be called again without a stop().
 */
#include "platform/media/AudioCapture.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/media/G711.h"

namespace platform::media {

namespace {

double clockSeconds() {
  return std::chrono::duration<double>(RunLoop::main().now().time_since_epoch()).count();
}

// Produces samples as the run loop's clock advances from the start.
class ClockedSource : public AudioCaptureSource {
 public:
  bool start(uint32_t sampleRate) override {
    rate_ = sampleRate;
    start_ = clockSeconds();
    produced_ = 0;
    return rate_ > 0 && ready();
  }
  void stop() override { rate_ = 0; }
  size_t available() override {
    if (rate_ == 0) return 0;
    // Samples due since the start, less those already read: 0.5 s at 8000 Hz makes 4000 due, and
    // with 3000 produced 1000 are available. Counting from the start instead of from the last read
    // keeps rounding from adding up.
    const auto due = static_cast<uint64_t>((clockSeconds() - start_) * rate_);
    return due > produced_ ? static_cast<size_t>(due - produced_) : 0;
  }
  size_t read(std::span<int16_t> out) override {
    const size_t n = std::min(out.size(), available());
    for (size_t i = 0; i < n; ++i) out[i] = sample(produced_++);
    return n;
  }

 protected:
  virtual bool ready() const { return true; }
  virtual int16_t sample(uint64_t index) = 0;
  uint32_t rate_ = 0;

 private:
  double start_ = 0;
  uint64_t produced_ = 0;
};

class ToneSource : public ClockedSource {
 public:
  ToneSource(double frequency, double amplitude) : frequency_(frequency), amplitude_(std::clamp(amplitude, 0.0, 1.0)) {}

 private:
  int16_t sample(uint64_t i) override {
    const double t = static_cast<double>(i) / rate_;
    // The clamped amplitude keeps the product within 32767, so the cast can't overflow. A 1000 Hz
    // tone at 8000 Hz peaks at sample 2, where t is 0.00025 and the sine is 1.
    return static_cast<int16_t>(std::lround(32767.0 * amplitude_ * std::sin(2 * std::numbers::pi * frequency_ * t)));
  }
  double frequency_, amplitude_;
};

class FileSource : public ClockedSource {
 public:
  explicit FileSource(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    if (bytes.size() >= 44 && std::string(bytes.data(), 4) == "RIFF") at = 44;
    // Joins byte pairs low byte first; an odd byte at the end is dropped.
    for (; at + 1 < bytes.size(); at += 2)
      samples_.push_back(
          static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8)));
    // A file that couldn't be opened leaves the stream failed, which makes ready() and so start()
    // return false.
    ok_ = in.good() || in.eof();
  }

 private:
  bool ready() const override { return ok_ && !samples_.empty(); }
  int16_t sample(uint64_t i) override { return i < samples_.size() ? samples_[i] : 0; }
  std::vector<int16_t> samples_;
  bool ok_ = false;
};

class OpenALCaptureSource : public AudioCaptureSource {
 public:
  ~OpenALCaptureSource() override { stop(); }
  bool start(uint32_t sampleRate) override {
    stop();
    // Half a second of room: the queue drains it every few tens of milliseconds.
    device_ = alcCaptureOpenDevice(nullptr, sampleRate, AL_FORMAT_MONO16, static_cast<ALCsizei>(sampleRate / 2));
    if (!device_) return false;
    alcCaptureStart(device_);
    return alcGetError(device_) == ALC_NO_ERROR;
  }
  void stop() override {
    if (!device_) return;
    alcCaptureStop(device_);
    alcCaptureCloseDevice(device_);
    device_ = nullptr;
  }
  size_t available() override {
    if (!device_) return 0;
    ALCint n = 0;
    alcGetIntegerv(device_, ALC_CAPTURE_SAMPLES, 1, &n);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  size_t read(std::span<int16_t> out) override {
    const size_t n = std::min(out.size(), available());
    if (n > 0) alcCaptureSamples(device_, out.data(), static_cast<ALCsizei>(n));
    return n;
  }

 private:
  ALCdevice* device_ = nullptr;
};

std::mutex g_factoryMu;
CaptureSourceFactory g_factory;

float decibels(double fraction) {
  if (fraction <= 0) return AudioInputQueue::kSilenceDb;
  return std::max(AudioInputQueue::kSilenceDb, static_cast<float>(20.0 * std::log10(fraction)));
}

AudioInputQueue::Level measure(std::span<const int16_t> pcm) {
  if (pcm.empty()) return {};
  double sumSquares = 0;
  int peak = 0;
  for (int16_t s : pcm) {
    sumSquares += static_cast<double>(s) * s;
    // Widened to int first, because 32768, the magnitude of the lowest sample, doesn't fit in 16
    // bits.
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  // Dividing by 32768 makes full scale 0 dB; a constant 16384 gives a fraction of 0.5, about -6 dB
  // for both levels.
  return {decibels(std::sqrt(sumSquares / static_cast<double>(pcm.size())) / 32768.0), decibels(peak / 32768.0)};
}

}  // namespace

std::unique_ptr<AudioCaptureSource> makeOpenALCaptureSource() {
  return std::make_unique<OpenALCaptureSource>();
}
std::unique_ptr<AudioCaptureSource> makeToneSource(double frequency, double amplitude) {
  return std::make_unique<ToneSource>(frequency, amplitude);
}
std::unique_ptr<AudioCaptureSource> makeFileSource(const std::string& path) {
  return std::make_unique<FileSource>(path);
}

void setCaptureSourceFactory(CaptureSourceFactory factory) {
  std::lock_guard lock(g_factoryMu);
  g_factory = std::move(factory);
}

std::unique_ptr<AudioCaptureSource> makeCaptureSource() {
  std::lock_guard lock(g_factoryMu);
  // The factory runs under the lock, so it must not call back into setCaptureSourceFactory() or
  // makeCaptureSource().
  return g_factory ? g_factory() : makeOpenALCaptureSource();
}

AudioInputQueue::AudioInputQueue(Format format, Callback callback) : format_(format), callback_(std::move(callback)) {}

AudioInputQueue::~AudioInputQueue() {
  stop();
}

int AudioInputQueue::start(std::unique_ptr<AudioCaptureSource> source) {
  stop();
  if (!source || !source->start(format_.sampleRate)) return -1;
  source_ = std::move(source);
  const size_t bytesPerSample = format_.encoding == Encoding::MuLaw ? 1 : 2;
  // Rounds down to whole samples but keeps at least one: 1025 bytes of 16-bit sound become 1024.
  // At 8000 Hz that is 512 samples, or 0.064 s, and the timer fires every 0.032 s.
  const size_t bytes = std::max(format_.bufferBytes / bytesPerSample, size_t{1}) * bytesPerSample;
  buffers_.assign(static_cast<size_t>(std::max(format_.bufferCount, 1)), std::vector<uint8_t>(bytes));
  next_ = 0;
  level_ = {};
  const double bufferSeconds = static_cast<double>(bytes / bytesPerSample) / format_.sampleRate;
  // Looked at twice per buffer's worth of sound, so a full buffer waits at most half its length.
  timer_ = Timer::scheduled(
      bufferSeconds / 2, true, [this](Timer&) { pump(); }, alive_);
  return 0;
}

void AudioInputQueue::stop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  if (source_) source_->stop();
  source_.reset();
  buffers_.clear();
}

void AudioInputQueue::pump() {
  const bool mu = format_.encoding == Encoding::MuLaw;
  if (buffers_.empty()) return;
  const size_t samplesPerBuffer = mu ? buffers_[0].size() : buffers_[0].size() / 2;
  std::vector<int16_t> pcm(samplesPerBuffer);
  // The owner may stop the queue from inside the callback.
  auto alive = std::weak_ptr<int>(alive_);
  // source_ is tested on each pass because a callback that calls stop() clears it. Less than a
  // full buffer stays in the source until a later tick.
  while (source_ && source_->available() >= samplesPerBuffer) {
    source_->read(pcm);
    if (metering_) level_ = measure(pcm);
    auto& buf = buffers_[next_];
    next_ = (next_ + 1) % buffers_.size();
    if (mu) {
      muLawEncode(pcm, buf);
    } else {
      for (size_t i = 0; i < pcm.size(); ++i) {
        buf[2 * i] = static_cast<uint8_t>(pcm[i] & 0xFF);
        buf[2 * i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(pcm[i]) >> 8) & 0xFF);
      }
    }
    // The copy also outlives buffers_, which a stop() inside the callback clears.
    std::vector<uint8_t> delivered = buf;  // the ring buffer is queued again at once
    callback_(delivered);
    // If the callback destroyed the queue, no member may be touched any more, not even by the loop
    // condition.
    if (alive.expired()) return;
  }
}

}  // namespace platform::media
