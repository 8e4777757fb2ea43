#pragma once
// Plays a stream of audio packets through an output audio queue of ten buffers filled packet by
// packet. A buffer is filled again only after the queue has played it (the free list is fed by
// the played callback), a packet that does not fit the current buffer starts the next one, and the
// buffer size follows the stream's bit rate in kbit/s (capped). Stopping lets the queued sound
// play out on the owner's loop; releasing disposes of the queue at once. Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>

#include "platform/media/AudioOutputQueue.h"
#include "platform/media/AudioStreamBasicDescription.h"

class AudioQueue;

// Told when a buffer has been played and when the queue has stopped.
class AudioQueueDelegate {
 public:
  virtual ~AudioQueueDelegate() = default;
  virtual void audioQueueIsDoneWithBuffer(AudioQueue& /*queue*/, const platform::media::AudioOutputQueue::Buffer&) {}
  virtual void audioQueueStopped(AudioQueue& /*queue*/) {}
};

class AudioQueue : public std::enable_shared_from_this<AudioQueue> {
 public:
  static constexpr int kBufferCount = 10;
  static constexpr int64_t kMinBufferBytes = 2048;
  // Bit rates above this (kbit/s) size their buffers as this one: 128 KiB.
  static constexpr int64_t kMaxBitRateKbps = 512;
  enum Codec : int32_t { kCodecLinearPCM = 1, kCodecMuLaw = 2 };

  // None when the queue cannot be made (no sink, a format it cannot play).
  static std::shared_ptr<AudioQueue> initQueueWithCodec(int32_t codec, double sampleRate, int32_t framesPerPacket,
                                                        int32_t channelsPerFrame, int32_t bitsPerChannel,
                                                        int64_t bitRateKbps);
  // Bytes per buffer for a bit rate in kbit/s.
  static int64_t bufferSizeForBitRate(int64_t bitRateKbps);
  ~AudioQueue();
  AudioQueue(const AudioQueue&) = delete;
  AudioQueue& operator=(const AudioQueue&) = delete;

  // False when the packet was dropped: larger than a buffer, or every buffer waits to be played.
  bool handleAudioPacketData(std::span<const uint8_t> bytes);
  // 10 when the buffer being filled holds data, else 0.
  int GetReadyBufferCount() const;
  int32_t setMagicCookie(std::span<const uint8_t> cookie);
  int64_t getBufferSize() const { return _bufferSize; }
  int32_t start();
  int32_t pause();
  int32_t stop();

  bool _playing() const { return playing_; }
  void set_playing(bool playing) { playing_ = playing; }
  void setDelegate(std::weak_ptr<AudioQueueDelegate> delegate) { delegate_ = std::move(delegate); }
  const platform::media::AudioStreamBasicDescription& description() const { return _asbd; }
  // Buffers free to be filled (not enqueued, not being filled).
  size_t freeBufferCount() const { return free_.size(); }
  uint64_t droppedPackets() const { return dropped_; }

 private:
  AudioQueue() = default;
  bool initAudioQueue();
  bool takeFreeBuffer();
  void enqueueCurrent();

  std::weak_ptr<AudioQueueDelegate> delegate_;
  bool playing_ = false;
  std::unique_ptr<platform::media::AudioOutputQueue> _audioQueue;
  platform::media::AudioOutputQueue::Buffer* current_ = nullptr;  // being filled
  std::deque<platform::media::AudioOutputQueue::Buffer*> free_;
  int64_t _bufferSize = kMinBufferBytes;
  platform::media::AudioStreamBasicDescription _asbd;
  uint64_t dropped_ = 0;
};
