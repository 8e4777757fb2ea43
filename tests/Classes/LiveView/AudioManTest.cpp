// The live audio player through a real OpenAL Soft context on the loopback device (no sound card):
// a camera's mu-law tone served by the simulated camera through the camera controller is heard as
// the tone from its first packet on; mute, drop and a new player; the formats it plays and the
// ones it refuses; a backend that fails, a stall and a burst, and half an hour without a leak.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>

#include "Classes/Core/AppGlobals.h"
#include "Classes/LiveView/AudioMan.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/media/G711.h"
#include "platform/media/MuLaw.h"
#include "platform/media/OpenALOutput.h"
#include "platform/net/DeviceCertificates.h"
#include "support/audio_fixtures.h"

using platform::Value;
namespace media = platform::media;
namespace audio = tessara::testing::audio;

namespace {

// The loopback device needs no sound system; keep OpenAL Soft from probing one.
const bool kNoSoundSystem = [] { return setenv("ALSOFT_DRIVERS", "null", 0) == 0; }();

constexpr double kManRate = 8000;
// Half of full scale: after 14-bit expansion the player's samples peak at a quarter of it.
constexpr double kManAmplitude = 16384;
// The peak a decoded packet should show: 16384 / 4 = 4096, on the scale where muLaw_Decode ends at
// 8031.
constexpr int kLevel14 = 4096;

// The argument from is the index of the first sample within one endless tone, so packets made with
// a running offset join without a click. At 1000 Hz a period is 8 samples: 512-sample packets hold
// 64 whole periods and would join anyway, but the 500-sample ones of the stall test end half way
// through a period and need the offset.
std::vector<uint8_t> manUlawTone(size_t n, size_t from = 0, double freq = 1000) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i)
    pcm[i] = static_cast<int16_t>(std::lround(kManAmplitude * std::sin(2 * std::numbers::pi * freq * (i + from) / kManRate)));
  std::vector<uint8_t> out(n);
  media::muLawEncode(pcm, out);
  return out;
}

media::AudioStreamBasicDescription describe(uint32_t id, uint32_t channels, uint32_t bits, double rate = kManRate) {
  media::AudioStreamBasicDescription d;
  d.mSampleRate = rate;
  d.mFormatID = id;
  d.mChannelsPerFrame = channels;
  d.mBitsPerChannel = bits;
  return d;
}

// Says 16 bits although each mu-law sample arrives as one byte; the format table below also plays
// mu-law described as 8 bits, with the same result.
const media::AudioStreamBasicDescription kULaw = describe(media::kAudioFormatULaw, 1, 16);

// A loopback output that remembers what was loaded into its buffers, and can fail queueings.
class TestOutput : public media::OpenALOutput {
 public:
  // The device runs at the streams' own 8000 Hz, so one rendered frame uses up one sample of a
  // mu-law packet.
  TestOutput() : OpenALOutput(Kind::Loopback, static_cast<int>(kManRate)) {}
  // Noted before the real call, so a load counts even if the backend then turns it down.
  bool bufferData(uint32_t buffer, int format, std::span<const uint8_t> data, int rate) override {
    loads.push_back({format, data.size(), rate});
    return OpenALOutput::bufferData(buffer, format, data, rate);
  }
  // An injected failure returns before the base is called: the source never gets the buffer, and
  // one failure is used up per attempt.
  bool queueBuffer(uint32_t source, uint32_t buffer) override {
    if (failQueueings > 0) {
      --failQueueings;
      return false;
    }
    return OpenALOutput::queueBuffer(source, buffer);
  }
  // Asks for mono samples, one per frame. The buffer starts as zeros, and the base's render,
  // hidden by this overload, has to be named in full.
  std::vector<int16_t> render(size_t frames) {
    std::vector<int16_t> out(frames);
    EXPECT_TRUE(OpenALOutput::render(out));
    return out;
  }
  struct Load {
    int format;
    size_t bytes;
    int rate;
  };
  std::vector<Load> loads;
  int failQueueings = 0;
};

class AudioManTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is set without overwriting, so a value already in the environment stays in
    // force and still counts as success here.
    ASSERT_TRUE(kNoSoundSystem);
    isAudioMuted = false;
    // Each call adds an entry, so outputs.size() tells how many outputs were made. The vector's
    // own reference keeps an output usable after its player is gone.
    media::setOpenALOutputFactory([this] {
      auto out = std::make_shared<TestOutput>();
      outputs.push_back(out);
      return out;
    });
  }
  void TearDown() override {
    // The player is global and would otherwise carry over into the next test. The factory's lambda
    // holds this fixture's address, so it too must go before the fixture does.
    AudioMan::stopLiveAudio(true);
    isAudioMuted = false;
    media::setOpenALOutputFactory(nullptr);
    platform::RunLoop::main().useVirtualClock(false);
  }
  // The newest output; valid only once a player has been made, since back() on an empty vector is
  // undefined.
  TestOutput& output() { return *outputs.back(); }
  // Plays one packet through the pages' entry, then lets the device play that long.
  std::vector<int16_t> playAndRender(std::span<const uint8_t> packet,
                                     const media::AudioStreamBasicDescription& d = kULaw) {
    // One frame is rendered per packet byte, which matches the packet's length only for mu-law:
    // 512 bytes are 512 samples, 64 ms. If no output was made, the result is plain silence.
    AudioMan::playLiveAudio(packet, d);
    return outputs.empty() ? std::vector<int16_t>(packet.size()) : output().render(packet.size());
  }
  static bool silent(std::span<const int16_t> s) { return audio::peakOf(s) <= 2; }
  // 500 and 2000 Hz are where the 1000 Hz tone would land if played at half or double speed. The
  // peak may be off by 4096 / 20 = 204. A failed ASSERT leaves only this helper, not the calling
  // test.
  static void expectTone(std::span<const int16_t> s, const char* what) {
    ASSERT_GE(s.size(), 400u) << what;
    EXPECT_GT(audio::dominanceDb(s, 1000, 500, kManRate), 20) << what;
    EXPECT_GT(audio::dominanceDb(s, 1000, 2000, kManRate), 20) << what;
    EXPECT_NEAR(audio::peakOf(s), kLevel14, kLevel14 / 20) << what;
  }
  std::vector<std::shared_ptr<TestOutput>> outputs;
};

// Hands every audio block of the camera to the pages' entry, and lets the device play it.
class PlayingRecorder : public tessara::peers::CameraControllerRecorder {
 public:
  // The base class records the block first, which is what the test's wait on audio() counts. The
  // cast relies on the fixture's factory, which makes nothing but TestOutput.
  void onCameraController(tessaraCameraController& c, std::span<const uint8_t> block,
                          const media::AudioStreamBasicDescription& format) override {
    CameraControllerRecorder::onCameraController(c, block, format);
    AudioMan::playLiveAudio(block, format);
    ASSERT_TRUE(sharedAudioMan);
    auto& out = static_cast<TestOutput&>(sharedAudioMan->output());
    auto s = out.render(block.size());
    rendered.insert(rendered.end(), s.begin(), s.end());
  }
  std::vector<int16_t> rendered;
};

}  // namespace

TEST_F(AudioManTest, CamerasMuLawToneIsHeardFromItsFirstPacket) {
  platform::net::DeviceCertificates::shared().forgetAll();
  tessara::peers::CameraPeer peer({.family = "GANTO"});
  const auto tone = manUlawTone(4000);
  peer.setAudio(std::string(tone.begin(), tone.end()), 400);
  peer.setAudioConfig("Audio=yes\r\n");
  auto rec = std::make_shared<PlayingRecorder>();
  auto config = std::make_shared<Value>(Value::object());
  Value info = peer.connInfo();
  info.erase("HTTPS");
  auto controller = tessaraCameraController::initWithDelegate(rec, info, config, "7654321");
  controller->getAudioStream();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return rec->audio().size() >= 10; }));
  // The controller goes before the checks, which read what the recorder has gathered so far.
  controller.reset();
  ASSERT_EQ(rec->audio()[0].format.mFormatID, media::kAudioFormatULaw);
  ASSERT_TRUE(sharedAudioMan);
  EXPECT_EQ(sharedAudioMan->format(), media::kALFormatMono16);
  EXPECT_EQ(outputs.size(), 1u) << "one player for the whole stream";
  // The device's few samples of latency, then the first packet's span is the tone.
  const std::span<const int16_t> heard(rec->rendered);
  // Skips the latency and also the tone's own first sample, which is zero; the next is already
  // about 4096 x 0.707 = 2896, far over the threshold of 100. The limit of 16 samples is 2 ms.
  size_t start = 0;
  while (start < heard.size() && std::abs(heard[start]) < 100) ++start;
  EXPECT_LE(start, 16u);
  expectTone(heard.subspan(start, 400), "first packet");
  expectTone(heard.subspan(start, 3200), "first eight packets");
}

TEST_F(AudioManTest, MuteSilencesDropSilencesAndTheNextPacketMakesANewPlayer) {
  size_t at = 0;
  auto next = [&] {
    auto p = manUlawTone(512, at);
    at += 512;
    return p;
  };
  expectTone(std::span<const int16_t>(playAndRender(next())).subspan(16, 480), "first packet");
  // This second reference keeps the player alive past stopLiveAudio, so its output can still be
  // rendered to prove that it fell silent.
  auto first = sharedAudioMan;
  isAudioMuted = true;
  // (The device's first few samples are the end of what it mixed before.)
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(silent(std::span<const int16_t>(playAndRender(next())).subspan(16))) << "muted " << i;
  EXPECT_EQ(sharedAudioMan, first) << "muting pauses, it does not drop";
  isAudioMuted = false;
  std::vector<int16_t> back;
  for (int i = 0; i < 3; ++i) {
    auto s = playAndRender(next());
    back.insert(back.end(), s.begin(), s.end());
  }
  // Sample 600 lies 88 samples into the second packet after unmuting, so the change from silence
  // to sound is left out of the measurement.
  expectTone(std::span(back).subspan(600, 800), "unmuted");
  AudioMan::stopLiveAudio(true);
  EXPECT_FALSE(sharedAudioMan);
  EXPECT_TRUE(silent(std::span<const int16_t>(static_cast<TestOutput&>(first->output()).render(1000)).subspan(16)))
      << "dropped: silence";
  first.reset();
  expectTone(std::span<const int16_t>(playAndRender(next())).subspan(16, 480), "after the drop");
  EXPECT_NE(sharedAudioMan.get(), nullptr);
  // Counted over the whole test: one output before the drop and one after it, so muting and
  // unmuting made none.
  EXPECT_EQ(outputs.size(), 2u) << "a new player";
}

TEST_F(AudioManTest, StoppedPlayerIgnoresPacketsAndFallsSilent) {
  AudioMan::playLiveAudio(manUlawTone(800), kULaw);
  auto player = sharedAudioMan;
  ASSERT_TRUE(player);
  player->stop();
  EXPECT_FALSE(player->isActive());
  // The next packet goes straight to the stopped player, not through playLiveAudio; an unchanged
  // load count shows that it never reached a buffer.
  const size_t loads = output().loads.size();
  player->fillAudio(manUlawTone(800));
  EXPECT_EQ(output().loads.size(), loads);
  EXPECT_TRUE(silent(std::span<const int16_t>(output().render(1600)).subspan(16)));
  player->clearAll();
  EXPECT_EQ(player->queuedBuffers(), 0);
  player->clearAll();  // nothing queued: nothing happens
  EXPECT_EQ(player->queuedBuffers(), 0);
}

TEST_F(AudioManTest, FormatsItPlaysAndFormatsItRefuses) {
  struct Case {
    const char* name;
    media::AudioStreamBasicDescription d;
    int format;  // 0: refused
    size_t inBytes;
    size_t outBytes;  // loaded into the buffer
  };
  const uint32_t lpcm = media::kAudioFormatLinearPCM;
  // Mu-law bytes double in the buffer because each becomes a 16-bit sample: 321 bytes give 642.
  // Linear PCM is cut to whole frames: 641 bytes at 2 per frame are 320 frames, 640 bytes.
  const Case cases[] = {
      {"1 x 16", describe(lpcm, 1, 16), 0x1101, 640, 640},
      {"2 x 8", describe(lpcm, 2, 8), 0x1102, 640, 640},
      {"1 x 8", describe(lpcm, 1, 8), 0x1100, 640, 640},
      {"2 x 16", describe(lpcm, 2, 16), 0x1103, 640, 640},
      {"ulaw 1 x 8", describe(media::kAudioFormatULaw, 1, 8), 0x1101, 320, 640},
      {"ulaw 1 x 16", kULaw, 0x1101, 321, 642},
      {"odd 16-bit bytes: whole frames only", describe(lpcm, 1, 16), 0x1101, 641, 640},
      {"3 channels", describe(lpcm, 3, 16), 0, 640, 0},
      {"4 bits", describe(lpcm, 1, 4), 0, 640, 0},
      {"aac", describe(media::kAudioFormatMPEG4AAC, 1, 16), 0, 640, 0},
      {"no rate", describe(lpcm, 1, 16, 0), 0, 640, 0},
  };
  for (const auto& c : cases) {
    // Without the drop a case would meet the previous case's player; a new one brings a new output
    // whose list of loads is empty.
    AudioMan::stopLiveAudio(true);
    const std::vector<uint8_t> packet(c.inBytes, 0x55);
    AudioMan::playLiveAudio(packet, c.d);
    // A refused format still gets a player, which remembers the refusal.
    ASSERT_TRUE(sharedAudioMan) << c.name;
    EXPECT_EQ(sharedAudioMan->format(), c.format) << c.name;
    EXPECT_EQ(sharedAudioMan->isRefused(), c.format == 0) << c.name;
    if (c.format == 0) {
      EXPECT_TRUE(output().loads.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(output().loads.size(), 1u) << c.name;
    EXPECT_EQ(output().loads[0].bytes, c.outBytes) << c.name;
    EXPECT_EQ(output().loads[0].format, c.format) << c.name;
    EXPECT_EQ(output().loads[0].rate, 8000) << c.name;
    EXPECT_EQ(sharedAudioMan->queuedBuffers(), 1) << c.name;
  }
  // Mu-law bytes are stored inverted, so 0x00 and 0x80 are the loudest codes: (2 x 15 + 33) x 128
  // - 33 = 8031, negative for 0x00. 0x7F and 0xFF are the two codes for zero.
  EXPECT_EQ(AudioMan::muLaw_Decode(0x00), -8031);
  EXPECT_EQ(AudioMan::muLaw_Decode(0x7F), 0);
  EXPECT_EQ(AudioMan::muLaw_Decode(0x80), 8031);
  EXPECT_EQ(AudioMan::muLaw_Decode(0xFF), 0);
}

namespace {
std::vector<std::string> g_lines;
// Copies the text, so the line need not outlive the call.
void captureLine(const char* line) {
  g_lines.emplace_back(line);
}
}  // namespace

TEST_F(AudioManTest, ARefusedStreamIsLoggedOnceAndKeepsOnePlayer) {
  const uint64_t mask = mytrace::mask();
  // Adds a bit to the trace mask for this test; mask and sink are put back before the first check,
  // so a failing ASSERT cannot leave them changed.
  mytrace::setMask(mask | 0x2);
  mytrace::setSink(captureLine);
  g_lines.clear();
  const auto aac = describe(media::kAudioFormatMPEG4AAC, 1, 16);
  for (int i = 0; i < 50; ++i) AudioMan::playLiveAudio(std::vector<uint8_t>(300, 1), aac);
  mytrace::setSink(nullptr);
  mytrace::setMask(mask);
  EXPECT_EQ(outputs.size(), 1u) << "no new player per packet";
  ASSERT_TRUE(sharedAudioMan);
  EXPECT_EQ(sharedAudioMan->droppedPackets(), 50u);
  size_t refusals = 0;
  for (const auto& l : g_lines) refusals += l.find("refused stream 'aac '") != std::string::npos;
  EXPECT_EQ(refusals, 1u);
}

TEST_F(AudioManTest, SoundReturnsAfterTheBackendFailedFortyQueueings) {
  AudioMan::playLiveAudio(manUlawTone(512), kULaw);  // makes the player
  output().render(512);
  // Forty is more than the player's 32 buffers: were failed queueings counted as queued, the
  // player would run out of buffers and stay silent.
  output().failQueueings = 40;
  size_t at = 512;
  for (int i = 0; i < 40; ++i, at += 512) {
    EXPECT_TRUE(silent(std::span<const int16_t>(playAndRender(manUlawTone(512, at))).subspan(16))) << i;
  }
  EXPECT_EQ(sharedAudioMan->queuedBuffers(), 0) << "failed queueings are not counted";
  std::vector<int16_t> back;
  for (int i = 0; i < 4; ++i, at += 512) {
    auto s = playAndRender(manUlawTone(512, at));
    back.insert(back.end(), s.begin(), s.end());
  }
  expectTone(std::span(back).subspan(32, 1600), "after the failures");
}

TEST_F(AudioManTest, AfterAStallTheQueueStaysUnderTheCap) {
  size_t at = 0;
  for (int i = 0; i < 10; ++i, at += 512) playAndRender(manUlawTone(512, at));
  // The network holds 2 s of packets back, then delivers them at once.
  output().render(16000);
  // Nothing is rendered in this loop, so the 32 x 500 = 16000 samples would pile up to 2 s; the
  // cap has to hold after each packet, not just at the end.
  for (int i = 0; i < 32; ++i, at += 500) {
    AudioMan::playLiveAudio(manUlawTone(500, at), kULaw);
    EXPECT_LE(sharedAudioMan->queuedSeconds(), AudioMan::kMaxQueuedSeconds + 1e-6) << i;
  }
  EXPECT_GT(sharedAudioMan->flushes(), 0u);
  // What plays after the burst is its newest packets, no more than the cap.
  auto after = output().render(8000);
  size_t loud = 0;
  for (int16_t s : after) loud += std::abs(s) > 2;
  // Two of the tone's eight samples per period are zero, so 1000 loud samples mean at least some
  // 1333 samples of sound: the flush must not empty the queue for good.
  EXPECT_GT(loud, 1000u);
  EXPECT_LE(loud, static_cast<size_t>(AudioMan::kMaxQueuedSeconds * kManRate) + 16);
  // And the stream goes on normally.
  std::vector<int16_t> on;
  for (int i = 0; i < 4; ++i, at += 512) {
    auto s = playAndRender(manUlawTone(512, at));
    on.insert(on.end(), s.begin(), s.end());
  }
  expectTone(std::span(on).subspan(600, 1200), "after the burst");
}

TEST_F(AudioManTest, HalfAnHourOfPacketsLeaksNoBuffer) {
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  AudioMan::playLiveAudio(manUlawTone(512), kULaw);
  auto player = sharedAudioMan;
  ASSERT_TRUE(player);
  // Held separately so that isBuffer can still be asked after the player is gone.
  auto out = outputs.back();
  uint64_t ticks = 0;
  // 64 ms packets; every 500th packet the device stalls for 2 s (32 packets) and catches up.
  auto timer = platform::Timer::scheduledUnowned(0.064, true, [&](platform::Timer&) {
    ++ticks;
    AudioMan::playLiveAudio(manUlawTone(512, static_cast<size_t>(ticks) * 512), kULaw);
    // Remainders 0 to 31 skip the rendering, 32 x 64 ms = 2.048 s. Afterwards each tick renders
    // just what it adds, so only a flush can clear the backlog.
    if (ticks % 500 >= 32) out->render(512);
    EXPECT_LE(player->queuedBuffers(), AudioMan::kBufferCount);
  });
  loop.advanceSeconds(30 * 60);
  // The callback refers to this test's locals and must not fire after they are gone.
  timer->invalidate();
  // 1800 s / 0.064 s is 28125 ticks; the bound leaves a little room.
  EXPECT_GE(ticks, 28000u);
  EXPECT_EQ(sharedAudioMan, player) << "one player throughout";
  EXPECT_GT(player->flushes(), 0u);
  // A copy, because the names are checked again after the player is destroyed.
  const auto names = player->bufferNames();
  EXPECT_EQ(std::set<uint32_t>(names.begin(), names.end()).size(), 32u) << "every buffer name still owned once";
  for (uint32_t n : names) EXPECT_TRUE(out->isBuffer(n));
  AudioMan::stopLiveAudio(true);
  EXPECT_EQ(player->queuedBuffers(), 0);
  // The last reference: stopLiveAudio emptied the queue, but the buffers themselves are released
  // only here.
  player.reset();
  for (uint32_t n : names) EXPECT_FALSE(out->isBuffer(n)) << "released with the player";
}
