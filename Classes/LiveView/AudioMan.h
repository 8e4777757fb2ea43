#pragma once
// The player of a camera's live audio: each packet of linear PCM or G.711 mu-law bytes becomes one
// buffer queued on the one OpenAL source the player owns, and the source keeps playing while
// buffers are queued. One player serves the whole process (the slot `sharedAudioMan` beside the
// mute flag); the live pages reach it only through `playLiveAudio` and `stopLiveAudio`.
//
// Only 'lpcm' (8 or 16 bits) and 'ulaw' streams of one or two channels are played; any other
// stream is refused once, with one log line, and its packets are dropped by the same player. A
// buffer counts as queued only when OpenAL took it, and the sound waiting on the source is held
// to a short span (kMaxQueuedSeconds): after a stall the queue restarts from the newest packet
// instead of staying seconds behind the picture. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/media/AudioStreamBasicDescription.h"
#include "platform/media/OpenALOutput.h"

class AudioMan {
 public:
  static constexpr int kBufferCount = 32;
  // The most sound kept waiting on the source (or two packets' worth, for streams of long packets).
  static constexpr double kMaxQueuedSeconds = 0.3;

  // Opens the output (the default device, or what a test installed); none when no device opens.
  static std::shared_ptr<AudioMan> init();
  explicit AudioMan(std::shared_ptr<platform::media::OpenALOutput> output);
  ~AudioMan();
  AudioMan(const AudioMan&) = delete;
  AudioMan& operator=(const AudioMan&) = delete;

  // Makes the source and the buffers and takes the stream's format. False when the stream is
  // refused (then every later packet is dropped) or the source or buffers cannot be made.
  bool bindAudioDescription(const platform::media::AudioStreamBasicDescription& description);
  void fillAudio(std::span<const uint8_t> bytes);
  // Plays the source when buffers wait and it is not playing; takes back the played buffers.
  void update();
  int start() { return 0; }
  void pause();
  int stop();
  // Takes back every queued buffer (after `stop`).
  void clearAll();

  static int16_t muLaw_Decode(uint8_t byte);
  // One 16-bit sample per input byte; `out` is resized to the input's length.
  static void decode_muLaw(std::span<const uint8_t> in, std::vector<int16_t>& out);
  // The OpenAL buffer format for a channel count and a bit depth as played; 0 for any other.
  static int formatFor(uint32_t channels, uint32_t bits);

  // ---- the process-wide player, for the live pages ----
  // Plays one packet of the current page's camera: while muted the player (if any) is paused and
  // the packet dropped; otherwise the first packet creates the player, binds it to the packet's
  // description and queues the packet itself, and later packets are queued on it.
  static void playLiveAudio(std::span<const uint8_t> bytes,
                            const platform::media::AudioStreamBasicDescription& description);
  // Stops the player, takes back its queue when asked, and drops it; the next packet makes a new one.
  static void stopLiveAudio(bool clearQueue);

  // ---- state, for the pages' status and the tests ----
  int format() const { return m_format; }
  int channels() const { return m_channels; }
  int bitDepth() const { return m_bitDepth; }
  int sampleRate() const { return m_sampleRate; }
  uint32_t codec() const { return m_codec; }
  bool isActive() const { return m_active; }
  bool isBound() const { return bound_; }
  bool isRefused() const { return refused_; }
  // Buffers queued on the source now (0 to 32).
  int queuedBuffers() const { return m_availableBufferIndex; }
  // Seconds of sound queued and not yet played.
  double queuedSeconds();
  // Packets dropped: refused stream, failed loading or queueing, or flushed to catch up.
  uint64_t droppedPackets() const { return dropped_; }
  uint64_t flushes() const { return flushes_; }
  const std::array<uint32_t, kBufferCount>& bufferNames() const { return m_buffers; }
  platform::media::OpenALOutput& output() { return *m_output; }

 private:
  void reclaimProcessed();
  void flushQueue();
  void returnBuffer(uint32_t name);

  std::shared_ptr<platform::media::OpenALOutput> m_output;  // the device and its context
  uint32_t m_source = 0;
  std::array<uint32_t, kBufferCount> m_buffers{};
  // Buffers queued on the source; entries from here to 31 of m_buffers are the free ones.
  int m_availableBufferIndex = 0;
  int m_channels = 0;
  int m_bitDepth = 0;
  int m_sampleRate = 0;
  int m_format = 0;
  uint32_t m_codec = 0;
  bool m_active = true;
  bool bound_ = false;
  bool haveSource_ = false;
  bool haveBuffers_ = false;
  bool refused_ = false;
  // Frames held by each queued buffer, in queue order (the source plays and unqueues in order).
  std::vector<int> queuedFrames_;
  uint64_t dropped_ = 0;
  uint64_t flushes_ = 0;
};
