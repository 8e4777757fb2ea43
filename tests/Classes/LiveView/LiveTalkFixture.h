#pragma once
// What the live pages' talk-back tests share: a simulated camera on 127.0.0.1 streaming pictures
// and mu-law sound as a local device of the integrator, its talk-back endpoint pointed at a
// talk-back peer with a tone for the microphone, and the clean-up of both.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Classes/Core/HubFixture.h"
#include "Classes/LiveView/AudioMan.h"
#include "libs/TessaraServiceIntegrator/TSIAdapters_talkback.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/TalkbackPeer.h"
#include "platform/media/AudioCapture.h"
#include "platform/media/OpenALOutput.h"
#include "platform/media/RecordPermission.h"

class LiveTalkTestBase : public HubTestBase {
 protected:
  // The camera (model group CAMERA, feature code 304 as "GANTO") streams 640x360 MJPEG and sound.
  bool addTalkCamera(tessara::peers::CameraPeer& peer, const char* mac) {
    namespace cam = tessara::peers::camera;
    TessaraServiceIntegrator::FeatureQueries q;
    q.modelGroup = [](const std::string&) -> std::optional<std::string> { return "CAMERA"; };
    q.deviceConfig = [](uint64_t kind, const std::string&, const std::string&, const std::string&) {
      return kind == 1 ? platform::Value::array({304}) : platform::Value::array();
    };
    q.featureArray = [](const platform::Value& codes, const std::string&, int64_t, const std::string&) {
      platform::Value out = platform::Value::array();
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
    return hub->tsi()->camAddDelLocalDevice(true, hub->cameraHandler(), mac, "TC-2100", "127.0.0.1",
                                            peer.http().port(), peer.https().port(), "cam-secret");
  }

  // The camera's talk-back endpoint is the talk-back peer; the microphone a 1 kHz tone.
  void attachTalkback(const tessara::peers::TalkbackPeer& talk) {
    platform::media::setCaptureSourceFactory([] { return platform::media::makeToneSource(1000, 0.5); });
    for (const auto& d : hub->tsi()->localDevice()) {
      const platform::Value info{{"HTTP", {{"servip", "127.0.0.1"}, {"servport", std::to_string(talk.port())}}},
                                 {"PASSWORD", "cam-secret"},
                                 {"FEATURE", platform::Value::array({"GANTO", "2WA"})}};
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

  // Ends every camera connection and talk-back, then the audio the pages started.
  void tearDownTalk() {
    for (const auto& d : hub->tsi()->localDevice()) {
      if (d->deviceObject) d->deviceObject.disconnect();
      if (d->twowayObject) d->twowayObject->stopRecording();
      d->twowayObject.reset();
    }
    platform::media::setCaptureSourceFactory(nullptr);
    hub->tsi()->localDevice().clear();
    AudioMan::stopLiveAudio(true);
    platform::media::setOpenALOutputFactory(nullptr);
    platform::media::setRecordPermissionResponder(nullptr);
  }
};
