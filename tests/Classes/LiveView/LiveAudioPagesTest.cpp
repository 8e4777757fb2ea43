// The live pages feed the process's one audio player: the phone page's live panel starts audio when
// the camera reports its video connected, plays the camera's sound through AudioMan (on OpenAL
// Soft's loopback device here) and drops the player when the page leaves; talk-back asks for the
// microphone first and continues only in its answer.
#include <cstdlib>
#include <thread>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/AudioMan.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "platform/media/OpenALOutput.h"
#include "platform/media/RecordPermission.h"

using platform::Value;
namespace cam = tessara::peers::camera;
namespace media = platform::media;

namespace {

constexpr const char* kMac = "B0:C5:54:12:34:57";

class LiveAudioPagesTest : public HubTestBase {
 protected:
  void SetUp() override {
    setenv("ALSOFT_DRIVERS", "null", 0);
    isAudioMuted = false;
    media::setOpenALOutputFactory([this] {
      ++players;
      return std::make_shared<media::OpenALOutput>(media::OpenALOutput::Kind::Loopback, 8000);
    });
    startHub(false);
  }
  void TearDown() override {
    for (const auto& d : hub->tsi()->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
    AudioMan::stopLiveAudio(true);
    media::setOpenALOutputFactory(nullptr);
    media::setRecordPermissionResponder(nullptr);
    HubTestBase::TearDown();
  }
  std::shared_ptr<StandardLiveViewController> openPhonePage(tessara::peers::CameraPeer& peer) {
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
    EXPECT_TRUE(hub->tsi()->camAddDelLocalDevice(true, hub->cameraHandler(), kMac, "TC-2100", "127.0.0.1",
                                                 peer.http().port(), peer.https().port(), "cam-secret"));
    auto page = std::make_shared<StandardLiveViewController>();
    // A camera with talk-back: its bars carry the talk button.
    page->setPageArguments(Value{{"tessaraDevice",
                                  {{"mac", kMac}, {"name", "Desk"}, {"feature", {"2WA"}}, {"device_feature", {"2WA"}}}}});
    hub->mainNavigationController()->pushViewController(page, false);
    platform::RunLoop::main().runUntilIdle();
    return page;
  }
  bool waitFor(const std::function<bool()>& pred) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::seconds(10));
  }
  int players = 0;
};

}  // namespace

TEST_F(LiveAudioPagesTest, PhonePagePlaysTheCamerasSoundAndDropsThePlayerWhenItLeaves) {
  tessara::peers::CameraPeer peer{{.family = "GANTO"}};
  auto page = openPhonePage(peer);
  auto panel = page->liveView();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(waitFor([&] { return panel->audioPacketsPlayed() >= 3; }));
  EXPECT_FALSE(page->isAudioOn()) << "the panel, not the page, plays the sound";
  ASSERT_TRUE(sharedAudioMan);
  EXPECT_EQ(sharedAudioMan->codec(), media::kAudioFormatULaw);
  EXPECT_EQ(players, 1) << "one player for every packet";
  EXPECT_GT(sharedAudioMan->queuedBuffers(), 0);

  NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_FALSE(page->isStreaming());
  EXPECT_FALSE(sharedAudioMan) << "leaving drops the player";
  EXPECT_TRUE(waitFor([&] { return peer.openStreams() == 0; }));
}

TEST_F(LiveAudioPagesTest, TalkBackWaitsForTheMicrophoneAndHalfDuplexDropsThePlayer) {
  tessara::peers::CameraPeer peer{{.family = "GANTO"}};
  auto page = openPhonePage(peer);
  auto panel = page->liveView();
  ASSERT_TRUE(panel);
  ASSERT_TRUE(waitFor([&] { return sharedAudioMan != nullptr; }));

  // Refused on another thread: the alert, and no talk-back.
  std::thread answering;
  media::setRecordPermissionResponder(
      [&](media::RecordPermissionCallback answer) { answering = std::thread([answer] { answer(false); }); });
  panel->talkieStart();
  answering.join();
  ASSERT_TRUE(waitFor([&] { return myUIString::sharedInstance()->isAlertShowing(); }));
  EXPECT_FALSE(panel->isTalking());
  EXPECT_TRUE(panel->b2WayProtect);
  EXPECT_TRUE(sharedAudioMan) << "refused: the camera's sound goes on";
  auto alert = myUIString::sharedInstance()->errorAlert();
  ASSERT_TRUE(alert);
  alert->dismissWithClickedButtonIndex(0, false);
  myUIString::sharedInstance()->reSetAlert();

  media::setRecordPermissionResponder(nullptr);
  panel->talkieStart();
  EXPECT_FALSE(panel->isTalking()) << "the answer comes on the loop";
  ASSERT_TRUE(waitFor([&] { return panel->isTalking(); }));
  EXPECT_FALSE(panel->b2WayProtect);
  const size_t heard = panel->audioPacketsPlayed();
  // Packets keep arriving meanwhile.
  platform::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_FALSE(sharedAudioMan) << "half duplex: no player while the user talks";
  EXPECT_EQ(panel->audioPacketsPlayed(), heard);
  panel->talkieOver();
  EXPECT_FALSE(panel->isTalking());
  EXPECT_TRUE(waitFor([&] { return panel->audioPacketsPlayed() > heard; })) << "listening again after talking";
}
