#include "AudioQueue.h"

#include <algorithm>
#include <cstring>

namespace media = platform::media;

int64_t AudioQueue::bufferSizeForBitRate(int64_t bitRateKbps) {
  if (bitRateKbps >= -7 && bitRateKbps <= 7) return kMinBufferBytes;
  // Negative rates are not rates; huge ones would make buffers of megabytes.
  const int64_t kbps = std::clamp<int64_t>(bitRateKbps, 0, kMaxBitRateKbps);
  return std::max(kMinBufferBytes, kbps / 8 * 2048);
}

std::shared_ptr<AudioQueue> AudioQueue::initQueueWithCodec(int32_t codec, double sampleRate, int32_t framesPerPacket,
                                                           int32_t channelsPerFrame, int32_t bitsPerChannel,
                                                           int64_t bitRateKbps) {
  if (sampleRate <= 0 || framesPerPacket < 0 || channelsPerFrame <= 0 || bitsPerChannel <= 0) return nullptr;
  std::shared_ptr<AudioQueue> q(new AudioQueue());
  auto& d = q->_asbd;
  d.mSampleRate = sampleRate;
  d.mChannelsPerFrame = static_cast<uint32_t>(channelsPerFrame);
  d.mBitsPerChannel = static_cast<uint32_t>(bitsPerChannel);
  d.mFramesPerPacket = static_cast<uint32_t>(framesPerPacket);
  d.mBytesPerFrame = static_cast<uint32_t>(bitsPerChannel / 8 * channelsPerFrame);
  d.mBytesPerPacket = d.mBytesPerFrame * d.mFramesPerPacket;
  if (codec == kCodecMuLaw) {
    d.mFormatID = media::kAudioFormatULaw;
  } else if (codec == kCodecLinearPCM) {
    d.mFormatID = media::kAudioFormatLinearPCM;
    d.mFormatFlags = media::kAudioFormatFlagIsSignedInteger | media::kAudioFormatFlagIsPacked;
  }
  q->_bufferSize = bufferSizeForBitRate(bitRateKbps);
  if (!q->initAudioQueue()) return nullptr;
  return q;
}

bool AudioQueue::initAudioQueue() {
  std::weak_ptr<AudioQueue> weak = weak_from_this();
  auto played = [weak](media::AudioOutputQueue::Buffer& b) {
    auto self = weak.lock();
    if (!self) return;
    // The played buffer may be filled again, and only now.
    b.audioDataByteSize = 0;
    b.packetDescriptionCount = 0;
    self->free_.push_back(&b);
    if (auto d = self->delegate_.lock()) d->audioQueueIsDoneWithBuffer(*self, b);
  };
  auto running = [weak](bool isRunning) {
    auto self = weak.lock();
    if (!self || isRunning) return;
    self->playing_ = false;
    if (auto d = self->delegate_.lock()) d->audioQueueStopped(*self);
  };
  _audioQueue = media::AudioOutputQueue::create(_asbd, played, running, media::makeOutputSink());
  if (!_audioQueue) return false;
  for (int i = 0; i < kBufferCount; ++i)
    free_.push_back(_audioQueue->allocateBuffer(static_cast<uint32_t>(_bufferSize)));
  takeFreeBuffer();
  return true;
}

AudioQueue::~AudioQueue() {
  // Disposed at once: the output queue stops its timer and calls nobody back.
  _audioQueue.reset();
}

bool AudioQueue::takeFreeBuffer() {
  current_ = nullptr;
  if (free_.empty()) return false;
  current_ = free_.front();
  free_.pop_front();
  current_->audioDataByteSize = 0;
  current_->packetDescriptionCount = 0;
  return true;
}

void AudioQueue::enqueueCurrent() {
  if (!current_ || current_->audioDataByteSize == 0) return;
  if (_audioQueue->enqueueBuffer(current_) != media::kAudioQueueNoErr) {
    // Not taken: its bytes are lost, the buffer is not.
    ++dropped_;
    current_->audioDataByteSize = 0;
    current_->packetDescriptionCount = 0;
    return;
  }
  takeFreeBuffer();
  start();
}

bool AudioQueue::handleAudioPacketData(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (static_cast<int64_t>(bytes.size()) > _bufferSize) {
    ++dropped_;
    return false;
  }
  if (!current_ && !takeFreeBuffer()) {
    ++dropped_;
    return false;
  }
  // A packet that does not fit starts the next buffer; the full one goes to the queue.
  if (current_->audioData.size() - current_->audioDataByteSize < bytes.size()) {
    enqueueCurrent();
    if (!current_) {
      ++dropped_;
      return false;
    }
  }
  std::memcpy(current_->audioData.data() + current_->audioDataByteSize, bytes.data(), bytes.size());
  current_->audioDataByteSize += static_cast<uint32_t>(bytes.size());
  ++current_->packetDescriptionCount;
  if (current_->audioDataByteSize == current_->audioData.size()) enqueueCurrent();
  return true;
}

int AudioQueue::GetReadyBufferCount() const {
  return current_ && current_->audioDataByteSize > 0 ? kBufferCount : 0;
}

int32_t AudioQueue::setMagicCookie(std::span<const uint8_t> cookie) {
  _audioQueue->setMagicCookie(cookie);
  return media::kAudioQueueNoErr;
}

int32_t AudioQueue::start() {
  if (playing_) return media::kAudioQueueNoErr;
  const int32_t status = _audioQueue->start();
  if (status == media::kAudioQueueNoErr) playing_ = true;
  return status;
}

int32_t AudioQueue::pause() {
  if (!playing_) return media::kAudioQueueNoErr;
  const int32_t status = _audioQueue->pause();
  playing_ = false;
  return status;
}

int32_t AudioQueue::stop() {
  if (!playing_) return 0;
  // Runs here on the owner's loop: the queued sound plays out and the queue then reports that it
  // stopped; a release meanwhile disposes of it at once, with nothing left running elsewhere.
  playing_ = false;
  _audioQueue->stop(false);
  return 0;
}
