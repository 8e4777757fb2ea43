#pragma once
// The bytes a camera puts on its streams: the 40-byte ACS video and audio headers, the 44-byte
// RIFF/WAVE header, the 20-byte KETH V3 header with its 21-byte system header, and test JPEG
// pictures (libturbojpeg), one with an embedded thumbnail whose end marker comes first.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessara::peers::camera {

std::string acsVideoHeader(uint32_t dataLength, uint32_t sequence, uint16_t codingType, uint16_t frameRate,
                           uint16_t width, uint16_t height);
std::string acsAudioHeader(uint32_t dataLength, uint32_t sequence, uint16_t sampleRate, uint16_t sampleBits);
// A canonical PCM WAVE header (the data length field is not used by cameras' endless streams).
std::string wavHeader(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t channels = 1, uint16_t audioFormat = 1);
// ucType: 0 system header follows, 1 key frame, 2/4 other frame, 5 audio, 9 skip.
std::string kethHeader(uint8_t ucType, uint32_t length, uint16_t sendCount = 0);
std::string kethSystemHeader();

// A baseline JPEG of the given size whose pixels depend on seed (so frames differ).
std::string makeJpeg(int width, int height, int seed = 0, int quality = 80);
// A JPEG with an APP1 segment that holds a whole small JPEG (its FF D9 comes before the image's).
std::string makeJpegWithThumbnail(int width, int height, int seed = 0);
// Decodes a JPEG to RGB; false when it is not one. Width and height come back.
bool decodeJpeg(std::string_view jpeg, int& width, int& height, std::vector<uint8_t>* rgb = nullptr);

// G.711 mu-law bytes of a tone (what a camera microphone stream carries), 8000 samples a second.
std::string ulawTone(size_t samples, int seed = 0, double hertz = 440.0);

}  // namespace tessara::peers::camera
