/*
 * Makes repeatable pictures, H.264 streams, framed camera messages and tones, and measures what
 * comes back from them. testPatternRGB draws the pictures that encodeH264 turns into access units;
 * acsVideoStream and kethVideoStream wrap those units in message headers. referenceDecodeRGB turns
 * access units back into tight RGB, which the PSNR functions can score against another picture.
 * probeMovie stands apart and summarises a movie file with libavformat. Encoding can also lower
 * libav's log level, which is global to the process and is not restored.
 */
#include "support/media_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "libs/tessaraCameraModule/myStreamHeaders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace tessara::testing::media {

namespace {
// Mixes the bits with shifts and wrapping unsigned multiplications, so a block number gives the
// same noise in every run.
uint32_t hash32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

uint8_t clip(int v) {
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// These three holders free their libav object on scope exit, including when encodeH264 or
// referenceDecodeRGB throws because the codec does not open.
struct CodecCtx {
  AVCodecContext* p = nullptr;
  ~CodecCtx() { avcodec_free_context(&p); }
};
struct Frame {
  AVFrame* p = av_frame_alloc();
  ~Frame() { av_frame_free(&p); }
};
struct Packet {
  AVPacket* p = av_packet_alloc();
  ~Packet() { av_packet_free(&p); }
};
}  // namespace

// Draws a red-and-green gradient with drifting noise, a diagonal blue ramp and a moving red
// square. The result depends only on the arguments, so a test can draw the same picture again for
// comparison. Rows are tight, 3 * width bytes each.
std::vector<uint8_t> testPatternRGB(int width, int height, int frameIndex) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  if (width <= 0 || height <= 0) return rgb;
  // The square's side is a fifth of the shorter picture side, at least 8. For 320x240 it is 48,
  // and frame 10 puts it at x = 70 % 272 = 70, y = 30 % 192 = 30. The max(1, ...) avoids a modulo
  // by zero when the square is as large as the picture.
  const int sq = std::max(8, std::min(width, height) / 5);
  const int sx = (frameIndex * 7) % std::max(1, width - sq);
  const int sy = (frameIndex * 3) % std::max(1, height - sq);
  // A peer draws one per frame it sends: what depends on one coordinate only is worked out once.
  std::vector<int> red(width);
  for (int x = 0; x < width; ++x) red[x] = (x * 255) / std::max(1, width - 1);
  // Texture in 8x8 blocks that drifts, so that motion search has work and frames are not trivial.
  const int firstBlock = (frameIndex * 2) / 8;
  // One entry for each block column the row touches. For width 320 and frame 3, firstBlock is 0
  // and the last pixel falls in block (319 + 6) / 8 = 40, so 41 entries are needed.
  std::vector<int> texture((width - 1 + frameIndex * 2) / 8 - firstBlock + 1);
  uint8_t* p = rgb.data();
  for (int y = 0; y < height; ++y) {
    // Noise is constant over 8 rows, so it is redrawn only when a new block row starts. The values
    // run from -16 to 15.
    if (y % 8 == 0)
      for (size_t i = 0; i < texture.size(); ++i)
        texture[i] = static_cast<int>(
                         hash32(static_cast<uint32_t>((firstBlock + static_cast<int>(i)) * 7919 + (y / 8) * 104729)) &
                         31) -
                     16;
    const int green = (y * 255) / std::max(1, height - 1);
    const bool squareRow = y >= sy && y < sy + sq;
    for (int x = 0; x < width; ++x, p += 3) {
      // The square is left flat, without texture, so its edges stay sharp against the noise.
      if (squareRow && x >= sx && x < sx + sq) {
        p[0] = 240, p[1] = 40, p[2] = 40;
        continue;
      }
      // Must use the same offset as the table size above. The offset grows by 2 each frame, so the
      // texture moves 2 pixels to the left per picture.
      const int tex = texture[(x + frameIndex * 2) / 8 - firstBlock];
      p[0] = clip(red[x] + tex);
      p[1] = clip(green + tex);
      // Blue wraps at 256 instead of clipping, giving diagonal stripes that shift with each frame.
      p[2] = static_cast<uint8_t>((x + y + frameIndex * 4) & 255);
    }
  }
  return rgb;
}

std::shared_ptr<platform::media::RGBImage> testPatternImage(int width, int height, int frameIndex) {
  auto image = platform::media::RGBImage::make(width, height);
  if (!image) return nullptr;
  const auto rgb = testPatternRGB(width, height, frameIndex);
  // Copied row by row because the image has its own row stride, while the pattern is tight.
  for (int y = 0; y < height; ++y)
    std::memcpy(image->row(y).data(), &rgb[static_cast<size_t>(y) * width * 3], static_cast<size_t>(width) * 3);
  return image;
}

std::vector<uint8_t> H264Stream::annexB() const {
  std::vector<uint8_t> out;
  for (const auto& au : accessUnits) out.insert(out.end(), au.begin(), au.end());
  return out;
}

// Encodes o.frames test pictures and returns one access unit per packet, with a key flag at the
// same index. Throws when no encoder is found or it does not open.
H264Stream encodeH264(const H264Options& o) {
  // The encoder's statistics would bury the test output.
  if (av_log_get_level() > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
  if (!codec) throw std::runtime_error("no H.264 encoder");
  CodecCtx ctx;
  ctx.p = avcodec_alloc_context3(codec);
  ctx.p->width = o.width;
  ctx.p->height = o.height;
  ctx.p->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx.p->time_base = AVRational{1, o.fps};
  ctx.p->framerate = AVRational{o.fps, 1};
  ctx.p->gop_size = o.keyFrameInterval;
  // Without B-frames, packets leave in display order, so unit i belongs to picture i.
  ctx.p->max_b_frames = 0;
  ctx.p->thread_count = 1;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "preset", o.preset.c_str(), 0);
  av_dict_set(&opts, "tune", "zerolatency", 0);
  av_dict_set(&opts, "crf", std::to_string(o.crf).c_str(), 0);
  // Key frames exactly every keyFrameInterval pictures, each an IDR with its parameter sets.
  const std::string params = "keyint=" + std::to_string(o.keyFrameInterval) +
                             ":min-keyint=" + std::to_string(o.keyFrameInterval) + ":scenecut=0:repeat-headers=1" +
                             (o.slices > 1 ? ":slices=" + std::to_string(o.slices) : std::string());
  // With an interval of 15 and 4 slices the string is
  // "keyint=15:min-keyint=15:scenecut=0:repeat-headers=1:slices=4".
  av_dict_set(&opts, "x264-params", params.c_str(), 0);
  const int r = avcodec_open2(ctx.p, codec, &opts);
  // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed before the
  // result is checked, on success and failure alike.
  av_dict_free(&opts);
  if (r < 0) throw std::runtime_error("cannot open H.264 encoder");

  SwsContext* sws = sws_getContext(o.width, o.height, AV_PIX_FMT_RGB24, o.width, o.height, AV_PIX_FMT_YUV420P,
                                   SWS_BICUBIC, nullptr, nullptr, nullptr);
  Frame frame;
  frame.p->format = AV_PIX_FMT_YUV420P;
  frame.p->width = o.width;
  frame.p->height = o.height;
  av_frame_get_buffer(frame.p, 0);
  Packet pkt;
  H264Stream s;
  s.width = o.width;
  s.height = o.height;
  s.fps = o.fps;
  // Takes every packet that is ready. Both vectors grow together, which the stream builders below
  // rely on when they index keyFrames by access unit.
  auto drain = [&] {
    while (avcodec_receive_packet(ctx.p, pkt.p) >= 0) {
      s.accessUnits.emplace_back(pkt.p->data, pkt.p->data + pkt.p->size);
      s.keyFrames.push_back((pkt.p->flags & AV_PKT_FLAG_KEY) != 0);
      av_packet_unref(pkt.p);
    }
  };
  for (int i = 0; i < o.frames; ++i) {
    // Each pattern starts 40 pictures after the one before: pattern 1 begins at picture 40.
    // Streams of up to 40 frames with different patterns therefore use different picture numbers.
    const auto rgb = testPatternRGB(o.width, o.height, i + o.pattern * 40);
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame its own copy before it is overwritten.
    av_frame_make_writable(frame.p);
    const uint8_t* src[1] = {rgb.data()};
    const int stride[1] = {o.width * 3};
    sws_scale(sws, src, stride, 0, o.height, frame.p->data, frame.p->linesize);
    frame.p->pts = i;
    avcodec_send_frame(ctx.p, frame.p);
    drain();
  }
  // A null frame tells the encoder that the input has ended, so the second drain collects whatever
  // it still held.
  avcodec_send_frame(ctx.p, nullptr);
  drain();
  sws_freeContext(sws);
  return s;
}

// Decodes with libavcodec and converts to RGB with plain integer arithmetic, giving one tight
// buffer per decoded picture. The units must be in stream order and begin where a decoder can
// start, with parameter sets and a key frame.
std::vector<std::vector<uint8_t>> referenceDecodeRGB(std::span<const std::vector<uint8_t>> accessUnits) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  CodecCtx ctx;
  ctx.p = avcodec_alloc_context3(codec);
  ctx.p->thread_count = 1;
  if (avcodec_open2(ctx.p, codec, nullptr) < 0) throw std::runtime_error("cannot open H.264 decoder");
  Frame frame;
  Packet pkt;
  std::vector<std::vector<uint8_t>> out;
  auto convert = [&](const AVFrame* f) {
    const int w = f->width;
    const int h = f->height;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // Full-range video uses luma 0 to 255, limited range 16 to 235. Choosing the wrong formula
    // would shift brightness and contrast and spoil a PSNR comparison.
    const bool full = f->format == AV_PIX_FMT_YUVJ420P || f->color_range == AVCOL_RANGE_JPEG;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int Y = f->data[0][y * f->linesize[0] + x];
        // In 4:2:0 each chroma sample covers 2x2 pixels, hence the halved coordinates. linesize is
        // used because decoder rows may be padded.
        const int U = f->data[1][(y / 2) * f->linesize[1] + x / 2] - 128;
        const int V = f->data[2][(y / 2) * f->linesize[2] + x / 2] - 128;
        int r, g, b;
        if (full) {
          // Factors are scaled by 256, so 359 stands for about 1.402.
          r = Y + ((359 * V) >> 8);
          g = Y - ((88 * U + 183 * V) >> 8);
          b = Y + ((454 * U) >> 8);
        } else {
          const int C = Y - 16;
          // 298 / 256 stretches limited-range luma to 0 to 255. With neutral chroma, Y = 16 gives
          // 128 >> 8 = 0 and Y = 235 gives 65390 >> 8 = 255.
          r = (298 * C + 409 * V + 128) >> 8;
          g = (298 * C - 100 * U - 208 * V + 128) >> 8;
          b = (298 * C + 516 * U + 128) >> 8;
        }
        uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = clip(r);
        p[1] = clip(g);
        p[2] = clip(b);
      }
    }
    out.push_back(std::move(rgb));
  };
  auto drain = [&] {
    while (avcodec_receive_frame(ctx.p, frame.p) >= 0) {
      convert(frame.p);
      av_frame_unref(frame.p);
    }
  };
  for (const auto& au : accessUnits) {
    // The packet only borrows the vector's bytes and has no buffer of its own, so freeing it does
    // not touch them. The cast is needed because the field is not const.
    pkt.p->data = const_cast<uint8_t*>(au.data());
    pkt.p->size = static_cast<int>(au.size());
    avcodec_send_packet(ctx.p, pkt.p);
    drain();
  }
  // Ends the input, so that pictures the decoder was holding back come out too.
  avcodec_send_packet(ctx.p, nullptr);
  drain();
  return out;
}

// Compares width * 3 bytes per row, with a separate stride for each side so that padded and tight
// pictures can be mixed. A mean squared error of 1 gives about 48.13 dB.
double psnrRGB(const uint8_t* a, int aBytesPerRow, const uint8_t* b, int bBytesPerRow, int width, int height) {
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* pa = a + static_cast<size_t>(y) * aBytesPerRow;
    const uint8_t* pb = b + static_cast<size_t>(y) * bBytesPerRow;
    for (int x = 0; x < width * 3; ++x) {
      const double d = static_cast<double>(pa[x]) - pb[x];
      sum += d * d;
    }
  }
  const double mse = sum / (static_cast<double>(width) * height * 3);
  // Identical pictures would divide by zero, so they score a fixed 99.
  if (mse <= 1e-10) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

double psnr(const platform::media::RGBImage& image, const std::vector<uint8_t>& tightRGB) {
  // A buffer of another size scores 0 instead of being read past its end.
  if (tightRGB.size() != static_cast<size_t>(image.width()) * image.height() * 3) return 0;
  return psnrRGB(image.data(), image.bytesPerRow(), tightRGB.data(), image.width() * 3, image.width(), image.height());
}

// Collects the SPS and PPS units (types 7 and 8) of an Annex B access unit, in order, each
// rewritten with a four-byte start code. Returns nothing if there are none.
std::vector<uint8_t> parameterSetsOf(std::span<const uint8_t> au) {
  std::vector<uint8_t> out;
  std::vector<size_t> starts;
  for (size_t k = 0; k + 2 < au.size(); ++k)
    if (au[k] == 0 && au[k + 1] == 0 && au[k + 2] == 1) starts.push_back(k);
  // A unit runs from its start code to the next one, or to the end of the data. The search matches
  // the three-byte form, which is also the tail of the four-byte form: in 00 00 00 01 67 it
  // matches at index 1, the payload is at index 4, and 0x67 & 0x1F is 7.
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t payload = starts[i] + 3;
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : au.size();
    if (payload >= au.size()) break;
    const int type = au[payload] & 0x1F;
    if (type == 7 || type == 8) {
      out.insert(out.end(), {0, 0, 0, 1});
      // When a four-byte start code follows, its first zero is copied as part of this unit. The
      // loop below strips it; the unit itself ends in a nonzero byte, so no real data is lost.
      out.insert(out.end(), au.begin() + static_cast<ptrdiff_t>(payload), au.begin() + static_cast<ptrdiff_t>(end));
      while (!out.empty() && out.back() == 0) out.pop_back();
    }
  }
  return out;
}

std::vector<uint8_t> frameACSVideo(std::span<const uint8_t> body, uint16_t codingType, uint32_t sequence,
                                   uint16_t width, uint16_t height) {
  ACSVideoHeader h;
  // The length counts the body only, not the header in front of it.
  h.ulDataLength = static_cast<uint32_t>(body.size());
  h.ulSequenceNumber = sequence;
  h.usCodingType = codingType;
  // Fixed, whatever frame rate the stream was encoded with.
  h.usFrameRate = 15;
  h.usWidth = width;
  h.usHeight = height;
  const auto hb = h.serialize();
  std::vector<uint8_t> out(hb.begin(), hb.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> frameACSAudio(std::span<const uint8_t> body, uint16_t sampleRate, uint16_t sampleBits,
                                   uint32_t sequence) {
  ACSAudioHeader h;
  h.ulDataLength = static_cast<uint32_t>(body.size());
  h.ulSequenceNumber = sequence;
  h.usCodingType = ACSAudioHeader::kCodingTypeOther;
  h.usSampleRate = sampleRate;
  h.usSampleBits = sampleBits;
  const auto hb = h.serialize();
  std::vector<uint8_t> out(hb.begin(), hb.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> riffWaveHeader(uint32_t sampleRate, uint16_t bitsPerSample, uint16_t audioFormat) {
  RIFFWaveHeader h;
  h.audioFormat = audioFormat;
  h.sampleRate = sampleRate;
  h.bitsPerSample = bitsPerSample;
  // No data size is passed in, so both length fields hold the largest 32-bit value instead of a
  // real length.
  h.riffLength = 0xFFFFFFFFu;
  h.dataLength = 0xFFFFFFFFu;
  const auto hb = h.serialize();
  return {hb.begin(), hb.end()};
}

std::vector<uint8_t> frameKETH(uint8_t ucType, std::span<const uint8_t> body, uint16_t sendCount) {
  lib_KETH_StreamHeaderV3 h;
  h.ucType = ucType;
  h.uiLength = static_cast<uint32_t>(body.size());
  h.usSendCount = sendCount;
  // The time fields are the same in every frame, so only the send count tells apart two frames
  // with equal type and body.
  h.uiTimeMsec = 123;
  h.uiTimeSecHigh = 7;
  const auto hb = h.serialize();
  std::vector<uint8_t> out(hb.begin(), hb.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// The payload is a serialized system header built here, not bytes from the caller.
std::vector<uint8_t> frameKETHSystemHeader() {
  lib_KETH_StreamHeaderV3 h;
  h.ucType = lib_KETH_StreamHeaderV3::kTypeSystemHeader;
  lib_KETH_SystemHeader s;
  s.ucAudioType = 1;
  s.ucAudioCh = 1;
  s.ucAudioRate = 8;
  const auto hb = h.serialize();
  const auto sb = s.serialize();
  std::vector<uint8_t> out(hb.begin(), hb.end());
  out.insert(out.end(), sb.begin(), sb.end());
  return out;
}

std::vector<uint8_t> acsVideoStream(const H264Stream& stream) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < stream.accessUnits.size(); ++i) {
    // Key frames get coding type 0 and the others 1; the sequence number is the index of the
    // access unit.
    const auto framed = frameACSVideo(stream.accessUnits[i], stream.keyFrames[i] ? 0 : 1, static_cast<uint32_t>(i),
                                      static_cast<uint16_t>(stream.width), static_cast<uint16_t>(stream.height));
    out.insert(out.end(), framed.begin(), framed.end());
  }
  return out;
}

std::vector<uint8_t> kethVideoStream(const H264Stream& stream) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < stream.accessUnits.size(); ++i) {
    // The count is 16 bits wide, so it starts again at 0 with access unit 65536.
    const auto framed = frameKETH(
        stream.keyFrames[i] ? lib_KETH_StreamHeaderV3::kTypeVideoKeyFrame : lib_KETH_StreamHeaderV3::kTypeVideoFrame,
        stream.accessUnits[i], static_cast<uint16_t>(i));
    out.insert(out.end(), framed.begin(), framed.end());
  }
  return out;
}

uint8_t muLawEncode(int16_t sample14) {
  // Inverse of magnitude = ((2m + 33) << e) - 33 on the 14-bit scale.
  const bool positive = sample14 >= 0;
  // 8031 is the largest magnitude the format can hold: ((2 * 15 + 33) << 7) - 33. Louder samples
  // are clipped to it.
  int mag = std::min(std::abs(static_cast<int>(sample14)), 8031) + 33;
  int e = 0;
  while (e < 7 && mag >= (64 << e)) ++e;
  // For sample 1000, mag is 1033 and e ends at 5; 1033 >> 5 is 32, so m is 0 and the code is 0x50.
  // Inverted that is 0xAF, which decodes to 1023. Sample -1000 gives 0x2F.
  const int m = std::clamp(((mag >> e) - 33 + 1) / 2, 0, 15);
  const uint8_t c = static_cast<uint8_t>((e << 4) | m);
  const uint8_t stored = static_cast<uint8_t>(~c);
  // The top bit carries the sign and is set for positive samples, so silence becomes 0xFF.
  return positive ? static_cast<uint8_t>(stored | 0x80) : static_cast<uint8_t>(stored & 0x7F);
}

// The amplitude is on the 14-bit scale that muLawEncode takes, not the 16-bit one of pcm16Tone.
std::vector<uint8_t> muLawTone(int samples, double frequency, int sampleRate, int amplitude14) {
  std::vector<uint8_t> out(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i)
    out[static_cast<size_t>(i)] =
        muLawEncode(static_cast<int16_t>(amplitude14 * std::sin(2 * M_PI * frequency * i / sampleRate)));
  return out;
}

std::vector<uint8_t> pcm16Tone(int samples, double frequency, int sampleRate, int amplitude) {
  std::vector<uint8_t> out(static_cast<size_t>(samples) * 2);
  for (int i = 0; i < samples; ++i) {
    const auto v =
        static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * frequency * i / sampleRate)));
    // Writes the low byte first on any host: -2 is 0xFFFE and is stored as FE FF.
    out[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    out[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(v >> 8);
  }
  return out;
}

// Describes the first video and the first audio stream; further ones only add to streamCount and
// the container's figures. A file that cannot be opened or analysed leaves opened at its default.
MovieInfo probeMovie(const std::filesystem::path& file) {
  MovieInfo info;
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return info;
  if (avformat_find_stream_info(fmt, nullptr) < 0) {
    avformat_close_input(&fmt);
    return info;
  }
  info.opened = true;
  info.formatName = fmt->iformat->name;
  info.streamCount = static_cast<int>(fmt->nb_streams);
  // The container's duration is in AV_TIME_BASE units and is negative when unknown, which is
  // reported as 0.
  info.durationSeconds = fmt->duration > 0 ? static_cast<double>(fmt->duration) / AV_TIME_BASE : 0;
  int videoIndex = -1;
  int audioIndex = -1;
  for (unsigned i = 0; i < fmt->nb_streams; ++i) {
    const AVStream* st = fmt->streams[i];
    const AVCodecParameters* par = st->codecpar;
    // A stream counts time in its own time base: 90000 ticks of 1/30000 s are 3 seconds.
    const double dur = st->duration > 0 ? st->duration * av_q2d(st->time_base) : 0;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
      videoIndex = static_cast<int>(i);
      info.hasVideo = true;
      info.videoCodec = avcodec_get_name(par->codec_id);
      info.width = par->width;
      info.height = par->height;
      info.videoDurationSeconds = dur;
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
      audioIndex = static_cast<int>(i);
      info.hasAudio = true;
      info.audioCodec = avcodec_get_name(par->codec_id);
      info.sampleRate = par->sample_rate;
      info.channels = par->ch_layout.nb_channels;
      info.bitsPerSample = par->bits_per_coded_sample;
      info.audioDurationSeconds = dur;
    }
  }
  Packet pkt;
  // Counts by reading packets to the end without decoding. An index still at -1 matches no packet,
  // so a missing stream adds nothing.
  while (av_read_frame(fmt, pkt.p) >= 0) {
    if (pkt.p->stream_index == videoIndex) ++info.videoFrames;
    if (pkt.p->stream_index == audioIndex) ++info.audioPackets;
    av_packet_unref(pkt.p);
  }
  avformat_close_input(&fmt);
  return info;
}

}  // namespace tessara::testing::media
