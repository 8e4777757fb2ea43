// Talk-back from the tablet live page end to end: a simulated camera on 127.0.0.1 streams pictures
// and sound, its talk-back endpoint is the talk-back peer, the microphone a tone. A refused
// microphone (answered on another thread) is the alert and nothing reaches the camera; granted,
// the camera hears the microphone while the page's own sound stops (half duplex) and comes back
// after.
#include <cstdlib>
#include <thread>

#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/HubFixture.h"
#include "LiveTalkFixture.h"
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

constexpr const char* kTalkCameraMac = "B0:C5:54:12:34:58";

class TabletLiveTalkTest : public LiveTalkTestBase {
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
    tearDownTalk();
    HubTestBase::TearDown();
  }
  // The camera streaming pictures and mu-law sound, a local device of the integrator, and the page
  // beside the list for it with talk-back at level 2.
  void openPage(tessara::peers::CameraPeer& peer) {
    ASSERT_TRUE(addTalkCamera(peer, kTalkCameraMac));
    const Value info{{"mac", kTalkCameraMac},
                     {"name", "Desk"},
                     {"model", "TC-2100"},
                     {"group", "CAMERA"},
                     {"online", "1"},
                     {"feature", Value::array({"2WA"})},
                     {"device_feature", Value::array({"2WA"})}};
    page_ = IPCamLiveVC::create("IPCamLiveVC_Standard_iPad", info, IPCamLiveVC::kModePage, 1, true, 300, 300);
    window->setRootViewController(page_);
    page_->beginAppearanceTransition(true, false);
    page_->endAppearanceTransition();
    platform::RunLoop::main().runUntilIdle();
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
