// Camera configuration: reading and changing a camera's settings through its controller. Each
// operation finds the record, checks a few values, converts the screens' dictionaries into the
// controller's arguments and returns; the camera's answer arrives later as a camera event.
//
// A camera without a controller (no tunnel yet, or released) is answered NO: nothing is sent and
// no event would ever come, so a screen waiting for one would wait for ever. Only the privacy-mode
// read queues itself for the tunnel.
#include <algorithm>
#include <limits>
#include <string>

#include "LullabyConfig.h"
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"

using platform::Value;

namespace {

// Shared by every delayed call made through afterWait, whatever the operation or camera, so the
// label alone cannot tell two waiting calls apart.
const std::string kWaitSelector = "cameraConfigWait";
// Queue code of the privacy-mode read of a camera waiting for its tunnel.
constexpr int64_t kQueuePrivacyMode = 6;
// Counted by utf16Length, not in bytes: 32 accented letters fit although they take 64 bytes in
// UTF-8, while emoji outside the basic plane count double, so only 16 of those fit.
constexpr size_t kMaxNameLength = 32;

// Length as the platform counts text: UTF-16 code units.
size_t utf16Length(std::string_view s) {
  // Counts lead bytes of UTF-8 and skips continuation bytes (binary 10xxxxxx). A lead byte from
  // 0xF0 starts a four-byte character, which UTF-16 stores as a surrogate pair, hence 2. The bytes
  // C3 A9 give 1, and F0 9F 98 80 give 2. The text is taken to be valid UTF-8; nothing here checks
  // it.
  size_t n = 0;
  // The unsigned type matters: where plain char is signed, a byte such as 0xF0 would be negative
  // and the comparison below would never hold.
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;
    n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

// A key whose value is null counts as missing, and so does every key when the dictionary itself is
// not an object. The setters rely on this to take a null parameter without a check of their own.
bool present(const Value& dict, const char* key) {
  if (!dict.is_object()) return false;
  auto it = dict.find(key);
  return it != dict.end() && !it->is_null();
}

// A missing key reads as 0, so a caller that must tell a missing value from a real zero has to ask
// present itself.
int64_t intAt(const Value& dict, const char* key) {
  if (!present(dict, key)) return 0;
  return platform::intValue(dict.at(key));
}

// Entry trace of a set operation with a switch. The parameter dictionaries carry passwords and
// keys ("smtpPass1", the repeater keys); the trace masks their values.
void traceSwitch(const void* self, const char* op, std::string_view key, bool on, const Value& param) {
  // The key is a string view and need not end in a zero byte, so its length is passed along to
  // bound the print.
  myDebugPrint(TessaraServiceIntegrator::kTrace, "%p >> %s key=%.*s enable=%d param=%s\n", self, op,
               static_cast<int>(key.size()), key.data(), on ? 1 : 0, platform::describe(param).c_str());
}

// A missing or null switch reads as off.
bool boolAt(const Value& dict, const char* key) {
  return present(dict, key) && platform::boolValue(dict.at(key));
}

}  // namespace

// ---- repeater key rule ----

std::optional<TessaraServiceIntegrator::RepeaterKeyRule> TessaraServiceIntegrator::repeaterKeyRule(int64_t mode) {
  // Without a rule, which is the case for every mode but 2, 3 and 4, camSetRepeaterMode asks for
  // no key and sends an empty one. The last member tells how the two numbers are read: false means
  // exactly one or the other, true means anything from the first to the second.
  switch (mode) {
    case 2:
      return RepeaterKeyRule{"Repeater_APKey1", 5, 10, false};
    case 3:
      return RepeaterKeyRule{"Repeater_APKey1", 13, 26, false};
    case 4:
      return RepeaterKeyRule{"Repeater_APPreSharedKey", 8, 63, true};
    default:
      return std::nullopt;
  }
}

// For mode 2 a key of 5 or 10 units fits and one of 7 does not; for mode 4 one of 20 fits, as it
// lies between 8 and 63. Only the length is judged, not the characters.
bool TessaraServiceIntegrator::RepeaterKeyRule::fits(std::string_view key) const {
  const size_t n = utf16Length(key);
  return range ? (n >= a && n <= b) : (n == a || n == b);
}

// ---- common form ----

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::configDevice(const char* op, std::string_view key) {
  // Writes the entry trace and looks up the record. Operations that trace their own values call
  // findDevice directly instead, so that the entry is not traced twice. A null result can go
  // straight into withCameraController, which answers false for it.
  myDebugPrint(kTrace, "%p >> %s key=%.*s\n", static_cast<void*>(this), op, static_cast<int>(key.size()), key.data());
  return findDevice(key);
}

// Runs fn at once, before returning, which is why callers can capture their locals by reference.
// True means only that fn was called; whether the camera accepted the change shows in its later
// event.
bool TessaraServiceIntegrator::withCameraController(const char* op, const std::shared_ptr<tessaraDevice>& device,
                                                    const std::function<void(tessaraCameraController&)>& fn) {
  if (!device) return false;
  // Holding the controller here keeps it alive through fn, even if the record drops it during the
  // call.
  const auto controller = device->deviceObject.camera();
  if (!controller) {
    myDebugPrint(kTrace, "%p <> %s no controller\n", static_cast<void*>(this), op);
    return false;
  }
  fn(*controller);
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), op);
  return true;
}

// True means only that the call was scheduled; it may still be dropped when the time comes. The
// function runs after this method has returned, so it must own what it uses and capture by value,
// unlike the ones given to withCameraController.
bool TessaraServiceIntegrator::afterWait(const char* op, std::string_view key, double seconds,
                                         std::function<void(tessaraCameraController&)> fn) {
  auto device = configDevice(op, key);
  if (!device) return false;
  auto controller = device->deviceObject.camera();
  if (!controller) return false;
  // The waiting call holds only weak pointers, so it does not keep the integrator, the record or
  // the controller alive while the seconds pass.
  std::weak_ptr<TessaraServiceIntegrator> self = weak_from_this();
  std::weak_ptr<tessaraDevice> weakDevice = device;
  std::weak_ptr<tessaraCameraController> weakController = controller;
  platform::performAfter(
      std::weak_ptr<const void>(self), seconds,
      [self, weakDevice, weakController, fn = std::move(fn)] {
        // All three are locked before the test and stay locked through the call, so none of them
        // can vanish halfway.
        auto s = self.lock();
        auto d = weakDevice.lock();
        auto c = weakController.lock();
        // A controller the record has let go may still be open to a relay port that now serves
        // another device: only the controller the record holds now is called.
        if (!s || !d || !c || !s->inRegistry(d.get()) || d->deviceObject.camera() != c) return;
        fn(*c);
      },
      kWaitSelector);
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), op);
  return true;
}

// ---- reads and simple writes ----

std::shared_ptr<Value> TessaraServiceIntegrator::camGetConfigure(std::string_view key) {
  // Asks the camera nothing. The caller gets the record's own dictionary, not a copy, so what it
  // changes there is seen by everyone else who holds it.
  myDebugPrint(kTrace, "%p <> %s key=%.*s\n", static_cast<void*>(this), __func__, static_cast<int>(key.size()),
               key.data());
  auto device = findDevice(key);
  return device ? device->tmp_Dic : nullptr;
}

// Like the two date operations below, this waits before calling the controller. A camera without a
// controller is refused at once, not after the wait.
bool TessaraServiceIntegrator::camGetFeatureConfigure(std::string_view key) {
  return afterWait(__func__, key, kFeatureConfigureWaitSeconds, [](tessaraCameraController& c) { c.getConfigures(); });
}

bool TessaraServiceIntegrator::camSetDateTime(std::string_view key, uint64_t timeZoneIndex) {
  return afterWait(__func__, key, kDateWriteWaitSeconds,
                   [timeZoneIndex](tessaraCameraController& c) { c.setDateTime(timeZoneIndex); });
}

bool TessaraServiceIntegrator::camGetDateTime(std::string_view key) {
  return afterWait(__func__, key, kDateReadWaitSeconds, [](tessaraCameraController& c) { c.getDateTime(); });
}

bool TessaraServiceIntegrator::camUpdateName(std::string_view key, std::optional<std::string_view> name) {
  myDebugPrint(kTrace, "%p >> %s key=%.*s name=%.*s\n", static_cast<void*>(this), __func__,
               static_cast<int>(key.size()), key.data(), static_cast<int>(name ? name->size() : 0),
               name ? name->data() : "");
  auto device = findDevice(key);
  if (!device) return false;
  // The limit is in UTF-16 units: 16 emoji make 32 and pass, 17 make 34 and are refused. A missing
  // and an empty name are refused alike, before the controller is looked at.
  if (!name || name->empty() || utf16Length(*name) > kMaxNameLength) return false;
  return withCameraController(__func__, device, [&](tessaraCameraController& c) { c.setCameraName(*name); });
}

// One request from the screen becomes four reads of the controller, and the single answer covers
// only the making of these calls.
bool TessaraServiceIntegrator::camGetPTZPreset(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key), [](tessaraCameraController& c) {
    c.getPTZInfo();
    c.getPTZPosition();
    c.getPTZHome();
    c.getPTZPresetList();
  });
}

// The flag chooses between a move relative to the current position and a plain command. The
// numbers are not checked for range, and only the trace narrows them to int; the controller gets
// them whole.
bool TessaraServiceIntegrator::camSetPTZCommand(std::string_view key, int64_t x, int64_t y, bool relatively) {
  myDebugPrint(kTrace, "%p >> %s key=%.*s x=%d y=%d\n", static_cast<void*>(this), __func__,
               static_cast<int>(key.size()), key.data(), static_cast<int>(x), static_cast<int>(y));
  return withCameraController(__func__, findDevice(key), [&](tessaraCameraController& c) {
    if (relatively) {
      c.setPTZrelativelyX(x, y);
    } else {
      c.setPTZcommandX(x, y);
    }
  });
}

bool TessaraServiceIntegrator::camGetDayNightMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getIrStatus(); });
}

bool TessaraServiceIntegrator::camSetDayNightMode(std::string_view key, int64_t mode) {
  myDebugPrint(kTrace, "%p >> %s key=%.*s mode=%d\n", static_cast<void*>(this), __func__, static_cast<int>(key.size()),
               key.data(), static_cast<int>(mode));
  return withCameraController(__func__, findDevice(key),
                              [mode](tessaraCameraController& c) { c.setDayNightMode(mode); });
}

bool TessaraServiceIntegrator::camGetRecorder(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getRecorderConf(); });
}

bool TessaraServiceIntegrator::camSetRecorder(std::string_view key, bool on, const Value& param) {
  traceSwitch(this, __func__, key, on, param);
  return withCameraController(__func__, findDevice(key), [&](tessaraCameraController& c) { c.setRecorder(on, param); });
}

// The mail settings are read through the controller's snapshot configuration; it has no separate
// mail read in use here.
bool TessaraServiceIntegrator::camGetEmail(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getSnapshotConf(); });
}

bool TessaraServiceIntegrator::camSetEmail(std::string_view key, bool on, const Value& param) {
  traceSwitch(this, __func__, key, on, param);
  return withCameraController(__func__, findDevice(key), [&](tessaraCameraController& c) {
    // A negative port becomes 0 before the cast, since -1 would otherwise turn into the largest
    // unsigned 64-bit number. A missing port is 0 as well, and there is no upper check.
    const int64_t port = intAt(param, "smtpPort1");
    // The controller gets the picked fields and also the whole dictionary, so it can read entries
    // that are not taken out here.
    c.setEmail(on, platform::stringValue(param, "smtpServer1"), static_cast<uint64_t>(std::max<int64_t>(0, port)),
               platform::stringValue(param, "sender1"), platform::stringValue(param, "receiver1"),
               platform::stringValue(param, "smtpUser1"), platform::stringValue(param, "smtpPass1"),
               boolAt(param, "smtpEncrypt"), param);
  });
}

bool TessaraServiceIntegrator::camGetMotionMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getMotionDetectionStatus(); });
}

bool TessaraServiceIntegrator::camSetMotionMode(std::string_view key, bool on, const Value& param) {
  traceSwitch(this, __func__, key, on, param);
  auto device = findDevice(key);
  if (!device) return false;
  const int64_t sensitivity = intAt(param, "MotionDetection_Sensitivity");
  // An optional keeps a missing mask apart from an empty one: only the missing one blocks
  // switching on.
  std::optional<std::string> mask;
  if (present(param, "MotionDetection_Mask")) mask = platform::stringValue(param, "MotionDetection_Mask");
  // The checks apply to switching on only, so detection can be switched off with an empty
  // dictionary. A missing sensitivity reads as 0 and passes, 100 passes, 101 is refused.
  if (on && (!mask || sensitivity < 0 || sensitivity > 100)) return false;
  return withCameraController(__func__, device, [&](tessaraCameraController& c) {
    c.setMotionDetection(on ? 1 : 0, mask, sensitivity, param);
  });
}

bool TessaraServiceIntegrator::camGetSoundDetMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getSoundDetectionStatus(); });
}

bool TessaraServiceIntegrator::camSetSoundDetMode(std::string_view key, bool on, const Value& param) {
  traceSwitch(this, __func__, key, on, param);
  return withCameraController(__func__, findDevice(key), [&](tessaraCameraController& c) {
    // A missing or negative level is sent as 0, because the controller takes an unsigned number; a
    // high level goes through unchecked.
    c.setSoundDetection(on ? 1 : 0, static_cast<uint64_t>(std::max<int64_t>(0, intAt(param, "SoundDetection_DB"))),
                        param);
  });
}

bool TessaraServiceIntegrator::camGetRepeaterMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getExtendStatus(); });
}

bool TessaraServiceIntegrator::camSetRepeaterMode(std::string_view key, bool on, const Value& param) {
  traceSwitch(this, __func__, key, on, param);
  auto device = findDevice(key);
  if (!device) return false;
  const std::string ssid = platform::stringValue(param, "Repeater_APSSID");
  const int64_t auth = intAt(param, "Repeater_APWEPEncryption");
  std::string repeaterKey;
  // Switching off skips all these checks and sends the network name and mode as they were read,
  // together with an empty key.
  if (on) {
    if (!present(param, "Repeater_APSSID") || ssid.empty()) return false;
    // The mode selects both the field the key is read from and its length. With mode 3 a key of 13
    // characters passes and one of 10 is refused, although 10 would fit mode 2.
    if (const auto rule = repeaterKeyRule(auth)) {
      if (!present(param, rule->field)) return false;
      repeaterKey = platform::stringValue(param, rule->field);
      if (!rule->fits(repeaterKey)) return false;
    }
  }
  return withCameraController(
      __func__, device, [&](tessaraCameraController& c) { c.setExtendMode(on ? 1 : 0, ssid, auth, repeaterKey); });
}

// The mounting type and the display mode are two separate reads, while the set operation below
// sends a single mode.
bool TessaraServiceIntegrator::camGetFishEyeMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key), [](tessaraCameraController& c) {
    c.getFishMountType();
    c.getFishDisplayMode();
  });
}

bool TessaraServiceIntegrator::camSetFishEyeMode(std::string_view key, int64_t mode) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [mode](tessaraCameraController& c) { c.setFishEyeMode(mode); });
}

bool TessaraServiceIntegrator::camGetWhiteLEDMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getWLEDStatus(); });
}

bool TessaraServiceIntegrator::camSetWhiteLEDMode(std::string_view key, int64_t mode) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [mode](tessaraCameraController& c) { c.setWLEDMode(mode); });
}

bool TessaraServiceIntegrator::camGetTwoWayAudio(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getSpeakerStatus(); });
}

bool TessaraServiceIntegrator::camSetSpeakerStatus(std::string_view key, bool enable, int64_t volume) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [&](tessaraCameraController& c) { c.setSpeakerStatus(enable, volume); });
}

bool TessaraServiceIntegrator::camPlayMusicWithKey(std::string_view key, const LullabyConfig& config) {
  auto device = configDevice(__func__, key);
  // Any song type other than the default one is played from the SD card, so a new type would take
  // that path too.
  const bool sdSong = config.songType != LullabyConfig::kSongDefault;
  std::string file = sdSong ? config.nowSDPlaying : config.nowPlaying;
  // When the whole list is to be played, no single file name is sent.
  if (config.loopType == LullabyConfig::kLoopAll || config.loopType == LullabyConfig::kAllOnce) file.clear();
  std::string timer = "00:00:00";
  // The comparison relies on the numeric order of the loop constants: a loop type above
  // kLoopSingle ignores the timer choice and keeps 00:00:00. Adding or renumbering a constant
  // changes which types get a timer.
  if (config.loopType <= LullabyConfig::kLoopSingle) {
    switch (config.timerType) {
      case LullabyConfig::kTimer15:
        timer = "00:15:00";
        break;
      case LullabyConfig::kTimer30:
        timer = "00:30:00";
        break;
      case LullabyConfig::kTimer45:
        timer = "00:45:00";
        break;
      case LullabyConfig::kTimer60:
        // The hour is written as 60 minutes, not as 01:00:00.
        timer = "00:60:00";
        break;
      case LullabyConfig::kTimerFull:
        timer = "99:59:59";
        break;
      default:
        break;
    }
  }
  // Loop and shuffle are passed as false in both calls, so the loop type reaches the camera only
  // through the file name and the timer settled above.
  return withCameraController(__func__, device, [&](tessaraCameraController& c) {
    if (sdSong) {
      c.playSDCardMusicWithFileName(file, /*loop=*/false, /*shuffle=*/false, timer);
    } else {
      c.playMusicWithFileName(file, /*loop=*/false, /*shuffle=*/false, timer);
    }
  });
}

bool TessaraServiceIntegrator::camStopPlayMusicWithKey(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.stopPlayMusic(); });
}

bool TessaraServiceIntegrator::camGetMusicPlayListWithKey(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getListOfDefaultSystemMusic(); });
}

bool TessaraServiceIntegrator::camGetMusicPlayListInSDCardWithKey(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getListOfSDCardMusic(); });
}

// Talk-back goes through the record's own talk-back object and not through the camera controller,
// so a camera can have one without the other. True means that recording was asked for; how it goes
// is told through onTwoWayAudioEvent.
bool TessaraServiceIntegrator::camStartTwoWayAudio(std::string_view key, bool fullDuplex) {
  auto device = configDevice(__func__, key);
  if (!device || !device->twowayObject) return false;
  const auto talkback = device->twowayObject;
  // The duplex mode is set before recording starts, so that the recording begins in the mode asked
  // for.
  talkback->setFullDuplex(fullDuplex);
  talkback->startRecording();
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  return true;
}

bool TessaraServiceIntegrator::camStopTwoWayAudio(std::string_view key) {
  auto device = configDevice(__func__, key);
  if (!device || !device->twowayObject) return false;
  // The copy keeps the talk-back object alive while it stops, even if the record lets go of it
  // during the call.
  const auto talkback = device->twowayObject;
  talkback->stopRecording();
  myDebugPrint(kTrace, "%p << %s\n", static_cast<void*>(this), __func__);
  return true;
}

// The counterpart is camStopSoundDB, which disconnects the stream requested here.
bool TessaraServiceIntegrator::camStartSoundDB(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getSoundDBStream(); });
}

bool TessaraServiceIntegrator::camStopSoundDB(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.disconnectSoundDBStream(); });
}

bool TessaraServiceIntegrator::camGetSDCardStatus(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getSDCardStatus(); });
}

bool TessaraServiceIntegrator::camGetSDCardList(std::string_view key, std::string_view path) {
  // The path is copied into a text value of its own, so the controller does not depend on the
  // caller's string view.
  return withCameraController(__func__, configDevice(__func__, key),
                              [&](tessaraCameraController& c) { c.getSDCardList(Value(std::string(path))); });
}

bool TessaraServiceIntegrator::camDelSDCardContent(std::string_view key, int64_t type,
                                                   std::optional<std::string_view> path,
                                                   std::optional<std::string_view> names) {
  auto device = configDevice(__func__, key);
  if (!device) return false;
  // Only 0 and 1 are known types. Type 1 needs a path or names, and one of them is enough; type 0
  // goes through with neither. What is missing reaches the controller as an empty text.
  if (type != 0 && type != 1) return false;
  if (type == 1 && !path && !names) return false;
  return withCameraController(__func__, device, [&](tessaraCameraController& c) {
    c.delSDCardContent(type, path.value_or(""), names.value_or(""));
  });
}

bool TessaraServiceIntegrator::camGetLEDStatus(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key), [](tessaraCameraController& c) { c.getLED(); });
}

// This mode goes to the controller's setLED, that of camSetLEDMode to setLEDMode and that of
// camSetWhiteLEDMode to setWLEDMode. None of the three is checked for range.
bool TessaraServiceIntegrator::camSetLEDStatus(std::string_view key, int64_t mode) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [mode](tessaraCameraController& c) { c.setLED(mode); });
}

bool TessaraServiceIntegrator::camGetLEDMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getLEDMode(); });
}

bool TessaraServiceIntegrator::camSetLEDMode(std::string_view key, int64_t mode) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [mode](tessaraCameraController& c) { c.setLEDMode(mode); });
}

bool TessaraServiceIntegrator::camGetThermalDetMode(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getThermalDetectionConfiguration(); });
}

bool TessaraServiceIntegrator::camSetThermalDetMode(std::string_view key, bool on, const Value& param) {
  auto device = configDevice(__func__, key);
  if (!device) return false;
  // All five fields are required even when detection is being switched off, because the whole
  // configuration is sent each time.
  for (const char* k : {"high_detect", "low_detect", "high_threshold", "low_threshold", "unit"})
    if (!present(param, k)) return false;
  const std::string high = platform::stringValue(param, "high_detect");
  const std::string low = platform::stringValue(param, "low_detect");
  const std::string highThreshold = platform::stringValue(param, "high_threshold");
  const std::string lowThreshold = platform::stringValue(param, "low_threshold");
  const std::string unit = platform::stringValue(param, "unit");
  // The two switches are compared as text, so only exactly "1" or "0" passes; a word such as "on"
  // refuses the whole request.
  if ((high != "1" && high != "0") || (low != "1" && low != "0")) return false;
  if (!isNumber(highThreshold) || !isNumber(lowThreshold)) return false;
  if (unit != "C" && unit != "F") return false;
  // Digits only, so the values cannot be negative; out of range they saturate like the platform's
  // integer reading.
  const auto asInt = [](const std::string& s) {
    // The value is capped before the cast, so "3000000000" becomes 2147483647 instead of wrapping
    // to a negative threshold.
    return static_cast<int>(std::min<int64_t>(platform::intValueOf(s), std::numeric_limits<int>::max()));
  };
  // Celsius is sent as 0 and Fahrenheit as 1. The thresholds are passed in the unit given, without
  // conversion and without comparing the low one with the high one.
  return withCameraController(__func__, device, [&](tessaraCameraController& c) {
    c.setThermalDetectionConfigurationWithEnable(on, high == "1", low == "1", asInt(highThreshold), asInt(lowThreshold),
                                                 unit == "C" ? 0 : 1);
  });
}

bool TessaraServiceIntegrator::camGetEnvSoundLevel(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getEnvironmentalSoundLevel(); });
}

// ---- wireless and access point ----

bool TessaraServiceIntegrator::camGetWirelessSetting(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getWirelessSetting(); });
}

bool TessaraServiceIntegrator::camSetWirelessSetting(std::string_view key, bool enable,
                                                     const std::optional<WirelessAPFields>& apInfo,
                                                     std::optional<std::string_view> password) {
  auto device = configDevice(__func__, key);
  if (!device) return false;
  Value settings = Value::object();
  // The enable switch does not depend on the access point: either value can go with or without
  // apInfo. Both branches below fill the same keys, so the controller finds a complete set in each
  // case.
  settings["enable"] = enable ? "on" : "off";
  if (apInfo) {
    // A password must be given, but it may be empty; only a missing one is refused.
    if (apInfo->ssid.empty() || !password) return false;
    // Plain text: the controller escapes each value as it builds the form.
    settings["essid"] = apInfo->ssid;
    // The numbers are sent as text, like the fixed values of the other branch, so the controller
    // meets one type for each key.
    settings["mode"] = std::to_string(apInfo->wirelessMode);
    settings["auth"] = std::to_string(apInfo->wirelessSecuType);
    settings["encryption"] = std::to_string(apInfo->wirelessEncType);
    settings["passphrase"] = std::string(*password);
  } else {
    settings["essid"] = "";
    settings["mode"] = "0";
    settings["auth"] = "0";
    settings["encryption"] = "0";
    settings["passphrase"] = "";
  }
  return withCameraController(__func__, device, [&](tessaraCameraController& c) { c.setWirelessSetting(settings); });
}

bool TessaraServiceIntegrator::camGetApSurveyList(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getApSurveyList(); });
}

bool TessaraServiceIntegrator::camGetAPSetting(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getWirelessAPSetting(); });
}

bool TessaraServiceIntegrator::camCloseAPMode(std::string_view key, std::string_view setupIP) {
  return withCameraController(__func__, configDevice(__func__, key), [&](tessaraCameraController& c) {
    // The address comes first, so that the controller already holds the new one when it is told to
    // close the access point.
    c.updateIPAddress(setupIP);
    c.closeWirelessAPMode();
  });
}

bool TessaraServiceIntegrator::camWirelessConnected(std::string_view key) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [](tessaraCameraController& c) { c.getWirelessConnected(); });
}

// ---- privacy, password, brightness, notification stream ----

bool TessaraServiceIntegrator::camGetPrivacyModeWithKey(std::string_view key) {
  auto device = configDevice(__func__, key);
  if (!device) return false;
  // With a controller in place the read goes out at once; everything below deals with a cloud
  // camera that has none yet.
  if (device->deviceObject.camera())
    return withCameraController(__func__, device, [](tessaraCameraController& c) { c.getPrivacyMode(); });
  // Only a cloud camera gets a tunnel; its read waits in the queue for it, as a start does, also
  // while the tunnel is on its way (a page asks the privacy state before any video) and while the
  // camera's path details are still to come (their arrival builds the tunnel). A read refused then
  // would leave the page waiting for an answer that never comes.
  const bool cloud = key.size() < kMacKeyLength;
  if (!cloud || device->device_cap == tessaraDevice::kCapRegistrationFailed) return false;
  // Both are needed: enable_Tunnel with an empty tunnel_info means the path is not complete, and
  // the read is queued below.
  if (device->enable_Tunnel && !device->tunnel_info.empty()) {
    // The path is ready but nothing asked the camera yet: its controller is made as a start makes it.
    auto controller = tessaraCameraController::initWithDelegate(
        std::weak_ptr<tessaraCameraControllerDelegate>(shared_from_this()), device->tunnel_info, device->tmp_Dic,
        device->tessara_no);
    if (!controller) return false;
    // The record must hold the controller before the read is sent, because recordOfController
    // finds the caller's record through this field and drops an answer it cannot trace.
    device->deviceObject = controller;
    controller->getPrivacyMode();
    return true;
  }
  // Each call adds an entry without looking for an earlier one, so asking twice before the tunnel
  // is up queues the read twice.
  device->cmdQueue.push_back(kQueuePrivacyMode);
  device->initObject = true;
  // A tunnel already enabled is not built again. With a negative device_cap nothing is started
  // either; the read just stays in the queue.
  if (!device->enable_Tunnel && device->device_cap >= 0) buildTunnel(device->tessara_no);
  myDebugPrint(kTrace, "%p << %s queued\n", static_cast<void*>(this), __func__);
  return true;
}

// Unlike the read above, a change is not queued: without a controller it is refused and the caller
// has to ask again.
bool TessaraServiceIntegrator::camSetPrivacyModeWithKey(std::string_view key, bool enable) {
  return withCameraController(__func__, configDevice(__func__, key),
                              [enable](tessaraCameraController& c) { c.setPrivacyMode(enable); });
}

// Answers from the record alone, without asking the camera. A missing entry and one that is not
// text both give no value, while an empty text is returned as it is.
std::optional<std::string> TessaraServiceIntegrator::camGetDevicePassWordByID(std::string_view key) {
  auto device = findDevice(key);
  if (!device) return std::nullopt;
  auto it = device->device_info.find("device_password");
  if (it == device->device_info.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool TessaraServiceIntegrator::camUpdateDevicePassWordByID(std::optional<std::string_view> key,
                                                           std::optional<std::string_view> password) {
  if (!key || !password) return false;
  auto device = findDevice(*key, /*checkDelegate=*/false);
  if (!device) return false;
  // The record is updated before the controller is looked for, so the new password is kept even
  // when the answer is false for want of a controller.
  device->device_info["device_password"] = std::string(*password);
  const auto controller = device->deviceObject.camera();
  if (!controller) return false;
  controller->updateDevicePassword(*password);
  return true;
}

bool TessaraServiceIntegrator::camSetDevicePasswordByID(std::optional<std::string_view> key,
                                                        std::optional<std::string_view> password) {
  if (!key) return false;
  auto device = findDevice(*key);
  if (!device || !password) return false;
  // Only the controller gets the new password here; device_password in the record stays as it was,
  // unlike in camUpdateDevicePassWordByID.
  if (const auto controller = device->deviceObject.camera()) controller->setDevicePassword(*password);
  return false;
}

bool TessaraServiceIntegrator::camSetDeviceBrightnessByID(std::optional<std::string_view> key,
                                                          const Value& brightness) {
  if (!key) return false;
  auto device = findDevice(*key);
  if (!device) return false;
  // The value is read as an integer and passed on without a range check.
  if (const auto controller = device->deviceObject.camera())
    controller->setCameraBrightness(platform::intValue(brightness));
  return false;
}

bool TessaraServiceIntegrator::camGetNotifyStream(std::optional<std::string_view> key) {
  if (!key) return false;
  auto device = findDevice(*key);
  if (!device) return false;
  // The notification stream is requested through the controller's SD card play status call.
  if (const auto controller = device->deviceObject.camera()) controller->getCamSDCardPlayStatus();
  return false;
}

// Accepts the digits 0 to 9 only, so "-5" and "36.5" are not numbers here. An empty text counts as
// one, since the loop meets nothing to reject.
bool TessaraServiceIntegrator::isNumber(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// ---- access-point survey ----

namespace {

// A text's code from a table; 0 for a text the table does not know.
int64_t codeOf(const std::string& text, std::initializer_list<std::pair<const char*, int64_t>> table) {
  // The comparison is exact, including upper and lower case. As 0 is also the code of the first
  // entry in each table used below, an unknown text cannot be told from that entry.
  for (const auto& [name, code] : table)
    if (text == name) return code;
  return 0;
}

// Surveys come in two shapes, told apart by the spelling of the name field: "SSID" with numeric
// codes, or "ssid" with words. Both end in the same five fields, so the screens need not know
// which one the camera sent.
Value apFields(const Value& entry) {
  Value ap = Value::object();
  if (present(entry, "SSID")) {
    const int64_t enc = intAt(entry, "Encryption");
    const std::string mode = platform::stringValue(entry, "Mode");
    ap["ssid"] = platform::stringValue(entry, "SSID");
    // This shape numbers the modes the other way round: "1" becomes 0 and "0" becomes 1. Anything
    // else is treated as 0.
    ap["wirelessMode"] = mode == "1" ? 0 : mode == "0" ? 1 : 0;
    // A single number stands for both security and encryption in this shape, so it is copied into
    // both fields.
    ap["wirelessSecuType"] = enc;
    ap["wirelessEncType"] = enc;
    ap["wirelessSignal"] = intAt(entry, "Signal");
    return ap;
  }
  int64_t security =
      codeOf(platform::stringValue(entry, "auth"), {{"open", 0}, {"shared", 1}, {"WPA-PSK", 2}, {"WPA2-PSK", 5}});
  const std::string encryption = platform::stringValue(entry, "encryption");
  const int64_t enc = codeOf(encryption, {{"none", 0}, {"WEP", 1}, {"TKIP", 3}, {"AES", 2}});
  // The encryption overrides the authentication here: "open" with "WEP" gives security 1, not the
  // 0 from the table. "WPA2-PSK" with "AES" is left alone and gives 5 and 2.
  if (encryption == "WEP") security = 1;
  ap["ssid"] = platform::stringValue(entry, "ssid");
  ap["wirelessMode"] = codeOf(platform::stringValue(entry, "mode"), {{"infrastructure", 0}, {"Ad-hoc", 1}});
  ap["wirelessSecuType"] = security;
  ap["wirelessEncType"] = enc;
  ap["wirelessSignal"] = intAt(entry, "signal");
  return ap;
}

}  // namespace

Value TessaraServiceIntegrator::convertSurvey(const Value& param) {
  // A copy: the parameter is the controller's own dictionary, which it keeps using.
  Value out = param;
  // The checks here make the conversion harmless for other parameters: an unexpected TYPE or a
  // survey that is not an object comes back as an unchanged copy.
  if (platform::stringValue(param, "TYPE") != "WIRELESS_AP_SURVEY") return out;
  auto it = out.find("WIRELESS_AP_SURVEY");
  if (it == out.end() || !it->is_object()) return out;
  // The result is collected in a separate object, because the loop is still reading the entries it
  // will replace.
  Value converted = Value::object();
  for (const auto& [entryKey, entry] : it->items()) {
    // Skipped entries leave a gap: the others keep their original keys and are not renumbered, so
    // keys "0", "1" and "2" may come out as "0" and "2".
    if (!entry.is_object()) continue;
    Value ap = apFields(entry);
    // An access point record needs a name.
    if (ap["ssid"].get_ref<const std::string&>().empty()) continue;
    converted[entryKey] = std::move(ap);
  }
  *it = std::move(converted);
  return out;
}

// ---- talk-back events ----

// The integrator itself is the delegate of every talk-back controller it makes; its events are
// turned into camera events with the other camera callbacks.
std::weak_ptr<TSITwoWayAudioControllerDelegate> TessaraServiceIntegrator::twoWayAudioDelegate() {
  // A weak pointer, so the talk-back controllers do not keep the integrator alive. It is empty
  // unless the integrator itself is owned by a shared pointer.
  return std::weak_ptr<TSITwoWayAudioControllerDelegate>(weak_from_this());
}
