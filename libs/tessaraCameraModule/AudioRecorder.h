#pragma once
// Microphone capture for talk-back: an input audio queue of 20 buffers of 1024 bytes in the
// camera's format (16 kHz linear PCM for ORVEL cameras; 8 kHz linear PCM or mu-law otherwise),
// handing each filled buffer to its delegate on the main run loop.
#include <cstdint>
#include <memory>

#include "platform/media/AudioCapture.h"

class AudioRecorderDelegate {
 public:
  virtual ~AudioRecorderDelegate() = default;
  virtual void onRecordAudioData(const uint8_t* /*data*/, uint64_t /*size*/) {}
};

class AudioRecorder {
 public:
  AudioRecorder(std::weak_ptr<AudioRecorderDelegate> delegate, bool enablePCM, bool isOrvelDevice);
  ~AudioRecorder();
  // 0 on success, else a negative code (no capture device).
  int startRecording();
  void stopRecording();
  bool enable() const { return enable_; }
  uint32_t sampleRate() const { return format_.sampleRate; }
  bool pcm() const { return format_.encoding == platform::media::AudioInputQueue::Encoding::LinearPCM16; }

 private:
  std::weak_ptr<AudioRecorderDelegate> delegate_;
  platform::media::AudioInputQueue::Format format_;
  std::unique_ptr<platform::media::AudioInputQueue> queue_;
  bool enable_ = false;
};
