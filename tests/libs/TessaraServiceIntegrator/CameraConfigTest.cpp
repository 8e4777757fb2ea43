// Camera configuration through the integrator: the value checks, the answers without a controller,
// the privacy read queued for the tunnel, the waited operations on the virtual clock, settings
// written and read back through the record's configuration dictionary against the simulated
// camera, the survey conversion, the talk-back events and secrets kept out of the trace.
#include <mutex>

#include "IntegratorFixture.h"
#include "LullabyConfig.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraControllerRecorder.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/DeviceCertificates.h"

using platform::Value;
using tessara::peers::CameraControllerRecorder;
using tessara::peers::CameraPeer;
using tessara::peers::CameraSettingsPeer;
using tessara::testing::IntegratorTest;

using tessara::testing::tsiWaitFor;

namespace {

// A camera record of the integrator whose controller talks to the simulated camera.
class ConfigAgainstCamera : public IntegratorTest {
 protected:
  // Both stores are shared singletons, so they are cleared after the base set-up. A relay setting
  // or a remembered certificate left by another test would otherwise change how the controller
  // here connects.
  void SetUp() override {
    IntegratorTest::SetUp();
    platform::UserDefaults::standard().removeObjectForKey("force_http_relay");
    platform::net::DeviceCertificates::shared().forgetAll();
  }
  // The controller is disconnected while the simulated camera still exists, and the record is
  // dropped before the base class tears the integrator down. The null checks cover a test that
  // stopped before connect() finished or that let go of the controller itself.
  void TearDown() override {
    if (device && device->deviceObject) device->deviceObject.disconnect();
    device.reset();
    IntegratorTest::TearDown();
  }

  // Builds the camera first, then the settings view on top of it, then a record whose controller
  // talks to it. Afterwards `key` holds what the integrator calls expect: the tessara_no of a
  // cloud record, or the MAC address of a local one.
  void connect(const std::string& family, std::vector<std::string> features, bool cloud = true) {
    cam = std::make_unique<CameraPeer>(CameraPeer::Options{.family = family, .extraFeatures = std::move(features)});
    settings = std::make_unique<CameraSettingsPeer>(*cam);
    device = cloud ? addCloud("12345678") : addLocal("B0:C5:54:AA:BB:CC");
    key = cloud ? device->tessara_no : device->mac_address;
    device->connectionType = 1;
    device->enable_Tunnel = true;
    Value info = cam->connInfo();
    // Without this entry the controller is left with the camera's remaining connection entries and
    // cannot choose HTTPS.
    info.erase("HTTPS");
    // The recorder, not the integrator, is the delegate, so tests wait on raw controller event
    // numbers through `rec`. The controller also gets the record's own tmp_Dic, the dictionary
    // camGetConfigure hands out, which is how values it reads become visible to group().
    device->deviceObject = tessaraCameraController::initWithDelegate(rec, info, device->tmp_Dic, device->tessara_no);
    ASSERT_TRUE(device->deviceObject.camera());
  }

  // A missing dictionary or group gives an empty string, so a comparison fails with a readable
  // difference instead of dereferencing null.
  std::string group(const std::string& g, const std::string& k) const {
    auto cfg = integrator->camGetConfigure(key);
    return cfg && cfg->contains(g) ? platform::stringValue((*cfg)[g], k) : std::string();
  }

  // `settings` is built on `*cam` and declared after it, so it is destroyed first. Keep this
  // order.
  std::unique_ptr<CameraPeer> cam;
  std::unique_ptr<CameraSettingsPeer> settings;
  std::shared_ptr<CameraControllerRecorder> rec = std::make_shared<CameraControllerRecorder>();
  std::shared_ptr<tessaraDevice> device;
  std::string key;
};

using TSI = TessaraServiceIntegrator;

// One row of the value checks: `call` receives the integrator and the record key, and `accepted`
// is the answer it must return at once.
struct CheckCase {
  const char* name;
  std::function<bool(TSI&, const std::string&)> call;
  bool accepted;
};

// Undoes percent escapes: "00%3A60%3A00" becomes "00:60:00". A '%' with fewer than two characters
// after it is copied as it stands, and '+' is not turned into a space. Two characters that do not
// start with a hex digit make std::stoi throw, so it suits only well-formed requests.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string repeat(size_t n, char c = 'k') {
  return std::string(n, c);
}

// A null `keyField` leaves the key out altogether, which is a different case from a key of length
// 0. The auth number is stored as text.
Value repeater(int auth, const char* keyField, size_t keyLength) {
  Value v{{"Repeater_APSSID", "upstairs"}, {"Repeater_APWEPEncryption", std::to_string(auth)}};
  if (keyField) v[keyField] = repeat(keyLength);
  return v;
}

// All five arguments have the same type, so a swapped pair still compiles. The order is both
// detect flags, then both thresholds, high before low each time, then the unit.
Value thermal(const char* high, const char* low, const char* ht, const char* lt, const char* unit) {
  return Value{
      {"high_detect", high}, {"low_detect", low}, {"high_threshold", ht}, {"low_threshold", lt}, {"unit", unit}};
}

}  // namespace

TEST_F(ConfigAgainstCamera, ValueChecksDecideBeforeAnythingIsSent) {
  connect("TAVRA", {"SDCARD", "MD", "SD"});
  // Many rows sit in pairs on either side of a limit, such as names of 32 and 33 characters. A
  // rejected row should be wrong in one respect only, otherwise it no longer shows which check
  // refused it.
  const std::vector<CheckCase> cases = {
      {"name of 32 characters", [](TSI& t, const std::string& k) { return t.camUpdateName(k, repeat(32, 'n')); }, true},
      {"name of 33 characters", [](TSI& t, const std::string& k) { return t.camUpdateName(k, repeat(33, 'n')); },
       false},
      {"32 characters of two bytes",
       [](TSI& t, const std::string& k) {
         // Each "\xC3\xA9" is one character in two UTF-8 bytes, so the name has 32 characters but
         // 64 bytes. Its acceptance shows that the limit counts characters.
         std::string s;
         for (int i = 0; i < 32; ++i) s += "\xC3\xA9";
         return t.camUpdateName(k, s);
       },
       true},
      {"empty name", [](TSI& t, const std::string& k) { return t.camUpdateName(k, ""); }, false},
      {"no name", [](TSI& t, const std::string& k) { return t.camUpdateName(k, std::nullopt); }, false},
      {"motion on, sensitivity 101",
       [](TSI& t, const std::string& k) {
         return t.camSetMotionMode(k, true,
                                   Value{{"MotionDetection_Mask", "00F0"}, {"MotionDetection_Sensitivity", "101"}});
       },
       false},
      {"motion on, sensitivity -1",
       [](TSI& t, const std::string& k) {
         return t.camSetMotionMode(k, true,
                                   Value{{"MotionDetection_Mask", "00F0"}, {"MotionDetection_Sensitivity", "-1"}});
       },
       false},
      {"motion on, no mask",
       [](TSI& t, const std::string& k) {
         return t.camSetMotionMode(k, true, Value{{"MotionDetection_Sensitivity", "50"}});
       },
       false},
      {"motion on, 100 with mask",
       [](TSI& t, const std::string& k) {
         // 100 is the highest sensitivity accepted, 101 being refused above. It is given as a
         // number here and as text in the other rows, so both forms have to be understood.
         return t.camSetMotionMode(k, true,
                                   Value{{"MotionDetection_Mask", "00F0"}, {"MotionDetection_Sensitivity", 100}});
       },
       true},
      {"motion off, same bad values",
       [](TSI& t, const std::string& k) {
         // Switching motion detection off skips the checks: the sensitivity is out of range and
         // the mask is missing, yet the call is accepted.
         return t.camSetMotionMode(k, false, Value{{"MotionDetection_Sensitivity", "101"}});
       },
       true},
      {"repeater auth 2, 13 characters",
       [](TSI& t, const std::string& k) { return t.camSetRepeaterMode(k, true, repeater(2, "Repeater_APKey1", 13)); },
       false},
      {"repeater auth 2, 5 characters",
       [](TSI& t, const std::string& k) { return t.camSetRepeaterMode(k, true, repeater(2, "Repeater_APKey1", 5)); },
       true},
      {"repeater auth 3, 13 characters",
       [](TSI& t, const std::string& k) { return t.camSetRepeaterMode(k, true, repeater(3, "Repeater_APKey1", 13)); },
       true},
      {"repeater auth 3, 10 characters",
       [](TSI& t, const std::string& k) { return t.camSetRepeaterMode(k, true, repeater(3, "Repeater_APKey1", 10)); },
       false},
      {"repeater auth 4, 64 characters",
       [](TSI& t, const std::string& k) {
         // For auth 4 the key travels in Repeater_APPreSharedKey instead of Repeater_APKey1. These
         // rows fix the upper end between 63 and 64 characters and show that 7 is too short.
         return t.camSetRepeaterMode(k, true, repeater(4, "Repeater_APPreSharedKey", 64));
       },
       false},
      {"repeater auth 4, 63 characters",
       [](TSI& t, const std::string& k) {
         return t.camSetRepeaterMode(k, true, repeater(4, "Repeater_APPreSharedKey", 63));
       },
       true},
      {"repeater auth 4, 7 characters",
       [](TSI& t, const std::string& k) {
         return t.camSetRepeaterMode(k, true, repeater(4, "Repeater_APPreSharedKey", 7));
       },
       false},
      {"repeater auth 4, no key",
       [](TSI& t, const std::string& k) { return t.camSetRepeaterMode(k, true, repeater(4, nullptr, 0)); }, false},
      {"repeater auth 0 takes no key",
       [](TSI& t, const std::string& k) { return t.camSetRepeaterMode(k, true, repeater(0, nullptr, 0)); }, true},
      {"repeater on without SSID",
       [](TSI& t, const std::string& k) {
         // Auth 0 needs no key, so the missing SSID is the only reason left to refuse. The next
         // row sends the same dictionary with the repeater off and is accepted.
         return t.camSetRepeaterMode(k, true, Value{{"Repeater_APWEPEncryption", "0"}});
       },
       false},
      {"repeater off without SSID",
       [](TSI& t, const std::string& k) {
         return t.camSetRepeaterMode(k, false, Value{{"Repeater_APWEPEncryption", "0"}});
       },
       true},
      {"thermal unit K",
       [](TSI& t, const std::string& k) { return t.camSetThermalDetMode(k, true, thermal("1", "0", "30", "5", "K")); },
       false},
      {"thermal threshold -5",
       [](TSI& t, const std::string& k) { return t.camSetThermalDetMode(k, true, thermal("1", "0", "30", "-5", "C")); },
       false},
      {"thermal thresholds 0 and empty",
       [](TSI& t, const std::string& k) { return t.camSetThermalDetMode(k, true, thermal("1", "1", "0", "", "F")); },
       true},
      {"thermal detect 2",
       [](TSI& t, const std::string& k) { return t.camSetThermalDetMode(k, true, thermal("2", "0", "30", "5", "C")); },
       false},
      {"thermal without unit",
       [](TSI& t, const std::string& k) {
         // Starts from a full dictionary and removes one field, so the refusal can only come from
         // the absent unit.
         Value v = thermal("1", "0", "30", "5", "C");
         v.erase("unit");
         return t.camSetThermalDetMode(k, true, v);
       },
       false},
      {"SD delete type 0", [](TSI& t, const std::string& k) { return t.camDelSDCardContent(k, 0, "/a", "b"); }, true},
      {"SD format with path",
       [](TSI& t, const std::string& k) { return t.camDelSDCardContent(k, 1, "/", std::nullopt); }, true},
      {"SD format with neither",
       [](TSI& t, const std::string& k) { return t.camDelSDCardContent(k, 1, std::nullopt, std::nullopt); }, false},
      {"SD type 2", [](TSI& t, const std::string& k) { return t.camDelSDCardContent(k, 2, "/a", "b"); }, false},
      {"Wi-Fi access point without name",
       [](TSI& t, const std::string& k) {
         return t.camSetWirelessSetting(k, true, std::optional<TSI::WirelessAPFields>(TSI::WirelessAPFields{}), "pw");
       },
       false},
      {"Wi-Fi access point without passphrase",
       [](TSI& t, const std::string& k) {
         return t.camSetWirelessSetting(k, true, std::optional<TSI::WirelessAPFields>({"home", 0, 5, 2}), std::nullopt);
       },
       false},
  };
  // EXPECT rather than ASSERT lets the loop go on after a wrong row, and the scoped name tells
  // which row it was. Only the immediate answer is compared; no camera event is awaited.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(*integrator, key), c.accepted);
  }
}

TEST_F(IntegratorTest, WithoutAControllerNothingIsSentAndTheAnswerIsNo) {
  auto d = addCloud("12345678");
  // addCloud leaves a record waiting for its registration, as the next test asserts. Setting 0
  // moves it past that state, so the refusals below are not caused by a pending registration.
  d->device_cap = 0;
  d->enable_Tunnel = true;  // a tunnel flagged up, but the controller is gone
  EXPECT_FALSE(integrator->camGetRecorder("12345678"));
  EXPECT_FALSE(integrator->camSetDayNightMode("12345678", 3));
  EXPECT_FALSE(integrator->camUpdateName("12345678", "kitchen"));
  EXPECT_FALSE(integrator->camGetDateTime("12345678"));
  EXPECT_FALSE(integrator->camStartTwoWayAudio("12345678", true)) << "no talk-back controller";
  EXPECT_TRUE(d->cmdQueue.empty());
  // The privacy read waits for the tunnel on its way, as a start does (a page asks it before video).
  EXPECT_TRUE(integrator->camGetPrivacyModeWithKey("12345678"));
  // 6 is the entry that kQueuePrivacyMode stands for in the command queue. It is the only request
  // in this test that leaves one.
  EXPECT_EQ(d->cmdQueue, (Value{6}));
  d->cmdQueue = Value::array();
  // Unknown, without delegate, offline.
  EXPECT_FALSE(integrator->camGetRecorder("87654321"));
  addCloud("11111111", "CAMERA", Value::object(), /*withDelegate=*/false)->device_cap = 0;
  EXPECT_FALSE(integrator->camGetRecorder("11111111"));
  EXPECT_EQ(integrator->camGetConfigure("11111111"), nullptr);
  // A camera never connected answers its own (empty) configuration dictionary, not a copy.
  auto cfg = integrator->camGetConfigure("12345678");
  ASSERT_TRUE(cfg);
  // Compares addresses, because two empty dictionaries are equal by value and a copy would go
  // unnoticed.
  EXPECT_EQ(cfg.get(), d->tmp_Dic.get());
  EXPECT_TRUE(cfg->empty());
}

TEST_F(IntegratorTest, PrivacyReadWithoutTunnelIsQueuedOncePerCallAndAsksForTheTunnel) {
  integrator->renewTunnelWorker();
  auto d = addCloud("12345678");
  d->device_cap = 0;
  EXPECT_TRUE(integrator->camGetPrivacyModeWithKey("12345678"));
  EXPECT_TRUE(integrator->camGetPrivacyModeWithKey("12345678"));
  // Repeated reads are not merged: two calls leave two entries and ask for the tunnel twice.
  EXPECT_EQ(d->cmdQueue, (Value{6, 6}));
  EXPECT_EQ(fakes.worker().count("getTunnel"), 2u);
  // A camera whose path details are still to come: the read waits in the queue without a tunnel
  // yet; the details' arrival asks for it.
  auto pending = addCloud("22222222");
  ASSERT_EQ(pending->device_cap, tessaraDevice::kCapRegistrationPending);
  EXPECT_TRUE(integrator->camGetPrivacyModeWithKey("22222222"));
  EXPECT_EQ(pending->cmdQueue, (Value{6}));
  // The count is still the 2 of the first camera, so the pending one has not asked for a tunnel.
  // It rises to 3 only after onGetDeviceInfo below.
  EXPECT_EQ(fakes.worker().count("getTunnel"), 2u);
  integrator->onGetDeviceInfo("22222222", 0, 0);
  EXPECT_EQ(fakes.worker().count("getTunnel"), 3u);
  // One whose registration failed, or a local one, gets nothing queued.
  auto failed = addCloud("33333333");
  failed->device_cap = tessaraDevice::kCapRegistrationFailed;
  EXPECT_FALSE(integrator->camGetPrivacyModeWithKey("33333333"));
  EXPECT_TRUE(failed->cmdQueue.empty());
  auto local = addLocal("B0:C5:54:00:00:01");
  EXPECT_FALSE(integrator->camGetPrivacyModeWithKey(local->mac_address));
  EXPECT_TRUE(local->cmdQueue.empty());
}

TEST_F(ConfigAgainstCamera, SettingsWrittenAreReadBackThroughTheRecordsDictionary) {
  connect("TAVRA", {"SDCARD", "MD", "SD", "IR"});
  ASSERT_TRUE(integrator->camSetMotionMode(
      key, true, Value{{"MotionDetection_Mask", "00F0"}, {"MotionDetection_Sensitivity", "55"}}));
  ASSERT_TRUE(tsiWaitFor([&] { return rec->has(14); }));
  ASSERT_TRUE(integrator->camGetMotionMode(key));
  // The write has already produced one event 14, so has(14) would be true at once. Waiting for a
  // second one makes sure that the answer to the read has arrived before the dictionary is
  // checked.
  ASSERT_TRUE(tsiWaitFor([&] { return rec->count(14) >= 2; }));
  // The status was not in the dictionary sent; it comes from the `true` passed as the on/off
  // argument.
  EXPECT_EQ(group("MD", "MotionDetection_Status"), "1");
  EXPECT_EQ(group("MD", "MotionDetection_Mask"), "00F0");
  EXPECT_EQ(group("MD", "MotionDetection_Sensitivity"), "55");

  ASSERT_TRUE(integrator->camSetDayNightMode(key, 3));
  ASSERT_TRUE(tsiWaitFor([&] { return rec->has(13); }));
  EXPECT_EQ(group("IR", "IR_Status"), "3");

  // E-mail settings from the screen's dictionary; the password is whole in the camera's XML.
  const Value mail{{"smtpServer1", "smtp.example.org"},
                   {"smtpPort1", "587"},
                   {"sender1", "cam@x.org"},
                   {"receiver1", "me@x.org"},
                   {"smtpUser1", "user"},
                   {"smtpPass1", "p&ss=<w>"},
                   {"smtpEncrypt", "1"}};
  ASSERT_TRUE(integrator->camSetEmail(key, true, mail));
  // Waits for the request at the camera and for the controller's event 34, so that the read which
  // follows cannot overtake the write.
  ASSERT_TRUE(tsiWaitFor([&] { return cam->requestCount("/cgi/admin/adv_snapshot_cont.cgi") >= 1 && rec->has(34); }));
  ASSERT_TRUE(integrator->camGetEmail(key));
  ASSERT_TRUE(tsiWaitFor([&] { return rec->has(11); }));
  EXPECT_EQ(group("EMAIL", "smtpServer1"), "smtp.example.org");
  EXPECT_EQ(group("EMAIL", "smtpPort1"), "587");
  // '&', '<' and '>' are markup in XML, and '&' and '=' separate parameters in a query string.
  // Equality after the round trip shows that whatever was escaped on the way was undone exactly
  // once.
  EXPECT_EQ(group("EMAIL", "smtpPass1"), "p&ss=<w>");
}

TEST_F(ConfigAgainstCamera, WifiNameAndPassphraseReachTheCameraEscapedOnce) {
  connect("TAVRA", {});
  const std::string ssid = "home & 100% \xC3\xA9t\xC3\xA9 +#?";
  // The "%20" is literal text of the passphrase. Escaped once it travels as "%2520" and comes back
  // as "%20"; one decoding too many would make it a space, one escaping too many would leave
  // "%2520". The '+' likewise must not come back as a space.
  const std::string pass = "p+w/%20#?";
  ASSERT_TRUE(
      integrator->camSetWirelessSetting(key, true, std::optional<TSI::WirelessAPFields>({ssid, 0, 5, 2}), pass));
  ASSERT_TRUE(tsiWaitFor([&] { return rec->has(tessaraCameraController::kEventWifiSet); }));
  EXPECT_EQ(settings->value("/config/wireless.cgi", "essid"), ssid);
  EXPECT_EQ(settings->value("/config/wireless.cgi", "passphrase"), pass);
  // Security type 5 and encryption type 2 are the numbers convertSurvey gives for "WPA2-PSK" and
  // "AES", so an entry picked from a survey can be sent back unchanged.
  EXPECT_EQ(settings->value("/config/wireless.cgi", "auth"), "WPA2-PSK");
  EXPECT_EQ(settings->value("/config/wireless.cgi", "encryption"), "AES");
  ASSERT_TRUE(integrator->camGetWirelessSetting(key));
  ASSERT_TRUE(tsiWaitFor([&] { return rec->has(43); }));
  EXPECT_EQ(group("WIRELESS_STATUS", "essid"), ssid);

  // Any record with the four fields (as the discovery's access point record) works the same.
  struct AP {
    std::string ssid;
    uint64_t wirelessMode, wirelessSecuType, wirelessEncType;
  } ap{"garden", 0, 2, 3};
  // The access point is passed by pointer and the passphrase as a string_view, where the call
  // above used an optional and a std::string. The single character is accepted, so this call sets
  // no minimum passphrase length.
  ASSERT_TRUE(integrator->camSetWirelessSetting(key, true, &ap, std::string_view("k")));
  ASSERT_TRUE(tsiWaitFor([&] { return rec->count(tessaraCameraController::kEventWifiSet) >= 2; }));
  EXPECT_EQ(settings->value("/config/wireless.cgi", "essid"), "garden");
  EXPECT_EQ(settings->value("/config/wireless.cgi", "encryption"), "TKIP");
}

TEST_F(ConfigAgainstCamera, MusicChoosesTheFileAndTimerFromTheLullabySettings) {
  connect("TAVRA", {"MUSIC"});
  struct Case {
    // `songType` picks both the request path and which of the two file names applies. An empty
    // `file` means that neither name may appear in the request.
    uint64_t songType, loopType, timerType;
    const char* file;
    const char* timer;
  };
  // In these rows loop types 1 and 3 send the file name while 0 and 2 send none. Loop types 2 and
  // 3 also force the timer to zero: timer type 3 gives "00:60:00" with loop type 1 but "00:00:00"
  // with 2. An unknown timer type such as 9 gives zero too.
  const Case cases[] = {
      {0, 1, 3, "song-a.mp3", "00:60:00"}, {0, 2, 3, "", "00:00:00"},         {0, 0, 4, "", "99:59:59"},
      {0, 3, 0, "song-a.mp3", "00:00:00"}, {1, 1, 0, "sd-b.mp3", "00:15:00"}, {0, 1, 9, "song-a.mp3", "00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.songType) + "/" + std::to_string(c.loopType) + "/" + std::to_string(c.timerType));
    LullabyConfig cfg;
    cfg.nowPlaying = "song-a.mp3";
    cfg.nowSDPlaying = "sd-b.mp3";
    cfg.songType = c.songType;
    cfg.loopType = c.loopType;
    cfg.timerType = c.timerType;
    const char* path = c.songType ? "/music/sdcard_play.cgi" : "/music/sys_music_play.cgi";
    // Five of the six rows use the same path, so the count is taken before the call. Otherwise the
    // request of an earlier row would end the wait.
    const size_t before = cam->requestCount(path);
    ASSERT_TRUE(integrator->camPlayMusicWithKey(key, cfg));
    ASSERT_TRUE(tsiWaitFor([&] { return cam->requestCount(path) > before; }));
    // The newest request of the path, once it is this case's (a retry of the last one may come first).
    std::string all;
    // The result of the wait is ignored on purpose: `all` keeps the last request seen, and the
    // EXPECT after it prints that text on failure. Target and body are joined because the
    // parameters may be in either, and they are unescaped so that the colons of the timer compare
    // directly.
    tsiWaitFor([&] {
      const auto req = cam->http().lastRequest(path);
      all = req ? unescape(req->target + "&" + req->body) : "";
      return all.find(std::string("timer=") + c.timer) != std::string::npos;
    });
    EXPECT_NE(all.find(std::string("timer=") + c.timer), std::string::npos) << all;
    if (*c.file) {
      EXPECT_NE(all.find(c.file), std::string::npos) << all;
    } else {
      EXPECT_EQ(all.find("song-a"), std::string::npos) << all;
      EXPECT_EQ(all.find("sd-b"), std::string::npos) << all;
    }
  }
}

TEST_F(ConfigAgainstCamera, WaitedCallsReachOnlyTheControllerTheRecordStillHolds) {
  connect("TAVRA", {});
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  ASSERT_TRUE(integrator->camGetDateTime(key));
  // The date read waits 2 s on the virtual clock. At 1.9 s nothing may have been sent; the next
  // 0.2 s pass the limit, and only then is the real network exchange awaited.
  loop.advanceSeconds(1.9);
  EXPECT_EQ(cam->requestCount("/config/datetime.cgi"), 0u);
  loop.advanceSeconds(0.2);
  ASSERT_TRUE(tsiWaitFor([&] { return cam->requestCount("/config/datetime.cgi") >= 1; }));

  const size_t afterRead = cam->requestCount("/config/datetime.cgi");
  ASSERT_TRUE(integrator->camSetDateTime(key, 12));
  // The date write waits 1 s, so the two steps of 0.9 s and 0.2 s fall on either side of it. The
  // count is compared with `afterRead` because the read used the same path.
  loop.advanceSeconds(0.9);
  EXPECT_EQ(cam->requestCount("/config/datetime.cgi"), afterRead);
  loop.advanceSeconds(0.2);
  ASSERT_TRUE(tsiWaitFor([&] { return cam->requestCount("/config/datetime.cgi") > afterRead; }));

  // Released while waiting (the tunnel went, perhaps to be rebuilt for another device): the old
  // controller is never called. Only requests of other paths than the date and time count: the
  // set's own request may still be arriving when the count is taken.
  auto others = [&] {
    size_t n = 0;
    for (const auto& r : cam->http().requests()) n += r.path != "/config/datetime.cgi";
    return n;
  };
  const size_t before = others();
  ASSERT_TRUE(integrator->camGetFeatureConfigure(key));
  // `old` keeps a handle on the controller after the record lets go of it. The controller is
  // therefore still able to send, and an unchanged request count shows that the delayed call was
  // dropped.
  auto old = device->deviceObject;
  device->deviceObject.reset();
  // 2.5 s is past the 2 s wait, and running the loop until idle gives a call that is due its
  // chance to run before the count is compared.
  loop.advanceSeconds(2.5);
  loop.runUntilIdle();
  EXPECT_EQ(others(), before);
  // TearDown only disconnects the controller the record holds, and this record holds none any
  // more, so the test has to do it here.
  old.disconnect();
}

TEST(SurveyConversion, ConvertsACopyAndUnknownTextsGiveZero) {
  // Entries 4 and 5 use capitalised keys with numbers as text; the others use lower-case keys with
  // words. Both spellings must end in the same wirelessMode, wirelessSecuType, wirelessEncType and
  // wirelessSignal fields.
  const Value param{
      {"TYPE", "WIRELESS_AP_SURVEY"},
      {"WIRELESS_AP_SURVEY",
       {{"1", {{"ssid", "home"}, {"auth", "WPA2-PSK"}, {"encryption", "AES"}, {"mode", "Ad-hoc"}, {"signal", "70"}}},
        {"2", {{"ssid", "guest"}, {"auth", "mystery"}, {"encryption", "odd"}, {"mode", "mesh"}, {"signal", "x"}}},
        {"3", {{"ssid", "old"}, {"auth", "open"}, {"encryption", "WEP"}, {"mode", "infrastructure"}, {"signal", "9"}}},
        {"4", {{"SSID", "orvel"}, {"Encryption", "4"}, {"Mode", "1"}, {"Signal", "55"}}},
        {"5", {{"SSID", "orvel2"}, {"Encryption", "3"}, {"Mode", "0"}, {"Signal", "5"}}},
        {"6", {{"ssid", ""}, {"auth", "open"}}}}}};
  const Value original = param;
  const Value out = TessaraServiceIntegrator::convertSurvey(param);
  EXPECT_EQ(param, original) << "the controller's own dictionary is left alone";
  const Value& s = out["WIRELESS_AP_SURVEY"];
  // Collects the converted numbers in the order mode, security type, encryption type, signal.
  auto fields = [&](const char* k) {
    const Value& e = s[k];
    return std::vector<int64_t>{e["wirelessMode"].get<int64_t>(), e["wirelessSecuType"].get<int64_t>(),
                                e["wirelessEncType"].get<int64_t>(), e["wirelessSignal"].get<int64_t>()};
  };
  EXPECT_EQ(s["1"]["ssid"], "home");
  EXPECT_EQ(fields("1"), (std::vector<int64_t>{1, 5, 2, 70}));
  // Entry 1 gives four non-zero values, 1, 5, 2 and 70, so anything carried over into this entry
  // of unknown texts would show.
  EXPECT_EQ(fields("2"), (std::vector<int64_t>{0, 0, 0, 0})) << "nothing inherited from the entry before";
  EXPECT_EQ(fields("3"), (std::vector<int64_t>{0, 1, 1, 9}));
  // The single number in "Encryption" fills both the security and the encryption type, here 4 and
  // 4. "Mode" is reversed: "1" becomes 0 here and "0" becomes 1 in entry 5, matching
  // "infrastructure" as 0 and "Ad-hoc" as 1.
  EXPECT_EQ(fields("4"), (std::vector<int64_t>{0, 4, 4, 55}));
  EXPECT_EQ(fields("5"), (std::vector<int64_t>{1, 3, 3, 5}));
  EXPECT_FALSE(s.contains("6")) << "an access point needs a name";
  // Other events pass unchanged.
  const Value other{{"TYPE", "WIRELESS_STATUS"}, {"WIRELESS_AP_SURVEY", {{"1", {{"ssid", "a"}}}}}};
  // The survey group is present but TYPE names another event, so it is TYPE that decides whether
  // anything is converted.
  EXPECT_EQ(TessaraServiceIntegrator::convertSurvey(other), other);
}

TEST(TalkbackEvents, TableOfReportedEvents) {
  // Code 0 marks an event that is not reported to the delegate, as event 8 shows in the next test.
  // Several events share one code, so the delegate cannot tell 1, 2 and 3 apart.
  const std::vector<std::pair<int64_t, int64_t>> table = {{1, 0x519}, {2, 0x519},  {3, 0x519},  {4, 0x518},
                                                          {5, 0x518}, {6, 0x517},  {7, 0},      {8, 0},
                                                          {9, 0},     {10, 0x515}, {11, 0x518}, {12, 0}};
  for (const auto& [event, code] : table) {
    SCOPED_TRACE(event);
    EXPECT_EQ(TessaraServiceIntegrator::talkbackEventCode(event), code);
  }
}

TEST_F(IntegratorTest, TalkbackEventsReachTheCamerasDelegateWithTheirText) {
  auto d = addCloud("12345678");
  d->connectionType = 3;
  d->twowayObject = fakes.factories().twoWayAudio(integrator->twoWayAudioDelegate(), Value::object(), d->tmp_Dic);
  auto* talk = fakes.talkbacks.back().get();
  EXPECT_TRUE(integrator->camStartTwoWayAudio("12345678", true));
  EXPECT_EQ(talk->callsOf("setFullDuplex").at(0).args, Value{true});
  EXPECT_EQ(talk->count("startRecording"), 1u);
  // Four events go in and three come out, because 8 has code 0. The others must keep their order:
  // 11, 10 and 6 arrive as 0x518, 0x515 and 0x517.
  for (int32_t e : {8, 11, 10, 6}) talk->emit(e);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_EQ(delegate->events.size(), 3u);
  EXPECT_EQ(delegate->events[0].code, 0x518);
  // The text carries the camera event code's low bits (0x518), as for every camera event.
  EXPECT_EQ(delegate->events[0].errText, "0.70_4_5_18_0");
  // The delegate gets the record's own connection type, 3, while the error text above writes the
  // same relay path as 4.
  EXPECT_EQ(delegate->events[0].connType, 3);
  EXPECT_FALSE(delegate->events[0].param.has_value());
  EXPECT_EQ(delegate->events[1].code, 0x515);
  EXPECT_EQ(delegate->events[2].code, 0x517);
  EXPECT_TRUE(integrator->camStopTwoWayAudio("12345678"));
  EXPECT_EQ(talk->count("stopRecording"), 1u);
}

namespace {
// The sink is a plain function without a context argument, so the captured lines have to live in
// globals. The mutex lets trace lines arrive from other threads.
std::mutex gLinesMu;
std::vector<std::string> gLines;
void captureLine(const char* line) {
  std::lock_guard lock(gLinesMu);
  gLines.emplace_back(line);
}
}  // namespace

TEST_F(IntegratorTest, SecretsOfParametersAndSignInNeverReachTheTrace) {
  // The mask is process-wide, so it is kept here and put back below for the tests that follow.
  const uint64_t mask = mytrace::mask();
  mytrace::setSink(captureLine);
  mytrace::setMask(TessaraServiceIntegrator::kTrace);
  {
    // The inner block releases the lock before the integrator is called. captureLine takes the
    // same non-recursive mutex, so a line traced on this thread while it was held would block.
    std::lock_guard lock(gLinesMu);
    gLines.clear();
  }
  addCloud("12345678")->device_cap = 0;
  auto nvr = addCloud("87654321", "NVR");
  nvr->device_cap = 0;
  // The answers are ignored, since only the trace matters here. The secrets contain spaces, ';'
  // and '&', so masking that stopped at such a separator would leave a tail behind.
  integrator->camSetEmail("12345678", true, Value{{"smtpServer1", "smtp.x"}, {"smtpPass1", "Mail Secret;1"}});
  integrator->camSetRepeaterMode("12345678", true,
                                 Value{{"Repeater_APSSID", "up"},
                                       {"Repeater_APWEPEncryption", "2"},
                                       {"Repeater_APKey1", "WepK1"},
                                       {"Repeater_APPreSharedKey", "Psk Secret 77"}});
  integrator->nvrLogin("87654321", "admin", "Nvr&Secret");
  // Mask and sink are restored before the first ASSERT, which may leave the test early, and before
  // the lock is taken, so no later line calls captureLine while it is held.
  mytrace::setMask(mask);
  mytrace::setSink(nullptr);
  std::lock_guard lock(gLinesMu);
  // With no captured lines the loop below would pass without checking anything.
  ASSERT_FALSE(gLines.empty());
  for (const auto& line : gLines) {
    SCOPED_TRACE(line);
    // The list holds tails such as "Secret;1" and "&Secret" beside the beginnings, so a value cut
    // in the middle is found as well as a whole one.
    for (const char* secret : {"Mail Secret", "Secret;1", "WepK1", "Psk Secret", "Nvr&Secret", "&Secret"})
      EXPECT_EQ(line.find(secret), std::string::npos);
  }
}
