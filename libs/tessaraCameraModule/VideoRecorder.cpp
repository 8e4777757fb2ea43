/*
 * Records pushed RGB frames and camera audio blocks into a movie file through one serial queue.
 * Preparation, appends, finishing and teardown are all queued there, so they run in the order they
 * were asked for and the writer and its inputs need no lock. status_, guarded by mutex_, decides
 * what each step may still do. Status changes go through transitionToStatus, which also queues the
 * teardown and the delegate's notices. The static helpers at the end turn camera audio into the
 * sample buffers that the append path takes.
 */
#include "libs/tessaraCameraModule/VideoRecorder.h"

#include <stdexcept>
#include <system_error>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Localization.h"
#include "platform/media/MuLaw.h"

using platform::media::AudioStreamBasicDescription;
using platform::media::MediaError;
using platform::media::MediaTime;
using platform::media::MediaType;
using platform::media::MovieWriter;
using platform::media::MovieWriterInput;
using platform::media::RGBImage;
using platform::media::SampleBuffer;

std::shared_ptr<VideoRecorder> VideoRecorder::initWithURL(const std::filesystem::path& url, uint64_t videoWidth,
                                                          uint64_t height, const AudioStreamBasicDescription& asbd) {
  if (url.empty()) return nullptr;
  // Key can only be made inside the class, so the constructor can be public for make_shared while
  // other code has to come through here.
  return std::make_shared<VideoRecorder>(Key{}, url, videoWidth, height, asbd);
}

// One zero side replaces both: 1280 x 0 becomes 640 x 352, so a given side is never paired with a
// default one.
VideoRecorder::VideoRecorder(Key, std::filesystem::path url, uint64_t width, uint64_t height,
                             const AudioStreamBasicDescription& asbd)
    : URL_(std::move(url)),
      width_(width == 0 || height == 0 ? kDefaultWidth : width),
      height_(width == 0 || height == 0 ? kDefaultHeight : height),
      asbd_(asbd),
      writingQueue_(std::make_unique<platform::DispatchQueue>(kWritingQueueName)) {}

VideoRecorder::~VideoRecorder() {
  // Writing-queue work refers to this recorder: let it run out first. A finish still in progress
  // completes while the writer goes (its completion may queue a teardown, run by the final reset).
  writingQueue_->drain();
  auto writer = std::move(assetWriter_);
  audioInput_.reset();
  videoInput_.reset();
  writer.reset();
  // The queue goes last: a finish completion that runs while the writer is destroyed calls
  // transitionToStatus, which queues its teardown here. weak_from_this() has already expired by
  // then, so the delegate hears nothing of it.
  writingQueue_.reset();
}

MediaError VideoRecorder::cannotSetupInputError() {
  return MediaError{kErrorDomain, 0, platform::localizedString("Recording cannot be started"),
                    platform::localizedString("Cannot setup asset writer input.")};
}

int64_t VideoRecorder::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

bool VideoRecorder::isReadyForMoreVideo() const {
  bool ready = false;
  // The inputs belong to the writing queue, so the question is asked there. The caller blocks
  // until the work queued before it has run, and each queued append may itself wait for the
  // encoder. After teardown there is no input and the answer is false.
  if (writingQueue_) writingQueue_->sync([&] { ready = videoInput_ && videoInput_->isReadyForMoreMediaData(); });
  return ready;
}

uint64_t VideoRecorder::droppedVideoFrameCount() const {
  std::lock_guard lock(mutex_);
  return droppedVideoFrames_;
}

uint64_t VideoRecorder::droppedAudioBufferCount() const {
  std::lock_guard lock(mutex_);
  return droppedAudioBuffers_;
}

void VideoRecorder::setDelegate(std::weak_ptr<VideoRecorderDelegate> delegate,
                                std::shared_ptr<platform::DispatchQueue> callbackQueue) {
  // A null or expired delegate needs no queue, so callbacks can be turned off with two empty
  // arguments. Notices already queued still go to the delegate they were queued for.
  if (delegate.lock() && !callbackQueue) throw std::invalid_argument("Caller must provide a delegateCallbackQueue");
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  delegateCallbackQueue_ = std::move(callbackQueue);
}

void VideoRecorder::prepareToRecord() {
  {
    std::lock_guard lock(mutex_);
    if (status_ != kStatusIdle) throw std::logic_error("Already prepared, cannot prepare again");
    // Check and change share one lock, so of two simultaneous callers one prepares and the other
    // gets the exception.
    transitionToStatus(kStatusPreparingToRecord, std::nullopt);
  }
  // Preparing on the writing queue keeps every later append behind it.
  writingQueue_->async([this] { prepareOnWritingQueue(); });
}

void VideoRecorder::prepareOnWritingQueue() {
  std::error_code ec;
  // An old file at the URL makes way for the new movie. A missing file is no error, and other
  // failures are ignored at this point.
  std::filesystem::remove(URL_, ec);
  std::optional<MediaError> error;
  MediaError createError;
  auto writer = MovieWriter::create(URL_, platform::media::MovieFileType::QuickTimeMovie, &createError);
  std::shared_ptr<MovieWriterInput> video;
  std::shared_ptr<MovieWriterInput> audio;
  if (!writer) {
    error = createError;
  } else {
    platform::media::VideoOutputSettings vs;
    // A huge 64-bit size could wrap to a small valid one in the cast to int. Capping at one above
    // kMaxDimension keeps an oversized value oversized.
    vs.width = static_cast<int>(std::min<uint64_t>(width_, RGBImage::kMaxDimension + 1ull));
    vs.height = static_cast<int>(std::min<uint64_t>(height_, RGBImage::kMaxDimension + 1ull));
    video = writer->addVideoInput(vs);
    if (!video) error = cannotSetupInputError();
    // Before the camera has sent any audio there is no format to write: the movie is video only.
    const bool withAudio = asbd_.mSampleRate >= 1 && asbd_.mChannelsPerFrame > 0;
    if (!error && withAudio) {
      platform::media::AudioOutputSettings as;
      // Mu-law sources are written as linear PCM, matching what cmSampleBufferFromAudioData
      // decodes them to; other formats are encoded as AAC.
      as.formatID = asbd_.mFormatID == platform::media::kAudioFormatULaw ? platform::media::kAudioFormatLinearPCM
                                                                         : platform::media::kAudioFormatMPEG4AAC;
      as.channels = asbd_.mChannelsPerFrame;
      as.sampleRate = asbd_.mSampleRate;
      as.bitDepth = 16;
      audio = writer->addAudioInput(as);
      if (!audio) error = cannotSetupInputError();
    }
    if (!error) {
      video->setExpectsMediaDataInRealTime(true);
      if (audio) audio->setExpectsMediaDataInRealTime(true);
      if (!writer->startWriting()) error = writer->error();
    }
  }
  // The members are set before the status changes. On failure the teardown queued by
  // transitionToStatus runs after this method and releases what was just stored.
  std::lock_guard lock(mutex_);
  assetWriter_ = std::move(writer);
  videoInput_ = std::move(video);
  audioInput_ = std::move(audio);
  if (error) {
    transitionToStatus(kStatusFailed, error);
  } else {
    transitionToStatus(kStatusRecording, std::nullopt);
  }
}

void VideoRecorder::appendVideoPixelBuffer(std::shared_ptr<const RGBImage> pixelBuffer, MediaTime presentationTime) {
  if (!pixelBuffer || !presentationTime.isValid()) return;
  {
    std::lock_guard lock(mutex_);
    // Media that arrives before preparation is done or after the finish was asked for is dropped
    // without a count. The lock must end before appendSampleBuffer, which takes mutex_ again.
    if (status_ != kStatusRecording) return;
  }
  appendSampleBuffer(nullptr, std::move(pixelBuffer), presentationTime, MediaType::Video);
}

void VideoRecorder::appendAudioSampleBuffer(std::shared_ptr<const SampleBuffer> sampleBuffer) {
  if (!sampleBuffer) return;
  {
    std::lock_guard lock(mutex_);
    if (status_ != kStatusRecording) return;
  }
  appendSampleBuffer(std::move(sampleBuffer), nullptr, MediaTime::invalid(), MediaType::Audio);
}

void VideoRecorder::appendSampleBuffer(std::shared_ptr<const SampleBuffer> sampleBuffer,
                                       std::shared_ptr<const RGBImage> pixelBuffer, MediaTime videoTime,
                                       MediaType mediaType) {
  if (mediaType == MediaType::Audio ? !sampleBuffer : !pixelBuffer) throw std::invalid_argument("NULL sample buffer");
  {
    std::lock_guard lock(mutex_);
    // The status only ever grows, so a finish or failure since the caller's check does not throw
    // here; the queued block below deals with it.
    if (status_ < kStatusRecording) throw std::logic_error("Not ready to record yet");
  }
  writingQueue_->async(
      [this, sampleBuffer = std::move(sampleBuffer), pixelBuffer = std::move(pixelBuffer), videoTime, mediaType] {
        {
          std::lock_guard lock(mutex_);
          // kStatusFinishingRecordingPart1 still passes, so media queued before finishRecording's
          // block reaches the movie. From Part2 on the inputs are marked as finished or the writer
          // is being torn down.
          if (status_ >= kStatusFinishingRecordingPart2) return;
        }
        if (!assetWriter_) return;
        if (!haveStartedSession_) {
          assetWriter_->startSessionAtSourceTime(MediaTime::zero());
          haveStartedSession_ = true;
        }
        MovieWriterInput* input = mediaType == MediaType::Video ? videoInput_.get() : audioInput_.get();
        // In a movie without sound, audio blocks end here and do not count as dropped.
        if (!input) return;
        // With three waits of 10 ms, one item holds the queue for about 30 ms at most before it is
        // given up.
        for (int attempt = 0; attempt < kReadyAttempts; ++attempt) {
          if (!input->waitUntilReadyForMoreMediaData(kReadyWait)) continue;
          bool ok;
          if (mediaType == MediaType::Video) {
            ok = input->appendPixelBuffer(pixelBuffer, videoTime);
          } else {
            // Camera audio blocks carry no time of their own: each follows the samples before it.
            SampleBuffer timed = *sampleBuffer;
            const int32_t rate = static_cast<int32_t>(timed.format.mSampleRate);
            // The time is a sample count over the rate: at 8000 Hz with 16000 samples before it, a
            // block starts at 2 s.
            timed.presentationTime = MediaTime::make(audioSamplesAppended_, rate > 0 ? rate : 1);
            ok = input->appendSampleBuffer(timed);
            if (ok) audioSamplesAppended_ += timed.sampleCount;
          }
          if (!ok) {
            std::lock_guard lock(mutex_);
            // The teardown is only queued, so the input stays valid until this block returns.
            // Later blocks see the failed status and leave.
            transitionToStatus(kStatusFailed, assetWriter_->error());
          }
          return;
        }
        // A live source cannot wait: media the writer cannot take now is dropped, the movie goes on.
        // The dropped samples still take their time: the next block comes after them (the writer
        // fills the gap with silence), so the sound does not run ahead of the picture.
        if (mediaType == MediaType::Audio) audioSamplesAppended_ += sampleBuffer->sampleCount;
        std::lock_guard lock(mutex_);
        ++(mediaType == MediaType::Video ? droppedVideoFrames_ : droppedAudioBuffers_);
      });
}

void VideoRecorder::finishRecording() {
  {
    std::lock_guard lock(mutex_);
    // A queued append can fail at any moment, which a caller cannot foresee, so finishing after a
    // failure is quiet; the delegate gets the error instead.
    if (status_ == kStatusFailed) return;
    if (status_ != kStatusRecording) throw std::logic_error("Not recording");
    transitionToStatus(kStatusFinishingRecordingPart1, std::nullopt);
  }
  writingQueue_->async([this] {
    {
      std::lock_guard lock(mutex_);
      // An append queued ahead of this block may have failed meanwhile; the failure then stands
      // and the writer is left to the teardown.
      if (status_ != kStatusFinishingRecordingPart1) return;
      transitionToStatus(kStatusFinishingRecordingPart2, std::nullopt);
    }
    if (!assetWriter_) return;
    if (videoInput_) videoInput_->markAsFinished();
    if (audioInput_) audioInput_->markAsFinished();
    // The completion uses this pointer because the destructor may already have emptied
    // assetWriter_ when it runs. finishWriting is called without mutex_, which the completion
    // takes.
    MovieWriter* writer = assetWriter_.get();
    writer->finishWriting([this, writer] {
      std::lock_guard lock(mutex_);
      if (writer->status() == platform::media::MovieWriterStatus::Completed) {
        transitionToStatus(kStatusFinished, std::nullopt);
      } else {
        transitionToStatus(kStatusFailed, writer->error());
      }
    });
  });
}

void VideoRecorder::teardownAssetWriterAndInputs() {
  videoInput_.reset();
  audioInput_.reset();
  assetWriter_.reset();
}

void VideoRecorder::transitionToStatus(int64_t newStatus, std::optional<MediaError> error) {
  // A second failure changes nothing, so the teardown and the notice happen once.
  if (newStatus == status_) return;
  if (newStatus == kStatusFinished || newStatus == kStatusFailed) {
    const bool removeFile = newStatus == kStatusFailed;
    // Teardown is queued because the caller may be an append block or the writer's own completion,
    // both still using the objects released here. The file is removed after the writer has been
    // let go.
    writingQueue_->async([this, removeFile] {
      teardownAssetWriterAndInputs();
      if (removeFile) {
        std::error_code ec;
        std::filesystem::remove(URL_, ec);
      }
    });
  }
  status_ = newStatus;
  if (newStatus != kStatusRecording && newStatus != kStatusFinished && newStatus != kStatusFailed) return;
  if (!delegate_.lock() || !delegateCallbackQueue_) return;
  // Weak references keep a waiting notice from prolonging either object's life. The delegate runs
  // in a later queue block, outside this lock, so it can call status() and the other locking
  // methods.
  delegateCallbackQueue_->async([self = weak_from_this(), delegate = delegate_, newStatus, error = std::move(error)] {
    auto recorder = self.lock();
    auto d = delegate.lock();
    if (!recorder || !d) return;
    switch (newStatus) {
      case kStatusRecording:
        d->videoRecorderDidFinishPreparing(*recorder);
        break;
      case kStatusFinished:
        d->videoRecorderDidFinishRecording(*recorder);
        break;
      default:
        d->videoRecorder(*recorder, error);
        break;
    }
  });
}

std::shared_ptr<SampleBuffer> VideoRecorder::cmSampleBufferFromAudioData(std::span<const uint8_t> audioData,
                                                                         AudioStreamBasicDescription asbd) {
  // The negated comparison also rejects NaN, and the upper bound keeps the rate within int32_t for
  // the sample duration below.
  if (audioData.empty() || !(asbd.mSampleRate >= 1) || asbd.mSampleRate > 1e6 || asbd.mChannelsPerFrame == 0)
    return nullptr;
  auto buffer = std::make_shared<SampleBuffer>();
  if (asbd.mFormatID == platform::media::kAudioFormatULaw) {
    buffer->data.resize(audioData.size() * 2);
    std::vector<int16_t> samples(audioData.size());
    platform::media::muLawDecode(audioData, samples);
    for (size_t i = 0; i < samples.size(); ++i) {
      const auto v = static_cast<uint16_t>(samples[i]);
      // Low byte first, whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
      buffer->data[2 * i] = static_cast<uint8_t>(v);
      buffer->data[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    // The description must now fit the decoded data, since the sample count is derived from it:
    // 160 mono mu-law bytes become 320 bytes at 2 per frame, which is 160 samples again.
    asbd.mFormatID = platform::media::kAudioFormatLinearPCM;
    asbd.mFormatFlags = platform::media::kAudioFormatFlagIsSignedInteger | platform::media::kAudioFormatFlagIsPacked;
    asbd.mBitsPerChannel = 16;
    asbd.mBytesPerFrame = 2 * asbd.mChannelsPerFrame;
    asbd.mBytesPerPacket = 2 * asbd.mChannelsPerFrame;
  } else {
    buffer->data.assign(audioData.begin(), audioData.end());
  }
  buffer->format = asbd;
  // A format without a fixed frame size gets a count of 0 instead of a division by zero; an
  // incomplete last frame is not counted.
  buffer->sampleCount = asbd.mBytesPerFrame == 0 ? 0 : static_cast<int64_t>(buffer->data.size() / asbd.mBytesPerFrame);
  buffer->presentationTime = MediaTime::zero();
  buffer->sampleDuration = MediaTime::make(1, static_cast<int32_t>(asbd.mSampleRate));
  return buffer;
}

void VideoRecorder::decode_muLaw(std::span<const uint8_t> input, int64_t inSize, std::span<int16_t> output,
                                 int64_t& outSize) {
  // This comes before the cast below, where a negative size would turn into a huge one.
  if (inSize < 1) {
    outSize = 0;
    return;
  }
  // The smallest of the three wins: inSize 10 with 8 input bytes and room for 4 samples decodes 4
  // and sets outSize to 8.
  const size_t n = std::min({static_cast<size_t>(inSize), input.size(), output.size()});
  platform::media::muLawDecode(input.first(n), output.first(n));
  outSize = static_cast<int64_t>(n * 2);
}

int16_t VideoRecorder::muLaw_Decode(uint8_t byte) {
  return platform::media::muLawDecode(byte);
}
