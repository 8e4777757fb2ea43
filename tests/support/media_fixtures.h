#pragma once
// Media made by the tests themselves: synthetic pictures, H.264 streams encoded with libavcodec,
// a reference decode independent of the code under test, camera stream framing (ACS, RIFF/WAVE,
// KETH V3), mu-law audio, and a libavformat probe of written movies.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/media/RGBImage.h"

namespace tessara::testing::media {

// A deterministic RGB24 picture (rows of width * 3 bytes) with gradients, texture and a square that
// moves with frameIndex, so that frames differ from each other.
std::vector<uint8_t> testPatternRGB(int width, int height, int frameIndex);
std::shared_ptr<platform::media::RGBImage> testPatternImage(int width, int height, int frameIndex);

struct H264Options {
  int width = 320;
  int height = 240;
  int frames = 10;
  int keyFrameInterval = 10;
  int fps = 15;
  int crf = 20;
  std::string preset = "veryfast";
  // Slices per picture (many camera encoders cut each picture into several).
  int slices = 1;
  // Which test pattern: streams of different patterns never show the same picture at a moment.
  int pattern = 0;
};

struct H264Stream {
  int width = 0;
  int height = 0;
  int fps = 0;
  // One Annex-B access unit per picture; key frames carry their SPS and PPS.
  std::vector<std::vector<uint8_t>> accessUnits;
  std::vector<bool> keyFrames;
  // The whole stream as one raw .h264 file would hold it.
  std::vector<uint8_t> annexB() const;
};

// Encodes the test pattern with libx264 (no B-frames, one access unit out per picture in).
// Throws std::runtime_error when no H.264 encoder is available.
H264Stream encodeH264(const H264Options& options);

// Decodes the access units with libavcodec and converts each picture to RGB24 with a plain BT.601
// conversion written here (not swscale). One entry per picture produced, rows of width * 3 bytes.
std::vector<std::vector<uint8_t>> referenceDecodeRGB(std::span<const std::vector<uint8_t>> accessUnits);

// Peak signal-to-noise ratio in dB of two RGB24 pictures of the same size (99 when identical).
double psnrRGB(const uint8_t* a, int aBytesPerRow, const uint8_t* b, int bBytesPerRow, int width, int height);
double psnr(const platform::media::RGBImage& image, const std::vector<uint8_t>& tightRGB);

// NAL units of type 7 and 8 (SPS, PPS) of an access unit, with their start codes.
std::vector<uint8_t> parameterSetsOf(std::span<const uint8_t> accessUnit);

// Camera stream framing.
std::vector<uint8_t> frameACSVideo(std::span<const uint8_t> body, uint16_t codingType, uint32_t sequence = 0,
                                   uint16_t width = 0, uint16_t height = 0);
std::vector<uint8_t> frameACSAudio(std::span<const uint8_t> body, uint16_t sampleRate, uint16_t sampleBits,
                                   uint32_t sequence = 0);
std::vector<uint8_t> riffWaveHeader(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t audioFormat = 1);
std::vector<uint8_t> frameKETH(uint8_t ucType, std::span<const uint8_t> body, uint16_t sendCount = 0);
// A KETH stream header of type 0 followed by its 21-byte system header.
std::vector<uint8_t> frameKETHSystemHeader();

// A whole encoded stream framed as a camera sends it: ACS video headers (coding type 0 for key
// frames, 1 otherwise) or KETH V3 headers (type 1 for key frames, 2 otherwise), frame after frame.
std::vector<uint8_t> acsVideoStream(const H264Stream& stream);
std::vector<uint8_t> kethVideoStream(const H264Stream& stream);

// Audio: G.711 mu-law encoding of a tone, and the encoder itself (14-bit scale, inverse of the
// decoder's table).
uint8_t muLawEncode(int16_t sample14);
std::vector<uint8_t> muLawTone(int samples, double frequency, int sampleRate, int amplitude14 = 6000);
std::vector<uint8_t> pcm16Tone(int samples, double frequency, int sampleRate, int amplitude = 12000);

struct MovieInfo {
  bool opened = false;
  std::string formatName;
  int streamCount = 0;
  double durationSeconds = 0;
  // Video.
  bool hasVideo = false;
  std::string videoCodec;
  int width = 0;
  int height = 0;
  int64_t videoFrames = 0;
  double videoDurationSeconds = 0;
  // Audio.
  bool hasAudio = false;
  std::string audioCodec;
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;
  int64_t audioPackets = 0;
  double audioDurationSeconds = 0;
};
// Opens a movie with libavformat and counts its packets per stream.
MovieInfo probeMovie(const std::filesystem::path& file);

}  // namespace tessara::testing::media
