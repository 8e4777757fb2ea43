/*
 * Plays buffers that the owner fills and enqueues, and returns each through the output callback
 * once its bytes are handed to a sink. A timer calls pump(), which feeds the sink as much as
 * writable() allows and remembers in headOffset_ how far the front buffer has got. One sink
 * streams through OpenAL, the other imitates a speaker on the run loop's clock. Output callbacks
 * may enqueue again, stop or destroy the queue, so buffer state is settled before they run and
 * alive_ is checked through a weak pointer. The mutex guards the sink factory, not the queue.
 */
#include "platform/media/AudioOutputQueue.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/media/MuLaw.h"
#include "platform/media/OpenALOutput.h"

namespace platform::media {

namespace {

// How often a running queue hands bytes to its sink.
constexpr double kPumpSeconds = 0.01;

double queueClockSeconds() {
  return std::chrono::duration<double>(RunLoop::main().now().time_since_epoch()).count();
}

uint32_t bytesPerFrame(const AudioStreamBasicDescription& f) {
  if (f.mFormatID == kAudioFormatULaw) return f.mChannelsPerFrame;
  return f.mBitsPerChannel / 8 * f.mChannelsPerFrame;
}

bool playable(const AudioStreamBasicDescription& f) {
  if (f.mSampleRate <= 0 || f.mSampleRate > 384000 || f.mChannelsPerFrame < 1 || f.mChannelsPerFrame > 2) return false;
  if (f.mFormatID == kAudioFormatULaw) return true;
  // Matches what the OpenAL sink can take: its alFormat_ is chosen among 8-bit and 16-bit, mono
  // and stereo.
  return f.mFormatID == kAudioFormatLinearPCM && (f.mBitsPerChannel == 8 || f.mBitsPerChannel == 16) &&
         (f.mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsBigEndian)) == 0;
}

// A speaker that plays `speed` × the stream's rate with a short device buffer: it takes bytes only
// while less than its buffer's worth is waiting to be heard.
class ClockedSink : public AudioOutputSink {
 public:
  ClockedSink(std::function<void(std::span<const uint8_t>)> played, double speed)
      : played_(std::move(played)), speed_(speed > 0 ? speed : 1.0) {}
  bool start(const AudioStreamBasicDescription& format) override {
    frameBytes_ = bytesPerFrame(format);
    bytesPerSecond_ = format.mSampleRate * frameBytes_ * speed_;
    heardUntil_ = queueClockSeconds();
    return frameBytes_ > 0 && bytesPerSecond_ > 0;
  }
  void pause() override { pausedAt_ = queueClockSeconds(); }
  void resume() override {
    // Nothing was heard during the pause, so the end of the sound moves later by its length.
    if (pausedAt_ > 0) heardUntil_ += queueClockSeconds() - pausedAt_;
    pausedAt_ = 0;
  }
  void stop() override { heardUntil_ = queueClockSeconds(); }
  size_t writable() override {
    if (bytesPerSecond_ <= 0 || pausedAt_ > 0) return 0;
    const double now = queueClockSeconds();
    const double waiting = std::max(0.0, heardUntil_ - now);
    // Room is what the 0.04 s buffer lacks: at 8000 Hz, 16-bit mono, speed 1, an empty one takes
    // 640 bytes and one with 0.02 s waiting takes 320.
    const double room = (kDeviceBufferSeconds - waiting) * bytesPerSecond_;
    if (room < frameBytes_) return 0;
    return static_cast<size_t>(room) / frameBytes_ * frameBytes_;
  }
  void write(std::span<const uint8_t> bytes) override {
    // After a gap heardUntil_ lies in the past, and the new bytes start from now instead.
    heardUntil_ = std::max(heardUntil_, queueClockSeconds()) + static_cast<double>(bytes.size()) / bytesPerSecond_;
    if (played_) played_(bytes);
  }
  bool draining() override { return heardUntil_ > queueClockSeconds(); }

 private:
  static constexpr double kDeviceBufferSeconds = 0.04;
  std::function<void(std::span<const uint8_t>)> played_;
  double speed_;
  double bytesPerSecond_ = 0;
  uint32_t frameBytes_ = 0;
  double heardUntil_ = 0;
  double pausedAt_ = 0;
};

// Streams through a few small OpenAL buffers on one source; mu-law is expanded to 16-bit first.
class OpenALStreamingSink : public AudioOutputSink {
 public:
  explicit OpenALStreamingSink(std::shared_ptr<OpenALOutput> out) : out_(std::move(out)) {}
  ~OpenALStreamingSink() override { release(); }
  bool start(const AudioStreamBasicDescription& format) override {
    // Frees the names of an earlier start; haveSource_ and haveBuffers_ mark how far this one got,
    // so release() works after a partial failure too.
    release();
    if (!out_ || !out_->genSource(source_)) return false;
    haveSource_ = true;
    if (!out_->genBuffers(names_)) return false;
    haveBuffers_ = true;
    free_.assign(names_.begin(), names_.end());
    mu_ = format.mFormatID == kAudioFormatULaw;
    rate_ = static_cast<int>(format.mSampleRate);
    const bool stereo = format.mChannelsPerFrame == 2;
    const bool eight = !mu_ && format.mBitsPerChannel == 8;
    // Mu-law counts as 16-bit here because write() expands it.
    alFormat_ = stereo ? (eight ? kALFormatStereo8 : kALFormatStereo16) : (eight ? kALFormatMono8 : kALFormatMono16);
    // Bytes as the queue delivers them, before expansion: at 8000 Hz a chunk is 320 frames, 320
    // bytes of mono mu-law or 640 of 16-bit mono.
    frameBytes_ = bytesPerFrame(format);
    // Each buffer holds about 40 ms.
    chunkBytes_ = std::max<size_t>(frameBytes_, static_cast<size_t>(format.mSampleRate / 25) * frameBytes_);
    return true;
  }
  void pause() override {
    if (haveSource_) out_->pause(source_);
  }
  void resume() override {
    if (haveSource_ && out_->buffersQueued(source_) > 0) out_->play(source_);
  }
  void stop() override {
    if (!haveSource_) return;
    out_->stop(source_);
    // Stopping marks the queued buffers as processed, so they can be taken back at once.
    reclaim();
  }
  size_t writable() override {
    if (!haveBuffers_) return 0;
    reclaim();
    return free_.empty() ? 0 : chunkBytes_;
  }
  void write(std::span<const uint8_t> bytes) override {
    if (free_.empty() || bytes.empty()) return;
    std::span<const uint8_t> data = bytes;
    std::vector<int16_t> pcm;
    if (mu_) {
      pcm.resize(bytes.size());
      muLawDecode(bytes, pcm);
      data = {reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size() * 2};
    }
    const uint32_t name = free_.back();
    if (!out_->bufferData(name, alFormat_, data, rate_) || !out_->queueBuffer(source_, name)) return;
    // The name leaves the free list once it is really queued; after a failure above it stays
    // available.
    free_.pop_back();
    // Starts the first playback and also restarts a source that stopped because it ran out of
    // buffers.
    if (out_->sourceState(source_) != kALPlaying) out_->play(source_);
  }
  bool draining() override { return haveSource_ && free_.size() < names_.size(); }

 private:
  void reclaim() {
    for (int n = out_->buffersProcessed(source_); n > 0; --n) {
      uint32_t name = 0;
      if (!out_->unqueueBuffer(source_, name)) break;
      free_.push_back(name);
    }
  }
  void release() {
    if (!out_) return;
    if (haveSource_) {
      out_->stop(source_);
      // OpenAL refuses to delete a buffer that a source still holds, so they are detached before
      // deletion.
      out_->detachBuffers(source_);
    }
    if (haveBuffers_)
      for (uint32_t n : names_) out_->deleteBuffer(n);
    if (haveSource_) out_->deleteSource(source_);
    haveSource_ = haveBuffers_ = false;
    free_.clear();
  }
  std::shared_ptr<OpenALOutput> out_;
  uint32_t source_ = 0;
  std::array<uint32_t, 4> names_{};
  std::vector<uint32_t> free_;
  bool haveSource_ = false, haveBuffers_ = false, mu_ = false;
  int rate_ = 0, alFormat_ = 0;
  uint32_t frameBytes_ = 0;
  size_t chunkBytes_ = 0;
};

std::mutex g_sinkMu;
OutputSinkFactory g_sinkFactory;

}  // namespace

std::unique_ptr<AudioOutputSink> makeOpenALStreamingSink() {
  auto out = std::make_shared<OpenALOutput>(OpenALOutput::Kind::DefaultDevice);
  if (!out->isOpen()) return nullptr;
  return std::make_unique<OpenALStreamingSink>(std::move(out));
}

std::unique_ptr<AudioOutputSink> makeClockedSink(std::function<void(std::span<const uint8_t>)> played, double speed) {
  return std::make_unique<ClockedSink>(std::move(played), speed);
}

void setOutputSinkFactory(OutputSinkFactory factory) {
  std::lock_guard lock(g_sinkMu);
  g_sinkFactory = std::move(factory);
}

std::unique_ptr<AudioOutputSink> makeOutputSink() {
  std::lock_guard lock(g_sinkMu);
  return g_sinkFactory ? g_sinkFactory() : makeOpenALStreamingSink();
}

std::unique_ptr<AudioOutputQueue> AudioOutputQueue::create(const AudioStreamBasicDescription& format,
                                                           OutputCallback output, RunningCallback running,
                                                           std::unique_ptr<AudioOutputSink> sink) {
  // The sink is started last in this test, so an unplayable format leaves it unstarted.
  if (!sink || !playable(format) || !sink->start(format)) return nullptr;
  std::unique_ptr<AudioOutputQueue> q(new AudioOutputQueue());
  q->format_ = format;
  q->output_ = std::move(output);
  q->runningChanged_ = std::move(running);
  q->sink_ = std::move(sink);
  return q;
}

AudioOutputQueue::~AudioOutputQueue() {
  // Disposed at once: nothing more is played and no callback runs.
  if (timer_) timer_->invalidate();
  if (sink_) sink_->stop();
}

AudioOutputQueue::Buffer* AudioOutputQueue::allocateBuffer(uint32_t capacity) {
  // Held by pointer, so the address given out stays valid while buffers_ grows and until the queue
  // is destroyed.
  auto b = std::make_unique<Buffer>();
  b->audioData.assign(capacity, 0);
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

int32_t AudioOutputQueue::enqueueBuffer(Buffer* buffer) {
  const bool ours =
      std::any_of(buffers_.begin(), buffers_.end(), [buffer](const auto& b) { return b.get() == buffer; });
  if (!ours || buffer->enqueued || buffer->audioDataByteSize > buffer->audioData.size())
    return kAudioQueueErrInvalidBuffer;
  if (buffer->audioDataByteSize == 0) return kAudioQueueErrBufferEmpty;
  buffer->enqueued = true;
  queue_.push_back(buffer);
  return kAudioQueueNoErr;
}

int32_t AudioOutputQueue::start() {
  if (!sink_) return kAudioQueueErrDisposed;
  // A start during a stop(false) gets past this test and cancels the stop, without a second
  // running callback.
  if (running_ && !paused_ && !stopping_) return kAudioQueueNoErr;
  if (paused_) sink_->resume();
  paused_ = false;
  stopping_ = false;
  if (!running_) {
    running_ = true;
    if (runningChanged_) runningChanged_(true);
  }
  if (!timer_ || !timer_->isValid())
    timer_ = Timer::scheduled(
        kPumpSeconds, true, [this](Timer&) { pump(); }, alive_);
  // Feeds the sink now instead of after the first 10 ms tick.
  pump();
  return kAudioQueueNoErr;
}

int32_t AudioOutputQueue::pause() {
  if (!running_ || paused_) return kAudioQueueNoErr;
  // The timer keeps running; pump() returns at once while this is set, and queue_ and headOffset_
  // keep the place.
  paused_ = true;
  sink_->pause();
  return kAudioQueueNoErr;
}

int32_t AudioOutputQueue::stop(bool immediate) {
  if (!running_) return kAudioQueueNoErr;
  if (!immediate) {
    // Plays out what is enqueued, then stops (from the pump).
    if (paused_) sink_->resume();
    paused_ = false;
    stopping_ = true;
    pump();
    return kAudioQueueNoErr;
  }
  std::weak_ptr<int> alive = alive_;
  // The queue is emptied before the callbacks run, so buffers that the owner enqueues again from
  // one land in a fresh queue_ and wait for the next start.
  auto flushed = std::move(queue_);
  queue_.clear();
  headOffset_ = 0;
  for (Buffer* b : flushed) b->enqueued = false;
  finishStop();
  // Flushed buffers go back to their owner as the played ones do, so none is lost to it.
  for (Buffer* b : flushed) {
    // Checked before each buffer, since buffers belong to the queue and go with it when a callback
    // destroys it.
    if (alive.expired()) break;
    if (output_) output_(*b);
  }
  return kAudioQueueNoErr;
}

void AudioOutputQueue::finishStop() {
  if (timer_) timer_->invalidate();
  timer_.reset();
  sink_->stop();
  // A later start begins from a fresh sink state.
  sink_->start(format_);
  running_ = paused_ = stopping_ = false;
  // Comes last, with the flags already cleared, so the owner may start or destroy the queue from
  // here.
  if (runningChanged_) runningChanged_(false);
}

void AudioOutputQueue::pump() {
  if (!running_ || paused_) return;
  std::weak_ptr<int> alive = alive_;
  while (!queue_.empty()) {
    Buffer* b = queue_.front();
    const size_t can = sink_->writable();
    if (can == 0) break;
    // A buffer may need several ticks: with 1024 bytes and room for 640, the first write leaves
    // headOffset_ at 640 and a later one sends the other 384.
    const size_t n = std::min<size_t>(b->audioDataByteSize - headOffset_, can);
    sink_->write({b->audioData.data() + headOffset_, n});
    headOffset_ += n;
    if (headOffset_ < b->audioDataByteSize) continue;
    // Taken off and marked free before the callback, which may then refill and enqueue the same
    // buffer.
    queue_.pop_front();
    headOffset_ = 0;
    b->enqueued = false;
    if (output_) output_(*b);
    if (alive.expired()) return;  // the owner disposed of the queue in its callback
  }
  if (stopping_ && queue_.empty() && !sink_->draining()) finishStop();
}

}  // namespace platform::media
