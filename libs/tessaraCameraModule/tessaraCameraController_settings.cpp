// Settings commands: one CGI request per camera setting (image, pan/tilt, fisheye, day/night,
// lights, thermal, privacy, name, password, time, music, speaker, SD card) and the two read-all
// sequences. Each returns at once; the answer comes back through the reply handling
// (tessaraCameraController_replies.cpp).
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/CgiForm.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Timer.h"

using platform::Value;
using Slot = tessaraCameraController::Slot;

namespace {
constexpr uint64_t kTraceTessaraCameraControllerSettings = 0x2000;

// Copies the text into an owned vector because callers pass views of temporary strings such as
// CgiForm().str(), while the payload is moved on into issueRequest.
std::vector<uint8_t> bytesOf(std::string_view s) {
  return {s.begin(), s.end()};
}

// The setting is looked up on each call, so a changed value applies to the next name write;
// without it the delay is 5.0.
double rereadDelay() {
  const Value& cfg = platform::settings("camera");
  return cfg.contains("settingsRereadDelay") ? platform::doubleValue(cfg["settingsRereadDelay"]) : 5.0;
}
}  // namespace

// Decides which answers take part in the read-all completion. issueSetting passes the result on
// with the request and onSettingsReply calls checkConfDone for the same slots, so both ends must
// use this one list: a slot counted at one end alone would upset the completion.
bool tessaraCameraController::isCountedSlot(Slot s) {
  switch (s) {
    case Slot::NameRead:
    case Slot::ImageConfig:
    case Slot::PTZInfo:
    case Slot::PTZPosition:
    case Slot::PTZHome:
    case Slot::PTZPresetList:
    case Slot::FisheyeMount:
    case Slot::FisheyeMode:
    // A few write slots are counted like their reads, so a mode change sent outside a read-all
    // also reports to checkConfDone. Others, such as SpeakerWrite and NameWrite, are not.
    case Slot::FisheyeWrite:
    case Slot::IRStatus:
    case Slot::IRWrite:
    case Slot::WLEDRead:
    case Slot::WLEDWrite:
    case Slot::SpeakerRead:
    case Slot::SDCardStatus:
    case Slot::RecorderRead:
    case Slot::SnapshotMailRead:
    case Slot::MotionRead:
    case Slot::MotionWrite:
    case Slot::SoundDetectionRead:
    case Slot::SoundDetectionWrite:
    case Slot::RepeaterRead:
    case Slot::RepeaterWrite:
      return true;
    // Some reads that getConfigures sends end here too, for example TimeRead, LEDControl,
    // ThermalDetectConfig and DefaultMusicList. Their answers are stored and raise their events
    // but do not report to the completion.
    default:
      return false;
  }
}

// Common path of the settings commands here. The slot is what ties the answer to its request:
// onSettingsReply chooses the parser, the dictionary group and the event from it, so the slot must
// match the CGI path being asked.
void tessaraCameraController::issueSetting(Slot s, std::string_view path, uint64_t bufferSize, std::string_view method,
                                           std::string_view body) {
  // Only the exact method "post" gives the request a payload; with another method the body
  // argument is ignored. A post with an empty body still carries a payload, of zero bytes, which
  // differs from having none.
  std::optional<std::vector<uint8_t>> payload;
  if (method == "post") payload = bytesOf(body);
  issueRequest(s, path, bufferSize, method, std::move(payload), isCountedSlot(s));
  myDebugPrint(kTraceTessaraCameraControllerSettings, "%p\tsettings request slot=%d module=%p \n", static_cast<void*>(this), static_cast<int>(s),
               static_cast<void*>(slotModule(s).get()));
}

// ---- image and brightness ----

void tessaraCameraController::getCameraBrightness() {
  // The answer is read by position, not by key: onSettingsReply takes the piece after "=" on the
  // fifth line, so "x=50" there stores "50" as Brightness. Shorter answers store nothing but still
  // raise the brightness event.
  issueSetting(Slot::BrightnessRead, hasFeature("ORVEL") ? "/image.cgi" : "/config/sensor.cgi", 1024);
}

void tessaraCameraController::setCameraBrightness(int64_t level) {
  const std::string path = hasFeature("ORVEL") ? "/image.cgi" : "/config/sensor.cgi";
  // The level goes out without a range check. The answer is handled like that of a read, so the
  // stored Brightness is what the camera reports and not the level asked for.
  issueSetting(Slot::BrightnessWrite,
               path + "?" + CgiForm().add("BrightnessControl", level).add("ConfigReboot", "NO").str(), 1024);
}

void tessaraCameraController::getImageConfiguration() {
  // Asks the same paths as getCameraBrightness; the slot alone makes the answer go to the
  // IMG_CONFIG group, with event 12, instead of the single Brightness value.
  issueSetting(Slot::ImageConfig, hasFeature("ORVEL") ? "/image.cgi" : "/config/sensor.cgi", 512);
}

// ---- pan/tilt ----

void tessaraCameraController::getPTZInfo() {
  // This answer and that of getPTZPosition are merged into one PTZ group. Events 20 and 19 are
  // raised once the group holds both CurrentX and MaxX, so the two answers may arrive in either
  // order.
  issueSetting(Slot::PTZInfo, "/config/ptz_info.cgi", 1024);
}
void tessaraCameraController::getPTZPosition() {
  issueSetting(Slot::PTZPosition, "/config/ptz_pos.cgi", 1024);
}
void tessaraCameraController::getPTZHome() {
  // Home and preset list answers are merged into the PTZ_Preset group and raise no event of their
  // own.
  issueSetting(Slot::PTZHome, "/config/ptz_home.cgi?act=get", 1024);
}
void tessaraCameraController::getPTZPresetList() {
  issueSetting(Slot::PTZPresetList, "/config/ptz_preset_list.cgi", 1024);
}

void tessaraCameraController::setPTZcommandX(int64_t x, int64_t y) {
  if (!hasFeature("PTZ")) return;
  // Same form fields as the relative move. The separate slot matters because onSettingsReply tells
  // parsePTZData through its last argument whether the move was relative.
  issueSetting(Slot::PTZAbsoluteWrite, "/config/ptz_move.cgi?" + CgiForm().add("p", x).add("t", y).str(), 1024);
}

void tessaraCameraController::setPTZrelativelyX(int64_t x, int64_t y) {
  if (!hasFeature("PTZ")) return;
  issueSetting(Slot::PTZRelativeWrite, "/config/ptz_move_rel.cgi?" + CgiForm().add("p", x).add("t", y).str(), 1024);
}

// ---- fisheye and day/night ----

void tessaraCameraController::getFishMountType() {
  issueSetting(Slot::FisheyeMount, "/config/mounttype.cgi", 512);
}
void tessaraCameraController::getFishDisplayMode() {
  issueSetting(Slot::FisheyeMode, "/config/displaymode.cgi", 512);
}

// Modes 0 to 5 index the code table, so 3 sends "2P"; other values return without a request. The
// bounds check must change together with the table.
void tessaraCameraController::setFishEyeMode(int64_t mode) {
  if (!hasFeature("FISHEYE")) return;
  static const char* const codes[] = {"1O", "1R", "1P2R", "2P", "1O3R", "4R"};
  if (mode < 0 || mode > 5) return;
  const char* code = codes[mode];
  // The new mode is put into the group before the answer arrives, since the reply handling parses
  // on top of that group and falls back to "1O" only when no view mode is there. A group that does
  // not exist yet is not created here.
  if (myConfigDic_->contains("FISHEYE") && (*myConfigDic_)["FISHEYE"].is_object())
    (*myConfigDic_)["FISHEYE"]["FishEye_ViewMode"] = code;
  issueSetting(Slot::FisheyeWrite, "/config/displaymode.cgi?" + CgiForm().add("mode", code).str(), 1024);
}

void tessaraCameraController::getIrStatus() {
  issueSetting(Slot::IRStatus, hasFeature("ORVEL") ? "/daynight.cgi" : "/config/icr.cgi", 512);
}

void tessaraCameraController::setDayNightMode(int64_t mode) {
  if (!hasFeature("IR")) return;
  static const char* const words[] = {"auto", "manual", "day", "night", "schedule"};
  // Values outside 0 to 3 become 4, so both 4 and -1 mean "schedule", and the index into words
  // stays in range. ORVEL cameras get the number and others the word: mode 2 is sent as
  // DayNightMode 2 or as mode "day".
  const int64_t m = (mode >= 0 && mode <= 3) ? mode : 4;
  if (hasFeature("ORVEL")) {
    issueSetting(Slot::IRWrite, "/daynight.cgi", 1024, "post",
                 CgiForm().add("ConfigReboot", "No").add("DayNightMode", m).str());
  } else {
    issueSetting(Slot::IRWrite, "/config/icr.cgi?" + CgiForm().add("mode", words[m]).str(), 1024);
  }
}

// ---- lights, LEDs, thermal, privacy, sound level ----

void tessaraCameraController::getWLEDStatus() {
  issueSetting(Slot::WLEDRead, "/config/light_ctrl.cgi", 512);
}

void tessaraCameraController::setWLEDMode(int64_t mode) {
  if (!hasFeature("WLED")) return;
  CgiForm q;
  // Mode 1 is on with "active", 2 is on with "auto", and any other value switches off without a
  // mode field.
  if (mode == 1) {
    q.add("action", "on").add("mode", "active");
  } else if (mode == 2) {
    q.add("action", "on").add("mode", "auto");
  } else {
    q.add("action", "off");
  }
  issueSetting(Slot::WLEDWrite, "/config/light_ctrl.cgi?" + q.str(), 1024);
}

void tessaraCameraController::getLED() {
  // Reading and setting share this slot. The answer is parsed into a fresh object, so nothing of
  // the former LED group is carried over, and event 38 follows in both cases.
  issueSetting(Slot::LEDControl, "/config/led.cgi", 512);
}

void tessaraCameraController::setLED(int64_t on) {
  issueSetting(Slot::LEDControl, "/config/led.cgi?" + CgiForm().add("led", on != 0 ? "on" : "off").str(), 512);
}

void tessaraCameraController::getLEDMode() {
  issueSetting(Slot::LEDModeControl, "/config/led_mode.cgi", 512);
}

void tessaraCameraController::setLEDMode(int64_t mode) {
  static const char* const words[] = {"manual", "always_on", "always_off", "by_motion", "by_in1", "by_hot", "by_cold"};
  // A mode outside 0 to 6 gives an empty word and the request is still sent, unlike
  // setFishEyeMode, which returns.
  const char* word = (mode >= 0 && mode <= 6) ? words[mode] : "";
  issueSetting(Slot::LEDModeControl, "/config/led_mode.cgi?" + CgiForm().add("mode", word).str(), 512);
}

void tessaraCameraController::getThermalDetectionConfiguration() {
  issueSetting(Slot::ThermalDetectConfig, "/config/thermal_detection.cgi", 512);
}

void tessaraCameraController::setThermalDetectionConfigurationWithEnable(bool enable, bool highDetectEnable,
                                                                         bool lowDetectEnable, int highThreshold,
                                                                         int lowThreshold, int64_t unit) {
  // Unit 0 is sent as "C" and anything else as "F". The thresholds go out as given, with no
  // conversion, so the caller must pass them in the unit it names. The main switch uses yes/no,
  // the two detections on/off.
  const std::string q = CgiForm()
                            .add("enable", enable ? "yes" : "no")
                            .add("high_detect", highDetectEnable ? "on" : "off")
                            .add("low_detect", lowDetectEnable ? "on" : "off")
                            .add("high_threshold", highThreshold)
                            .add("low_threshold", lowThreshold)
                            .add("unit", unit == 0 ? "C" : "F")
                            .str();
  issueSetting(Slot::ThermalDetectConfig, "/config/thermal_detection.cgi?" + q, 1024);
}

void tessaraCameraController::getPrivacyMode() {
  // The answer does more than store a flag: "no" makes onSettingsReply start getConfigures, and
  // any other value starts getPrivacyConfigures. Reading the mode therefore sets off a whole
  // series of requests, just as setPrivacyMode does.
  issueSetting(Slot::PrivacyRead, "/config/privacy.cgi", 512);
}

void tessaraCameraController::setPrivacyMode(bool on) {
  issueSetting(Slot::PrivacyWrite, "/config/privacy.cgi?" + CgiForm().add("enable", on ? "yes" : "no").str(), 1024);
}

void tessaraCameraController::getEnvironmentalSoundLevel() {
  issueSetting(Slot::EnvironmentalSoundLevel, "/users/env_sound_lv.cgi", 512);
}

// ---- device ----

void tessaraCameraController::setCameraName(std::string_view name) {
  if (hasFeature("ORVEL")) {
    issueSetting(Slot::NameWrite, "/system.cgi", 1024, "post",
                 CgiForm().add("ConfigReboot", "No").add("CameraName", name).str());
  } else if (hasFeature("Z17")) {
    issueSetting(Slot::NameWrite, "SetName.cgi?" + CgiForm().add("Name", name).str(), 1024);
    // On Z17 cameras the name is read again after the delay, through the NameRead slot. The timer
    // gets a weak pointer, so the pending call does not keep the controller alive.
    platform::performAfter(
        weak_from_this(), rereadDelay(), [this] { getCameraName(); }, "getCameraName");
  } else {
    issueSetting(Slot::NameWrite, "/config/camera_info.cgi", 1024, "post", CgiForm().add("name", name).str());
  }
}

void tessaraCameraController::setDevicePassword(std::string_view password) {
  // The account name is fixed to "admin". The reply handling stores nothing for this slot and
  // raises event 62.
  issueSetting(Slot::PasswordChange, "/config/user_mod.cgi", 512, "post",
               CgiForm().add("name", "admin").add("password", password).str());
}

void tessaraCameraController::setDateTime(uint64_t timeZoneIndex) {
  // The zone must be remembered before sending, because retrySetDateTime resends from
  // lastTimeZoneID_. An answer to a time read or write sets it back to 0.
  lastTimeZoneID_ = static_cast<int64_t>(timeZoneIndex);
  sendDateTime(timeZoneIndex);
}

// Shared by the first attempt and the retries. Zone 0 means no zone: the field is left out of the
// request. Z17 cameras get a plain request with neither server nor zone.
void tessaraCameraController::sendDateTime(uint64_t zone) {
  const std::string server = platform::settingString("camera", "timeServer", "ntp.tessara.com");
  if (hasFeature("ORVEL")) {
    CgiForm f;
    f.add("ConfigReboot", "No").add("DateTimeMode", 0).add("TimeServerIPAddress", server);
    if (zone != 0) f.add("TimeZoneIndex", zone);
    issueSetting(Slot::TimeWrite, "/datetime.cgi", 1024, "post", f.str());
  } else if (hasFeature("Z17")) {
    issueSetting(Slot::TimeWrite, "SetTime.cgi", 1024);
  } else {
    CgiForm q;
    q.add("method", 1).add("timeserver", server);
    if (zone != 0) q.add("timezone", zone);
    issueSetting(Slot::TimeWrite, "/config/datetime.cgi?" + q.str(), 1024);
  }
}

void tessaraCameraController::retrySetDateTime() {
  // A refused time write is sent again with the remembered zone, at most three times.
  if (retryCount_ > 2) return;
  // Counts 0, 1 and 2 still send, leaving 3, at which the next call returns. The count goes back
  // to 0 when a time answer with a body is handled.
  ++retryCount_;
  sendDateTime(static_cast<uint64_t>(lastTimeZoneID_));
}

void tessaraCameraController::getDateTime() {
  issueSetting(Slot::TimeRead,
               hasFeature("ORVEL") ? "/datetime.cgi"
               : hasFeature("Z17") ? "GetTime.cgi"
                                   : "/config/datetime.cgi",
               1024);
}

void tessaraCameraController::getBootUpMusicState() {
  // Shares its slot with the setter. The reply handling lowercases the first line and strips
  // "enable=", so "Enable=Yes" is stored as "yes".
  issueSetting(Slot::BootUpMusic, "/users/bootup_music.cgi", 512);
}

void tessaraCameraController::setBootUpMusicState(bool on) {
  issueSetting(Slot::BootUpMusic, "/users/bootup_music.cgi", 512, "post",
               CgiForm().add("enable", on ? "yes" : "no").str());
}

void tessaraCameraController::getSpeakerStatus() {
  issueSetting(Slot::SpeakerRead, "/config/speaker.cgi", 512);
}

void tessaraCameraController::setSpeakerStatus(bool on, int64_t volume) {
  if (hasFeature("ORVEL")) {
    // For ORVEL cameras one flag drives both AudioEnable and SpeakerEnable, so switching the
    // speaker off sends 0 for audio as well.
    issueSetting(Slot::SpeakerWrite, "/audiocfg.cgi", 1024, "post",
                 CgiForm()
                     .add("AudioEnable", on ? 1 : 0)
                     .add("SpeakerEnable", on ? 1 : 0)
                     .add("SpeakerVolume", volume)
                     .add("ConfigReboot", "No")
                     .str());
  } else {
    issueSetting(Slot::SpeakerWrite, "/config/speaker.cgi", 1024, "post",
                 CgiForm().add("enable", on ? "yes" : "no").add("volume", volume).str());
  }
}

// ---- lullaby music ----

void tessaraCameraController::getListOfDefaultSystemMusic() {
  issueSetting(Slot::DefaultMusicList, "/music/sys_music_list.cgi", 512);
}

void tessaraCameraController::getListOfSDCardMusic() {
  // The page size is fixed and no further page is requested for this list, unlike the paging in
  // getSDCardList.
  issueSetting(Slot::SDCardMusicList, "/music/sdcard_music_list.cgi?pagesize=100", 512);
}

namespace {
// Builds the form for both play commands. With loop set the timer is dropped: loop true and timer
// "30" send file, loop and shuffle. Without loop the timer is sent and the loop field is left out.
std::string playBody(std::string_view file, bool loop, bool shuffle, std::string_view timer) {
  CgiForm f;
  f.add("file", file);
  if (loop) {
    f.add("loop", "yes").add("shuffle", shuffle ? "yes" : "no");
  } else {
    f.add("shuffle", shuffle ? "yes" : "no").add("timer", timer);
  }
  return f.str();
}
}  // namespace

void tessaraCameraController::playMusicWithFileName(std::string_view file, bool loop, bool shuffle,
                                                    std::string_view timer) {
  issueSetting(Slot::PlayDefaultMusic, "/music/sys_music_play.cgi", 512, "post", playBody(file, loop, shuffle, timer));
}

void tessaraCameraController::playSDCardMusicWithFileName(std::string_view file, bool loop, bool shuffle,
                                                          std::string_view timer) {
  // The answer goes into the same PlaySystemMusic group as that of playMusicWithFileName; event 56
  // instead of 52 tells the two apart.
  issueSetting(Slot::PlaySDMusic, "/music/sdcard_play.cgi", 512, "post", playBody(file, loop, shuffle, timer));
}

void tessaraCameraController::stopPlayMusic() {
  // The reply handling ignores this slot's answer, so no group changes and no event is raised.
  issueSetting(Slot::StopMusic, "/music/music_stop.cgi", 512);
}

void tessaraCameraController::getAudioPlayerMode() {
  issueSetting(Slot::AudioPlayerMode, "/music/audio_player_mode.cgi", 512);
}

// ---- SD card ----

void tessaraCameraController::getSDCardStatus() {
  issueSetting(Slot::SDCardStatus, "/config/sdcard.cgi", 512);
}

// The kind of request decides the start: a string is a path listed from page 1, an object with
// path and page continues a listing, and anything else lists "/". onSDCardListReply builds the
// object form itself: page 1 of 3 leads to a call with page "2", until the last page raises event
// 29.
void tessaraCameraController::getSDCardList(const Value& request) {
  // Must be cleared first, since an earlier continuation leaves it true and a new listing would
  // then be parsed as a later page.
  morePage_ = false;
  const int64_t pageSize = platform::settingInt("camera", "sdListPageSize", 100);
  CgiForm q;
  q.add("pagesize", pageSize).add("type", "video");
  if (request.is_string()) {
    q.add("path", request.get<std::string>()).add("page", "1");
    sdListPage_ = 1;
  } else if (request.is_object()) {
    const std::string page = platform::stringValue(request, "page");
    q.add("path", platform::stringValue(request, "path")).add("page", page);
    // Remembered for the reply check: while morePage_ is set, an answer with a page number other
    // than this one ends the listing.
    sdListPage_ = platform::intValueOf(page);
    morePage_ = true;
  } else {
    q.add("path", "/");
    sdListPage_ = 1;
  }
  issueSetting(Slot::SDCardList, "/config/sdcard_list.cgi?" + q.str(), 65536);
}

void tessaraCameraController::delSDCardContent(int64_t type, std::string_view path, std::string_view names) {
  // Deleting and formatting share one slot, so the type is kept for the reply: 1 has the answer
  // read as a deletion result for SDCARD_LIST, while 0 has it read as card status.
  delType_ = type;
  if (type != 0) {
    issueSetting(
        Slot::SDCardDelete,
        "/config/sdcard_delete.cgi?" + CgiForm().add("type", "video").add("path", path).add("name", names).str(), 1024);
  } else {
    issueSetting(Slot::SDCardDelete, "/config/sdcard_format.cgi?format=go", 1024);
  }
}

// ---- read-all ----

void tessaraCameraController::getConfigures() {
  // Sends the reads that match the camera's features without waiting for answers in between. It
  // also runs when a privacy answer says "no". A new read whose answer the completion should count
  // must have its slot in isCountedSlot too.
  if (hasFeature("SDCARD")) {
    getSDCardStatus();
    getRecorderConf();
  }
  if (!hasFeature("Z17")) getSnapshotConf();
  getDateTime();
  if (hasFeature("FISHEYE")) {
    getFishMountType();
    getFishDisplayMode();
  }
  if (hasFeature("IR")) getIrStatus();
  if (hasFeature("MD")) getMotionDetectionStatus();
  if (hasFeature("SD")) getSoundDetectionStatus();
  if (hasFeature("REPEATER")) getExtendStatus();
  if (hasFeature("2WA") || hasFeature("2WF")) getSpeakerStatus();
  if (hasFeature("WLED")) getWLEDStatus();
  if (hasFeature("PTZ")) {
    getPTZInfo();
    getPTZPosition();
    getPTZHome();
    getPTZPresetList();
  }
  if (hasFeature("LED")) {
    getLED();
    getLEDMode();
  }
  if (hasFeature("HEAT")) getThermalDetectionConfiguration();
  // The card's music list needs both LULLABY and SDCARD. Brightness is nested here as well, so a
  // camera with Brightness but no LULLABY is not asked for it in this sequence.
  if (hasFeature("LULLABY")) {
    getListOfDefaultSystemMusic();
    if (hasFeature("SDCARD")) getListOfSDCardMusic();
    if (hasFeature("Brightness")) getCameraBrightness();
  }
  if (hasFeature("STATUS")) getCamNotifStream();
}

void tessaraCameraController::getPrivacyConfigures() {
  // Reduced sequence started when privacy is on. Compared with getConfigures it leaves out the
  // snapshot, motion, sound detection, card music and brightness reads. The two lists are kept
  // separately, so a new setting has to be considered for both.
  if (hasFeature("SDCARD")) {
    getSDCardStatus();
    getRecorderConf();
  }
  getDateTime();
  if (hasFeature("FISHEYE")) {
    getFishMountType();
    getFishDisplayMode();
  }
  if (hasFeature("IR")) getIrStatus();
  if (hasFeature("REPEATER")) getExtendStatus();
  if (hasFeature("2WA") || hasFeature("2WF")) getSpeakerStatus();
  if (hasFeature("WLED")) getWLEDStatus();
  if (hasFeature("PTZ")) {
    getPTZInfo();
    getPTZPosition();
    getPTZHome();
    getPTZPresetList();
  }
  if (hasFeature("LED")) {
    getLED();
    getLEDMode();
  }
  if (hasFeature("HEAT")) getThermalDetectionConfiguration();
  // Only the built-in music list is requested here, even when the camera has SDCARD.
  if (hasFeature("LULLABY")) getListOfDefaultSystemMusic();
  if (hasFeature("STATUS")) getCamNotifStream();
}
