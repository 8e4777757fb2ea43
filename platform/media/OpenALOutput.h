#pragma once
// One OpenAL output: a device with its context, and the source and buffer calls the live audio
// player makes on it. Production opens the default output device; tests open OpenAL Soft's
// loopback device, which needs no sound card: the test pulls the mixed samples itself with
// `render`, so what the player would have sent to a speaker can be checked sample by sample.
// Every call reads and clears the OpenAL error state and reports it as false (or 0): callers count
// a buffer as queued only when the queueing succeeded. Main thread only; the context is made
// current before each call, so several outputs can live side by side.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform::media {

// OpenAL buffer formats and source states, as OpenAL numbers them.
inline constexpr int kALFormatMono8 = 0x1100;
inline constexpr int kALFormatMono16 = 0x1101;
inline constexpr int kALFormatStereo8 = 0x1102;
inline constexpr int kALFormatStereo16 = 0x1103;
inline constexpr int kALInitial = 0x1011;
inline constexpr int kALPlaying = 0x1012;
inline constexpr int kALPaused = 0x1013;
inline constexpr int kALStopped = 0x1014;

class OpenALOutput {
 public:
  enum class Kind {
    DefaultDevice,  // the system's default output
    Loopback,       // OpenAL Soft's loopback device: mono 16-bit at the given rate, rendered on demand
  };
  explicit OpenALOutput(Kind kind, int loopbackRate = 8000);
  virtual ~OpenALOutput();
  OpenALOutput(const OpenALOutput&) = delete;
  OpenALOutput& operator=(const OpenALOutput&) = delete;

  // False when no device could be opened or no context made.
  bool isOpen() const { return context_ != nullptr; }
  Kind kind() const { return kind_; }

  virtual bool genSource(uint32_t& source);
  virtual bool genBuffers(std::span<uint32_t> names);
  virtual bool bufferData(uint32_t buffer, int format, std::span<const uint8_t> data, int sampleRate);
  virtual bool queueBuffer(uint32_t source, uint32_t buffer);
  virtual bool unqueueBuffer(uint32_t source, uint32_t& buffer);
  virtual int sourceState(uint32_t source);
  virtual int buffersQueued(uint32_t source);
  virtual int buffersProcessed(uint32_t source);
  // Frames of the current buffer already played.
  virtual int sampleOffset(uint32_t source);
  virtual bool play(uint32_t source);
  virtual bool pause(uint32_t source);
  virtual bool stop(uint32_t source);
  // Detaches every buffer from the source (its buffer set to none).
  virtual bool detachBuffers(uint32_t source);
  virtual bool deleteBuffer(uint32_t buffer);
  virtual bool deleteSource(uint32_t source);
  // True while the name is a live buffer of this context (to check nothing leaked).
  bool isBuffer(uint32_t buffer);

  // Loopback only: mixes the next frames of the output into `out` (mono 16-bit). False otherwise.
  bool render(std::span<int16_t> out);

 private:
  void makeCurrent();
  bool ok();

  Kind kind_;
  void* device_ = nullptr;         // ALCdevice (kept opaque so callers need no OpenAL headers)
  void* context_ = nullptr;        // ALCcontext
  void* renderSamples_ = nullptr;  // alcRenderSamplesSOFT of the loopback device
};

// How new live-audio players get their output: the default device unless a test installs a
// factory (a loopback output). The factory may answer none: no output device.
using OpenALOutputFactory = std::function<std::shared_ptr<OpenALOutput>()>;
void setOpenALOutputFactory(OpenALOutputFactory factory);
std::shared_ptr<OpenALOutput> makeOpenALOutput();

}  // namespace platform::media
