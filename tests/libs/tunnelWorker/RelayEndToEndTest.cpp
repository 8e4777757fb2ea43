// From the connection module to a simulated camera reached only through the relay tunnel: the
// worker finds no direct path, builds the relay, and the camera's CGIs and its MJPEG stream travel
// through the tunnel's local port with the camera's own account. A relay that dies mid-stream
// ends in the worker's relay-loss answer and in the end of the stream.
#include <gtest/gtest.h>

#include "RelayWorld.h"
#include "myConnectionModule.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"

namespace {

using namespace workertest;
using tessara::peers::CameraPeer;

class Owner : public myConnectionModuleDelegate,
              public myConnectionModuleDataDelegate,
              public myConnectionModuleBufferDelegate {
 public:
  std::vector<std::pair<int64_t, int64_t>> events;  // event, response code
  std::vector<std::string> bodies;
  size_t streamed = 0;
  void onDeviceConnection(myConnectionModule&, const std::string&, int64_t event, int64_t code) override {
    events.emplace_back(event, code);
  }
  void onDeviceConnection(myConnectionModule&, std::span<const uint8_t> data) override {
    bodies.emplace_back(reinterpret_cast<const char*>(data.data()), data.size());
  }
  void onDeviceConnection(myConnectionModule&, myBuffer& buffer) override {
    streamed += buffer.length();
    buffer.setReadIndex(buffer.writeIndex());
  }
};

class RelayEndToEnd : public WorkerTest {
 protected:
  // A camera that is not on the local network: its information names an address where nothing
  // answers, so the relay is its only path. The key is in use (capability 0x200).
  void reachCameraThroughRelay(CameraPeer& camera) {
    tcpRelay(1, camera.http().port(), 0x200);
    registerDevice("mac=001122AABBCC&caps=512&intip=" + address(5) + "&lhttp=9");
    ASSERT_TRUE(directTestsDone());
    ASSERT_EQ(worker_->getTunnel(kNo, 1, 20, false, 1), 0);
    ASSERT_TRUE(relayReady(1));
    ASSERT_TRUE(answered(1));
    ASSERT_EQ(user_->answers[0].state, 1);
    ASSERT_EQ(user_->answers[0].connType, 3);
    const tunnelInfo& end = user_->answers[0].servcInfo.at("031");
    url_ = "http://" + end.ip + ":" + std::to_string(end.port);
    ASSERT_TRUE(tcpRelays_[0]->keySeen());
  }
  std::string url_;
};

TEST_F(RelayEndToEnd, ACameraAnswersItsCgisThroughTheTunnel) {
  CameraPeer camera({});
  camera.setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\n");
  reachCameraThroughRelay(camera);
  auto owner = std::make_shared<Owner>();
  auto module = myConnectionModule::initWithDelegate(owner);
  module->connectWithURL(url_ + "/config/stream_info.cgi", 20, "admin", camera.options().password, 4096, 0, "get",
                         std::nullopt);
  ASSERT_TRUE(pump([&] { return !owner->bodies.empty(); }, 5));
  EXPECT_EQ(owner->bodies[0], "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\n");
  EXPECT_EQ(camera.requestCount("/config/stream_info.cgi"), 1u);
  // Only the tunnel reached the camera: the direct test address never answered.
  EXPECT_EQ(conn().servcType[1], 0);
  module->disconnect();
}

TEST_F(RelayEndToEnd, ARelayThatDiesMidStreamEndsTheStreamAndIsReported) {
  CameraPeer camera({});
  std::vector<std::string> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(tessara::peers::camera::makeJpeg(160, 120, i));
  camera.setJpegFrames(frames, 0);
  camera.setFrameInterval(std::chrono::milliseconds(20));
  reachCameraThroughRelay(camera);
  auto owner = std::make_shared<Owner>();
  auto module = myConnectionModule::initWithDelegate(owner);
  module->connectWithURL(url_ + "/video/mjpg.cgi", 50, "admin", camera.options().password, 1 << 20, 1, "get",
                         std::nullopt);
  ASSERT_TRUE(workerWaitFor([&] { return owner->streamed > 20000; }));
  tcpRelays_[0]->dropTunnel();
  ASSERT_TRUE(workerWaitFor([&] { return (tsa_get_status(bid(1).c_str()) >> 8) != 2; }));
  // The worker's 2 s check finds the lost tunnel: the answer a user acts on.
  ASSERT_TRUE(answered(2, 2.5));
  const Answer& a = user_->answers[1];
  EXPECT_EQ(a.state, -2);
  EXPECT_EQ(a.event, 1);
  EXPECT_EQ(a.errorCode & 0xF0, 0x80);
  EXPECT_TRUE(a.servcInfo.empty() || !a.servcInfo.count("031"));
  // No byte comes through the closed tunnel any more, and the stream's slot is given up (a stream
  // that simply stops is noticed by the connection's own watchdog).
  const size_t after = owner->streamed;
  ASSERT_TRUE(pump([&] { return module->openConnections() == 0; }, 60, 0.5));
  EXPECT_EQ(owner->streamed, after);
  EXPECT_FALSE(owner->events.empty());
}

}  // namespace
