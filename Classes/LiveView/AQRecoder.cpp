/*
 * Feeds microphone buffers from an audio queue into an optional file. initWithBufferSize checks
 * the format and makes the queue, startRecord runs it, and its buffers arrive in onBuffer, which
 * drops them unless recordToFile has opened a file. Queue and file are independent: the level can
 * be read with no file open, and the file can be changed while the queue runs.
 */
#include "AQRecoder.h"

#include <vector>

#include "platform/foundation/Paths.h"

namespace media = platform::media;

std::unique_ptr<AQRecoder> AQRecoder::initWithBufferSize(int64_t size, const media::AudioStreamBasicDescription* d,
                                                         std::shared_ptr<AQRecorderDelegate> delegate) {
  std::unique_ptr<AQRecoder> r(new AQRecoder());
  r->m_delegate = std::move(delegate);
  r->m_bufferSize = size;
  if (d) r->m_dataFormat = *d;
  const auto& f = r->m_dataFormat;
  const bool mu = f.mFormatID == media::kAudioFormatULaw;
  const bool pcm16 = f.mFormatID == media::kAudioFormatLinearPCM && f.mBitsPerChannel == 16 &&
                     (f.mFormatFlags & media::kAudioFormatFlagIsFloat) == 0;
  // The microphone gives one channel; rates outside what a capture device offers are refused.
  if (!d || (!mu && !pcm16) || f.mChannelsPerFrame != 1 || f.mSampleRate < 1000 || f.mSampleRate > 192000) {
    // The caller gets a recorder without a queue: startRecord and recordToFile return false, and
    // the level reads as silence.
    r->m_initAQErr = kErrUnsupportedFormat;
    return r;
  }
  r->bigEndian_ = pcm16 && (f.mFormatFlags & media::kAudioFormatFlagIsBigEndian) != 0;
  // At 8000 Hz, 16-bit PCM gives 8000 / 10 * 2 = 1600 bytes per buffer and mu-law 800.
  const uint32_t bytesPerFrame = mu ? 1 : 2;
  // 100 ms of sound per buffer.
  r->bufferBytes_ = static_cast<size_t>(f.mSampleRate / 10 * bytesPerFrame);
  media::AudioInputQueue::Format format;
  format.sampleRate = static_cast<uint32_t>(f.mSampleRate);
  format.encoding = mu ? media::AudioInputQueue::Encoding::MuLaw : media::AudioInputQueue::Encoding::LinearPCM16;
  format.bufferCount = kBufferCount;
  format.bufferBytes = r->bufferBytes_;
  // The callback holds a bare pointer, so the queue must not outlive the recorder: the recorder
  // owns it, cannot be copied, and stops it first in the destructor.
  AQRecoder* self = r.get();
  r->m_queue =
      std::make_unique<media::AudioInputQueue>(format, [self](std::span<const uint8_t> b) { self->onBuffer(b); });
  r->m_queue->setLevelMetering(true);
  return r;
}

AQRecoder::~AQRecoder() {
  if (m_queue) m_queue->stop();
  m_audioFile.reset();
}

bool AQRecoder::startRecord() {
  if (m_initAQErr != 0 || !m_queue) return false;
  return m_queue->start(media::makeCaptureSource()) == 0;
}

void AQRecoder::stopRecord() {
  if (m_queue) m_queue->stop();
}

void AQRecoder::onBuffer(std::span<const uint8_t> bytes) {
  if (!m_fileRecording || !m_audioFile) return;
  std::vector<uint8_t> swapped;
  if (bigEndian_) {
    // The microphone gives little-endian samples.
    swapped.assign(bytes.begin(), bytes.end());
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    bytes = swapped;
  }
  // The writer's returned count moves the position on, so the next buffer continues where this one
  // ended.
  m_currentPacket += m_audioFile->writePackets(m_currentPacket, bytes);
}

bool AQRecoder::recordToFile(const std::string& name) {
  // The running file is closed even if the new one then cannot be created; in that case
  // recordFile() keeps the old name.
  stopRecordingToFile();
  if (m_initAQErr != 0) return false;
  m_audioFile = media::AudioFileWriter::create(platform::paths::documentsDirectory() / name, m_dataFormat);
  m_fileRecording = m_audioFile != nullptr;
  if (!m_fileRecording) return false;
  // Every file starts at its own first packet.
  m_currentPacket = 0;
  m_recordFile = name;
  return true;
}

void AQRecoder::stopRecordingToFile() {
  m_fileRecording = false;
  if (m_audioFile) m_audioFile->close();
  m_audioFile.reset();
}

float AQRecoder::getPeakPower() const {
  return m_queue ? m_queue->currentLevel().peakDb : media::AudioInputQueue::kSilenceDb;
}

float AQRecoder::getAveragePower() const {
  return m_queue ? m_queue->currentLevel().averageDb : media::AudioInputQueue::kSilenceDb;
}
