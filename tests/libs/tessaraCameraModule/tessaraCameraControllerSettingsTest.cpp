// The settings commands end to end against the simulated camera: the exact request of each
// command per family, write-then-read round trips through the camera's own state, the read-all
// completion, SD-card listing across pages, download, delete and format.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <memory>

#include "libs/myDebugModule/myDebug.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"
#include "platform/net/UrlLoader.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;
using tessara::peers::HttpPeer;
using tessara::peers::HttpPeerRequest;
using SettingsCtl = tessaraCameraController;

namespace {

// Fixture for the settings tests. A test gets its camera and controller from rig(), drives the
// controller, waits with waitFor() until the recorder holds the expected event number, and only
// then reads the request log, the dictionary or the camera's state. Reading earlier would race
// with the answer.
class SettingsAgainstCamera : public ::testing::Test {
 protected:
  // Both stores are process-wide singletons, so a relay flag or certificate left behind by an
  // earlier test would otherwise decide how this test's controller connects.
  void SetUp() override {
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    platform::net::DeviceCertificates::shared().forgetAll();
  }

  // The settings peer is built on *cam, so cam must outlive it. Members are destroyed in reverse
  // order, which releases the controller first and the camera last; keep cam as the first member.
  // Moving a Rig is fine because the camera stays at its heap address.
  struct Rig {
    std::unique_ptr<CameraPeer> cam;
    std::unique_ptr<CameraSettingsPeer> settings;
    std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
    std::shared_ptr<SettingsCtl> c;
  };

  // A camera of the family with the feature tags, and a controller speaking plain HTTP to it.
  Rig rig(const std::string& family, std::vector<std::string> features) {
    Rig r;
    r.cam = std::make_unique<CameraPeer>(CameraPeer::Options{.family = family, .extraFeatures = std::move(features)});
    // The settings peer is attached before the controller exists, so the camera can already answer
    // settings requests when the first command goes out.
    r.settings = std::make_unique<CameraSettingsPeer>(*r.cam);
    Value info = r.cam->connInfo();
    info.erase("HTTPS");
    r.c = SettingsCtl::initWithDelegate(r.rec, info, std::make_shared<Value>(Value::object()), "1234567");
    return r;
  }

  // Keeps the main run loop turning while it waits, so work queued there can run between checks of
  // pred. The timeout is cut to whole milliseconds: 0.5 gives 500. Callers put the result in an
  // assertion, so a timeout ends the test instead of letting it read half-finished state.
  bool waitFor(const std::function<bool()>& pred, double seconds = 10) {
    return platform::RunLoop::main().runUntil(pred, std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
  }

  // Returns copies in log order, so the result is a snapshot and a request logged later does not
  // show up in it. Challenged tries without valid credentials are left out, which lets tests count
  // one entry per command.
  static std::vector<HttpPeerRequest> authorized(CameraPeer& cam) {
    std::vector<HttpPeerRequest> out;
    for (auto& r : cam.http().requests())
      if (r.authorized) out.push_back(r);
    return out;
  }

  // A group that is not in the dictionary gives an empty string, so an expected value must be
  // non-empty to prove that the group was stored. The contains check is needed because a lookup
  // through a const reference cannot create the missing group.
  static std::string group(const Rig& r, const std::string& g, const std::string& key) {
    const Value& cfg = *r.c->configDic();
    return cfg.contains(g) ? platform::stringValue(cfg[g], key) : std::string();
  }
};

// One row of the request table: the camera to build, the command to call and the request expected
// from it. The body is empty for the GET rows, whose parameters are compared as part of target,
// order included.
struct RequestCase {
  const char* name;
  std::string family;
  std::vector<std::string> features;
  std::function<void(SettingsCtl&)> call;
  std::string method, target, body;
};

}  // namespace

// Compares method, target and body literally, so a change in parameter order or escaping fails
// here. Every row gets its own camera, which is why the first authorized request can be taken as
// the one the command sent.
TEST_F(SettingsAgainstCamera, EachCommandSendsItsExactRequestPerFamily) {
  // A five-character key, expected in Key1 with WEPKeyFormat=0. The same codes are written
  // differently per family: enable "off" becomes WirelessDisable=1 and auth "1" becomes
  // AuthenticationType=2 here, while the other family expects the words on and shared.
  const Value wepOrvel{{"enable", "off"}, {"essid", "my&net"}, {"mode", "0"},
                       {"auth", "1"},     {"encryption", "1"}, {"passphrase", "abcde"}};
  // Ten hex digits, expected as format=hex with keylength=64. Mode "2" is expected as managed and
  // encryption "1" as WEP.
  const Value wepOther{{"enable", "on"}, {"essid", "n"},      {"mode", "2"},
                       {"auth", "1"},    {"encryption", "1"}, {"passphrase", "0123456789"}};
  // There is no "enable" entry, yet the expected body says enable=on, so a missing switch counts
  // as on. Mode "1" maps to ad-hoc, auth "5" to WPA2-PSK and encryption "2" to AES, and the
  // passphrase p=1&x must arrive as p%3D1%26x.
  const Value wpaOther{{"essid", "n"}, {"mode", "1"}, {"auth", "5"}, {"encryption", "2"}, {"passphrase", "p=1&x"}};
  // The day value is a bit mask: 65 is 64 + 1, so bits 0 and 6 are set and two items are expected,
  // 0,08,30,0,17,00 and 6,08,30,6,17,00. Each item is day, hour and minute for start and stop.
  // Seconds are dropped, so "17:00" serves as well as "17:00:00".
  const Value mailWeek{
      {"Email_ScheduleDay", "65"}, {"Email_ScheduleTimeStart", "08:30:00"}, {"Email_ScheduleTimeStop", "17:00"}};
  // Several rows pin special values. Day/night mode 7 goes out as 4 to ORVEL but as the word
  // schedule to TAVRA. An all-zero motion mask is expected as a full one, 25 times 1 or 300 times
  // F, while 00F0 passes through as given. Switching motion off sends neither mask nor
  // sensitivity, and sound level 0 leaves the level out. A repeater with encryption 1 sends no
  // key. Slashes in a path parameter stay as they are, whereas a colon in file names becomes %3A.
  const std::vector<RequestCase> cases = {
      {"brightness ORVEL", "ORVEL", {}, [](SettingsCtl& c) { c.getCameraBrightness(); }, "GET", "/image.cgi", ""},
      {"brightness write",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.setCameraBrightness(5); },
       "GET",
       "/config/sensor.cgi?BrightnessControl=5&ConfigReboot=NO",
       ""},
      {"image", "GANTO", {}, [](SettingsCtl& c) { c.getImageConfiguration(); }, "GET", "/config/sensor.cgi", ""},
      {"ptz home", "TAVRA", {}, [](SettingsCtl& c) { c.getPTZHome(); }, "GET", "/config/ptz_home.cgi?act=get", ""},
      {"ptz absolute",
       "TAVRA",
       {"PTZ"},
       [](SettingsCtl& c) { c.setPTZcommandX(10, -5); },
       "GET",
       "/config/ptz_move.cgi?p=10&t=-5",
       ""},
      {"ptz relative",
       "TAVRA",
       {"PTZ"},
       [](SettingsCtl& c) { c.setPTZrelativelyX(-3, 2); },
       "GET",
       "/config/ptz_move_rel.cgi?p=-3&t=2",
       ""},
      {"fisheye mode",
       "TAVRA",
       {"FISHEYE"},
       [](SettingsCtl& c) { c.setFishEyeMode(2); },
       "GET",
       "/config/displaymode.cgi?mode=1P2R",
       ""},
      {"day/night ORVEL",
       "ORVEL",
       {"IR"},
       [](SettingsCtl& c) { c.setDayNightMode(7); },
       "POST",
       "/daynight.cgi",
       "ConfigReboot=No&DayNightMode=4"},
      {"day/night other",
       "TAVRA",
       {"IR"},
       [](SettingsCtl& c) { c.setDayNightMode(7); },
       "GET",
       "/config/icr.cgi?mode=schedule",
       ""},
      {"white light",
       "TAVRA",
       {"WLED"},
       [](SettingsCtl& c) { c.setWLEDMode(2); },
       "GET",
       "/config/light_ctrl.cgi?action=on&mode=auto",
       ""},
      {"led", "TAVRA", {}, [](SettingsCtl& c) { c.setLED(3); }, "GET", "/config/led.cgi?led=on", ""},
      {"led mode unknown", "TAVRA", {}, [](SettingsCtl& c) { c.setLEDMode(9); }, "GET", "/config/led_mode.cgi?mode=", ""},
      {"thermal",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.setThermalDetectionConfigurationWithEnable(true, true, false, 40, -5, 1); },
       "GET",
       "/config/"
       "thermal_detection.cgi?enable=yes&high_detect=on&low_detect=off&high_threshold=40&low_threshold=-5&unit=F",
       ""},
      {"privacy", "TAVRA", {}, [](SettingsCtl& c) { c.setPrivacyMode(true); }, "GET", "/config/privacy.cgi?enable=yes", ""},
      {"sound level",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.getEnvironmentalSoundLevel(); },
       "GET",
       "/users/env_sound_lv.cgi",
       ""},
      {"name ORVEL",
       "ORVEL",
       {},
       [](SettingsCtl& c) { c.setCameraName("A&B"); },
       "POST",
       "/system.cgi",
       "ConfigReboot=No&CameraName=A%26B"},
      {"name Z17", "Z17", {}, [](SettingsCtl& c) { c.setCameraName("A&B"); }, "GET", "/SetName.cgi?Name=A%26B", ""},
      {"name other",
       "GANTO",
       {},
       [](SettingsCtl& c) { c.setCameraName("A&B"); },
       "POST",
       "/config/camera_info.cgi",
       "name=A%26B"},
      {"password",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.setDevicePassword("p&w=1"); },
       "POST",
       "/config/user_mod.cgi",
       "name=admin&password=p%26w%3D1"},
      {"time ORVEL",
       "ORVEL",
       {},
       [](SettingsCtl& c) { c.setDateTime(21); },
       "POST",
       "/datetime.cgi",
       "ConfigReboot=No&DateTimeMode=0&TimeServerIPAddress=ntp.tessara.com&TimeZoneIndex=21"},
      {"time no zone",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.setDateTime(0); },
       "GET",
       "/config/datetime.cgi?method=1&timeserver=ntp.tessara.com",
       ""},
      {"time Z17", "Z17", {}, [](SettingsCtl& c) { c.setDateTime(12); }, "GET", "/SetTime.cgi", ""},
      {"time read Z17", "Z17", {}, [](SettingsCtl& c) { c.getDateTime(); }, "GET", "/GetTime.cgi", ""},
      {"boot-up music",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.setBootUpMusicState(false); },
       "POST",
       "/users/bootup_music.cgi",
       "enable=no"},
      {"speaker ORVEL",
       "ORVEL",
       {},
       [](SettingsCtl& c) { c.setSpeakerStatus(true, 7); },
       "POST",
       "/audiocfg.cgi",
       "AudioEnable=1&SpeakerEnable=1&SpeakerVolume=7&ConfigReboot=No"},
      {"speaker other",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.setSpeakerStatus(false, 3); },
       "POST",
       "/config/speaker.cgi",
       "enable=no&volume=3"},
      {"play loop",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.playMusicWithFileName("a b.mp3", true, false, "00:15:00"); },
       "POST",
       "/music/sys_music_play.cgi",
       "file=a%20b.mp3&loop=yes&shuffle=no"},
      {"play timer",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.playSDCardMusicWithFileName("x.mp3", false, true, "00:15:00"); },
       "POST",
       "/music/sdcard_play.cgi",
       "file=x.mp3&shuffle=yes&timer=00%3A15%3A00"},
      {"sd music list",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.getListOfSDCardMusic(); },
       "GET",
       "/music/sdcard_music_list.cgi?pagesize=100",
       ""},
      {"stop music", "TAVRA", {}, [](SettingsCtl& c) { c.stopPlayMusic(); }, "GET", "/music/music_stop.cgi", ""},
      {"sd list root",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.getSDCardList(); },
       "GET",
       "/config/sdcard_list.cgi?pagesize=100&type=video&path=/",
       ""},
      {"sd list folder",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.getSDCardList(Value("/20261213")); },
       "GET",
       "/config/sdcard_list.cgi?pagesize=100&type=video&path=/20261213&page=1",
       ""},
      {"sd delete",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.delSDCardContent(1, "/d/h", "a.mp4:b&c.mp4"); },
       "GET",
       "/config/sdcard_delete.cgi?type=video&path=/d/h&name=a.mp4%3Ab%26c.mp4",
       ""},
      {"sd format",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.delSDCardContent(0, "/d", "x"); },
       "GET",
       "/config/sdcard_format.cgi?format=go",
       ""},
      {"repeater off",
       "TAVRA",
       {"REPEATER"},
       [](SettingsCtl& c) { c.setExtendMode(0, "x", 4, "k"); },
       "POST",
       "/wireless.cgi",
       "ConfigReboot=No&WirelessMode=0"},
      {"repeater new name",
       "TAVRA",
       {"REPEATER"},
       [](SettingsCtl& c) { c.setExtendMode(1, "new net", 4, "k&y"); },
       "POST",
       "/wireless.cgi",
       "ConfigReboot=No&WirelessMode=1&APExtendName=1&APSSID=new%20net&APWEPEncryption=4&APAuthenticationType=2&"
       "APPreSharedKey=k%26y"},
      {"repeater open",
       "TAVRA",
       {"REPEATER"},
       [](SettingsCtl& c) { c.setExtendMode(1, "n", 1, "k"); },
       "POST",
       "/wireless.cgi",
       "ConfigReboot=No&WirelessMode=1&APExtendName=1&APSSID=n&APWEPEncryption=1&APAuthenticationType=2"},
      {"wifi ORVEL WEP",
       "ORVEL",
       {},
       [wepOrvel](SettingsCtl& c) { c.setWirelessSetting(wepOrvel); },
       "POST",
       "/wireless.cgi",
       "WirelessDisable=1&ConnectionMode=0&SSID=my%26net&WEPEncryption=2&WEPKeyFormat=0&Key1=abcde&Key2=&Key3=&Key4=&"
       "TxKey=1&BeaconInterval=100&Preamble=0&AuthenticationType=2&PreSharedKey=&ConfigReboot=No"},
      {"wifi other WEP",
       "TAVRA",
       {},
       [wepOther](SettingsCtl& c) { c.setWirelessSetting(wepOther); },
       "POST",
       "/config/wireless.cgi",
       "enable=on&mode=managed&essid=n&auth=shared&encryption=WEP&format=hex&keylength=64&activekey=1&key1=0123456789"},
      {"wifi other WPA2",
       "GANTO",
       {},
       [wpaOther](SettingsCtl& c) { c.setWirelessSetting(wpaOther); },
       "POST",
       "/config/wireless.cgi",
       "enable=on&mode=ad-hoc&essid=n&auth=WPA2-PSK&encryption=AES&passphrase=p%3D1%26x"},
      {"survey ORVEL", "ORVEL", {}, [](SettingsCtl& c) { c.getApSurveyList(); }, "GET", "/sitesurvey.cgi", ""},
      {"station other",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.getWirelessConnected(); },
       "GET",
       "/common/wlan_sta_status.cgi",
       ""},
      {"close AP other",
       "TAVRA",
       {},
       [](SettingsCtl& c) { c.closeWirelessAPMode(); },
       "POST",
       "/config/wireless_ap.cgi",
       "enable=off"},
      {"recorder GANTO",
       "GANTO",
       {"SDCARD"},
       [](SettingsCtl& c) {
         // With a recycle entry given and recording on, the body carries toSD=1 and recycle=1.
         // Without a schedule it ends in schedule=0 and has no itemSize or item fields.
         c.setRecorder(true, Value{{"recycle", "1"}});
       },
       "POST",
       "/cgi/admin/recorder.cgi",
       "recordEnable=1&profileID=2&toSD=1&recycle=1&byMotion=0&bySound=0&continuous=0&schedule=0"},
      {"recorder schedule",
       "TAVRA",
       {"SDCARD"},
       [](SettingsCtl& c) {
         // The schedule is sent even though recording is switched off. Mask 65 gives items for
         // days 0 and 6, as in the mail rows, and with no recycle entry neither toSD nor recycle
         // is expected in the body.
         c.setRecorder(false, Value{{"Recorder_ScheduleDay", "65"},
                                    {"Recorder_ScheduleTimeStart", "08:30:00"},
                                    {"Recorder_ScheduleTimeStop", "17:00:00"}});
       },
       "POST",
       "/cgi/admin/recorder.cgi",
       "recordEnable=0&profileID=2&byMotion=0&bySound=0&continuous=0&schedule=1&itemSize=2&"
       "item01=0%2C08%2C30%2C0%2C17%2C00&item02=6%2C08%2C30%2C6%2C17%2C00"},
      {"mail other",
       "TAVRA",
       {},
       [mailWeek](SettingsCtl& c) { c.setEmail(true, "smtp.x", 587, "s@x", "r@x", "u", "p&q", true, mailWeek); },
       "POST",
       "/cgi/admin/adv_snapshot_cont.cgi",
       "toSmtp=1&smtpServer1=smtp.x&smtpPort1=587&smtpUser1=u&smtpPass1=p%26q&receiver1=r%40x&sender1=s%40x&"
       "smtpEncrypt=1&byMotion=0&bySound=0&continuous=0&schedule=1&itemSize=2&item01=0%2C08%2C30%2C0%2C17%2C00&"
       "item02=6%2C08%2C30%2C6%2C17%2C00"},
      {"mail ORVEL",
       "ORVEL",
       {},
       [mailWeek](SettingsCtl& c) { c.setEmail(false, "smtp.x", 25, "s@x", "r@x", "u", "pw", false, mailWeek); },
       "POST",
       "/email.cgi",
       "ConfigReboot=No&EmailSMTPServerAddress=smtp.x&EmailSMTPPortNumber=25&EmailSenderAddress=s%40x&"
       "EmailReceiverAddress=r%40x&EmailUserName=u&EmailPassword=pw&EmailTLSAuthentication=0&EmailScheduleEnable=0&"
       "EmailScheduleMode=2"},
      {"motion ORVEL zero mask",
       "ORVEL",
       {"MD"},
       [](SettingsCtl& c) { c.setMotionDetection(1, std::string(25, '0'), 70, Value::object()); },
       "POST",
       "/motion.cgi",
       "ConfigReboot=No&MotionDetectionEnable=1&MotionDetectionBlockSet=" + std::string(25, '1') +
           "&MotionDetectionSensitivity=30"},
      {"motion other zero mask",
       "TAVRA",
       {"MD"},
       [](SettingsCtl& c) { c.setMotionDetection(1, std::string(300, '0'), 70, Value::object()); },
       "POST",
       "/config/motion.cgi",
       "enable=yes&pir=yes&mbmask=" + std::string(300, 'F') + "&pir_sensitivity=50&sensitivity=30"},
      {"motion off",
       "TAVRA",
       {"MD"},
       [](SettingsCtl& c) { c.setMotionDetection(0, std::string("0000"), 101, Value()); },
       "POST",
       "/config/motion.cgi",
       "enable=no&pir=no"},
      {"motion mask as given",
       "TAVRA",
       {"MD"},
       [](SettingsCtl& c) { c.setMotionDetection(1, std::string("00F0"), 55, Value()); },
       "POST",
       "/config/motion.cgi",
       "enable=yes&pir=yes&mbmask=00F0&sensitivity=55"},
      {"sound ORVEL",
       "ORVEL",
       {"SD"},
       [](SettingsCtl& c) { c.setSoundDetection(1, 55, Value()); },
       "POST",
       "/sdbdetection.cgi",
       "ConfigReboot=No&SoundDetectionEnable=1&SoundDetectionDB=55"},
      {"sound level 0",
       "TAVRA",
       {"SD"},
       [](SettingsCtl& c) { c.setSoundDetection(1, 0, Value()); },
       "POST",
       "/config/audio_detection.cgi",
       "enable=yes"},
  };
  // The ASSERT checks return from the whole test, so a row that gets no answer also ends the rows
  // after it. The three EXPECT comparisons at the end let the loop go on to the next row.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Rig r = rig(tc.family, tc.features);
    // The controller is dereferenced on the next line, so a failed creation has to stop the test
    // here.
    ASSERT_TRUE(r.c);
    tc.call(*r.c);
    // Once the answer is in, the log holds the request as authenticated (a Digest client may first
    // send a POST without its body, which the camera challenges).
    ASSERT_TRUE(waitFor([&] { return !r.rec->events.empty(); }));
    // Guards front() below, which is undefined on an empty vector.
    ASSERT_FALSE(authorized(*r.cam).empty());
    // This has to be a copy. authorized() returns a temporary vector, so a reference to its front
    // element would dangle as soon as the statement ends.
    const auto req = authorized(*r.cam).front();
    EXPECT_EQ(req.method, tc.method);
    EXPECT_EQ(req.target, tc.target);
    EXPECT_EQ(req.body, tc.body);
  }
}

// That nothing was sent cannot be waited for. Instead an ungated read is issued last, and once it
// is answered the log must hold that one request; a gated write that slipped through would make
// the count larger than one.
TEST_F(SettingsAgainstCamera, GatedWritesSendNothingWithoutTheirFeature) {
  Rig r = rig("TAVRA", {});
  r.c->setPTZcommandX(1, 1);
  r.c->setPTZrelativelyX(1, 1);
  r.c->setFishEyeMode(2);
  r.c->setDayNightMode(1);
  r.c->setWLEDMode(1);
  r.c->setRecorder(true, Value());
  r.c->setMotionDetection(1, std::nullopt, 10, Value());
  r.c->setSoundDetection(1, 10, Value());
  r.c->setExtendMode(1, "x", 4, "k");
  r.c->getPTZInfo();  // not gated: the barrier
  // Event 34 comes with an answered request. Only the barrier should be answered here, so the
  // first 34 is enough to wait for.
  ASSERT_TRUE(waitFor([&] { return r.rec->has(34); }));
  const auto reqs = authorized(*r.cam);
  // An ASSERT rather than an EXPECT because reqs[0] is read next.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].path, "/config/ptz_info.cgi");
  // A fisheye code outside 0-5 sends nothing even with the feature.
  Rig f = rig("TAVRA", {"FISHEYE"});
  (*f.c->configDic())["FISHEYE"] = Value{{"FishEye_ViewMode", "1R"}};
  // 6 is the first code above the range. The view mode was set to "1R" by hand beforehand, so a
  // command that changed the dictionary in spite of the bad code would show in the comparison
  // below.
  f.c->setFishEyeMode(6);
  EXPECT_EQ(group(f, "FISHEYE", "FishEye_ViewMode"), "1R");
  EXPECT_EQ(f.c->totalConfReqCount(), 0u);
}

// Checks a name at both ends: as the camera stores it after the write, and as the controller shows
// it after the answer. The two differ for a name with "=", because of the text format of the
// answer.
TEST_F(SettingsAgainstCamera, NamesRoundTripUnchangedThroughEveryFamily) {
  // Holds the separators of a form body (& and =), the escape sign itself, a plus, spaces and
  // characters outside ASCII, so a missed or doubled escaping step changes the stored name.
  const std::string name = "Tom & Jerry = 100% Küche 客厅 +1";
  // Has no "=", so this name can also come back whole through the camera's text answer.
  const std::string plain = "50% & more: Küche 客厅 +1 #2?";
  for (const char* family : {"ORVEL", "TAVRA", "GANTO", "Z17"}) {
    SCOPED_TRACE(family);
    Rig r = rig(family, {});
    r.c->setCameraName(name);
    ASSERT_TRUE(waitFor([&] { return r.rec->has(5); }));
    EXPECT_EQ(r.settings->cameraName(), name) << "the camera stores the name as typed";
    // The camera's text answer ends a value at its next "=", so the group shows the part before it.
    EXPECT_EQ(group(r, "NAME", "CameraName"), "Tom & Jerry ");
    r.c->setCameraName(plain);
    // Writes and reads of the name both raise event 5, so has(5) is already true from the first
    // write. The counts tell the steps apart: 1 for the first write, 2 for the second, 3 for the
    // read.
    ASSERT_TRUE(waitFor([&] { return r.rec->count(5) >= 2; }));
    r.c->getCameraName();
    ASSERT_TRUE(waitFor([&] { return r.rec->count(5) >= 3; }));
    EXPECT_EQ(group(r, "NAME", "CameraName"), plain);
  }
}

TEST_F(SettingsAgainstCamera, NewPasswordWithSeparatorsIsSetWholeAndUsedAfterwards) {
  // A raw & or = would end the password early in the form body, and a raw + could be read as a
  // space. Each of them has to be escaped for the camera to store the same string.
  const std::string pw = "n&w=p%ä+1";
  Rig r = rig("TAVRA", {});
  r.c->setDevicePassword(pw);
  ASSERT_TRUE(waitFor([&] { return r.rec->has(62); }));
  EXPECT_EQ(r.settings->password(), pw) << "the password is not cut at & or =";
  // The camera now expects the new password, so the controller has to be told as well. The read
  // that follows proves it, since its answer comes only if the request authenticates with the new
  // value.
  r.c->updateDevicePassword(pw);
  r.c->getDateTime();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(6); }));
  EXPECT_EQ(group(r, "DATETIME", "NTP_Server"), "pool");
}

// A write is followed by a wait for its answer before the read is sent, so the read cannot
// overtake it. Where both raise the same event, the second wait is on a count of 2, as has() would
// already be true from the write.
TEST_F(SettingsAgainstCamera, WritesAreReadBackFromTheCameraState) {
  Rig r = rig("TAVRA", {"SDCARD", "MD", "SD", "IR", "WLED", "PTZ"});
  auto& c = *r.c;
  // The recorder: switch and week schedule reach the camera and come back as the schedule group.
  c.setRecorder(true, Value{{"recycle", "0"},
                            {"Recorder_ScheduleDay", "62"},
                            {"Recorder_ScheduleTimeStart", "07:15:00"},
                            {"Recorder_ScheduleTimeStop", "19:45:00"}});
  ASSERT_TRUE(waitFor([&] { return r.rec->has(34); }));
  c.getRecorderConf();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(10); }));
  EXPECT_EQ(group(r, "RECORDER", "recordEnable"), "1");
  EXPECT_EQ(group(r, "RECORDER", "recycle"), "0");
  // 62 is 2 + 4 + 8 + 16 + 32, so days 1 to 5. The mask goes out as one item per set bit, and the
  // read has to fold those items back into the same number.
  EXPECT_EQ(group(r, "RECORDER", "Recorder_ScheduleDay"), "62");
  EXPECT_EQ(group(r, "RECORDER", "Recorder_ScheduleTimeStart"), "07:15:00");
  EXPECT_EQ(group(r, "RECORDER", "Recorder_ScheduleTimeStop"), "19:45:00");
  EXPECT_EQ(group(r, "RECORDER", "schedule"), "1");
  // Neither detection recorded, so the time schedule was the trigger; the derived groups agree.
  EXPECT_EQ(group(r, "MD", "MotionDetection_RecordingStatus"), "0");
  // The MD and SD groups were not read from their own pages here. They are filled from the
  // recorder's answer, so they must show the same week mask that was just written.
  EXPECT_EQ(group(r, "MD", "MotionDetection_ScheduleDay"), "62");
  EXPECT_EQ(group(r, "SD", "SoundDetection_ScheduleMode"), "1");

  c.setMotionDetection(1, std::string("00F0"), 55, Value{{"MotionDetection_RecordingStatus", "1"}});
  ASSERT_TRUE(waitFor([&] { return r.rec->has(14); }));
  c.getMotionDetectionStatus();
  // The first 14 belongs to the write and the second to the read. Checking after the first one
  // would test the controller's own note of the write instead of what the camera returned.
  ASSERT_TRUE(waitFor([&] { return r.rec->count(14) >= 2; }));
  EXPECT_EQ(group(r, "MD", "MotionDetection_Status"), "1");
  EXPECT_EQ(group(r, "MD", "MotionDetection_Mask"), "00F0");
  EXPECT_EQ(group(r, "MD", "MotionDetection_Sensitivity"), "55");

  c.setDayNightMode(3);
  ASSERT_TRUE(waitFor([&] { return r.rec->has(13); }));
  // No read is issued for this one or for the white light below: the group is expected to hold the
  // new mode as soon as the write is answered.
  EXPECT_EQ(group(r, "IR", "IR_Status"), "3");
  c.setWLEDMode(1);
  ASSERT_TRUE(waitFor([&] { return r.rec->has(18); }));
  EXPECT_EQ(group(r, "WLED", "WLED_Status"), "1");

  c.setLEDMode(5);
  ASSERT_TRUE(waitFor([&] { return r.rec->has(39); }));
  c.getLEDMode();
  ASSERT_TRUE(waitFor([&] { return r.rec->count(39) >= 2; }));
  // The command takes the number 5, but the group holds the camera's word for that mode as the
  // read returned it.
  EXPECT_EQ(group(r, "LED_MODE", "mode"), "by_hot");

  c.setSpeakerStatus(true, 9);
  ASSERT_TRUE(waitFor([&] { return r.rec->has(8); }));
  c.getSpeakerStatus();
  ASSERT_TRUE(waitFor([&] { return r.rec->count(8) >= 2; }));
  // The two fields are stored with different types: the volume is compared as a number, the enable
  // flag as text. Code that reads this group has to respect that.
  EXPECT_EQ((*c.configDic())["SPEAKER"]["Speaker_Volume"], 9);
  EXPECT_EQ((*c.configDic())["SPEAKER"]["Speaker_Enable"], "1");

  // Relative pan/tilt within the camera's bounds.
  c.getPTZInfo();
  c.getPTZPosition();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(19); }));
  // A pan step of 500 runs past the camera's limit and must stop at 170, while the tilt step of -5
  // is within range and shows unchanged. The info and position reads come first so that both are
  // known before the relative move.
  c.setPTZrelativelyX(500, -5);
  ASSERT_TRUE(waitFor([&] { return r.rec->count(19) >= 2; }));
  EXPECT_EQ(group(r, "PTZ", "CurrentX"), "170");
  EXPECT_EQ(group(r, "PTZ", "CurrentY"), "-5");
}

// The same settings go through two answer formats, XML for TAVRA and text for ORVEL, and must end
// up in the same EMAIL group under the same keys.
TEST_F(SettingsAgainstCamera, MailSettingsRoundTripAsXmlAndAsOrvelText) {
  for (const char* family : {"TAVRA", "ORVEL"}) {
    SCOPED_TRACE(family);
    Rig r = rig(family, {});
    // The password holds characters that are special in a form body (& and =) and in XML (& and
    // <), so it exercises the escaping of the write as well as the parsing of both answers.
    r.c->setEmail(true, "smtp.example.org", 587, "cam@x.org", "me@x.org", "user", "p&ss=<w>", true, Value());
    // Waits for the request on the family's own mail page and for an answer, so the read below
    // cannot see the settings from before the write.
    ASSERT_TRUE(waitFor([&] {
      return r.cam->requestCount(std::string(family) == "ORVEL" ? "/email.cgi" : "/cgi/admin/adv_snapshot_cont.cgi") >=
                 1 &&
             r.rec->has(34);
    }));
    r.c->getSnapshotConf();
    ASSERT_TRUE(waitFor([&] { return r.rec->has(11); }));
    EXPECT_EQ(group(r, "EMAIL", "smtpServer1"), "smtp.example.org");
    EXPECT_EQ(group(r, "EMAIL", "smtpPort1"), "587");
    // XML carries the password whole; a text answer cuts a value at its "=".
    EXPECT_EQ(group(r, "EMAIL", "smtpPass1"), std::string(family) == "ORVEL" ? "p&ss" : "p&ss=<w>");
    EXPECT_EQ(group(r, "EMAIL", "smtpEnable1"), "1");
    EXPECT_TRUE(r.c->bEmail());
  }
}

// Uses two cameras, one that accepts the change and one that refuses it, because success and
// failure are separate events and each must come without the other.
TEST_F(SettingsAgainstCamera, WifiSetIsReportedOnTheCamerasAnswerOnly) {
  Rig r = rig("TAVRA", {});
  r.c->setWirelessSetting(Value{{"essid", "home 2"}, {"auth", "5"}, {"encryption", "2"}, {"passphrase", "abc"}});
  ASSERT_TRUE(waitFor([&] { return r.rec->has(SettingsCtl::kEventWifiSet); }));
  // Looks at the camera's own state rather than the dictionary, so the check holds even if the
  // controller had merely noted the name on its side.
  EXPECT_EQ(r.settings->value("/config/wireless.cgi", "essid"), "home 2");
  r.c->getWirelessSetting();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(43); }));
  EXPECT_EQ(group(r, "WIRELESS_STATUS", "essid"), "home 2");
  EXPECT_EQ(group(r, "WIRELESS_STATUS", "passphrase"), "abc");

  Rig bad = rig("TAVRA", {});
  // Set before the write is sent, so the first request to the page already meets the refusal.
  bad.cam->http().misbehave("/config/wireless.cgi", {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 500});
  bad.c->setWirelessSetting(Value{{"essid", "x"}});
  // The refusal is the Wi-Fi change's own failure (not a configuration error), for the page that waits.
  ASSERT_TRUE(waitFor([&] { return bad.rec->has(SettingsCtl::kEventWifiSetFailed); }));
  // Checking for absence only means something after the failure event has arrived; before that,
  // the success event could still be on its way.
  EXPECT_FALSE(bad.rec->has(SettingsCtl::kEventWifiSet)) << "a refused write is not reported as done";
  EXPECT_FALSE(bad.rec->has(37));
}

TEST_F(SettingsAgainstCamera, OrvelAccessPointCloseReadsTheClientSettingsFirst) {
  Rig r = rig("ORVEL", {});
  // The camera reports this name and the controller has to post it back. The & checks that a value
  // taken from an answer is escaped again and does not split the body.
  r.settings->set("/wireless.cgi", "SSID", "home&garden");
  r.c->closeWirelessAPMode();
  ASSERT_TRUE(waitFor([&] { return r.rec->count(48) >= 2; }));  // the status answer, then the close's own
  // 43 is the event of a status read that a caller asked for. The read made inside the close must
  // not raise it, or a page would take it for its own answer.
  EXPECT_FALSE(r.rec->has(43));
  const auto reqs = authorized(*r.cam);
  // Exactly two requests: the GET that fetches the current client settings, then the POST that
  // sends them back together with APEnable=0. Posting without the read would leave no name or key
  // to send.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_NE(reqs[1].body.find("SSID=home%26garden&"), std::string::npos) << "a name from the camera is re-sent intact";
  EXPECT_NE(reqs[1].body.find("&PreSharedKey=homekey1&APEnable=0&ConfigReboot=No"), std::string::npos);
  EXPECT_EQ(r.settings->value("/wireless.cgi", "APEnable"), "0");
  EXPECT_EQ(r.settings->value("/wireless.cgi", "SSID"), "home&garden");
  // A later status read reports the status; it does not close the access point again.
  r.c->getWirelessSetting();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(43); }));
  // One GET and one POST from the close, plus the GET just made. If the controller still
  // remembered the close as pending, this status answer would trigger a second POST and the count
  // would be 4.
  EXPECT_EQ(r.cam->requestCount("/wireless.cgi"), 3u);
}

// ---- read-all ----

TEST_F(SettingsAgainstCamera, ReadAllCompletesExactlyOnceForEachFeatureList) {
  // A row gives the camera's features and, optionally, one page that answers 404. A refused
  // request is not part of answered, because event 34 comes with the requests answered with 200.
  struct Case {
    const char* name;
    std::string family;
    std::vector<std::string> features;
    const char* failingPath;
    size_t answered;     // requests answered with 200 (each gives event 34)
    int64_t completion;  // 0: none expected
  };
  // A completion of 35 means that the counted reads went well, and 37 that one of them was
  // refused. The last row refuses a read outside the count, so the read-all still completes with
  // 35. Z17 without tags makes a single request and expects no completion.
  const std::vector<Case> cases = {
      {"sd card only", "TAVRA", {"SDCARD"}, nullptr, 4, 35},
      {"Z17 without tags", "Z17", {}, nullptr, 1, 0},
      {"everything",
       "TAVRA",
       {"SDCARD", "FISHEYE", "IR", "MD", "SD", "REPEATER", "2WA", "WLED", "PTZ", "LED", "HEAT", "LULLABY",
        "Brightness"},
       nullptr,
       21,
       35},
      {"everything ORVEL, position refused",
       "ORVEL",
       {"SDCARD", "FISHEYE", "IR", "MD", "SD", "REPEATER", "2WF", "WLED", "PTZ", "LED", "HEAT", "LULLABY"},
       "/config/ptz_pos.cgi",
       20,
       37},
      {"sd status refused", "GANTO", {"SDCARD", "IR"}, "/config/sdcard.cgi", 4, 37},
      {"uncounted read refused", "TAVRA", {"IR", "LED"}, "/config/led.cgi", 4, 35},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Rig r = rig(tc.family, tc.features);
    if (tc.failingPath)
      r.cam->http().misbehave(tc.failingPath, {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 404});
    r.c->getConfigures();
    // Waits for at least the expected number of answers before looking for the completion. Too few
    // requests fail here by timeout, so a lost read is not mistaken for a missing completion
    // event.
    ASSERT_TRUE(waitFor([&] { return r.rec->count(34) >= tc.answered; }));
    if (tc.completion != 0) {
      ASSERT_TRUE(waitFor([&] { return r.rec->has(tc.completion); }));
    }
    // Let any straggler arrive: a second getDateTime is answered after everything before it.
    r.c->getDateTime();
    ASSERT_TRUE(waitFor([&] { return r.rec->count(34) >= tc.answered + 1; }));
    size_t completions = 0;
    // The three completion codes are summed, so a second completion shows up even when it carries
    // a different code from the first.
    for (int64_t code : {35, 36, 37}) completions += r.rec->count(code);
    // The refused LED read raises a 37 of its own that is not a completion. It is taken out of the
    // sum, which leaves the single 35 of the read-all.
    if (tc.failingPath && std::string(tc.failingPath) == "/config/led.cgi") completions -= r.rec->count(37);
    EXPECT_EQ(completions, tc.completion == 0 ? 0u : 1u);
    // The counter of outstanding reads must be back at zero after a refusal too, or the next
    // read-all would start from a wrong count.
    EXPECT_EQ(r.c->totalConfReqCount(), 0u);
    // CONFIG_DONE is expected for 37 as well as 35: it says that the read-all has ended, not that
    // it succeeded.
    if (tc.completion != 0) {
      EXPECT_EQ(platform::stringValue(*r.c->configDic(), "CONFIG_DONE"), "1");
    }
  }
}

TEST_F(SettingsAgainstCamera, PrivacyAnswerStartsTheMatchingReadAll) {
  Rig r = rig("TAVRA", {"MD", "SD"});
  r.c->getPrivacyMode();
  // Waits for the completion as well as the privacy answer, since the motion page is requested
  // between the two and its count is checked below.
  ASSERT_TRUE(waitFor([&] { return r.rec->has(57) && r.rec->has(35); }));
  EXPECT_EQ((*r.c->configDic())["PRIVACY"], false);
  EXPECT_EQ(r.cam->requestCount("/config/motion.cgi"), 1u);

  Rig on = rig("TAVRA", {"MD", "SD"});
  on.settings->set("/config/privacy.cgi", "enable", "No");
  on.c->getPrivacyMode();
  // The first 34 belongs to the privacy answer, so a second one shows that the follow-up reads
  // have begun. Without that condition, the zero count for the motion page could hold simply
  // because nothing had been sent yet.
  ASSERT_TRUE(waitFor([&] { return on.rec->has(57) && on.rec->count(34) >= 2; }));
  EXPECT_EQ((*on.c->configDic())["PRIVACY"], true);
  EXPECT_EQ(on.cam->requestCount("/config/motion.cgi"), 0u);
}

TEST_F(SettingsAgainstCamera, RefusedTimeWriteIsSentAgainWithTheSameZone) {
  Rig r = rig("TAVRA", {});
  // Only the first two requests to the page are refused, so the third can succeed and end the
  // retries.
  r.cam->http().misbehave("/config/datetime.cgi",
                          {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 500, .times = 2});
  r.c->setDateTime(121);
  ASSERT_TRUE(waitFor([&] { return r.rec->has(6); }));
  size_t sent = 0;
  // Goes through the full log instead of authorized(), so every try at the page is checked for its
  // zone, whatever became of it. The full log may include a challenged try, which is why the count
  // below is a minimum.
  for (const auto& q : r.cam->http().requests())
    if (q.path == "/config/datetime.cgi") {
      ++sent;
      // A retry that lost its zone gives an empty string here and fails, instead of quietly
      // setting the camera without one.
      EXPECT_EQ(q.param("timezone").value_or(""), "121");
    }
  EXPECT_GE(sent, 3u) << "two refused writes, then the one answered";
  EXPECT_EQ(group(r, "DATETIME", "TimeZone"), "121");
}

// ---- SD card ----

TEST_F(SettingsAgainstCamera, SDCardListingAcrossPagesIntoTheFolderTree) {
  Rig r = rig("TAVRA", {"SDCARD"});
  CameraSettingsPeer::Card card;
  std::vector<std::string> clips;
  // 250 clips at 100 per page make pages of 100, 100 and 50, so the controller has to ask twice
  // more after the first answer.
  for (int i = 0; i < 250; ++i) clips.push_back("clip" + std::to_string(i) + ".mp4");
  card.tree["20261212"]["23"] = {"late.mp4"};
  card.tree["20261213"]["09"] = clips;
  card.tree["20261213"]["10"] = {"a & b.mp4", "100%.mp4"};
  r.settings->setCard(card);

  r.c->getSDCardStatus();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(9); }));
  EXPECT_TRUE(r.c->bSDCard());
  EXPECT_EQ(group(r, "SDCARD", "total"), "7823744");

  r.c->getSDCardList();
  // The exact count expects one event 29 for a whole listing, however many pages it took. The
  // three-page folder below also adds just one.
  ASSERT_TRUE(waitFor([&] { return r.rec->count(29) == 1; }));
  r.c->getSDCardList(Value("/20261213"));
  ASSERT_TRUE(waitFor([&] { return r.rec->count(29) == 2; }));
  r.c->getSDCardList(Value("/20261213/09"));
  ASSERT_TRUE(waitFor([&] { return r.rec->count(29) == 3; }));
  r.c->getSDCardList(Value("/20261213/10"));
  ASSERT_TRUE(waitFor([&] { return r.rec->count(29) == 4; }));

  const Value& tree = (*r.c->configDic())["SDCARD_LIST"];
  // Root has two days in order, so index 1 is 20261213. The size is asserted because the entries
  // are then reached by index, and the same goes for the size checks further down.
  ASSERT_EQ(tree["folders"].size(), 2u);
  const Value& day = tree["folders"][1];
  EXPECT_EQ(day["path"], "20261213");
  ASSERT_EQ(day["folders"].size(), 2u);
  const Value& hour = day["folders"][0];
  ASSERT_EQ(hour["files"].size(), 250u) << "three pages merged";
  EXPECT_EQ(hour["files"][249]["Name"], "clip249.mp4");  // in the camera's order
  // Pages 2 and 3 were asked for by the controller itself, with the folder of the first answer.
  size_t pages = 0;
  for (const auto& q : authorized(*r.cam))
    if (q.path == "/config/sdcard_list.cgi" && q.param("path").value_or("") == "/20261213/09") {
      // The counter is raised before the comparison, so the requests must carry page 1, 2 and 3 in
      // this order, with no page skipped or repeated.
      ++pages;
      EXPECT_EQ(q.param("page").value_or(""), std::to_string(pages));
    }
  EXPECT_EQ(pages, 3u);
  // requestpath follows the most recent listing, while path stays the root's own empty one.
  // Listing a subfolder must not turn the top of the tree into that folder.
  EXPECT_EQ(tree["requestpath"], "/20261213/10");
  EXPECT_EQ(tree["path"], "");

  // Each clip link downloads that clip, also for names with "&" and "%".
  const Value& odd = day["folders"][1]["files"];
  ASSERT_EQ(odd.size(), 2u);
  for (const auto& f : odd) {
    platform::net::UrlRequest req;
    req.url = f["URL"].get<std::string>();
    // The download goes past the controller, straight from the link, so the request has to bring
    // the camera's login itself.
    req.credentials = platform::net::Credentials{"admin", r.cam->options().password};
    auto result =
        std::async(std::launch::async, [req] { return platform::net::UrlLoader::sendSynchronousRequest(req); }).get();
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.response.statusCode, 200);
    // The expected bytes are computed from folder and name, so a link that leads to another clip
    // is caught even though it also answers with 200.
    EXPECT_EQ(std::string(result.body.begin(), result.body.end()),
              CameraSettingsPeer::clipBytes("/20261213/10", f["Name"].get<std::string>()));
  }

  // Delete: the answer names what went; the rest of the folder stays.
  r.c->delSDCardContent(1, "/20261213/10", "a & b.mp4");
  ASSERT_TRUE(waitFor([&] { return r.rec->has(30); }));
  // Looks the folder up again from the dictionary. The references taken earlier point into the
  // tree as it was before the delete and must not be used after it.
  const Value& after = (*r.c->configDic())["SDCARD_LIST"]["folders"][1]["folders"][1]["files"];
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0]["Name"], "100%.mp4");
  EXPECT_EQ((*r.c->configDic())["SDCARD_LIST"]["folders"][1]["folders"][0]["files"].size(), 250u);

  // Format: the card status comes back and the card is empty. Only the format's answer says it is
  // the format's; a status read's answer after it does not, and the dictionary keeps no mark.
  std::vector<bool> formatMarks;
  // The mark has to be looked for while the event is being delivered, because it is gone from the
  // dictionary afterwards, as checked below. The hook writes to a local vector by reference, so it
  // must be cleared before the test ends.
  r.rec->onEvent = [&](tessaraCameraController& c, int64_t e) {
    if (e == 9) formatMarks.push_back(c.configDic()->contains(tessaraCameraController::kFormatAnswerKey));
  };
  r.c->delSDCardContent(0, "", "");
  // Event 9 has already come once, for the status read at the start. The second is the format's
  // answer and the third the status read after it, which gives the marks true, then false.
  ASSERT_TRUE(waitFor([&] { return r.rec->count(9) >= 2; }));
  EXPECT_EQ(group(r, "SDCARD", "used"), "0");
  r.c->getSDCardStatus();
  ASSERT_TRUE(waitFor([&] { return r.rec->count(9) >= 3; }));
  EXPECT_EQ(formatMarks, (std::vector<bool>{true, false}));
  EXPECT_FALSE(r.c->configDic()->contains(tessaraCameraController::kFormatAnswerKey));
  r.rec->onEvent = nullptr;
  r.c->getSDCardList();
  // Four listings were made before the format, so this one is the fifth. It replaces the old tree,
  // and an empty card must leave no folders behind.
  ASSERT_TRUE(waitFor([&] { return r.rec->count(29) == 5; }));
  EXPECT_TRUE((*r.c->configDic())["SDCARD_LIST"]["folders"].empty());
}

// A controller that simply went on until it had all the entries would ask forever here, because
// the camera keeps returning the first page.
TEST_F(SettingsAgainstCamera, SDCardPagingStopsWhenThePageDoesNotAdvance) {
  Rig r = rig("TAVRA", {"SDCARD"});
  CameraSettingsPeer::Card card;
  for (int i = 0; i < 250; ++i) card.tree["d"]["h"].push_back("c" + std::to_string(i));
  card.stuckPage = 1;
  r.settings->setCard(card);
  r.c->getSDCardList(Value("/d"));
  ASSERT_TRUE(waitFor([&] { return r.rec->has(29); }));
  r.c->getSDCardList(Value("/d/h"));
  ASSERT_TRUE(waitFor([&] { return r.rec->count(29) == 2; }));
  // The three requests are one for "/d", which has a single folder and fits one page, and two for
  // "/d/h". The second answer there still says page 1, and that ends the paging.
  EXPECT_EQ(r.cam->requestCount("/config/sdcard_list.cgi"), 3u) << "page 1, page 2 answered as page 1, and no more";
}

namespace {

using CardTree = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

// The client's tree in the card's own terms: days, their hours, the hours' file names.
CardTree heldTree(const Value& list) {
  CardTree out;
  // A missing listing, or one without folders, counts as an empty card, so the comparison fails
  // with a readable difference and no lookup is made on a missing key.
  if (!list.is_object() || !list.contains("folders")) return out;
  for (const auto& day : list["folders"]) {
    // The lookup creates the day before its folders are checked, so a day without hours still
    // appears in the result. The hour lookup below works in the same way, which is what lets empty
    // folders be compared.
    auto& hours = out[platform::stringValue(day, "path")];
    if (!day.contains("folders")) continue;
    for (const auto& hour : day["folders"]) {
      auto& files = hours[platform::stringValue(hour, "path")];
      if (!hour.contains("files")) continue;
      for (const auto& f : hour["files"]) files.push_back(platform::stringValue(f, "Name"));
    }
  }
  return out;
}

// Root, then every day, then every hour, each listing awaited to its end (event 29).
void listEverything(tessaraCameraController& c, CameraControllerRecorder& rec, const CardTree& card,
                    const std::function<bool(const std::function<bool()>&)>& wait) {
  // Throughout the loops, n + 1 is the number of listings finished, counted on from whatever the
  // recorder held before. After root the count is n + 1; the next listing must bring it to n + 2,
  // and ++n then restores the rule.
  size_t n = rec.count(29);
  c.getSDCardList();
  // A failed ASSERT in a helper returns from the helper only, so the caller goes on and compares
  // whatever was listed by then. It also requires the function to return void.
  ASSERT_TRUE(wait([&] { return rec.count(29) == n + 1; }));
  for (const auto& [day, hours] : card) {
    c.getSDCardList(Value("/" + day));
    ASSERT_TRUE(wait([&] { return rec.count(29) == n + 2; }));
    ++n;
    for (const auto& [hour, clips] : hours) {
      c.getSDCardList(Value("/" + day + "/" + hour));
      ASSERT_TRUE(wait([&] { return rec.count(29) == n + 2; }));
      ++n;
    }
  }
}

// The first `size` entries of every folder: what a card that repeats its first page shows.
CardTree firstPages(const CardTree& card, size_t size) {
  // Models a camera that never gets past its first page. With size 2, a day with hours 09, 11, 13,
  // 17 and 20 keeps 09 and 11, and a file list a.mp4, a.jpg, b.mp4 and so on keeps the first two.
  CardTree out;
  for (const auto& [day, hours] : card) {
    if (out.size() == size) break;
    auto& h = out[day];
    for (const auto& [hour, clips] : hours) {
      if (h.size() == size) break;
      // The min keeps the end iterator within lists shorter than a page; going past the end would
      // be undefined.
      h[hour] = std::vector<std::string>(clips.begin(), clips.begin() + std::min(size, clips.size()));
    }
  }
  return out;
}

}  // namespace

// Every listing shape the card may send, against the tree the client holds afterwards.
TEST_F(SettingsAgainstCamera, SDCardListingShapesGiveTheCardsOwnTree) {
  // shape changes the common card before it is handed to the camera, so a row states only what is
  // different about it.
  struct Case {
    const char* name;
    std::function<void(CameraSettingsPeer::Card&)> shape;
    bool repeats = false;  // the card answers every later page as its first
  };
  const Case cases[] = {
      {"plain", [](CameraSettingsPeer::Card&) {}},
      {"sizes 0 and 1, empty folders",
       [](CameraSettingsPeer::Card& c) {
         // An empty file and a file of one byte must both be listed; a size of 0 is not the same
         // as no file.
         c.files["/20261213/09/zero.mp4"] = "";
         c.files["/20261213/09/one.mp4"] = "x";
         c.tree["20261213"]["09"] = {"zero.mp4", "one.mp4"};
         // An hour without files, and on the next line a day without hours. Both must stay in the
         // client's tree as empty folders, since the expected tree contains them.
         c.tree["20261213"]["10"] = {};
         c.tree["20261214"] = {};
         c.tree["20261215"]["00"] = {"only.mp4"};
       }},
      {"several pages per day, hour and root", [](CameraSettingsPeer::Card& c) { c.pageSize = 2; }},
      {"items before path", [](CameraSettingsPeer::Card& c) { c.itemsBeforePath = true; }},
      {"lines in reverse order",
       [](CameraSettingsPeer::Card& c) {
         c.reversedLines = true;
         // Small pages together with reversed lines, so the page fields are read out of order
         // while the controller still has to ask for further pages.
         c.pageSize = 2;
       }},
      {"no status line",
       [](CameraSettingsPeer::Card& c) {
         c.statusLine = false;
         c.pageSize = 2;
       }},
      {"a page that repeats",
       [](CameraSettingsPeer::Card& c) {
         c.pageSize = 2;
         // Later pages are answered as page 1 for all folders, so the client can learn no more
         // than the first two entries of each.
         c.stuckPage = 1;
       },
       true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Rig r = rig("TAVRA", {"SDCARD"});
    CameraSettingsPeer::Card card;
    card.tree["20261212"]["23"] = {"late.mp4"};
    // With a page size of 2, these five files and the five hours of this day need three pages each
    // (2, 2 and 1), while the two days of the root just fill one.
    card.tree["20261213"]["09"] = {"a.mp4", "a.jpg", "b.mp4", "b.jpg", "c.mp4"};
    card.tree["20261213"]["11"] = {"d.mp4"};
    card.tree["20261213"]["13"] = {"e.mp4"};
    card.tree["20261213"]["17"] = {"f.mp4"};
    card.tree["20261213"]["20"] = {"g.mp4"};
    // Applied after the common tree is filled, so a row can overwrite parts of it, and before
    // setCard, which hands the result to the camera.
    tc.shape(card);
    r.settings->setCard(card);
    r.c->getSDCardStatus();
    ASSERT_TRUE(waitFor([&] { return r.rec->has(9); }));
    const CardTree expected = tc.repeats ? firstPages(card.tree, 2) : card.tree;
    // Walks the expected tree, not the full one. On the repeating card the client never learns of
    // the hours past the first page, and asking for them directly would add folders the comparison
    // does not expect.
    listEverything(*r.c, *r.rec, expected, [&](const std::function<bool()>& p) { return waitFor(p); });
    EXPECT_EQ(heldTree((*r.c->configDic())["SDCARD_LIST"]), expected);
    // The card stays usable: its status is the one it read, whatever the listings carried.
    EXPECT_EQ(group(r, "SDCARD", "SDCARD_Status"), "1");
    EXPECT_TRUE(r.c->bSDCard());
  }
}

// Deletes: what the answer says goes, what it kept stays, the rest of the folder stays.
TEST_F(SettingsAgainstCamera, SDCardDeleteAnswersApplyExactlyWhatTheCardDid) {
  // undeletable and httpStatus say how the camera reacts, with 0 meaning a normal answer. The two
  // lists at the end are what the client must still hold and which names the answer reports as
  // kept.
  struct Case {
    const char* name;
    std::vector<std::string> undeletable;
    int httpStatus;
    std::string names;
    std::vector<std::string> heldAfter;
    std::vector<std::string> notDeleted;
  };
  // Names are joined with colons. In the partly refused row a.mp4, b.mp4 and b.jpg are asked for
  // and b.mp4 is protected, so b.mp4 and c.mp4 remain and b.mp4 is reported. A name that is not on
  // the card is reported as not deleted too, without stopping the others.
  const Case cases[] = {
      {"accepted", {}, 0, "a.mp4:a.jpg", {"b.mp4", "b.jpg", "c.mp4"}, {}},
      {"partly refused", {"b.mp4"}, 0, "a.mp4:b.mp4:b.jpg", {"b.mp4", "c.mp4"}, {"b.mp4"}},
      {"all refused", {"a.mp4", "c.mp4"}, 0, "a.mp4:c.mp4", {"a.mp4", "b.mp4", "b.jpg", "c.mp4"}, {"a.mp4", "c.mp4"}},
      {"a name not on the card", {}, 0, "c.mp4:c.jpg", {"a.mp4", "b.mp4", "b.jpg"}, {"c.jpg"}},
      {"refused with an HTTP error", {}, 500, "a.mp4", {"a.mp4", "b.mp4", "b.jpg", "c.mp4"}, {}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    Rig r = rig("TAVRA", {"SDCARD"});
    CameraSettingsPeer::Card card;
    card.tree["20261213"]["09"] = {"a.mp4", "b.mp4", "b.jpg", "c.mp4"};
    card.tree["20261213"]["10"] = {"x.mp4"};
    card.undeletable = tc.undeletable;
    card.deleteHttpStatus = tc.httpStatus;
    r.settings->setCard(card);
    // Give the hour's clips a snapshot a: "a.jpg" exists only for the accepted case's names.
    if (tc.names.find("a.jpg") != std::string::npos) {
      // Inserting at index 1 gives a.mp4, a.jpg, b.mp4, b.jpg, c.mp4. The card is then set again
      // so that the camera has the new list before the client reads it.
      card.tree["20261213"]["09"].insert(card.tree["20261213"]["09"].begin() + 1, "a.jpg");
      r.settings->setCard(card);
    }
    // The client must hold the full tree first: the checks below are about which entries a delete
    // removes from it.
    listEverything(*r.c, *r.rec, card.tree, [&](const std::function<bool()>& p) { return waitFor(p); });
    Value mark;
    r.rec->onEvent = [&](tessaraCameraController& c, int64_t e) {
      // Copies the answer out while event 30 is being delivered, because the key has left the
      // dictionary by the time the wait returns. On an HTTP error no event 30 comes and mark stays
      // empty.
      if (e == 30) mark = c.configDic()->value(tessaraCameraController::kDeleteAnswerKey, Value());
    };
    r.c->delSDCardContent(1, "/20261213/09", tc.names);
    // Accepts success or failure, so a wrong outcome reaches the checks below quickly instead of
    // ending in a timeout.
    ASSERT_TRUE(waitFor([&] { return r.rec->has(30) || r.rec->has(31); }));
    r.rec->onEvent = nullptr;
    const CardTree held = heldTree((*r.c->configDic())["SDCARD_LIST"]);
    EXPECT_EQ(held.at("20261213").at("09"), tc.heldAfter);
    EXPECT_EQ(held.at("20261213").at("10"), std::vector<std::string>{"x.mp4"}) << "other folders stay";
    // Compares with the camera's own list after the delete, so the client and the card are held to
    // each other as well as to the table.
    EXPECT_EQ(held.at("20261213").at("09"), r.settings->card().tree.at("20261213").at("09")) << "as the card holds";
    EXPECT_FALSE(r.c->configDic()->contains(tessaraCameraController::kDeleteAnswerKey));
    if (tc.httpStatus) {
      EXPECT_TRUE(r.rec->has(31));
      EXPECT_FALSE(r.rec->has(30));
      // A refused request has no list of kept names to compare, so the rest is skipped for this
      // row.
      continue;
    }
    std::vector<std::string> kept;
    for (const auto& n : mark["not_deleted"]) kept.push_back(n.get<std::string>());
    EXPECT_EQ(kept, tc.notDeleted);
  }
}

// Names as the card lists them, case and dots included: each link fetches its own file, through
// the camera's redirect under Digest, and a delete by those names removes exactly them.
TEST_F(SettingsAgainstCamera, SDCardNamesAreUsedExactlyAsListed) {
  Rig r = rig("TAVRA", {"SDCARD"});
  // States what the test relies on: without Digest, the redirected download would not prove that
  // the login is carried out correctly for the second address.
  ASSERT_EQ(r.cam->options().auth, HttpPeer::Auth::Digest);
  // Upper-case endings, a leading dot, several dots and a clip without a snapshot: names that
  // would change if the client normalised case or split at the first dot.
  const std::vector<std::string> names = {"X.MP4", "X.JPG", ".hidden.mp4", "a.b.c.mp4", "a.b.c.jpg", "nosnap.mp4"};
  CameraSettingsPeer::Card card;
  card.tree["20261213"]["09"] = names;
  r.settings->setCard(card);
  r.settings->setDownload({.mode = CameraSettingsPeer::Download::Redirect});
  listEverything(*r.c, *r.rec, card.tree, [&](const std::function<bool()>& p) { return waitFor(p); });
  const Value& files = (*r.c->configDic())["SDCARD_LIST"]["folders"][0]["folders"][0]["files"];
  ASSERT_EQ(files.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(files[i]["Name"], names[i]);
    platform::net::UrlRequest req;
    req.url = files[i]["URL"].get<std::string>();
    req.credentials = platform::net::Credentials{"admin", r.cam->options().password};
    auto result =
        std::async(std::launch::async, [req] { return platform::net::UrlLoader::sendSynchronousRequest(req); }).get();
    // The description after << is evaluated only when the assertion fails, so the error is not
    // dereferenced when there is none.
    ASSERT_FALSE(result.error) << result.error->description;
    EXPECT_EQ(result.response.statusCode, 200);
    // The response URL is the one reached after the redirect, so this shows that the download
    // ended at the file's own address and was not answered directly.
    EXPECT_NE(result.response.url.find(CameraSettingsPeer::fileAddress("/20261213/09", names[i])), std::string::npos);
    EXPECT_EQ(std::string(result.body.begin(), result.body.end()),
              CameraSettingsPeer::clipBytes("/20261213/09", names[i]));
  }
  r.c->delSDCardContent(1, "/20261213/09", "X.MP4:X.JPG:.hidden.mp4:a.b.c.mp4:a.b.c.jpg");
  ASSERT_TRUE(waitFor([&] { return r.rec->has(30); }));
  // Five of the six names are deleted. The one left proves that the delete went by exact name,
  // first on the card and then in the client's tree.
  EXPECT_EQ(r.settings->card().tree.at("20261213").at("09"), std::vector<std::string>{"nosnap.mp4"});
  EXPECT_EQ(heldTree((*r.c->configDic())["SDCARD_LIST"]).at("20261213").at("09"),
            std::vector<std::string>{"nosnap.mp4"});
}

TEST_F(SettingsAgainstCamera, AFailedStatusReadStoresTheStatusAsText) {
  Rig r = rig("TAVRA", {"SDCARD"});
  r.cam->http().misbehave("/config/sdcard.cgi", {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 500});
  r.c->getConfigures();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(9); }));
  const Value& status = (*r.c->configDic())["SDCARD"]["SDCARD_Status"];
  // Compares whole values, so the type counts: a stored number 0 would fail here, although reading
  // it as text through group() would look the same.
  EXPECT_EQ(status, Value("0"));
}

TEST_F(SettingsAgainstCamera, SDCardListFailureAndCardWithoutMedia) {
  Rig r = rig("TAVRA", {"SDCARD"});
  CameraSettingsPeer::Card card;
  card.status = "invalid";
  r.settings->setCard(card);
  r.c->getSDCardStatus();
  ASSERT_TRUE(waitFor([&] { return r.rec->has(9); }));
  // The status request itself succeeds here; it is the card's reported state that makes it
  // unusable, shown as "0" in the group.
  EXPECT_FALSE(r.c->bSDCard());
  EXPECT_EQ(group(r, "SDCARD", "SDCARD_Status"), "0");
  r.cam->http().misbehave("/config/sdcard_list.cgi", {.kind = HttpPeer::Misbehaviour::WrongStatus, .status = 500});
  r.c->getSDCardList();
  // A failed listing ends with event 31 in place of 29, so a caller waiting for a list has to
  // watch for both.
  ASSERT_TRUE(waitFor([&] { return r.rec->has(31); }));
  EXPECT_FALSE(r.rec->has(29));
}

TEST_F(SettingsAgainstCamera, KeysAndPasswordsOfSettingsWritesReachNoSetupLog) {
  const std::string logFile = myDebug::initLogger();
  // Without a log file the searches at the end would run on an empty string and find no secret,
  // which would prove nothing.
  ASSERT_FALSE(logFile.empty());
  // ORVEL sends its Wi-Fi and mail settings as form bodies, and REPEATER is needed because
  // setExtendMode sends nothing without it.
  Rig r = rig("ORVEL", {"REPEATER"});
  r.c->setIsSetupLoggingActivate(true);
  // This key and the next one use different auth codes and travel in different form fields, so
  // both fields have to be masked in the log.
  r.c->setWirelessSetting(Value{{"essid", "home"}, {"auth", "1"}, {"passphrase", "Wep5k"}});
  r.c->setWirelessSetting(Value{{"essid", "home"}, {"auth", "4"}, {"passphrase", "Psk-77z-unique"}});
  r.c->setExtendMode(1, "ext", 4, "Ext-91q-unique");
  r.c->setEmail(true, "smtp", 25, "a@b", "c@d", "u", "Mail-55x-unique", false, Value());
  // Kept in a variable instead of asserted, so that the disconnect and the log flush below run
  // even when an answer is missing.
  bool done = waitFor([&] { return r.rec->count(34) >= 4; });
  // Sent after the four writes have been answered, because it changes the login on the camera and
  // a write still under way would be refused with the old one.
  r.c->setDevicePassword("Adm-12y-unique");
  done = done && waitFor([&] { return r.rec->has(62); });
  r.c->disconnect();
  // Lines still held in the logger's buffer would be missing from the file read next, and a leaked
  // secret among them would go unseen.
  myDebug::flushLogger();
  ASSERT_TRUE(done);
  std::ifstream in(logFile);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  myDebug::removeLogger();
  // Shows that the requests were logged, with their key masked. Without this, the searches below
  // would also pass on a log that never mentioned them.
  EXPECT_NE(log.find("PreSharedKey=XXX"), std::string::npos);
  // Each secret is a distinct string that occurs nowhere else in the settings, so a hit points to
  // the write that leaked it.
  for (const char* secret : {"Wep5k", "Psk-77z-unique", "Ext-91q-unique", "Mail-55x-unique", "Adm-12y-unique"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}
