#include "platform/media/MovieReader.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

namespace {
MediaError readerError(int code, std::string description, std::string reason) {
  return MediaError{kMovieReaderErrorDomain, code, std::move(description), std::move(reason)};
}
}  // namespace

struct MovieReader::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* sws = nullptr;
  int stream = -1;
  bool drained = false;    // end of file sent to the decoder
  bool readError = false;  // the file ended in damage: what was readable plays, then it fails
  int64_t firstPts = AV_NOPTS_VALUE;

  ~Impl() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

MovieReader::MovieReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MovieReader::~MovieReader() = default;

std::unique_ptr<MovieReader> MovieReader::open(const std::filesystem::path& path, MediaError* error) {
  auto fail = [error](int code, std::string what, int averr) -> std::unique_ptr<MovieReader> {
    if (error) *error = readerError(code, std::move(what), averr ? ffmpegErrorText(averr) : std::string());
    return nullptr;
  };
  auto impl = std::make_unique<Impl>();
  int err = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
  if (err < 0) return fail(1, "cannot open the movie", err);
  if ((err = avformat_find_stream_info(impl->format, nullptr)) < 0) return fail(2, "cannot read the movie", err);
  const AVCodec* decoder = nullptr;
  impl->stream = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (impl->stream < 0 || !decoder) return fail(3, "the movie has no video", impl->stream < 0 ? impl->stream : 0);
  const AVCodecParameters* par = impl->format->streams[impl->stream]->codecpar;
  if (par->width <= 0 || par->height <= 0 || par->width > kMaxDimension || par->height > kMaxDimension)
    return fail(4, "the movie's picture size is not supported", 0);
  impl->codec = avcodec_alloc_context3(decoder);
  if (!impl->codec) return fail(5, "no decoder", AVERROR(ENOMEM));
  if ((err = avcodec_parameters_to_context(impl->codec, par)) < 0) return fail(5, "no decoder", err);
  impl->codec->thread_count = 1;
  if ((err = avcodec_open2(impl->codec, decoder, nullptr)) < 0) return fail(5, "cannot open the decoder", err);
  impl->packet = av_packet_alloc();
  impl->frame = av_frame_alloc();
  if (!impl->packet || !impl->frame) return fail(5, "no memory", AVERROR(ENOMEM));
  return std::unique_ptr<MovieReader>(new MovieReader(std::move(impl)));
}

int MovieReader::width() const { return impl_->codec->width; }
int MovieReader::height() const { return impl_->codec->height; }

double MovieReader::duration() const {
  const AVStream* s = impl_->format->streams[impl_->stream];
  if (s->duration > 0) return static_cast<double>(s->duration) * av_q2d(s->time_base);
  if (impl_->format->duration > 0) return static_cast<double>(impl_->format->duration) / AV_TIME_BASE;
  return 0;
}

std::optional<MovieReader::Frame> MovieReader::nextFrame() {
  Impl& m = *impl_;
  if (failed_) return std::nullopt;
  for (;;) {
    int err = avcodec_receive_frame(m.codec, m.frame);
    if (err == 0) {
      const AVFrame* f = m.frame;
      if (f->width <= 0 || f->height <= 0 || f->width > kMaxDimension || f->height > kMaxDimension) {
        av_frame_unref(m.frame);
        continue;
      }
      m.sws = sws_getCachedContext(m.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
                                   f->height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
      auto picture = RGBImage::make(f->width, f->height, PixelFormat::RGB24);
      if (!m.sws || !picture) {
        av_frame_unref(m.frame);
        failed_ = true;
        return std::nullopt;
      }
      uint8_t* dst[4] = {picture->data(), nullptr, nullptr, nullptr};
      int dstStride[4] = {picture->bytesPerRow(), 0, 0, 0};
      sws_scale(m.sws, f->data, f->linesize, 0, f->height, dst, dstStride);
      int64_t pts = f->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = f->pts;
      av_frame_unref(m.frame);
      Frame out;
      out.picture = std::move(picture);
      if (pts != AV_NOPTS_VALUE) {
        if (m.firstPts == AV_NOPTS_VALUE) m.firstPts = pts;
        out.time = static_cast<double>(pts - m.firstPts) * av_q2d(m.format->streams[m.stream]->time_base);
        if (out.time < 0) out.time = 0;
      }
      return out;
    }
    if (err == AVERROR_EOF) {
      failed_ = m.readError;
      return std::nullopt;
    }
    if (err != AVERROR(EAGAIN)) {
      failed_ = true;
      return std::nullopt;
    }
    if (m.drained) {
      failed_ = m.readError;
      return std::nullopt;
    }
    // The decoder wants input: the next packet of our stream, or the end.
    for (;;) {
      err = av_read_frame(m.format, m.packet);
      if (err == AVERROR_EOF) {
        avcodec_send_packet(m.codec, nullptr);
        m.drained = true;
        break;
      }
      if (err < 0) {
        // A file cut short ends where the readable packets end, after what the decoder holds.
        avcodec_send_packet(m.codec, nullptr);
        m.drained = true;
        m.readError = true;
        break;
      }
      if (m.packet->stream_index != m.stream) {
        av_packet_unref(m.packet);
        continue;
      }
      err = avcodec_send_packet(m.codec, m.packet);
      av_packet_unref(m.packet);
      // A packet the decoder refuses as damaged is skipped; the next key frame recovers.
      if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) {
        failed_ = true;
        return std::nullopt;
      }
      break;
    }
  }
}

}  // namespace platform::media
