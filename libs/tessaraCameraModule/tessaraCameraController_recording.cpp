// Recording, e-mail and detection commands: the SD-card recorder, snapshots by e-mail, motion and
// sound detection, with the schedule item form and the rule that recording by motion and by sound
// exclude each other.
#include <algorithm>

#include "libs/tessaraCameraModule/CgiForm.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Timer.h"

using platform::Value;
using Slot = tessaraCameraController::Slot;

namespace {

// Delay before setRecorder and setEmail read their settings back: the "settingsRereadDelay"
// setting, or 5.0 without it.
double rereadDelay() {
  const Value& cfg = platform::settings("camera");
  return cfg.contains("settingsRereadDelay") ? platform::doubleValue(cfg["settingsRereadDelay"]) : 5.0;
}

// A missing group or key counts as off, so callers need not check whether the group has been read
// yet.
bool flag(const Value& g, const char* key) {
  return g.is_object() && g.contains(key) && platform::boolValue(g[key]);
}

// "hh:mm[:ss]" -> {hh, mm}; a missing text counts as "00:00:00".
std::pair<std::string, std::string> hourMinute(const Value& schedule, const char* key) {
  std::string t = platform::stringValue(schedule, key);
  if (t.empty()) t = "00:00:00";
  const size_t c1 = t.find(':');
  const std::string h = t.substr(0, c1);
  std::string m;
  if (c1 != std::string::npos) {
    // Seconds are cut off: in "08:30:00" the colons are at 2 and 5, so the minute is the two
    // characters from 3, "30". A text without a colon leaves the minute empty.
    const size_t c2 = t.find(':', c1 + 1);
    m = t.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  }
  return {h, m};
}

// The schedule item form of a day mask and start/stop times: "day,h,m,day,h,m" per set day.
Value scheduleItems(const Value& schedule, const char* dayKey, const char* startKey, const char* stopKey) {
  // Works on a copy that keeps the caller's other keys, such as "continuous", which appendTrigger
  // looks for later.
  Value out = schedule.is_object() ? schedule : Value::object();
  if (!out.contains(dayKey)) return out;
  // Bit n of the mask stands for day n. Mask 5 with 08:00 to 18:30 sets bits 0 and 2, which gives
  // item01 "0,08,00,0,18,30", item02 "2,08,00,2,18,30" and itemSize "2".
  const int64_t mask = platform::intValueOf(platform::stringValue(out, dayKey));
  const auto [sh, sm] = hourMinute(out, startKey);
  const auto [eh, em] = hourMinute(out, stopKey);
  int n = 0;
  for (int day = 0; day <= 6; ++day) {
    if (!(mask & (int64_t{1} << day))) continue;
    // Items are numbered by set days, not by day number, so there are no gaps. Seven days at most
    // keep the number to one digit, as the "item0" prefix needs.
    ++n;
    const std::string d = std::to_string(day);
    out["item0" + std::to_string(n)] = d + "," + sh + "," + sm + "," + d + "," + eh + "," + em;
  }
  out["itemSize"] = std::to_string(n);
  return out;
}

// The trigger part shared by the recorder and e-mail forms; first match wins. Returns false when
// nothing matched (and nothing was appended).
bool appendTrigger(CgiForm& f, bool motion, bool sound, const Value& items) {
  // Writes all four trigger fields together, so the form never names two triggers at once.
  auto trig = [&f](int m, int s, int c, int sch) {
    f.add("byMotion", m).add("bySound", s).add("continuous", c).add("schedule", sch);
    return true;
  };
  if (motion) return trig(1, 0, 0, 0);
  if (sound) return trig(0, 1, 0, 0);
  // Continuous recording outranks the time items: when both are present, the items are left out of
  // the form.
  if (platform::stringValue(items, "continuous") == "1") return trig(0, 0, 1, 0);
  const int64_t size = platform::intValueOf(platform::stringValue(items, "itemSize"));
  // False leaves the choice of a fallback to the caller; setRecorder then writes zeros, while
  // setEmail adds nothing.
  if (size <= 0) return false;
  trig(0, 0, 0, 1);
  f.add("itemSize", platform::stringValue(items, "itemSize"));
  // A week holds at most seven items; a larger count from a caller cannot make the form grow.
  for (int64_t n = 1; n <= std::min<int64_t>(size, 7); ++n) {
    const std::string key = "item0" + std::to_string(n);
    f.add(key, platform::stringValue(items, key));
  }
  return true;
}

}  // namespace

void tessaraCameraController::getRecorderConf() {
  issueSetting(Slot::RecorderRead, "/cgi/admin/recorder.cgi", 1024);
}

void tessaraCameraController::getSnapshotConf() {
  issueSetting(Slot::SnapshotMailRead, hasFeature("ORVEL") ? "/email.cgi" : "/cgi/admin/adv_snapshot_cont.cgi", 1024);
}

void tessaraCameraController::getMotionDetectionStatus() {
  issueSetting(Slot::MotionRead, hasFeature("ORVEL") ? "/motion.cgi" : "/config/motion.cgi", 512);
}

void tessaraCameraController::getSoundDetectionStatus() {
  issueSetting(Slot::SoundDetectionRead, hasFeature("ORVEL") ? "/sdbdetection.cgi" : "/config/audio_detection.cgi",
               512);
}

void tessaraCameraController::setRecorder(bool on, const Value& schedule) {
  if (!hasFeature("SDCARD")) return;
  const bool motion = flag(group("MD"), "MotionDetection_RecordingStatus");
  // Motion wins if the stored groups have both flags on, which keeps the two triggers exclusive
  // here as well.
  const bool sound = !motion && flag(group("SD"), "SoundDetection_RecordingStatus");
  const Value recorder = group("RECORDER");
  // The profile comes from the stored recorder group, so writing does not change it; 2 is used
  // while none is known.
  const int64_t profile = recorder.contains("profileID") ? platform::intValue(recorder["profileID"]) : 2;
  CgiForm f;
  // The caller's switch is what the user chose; a detection trigger still decides how to record.
  f.add("recordEnable", on ? 1 : 0).add("profileID", profile);
  if (hasFeature("GANTO")) f.add("toSD", 1);
  if (schedule.is_object() && schedule.contains("recycle")) f.add("recycle", platform::describe(schedule["recycle"]));
  // The recorder's own time schedule travels in the item form of the e-mail schedule.
  Value items = Value::object();
  if (schedule.is_object() && schedule.contains("Recorder_ScheduleDay")) {
    const Value built =
        scheduleItems(schedule, "Recorder_ScheduleDay", "Recorder_ScheduleTimeStart", "Recorder_ScheduleTimeStop");
    // Takes over just the item fields. The rest of the schedule stays behind, and "continuous" is
    // added below only when it is "1".
    for (const auto& [k, v] : built.items())
      if (k == "itemSize" || k.rfind("item0", 0) == 0) items[k] = v;
  }
  if (platform::stringValue(schedule, "continuous") == "1") items["continuous"] = "1";
  // With no trigger the four fields are still sent, all as 0, so the form states that none
  // applies.
  if (!appendTrigger(f, motion, sound, items))
    f.add("byMotion", 0).add("bySound", 0).add("continuous", 0).add("schedule", 0);
  issueSetting(Slot::RecorderWrite, "/cgi/admin/recorder.cgi", 512, "post", f.str());
  // Reads the recorder settings back after the delay. The lambda holds a bare this, so the weak
  // pointer goes along to tie the call to the controller without keeping it alive.
  platform::performAfter(
      weak_from_this(), rereadDelay(), [this] { getRecorderConf(); }, "getRecorderConf");
}

// The two camera kinds take different forms. The ORVEL form carries the switch and a fixed
// schedule mode, and uses neither the schedule argument nor the detection flags; the other form
// adds a trigger through appendTrigger.
void tessaraCameraController::setEmail(bool enable, std::string_view server, uint64_t port, std::string_view sender,
                                       std::string_view receiver, std::string_view user, std::string_view password,
                                       bool encrypted, const Value& schedule) {
  CgiForm f;
  if (hasFeature("ORVEL")) {
    f.add("ConfigReboot", "No")
        .add("EmailSMTPServerAddress", server)
        .add("EmailSMTPPortNumber", port)
        .add("EmailSenderAddress", sender)
        .add("EmailReceiverAddress", receiver)
        .add("EmailUserName", user)
        .add("EmailPassword", password)
        .add("EmailTLSAuthentication", encrypted ? 1 : 0)
        .add("EmailScheduleEnable", enable ? 1 : 0)
        .add("EmailScheduleMode", 2);
    issueSetting(Slot::EmailWrite, "/email.cgi", 1024, "post", f.str());
  } else {
    f.add("toSmtp", enable ? 1 : 0)
        .add("smtpServer1", server)
        .add("smtpPort1", port)
        .add("smtpUser1", user)
        .add("smtpPass1", password)
        .add("receiver1", receiver)
        .add("sender1", sender)
        .add("smtpEncrypt", encrypted ? 1 : 0);
    const bool motion = flag(group("MD"), "MotionDetection_RecordingStatus");
    const bool sound = flag(group("SD"), "SoundDetection_RecordingStatus");
    // The whole schedule is passed on, so its "continuous" entry reaches appendTrigger. Motion
    // outranks sound there, which is why both flags may be given as they are.
    appendTrigger(f, motion, sound,
                  scheduleItems(schedule, "Email_ScheduleDay", "Email_ScheduleTimeStart", "Email_ScheduleTimeStop"));
    issueSetting(Slot::EmailWrite, "/cgi/admin/adv_snapshot_cont.cgi", 1024, "post", f.str());
  }
  platform::performAfter(
      weak_from_this(), rereadDelay(), [this] { getSnapshotConf(); }, "getSnapshotConf");
}

// Updates the stored recording flags first, then sends the form. setRecorder and setEmail take
// their trigger from those flags, so a call to them after this one follows the new choice without
// waiting for the camera's answer.
void tessaraCameraController::setMotionDetection(int64_t on, const std::optional<std::string>& mask,
                                                 int64_t sensitivity, const Value& schedule) {
  // Without the feature nothing happens, not even to the stored flags.
  if (!hasFeature("MD")) return;
  auto& cfg = *myConfigDic_;
  if (schedule.is_object() && schedule.contains("MotionDetection_RecordingStatus")) {
    if (!cfg.contains("MD") || !cfg["MD"].is_object()) cfg["MD"] = Value::object();
    cfg["MD"]["MotionDetection_RecordingStatus"] = schedule["MotionDetection_RecordingStatus"];
    // Turning recording by motion on clears the flag for sound; turning it off leaves the sound
    // flag as it was.
    if (platform::boolValue(schedule["MotionDetection_RecordingStatus"])) {
      if (!cfg.contains("SD") || !cfg["SD"].is_object()) cfg["SD"] = Value::object();
      cfg["SD"]["SoundDetection_RecordingStatus"] = "0";
    }
  }
  const bool orvel = hasFeature("ORVEL");
  // ORVEL takes "1" and "0", the others "yes" and "no". A value of on other than 0 or 1 gives an
  // empty switch.
  const std::string sw = on == 1 ? (orvel ? "1" : "yes") : on == 0 ? (orvel ? "0" : "no") : "";
  CgiForm f;
  if (orvel) {
    f.add("ConfigReboot", "No").add("MotionDetectionEnable", sw);
  } else {
    f.add("enable", sw).add("pir", sw);
  }
  if (mask) {
    // The mask is hex text, so one digit other than 0 means that at least one block is chosen;
    // "0000" chooses none.
    const bool anyBlock = mask->find_first_of("123456789ABCDEFabcdef") != std::string::npos;
    if (anyBlock) {
      f.add(orvel ? "MotionDetectionBlockSet" : "mbmask", *mask);
    } else if (on == 1) {
      // Detection switched on with no block chosen would watch nothing, so all blocks are set at
      // the same length: "0000" becomes "1111" for ORVEL and "FFFF" for the others. The caller's
      // sensitivity gives way to 30. When detection is not being switched on, an empty choice is
      // not sent at all.
      f.add(orvel ? "MotionDetectionBlockSet" : "mbmask", std::string(mask->size(), orvel ? '1' : 'F'));
      if (!orvel) f.add("pir_sensitivity", 50);
      sensitivity = 30;
    }
  }
  // A value outside 0 to 100, such as -1, leaves the field out, so a caller can change the switch
  // or mask without naming a sensitivity.
  if (sensitivity >= 0 && sensitivity <= 100) f.add(orvel ? "MotionDetectionSensitivity" : "sensitivity", sensitivity);
  issueSetting(Slot::MotionWrite, orvel ? "/motion.cgi" : "/config/motion.cgi", 1024, "post", f.str());
}

// The counterpart of setMotionDetection: the stored flags change first, and recording by sound
// clears the motion flag that setRecorder would otherwise prefer.
void tessaraCameraController::setSoundDetection(int64_t on, uint64_t db, const Value& schedule) {
  if (!hasFeature("SD")) return;
  auto& cfg = *myConfigDic_;
  if (schedule.is_object() && schedule.contains("SoundDetection_RecordingStatus")) {
    if (!cfg.contains("SD") || !cfg["SD"].is_object()) cfg["SD"] = Value::object();
    cfg["SD"]["SoundDetection_RecordingStatus"] = schedule["SoundDetection_RecordingStatus"];
    if (platform::boolValue(schedule["SoundDetection_RecordingStatus"])) {
      // The motion group may not have been read yet, so it is created before its flag is written.
      if (!cfg.contains("MD") || !cfg["MD"].is_object()) cfg["MD"] = Value::object();
      cfg["MD"]["MotionDetection_RecordingStatus"] = "0";
    }
  }
  const bool orvel = hasFeature("ORVEL");
  CgiForm f;
  if (orvel) {
    f.add("ConfigReboot", "No").add("SoundDetectionEnable", on);
  } else {
    // ORVEL gets the number as given, while this form needs words; a value other than 0 or 1
    // becomes an empty text.
    f.add("enable", on == 1 ? "yes" : on == 0 ? "no" : "");
  }
  // A level of 0 means no change of level: the field is left out and just the switch is sent.
  if (db != 0) f.add(orvel ? "SoundDetectionDB" : "sensitivity", db);
  issueSetting(Slot::SoundDetectionWrite, orvel ? "/sdbdetection.cgi" : "/config/audio_detection.cgi", 1024, "post",
               f.str());
}
