// Per-device state the hub keeps on the phone: picture files under the data directory, the
// full-duplex list, per-device switches and lullaby settings, across MAC spellings.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HubFixture.h"
#include "platform/foundation/Paths.h"

using platform::Value;
namespace fs = std::filesystem;

namespace {

// Starts each test with a hub from startHub(false) and with the state for one camera cleared: five
// user defaults keys and the two picture paths of aabbccddeeff. The tests then write under one
// spelling of a MAC and read under another, and compare the raw file or defaults entry as well as
// the hub's answer, so a change of the stored form shows up too. A test that touches another key
// or another MAC's picture has to clear it itself or add it to SetUp.
class DeviceStateTest : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(false);
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"full_duplex", "lullaby_config", "status_indicator", "pt_ui_mode", "pt_pan_direction"})
      d.removeObjectForKey(k);
    std::error_code ec;
    // remove_all also clears a folder, which AFailedWriteAnswersNo puts under the picture's name.
    // With the error code, a failure does not throw out of SetUp.
    for (const char* f : {"aabbccddeeff", "aabbccddeeff.tmp"}) fs::remove_all(docs() / f, ec);
  }
  static fs::path docs() { return platform::paths::documentsDirectory(); }
  static std::string read(const fs::path& p) {
    // A missing file reads as an empty string, so a comparison with expected bytes fails instead
    // of throwing.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

}  // namespace

TEST_F(DeviceStateTest, MacSpellingsShareOnePictureFile) {
  EXPECT_FALSE(hub->isDeviceSnapshotInDisk("AA:BB:CC:DD:EE:FF", false));
  ASSERT_TRUE(hub->saveSnapshot(std::string("jpeg-1"), "AA:BB:CC:DD:EE:FF", false));
  EXPECT_EQ(read(docs() / "aabbccddeeff"), "jpeg-1");
  EXPECT_TRUE(hub->isDeviceSnapshotInDisk("aabbccddeeff", false));
  // The flag picks the file: false is aabbccddeeff, true is aabbccddeeff.tmp. Only the first has
  // been written so far.
  EXPECT_FALSE(hub->isDeviceSnapshotInDisk("aabbccddeeff", true));

  // No data: the other file is copied onto the target, both ways.
  ASSERT_TRUE(hub->saveSnapshot(std::nullopt, "AABBCCDDEEFF", true));
  EXPECT_EQ(read(docs() / "aabbccddeeff.tmp"), "jpeg-1");
  // The temporary file gets new bytes first. Without them both files would hold jpeg-1 and the
  // copy back could not be told from a call that did nothing.
  ASSERT_TRUE(hub->saveSnapshot(std::string("jpeg-2"), "aa:bb:cc:dd:ee:ff", true));
  ASSERT_TRUE(hub->saveSnapshot(std::nullopt, "AA:BB:CC:DD:EE:FF", false));
  EXPECT_EQ(read(docs() / "aabbccddeeff"), "jpeg-2");

  EXPECT_TRUE(hub->removeSnapshotInDiskByMac("AABBCCDDEEFF", true));
  EXPECT_FALSE(hub->removeSnapshotInDiskByMac("AABBCCDDEEFF", true));
  EXPECT_FALSE(hub->saveSnapshot(std::nullopt, "AABBCCDDEEFF", false));  // nothing to copy
  // Still true: the copy that failed for lack of a source left the existing picture in place.
  EXPECT_TRUE(hub->removeSnapshotInDiskByMac("aa:bb:cc:dd:ee:ff", false));
  EXPECT_FALSE(hub->isDeviceSnapshotInDisk("aabbccddeeff", false));
}

TEST_F(DeviceStateTest, PictureNamesOtherThanAMacAreRefused) {
  // Besides path parts and a wildcard, the list holds near misses: 11 and 13 hex digits, and 12
  // characters between colons of which two are not hex.
  for (const std::string bad : {"../x", "../../etc/aabbccddeeff", "", "*", "aabbccddeef", "aabbccddeeffa",
                                "gg:bb:cc:dd:ee:ff", "aa/bb/cc/dd/ee"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(hub->saveSnapshot(std::string("x"), bad, false));
    EXPECT_FALSE(hub->saveSnapshot(std::string("x"), bad, true));
    EXPECT_FALSE(hub->isDeviceSnapshotInDisk(bad, false));
    EXPECT_FALSE(hub->removeSnapshotInDiskByMac(bad, false));
  }
  // "../x" joined to the documents folder would land beside it, and cut down to its last part it
  // would land inside. Neither file may exist.
  EXPECT_FALSE(fs::exists(docs().parent_path() / "x"));
  EXPECT_FALSE(fs::exists(docs() / "x"));
}

TEST_F(DeviceStateTest, AFailedWriteAnswersNo) {
  // The target name is taken by a folder: the write cannot succeed, whoever runs the test.
  fs::create_directories(docs() / "aabbccddeeff");
  EXPECT_FALSE(hub->saveSnapshot(std::string("jpeg"), "AA:BB:CC:DD:EE:FF", false));
  fs::remove_all(docs() / "aabbccddeeff");
  // A read-only documents folder, where permissions bind this user.
  ASSERT_EQ(::chmod(docs().c_str(), 0555), 0);
  const bool bound = ::access(docs().c_str(), W_OK) != 0;
  // SetUp removed the .tmp file, so this save has to create an entry in the folder, which is what
  // mode 0555 forbids. The mode is put back before the result is judged, so that later tests can
  // write here.
  const bool ok = hub->saveSnapshot(std::string("jpeg"), "AA:BB:CC:DD:EE:FF", true);
  ::chmod(docs().c_str(), 0755);
  // A user such as root is not held by the mode bits; the save may then succeed, and nothing is
  // expected of it.
  if (bound) {
    EXPECT_FALSE(ok);
  }
}

TEST_F(DeviceStateTest, SavingTheDevicePictureRedrawsTheListsTheTemporaryOneDoesNot) {
  startHub(true);
  auto m = master();
  ASSERT_NE(m, nullptr);
  // Drops whatever the start of the hub recorded, so the counts below come from the picture calls
  // alone.
  m->clearCalls();
  ASSERT_TRUE(hub->saveSnapshot(std::string("a"), "AABBCCDDEEFF", true));
  EXPECT_TRUE(m->calls().empty());
  ASSERT_TRUE(hub->saveSnapshot(std::string("a"), "AABBCCDDEEFF", false));
  EXPECT_EQ(m->calls(), std::vector<std::string>{"switchViewControllerWithServiceMode:0,0"});
  EXPECT_TRUE(hub->removeSnapshotInDiskByMac("AABBCCDDEEFF", true));
  // Still the one call from the save: removing the temporary picture redraws nothing. Removing the
  // device picture makes it two, and a removal that finds no file adds none.
  EXPECT_EQ(m->calls().size(), 1u);
  EXPECT_TRUE(hub->removeSnapshotInDiskByMac("AABBCCDDEEFF", false));
  EXPECT_EQ(m->calls().size(), 2u);
  EXPECT_FALSE(hub->removeSnapshotInDiskByMac("AABBCCDDEEFF", false));
  EXPECT_EQ(m->calls().size(), 2u);
}

TEST_F(DeviceStateTest, FullDuplexListAcrossSpellings) {
  auto& d = platform::UserDefaults::standard();
  EXPECT_FALSE(hub->isDeviceEnableFullDuplex("AA:BB:CC:DD:EE:FF"));
  EXPECT_TRUE(hub->saveDeviceFullDuplexEnabled("AA:BB:CC:DD:EE:FF", true));
  EXPECT_TRUE(hub->saveDeviceFullDuplexEnabled("aabbccddeeff", true));
  hub->saveDeviceFullDuplexEnabled("11:22:33:44:55:66", true);
  // Three saves leave two entries: the second spelling of the first MAC adds no duplicate, and the
  // order is that of first saving.
  EXPECT_EQ(d.objectForKey("full_duplex"), Value::array({"aabbccddeeff", "112233445566"}));
  EXPECT_TRUE(hub->isDeviceEnableFullDuplex("aabbccddeeff"));
  hub->saveDeviceFullDuplexEnabled("AABBCCDDEEFF", false);
  EXPECT_FALSE(hub->isDeviceEnableFullDuplex("AA:BB:CC:DD:EE:FF"));
  EXPECT_EQ(d.objectForKey("full_duplex"), Value::array({"112233445566"}));
  hub->clearDeviceFullDuplexStatus();
  // Clearing takes the key itself away and does not leave an empty array.
  EXPECT_FALSE(d.hasKey("full_duplex"));
}

TEST_F(DeviceStateTest, SwitchesDefaultToYesAndAreStored) {
  auto& d = platform::UserDefaults::standard();
  EXPECT_TRUE(hub->getDeviceUserDefaultKey("AA:BB:CC:DD:EE:FF", "status_indicator"));
  // The read above stored its default, under the MAC in lower case without colons.
  EXPECT_EQ(d.objectForKey("status_indicator"), Value({{"aabbccddeeff", true}}));
  hub->saveDeviceUserDefaultKey("aabbccddeeff", "status_indicator", false);
  EXPECT_FALSE(hub->getDeviceUserDefaultKey("AA:BB:CC:DD:EE:FF", "status_indicator"));
  EXPECT_TRUE(hub->getDeviceUserDefaultKey("11:22:33:44:55:66", "status_indicator"));
  // Reading the second MAC added its own default and left the first one's false alone.
  EXPECT_EQ(d.objectForKey("status_indicator"), Value({{"aabbccddeeff", false}, {"112233445566", true}}));
}

TEST_F(DeviceStateTest, LullabyDefaultsAndRoundTrip) {
  LullabyConfig fresh = TessaraGlobalHandler::loadDeviceLullabyConfigByMac("AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(fresh.loopType, 3u);
  EXPECT_EQ(fresh.volumeScale, 0u);
  EXPECT_EQ(fresh.timerType, 0u);
  EXPECT_EQ(fresh.songType, 0u);
  EXPECT_TRUE(fresh.nowPlaying.empty());
  EXPECT_TRUE(fresh.nowSDPlaying.empty());
  // Unlike the switches, loading a missing lullaby configuration stores nothing.
  EXPECT_EQ(TessaraGlobalHandler::getEditableLullabyConfigFromUserDefault(), Value::object());

  LullabyConfig c;
  c.nowPlaying = "brahms.mp3";
  c.nowSDPlaying = "sd/rain.mp3";
  c.volumeScale = 70;
  c.timerType = 2;
  c.loopType = 1;
  c.songType = 1;
  // Both flags are set so that the false values after loading show they do not survive the round
  // trip.
  c.isPlaying = c.isConfiguring = true;
  EXPECT_TRUE(TessaraGlobalHandler::saveDeviceLullabyConfig(c, "AA:BB:CC:DD:EE:FF"));
  LullabyConfig back = TessaraGlobalHandler::loadDeviceLullabyConfigByMac("aabbccddeeff");
  EXPECT_EQ(back.nowPlaying, "brahms.mp3");
  EXPECT_EQ(back.nowSDPlaying, "sd/rain.mp3");
  EXPECT_EQ(back.volumeScale, 70u);
  EXPECT_EQ(back.timerType, 2u);
  EXPECT_EQ(back.loopType, 1u);
  EXPECT_EQ(back.songType, 1u);
  EXPECT_FALSE(back.isPlaying);
  EXPECT_FALSE(back.isConfiguring);
  EXPECT_TRUE(TessaraGlobalHandler::getEditableLullabyConfigFromUserDefault().contains("aabbccddeeff"));
  // Another camera keeps its defaults.
  EXPECT_EQ(TessaraGlobalHandler::loadDeviceLullabyConfigByMac("11:22:33:44:55:66").loopType, 3u);
}

TEST_F(DeviceStateTest, PanTiltModeAndDirectionStoredOnFirstRead) {
  auto& d = platform::UserDefaults::standard();
  EXPECT_EQ(TessaraGlobalHandler::getPTUImode(), 0);
  EXPECT_EQ(d.objectForKey("pt_ui_mode"), Value(0));
  TessaraGlobalHandler::setPTUIMode(1);
  // The value 1 must now come from what was stored. The lines below ask for standard() again
  // because d was taken before the reset.
  platform::UserDefaults::resetStandard();  // the application starts again
  EXPECT_EQ(TessaraGlobalHandler::getPTUImode(), 1);
  EXPECT_TRUE(TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture());
  EXPECT_EQ(platform::UserDefaults::standard().objectForKey("pt_pan_direction"), Value(true));
  // Replaces the stored true with text: the string "NO" has to read as false, not as true for
  // being present.
  platform::UserDefaults::standard().setObject("pt_pan_direction", "NO");
  EXPECT_FALSE(TessaraGlobalHandler::isPTDevicePanDirectionIsSameWithGesture());
}
