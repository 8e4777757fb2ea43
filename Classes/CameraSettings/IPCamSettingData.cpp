/*
 * Keeps a camera's settings as typed fields, fills them from the camera's configuration and turns
 * them back into request dictionaries. A reply enters through setParameter, which takes the group
 * name from the reply itself; setParameterwithType then overwrites the fields of the selected
 * groups and raises their isSetting flags. The helpers at the top decide what a missing, null or
 * oddly typed value becomes. isEqualtoObj and takeFieldsWhereDiffer work on whole records, to
 * detect changes and to carry them over. The support flags learned while parsing steer the
 * recording setters for motion and sound, so parse a record before using those.
 */
#include "IPCamSettingData.h"

#include <algorithm>
#include <cctype>
#include <limits>

using platform::Value;

namespace {

using Text = IPCamSettingData::Text;

// Compares without regard to letter case. The sizes must be checked first, because this form of
// std::equal reads as many characters from b as a has and would run past the end of a shorter b.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // std::toupper is only defined for values that fit an unsigned char, so a plain char
           // holding a negative value has to be converted first.
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// A group is handled when the caller names it or asks for all groups. An unknown type selects
// nothing, so parsing with it leaves the record as it was.
bool selects(std::string_view type, std::string_view group) {
  return sameName(type, IPCamSettingData::kAllType) || sameName(type, group);
}

// A group's dictionary, or none when the configuration lacks it or holds something else there.
const Value* groupOf(const Value& config, const char* name) {
  // The key is matched exactly, unlike the type names. The pointer returned leads into config, so
  // it must not be kept once config is changed or destroyed.
  if (!config.is_object()) return nullptr;
  auto it = config.find(name);
  return it != config.end() && it->is_object() ? &*it : nullptr;
}

// All the typed readers below go through this lookup, so a null group, a missing key and an
// explicit null value are treated alike. The group must be null or a dictionary.
const Value* entry(const Value* group, const char* key) {
  if (!group) return nullptr;
  auto it = group->find(key);
  return it != group->end() && !it->is_null() ? &*it : nullptr;
}

// Tells a setting the camera did not report from one reported as off: flag gives false for both,
// while this gives true for the second.
bool has(const Value* group, const char* key) {
  return entry(group, key) != nullptr;
}

// Numbers stand for their decimal text; containers are no text.
Text text(const Value* group, const char* key) {
  // The result stays empty for a missing key and for a container, which is different from a
  // reported empty string. isEqualtoObj sees that difference.
  const Value* v = entry(group, key);
  if (!v) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  if (v->is_number() || v->is_boolean()) return platform::describe(*v);
  return std::nullopt;
}

// A missing setting reads as off. Where that matters, the support flags set through has keep the
// distinction.
bool flag(const Value* group, const char* key) {
  const Value* v = entry(group, key);
  return v && platform::boolValue(*v);
}

// A missing number reads as 0, so the value alone cannot tell an absent entry from a reported
// zero.
int64_t long64(const Value* group, const char* key) {
  const Value* v = entry(group, key);
  return v ? platform::intValue(*v) : 0;
}

int32_t int32(const Value* group, const char* key) {
  // The limit is applied while the value is still 64 bits wide; casting first would wrap. A
  // reported 3000000000 becomes 2147483647 here. The explicit int64_t is needed because the bounds
  // are int32_t and the value is not.
  return static_cast<int32_t>(std::clamp<int64_t>(long64(group, key), std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The camera reports its high and low temperature detection as "on" / "off", the form it is
// written in; the text-to-boolean rule alone would read "on" as no, so a page would show detection
// off and its next apply would switch it off.
bool detectFlag(const Value* group, const char* key) {
  const Value* v = entry(group, key);
  // "on" is accepted in any letter case. Other values, "off" and a missing entry included, fall
  // through to the general rule in flag.
  if (v && v->is_string() && sameName(v->get_ref<const std::string&>(), "on")) return true;
  return flag(group, key);
}

// Switches travel as the texts "1" and "0", not as JSON booleans.
const char* bit(bool on) {
  return on ? "1" : "0";
}
// An absent text is sent as an empty string, so the key is still present in the request, but the
// camera cannot tell the two apart.
std::string sent(const Text& t) {
  return t.value_or(std::string());
}

}  // namespace

// ---- parsing ----

void IPCamSettingData::updateMDStatus(const Value& group) {
  // Anything but a dictionary becomes a null group, and every read below then yields its default.
  // The update therefore replaces the whole motion state: a key missing from the group clears its
  // field instead of keeping the earlier value.
  const Value* g = group.is_object() ? &group : nullptr;
  MD_recordingStatus = flag(g, "MotionDetection_RecordingStatus");
  MD_scheduleDay = text(g, "MotionDetection_ScheduleDay");
  MD_scheduleMode = flag(g, "MotionDetection_ScheduleMode");
  MD_scheduleTimeStart = text(g, "MotionDetection_ScheduleTimeStart");
  MD_scheduleTimeStop = text(g, "MotionDetection_ScheduleTimeStop");
  MD_status = flag(g, "MotionDetection_Status");
  MD_mask = text(g, "MotionDetection_Mask");
  MD_sensitivity = text(g, "MotionDetection_Sensitivity");
  MD_pir = flag(g, "MotionDetection_Pir");
  // Support means the key was present and not null, whatever its value: a reported "0" still
  // counts as supported. setMDRecordingStatus relies on the schedule flag.
  MD_supportRecording = has(g, "MotionDetection_RecordingStatus");
  MD_supportScheduleMode = has(g, "MotionDetection_ScheduleMode");
}

void IPCamSettingData::updateSDStatus(const Value& group) {
  // Works like updateMDStatus: a missing group or key resets the fields to off, zero or absent. It
  // leaves SD_isSetting alone, since the recorder branch calls it too.
  const Value* g = group.is_object() ? &group : nullptr;
  SD_recordingStatus = flag(g, "SoundDetection_RecordingStatus");
  SD_scheduleDay = text(g, "SoundDetection_ScheduleDay");
  SD_scheduleMode = flag(g, "SoundDetection_ScheduleMode");
  SD_scheduleTimeStart = text(g, "SoundDetection_ScheduleTimeStart");
  SD_scheduleTimeStop = text(g, "SoundDetection_ScheduleTimeStop");
  SD_DB = int32(g, "SoundDetection_DB");
  SD_status = flag(g, "SoundDetection_Status");
  SD_supportRecording = has(g, "SoundDetection_RecordingStatus");
  SD_supportScheduleMode = has(g, "SoundDetection_ScheduleMode");
}

// Each selected group is rewritten in full, with defaults when config lacks it. The isSetting
// flags are only ever raised here, and only when the group was found, so a flag from an earlier
// parse survives a later one without the group; use setAllSettingFlagto to lower the flags it
// covers.
void IPCamSettingData::setParameterwithType(std::string_view type, const Value& config) {
  // Static because groupValue hands out a reference to it; a temporary empty dictionary would be
  // gone before the update methods could read it.
  static const Value kAbsent = Value::object();
  auto groupValue = [&](const char* name) -> const Value& {
    const Value* g = groupOf(config, name);
    return g ? *g : kAbsent;
  };

  // SDCARD is the memory card and is separate from SD, which holds sound detection. Names are
  // compared whole, so neither selects the other.
  if (selects(type, "SDCARD")) {
    const Value* g = groupOf(config, "SDCARD");
    SDCard_Status = int32(g, "SDCARD_Status");
    SDCard_free = text(g, "free");
    SDCard_total = text(g, "total");
    SDCard_used = text(g, "used");
    if (g) SDCard_isSetting = true;
  }
  if (selects(type, "RECORDER")) {
    const Value* g = groupOf(config, "RECORDER");
    // The recorder's day and times get fallback texts, while most other texts stay absent. A
    // recorder group without a start time is therefore compared and sent as "00:00:00".
    recorder_scheduleDay = text(g, "Recorder_ScheduleDay").value_or(std::string());
    recorder_scheduleMode = flag(g, "Recorder_ScheduleMode");
    recorder_scheduleTimeStart = text(g, "Recorder_ScheduleTimeStart").value_or("00:00:00");
    recorder_scheduleTimeStop = text(g, "Recorder_ScheduleTimeStop").value_or("00:00:00");
    recorder_byMotion = flag(g, "byMotion");
    recorder_continuous = flag(g, "continuous");
    recorder_item01 = text(g, "item01");
    recorder_item02 = text(g, "item02");
    recorder_item03 = text(g, "item03");
    recorder_item04 = text(g, "item04");
    recorder_item05 = text(g, "item05");
    recorder_item06 = text(g, "item06");
    recorder_item07 = text(g, "item07");
    recorder_itemSize = int32(g, "itemSize");
    recorder_profileID = int32(g, "profileID");
    recorder_enable = flag(g, "recordEnable");
    recorder_recycle = flag(g, "recycle");
    recorder_schedule = flag(g, "schedule");
    recorder_toSD = flag(g, "toSD");
    recorder_bySound = flag(g, "bySound");
    recorder_supportRecord = has(g, "recordEnable");
    recorder_supportScheduleMode = has(g, "Recorder_ScheduleMode");
    if (g) recorder_isSetting = true;
    // Recording by motion or sound lives in the detection groups: refresh them with the recorder,
    // without claiming they were received.
    updateMDStatus(groupValue("MD"));
    updateSDStatus(groupValue("SD"));
  }
  // This group has a single field and raises no flag; an absent IR_status is the only sign that
  // nothing was reported.
  if (selects(type, "IR")) IR_status = text(groupOf(config, "IR"), "IR_Status");
  if (selects(type, "EMAIL")) {
    const Value* g = groupOf(config, "EMAIL");
    EMAIL_continuous = flag(g, "continuous");
    EMAIL_enable = flag(g, "enable");
    EMAIL_item01 = text(g, "item01");
    EMAIL_item02 = text(g, "item02");
    EMAIL_item03 = text(g, "item03");
    EMAIL_item04 = text(g, "item04");
    EMAIL_item05 = text(g, "item05");
    EMAIL_item06 = text(g, "item06");
    EMAIL_item07 = text(g, "item07");
    EMAIL_itemSize = int32(g, "itemSize");
    EMAIL_receiver1 = text(g, "receiver1");
    EMAIL_schedule = flag(g, "schedule");
    EMAIL_sender1 = text(g, "sender1");
    EMAIL_smtpEnable1 = flag(g, "smtpEnable1");
    EMAIL_smtpEncrypt = int32(g, "smtpEncrypt");
    EMAIL_smtpPass1 = text(g, "smtpPass1");
    EMAIL_smtpPort1 = text(g, "smtpPort1");
    EMAIL_smtpServer1 = text(g, "smtpServer1");
    EMAIL_smtpUser1 = text(g, "smtpUser1");
    if (g) EMAIL_isSetting = true;
  }
  if (selects(type, "SD")) {
    // When all groups are asked for, the recorder branch has already read these values and this
    // repeats it with the same result. Only this branch raises SD_isSetting.
    updateSDStatus(groupValue("SD"));
    if (groupOf(config, "SD")) SD_isSetting = true;
  }
  if (selects(type, "MD")) {
    updateMDStatus(groupValue("MD"));
    if (groupOf(config, "MD")) MD_isSetting = true;
  }
  // The Wireless entries describe one network and the Repeater_AP entries another, each with its
  // own name, encryption number and keys, so the two sets must not be mixed up when fields are
  // added.
  if (selects(type, "REPEATER")) {
    const Value* g = groupOf(config, "REPEATER");
    repeater_wirelessDisableStatus = flag(g, "Wireless_DisableStatus");
    repeater_wirelessSSID = text(g, "Wireless_SSID");
    repeater_wirelessWEPEncryption = int32(g, "Wireless_WEPEncryption");
    repeater_wirelessKey1 = text(g, "Wireless_Key1");
    repeater_wirelessPreSharedKey = text(g, "Wireless_PreSharedKey");
    repeater_status = flag(g, "Repeater_Status");
    repeater_APSSID = text(g, "Repeater_APSSID");
    repeater_APWEPEncryption = int32(g, "Repeater_APWEPEncryption");
    repeater_APKey1 = text(g, "Repeater_APKey1");
    repeater_APPreShareKey = text(g, "Repeater_APPreSharedKey");
    repeater_APExtendName = text(g, "Repeater_APExtendName");
    if (g) repeater_isSetting = true;
  }
  if (selects(type, "LED")) {
    const Value* g = groupOf(config, "LED");
    LED_status = text(g, "led");
    if (g) LED_isSetting = true;
  }
  if (selects(type, "PRIVACY")) {
    // The group is the yes/no value itself.
    const Value* v = nullptr;
    // groupOf would reject this entry because it accepts dictionaries only, so the lookup is done
    // here and admits just a boolean, number or string.
    if (config.is_object()) {
      auto it = config.find("PRIVACY");
      if (it != config.end() && (it->is_boolean() || it->is_number() || it->is_string())) v = &*it;
    }
    // Three states are kept: yes, no, and absent when the entry is missing, null or a container. A
    // later parse without the entry turns a known value back into absent.
    privacy_status = v ? std::optional<bool>(platform::boolValue(*v)) : std::nullopt;
    if (v) privacy_isSetting = true;
  }
  if (selects(type, "Thermal_Detect_Config")) {
    const Value* g = groupOf(config, "Thermal_Detect_Config");
    const Value* enable = entry(g, "enable");
    // Only the exact lower-case text "yes" switches this on; true, 1 or "YES" all read as off.
    // getThermalDictionary writes the same spelling back.
    thermal_enable = enable && enable->is_string() && enable->get_ref<const std::string&>() == "yes";
    thermal_HighDetect = detectFlag(g, "high_detect");
    thermal_LowDetect = detectFlag(g, "low_detect");
    thermal_HighThreshold = int32(g, "high_threshold");
    thermal_LowThreshold = int32(g, "low_threshold");
    thermal_unit = text(g, "unit");
    if (g) thermal_isSetting = true;
  }
  if (selects(type, "DATETIME")) {
    const Value* g = groupOf(config, "DATETIME");
    // Read at full 64-bit width, without the limiting done by int32. A missing entry gives 0, and
    // timeZone_isSetting shows whether the group has been received.
    timeZone_index = long64(g, "TimeZone");
    if (g) timeZone_isSetting = true;
  }
}

// The reply serves as the configuration too: its groups sit beside TYPE at the top level. A reply
// that is no dictionary, or whose TYPE is missing or not a string, changes nothing.
void IPCamSettingData::setParameter(const Value& reply) {
  if (!reply.is_object()) return;
  auto it = reply.find("TYPE");
  if (it == reply.end() || !it->is_string()) return;
  std::string type = it->get<std::string>();
  // Mixed-case group names still match after this: "Thermal_Detect_Config" becomes
  // "THERMAL_DETECT_CONFIG", and selects ignores letter case.
  for (auto& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  setParameterwithType(type, reply);
}

// Sets the received flags without touching the values. SDCard_isSetting and privacy_isSetting are
// not among them and keep their state.
void IPCamSettingData::setAllSettingFlagto(bool on) {
  MD_isSetting = SD_isSetting = EMAIL_isSetting = recorder_isSetting = on;
  repeater_isSetting = LED_isSetting = thermal_isSetting = timeZone_isSetting = on;
}

// ---- request dictionaries ----

Value IPCamSettingData::getMDDictionary() const {
  // The keys are the ones updateMDStatus reads, so a renamed key must change in both places. The
  // support and isSetting flags are local knowledge and are not sent.
  Value d = Value::object();
  d["MotionDetection_Status"] = bit(MD_status);
  d["MotionDetection_Mask"] = sent(MD_mask);
  d["MotionDetection_Sensitivity"] = sent(MD_sensitivity);
  d["MotionDetection_RecordingStatus"] = bit(MD_recordingStatus);
  d["MotionDetection_ScheduleDay"] = sent(MD_scheduleDay);
  d["MotionDetection_ScheduleMode"] = bit(MD_scheduleMode);
  d["MotionDetection_ScheduleTimeStart"] = sent(MD_scheduleTimeStart);
  d["MotionDetection_ScheduleTimeStop"] = sent(MD_scheduleTimeStop);
  d["MotionDetection_Pir"] = bit(MD_pir);
  return d;
}

Value IPCamSettingData::getSDDictionary() const {
  Value d = Value::object();
  // Numbers are sent as decimal text, so a level of 50 goes out as "50".
  d["SoundDetection_DB"] = std::to_string(SD_DB);
  d["SoundDetection_Status"] = bit(SD_status);
  d["SoundDetection_RecordingStatus"] = bit(SD_recordingStatus);
  d["SoundDetection_ScheduleDay"] = sent(SD_scheduleDay);
  d["SoundDetection_ScheduleMode"] = bit(SD_scheduleMode);
  d["SoundDetection_ScheduleTimeStart"] = sent(SD_scheduleTimeStart);
  d["SoundDetection_ScheduleTimeStop"] = sent(SD_scheduleTimeStop);
  return d;
}

// Sends the recorder's own fields only. The motion and sound switches refreshed along with them in
// parsing go out through getMDDictionary and getSDDictionary.
Value IPCamSettingData::getRecorderDictionary() const {
  Value d = Value::object();
  d["Recorder_ScheduleDay"] = sent(recorder_scheduleDay);
  d["Recorder_ScheduleMode"] = bit(recorder_scheduleMode);
  d["Recorder_ScheduleTimeStart"] = sent(recorder_scheduleTimeStart);
  d["Recorder_ScheduleTimeStop"] = sent(recorder_scheduleTimeStop);
  d["byMotion"] = bit(recorder_byMotion);
  d["continuous"] = bit(recorder_continuous);
  d["item01"] = sent(recorder_item01);
  d["item02"] = sent(recorder_item02);
  d["item03"] = sent(recorder_item03);
  d["item04"] = sent(recorder_item04);
  d["item05"] = sent(recorder_item05);
  d["item06"] = sent(recorder_item06);
  d["item07"] = sent(recorder_item07);
  d["itemSize"] = std::to_string(recorder_itemSize);
  d["profileID"] = std::to_string(recorder_profileID);
  d["recordEnable"] = bit(recorder_enable);
  d["recycle"] = bit(recorder_recycle);
  d["schedule"] = bit(recorder_schedule);
  d["toSD"] = bit(recorder_toSD);
  d["bySound"] = bit(recorder_bySound);
  return d;
}

// Carries the mail account and the switches; the item texts and itemSize read in parsing are not
// part of this request.
Value IPCamSettingData::getEMAILDictionary() const {
  Value d = Value::object();
  d["continuous"] = bit(EMAIL_continuous);
  d["enable"] = bit(EMAIL_enable);
  d["receiver1"] = sent(EMAIL_receiver1);
  d["schedule"] = bit(EMAIL_schedule);
  d["sender1"] = sent(EMAIL_sender1);
  d["smtpEnable1"] = bit(EMAIL_smtpEnable1);
  d["smtpEncrypt"] = std::to_string(EMAIL_smtpEncrypt);
  d["smtpPass1"] = sent(EMAIL_smtpPass1);
  d["smtpPort1"] = sent(EMAIL_smtpPort1);
  d["smtpServer1"] = sent(EMAIL_smtpServer1);
  d["smtpUser1"] = sent(EMAIL_smtpUser1);
  return d;
}

Value IPCamSettingData::getRepeaterDictionary() const {
  Value d = Value::object();
  d["Wireless_DisableStatus"] = bit(repeater_wirelessDisableStatus);
  d["Wireless_SSID"] = sent(repeater_wirelessSSID);
  d["Wireless_WEPEncryption"] = std::to_string(repeater_wirelessWEPEncryption);
  d["Wireless_Key1"] = sent(repeater_wirelessKey1);
  d["Wireless_PreSharedKey"] = sent(repeater_wirelessPreSharedKey);
  d["Repeater_Status"] = bit(repeater_status);
  d["Repeater_APSSID"] = sent(repeater_APSSID);
  d["Repeater_APWEPEncryption"] = std::to_string(repeater_APWEPEncryption);
  d["Repeater_APKey1"] = sent(repeater_APKey1);
  // The field name and the key differ by one letter: the field says PreShare, the key PreShared.
  // Parsing uses the same key.
  d["Repeater_APPreSharedKey"] = sent(repeater_APPreShareKey);
  d["Repeater_APExtendName"] = sent(repeater_APExtendName);
  return d;
}

// The LED state is passed through as the text the camera reported, with no conversion to a switch.
Value IPCamSettingData::getLEDDictionary() const {
  Value d = Value::object();
  d["led"] = sent(LED_status);
  return d;
}

// The main switch is written as "yes" or "no", the only spelling parsing accepts for on, while
// thresholds go out as decimal text.
Value IPCamSettingData::getThermalDictionary() const {
  Value d = Value::object();
  d["enable"] = thermal_enable ? "yes" : "no";
  d["high_detect"] = bit(thermal_HighDetect);
  d["low_detect"] = bit(thermal_LowDetect);
  d["high_threshold"] = std::to_string(thermal_HighThreshold);
  d["low_threshold"] = std::to_string(thermal_LowThreshold);
  d["unit"] = sent(thermal_unit);
  return d;
}

// ---- comparison ----

bool IPCamSettingData::isEqualtoObj(const IPCamSettingData& o, std::string_view type) const {
  // Only the fields listed for a group decide the result, and a type without a test here, such as
  // LED or IR, counts as equal. Absent and empty texts differ: a mask that is absent on one side
  // and empty on the other makes the records unequal, although both would be sent as an empty
  // string.
  if (selects(type, "MD") && (MD_mask != o.MD_mask || MD_sensitivity != o.MD_sensitivity || MD_status != o.MD_status ||
                              MD_scheduleMode != o.MD_scheduleMode))
    return false;
  if (selects(type, "SD") && (SD_DB != o.SD_DB || SD_status != o.SD_status ||
                              SD_recordingStatus != o.SD_recordingStatus || SD_scheduleMode != o.SD_scheduleMode))
    return false;
  // The motion page sees a change of its recording switch here: the MD comparison leaves it out.
  if (selects(type, "RECORDER") &&
      (recorder_enable != o.recorder_enable || recorder_scheduleDay != o.recorder_scheduleDay ||
       recorder_scheduleMode != o.recorder_scheduleMode || recorder_scheduleTimeStart != o.recorder_scheduleTimeStart ||
       MD_recordingStatus != o.MD_recordingStatus || recorder_scheduleTimeStop != o.recorder_scheduleTimeStop))
    return false;
  if (selects(type, "EMAIL") && (EMAIL_smtpEnable1 != o.EMAIL_smtpEnable1 || EMAIL_sender1 != o.EMAIL_sender1 ||
                                 EMAIL_smtpServer1 != o.EMAIL_smtpServer1 || EMAIL_smtpPort1 != o.EMAIL_smtpPort1 ||
                                 EMAIL_smtpUser1 != o.EMAIL_smtpUser1 || EMAIL_smtpPass1 != o.EMAIL_smtpPass1))
    return false;
  if (selects(type, "REPEATER") &&
      (repeater_APKey1 != o.repeater_APKey1 || repeater_APPreShareKey != o.repeater_APPreShareKey ||
       repeater_APSSID != o.repeater_APSSID || repeater_APWEPEncryption != o.repeater_APWEPEncryption ||
       repeater_status != o.repeater_status))
    return false;
  if (selects(type, "Thermal_Detect_Config") &&
      (thermal_enable != o.thermal_enable || thermal_HighDetect != o.thermal_HighDetect ||
       thermal_LowDetect != o.thermal_LowDetect || thermal_HighThreshold != o.thermal_HighThreshold ||
       thermal_LowThreshold != o.thermal_LowThreshold || thermal_unit != o.thermal_unit))
    return false;
  if (selects(type, "DATETIME") && timeZone_index != o.timeZone_index) return false;
  return true;
}

// ---- field by field ----

namespace {
// Every field of the record, in declared order: a field added to the record belongs here too.
template <class F>
void forEachField(F&& f) {
  using D = IPCamSettingData;
  // Passes pointers to members, not values, so one call can address the same field in several
  // records. The fields have different types, so f must accept any of them, as a lambda with an
  // auto parameter does. The comma operators keep the calls in the written order.
  f(&D::SDCard_Status), f(&D::SDCard_free), f(&D::SDCard_total), f(&D::SDCard_used), f(&D::SDCard_isSetting);
  f(&D::recorder_scheduleDay), f(&D::recorder_scheduleMode), f(&D::recorder_scheduleTimeStart),
      f(&D::recorder_scheduleTimeStop), f(&D::recorder_byMotion), f(&D::recorder_continuous);
  f(&D::recorder_item01), f(&D::recorder_item02), f(&D::recorder_item03), f(&D::recorder_item04),
      f(&D::recorder_item05), f(&D::recorder_item06), f(&D::recorder_item07);
  f(&D::recorder_itemSize), f(&D::recorder_profileID), f(&D::recorder_enable), f(&D::recorder_recycle),
      f(&D::recorder_schedule), f(&D::recorder_toSD), f(&D::recorder_bySound), f(&D::recorder_supportRecord),
      f(&D::recorder_supportScheduleMode), f(&D::recorder_isSetting);
  f(&D::MD_recordingStatus), f(&D::MD_scheduleDay), f(&D::MD_scheduleMode), f(&D::MD_scheduleTimeStart),
      f(&D::MD_scheduleTimeStop), f(&D::MD_status), f(&D::MD_mask), f(&D::MD_sensitivity), f(&D::MD_pir),
      f(&D::MD_supportRecording), f(&D::MD_supportScheduleMode), f(&D::MD_isSetting);
  f(&D::SD_recordingStatus), f(&D::SD_scheduleDay), f(&D::SD_scheduleMode), f(&D::SD_scheduleTimeStart),
      f(&D::SD_scheduleTimeStop), f(&D::SD_DB), f(&D::SD_status), f(&D::SD_supportRecording),
      f(&D::SD_supportScheduleMode), f(&D::SD_isSetting);
  f(&D::IR_status);
  f(&D::EMAIL_continuous), f(&D::EMAIL_enable), f(&D::EMAIL_item01), f(&D::EMAIL_item02), f(&D::EMAIL_item03),
      f(&D::EMAIL_item04), f(&D::EMAIL_item05), f(&D::EMAIL_item06), f(&D::EMAIL_item07), f(&D::EMAIL_itemSize);
  f(&D::EMAIL_receiver1), f(&D::EMAIL_schedule), f(&D::EMAIL_sender1), f(&D::EMAIL_smtpEnable1),
      f(&D::EMAIL_smtpEncrypt), f(&D::EMAIL_smtpPass1), f(&D::EMAIL_smtpPort1), f(&D::EMAIL_smtpServer1),
      f(&D::EMAIL_smtpUser1), f(&D::EMAIL_isSetting);
  f(&D::repeater_wirelessDisableStatus), f(&D::repeater_wirelessSSID), f(&D::repeater_wirelessWEPEncryption),
      f(&D::repeater_wirelessKey1), f(&D::repeater_wirelessPreSharedKey), f(&D::repeater_status),
      f(&D::repeater_APSSID), f(&D::repeater_APWEPEncryption), f(&D::repeater_APKey1), f(&D::repeater_APPreShareKey),
      f(&D::repeater_APExtendName), f(&D::repeater_isSetting);
  f(&D::LED_status), f(&D::LED_isSetting);
  f(&D::privacy_status), f(&D::privacy_isSetting);
  f(&D::thermal_enable), f(&D::thermal_HighDetect), f(&D::thermal_LowDetect), f(&D::thermal_HighThreshold),
      f(&D::thermal_LowThreshold), f(&D::thermal_unit), f(&D::thermal_isSetting);
  f(&D::timeZone_index), f(&D::timeZone_isSetting);
  // setParameterwithType does not fill this one, but it is listed so that takeFieldsWhereDiffer
  // carries it as well.
  f(&D::isBootUpMusicON);
}
}  // namespace

// Takes a field from the first record only where a and b disagree, and keeps its own value
// elsewhere. If SD_DB is 60 in a, 50 in b and 70 in from, this record gets 70; were a and b both
// 50, it would stay unchanged. The support and isSetting flags are treated like any other field.
void IPCamSettingData::takeFieldsWhereDiffer(const IPCamSettingData& from, const IPCamSettingData& a,
                                             const IPCamSettingData& b) {
  forEachField([&](auto field) {
    // Each field is compared before it is written and is not looked at again, so this record may
    // itself be passed as a, b or from.
    if (a.*field != b.*field) this->*field = from.*field;
  });
}

// ---- single settings ----

void IPCamSettingData::setMDRecordingStatus(bool on) {
  MD_recordingStatus = on;
  // Constant recording and schedule mode exclude each other: turning one on turns the other off,
  // and off brings the schedule back. A camera that never reported the schedule key keeps its
  // schedule field as parsed.
  if (MD_supportScheduleMode) MD_scheduleMode = !on;
}

// Same rule as for motion, decided by the sound group's own support flag, so one detection may
// follow a schedule while the other cannot.
void IPCamSettingData::setSDRecordingStatus(bool on) {
  SD_recordingStatus = on;
  if (SD_supportScheduleMode) SD_scheduleMode = !on;
}

// Continuous recording and schedule mode are always set as opposites here, without asking
// recorder_supportScheduleMode. With on true, getRecorderDictionary sends continuous as "1" and
// Recorder_ScheduleMode as "0". The separate recorder_schedule switch is left as it is.
void IPCamSettingData::setContinueRecord(bool on) {
  recorder_continuous = on;
  recorder_scheduleMode = !on;
}
