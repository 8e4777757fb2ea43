/*
 * Writes sampled sound into an AIFF or AIFF-C file with big-endian header fields. create() picks
 * the container and packet size from the format, opens the file and writes a header for zero
 * packets, which fixes where the samples start. writePackets() seeks to a packet's place, writes,
 * and rewrites the header with the new count; close() pads the data and finishes the file. This
 * relies on the header keeping its length from one rewrite to the next, as just its numbers
 * change.
 */
#include "platform/media/AudioFile.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace platform::media {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void putTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  put32(out, fourCharCode(tag));
}

// The 80-bit IEEE extended number AIFF keeps its sample rate in.
void putExtended(std::vector<uint8_t>& out, double value) {
  uint16_t exponent = 0;
  uint64_t mantissa = 0;
  if (value > 0) {
    int e = 0;
    const double f = std::frexp(value, &e);  // value = f * 2^e, f in [0.5, 1)
    // The extended format has an explicit leading one bit, so f's range of [0.5, 1) is read as [1,
    // 2) with an exponent one lower, plus the bias of 16383. 8000 is 0.9765625 * 2^13, which gives
    // exponent 16395 and a mantissa starting with 0xFA.
    exponent = static_cast<uint16_t>(e - 1 + 16383);
    mantissa = static_cast<uint64_t>(std::ldexp(f, 64));
  }
  put16(out, exponent);
  put32(out, static_cast<uint32_t>(mantissa >> 32));
  put32(out, static_cast<uint32_t>(mantissa));
}

// The AIFF-C version stamp ("AIFC Version 1").
constexpr uint32_t kAifcVersion1 = 0xA2805140;

}  // namespace

std::unique_ptr<AudioFileWriter> AudioFileWriter::create(const std::filesystem::path& path,
                                                         const AudioStreamBasicDescription& format) {
  if (format.mSampleRate <= 0 || format.mChannelsPerFrame == 0 || format.mChannelsPerFrame > 8) return nullptr;
  std::unique_ptr<AudioFileWriter> w(new AudioFileWriter());
  w->format_ = format;
  if (format.mFormatID == kAudioFormatULaw) {
    w->container_ = Container::AIFC;
    w->compression_ = fourCharCode("ulaw");
    w->bytesPerPacket_ = format.mChannelsPerFrame;
  } else if (format.mFormatID == kAudioFormatLinearPCM) {
    const uint32_t bits = format.mBitsPerChannel;
    if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) || (format.mFormatFlags & kAudioFormatFlagIsFloat))
      return nullptr;
    w->bytesPerPacket_ = bits / 8 * format.mChannelsPerFrame;
    const bool bigEndian = (format.mFormatFlags & kAudioFormatFlagIsBigEndian) != 0;
    // 8-bit samples have no byte order, so they pass both tests and stay in plain AIFF.
    if (bits == 16 && !bigEndian) {
      w->container_ = Container::AIFC;
      w->compression_ = fourCharCode("sowt");
    } else if (bits > 8 && !bigEndian) {
      return nullptr;  // little-endian 24/32-bit has no AIFF-C code every reader knows
    }
  } else {
    return nullptr;
  }
  w->file_ = std::fopen(path.c_str(), "w+b");
  if (!w->file_ || !w->writeHeader()) return nullptr;
  w->dataStart_ = std::ftell(w->file_);
  return w;
}

AudioFileWriter::~AudioFileWriter() {
  close();
}

bool AudioFileWriter::writeHeader() {
  const uint64_t dataBytes = static_cast<uint64_t>(packets_) * bytesPerPacket_;
  std::vector<uint8_t> h;
  const bool aifc = container_ == Container::AIFC;
  putTag(h, "FORM");
  put32(h, 0);  // patched below
  if (aifc) {
    putTag(h, "AIFC");
    putTag(h, "FVER");
    put32(h, 4);
    put32(h, kAifcVersion1);
  } else {
    putTag(h, "AIFF");
  }
  std::vector<uint8_t> comm;
  put16(comm, static_cast<uint16_t>(format_.mChannelsPerFrame));
  put32(comm, static_cast<uint32_t>(packets_));
  // The field holds the width of the uncompressed sample, 16 bits for mu-law though each is stored
  // in one byte.
  put16(comm, static_cast<uint16_t>(format_.mFormatID == kAudioFormatULaw ? 16 : format_.mBitsPerChannel));
  putExtended(comm, format_.mSampleRate);
  if (aifc) {
    put32(comm, compression_);
    const std::string name = compression_ == fourCharCode("ulaw") ? "uLaw 2:1" : "";
    comm.push_back(static_cast<uint8_t>(name.size()));
    comm.insert(comm.end(), name.begin(), name.end());
    // Count byte and text together must be even: "uLaw 2:1" takes 1 + 8 = 9 bytes and gets one pad
    // byte.
    if ((name.size() + 1) % 2) comm.push_back(0);
  }
  putTag(h, "COMM");
  put32(h, static_cast<uint32_t>(comm.size()));
  h.insert(h.end(), comm.begin(), comm.end());
  putTag(h, "SSND");
  put32(h, static_cast<uint32_t>(8 + dataBytes));
  put32(h, 0);  // offset
  put32(h, 0);  // block size
  // The FORM size leaves out its own tag and size, 8 bytes, but counts the pad byte, unlike the
  // SSND size above. Three data bytes after a 54-byte header give 54 - 8 + 3 + 1 = 50.
  const uint64_t formSize = h.size() - 8 + dataBytes + (dataBytes % 2);
  for (int i = 0; i < 4; ++i) h[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(formSize >> (24 - 8 * i));
  return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

uint32_t AudioFileWriter::writePackets(int64_t startPacket, std::span<const uint8_t> bytes) {
  if (!file_ || startPacket < 0 || bytesPerPacket_ == 0) return 0;
  const auto count = static_cast<uint32_t>(bytes.size() / bytesPerPacket_);
  if (count == 0) return 0;
  const long at = dataStart_ + static_cast<long>(startPacket * bytesPerPacket_);
  if (std::fseek(file_, at, SEEK_SET) != 0) return 0;
  const size_t n = static_cast<size_t>(count) * bytesPerPacket_;
  if (std::fwrite(bytes.data(), 1, n, file_) != n) return 0;
  // Overwriting earlier packets doesn't shrink the count: with 100 packets, 10 written at 50 leave
  // 100, and 10 at 120 make it 130.
  packets_ = std::max(packets_, startPacket + count);
  if (!writeHeader()) return 0;
  return count;
}

void AudioFileWriter::close() {
  // Makes a second call harmless, such as the destructor's after an explicit close().
  if (!file_) return;
  const uint64_t dataBytes = static_cast<uint64_t>(packets_) * bytesPerPacket_;
  // Chunks are padded to an even length.
  if (dataBytes % 2 && std::fseek(file_, dataStart_ + static_cast<long>(dataBytes), SEEK_SET) == 0)
    std::fputc(0, file_);
  writeHeader();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace platform::media
