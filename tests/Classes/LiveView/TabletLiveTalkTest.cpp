// Talk-back from the tablet live page end to end: a simulated camera on 127.0.0.1 streams pictures
// and sound, its talk-back endpoint is the talk-back peer, the microphone a tone. A refused
// microphone (answered on another thread) is the alert and nothing reaches the camera; granted,
// the camera hears the microphone while the page's own sound stops (half duplex) and comes back
// after.
#include <cstdlib>
#include <thread>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/AudioMan.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_talkback.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/TalkbackPeer.h"
#include "platform/media/AudioCapture.h"
#include "platform/media/OpenALOutput.h"
#include "platform/media/RecordPermission.h"

using platform::Value;
namespace cam = tessara::peers::camera;
namespace media = platform::media;

namespace {

constexpr const char* kMac = "B0:C5:54:12:34:58";

class TabletLiveTalkTest : public HubTestBase {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 0);
    isAudioMuted = false;
    media::setOpenALOutputFactory(
        [] { return std::make_shared<media::OpenALOutput>(media::OpenALOutput::Kind::Loopback, 8000); });
    startHub(true);
  }
  void TearDown() override {
    page_.reset();
    for (const auto& d : hub->tsi()->localDevice()) {
      if (d->deviceObject) d->deviceObject.disconnect();
      if (d->twowayObject) d->twowayObject->stopRecording();
      d->twowayObject.reset();
    }
    media::setCaptureSourceFactory(nullptr);
    hub->tsi()->localDevice().clear();
    AudioMan::stopLiveAudio(true);
    media::setOpenALOutputFactory(nullptr);
    media::setRecordPermissionResponder(nullptr);
    HubTestBase::TearDown();
  }
  // The camera streaming pictures and mu-law sound, a local device of the integrator, and the page
  // beside the list for it with talk-back at level 2.
  void openPage(tessara::peers::CameraPeer& peer) {
    TessaraServiceIntegrator::FeatureQueries q;
    q.modelGroup = [](const std::string&) -> std::optional<std::string> { return "CAMERA"; };
    q.deviceConfig = [](uint64_t kind, const std::string&, const std::string&, const std::string&) {
      return kind == 1 ? Value::array({304}) : Value::array();
    };
    q.featureArray = [](const Value& codes, const std::string&, int64_t, const std::string&) {
      Value out = Value::array();
      for (const auto& c : codes)
        if (platform::intValue(c) == 304) out.push_back("GANTO");
      return out;
    };
    hub->tsi()->setFeatureQueries(q);
    peer.setStreamInfo(
        "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
        "vprofileres1=640x360\r\n");
    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(cam::makeJpeg(64, 36, i));
    peer.setJpegFrames(frames, 0);
    peer.setAudio(cam::ulawTone(4000), 400, 0);
    peer.setAudioConfig("Audio=yes\r\n");
    peer.setFrameInterval(std::chrono::milliseconds(20));
    ASSERT_TRUE(hub->tsi()->camAddDelLocalDevice(true, hub->cameraHandler(), kMac, "TC-2100", "127.0.0.1",
                                                 peer.http().port(), peer.https().port(), "cam-secret"));
    const Value info{{"mac", kMac},          {"name", "Desk"},      {"model", "TC-2100"},
                     {"group", "CAMERA"},    {"online", "1"},       {"feature", Value::array({"2WA"})},
                     {"device_feature", Value::array({"2WA"})}};
    page_ = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", info, IPCamLiveVC::kModePage, 1, true, 300, 300);
    window->setRootViewController(page_);
    page_->beginAppearanceTransition(true, false);
    page_->endAppearanceTransition();
    platform::RunLoop::main().runUntilIdle();
  }
  // The camera's talk-back endpoint is the talk-back peer; the microphone a 1 kHz tone.
  void attachTalkback(const tessara::peers::TalkbackPeer& talk) {
    media::setCaptureSourceFactory([] { return media::makeToneSource(1000, 0.5); });
    for (const auto& d : hub->tsi()->localDevice()) {
      const Value info{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", std::to_string(talk.port())}}},
                       {"PASSWORD", "cam-secret"},
                       {"FEATURE", Value::array({"GANTO", "2WA"})}};
      d->twowayObject = makeTwoWayAudioController(hub->tsi()->twoWayAudioDelegate(), info, d->tmp_Dic);
      ASSERT_TRUE(d->twowayObject);
    }
  }
  // Socket work in real time, the talk-back handshake's steps on the virtual clock, which moves in
  // small steps while nothing else is ready (bounded: 20 s of virtual time).
  static bool waitTalking(const std::function<bool()>& pred) {
    auto& loop = platform::RunLoop::main();
    for (int step = 0; step < 400; ++step) {
      if (loop.runUntil(pred, std::chrono::milliseconds(20))) return true;
      loop.advanceSeconds(0.05);
    }
    return pred();
  }

  std::shared_ptr<IPCamLiveVC> page_;
};

TEST_F(TabletLiveTalkTest, RefusedMicrophoneSendsNothingGrantedTalksInTurnWithTheCamerasSound) {
  tessara::peers::CameraPeer peer{{.family = "GANTO"}};
  openPage(peer);
  ASSERT_EQ(page_->featureLevels().walkieTalkie, 2);
  tessara::peers::TalkbackPeer talk({});
  attachTalkback(talk);
  ASSERT_TRUE(waitTalking([&] { return page_->framesShown() > 0 && page_->audioPacketsPlayed() >= 2; }));
  ASSERT_TRUE(sharedAudioMan);

  // Refused on another thread: the alert, nothing at the camera, its sound goes on.
  std::thread answering;
  media::setRecordPermissionResponder(
      [&](media::RecordPermissionCallback answer) { answering = std::thread([answer] { answer(false); }); });
  page_->ptzButtonWalkieTalieClick(page_->_ptzButtonWalkieTalkie.get());
  answering.join();
  ASSERT_TRUE(waitTalking([] { return myUIString::sharedInstance()->isAlertShowing(); }));
  EXPECT_EQ(myUIString::sharedInstance()->errorAlert()->message(),
            platform::localizedString("IPCAM_MICROPHONE_DENIED_ALERT_MSG"));
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(talk.sampleCount(), 0u) << "a refused microphone sends nothing";
  EXPECT_EQ(talk.openConnections(), 0);
  EXPECT_FALSE(page_->_audioRecording);
  const size_t before = page_->audioPacketsPlayed();
  EXPECT_TRUE(waitTalking([&] { return page_->audioPacketsPlayed() > before; })) << "the camera is still heard";
  resetPresenter();

  // Granted: the camera's sound stops first, then the camera hears the microphone.
  media::setRecordPermissionResponder(nullptr);
  page_->ptzButtonWalkieTalieClick(page_->_ptzButtonWalkieTalkie.get());
  ASSERT_TRUE(waitTalking([&] { return talk.sampleCount() > 800; })) << "the camera hears the microphone";
  EXPECT_TRUE(waitTalking([&] { return page_->_audioRecording; })) << "the camera's answer marks the talk";
  EXPECT_FALSE(sharedAudioMan) << "half duplex: no player while the user talks";
  const size_t heard = page_->audioPacketsPlayed();
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(page_->audioPacketsPlayed(), heard) << "nothing played while talking";

  // A second tap ends the talk; the camera is heard again.
  page_->ptzButtonWalkieTalieClick(page_->_ptzButtonWalkieTalkie.get());
  EXPECT_FALSE(page_->_audioRecording);
  EXPECT_TRUE(waitTalking([&] { return sharedAudioMan && page_->audioPacketsPlayed() > heard; }))
      << "listening again after talking";
  EXPECT_TRUE(waitTalking([&] {
    const auto t = talk.controlTypes();
    return !t.empty() && t.back() == 6u;
  })) << "the end of the talk reached the camera";
}

}  // namespace
