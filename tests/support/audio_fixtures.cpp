/*
 * Measures runs of 16-bit samples and reads audio files back through libavformat, for checks on
 * sound. dominanceDb runs goertzelPower twice over the same samples and reports the ratio.
 * readAudioFile only demuxes, so its bytes are still in the file's own codec.
 */
#include "support/audio_fixtures.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tessara::testing::audio {

double goertzelPower(std::span<const int16_t> samples, double frequency, double sampleRate) {
  const double coeff = 2 * std::cos(2 * std::numbers::pi * frequency / sampleRate);
  double s1 = 0, s2 = 0;
  for (int16_t x : samples) {
    const double s0 = x + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The power comes from the last two states alone and is not divided by the sample count, so
  // compare only runs of equal length.
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

double dominanceDb(std::span<const int16_t> samples, double frequency, double other, double sampleRate) {
  const double p = goertzelPower(samples, frequency, sampleRate);
  const double q = goertzelPower(samples, other, sampleRate);
  // The small term keeps silence finite: two zero powers give 0 dB.
  return 10 * std::log10((p + 1e-9) / (q + 1e-9));
}

int peakOf(std::span<const int16_t> samples) {
  int peak = 0;
  // Widened to int first, so -32768 counts as 32768.
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

AudioFileContent readAudioFile(const std::filesystem::path& file) {
  AudioFileContent out;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return out;
  if (avformat_find_stream_info(fmt, nullptr) < 0 || fmt->nb_streams < 1) {
    avformat_close_input(&fmt);
    return out;
  }
  out.opened = true;
  out.formatName = fmt->iformat->name;
  const AVCodecParameters* par = fmt->streams[0]->codecpar;
  out.codec = avcodec_get_name(par->codec_id);
  out.sampleRate = par->sample_rate;
  out.channels = par->ch_layout.nb_channels;
  AVPacket* pkt = av_packet_alloc();
  while (av_read_frame(fmt, pkt) >= 0) {
    // Only stream 0 is collected, the one described above.
    if (pkt->stream_index == 0) {
      if (out.firstPts < 0) out.firstPts = pkt->pts;
      out.bytes.insert(out.bytes.end(), pkt->data, pkt->data + pkt->size);
    }
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&fmt);
  return out;
}

}  // namespace tessara::testing::audio
