// Camera commands through the hub: each pass-through reaches the integrator operation of its
// purpose with the key first and its arguments in order (recorded at the command seam), the pan/tilt
// steps, the progress and command code some commands add, and the device password update across the
// integrator, the cloud list and the discovery store.
#include "HubFixture.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

using platform::Value;

namespace {

// A listener that does nothing: the tests need a live page whose pointer they can pass in and
// compare, not its answers.
struct CommandsPage : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};

// One call as it crossed the seam. The key is kept apart from the arguments, so an expected
// argument list starts with what follows the key.
struct Sent {
  std::string op, key;
  Value args;
};

// Puts a recording function where the hub's camera commands would go on to the integrator. A test
// makes a hub call, then looks in sent for what came through and checks what the hub did with the
// answer.
class CameraCommandsTest : public HubTestBase {
 protected:
  void SetUp() override {
    startHub(false);
    hub->cameraHandler()->setCommandSeam([this](std::string_view op, const std::string& key, const Value& args) {
      // Recorded before the answer is chosen, so a refused command shows up in sent as well. A
      // test that wants to see only its latest call has to clear the list or read its back.
      sent.push_back({std::string(op), key, args});
      // These two operations hand data back through the hub, so they need an object and a string.
      // The other operations get the plain yes or no of accept.
      if (op == "camGetConfigure:") return Value{{"name", "cam"}};
      if (op == "camGetDevicePassWordByID:") return Value("pw-" + key);
      return Value(accept);
    });
  }
  std::vector<Sent> sent;
  // Read at the time of the call, so a test can switch from refusing to accepting halfway without
  // installing the seam again.
  bool accept = true;
};

}  // namespace

// A table pairs hub calls with the operation name and exact arguments expected at the seam. A
// command that takes nothing but the key must send an empty array. The calls whose result or
// encoding matters are checked one by one after the loop.
TEST_F(CameraCommandsTest, EachPassThroughReachesItsIntegratorOperation) {
  const std::string k = "1234";
  struct Case {
    std::function<void()> call;
    std::string op;
    Value args;
  };
  // The switch-and-settings commands share this object; finding it unchanged after the switch
  // shows that the hub passes it on as given.
  const Value p{{"sched", 1}};
  const std::vector<Case> cases = {
      {[&] { hub->camGetTwoWayAudio(k); }, "camGetTwoWayAudio:", Value::array()},
      {[&] { hub->camStart2WayAudio(k, true); }, "camStartTwoWayAudio:withFullDuplex:", {true}},
      {[&] { hub->camStop2WayAudio(k); }, "camStopTwoWayAudio:", Value::array()},
      {[&] { hub->camGetFishEyeMode(k); }, "camGetFishEyeMode:", Value::array()},
      {[&] { hub->camSetFishEyeMode(k, 2); }, "camSetFishEyeMode:withMode:", {2}},
      {[&] { hub->camGetPTZPreset(k); }, "camGetPTZPreset:", Value::array()},
      {[&] { hub->camPTZCommand(k, 120, -40); }, "camSetPTZCommand:withX:withY:withRelatively:", {120, -40, false}},
      {[&] { hub->camGetDayNightMode(k); }, "camGetDayNightMode:", Value::array()},
      {[&] { hub->camSetDayNightMode(k, 1); }, "camSetDayNightMode:withMode:", {1}},
      {[&] { hub->camGetWhiteLEDMode(k); }, "camGetWhiteLEDMode:", Value::array()},
      {[&] { hub->camSetWhiteLEDMode(k, 3); }, "camSetWhiteLEDMode:withMode:", {3}},
      {[&] { hub->camSetMotionMode(k, true, p); }, "camSetMotionMode:withSwitch:withParam:", {true, p}},
      {[&] { hub->camSetSoundDetMode(k, false, p); }, "camSetSoundDetMode:withSwitch:withParam:", {false, p}},
      {[&] { hub->camSetRepeaterMode(k, true, p); }, "camSetRepeaterMode:withSwitch:withParam:", {true, p}},
      {[&] { hub->camSetRecorderMode(k, true, p); }, "camSetRecorder:withSwitch:withParam:", {true, p}},
      {[&] { hub->camSetEmailMode(k, true, p); }, "camSetEmail:withSwitch:withParam:", {true, p}},
      {[&] { hub->camSetThermalDetMode(k, true, p); }, "camSetThermalDetMode:withSwitch:withParam:", {true, p}},
      {[&] { hub->camSetUpdateName(k, "garden"); }, "camUpdateName:withName:", Value::array({"garden"})},
      {[&] { hub->camNVRLogin(k, "admin", "s3cret"); },
       "nvrLogin:withUsername:withPassword:", Value::array({"admin", "s3cret"})},
      {[&] { hub->camNVRLogout(k); }, "nvrLogout:", Value::array()},
      {[&] { hub->camGetSDCardStatus(k); }, "camGetSDCardStatus:", Value::array()},
      {[&] { hub->camGetSDCardList(k, "/rec"); }, "camGetSDCardList:withPath:", Value::array({"/rec"})},
      {[&] { hub->camDelSDCardContent(k, 1, "/rec", Value::array({"a.mp4"})); },
       "camDelSDCardContent:withType:withPath:withNames:", Value::array({1, "/rec", Value::array({"a.mp4"})})},
      {[&] { hub->camGetPrivacyModeWithKey(k); }, "camGetPrivacyModeWithKey:", Value::array()},
      {[&] { hub->camSetDevicePassword(k, "new", std::weak_ptr<CameraDelegate>{}); },
       "camSetDevicePasswordByID:password:", Value::array({"new"})},
      {[&] { hub->camSetDeviceBrightness(70, k); }, "camSetDeviceBrightnessByID:brightness:", {70}},
      {[&] { hub->camSetSpeakerStatus(k, true, 40); }, "camSetSpeakerStatus:enable:vol:", {true, 40}},
      {[&] { hub->camGetLullabyList(k); }, "camGetMusicPlayListWithKey:", Value::array()},
      {[&] { hub->camStopLullaby(k); }, "camStopPlayMusicWithKey:", Value::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    // Clearing for every row makes the size check mean that this call sent exactly one command,
    // neither none nor a second one on the side.
    sent.clear();
    c.call();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, c.op);
    EXPECT_EQ(sent[0].key, k);
    EXPECT_EQ(sent[0].args, c.args);
  }
  EXPECT_EQ(hub->camGetConfigureInfo(k), Value({{"name", "cam"}}));
  // The seam builds its answer from the key it was given, so "pw-1234" shows both that the key
  // arrived and that the answer came back unaltered.
  EXPECT_EQ(hub->camGetDevicePassword(k), std::optional<std::string>("pw-1234"));
  LullabyConfig config;
  config.nowPlaying = "brahms.mp3";
  sent.clear();
  EXPECT_TRUE(hub->camPlayLullaby(k, config));
  ASSERT_EQ(sent.size(), 1u);
  // The configuration crosses the seam in its encoded form, as the single element of the argument
  // array.
  EXPECT_EQ(sent[0].args, Value::array({config.encode()}));
  // Without the seam the commands reach the integrator, which refuses a camera it does not hold.
  hub->cameraHandler()->setCommandSeam(nullptr);
  EXPECT_FALSE(hub->camSetUpdateName(k, "x"));
  EXPECT_TRUE(hub->camGetConfigureInfo(k).is_null());
}

// The direction is the index into the table of steps: 1 gives (0, 10) and 6 gives (-10, 10).
// Direction 0 is still sent, as a relative move of (0, 0), while numbers outside 0 to 8 send
// nothing.
TEST_F(CameraCommandsTest, RelativePanTiltSteps) {
  const std::vector<std::pair<int64_t, int64_t>> steps = {{0, 0},   {0, 10},   {0, -10},  {10, 0},   {-10, 0},
                                                          {10, 10}, {-10, 10}, {10, -10}, {-10, -10}};
  for (int64_t dir = 0; dir <= 9; ++dir) {
    SCOPED_TRACE(dir);
    sent.clear();
    hub->camPTZCommand("1234", dir);
    // Has to come before the table is read: it holds nine steps, so index 9 would lie past its
    // end.
    if (dir == 9) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, "camSetPTZCommand:withX:withY:withRelatively:");
    EXPECT_EQ(sent[0].args, Value::array({steps[dir].first, steps[dir].second, true}));
  }
  sent.clear();
  // The lower bound needs its own check, since the loop starts at 0 and a test of the upper limit
  // alone would let -1 through.
  hub->camPTZCommand("1234", int64_t{-1});
  EXPECT_TRUE(sent.empty());
}

// The refusal runs first, while the command code is still 0x100 and no ring is up, so both must
// stay as they were. The same call, once accepted, moves the code to 0x114 and the count to 1.
TEST_F(CameraCommandsTest, WirelessSettingSetsTheCommandAndProgressOnlyWhenTaken) {
  accept = false;
  EXPECT_FALSE(hub->camSetWirelessSetting("1234", true, Value{{"ssid", "home"}}, "wifi-pw"));
  EXPECT_EQ(hub->currExecuteCommand(), 0x100u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  EXPECT_FALSE(hub->camGetWirelessSetting("1234"));
  EXPECT_FALSE(hub->camGetSiteSurveyList("1234"));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
  accept = true;
  EXPECT_TRUE(hub->camSetWirelessSetting("1234", true, Value{{"ssid", "home"}}, "wifi-pw"));
  EXPECT_EQ(hub->currExecuteCommand(), 0x114u);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  // The refused calls above are still in the list, so the accepted one is read from its end.
  EXPECT_EQ(sent.back().args, Value::array({true, Value{{"ssid", "home"}}, "wifi-pw"}));
  // The wireless status events do not close it while the command runs; the done event does.
  hub->cameraHandler()->onTSIIPCam("1234", 0x522, "", 1, std::any{});
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  hub->cameraHandler()->onTSIIPCam("1234", 0x51F, "", 1, std::any{});
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
}

// Unlike the wireless setting, these two raise the progress whatever the answer is. Nothing closes
// it between the calls, so the second refusal brings the count to 2.
TEST_F(CameraCommandsTest, PrivacyAndLedSetsShowProgressEvenWhenRefused) {
  accept = false;
  EXPECT_FALSE(hub->camSetPrivacyModeWithKey("1234", true));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 1);
  EXPECT_FALSE(hub->camSetLEDStatus("1234", 0));
  EXPECT_EQ(hub->iProgressHUDStackCount(), 2);
  EXPECT_EQ(sent.back().op, "camSetLEDStatus:mode:");
}

// The call needs a local camera record, the setup device's details and a page. It must hand the
// details to the discovery side, make the page the camera's listener, point the record at the
// hub's camera handler and then send the time zone index.
TEST_F(CameraCommandsTest, SetupDateTimeRegistersThePageAndShowsARingAt30Percent) {
  auto local = tessaraDevice::initWithDict(Value{{"mac", "B0:C5:54:12:34:56"}, {"device_model", "TC-2100"}});
  local->findDeviceType("CAMERA");
  hub->tsi()->localDevice().push_back(local);
  std::vector<std::string> added;
  TessaraGlobalHandler::DiscoveryCommandSeam seam;
  seam.addLiveViewInfo = [&](const DeviceWCPInfo& i) { added.push_back(i.mac().value_or("")); };
  hub->setDiscoveryCommandSeam(seam);
  DeviceWCPInfo setup;
  setup.decode(Value{{"mac", "B0:C5:54:12:34:56"}, {"ip", "127.0.0.1"}});
  hub->setSetupDeviceInfo(setup);
  auto page = std::make_shared<CommandsPage>();
  hub->camSetDeviceDatetime("B0:C5:54:12:34:56", 12, page, true);
  EXPECT_EQ(added, std::vector<std::string>{"B0:C5:54:12:34:56"});
  EXPECT_EQ(hub->getExistedCamDelegate("B0:C5:54:12:34:56"), page);
  EXPECT_EQ(hub->cameraDelegate(), page);
  // The record holds its delegate weakly, hence the lock. The cast to the base class lets the two
  // addresses be compared as the same pointer type.
  EXPECT_EQ(local->delegate.lock().get(), static_cast<TSIDelegate*>(hub->cameraHandler().get()));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, "camSetDateTime:withTimeZoneIndex:");
  EXPECT_EQ(sent[0].args, Value::array({12}));
  ASSERT_NE(hub->standardHUD(), nullptr);
  EXPECT_EQ(hub->standardHUD()->mode(), platform::ui::HUDMode::AnnularDeterminate);
  EXPECT_DOUBLE_EQ(hub->standardHUD()->progress(), 0.3);
  // Takes down the ring of the first call; otherwise the count after the second call would include
  // it.
  hub->forceCloseProgressHUD();
  // Refused: no display.
  accept = false;
  hub->camSetDeviceDatetime("B0:C5:54:12:34:56", 12, page, false);
  EXPECT_EQ(hub->iProgressHUDStackCount(), 0);
}

// The caller passes only the MAC and the page. The address in the sent arguments can come only
// from the ip field of the setup device, which therefore has to be set beforehand.
TEST_F(CameraCommandsTest, CloseAccessPointModeUsesTheSetupDeviceAddress) {
  struct Wcp : WCPDelegate {
    void onWCPDidReceiveData(const WCPResponseData&) override {}
  };
  auto wcp = std::make_shared<Wcp>();
  DeviceWCPInfo setup;
  setup.decode(Value{{"mac", "B0:C5:54:12:34:56"}, {"ip", "192.0.2.10"}});
  hub->setSetupDeviceInfo(setup);
  EXPECT_TRUE(hub->camCloseAPMode("B0:C5:54:12:34:56", wcp));
  EXPECT_EQ(hub->wcpDelegate(), wcp);
  EXPECT_EQ(sent.back().args, Value::array({"192.0.2.10"}));
}

// An update may name the device by number or by MAC, and the hub looks up the other one in the
// cloud list. The MAC is stored there as bare capitals, goes to the integrator in lower case with
// colons, and to the discovery store in lower case without them.
TEST_F(CameraCommandsTest, PasswordUpdateReachesTheThreeStores) {
  // Two entries, so that a change to one can be checked against the other keeping its password.
  hub->setRemoteDevice(std::make_shared<tessaraDevices>(
      tessaraDevices::Entries{Value{{"korvono", "1111"}, {"mac", "112233445566"}, {"password", "old"}},
                              Value{{"korvono", "2222"}, {"mac", "AABBCCDDEEFF"}, {"password", "old"}}}));
  std::vector<std::pair<std::string, std::string>> discovery;
  TessaraGlobalHandler::DiscoveryCommandSeam seam;
  seam.updatePasswordByMac = [&](const std::string& mac, const std::string& pw) {
    discovery.emplace_back(mac, pw);
    return true;
  };
  hub->setDiscoveryCommandSeam(seam);
  EXPECT_TRUE(hub->camUpdateDevicePassword("2222", "n3w"));
  // One update makes two integrator calls, first under the MAC and then under the number.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].key, "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(sent[1].key, "2222");
  EXPECT_EQ(sent[0].op, "camUpdateDevicePassWordByID:password:");
  EXPECT_EQ(sent[0].args, Value::array({"n3w"}));
  EXPECT_EQ((*hub->remoteDevice()->dictionaryAt(1))["password"], "n3w");
  EXPECT_EQ((*hub->remoteDevice()->dictionaryAt(0))["password"], "old");
  EXPECT_EQ(discovery, (std::vector<std::pair<std::string, std::string>>{{"aabbccddeeff", "n3w"}}));

  // By MAC, in another spelling.
  sent.clear();
  // The list holds this MAC without colons, so it is found only if both spellings are normalised
  // before comparing.
  EXPECT_TRUE(hub->camUpdateDevicePassword("11:22:33:44:55:66", "x"));
  EXPECT_EQ(sent[0].key, "11:22:33:44:55:66");
  EXPECT_EQ(sent[1].key, "1111");
  EXPECT_EQ((*hub->remoteDevice()->dictionaryAt(0))["password"], "x");

  // Wildcards name no device: nobody's password changes.
  sent.clear();
  // If the lookup treated its input as a pattern, "*" would match an entry and change a real
  // device's password.
  for (const std::string wild : {"*", "??????????????????", "AA*"}) {
    EXPECT_EQ(hub->getTessaraNoByMAC(wild), "");
    hub->camUpdateDevicePassword(wild, "evil");
  }
  EXPECT_EQ(hub->getMACByTessaraNo("*"), "");
  EXPECT_EQ(hub->getMACByTessaraNo("2?2?"), "");
  EXPECT_EQ((*hub->remoteDevice()->dictionaryAt(0))["password"], "x");
  EXPECT_EQ((*hub->remoteDevice()->dictionaryAt(1))["password"], "n3w");
  // The list is not cleared between the three attempts, so this covers all of them: no command may
  // carry the number of a listed device.
  for (const auto& s : sent) EXPECT_TRUE(s.key != "1111" && s.key != "2222") << s.key;

  // Lookups compare after normalising.
  EXPECT_EQ(hub->getTessaraNoByMAC("aa:bb:cc:dd:ee:ff"), "2222");
  EXPECT_EQ(hub->getTessaraNoByMAC(""), "");
  // The lookup returns the MAC as the list spells it, not the normalised form used for comparing.
  EXPECT_EQ(hub->getMACByTessaraNo("2222"), "AABBCCDDEEFF");
  EXPECT_EQ(hub->getMACByTessaraNo("9999"), "");
  // A number not in the list: the integrator gets an empty key, the discovery store nothing.
  sent.clear();
  discovery.clear();
  // The seam would still accept, so the false result comes from the hub not finding the number.
  EXPECT_FALSE(hub->camUpdateDevicePassword("9999", "p"));
  EXPECT_EQ(sent[0].key, "");
  EXPECT_TRUE(discovery.empty());
}
