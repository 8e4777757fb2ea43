/*
 * Encodes pictures as H.264 and sound as AAC or 16-bit PCM into an MP4 or QuickTime file. Inputs
 * are added first, then startWriting opens the encoders and writes the header, and after that
 * appends become jobs on the writer's queue. The atomic status links the callers with that queue:
 * each append job looks at it again before it touches the encoders, so a failure or cancel turns
 * the jobs behind it into no-ops. The movie grows under a hidden partial name and gets its real
 * name only when finishWriting has completed it.
 */
#include "platform/media/MovieWriter.h"

#include <algorithm>
#include <climits>
#include <system_error>

#include "platform/foundation/DispatchQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::media {

namespace {
constexpr AVRational kVideoTimeBase{1, 90000};
constexpr int kPCMFrameSamples = 1024;
constexpr int kDefaultVideoFrameDuration = 90000 / 15;

MediaError writerError(int code, std::string description, std::string reason) {
  return MediaError{kMovieWriterErrorDomain, code, std::move(description), std::move(reason)};
}

void setError(MediaError* out, MediaError e) {
  if (out) *out = std::move(e);
}

// Shared by all writers of the process, so a pause holds every writer's queue, not one.
std::mutex gPauseMu;
std::condition_variable gPauseCv;
bool gPaused = false;

void waitWhilePaused() {
  std::unique_lock lock(gPauseMu);
  gPauseCv.wait(lock, [] { return !gPaused; });
}

// Rounds to the nearest tick: 1/30 of a second becomes 3000 in a 1/90000 base. The time must be
// valid, as a timescale of 0 would make a zero denominator.
int64_t toTimeBase(MediaTime t, AVRational tb) {
  return av_rescale_q(t.value, AVRational{1, t.timescale}, tb);
}
}  // namespace

// Everything FFmpeg: touched by startWriting (before any append) and then only on the queue.
struct MovieWriter::Codec {
  AVFormatContext* fmt = nullptr;
  AVPacket* pkt = nullptr;
  bool headerWritten = false;
  MediaTime sessionStart = MediaTime::zero();

  bool hasVideo = false;
  VideoOutputSettings vset;
  AVCodecContext* venc = nullptr;
  AVStream* vst = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* vframe = nullptr;
  int64_t lastVideoPts = INT64_MIN;
  // The shortest interval between pictures so far: the frame rate, not a pause, sets how long the
  // last picture shows.
  int64_t videoFrameDuration = INT64_MAX;

  bool hasAudio = false;
  AudioOutputSettings aset;
  AVCodecContext* aenc = nullptr;
  AVStream* ast = nullptr;
  SwrContext* swr = nullptr;
  AVAudioFifo* fifo = nullptr;
  // What the resampler was built for; a buffer that differs from these makes appendAudio build a
  // new one.
  int swrInFormat = -1;
  int swrInChannels = 0;
  int swrInRate = 0;
  // Timestamp, in samples, of the first sample waiting in the FIFO; INT64_MIN until the first
  // buffer sets it. Adding the FIFO's fill gives the place where the next sound belongs.
  int64_t audioNextPts = INT64_MIN;

  // After a finish or a failure pb is already closed and null; otherwise it is closed here, while
  // fmt still exists to reach it.
  ~Codec() {
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    av_packet_free(&pkt);
    avcodec_free_context(&venc);
    sws_freeContext(sws);
    av_frame_free(&vframe);
    avcodec_free_context(&aenc);
    swr_free(&swr);
    if (fifo) av_audio_fifo_free(fifo);
  }

  // With pictures at 0, 6000, 12000 and 102000 the shortest interval is 6000, so the long pause
  // does not stretch the last one.
  int64_t lastPictureDuration() const {
    return videoFrameDuration == INT64_MAX ? kDefaultVideoFrameDuration : videoFrameDuration;
  }

  // AAC takes a fixed number of samples per frame; PCM reports 0 and gets blocks of 1024.
  int audioFrameSamples() const { return aenc && aenc->frame_size > 0 ? aenc->frame_size : kPCMFrameSamples; }

  // Writes every packet the encoder has ready.
  int drain(AVCodecContext* enc, AVStream* st, int64_t duration) {
    for (;;) {
      int r = avcodec_receive_packet(enc, pkt);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      // The duration is in the encoder's time base, so it has to be set before the rescaling. 0
      // leaves the packet as the encoder made it.
      if (duration > 0 && pkt->duration == 0) pkt->duration = duration;
      // The muxer may have chosen another stream time base in avformat_write_header, so timestamps
      // are converted even if both began equal.
      av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
      pkt->stream_index = st->index;
      r = av_interleaved_write_frame(fmt, pkt);
      if (r < 0) return r;
      // The I/O layer buffers writes and keeps a failure in pb->error, so a full disk can show
      // here although the write call succeeded.
      if (fmt->pb && fmt->pb->error < 0) return fmt->pb->error;
    }
  }

  // Moves samples from the FIFO into one encoder frame and advances audioNextPts by the same
  // number, which keeps it at the FIFO's first sample. The caller makes sure that so many samples
  // are waiting, as a short read is an error.
  int encodeAudioFromFifo(int samples) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return AVERROR(ENOMEM);
    frame->format = aenc->sample_fmt;
    frame->sample_rate = aenc->sample_rate;
    frame->nb_samples = samples;
    int r = av_channel_layout_copy(&frame->ch_layout, &aenc->ch_layout);
    if (r >= 0) r = av_frame_get_buffer(frame, 0);
    if (r >= 0 && av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), samples) != samples) r = AVERROR_BUG;
    if (r >= 0) {
      frame->pts = audioNextPts;
      audioNextPts += samples;
      r = avcodec_send_frame(aenc, frame);
    }
    av_frame_free(&frame);
    if (r < 0) return r;
    return drain(aenc, ast, 0);
  }
};

// Counts buffers queued but not yet handled. The limit is for the caller to respect: an append
// beyond it is still queued.
bool MovieWriterInput::isReadyForMoreMediaData() const {
  auto w = writer_.lock();
  if (!w || finished_ || w->status() != MovieWriterStatus::Writing) return false;
  const int limit =
      type_ == MediaType::Video ? MovieWriter::kMaxPendingVideoFrames : MovieWriter::kMaxPendingAudioBuffers;
  return pending_.load() < limit;
}

// A writer that is gone or no longer writing and a finished input also satisfy the wait, so
// readiness is asked afresh after it and only real readiness returns true.
bool MovieWriterInput::waitUntilReadyForMoreMediaData(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(waitMu_);
  waitCv_.wait_for(lock, timeout, [&] {
    auto w = writer_.lock();
    return !w || finished_ || w->status() != MovieWriterStatus::Writing || isReadyForMoreMediaData();
  });
  return isReadyForMoreMediaData();
}

void MovieWriterInput::taken() {
  {
    // Changed under the lock so that a waiter cannot miss it between testing the count and going
    // to sleep.
    std::lock_guard lock(waitMu_);
    --pending_;
  }
  waitCv_.notify_all();
}

bool MovieWriterInput::appendSampleBuffer(const SampleBuffer& buffer) {
  auto w = writer_.lock();
  if (!w || type_ != MediaType::Audio || finished_) return false;
  return w->appendAudio(*this, buffer);
}

// True means queued, not written: the picture may still be dropped for its time, and an encoding
// error shows only in the writer's status and error.
bool MovieWriterInput::appendPixelBuffer(std::shared_ptr<const RGBImage> picture, MediaTime time) {
  auto w = writer_.lock();
  if (!w || type_ != MediaType::Video || finished_) return false;
  return w->appendVideo(*this, std::move(picture), time);
}

void MovieWriterInput::markAsFinished() {
  finished_ = true;
}

void MovieWriter::pauseEncodingForTesting(bool paused) {
  {
    std::lock_guard lock(gPauseMu);
    gPaused = paused;
  }
  gPauseCv.notify_all();
}

std::shared_ptr<MovieWriter> MovieWriter::create(const std::filesystem::path& url, MovieFileType type,
                                                 MediaError* error) {
  std::error_code ec;
  if (url.empty() || url.filename().empty() ||
      !std::filesystem::is_directory(url.parent_path().empty() ? "." : url.parent_path(), ec)) {
    setError(error, writerError(AVERROR(ENOENT), "Cannot create movie file", "The folder of the movie does not exist."));
    return nullptr;
  }
  // The inputs are given weak_from_this, which works only when a shared_ptr owns the writer, hence
  // make_shared.
  return std::make_shared<MovieWriter>(Key{}, url, type);
}

MovieWriter::MovieWriter(Key, std::filesystem::path url, MovieFileType type)
    : url_(std::move(url)),
      type_(type),
      codec_(std::make_unique<Codec>()),
      queue_(std::make_unique<platform::DispatchQueue>("media.moviewriter")) {}

MovieWriter::~MovieWriter() {
  // Turns the appends still queued into no-ops, so resetting the queue does not encode them all
  // first.
  if (status_.load() == MovieWriterStatus::Writing) cancelWriting();
  // Runs what is queued (a pending finish completes) before the codec state goes.
  queue_.reset();
  if (status_.load() != MovieWriterStatus::Completed) {
    std::error_code ec;
    std::filesystem::remove(partialURL(), ec);
  }
}

// /a/clip.mp4 is written as /a/.clip.mp4.partial. Being in the same folder keeps the final rename
// on one file system, where it replaces the target in one step.
std::filesystem::path MovieWriter::partialURL() const {
  return url_.parent_path() / ("." + url_.filename().string() + ".partial");
}

std::optional<MediaError> MovieWriter::error() const {
  std::lock_guard lock(mu_);
  return error_;
}

// Only checks and stores the settings; the encoder itself is opened in startWriting, so an encoder
// that refuses them fails there.
std::shared_ptr<MovieWriterInput> MovieWriter::addVideoInput(const VideoOutputSettings& settings, MediaError* error) {
  auto refuse = [&](const char* reason) -> std::shared_ptr<MovieWriterInput> {
    setError(error, writerError(AVERROR(EINVAL), "Cannot setup asset writer input.", reason));
    return nullptr;
  };
  if (status_.load() != MovieWriterStatus::Unknown || videoInput_)
    return refuse("The writer already started or has a video input.");
  if (settings.width <= 0 || settings.height <= 0 || settings.width > RGBImage::kMaxDimension ||
      settings.height > RGBImage::kMaxDimension)
    return refuse("Unsupported video size.");
  if (!avcodec_find_encoder_by_name("libx264") && !avcodec_find_encoder(AV_CODEC_ID_H264))
    return refuse("No H.264 encoder.");
  codec_->hasVideo = true;
  codec_->vset = settings;
  videoInput_ = std::make_shared<MovieWriterInput>(weak_from_this(), MediaType::Video);
  return videoInput_;
}

std::shared_ptr<MovieWriterInput> MovieWriter::addAudioInput(const AudioOutputSettings& settings, MediaError* error) {
  auto refuse = [&](const char* reason) -> std::shared_ptr<MovieWriterInput> {
    setError(error, writerError(AVERROR(EINVAL), "Cannot setup asset writer input.", reason));
    return nullptr;
  };
  if (status_.load() != MovieWriterStatus::Unknown || audioInput_)
    return refuse("The writer already started or has an audio input.");
  // Written as a negated range so that a NaN rate is refused too.
  if (!(settings.sampleRate >= 1 && settings.sampleRate <= 192000) || settings.channels < 1 || settings.channels > 8)
    return refuse("Unsupported audio rate or channel count.");
  if (settings.formatID == kAudioFormatLinearPCM) {
    if (settings.bitDepth != 16 || settings.isFloat || settings.isBigEndian || settings.isNonInterleaved)
      return refuse("Only 16-bit interleaved little-endian linear PCM is written.");
    if (type_ != MovieFileType::QuickTimeMovie) return refuse("Linear PCM needs a QuickTime movie.");
  } else if (settings.formatID == kAudioFormatMPEG4AAC) {
    if (!avcodec_find_encoder(AV_CODEC_ID_AAC)) return refuse("No AAC encoder.");
  } else {
    return refuse("Unsupported audio format.");
  }
  codec_->hasAudio = true;
  codec_->aset = settings;
  audioInput_ = std::make_shared<MovieWriterInput>(weak_from_this(), MediaType::Audio);
  return audioInput_;
}

// The first error stays. It is stored before the status changes, so whoever sees Failed finds it.
// Runs in startWriting or on the queue, because it closes the file the muxer writes to.
void MovieWriter::fail(int averror, const char* what) {
  {
    std::lock_guard lock(mu_);
    if (!error_) error_ = writerError(averror, what, ffmpegErrorText(averror));
  }
  status_ = MovieWriterStatus::Failed;
  closeAndRemovePartial();
}

void MovieWriter::closeAndRemovePartial() {
  if (codec_->fmt && codec_->fmt->pb) avio_closep(&codec_->fmt->pb);
  std::error_code ec;
  std::filesystem::remove(partialURL(), ec);
}

// Sets up the encoders on the caller's thread, which works because appends are refused until the
// status becomes Writing in the last step. Every failure goes through fail, so a writer that could
// not start ends as Failed and cannot be started again.
bool MovieWriter::startWriting() {
  if (status_.load() != MovieWriterStatus::Unknown) return false;
  Codec& c = *codec_;
  const std::string partial = partialURL().string();
  std::error_code ec;
  std::filesystem::remove(partial, ec);
  // The container is named outright because the .partial ending tells libavformat nothing.
  int r = avformat_alloc_output_context2(&c.fmt, nullptr, type_ == MovieFileType::QuickTimeMovie ? "mov" : "mp4",
                                         partial.c_str());
  if (r < 0 || !c.fmt) {
    fail(r < 0 ? r : AVERROR_MUXER_NOT_FOUND, "Cannot create movie file");
    return false;
  }
  c.pkt = av_packet_alloc();
  if (!c.pkt) {
    fail(AVERROR(ENOMEM), "Cannot create movie file");
    return false;
  }
  // MP4 and QuickTime keep the codec's setup data in the file header, not in the packets; the
  // encoders must know this before they are opened.
  const bool globalHeader = (c.fmt->oformat->flags & AVFMT_GLOBALHEADER) != 0;

  if (c.hasVideo) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    c.venc = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!c.venc) {
      fail(AVERROR_ENCODER_NOT_FOUND, "Cannot setup asset writer input.");
      return false;
    }
    // 4:2:0 needs even sizes.
    c.venc->width = (c.vset.width + 1) & ~1;
    // 641 becomes 642 and 640 stays; the scaler stretches the picture to the rounded size.
    c.venc->height = (c.vset.height + 1) & ~1;
    c.venc->pix_fmt = AV_PIX_FMT_YUV420P;
    c.venc->time_base = kVideoTimeBase;
    c.venc->framerate = AVRational{15, 1};
    c.venc->gop_size = 30;
    c.venc->max_b_frames = 0;
    if (c.vset.averageBitRate > 0) c.venc->bit_rate = c.vset.averageBitRate;
    if (globalHeader) c.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (std::string(codec->name) == "libx264") {
      // Live frames: no look-ahead, every frame leaves the encoder at once.
      av_dict_set(&opts, "preset", "veryfast", 0);
      av_dict_set(&opts, "tune", "zerolatency", 0);
      if (c.vset.averageBitRate <= 0) av_dict_set(&opts, "crf", "23", 0);
    }
    r = avcodec_open2(c.venc, codec, &opts);
    av_dict_free(&opts);
    if (r < 0) {
      fail(r, "Cannot setup asset writer input.");
      return false;
    }
    c.vst = avformat_new_stream(c.fmt, nullptr);
    c.vframe = av_frame_alloc();
    if (!c.vst || !c.vframe) {
      fail(AVERROR(ENOMEM), "Cannot setup asset writer input.");
      return false;
    }
    c.vst->time_base = kVideoTimeBase;
    // Done after the encoder is open, since only then its extradata exists for the file header.
    avcodec_parameters_from_context(c.vst->codecpar, c.venc);
    c.vframe->format = c.venc->pix_fmt;
    c.vframe->width = c.venc->width;
    c.vframe->height = c.venc->height;
    r = av_frame_get_buffer(c.vframe, 0);
    if (r < 0) {
      fail(r, "Cannot setup asset writer input.");
      return false;
    }
  }

  if (c.hasAudio) {
    const bool pcm = c.aset.formatID == kAudioFormatLinearPCM;
    const AVCodec* codec = avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
    c.aenc = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!c.aenc) {
      fail(AVERROR_ENCODER_NOT_FOUND, "Cannot setup asset writer input.");
      return false;
    }
    c.aenc->sample_rate = static_cast<int>(c.aset.sampleRate);
    av_channel_layout_default(&c.aenc->ch_layout, static_cast<int>(c.aset.channels));
    c.aenc->sample_fmt = pcm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    c.aenc->time_base = AVRational{1, c.aenc->sample_rate};
    // Without a requested rate each channel gets 32 kbit/s, so stereo gets 64000.
    if (!pcm) c.aenc->bit_rate = c.aset.bitRate > 0 ? c.aset.bitRate : 32000 * static_cast<int64_t>(c.aset.channels);
    if (globalHeader) c.aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    r = avcodec_open2(c.aenc, codec, nullptr);
    if (r < 0) {
      fail(r, "Cannot setup asset writer input.");
      return false;
    }
    c.ast = avformat_new_stream(c.fmt, nullptr);
    c.fifo = av_audio_fifo_alloc(c.aenc->sample_fmt, c.aenc->ch_layout.nb_channels, c.audioFrameSamples() * 4);
    if (!c.ast || !c.fifo) {
      fail(AVERROR(ENOMEM), "Cannot setup asset writer input.");
      return false;
    }
    c.ast->time_base = c.aenc->time_base;
    avcodec_parameters_from_context(c.ast->codecpar, c.aenc);
  }

  r = avio_open(&c.fmt->pb, partial.c_str(), AVIO_FLAG_WRITE);
  if (r < 0) {
    fail(r, "Cannot create movie file");
    return false;
  }
  r = avformat_write_header(c.fmt, nullptr);
  if (r < 0) {
    fail(r, "Cannot create movie file");
    return false;
  }
  c.headerWritten = true;
  // Last step: from here the encoders and the muxer belong to the queue.
  status_ = MovieWriterStatus::Writing;
  return true;
}

// Queued like the appends, so it holds for those made after it. With a start of 10 s a picture at
// 10.5 s lands at 45000 ticks.
void MovieWriter::startSessionAtSourceTime(MediaTime time) {
  if (!time.isValid()) return;
  queue_->async([this, time] { codec_->sessionStart = time; });
}

bool MovieWriter::appendVideo(MovieWriterInput& input, std::shared_ptr<const RGBImage> picture, MediaTime time) {
  if (status_.load() != MovieWriterStatus::Writing || !picture || !time.isValid()) return false;
  // Counted before queuing; Done takes it back on every way out of the job, after fail has set the
  // status, so a woken waiter sees the failure.
  ++input.pending_;
  queue_->async([this, in = &input, picture = std::move(picture), time] {
    Codec& c = *codec_;
    struct Done {
      MovieWriterInput* in;
      ~Done() { in->taken(); }
    } done{in};
    waitWhilePaused();
    if (status_.load() != MovieWriterStatus::Writing) return;
    const int64_t pts = toTimeBase(time, kVideoTimeBase) - toTimeBase(c.sessionStart, kVideoTimeBase);
    // A picture before the session or not after the previous one cannot be placed on the timeline.
    if (pts < 0 || pts <= c.lastVideoPts) return;
    // Subtracting INT64_MIN would overflow, so the first picture sets no interval.
    if (c.lastVideoPts != INT64_MIN) c.videoFrameDuration = std::min(c.videoFrameDuration, pts - c.lastVideoPts);
    // Pictures meant for the screen come in the renderer's 32-bit layout; the scaler takes either.
    const AVPixelFormat source = picture->format() == PixelFormat::BGRX ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_RGB24;
    // Kept while the picture's size and format repeat; a picture of another size is scaled to the
    // movie's fixed size.
    c.sws = sws_getCachedContext(c.sws, picture->width(), picture->height(), source, c.venc->width, c.venc->height,
                                 AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!c.sws) return fail(AVERROR(EINVAL), "Cannot write movie file");
    // The encoder may still refer to the previous picture's buffer; this gives the frame a new one
    // in that case.
    int r = av_frame_make_writable(c.vframe);
    if (r < 0) return fail(r, "Cannot write movie file");
    const uint8_t* src[4] = {picture->data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {picture->bytesPerRow(), 0, 0, 0};
    sws_scale(c.sws, src, srcStride, 0, picture->height(), c.vframe->data, c.vframe->linesize);
    c.vframe->pts = pts;
    c.lastVideoPts = pts;
    r = avcodec_send_frame(c.venc, c.vframe);
    if (r >= 0) r = c.drain(c.venc, c.vst, c.lastPictureDuration());
    if (r < 0) fail(r, "Cannot write movie file");
  });
  return true;
}

bool MovieWriter::appendAudio(MovieWriterInput& input, const SampleBuffer& buffer) {
  if (status_.load() != MovieWriterStatus::Writing) return false;
  const auto& f = buffer.format;
  const bool supported = f.mFormatID == kAudioFormatLinearPCM && (f.mFormatFlags & kAudioFormatFlagIsFloat) == 0 &&
                         (f.mFormatFlags & kAudioFormatFlagIsBigEndian) == 0 &&
                         (f.mFormatFlags & kAudioFormatFlagIsNonInterleaved) == 0 &&
                         (f.mBitsPerChannel == 8 || f.mBitsPerChannel == 16) && f.mChannelsPerFrame >= 1 &&
                         f.mChannelsPerFrame <= 8 && f.mSampleRate >= 1 && f.mSampleRate <= 192000;
  if (!supported) return false;
  // 16-bit stereo has 4 bytes per frame, so 4096 bytes are 1024 samples; an incomplete frame at
  // the end is left out.
  const size_t frameBytes = f.mBitsPerChannel / 8 * f.mChannelsPerFrame;
  const int samples = static_cast<int>(std::min<size_t>(buffer.data.size() / frameBytes, INT_MAX / 2));
  if (samples == 0) return true;
  ++input.pending_;
  queue_->async([this, in = &input, buffer, samples] {
    Codec& c = *codec_;
    struct Done {
      MovieWriterInput* in;
      ~Done() { in->taken(); }
    } done{in};
    waitWhilePaused();
    if (status_.load() != MovieWriterStatus::Writing) return;
    const auto& f = buffer.format;
    const AVSampleFormat inFormat = f.mBitsPerChannel == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    const int inChannels = static_cast<int>(f.mChannelsPerFrame);
    const int inRate = static_cast<int>(f.mSampleRate);
    if (!c.swr || c.swrInFormat != inFormat || c.swrInChannels != inChannels || c.swrInRate != inRate) {
      swr_free(&c.swr);
      AVChannelLayout inLayout;
      av_channel_layout_default(&inLayout, inChannels);
      int r = swr_alloc_set_opts2(&c.swr, &c.aenc->ch_layout, c.aenc->sample_fmt, c.aenc->sample_rate, &inLayout,
                                  inFormat, inRate, 0, nullptr);
      av_channel_layout_uninit(&inLayout);
      if (r >= 0) r = swr_init(c.swr);
      if (r < 0) return fail(r, "Cannot write movie file");
      c.swrInFormat = inFormat;
      c.swrInChannels = inChannels;
      c.swrInRate = inRate;
    }
    const AVRational tb = c.aenc->time_base;
    const MediaTime t = buffer.presentationTime.isValid() ? buffer.presentationTime : MediaTime::zero();
    const int64_t start = toTimeBase(t, tb) - toTimeBase(c.sessionStart, tb);
    // The first buffer places the track: sound that starts late begins at its own timestamp
    // instead of after silence.
    if (c.audioNextPts == INT64_MIN) c.audioNextPts = std::max<int64_t>(0, start);
    // Where this buffer belongs against what is already taken (allowing for rounding).
    const int64_t end = c.audioNextPts + av_audio_fifo_size(c.fifo);
    const int64_t slack = std::max<int64_t>(1, c.aenc->sample_rate / 1000);
    // At 48000 Hz slack is 48 samples, 1 ms. With end at 48000, a start of 48030 simply follows
    // on, 48100 gets 100 samples of silence first, and 47900 fails as an overlap.
    if (start < end - slack) return fail(AVERROR(EINVAL), "Audio sample buffers overlap");
    if (start > end + slack) {
      const int64_t gap = start - end;
      if (gap > static_cast<int64_t>(kMaxAudioGapSeconds * c.aenc->sample_rate))
        return fail(AVERROR(EINVAL), "Audio gap too long");
      uint8_t** silence = nullptr;
      int r = av_samples_alloc_array_and_samples(&silence, nullptr, c.aenc->ch_layout.nb_channels,
                                                 static_cast<int>(gap), c.aenc->sample_fmt, 0);
      if (r < 0) return fail(r, "Cannot write movie file");
      av_samples_set_silence(silence, 0, static_cast<int>(gap), c.aenc->ch_layout.nb_channels, c.aenc->sample_fmt);
      // Silence goes through the FIFO like sound, because timestamps come from counting samples
      // alone.
      r = av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(silence), static_cast<int>(gap));
      // One block holds the samples of all channels and silence[0] points to it; the pointer array
      // is a second allocation.
      av_freep(&silence[0]);
      av_freep(&silence);
      if (r < 0) return fail(r, "Cannot write movie file");
    }
    const int outCapacity = swr_get_out_samples(c.swr, samples);
    uint8_t** out = nullptr;
    int r = av_samples_alloc_array_and_samples(&out, nullptr, c.aenc->ch_layout.nb_channels, std::max(outCapacity, 1),
                                               c.aenc->sample_fmt, 0);
    if (r < 0) return fail(r, "Cannot write movie file");
    const uint8_t* inPlanes[1] = {buffer.data.data()};
    const int converted = swr_convert(c.swr, out, outCapacity, inPlanes, samples);
    if (converted > 0) r = av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(out), converted);
    av_freep(&out[0]);
    av_freep(&out);
    if (converted < 0 || r < 0) return fail(converted < 0 ? converted : r, "Cannot write movie file");
    const int frameSamples = c.audioFrameSamples();
    // Only whole frames are encoded; the rest waits for the next buffer or for finishWriting.
    while (av_audio_fifo_size(c.fifo) >= frameSamples) {
      r = c.encodeAudioFromFifo(frameSamples);
      if (r < 0) return fail(r, "Cannot write movie file");
    }
  });
  return true;
}

// The completion runs on the queue in every case, also after a failure or cancel, so the caller
// reads the status to learn the outcome. Appends queued earlier are handled first.
void MovieWriter::finishWriting(std::function<void()> completion) {
  if (status_.load() != MovieWriterStatus::Writing) {
    queue_->async([completion = std::move(completion)] {
      if (completion) completion();
    });
    return;
  }
  // Both inputs refuse further buffers before the last job is queued.
  if (videoInput_) videoInput_->markAsFinished();
  if (audioInput_) audioInput_->markAsFinished();
  queue_->async([this, completion = std::move(completion)] {
    Codec& c = *codec_;
    auto finish = [&]() -> int {
      int r = 0;
      if (c.venc) {
        // A null frame flushes the encoder; drain then runs until EOF.
        r = avcodec_send_frame(c.venc, nullptr);
        if (r >= 0) r = c.drain(c.venc, c.vst, c.lastPictureDuration());
        if (r < 0) return r;
      }
      if (c.aenc) {
        if (c.audioNextPts == INT64_MIN) c.audioNextPts = 0;
        const int frameSamples = c.audioFrameSamples();
        while (av_audio_fifo_size(c.fifo) > 0) {
          // The last frame may be shorter: 300 waiting samples go out as one frame of 300.
          r = c.encodeAudioFromFifo(std::min(frameSamples, av_audio_fifo_size(c.fifo)));
          if (r < 0) return r;
        }
        r = avcodec_send_frame(c.aenc, nullptr);
        if (r >= 0) r = c.drain(c.aenc, c.ast, 0);
        if (r < 0) return r;
      }
      r = av_write_trailer(c.fmt);
      if (r < 0) return r;
      if (c.fmt->pb->error < 0) return c.fmt->pb->error;
      avio_flush(c.fmt->pb);
      if (c.fmt->pb->error < 0) return c.fmt->pb->error;
      // The file is closed, with its own error check, before the rename, so the final name does
      // not show a movie with unwritten data.
      return avio_closep(&c.fmt->pb);
    };
    if (status_.load() == MovieWriterStatus::Writing) {
      const int r = finish();
      if (r < 0) {
        fail(r, "Cannot write movie file");
      } else {
        std::error_code ec;
        std::filesystem::rename(partialURL(), url_, ec);
        if (ec) {
          fail(AVERROR(ec.value()), "Cannot write movie file");
        } else {
          status_ = MovieWriterStatus::Completed;
        }
      }
    }
    if (completion) completion();
  });
}

// Only Writing and Unknown can be cancelled; an ended writer keeps its status. A failed exchange
// stores the current status in expected, so it is set again for the second try.
void MovieWriter::cancelWriting() {
  MovieWriterStatus expected = MovieWriterStatus::Writing;
  if (!status_.compare_exchange_strong(expected, MovieWriterStatus::Cancelled)) {
    expected = MovieWriterStatus::Unknown;
    if (!status_.compare_exchange_strong(expected, MovieWriterStatus::Cancelled)) return;
  }
  // Cleanup waits its turn on the queue, since a job that is running may still use the file.
  queue_->async([this] { closeAndRemovePartial(); });
}

}  // namespace platform::media
