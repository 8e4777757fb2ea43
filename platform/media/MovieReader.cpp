/*
 * Decodes the best video stream of a file or of bytes in memory and hands out its pictures one by
 * one as RGB24. Both ways of opening end in openDecoder, and a MovieReader exists only once that
 * has succeeded, so its methods use the decoder and the stream unchecked. nextFrame first asks the
 * decoder for a picture and reads packets only when the decoder wants more. The read position, the
 * drained state and the first timestamp carry over between calls without a lock, so one reader
 * serves one caller at a time.
 */
#include "platform/media/MovieReader.h"

#include <algorithm>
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
  // Reading from memory: the bytes, where the reader is, and the I/O context over them.
  std::vector<uint8_t> memory;
  size_t memoryAt = 0;
  AVIOContext* io = nullptr;

  // The container goes before the I/O context it reads through. The buffer is freed through io
  // because libavformat may have replaced the one given at opening, and avio_context_free leaves
  // it alone.
  ~Impl() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
  static int readMemory(void* opaque, uint8_t* buf, int size) {
    auto* m = static_cast<Impl*>(opaque);
    const size_t left = m->memory.size() - m->memoryAt;
    if (left == 0) return AVERROR_EOF;
    const size_t n = std::min(left, static_cast<size_t>(size));
    std::memcpy(buf, m->memory.data() + m->memoryAt, n);
    m->memoryAt += n;
    return static_cast<int>(n);
  }
  static int64_t seekMemory(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<Impl*>(opaque);
    const int64_t size = static_cast<int64_t>(m->memory.size());
    // AVSEEK_SIZE is a question about the length and must not move the position.
    if (whence & AVSEEK_SIZE) return size;
    int64_t at = offset;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET: break;
      case SEEK_CUR: at = static_cast<int64_t>(m->memoryAt) + offset; break;
      case SEEK_END: at = size + offset; break;
      default: return -1;
    }
    // Standing exactly at the end is allowed; the next read then answers end of file.
    if (at < 0 || at > size) return -1;
    m->memoryAt = static_cast<size_t>(at);
    return at;
  }
  // Finds the stream and opens its decoder once the container is open.
  bool openDecoder(MediaError* error);
};

MovieReader::MovieReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
MovieReader::~MovieReader() = default;

namespace {
// Returns false so that a caller can report and leave in one statement; an averr of 0 leaves the
// reason empty.
bool failWith(MediaError* error, int code, std::string what, int averr) {
  if (error) *error = readerError(code, std::move(what), averr ? ffmpegErrorText(averr) : std::string());
  return false;
}
}  // namespace

bool MovieReader::Impl::openDecoder(MediaError* error) {
  int err = 0;
  if ((err = avformat_find_stream_info(format, nullptr)) < 0) return failWith(error, 2, "cannot read the movie", err);
  const AVCodec* decoder = nullptr;
  stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream < 0 || !decoder) return failWith(error, 3, "the movie has no video", stream < 0 ? stream : 0);
  const AVCodecParameters* par = format->streams[stream]->codecpar;
  // Checked before the decoder is created, so an oversized stream costs no decoder memory;
  // nextFrame checks again because a stream can change size midway.
  if (par->width <= 0 || par->height <= 0 || par->width > kMaxDimension || par->height > kMaxDimension)
    return failWith(error, 4, "the movie's picture size is not supported", 0);
  codec = avcodec_alloc_context3(decoder);
  if (!codec) return failWith(error, 5, "no decoder", AVERROR(ENOMEM));
  if ((err = avcodec_parameters_to_context(codec, par)) < 0) return failWith(error, 5, "no decoder", err);
  codec->thread_count = 1;
  if ((err = avcodec_open2(codec, decoder, nullptr)) < 0) return failWith(error, 5, "cannot open the decoder", err);
  packet = av_packet_alloc();
  frame = av_frame_alloc();
  if (!packet || !frame) return failWith(error, 5, "no memory", AVERROR(ENOMEM));
  return true;
}

std::unique_ptr<MovieReader> MovieReader::open(const std::filesystem::path& path, MediaError* error) {
  auto impl = std::make_unique<Impl>();
  int err = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
  if (err < 0) {
    failWith(error, 1, "cannot open the movie", err);
    return nullptr;
  }
  if (!impl->openDecoder(error)) return nullptr;
  return std::unique_ptr<MovieReader>(new MovieReader(std::move(impl)));
}

std::unique_ptr<MovieReader> MovieReader::openMemory(std::vector<uint8_t> bytes, const std::string& formatName,
                                                     MediaError* error) {
  auto impl = std::make_unique<Impl>();
  impl->memory = std::move(bytes);
  constexpr int kIoSize = 32 * 1024;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoSize));
  if (!buffer) {
    failWith(error, 1, "cannot open the movie", AVERROR(ENOMEM));
    return nullptr;
  }
  // The callbacks get the raw Impl pointer, which stays valid because only the unique_ptr moves,
  // never the Impl. Once this succeeds the buffer belongs to io; on failure it is freed by hand.
  impl->io = avio_alloc_context(buffer, kIoSize, 0, impl.get(), &Impl::readMemory, nullptr, &Impl::seekMemory);
  if (!impl->io) {
    av_free(buffer);
    failWith(error, 1, "cannot open the movie", AVERROR(ENOMEM));
    return nullptr;
  }
  impl->format = avformat_alloc_context();
  if (!impl->format) {
    failWith(error, 1, "cannot open the movie", AVERROR(ENOMEM));
    return nullptr;
  }
  impl->format->pb = impl->io;
  // Tells libavformat that pb is ours, so closing the container leaves it for ~Impl to free.
  impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // An unknown name gives null as well, and the container is then probed.
  const AVInputFormat* input = formatName.empty() ? nullptr : av_find_input_format(formatName.c_str());
  int err = avformat_open_input(&impl->format, nullptr, input, nullptr);
  if (err < 0) {
    // avformat_open_input frees the context on failure.
    impl->format = nullptr;
    failWith(error, 1, "cannot open the movie", err);
    return nullptr;
  }
  if (!impl->openDecoder(error)) return nullptr;
  return std::unique_ptr<MovieReader>(new MovieReader(std::move(impl)));
}

int MovieReader::width() const { return impl_->codec->width; }
int MovieReader::height() const { return impl_->codec->height; }

// Prefers the stream's own length, in its time base: 900000 ticks of 1/90000 are 10 seconds. The
// container's length, in microseconds, comes second; an unknown length is negative and falls
// through both tests.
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
    // Pictures are taken out before packets go in, since one packet can yield none or several.
    int err = avcodec_receive_frame(m.codec, m.frame);
    if (err == 0) {
      const AVFrame* f = m.frame;
      if (f->width <= 0 || f->height <= 0 || f->width > kMaxDimension || f->height > kMaxDimension) {
        av_frame_unref(m.frame);
        continue;
      }
      // Reused while size and pixel format stay the same, rebuilt when the stream changes them.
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
        // The first dated picture becomes time zero: with a time base of 1/90000 and a first
        // timestamp of 126000, one of 129000 gives 3000/90000, about 0.033 seconds. Undated
        // pictures keep time 0.
        if (m.firstPts == AV_NOPTS_VALUE) m.firstPts = pts;
        out.time = static_cast<double>(pts - m.firstPts) * av_q2d(m.format->streams[m.stream]->time_base);
        if (out.time < 0) out.time = 0;
      }
      return out;
    }
    if (err == AVERROR_EOF) {
      // Damage counts as failure only now, after the pictures held by the decoder have been handed
      // out.
      failed_ = m.readError;
      return std::nullopt;
    }
    if (err != AVERROR(EAGAIN)) {
      failed_ = true;
      return std::nullopt;
    }
    // Nothing can be fed after the end was sent, so asking on would loop forever.
    if (m.drained) {
      failed_ = m.readError;
      return std::nullopt;
    }
    // The decoder wants input: the next packet of our stream, or the end.
    for (;;) {
      err = av_read_frame(m.format, m.packet);
      if (err == AVERROR_EOF) {
        // A null packet makes the decoder release the pictures it still holds.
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
