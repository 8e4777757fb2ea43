// The home network's cloud lists the demo camera's local recording pairing as the camera holds it:
// the hub signed in to the home sees the camera paired; once the camera was unbound, the account's
// list read again offers it for pairing; once a pairing was written to it, the next list has it
// paired again.
#include <gtest/gtest.h>

#include "Classes/Devices/DeviceListHome.h"
#include "peers/localrecording/LRCameraPeer.h"

namespace {

using devicetests::demo;
using devicetests::homeText;
using platform::Value;

class LocalRecordingHomeList : public devicetests::DeviceListHome {
 protected:
  void SetUp() override {
    camera = homeText(demo()["camera"], "tessara_id");
    ASSERT_TRUE(home()->cameraLocalRecording());
    held = home()->cameraLocalRecording()->config();
  }
  void TearDown() override {
    // The suite's other tests meet the camera as the settings pair it.
    if (home()->cameraLocalRecording()) home()->cameraLocalRecording()->setConfig(held);
    DeviceListHome::TearDown();
  }
  std::vector<std::string> listed(uint64_t type) const {
    std::vector<std::string> out;
    for (const auto& d : hub->getCameraByRecordingServiceType(type)) out.push_back(d->streamerTessaraNumber);
    return out;
  }
  // The account's list read again, answered.
  bool relisted() {
    const size_t before = answers->events.size();
    hub->refreshDeviceList();
    return waitFor([&] { return answers->events.size() > before || !hub->isShowProgressHUD(); }) &&
           waitFor([&] { return !hub->isShowProgressHUD(); });
  }

  std::string camera;
  Value held;
};

TEST_F(LocalRecordingHomeList, AnUnboundCameraIsOfferedForPairingAndAPairedOneIsListedPairedAgain) {
  ASSERT_NO_FATAL_FAILURE(startHub(false));
  ASSERT_EQ(listed(3), std::vector<std::string>{camera});
  EXPECT_TRUE(listed(2).empty());
  home()->cameraLocalRecording()->setConfig(Value::object());  // what its unbinding leaves
  ASSERT_TRUE(relisted());
  ASSERT_TRUE(waitFor([&] { return listed(2) == std::vector<std::string>{camera}; }))
      << ::testing::PrintToString(listed(2));
  EXPECT_TRUE(listed(3).empty());
  // A pairing written to the camera: volume, router, enabled.
  home()->cameraLocalRecording()->setConfig(Value{{"UID", held.value("UID", "")},
                                                  {"no", held.value("no", "")},
                                                  {"overwrite", "0"},
                                                  {"enable", "1"},
                                                  {"policy", "0"}});
  ASSERT_TRUE(relisted());
  ASSERT_TRUE(waitFor([&] { return listed(3) == std::vector<std::string>{camera}; }))
      << ::testing::PrintToString(listed(3));
  EXPECT_TRUE(listed(2).empty());
  const auto paired = hub->getCameraByRecordingServiceType(3);
  EXPECT_EQ(paired.front()->recorderTessaraNumber, held.value("no", ""));
}

}  // namespace
