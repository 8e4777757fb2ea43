/*
 * Builds the byte strings that stand in for camera output. Each header helper fills a struct from
 * the camera module's stream headers, serializes it and copies the array into a std::string. The
 * picture helpers draw a seeded RGB image and compress it, or decode a JPEG again, and the tone
 * helper computes mu-law bytes. No state is kept between calls, so the arguments alone decide the
 * content.
 */
#include "peers/camera/CameraMedia.h"

#include <turbojpeg.h>

#include <algorithm>
#include <array>

#include "libs/tessaraCameraModule/myStreamHeaders.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace tessara::peers::camera {

namespace {
struct TjFree {
  void operator()(void* h) const { tjDestroy(h); }
};
}  // namespace

namespace {
// The explicit length N keeps zero bytes, at which a conversion from a plain C string would stop.
template <size_t N>
std::string bytesOf(const std::array<uint8_t, N>& a) {
  return std::string(reinterpret_cast<const char*>(a.data()), N);
}
}  // namespace

std::string acsVideoHeader(uint32_t dataLength, uint32_t sequence, uint16_t codingType, uint16_t frameRate,
                           uint16_t width, uint16_t height) {
  ACSVideoHeader h;
  h.ulDataLength = dataLength;
  h.ulSequenceNumber = sequence;
  h.usCodingType = codingType;
  h.usFrameRate = frameRate;
  h.usWidth = width;
  h.usHeight = height;
  return bytesOf(h.serialize());
}

std::string acsAudioHeader(uint32_t dataLength, uint32_t sequence, uint16_t sampleRate, uint16_t sampleBits) {
  ACSAudioHeader h;
  h.ulDataLength = dataLength;
  h.ulSequenceNumber = sequence;
  h.usCodingType = ACSAudioHeader::kCodingTypeOther;
  h.usSampleRate = sampleRate;
  h.usSampleBits = sampleBits;
  return bytesOf(h.serialize());
}

std::string wavHeader(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t channels, uint16_t audioFormat) {
  RIFFWaveHeader h;
  // Lengths near the 32-bit limit suit a stream with no known end: 0xFFFFFFFF - 8 = 0xFFFFFFF7
  // here and 0xFFFFFFFF - 44 = 0xFFFFFFD3 for the data.
  h.riffLength = 0xFFFFFFFFu - 8;
  h.audioFormat = audioFormat;
  h.channels = channels;
  h.sampleRate = sampleRate;
  h.bitsPerSample = bitsPerSample;
  h.dataLength = 0xFFFFFFFFu - 44;
  return bytesOf(h.serialize());
}

std::string kethHeader(uint8_t ucType, uint32_t length, uint16_t sendCount) {
  lib_KETH_StreamHeaderV3 h;
  h.ucType = ucType;
  h.uiLength = length;
  h.usSendCount = sendCount;
  return bytesOf(h.serialize());
}

std::string kethSystemHeader() {
  lib_KETH_SystemHeader h;
  h.ucAudioType = 1;
  h.ucAudioCh = 1;
  h.ucAudioRate = 0x08;
  return bytesOf(h.serialize());
}

std::string makeJpeg(int width, int height, int seed, int quality) {
  std::unique_ptr<void, TjFree> tj(tjInitCompress());
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  // Ramps that span the whole frame once (a ramp that wraps repeats an edge, which a person takes
  // for a decoder fault) and a light square that moves with the seed, so frames differ.
  const int sq = std::max(4, std::min(width, height) / 5);
  // The remainder keeps the square inside the frame. For 16 x 16 pixels sq is max(4, 3) = 4, so
  // seed 2 gives sx = 14 % 12 = 2 and sy = 6 % 12 = 6; max(1, ...) avoids a remainder by zero in
  // tiny frames.
  const int sx = (seed * 7) % std::max(1, width - sq);
  const int sy = (seed * 3) % std::max(1, height - sq);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      const bool square = x >= sx && x < sx + sq && y >= sy && y < sy + sq;
      // Dividing by width - 1 lets the last column reach exactly 255; max(1, ...) covers a picture
      // one pixel wide.
      p[0] = square ? 250 : static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = square ? 250 : static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
      p[2] = square ? 250 : static_cast<uint8_t>((96 + seed * 13) & 0xFF);
    }
  // A null buffer lets the library allocate the output, which goes back through tjFree once it is
  // copied.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj.get(), rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0) != 0)
    return {};
  std::string jpeg(reinterpret_cast<char*>(out), size);
  tjFree(out);
  return jpeg;
}

std::string makeJpegWithThumbnail(int width, int height, int seed) {
  const std::string main = makeJpeg(width, height, seed);
  const std::string thumb = makeJpeg(16, 16, seed + 1);
  // APP1 "Exif" segment right after SOI carrying the thumbnail bytes whole.
  std::string app1 = "Exif";
  app1.push_back('\0');
  app1.push_back('\0');
  app1 += thumb;
  // A JPEG segment length counts its own two bytes but not the marker. A 600-byte thumbnail gives
  // 6 + 600 + 2 = 608 = 0x0260, written high byte first. The sum must fit 16 bits.
  const uint16_t len = static_cast<uint16_t>(app1.size() + 2);
  std::string out = main.substr(0, 2);
  out.push_back(static_cast<char>(0xFF));
  out.push_back(static_cast<char>(0xE1));
  out.push_back(static_cast<char>(len >> 8));
  out.push_back(static_cast<char>(len & 0xFF));
  out += app1;
  out += main.substr(2);
  return out;
}

bool decodeJpeg(std::string_view jpeg, int& width, int& height, std::vector<uint8_t>* rgb) {
  std::unique_ptr<void, TjFree> tj(tjInitDecompress());
  int subsamp = 0, colorspace = 0;
  auto* src = reinterpret_cast<const unsigned char*>(jpeg.data());
  // The size is read first because the buffer must hold width * height * 3 bytes before decoding.
  if (tjDecompressHeader3(tj.get(), src, jpeg.size(), &width, &height, &subsamp, &colorspace) != 0) return false;
  std::vector<uint8_t> local;
  std::vector<uint8_t>& out = rgb ? *rgb : local;
  out.resize(static_cast<size_t>(width) * height * 3);
  return tjDecompress2(tj.get(), src, jpeg.size(), out.data(), width, 0, height, TJPF_RGB, TJFLAG_FASTDCT) == 0;
}

std::string ulawTone(size_t samples, int seed, double hertz) {
  std::string out(samples, '\0');
  for (size_t i = 0; i < samples; ++i) {
    const double v = std::sin(2 * M_PI * hertz * static_cast<double>(i + seed) / 8000.0);
    // A coarse mu-law companding is enough: tests compare bytes, not sound.
    const int s = static_cast<int>(v * 8000);
    const int sign = s < 0 ? 0x00 : 0x80;
    // The bias of 33 puts the highest set bit at 5 or above, and the search below ends with exp =
    // that bit - 5. For s = 8000, mag is 8033 with bit 12 set, exp is 7 and mant is (8033 >> 8) &
    // 15 = 15; for s = 0, mag is 33 and both are 0.
    int mag = std::min(std::abs(s) + 33, 8191);
    int exp = 7;
    for (int mask = 0x1000; (mag & mask) == 0 && exp > 0; mask >>= 1) --exp;
    const int mant = (mag >> (exp + 1)) & 0x0F;
    out[i] = static_cast<char>(~(sign | (exp << 4) | mant));
  }
  return out;
}

}  // namespace tessara::peers::camera
