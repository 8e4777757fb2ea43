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
#include "LiveTalkFixture.h"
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

constexpr const char* kAudioCameraMac = "B0:C5:54:12:34:57";

class LiveAudioPagesTest : public LiveTalkTestBase {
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
    platform::UserDefaults::standard().removeObjectForKey("full_duplex");
    tearDownTalk();
    HubTestBase::TearDown();
  }
  std::shared_ptr<StandardLiveViewController> openPhonePage(tessara::peers::CameraPeer& peer) {
    EXPECT_TRUE(addTalkCamera(peer, kAudioCameraMac));
    auto page = std::make_shared<StandardLiveViewController>();
    // A camera with talk-back: its bars carry the talk button.
    page->setPageArguments(
        Value{{"tessaraDevice",
               {{"mac", kAudioCameraMac}, {"name", "Desk"}, {"feature", {"2WA"}}, {"device_feature", {"2WA"}}}}});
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
  hub->saveDeviceFullDuplexEnabled(kAudioCameraMac, true);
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
