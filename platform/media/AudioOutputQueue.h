#pragma once
// The platform's output audio queue: the owner allocates buffers, fills them and enqueues them;
// the queue hands their bytes to a sink in order and gives each buffer back through the output
// callback once the sink has taken all of it. Where the sound goes is pluggable: OpenAL Soft
// streaming by default, or, in tests, a sink that consumes at the stream's rate on the run loop's
// clock (so the virtual clock drives it) and shows the test every byte it played.
// Everything runs on the main run loop; the queue is driven by a timer of its own while it runs.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/media/AudioStreamBasicDescription.h"

namespace platform::media {

// Where an output queue's bytes go, in the queue's own format.
class AudioOutputSink {
 public:
  virtual ~AudioOutputSink() = default;
  // False when the sink cannot play the format.
  virtual bool start(const AudioStreamBasicDescription& format) = 0;
  // Pausing keeps what the sink holds; stopping drops it.
  virtual void pause() {}
  virtual void resume() {}
  virtual void stop() = 0;
  // Bytes the sink takes now (whole frames).
  virtual size_t writable() = 0;
  virtual void write(std::span<const uint8_t> bytes) = 0;
  // True while bytes taken earlier are still to be heard.
  virtual bool draining() { return false; }
};

// OpenAL Soft streaming on the default output device (none when no device opens).
std::unique_ptr<AudioOutputSink> makeOpenALStreamingSink();
// Consumes `speed` × the format's byte rate on the run loop's clock, handing each taken block to
// `played`, which may be empty.
std::unique_ptr<AudioOutputSink> makeClockedSink(std::function<void(std::span<const uint8_t>)> played,
                                                 double speed = 1.0);

using OutputSinkFactory = std::function<std::unique_ptr<AudioOutputSink>()>;
void setOutputSinkFactory(OutputSinkFactory factory);
std::unique_ptr<AudioOutputSink> makeOutputSink();

// Status codes of the queue's operations.
enum AudioQueueStatus : int32_t {
  kAudioQueueNoErr = 0,
  kAudioQueueErrInvalidBuffer = -66687,  // not a buffer of this queue, or already enqueued
  kAudioQueueErrBufferEmpty = -66686,    // enqueued with no bytes
  kAudioQueueErrDisposed = -66684,       // the sink is gone
};

class AudioOutputQueue {
 public:
  struct Buffer {
    std::vector<uint8_t> audioData;  // capacity: audioData.size() bytes
    uint32_t audioDataByteSize = 0;  // bytes filled
    uint32_t packetDescriptionCount = 0;
    bool enqueued = false;
  };
  // A buffer the sink has taken whole: the owner may fill it again.
  using OutputCallback = std::function<void(Buffer&)>;
  // The queue started (true) or stopped (false).
  using RunningCallback = std::function<void(bool running)>;

  // None when the sink is missing or cannot play the format (only linear PCM of 8 or 16 bits and
  // mu-law, one or two channels).
  static std::unique_ptr<AudioOutputQueue> create(const AudioStreamBasicDescription& format, OutputCallback output,
                                                  RunningCallback running, std::unique_ptr<AudioOutputSink> sink);
  ~AudioOutputQueue();
  AudioOutputQueue(const AudioOutputQueue&) = delete;
  AudioOutputQueue& operator=(const AudioOutputQueue&) = delete;

  Buffer* allocateBuffer(uint32_t capacity);
  int32_t enqueueBuffer(Buffer* buffer);
  int32_t start();
  int32_t pause();
  // Immediate: drops what is enqueued and stops now. Otherwise the queue stops once everything
  // enqueued has played.
  int32_t stop(bool immediate);
  bool isRunning() const { return running_; }
  size_t enqueuedCount() const { return queue_.size(); }
  const std::vector<uint8_t>& magicCookie() const { return cookie_; }
  void setMagicCookie(std::span<const uint8_t> cookie) { cookie_.assign(cookie.begin(), cookie.end()); }

 private:
  AudioOutputQueue() = default;
  void pump();
  void finishStop();

  AudioStreamBasicDescription format_;
  OutputCallback output_;
  RunningCallback runningChanged_;
  std::unique_ptr<AudioOutputSink> sink_;
  std::list<std::unique_ptr<Buffer>> buffers_;
  std::list<Buffer*> queue_;
  size_t headOffset_ = 0;  // bytes of the first enqueued buffer already taken
  bool running_ = false;
  bool paused_ = false;
  bool stopping_ = false;
  std::vector<uint8_t> cookie_;
  std::shared_ptr<Timer> timer_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform::media
