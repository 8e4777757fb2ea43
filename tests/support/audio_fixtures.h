#pragma once
// Checks of sound made by the tests: one frequency's power in a run of samples (Goertzel), levels,
// and an audio file read back with libavformat independently of the code that wrote it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tessara::testing::audio {

// Power of `frequency` in the samples (Goertzel's algorithm).
double goertzelPower(std::span<const int16_t> samples, double frequency, double sampleRate);
// How far (dB) `frequency` stands above each of the others.
double dominanceDb(std::span<const int16_t> samples, double frequency, double other, double sampleRate);
int peakOf(std::span<const int16_t> samples);

struct AudioFileContent {
  bool opened = false;
  std::string formatName;  // libavformat's demuxer ("aiff")
  std::string codec;       // "pcm_s16le", "pcm_s16be", "pcm_mulaw"
  int sampleRate = 0;
  int channels = 0;
  int64_t firstPts = -1;       // of the first packet, in the stream's time base
  std::vector<uint8_t> bytes;  // every packet's data, in order
};
AudioFileContent readAudioFile(const std::filesystem::path& file);

}  // namespace tessara::testing::audio
