#pragma once
// The platform's audio file for recording: packets written by index into an AIFF file. Plain AIFF
// holds only big-endian linear PCM; little-endian PCM ('sowt') and G.711 mu-law ('ulaw') are
// written as AIFF-C, so any reader (libavformat among them) sees the samples as they were taken.
// The header's sizes are brought up to date after every write, so a file cut short by a crash is
// still readable up to its last packet.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/media/AudioStreamBasicDescription.h"

namespace platform::media {

class AudioFileWriter {
 public:
  enum class Container { AIFF, AIFC };
  // None when the format cannot be written (not 8/16/24/32-bit PCM or mu-law, no channels, no
  // rate) or the file cannot be created; an existing file of that name is replaced.
  static std::unique_ptr<AudioFileWriter> create(const std::filesystem::path& path,
                                                 const AudioStreamBasicDescription& format);
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // Writes whole packets (one frame each for these formats) starting at packet `startPacket`;
  // returns the number of packets written (0 on failure). A trailing partial packet is not written.
  uint32_t writePackets(int64_t startPacket, std::span<const uint8_t> bytes);
  void close();

  Container container() const { return container_; }
  int64_t packetCount() const { return packets_; }

 private:
  AudioFileWriter() = default;
  bool writeHeader();
  std::FILE* file_ = nullptr;
  AudioStreamBasicDescription format_;
  Container container_ = Container::AIFF;
  uint32_t compression_ = 0;
  uint32_t bytesPerPacket_ = 0;
  long dataStart_ = 0;  // offset of the first sample byte
  int64_t packets_ = 0;
};

}  // namespace platform::media
