/*
 * Plays live sound packet by packet through one OpenAL source and a fixed set of buffers.
 * playLiveAudio makes the shared player on an unmuted packet, binds it to that packet's
 * description and passes the bytes to fillAudio, which expands mu-law, limits the waiting sound,
 * queues a buffer and keeps the source playing. m_availableBufferIndex counts the queued buffers
 * and queuedFrames_ holds their lengths, oldest first, so the two must change together.
 * stopLiveAudio gives the player up, and a later unmuted packet makes a new one.
 */
#include "AudioMan.h"

#include <algorithm>
#include <numeric>

#include "Classes/Core/AppGlobals.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/media/MuLaw.h"

namespace media = platform::media;

namespace {

// Trace level of the player's refusals (warnings).
constexpr uint64_t kAudioWarning = 0x2;
// Rates a camera's audio may have; anything else is a broken description.
constexpr double kMinRate = 1000;
constexpr double kMaxRate = 192000;

}  // namespace

std::shared_ptr<AudioMan> AudioMan::init() {
  auto output = media::makeOpenALOutput();
  if (!output || !output->isOpen()) return nullptr;
  return std::make_shared<AudioMan>(std::move(output));
}

AudioMan::AudioMan(std::shared_ptr<media::OpenALOutput> output) : m_output(std::move(output)) {}

AudioMan::~AudioMan() {
  if (!m_output) return;
  if (haveSource_) {
    // OpenAL refuses to delete a buffer still attached to a source, so the source is stopped,
    // emptied and detached before the deletions below.
    m_output->stop(m_source);
    for (int i = 0; i < kBufferCount; ++i) {
      uint32_t name = 0;
      if (!m_output->unqueueBuffer(m_source, name)) break;
    }
    m_output->detachBuffers(m_source);
  }
  if (haveBuffers_)
    for (uint32_t name : m_buffers) m_output->deleteBuffer(name);
  if (haveSource_) m_output->deleteSource(m_source);
}

int AudioMan::formatFor(uint32_t channels, uint32_t bits) {
  if (channels == 1 && bits == 8) return media::kALFormatMono8;
  if (channels == 1 && bits == 16) return media::kALFormatMono16;
  if (channels == 2 && bits == 8) return media::kALFormatStereo8;
  if (channels == 2 && bits == 16) return media::kALFormatStereo16;
  return 0;
}

bool AudioMan::bindAudioDescription(const media::AudioStreamBasicDescription& d) {
  // Bound once: a player keeps the stream it was made for.
  if (bound_) return !refused_;
  // Set before the checks, so a refused stream stays refused: later packets are counted as dropped
  // instead of trying, and logging, again.
  bound_ = true;
  m_channels = static_cast<int>(d.mChannelsPerFrame);
  m_bitDepth = static_cast<int>(d.mBitsPerChannel);
  m_sampleRate = static_cast<int>(d.mSampleRate);
  m_codec = d.mFormatID;
  const bool mu = m_codec == media::kAudioFormatULaw;
  // Mu-law arrives as one byte a sample but is played expanded, so a mono stream gets the Mono16
  // format.
  if (mu) m_bitDepth = 16;  // the expanded samples
  const bool knownCodec = mu || m_codec == media::kAudioFormatLinearPCM;
  const bool rateOk = d.mSampleRate >= kMinRate && d.mSampleRate <= kMaxRate;
  m_format = knownCodec && rateOk ? formatFor(d.mChannelsPerFrame, static_cast<uint32_t>(m_bitDepth)) : 0;
  if (m_format == 0) {
    refused_ = true;
    myDebugPrint(kAudioWarning, "%p <> %s refused stream '%c%c%c%c' %u ch %u bits %.0f Hz: its audio is dropped\n",
                 static_cast<void*>(this), __func__, static_cast<char>(m_codec >> 24), static_cast<char>(m_codec >> 16),
                 static_cast<char>(m_codec >> 8), static_cast<char>(m_codec), d.mChannelsPerFrame, d.mBitsPerChannel,
                 d.mSampleRate);
    return false;
  }
  haveSource_ = m_output->genSource(m_source);
  haveBuffers_ = m_output->genBuffers(m_buffers);
  if (!haveSource_ || !haveBuffers_) {
    refused_ = true;
    myDebugPrint(kAudioWarning, "%p <> %s no OpenAL source or buffers: audio is dropped\n", static_cast<void*>(this),
                 __func__);
    return false;
  }
  return true;
}

void AudioMan::fillAudio(std::span<const uint8_t> bytes) {
  if (!m_active) return;
  if (!bound_ || refused_) {
    ++dropped_;
    return;
  }
  std::vector<int16_t> expanded;
  std::span<const uint8_t> data = bytes;
  if (m_codec == media::kAudioFormatULaw) {
    decode_muLaw(bytes, expanded);
    data = {reinterpret_cast<const uint8_t*>(expanded.data()), expanded.size() * sizeof(int16_t)};
  }
  // OpenAL takes whole frames only.
  const size_t frameBytes = static_cast<size_t>(m_bitDepth / 8 * m_channels);
  data = data.first(data.size() - data.size() % frameBytes);
  if (data.empty()) return;
  const int frames = static_cast<int>(data.size() / frameBytes);

  // Played buffers are taken back first, so that they neither count towards the cap nor use up the
  // set.
  reclaimProcessed();
  // Hold the waiting sound to the cap: after a stall the queue starts again from this packet.
  const double packetSeconds = static_cast<double>(frames) / m_sampleRate;
  // The cap leaves room for two packets, so long ones do not flush each other: with packets of 1 s
  // it is at least 2 s. The 1e-9 below absorbs rounding when the sum meets the cap exactly.
  const double cap = std::max(kMaxQueuedSeconds, 2 * packetSeconds);
  if (m_availableBufferIndex > 0 &&
      (m_availableBufferIndex >= kBufferCount || queuedSeconds() + packetSeconds > cap + 1e-9))
    flushQueue();
  if (m_availableBufferIndex >= kBufferCount) {
    ++dropped_;
    update();
    return;
  }
  // Slots from m_availableBufferIndex on hold the free names. With A and B queued out of A B C D,
  // the next packet takes C; if A comes back before that, it goes into slot 1 and is used next.
  const uint32_t name = m_buffers[static_cast<size_t>(m_availableBufferIndex)];
  // A buffer counts as queued only when OpenAL took it; otherwise it stays free.
  if (!m_output->bufferData(name, m_format, data, m_sampleRate) || !m_output->queueBuffer(m_source, name)) {
    ++dropped_;
    update();
    return;
  }
  ++m_availableBufferIndex;
  queuedFrames_.push_back(frames);
  update();
}

void AudioMan::update() {
  if (!haveSource_) return;
  // A source stops by itself when its queue runs dry, and it is also silent after a pause or a
  // flush; this starts it again once something is queued.
  if (m_availableBufferIndex > 0 && m_output->sourceState(m_source) != media::kALPlaying) m_output->play(m_source);
  reclaimProcessed();
}

void AudioMan::reclaimProcessed() {
  if (!haveSource_) return;
  for (int n = m_output->buffersProcessed(m_source); n > 0; --n) {
    uint32_t name = 0;
    if (!m_output->unqueueBuffer(m_source, name)) break;
    returnBuffer(name);
  }
}

void AudioMan::returnBuffer(uint32_t name) {
  if (m_availableBufferIndex <= 0) return;
  --m_availableBufferIndex;
  m_buffers[static_cast<size_t>(m_availableBufferIndex)] = name;
  if (!queuedFrames_.empty()) queuedFrames_.erase(queuedFrames_.begin());
}

void AudioMan::flushQueue() {
  ++flushes_;
  dropped_ += static_cast<uint64_t>(m_availableBufferIndex);
  // A stopped source has played (processed) every buffer, so all of them come off the queue.
  m_output->stop(m_source);
  reclaimProcessed();
}

double AudioMan::queuedSeconds() {
  if (!haveSource_ || m_sampleRate <= 0 || queuedFrames_.empty()) return 0;
  const int64_t total = std::accumulate(queuedFrames_.begin(), queuedFrames_.end(), int64_t{0});
  const int state = m_output->sourceState(m_source);
  // The offset counts from the start of the queue: with three 160-frame packets at 8000 Hz and 80
  // frames played, (480 - 80) / 8000 = 0.05 s still waits. In other states the whole queue counts
  // as waiting.
  const int64_t played = state == media::kALPlaying || state == media::kALPaused ? m_output->sampleOffset(m_source) : 0;
  return static_cast<double>(std::max<int64_t>(0, total - played)) / m_sampleRate;
}

void AudioMan::pause() {
  if (haveSource_) m_output->pause(m_source);
}

int AudioMan::stop() {
  m_active = false;
  if (haveSource_) m_output->stop(m_source);
  return 0;
}

// OpenAL releases only played buffers, and stopping a source marks its buffers as played, so
// stop() has to come first; otherwise the loop ends at the first refusal.
void AudioMan::clearAll() {
  if (!haveSource_) return;
  for (int n = m_output->buffersQueued(m_source); n > 0; --n) {
    uint32_t name = 0;
    if (!m_output->unqueueBuffer(m_source, name)) break;
    returnBuffer(name);
  }
}

int16_t AudioMan::muLaw_Decode(uint8_t byte) {
  return media::muLawDecode(byte);
}

void AudioMan::decode_muLaw(std::span<const uint8_t> in, std::vector<int16_t>& out) {
  out.resize(in.size());
  media::muLawDecode(in, out);
}

void AudioMan::playLiveAudio(std::span<const uint8_t> bytes, const media::AudioStreamBasicDescription& description) {
  if (isAudioMuted) {
    if (sharedAudioMan) sharedAudioMan->pause();
    return;
  }
  if (!sharedAudioMan) {
    auto player = init();
    if (!player) return;  // no output device: the next packet tries again
    // The result is not checked, because a refused player is kept too and fillAudio drops its
    // packets.
    player->bindAudioDescription(description);
    sharedAudioMan = std::move(player);
  }
  // The packet that made the player is played too.
  auto player = sharedAudioMan;
  player->fillAudio(bytes);
}

void AudioMan::stopLiveAudio(bool clearQueue) {
  auto player = std::move(sharedAudioMan);
  sharedAudioMan.reset();
  if (!player) return;
  player->stop();
  if (clearQueue) player->clearAll();
}
