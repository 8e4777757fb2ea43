#pragma once
// Records the microphone through an input audio queue of five buffers of 100 ms each, can write
// what it records to an audio file in the documents folder, and reports the input level. Linear
// PCM of 16 bits (either byte order) and G.711 mu-law, one channel, are recorded; each file starts
// at packet 0, and formats plain AIFF cannot hold go into AIFF-C. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/AudioCapture.h"
#include "platform/media/AudioFile.h"
#include "platform/media/AudioStreamBasicDescription.h"

// Declared for the recorder's owner; the recorder does not call it.
class AQRecorderDelegate {
 public:
  virtual ~AQRecorderDelegate() = default;
};

class AQRecoder {
 public:
  static constexpr int kBufferCount = 5;
  // Status of a format the queue cannot record.
  static constexpr int32_t kErrUnsupportedFormat = 0x666d743f;  // 'fmt?'

  // The recorder exists even when its queue could not be made (see initError()); `size` is kept
  // for the owner and does not size the buffers.
  static std::unique_ptr<AQRecoder> initWithBufferSize(int64_t size,
                                                       const platform::media::AudioStreamBasicDescription* description,
                                                       std::shared_ptr<AQRecorderDelegate> delegate);
  ~AQRecoder();
  AQRecoder(const AQRecoder&) = delete;
  AQRecoder& operator=(const AQRecoder&) = delete;

  // False when the queue could not be made or the microphone cannot start.
  bool startRecord();
  void stopRecord();
  // Creates "<documents>/<name>" (replacing a file of that name) and writes what is recorded to it
  // from packet 0. False when the file cannot be created.
  bool recordToFile(const std::string& name);
  void stopRecordingToFile();
  bool isRecordingToFile() const { return m_fileRecording; }
  // The input level of the last buffer, in decibels of full scale.
  float getPeakPower() const;
  float getAveragePower() const;

  int32_t initError() const { return m_initAQErr; }
  int64_t currentPacket() const { return m_currentPacket; }
  const std::string& recordFile() const { return m_recordFile; }
  size_t bufferBytes() const { return bufferBytes_; }

 private:
  AQRecoder() = default;
  void onBuffer(std::span<const uint8_t> bytes);

  platform::media::AudioStreamBasicDescription m_dataFormat;
  std::unique_ptr<platform::media::AudioInputQueue> m_queue;
  std::shared_ptr<AQRecorderDelegate> m_delegate;
  int64_t m_bufferSize = 0;
  size_t bufferBytes_ = 0;
  int32_t m_initAQErr = 0;
  std::unique_ptr<platform::media::AudioFileWriter> m_audioFile;
  bool m_fileRecording = false;
  int64_t m_currentPacket = 0;
  std::string m_recordFile;
  bool bigEndian_ = false;
};
