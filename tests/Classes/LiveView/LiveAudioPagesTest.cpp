// The live pages feed the process's one audio player: the phone page's live panel starts audio when
// the camera reports its video connected, plays the camera's sound through AudioMan (on OpenAL
// Soft's loopback device here) and drops the player when the page leaves; talk-back asks for the
// microphone first and continues only in its answer, then talks to the camera's talk-back endpoint:
// a busy camera, one gone mid-talk, one ending the upload or refusing the password is the talk-back
// alert with the camera's connection closed at once, and full duplex keeps the player.
#include <cstdlib>
#include <thread>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/AudioMan.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "Classes/LiveView/StdLiveView.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_talkback.h"
#include "libs/tessaraCameraModule/myTwoWayAudioController.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/TalkbackPeer.h"
#include "platform/media/AudioCapture.h"
#include "platform/media/OpenALOutput.h"
#include "platform/media/RecordPermission.h"
#include "platform/ui/testing/Driver.h"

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
    for (const auto& d : hub->tsi()->localDevice()) {
      if (d->deviceObject) d->deviceObject.disconnect();
      if (d->twowayObject) d->twowayObject->stopRecording();
      d->twowayObject.reset();
    }
    media::setCaptureSourceFactory(nullptr);
    platform::UserDefaults::standard().removeObjectForKey("full_duplex");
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

namespace {

TEST_F(LiveAudioPagesTest, TalkBackThatTheCameraRefusesOrLosesIsTheAlertAndListeningAgain) {
  using Talk = tessara::peers::TalkbackPeer;
  struct Case {
    const char* name;
    Talk::Options camera;
    bool heardFirst;  // the camera heard the microphone before the end
  };
  for (const Case& c : {Case{"busy camera", {.ending = Talk::Ending::Busy409}, false},
                        Case{"camera gone mid-talk", {.ending = Talk::Ending::Reset, .afterAudioPackets = 4}, true},
                        Case{"camera ends the upload", {.ending = Talk::Ending::End200}, false},
                        Case{"password refused after the retries", {.password = "changed-on-the-camera"}, false}}) {
    SCOPED_TRACE(c.name);
    tessara::peers::CameraPeer peer{{.family = "GANTO"}};
    auto page = openPhonePage(peer);
    auto panel = page->liveView();
    ASSERT_TRUE(panel);
    Talk talk(c.camera);
    attachTalkback(talk);
    ASSERT_TRUE(waitTalking([&] { return panel->audioPacketsPlayed() >= 2; }));

    panel->talkButtonTapped();
    ASSERT_TRUE(waitTalking([&] { return panel->isTalking(); }));
    ASSERT_TRUE(waitTalking([] { return myUIString::sharedInstance()->isAlertShowing(); })) << "no talk-back alert";
    auto alert = myUIString::sharedInstance()->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), StdLiveView::kTagTwoWayError);
    EXPECT_EQ(talk.sampleCount() > 0, c.heardFirst);
    EXPECT_TRUE(page->isStreaming()) << "the live view stays";
    // The camera sees its talk-back connection end with the failure, not when the page leaves.
    EXPECT_TRUE(waitTalking([&] { return talk.openConnections() == 0; })) << "talk-back connection left open";

    // Answered: talk-back is over, the buttons come back and the camera is heard again.
    platform::ui::testing::Driver driver(window);
    ASSERT_EQ(driver.alertButtons().size(), 1u);
    ASSERT_TRUE(driver.answerAlert(driver.alertButtons().front())) << driver.lastError();
    EXPECT_FALSE(panel->isTalking());
    EXPECT_TRUE(panel->b2WayProtect);
    EXPECT_TRUE(panel->stdscrollView->talkButton->isEnabled());
    EXPECT_FALSE(panel->bMute);
    const size_t heard = panel->audioPacketsPlayed();
    EXPECT_TRUE(waitTalking([&] { return sharedAudioMan && panel->audioPacketsPlayed() > heard; }))
        << "listening again after the failed talk";

    NotificationCenterHandler::sharedInstance().postNotificationName("jumpToList");
    platform::RunLoop::main().advanceSeconds(1);
    for (const auto& d : hub->tsi()->localDevice()) d->twowayObject.reset();
    EXPECT_TRUE(waitTalking([&] { return talk.openConnections() == 0; })) << "no talk-back connection left";
    EXPECT_TRUE(waitTalking([&] { return peer.openStreams() == 0; }));
    for (const auto& d : hub->tsi()->localDevice())
      if (d->deviceObject) d->deviceObject.disconnect();
    hub->tsi()->localDevice().clear();
  }
}

// A camera that takes the talk-back connection and never answers: each ask runs out after the
// connection's read time-out (180 s), the controller asks three times more, then the page shows
// the talk-back alert; no connection stays open and the live view goes on.
TEST_F(LiveAudioPagesTest, SilentTalkBackEndpointIsTheAlertAfterTheRetries) {
  using Talk = tessara::peers::TalkbackPeer;
  tessara::peers::CameraPeer peer{{.family = "GANTO"}};
  auto page = openPhonePage(peer);
  auto panel = page->liveView();
  ASSERT_TRUE(panel);
  Talk talk({.ending = Talk::Ending::Silent});
  attachTalkback(talk);
  ASSERT_TRUE(waitTalking([&] { return panel->audioPacketsPlayed() >= 2; }));

  panel->talkButtonTapped();
  auto& loop = platform::RunLoop::main();
  auto alertShown = [] { return myUIString::sharedInstance()->isAlertShowing(); };
  // Bounded: four asks, each waited for in real time, then its time-out (180 s) on the virtual clock.
  for (size_t ask = 1; ask <= 1 + myTwoWayAudioController::kMaxRetries && !alertShown(); ++ask) {
    ASSERT_TRUE(waitTalking([&] { return talk.connectionsAccepted() >= ask; })) << "ask " << ask;
    // In one-second steps, each with some real time: the camera's video keeps arriving meanwhile,
    // so its own time-outs see a live stream.
    for (int second = 0; second < 181 && !alertShown(); ++second) {
      loop.runUntil([] { return false; }, std::chrono::milliseconds(10));
      loop.advanceSeconds(1);
    }
  }
  ASSERT_TRUE(waitTalking(alertShown)) << "no talk-back alert";
  auto alert = myUIString::sharedInstance()->errorAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), StdLiveView::kTagTwoWayError);
  EXPECT_EQ(talk.connectionsAccepted(), 1u + myTwoWayAudioController::kMaxRetries);
  EXPECT_EQ(talk.sampleCount(), 0u);
  EXPECT_TRUE(waitTalking([&] { return talk.openConnections() == 0; })) << "talk-back connection left open";
  EXPECT_TRUE(page->isStreaming()) << "the live view stays";
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.answerAlert(driver.alertButtons().front())) << driver.lastError();
  EXPECT_FALSE(panel->isTalking());
  EXPECT_TRUE(panel->stdscrollView->talkButton->isEnabled());
}

TEST_F(LiveAudioPagesTest, FullDuplexTalksAndKeepsThePlayer) {
  tessara::peers::CameraPeer peer{{.family = "GANTO"}};
  hub->saveDeviceFullDuplexEnabled(kMac, true);
  auto page = openPhonePage(peer);
  auto panel = page->liveView();
  ASSERT_TRUE(panel);
  tessara::peers::TalkbackPeer talk({});
  attachTalkback(talk);
  ASSERT_TRUE(waitTalking([&] { return sharedAudioMan != nullptr && panel->audioPacketsPlayed() >= 2; }));

  panel->talkButtonTapped();
  ASSERT_TRUE(waitTalking([&] { return panel->isTalking() && panel->stdscrollView->talkButton->isEnabled(); }))
      << "the camera answered the talk-back";
  EXPECT_TRUE(panel->talkFullDuplex());
  EXPECT_FALSE(panel->bMute);
  ASSERT_TRUE(waitTalking([&] { return talk.sampleCount() > 800; })) << "the camera hears the microphone";
  const auto types = talk.controlTypes();
  EXPECT_NE(std::find(types.begin(), types.end(), 7u), types.end()) << "the full-duplex handshake";
  const size_t heard = panel->audioPacketsPlayed();
  EXPECT_TRUE(waitTalking([&] { return panel->audioPacketsPlayed() > heard + 2; })) << "the camera is heard while talking";
  EXPECT_TRUE(sharedAudioMan) << "full duplex keeps the player";
  EXPECT_EQ(peer.openStreams() > 0, true);

  panel->talkButtonTapped();
  EXPECT_FALSE(panel->isTalking());
  ASSERT_TRUE(waitTalking([&] {
    const auto t = talk.controlTypes();
    return !t.empty() && t.back() == 6u;
  })) << "the end of the talk reached the camera";
  EXPECT_TRUE(sharedAudioMan);
}

}  // namespace
