/*
 * Captures audio in a format fixed at construction and passes each buffer to the delegate while
 * that still exists. Starting first stops a running capture, and a failed start drops the new
 * queue and returns its status. enable_ is set only after a successful start, which lets
 * stopRecording use queue_ without a null check.
 */
#include "AudioRecorder.h"

#include "platform/foundation/RunLoop.h"

using platform::media::AudioInputQueue;

AudioRecorder::AudioRecorder(std::weak_ptr<AudioRecorderDelegate> delegate, bool enablePCM, bool isOrvelDevice)
    : delegate_(std::move(delegate)) {
  format_.sampleRate = isOrvelDevice ? 16000 : 8000;
  format_.encoding = enablePCM ? AudioInputQueue::Encoding::LinearPCM16 : AudioInputQueue::Encoding::MuLaw;
}

AudioRecorder::~AudioRecorder() {
  stopRecording();
}

int AudioRecorder::startRecording() {
  stopRecording();
  queue_ = std::make_unique<AudioInputQueue>(format_, [this](std::span<const uint8_t> buffer) {
    if (auto d = delegate_.lock()) d->onRecordAudioData(buffer.data(), buffer.size());
  });
  const int status = queue_->start(platform::media::makeCaptureSource());
  if (status != 0) {
    queue_.reset();
    return status;
  }
  enable_ = true;
  return 0;
}

void AudioRecorder::stopRecording() {
  if (!enable_) return;
  queue_->stop();
  // The queue may be the caller (a delegate stopping from inside its callback): it goes later.
  platform::RunLoop::main().post([q = std::shared_ptr<AudioInputQueue>(std::move(queue_))] {});
  enable_ = false;
}
