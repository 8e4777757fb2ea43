// The camera settings record as data: the reading rules, every request dictionary on a new and a
// filled record, parsing with its fallbacks and received flags, the per-group comparison, the
// single-setting operations and the repeater key rule shared with the hub.
#include <gtest/gtest.h>

#include <functional>

#include "Classes/CameraSettings/IPCamSettingData.h"
#include "Classes/Core/TessaraGlobalHandler.h"

using platform::Value;

namespace {

// Walks the dictionary in its own iteration order and copies the keys out in that order. Two
// dictionaries with the same entries in a different order therefore give different lists, which is
// what the request tests rely on.
std::vector<std::string> keysOf(const Value& d) {
  std::vector<std::string> out;
  for (auto it = d.begin(); it != d.end(); ++it) out.push_back(it.key());
  return out;
}

// A configuration holding every group the record reads, with values that differ from a new record.
Value fullConfig() {
  // Numbers and flags are written mostly as texts, so parsing has to convert them. PRIVACY,
  // BOOTUPMUSIC and connectType are bare values instead of groups. EMAIL holds item01 but no
  // item02, so one item can be seen to read as absent. Each call builds a new dictionary, so a
  // test may erase groups or add a TYPE without touching another test. Changing a value here
  // changes what many tests below expect.
  return Value{
      {"SDCARD", {{"SDCARD_Status", "1"}, {"free", "7822720"}, {"total", "7823744"}, {"used", "1024"}}},
      {"RECORDER",
       {{"Recorder_ScheduleDay", "1111100"},
        {"Recorder_ScheduleMode", "1"},
        {"Recorder_ScheduleTimeStart", "08:00:00"},
        {"Recorder_ScheduleTimeStop", "18:00:00"},
        {"byMotion", "1"},
        {"continuous", "0"},
        {"item01", "a1"},
        {"item02", "a2"},
        {"item03", "a3"},
        {"item04", "a4"},
        {"item05", "a5"},
        {"item06", "a6"},
        {"item07", "a7"},
        {"itemSize", "7"},
        {"profileID", "2"},
        {"recordEnable", "1"},
        {"recycle", "1"},
        {"schedule", "1"},
        {"toSD", "1"},
        {"bySound", "1"}}},
      {"MD",
       {{"MotionDetection_RecordingStatus", "1"},
        {"MotionDetection_ScheduleDay", "0000011"},
        {"MotionDetection_ScheduleMode", "0"},
        {"MotionDetection_ScheduleTimeStart", "01:00:00"},
        {"MotionDetection_ScheduleTimeStop", "02:00:00"},
        {"MotionDetection_Status", "1"},
        {"MotionDetection_Mask", "00F0"},
        {"MotionDetection_Sensitivity", "55"},
        {"MotionDetection_Pir", "1"}}},
      {"SD",
       {{"SoundDetection_RecordingStatus", "1"},
        {"SoundDetection_ScheduleDay", "1000000"},
        {"SoundDetection_ScheduleMode", "1"},
        {"SoundDetection_ScheduleTimeStart", "03:00:00"},
        {"SoundDetection_ScheduleTimeStop", "04:00:00"},
        {"SoundDetection_DB", "65"},
        {"SoundDetection_Status", "1"}}},
      {"IR", {{"IR_Status", "3"}}},
      {"EMAIL",
       {{"continuous", "1"},
        {"enable", "1"},
        {"item01", "e1"},
        {"itemSize", "1"},
        {"receiver1", "me@x.org"},
        {"schedule", "1"},
        {"sender1", "cam@x.org"},
        {"smtpEnable1", "1"},
        {"smtpEncrypt", "1"},
        {"smtpPass1", "secret"},
        {"smtpPort1", "587"},
        {"smtpServer1", "smtp.x.org"},
        {"smtpUser1", "user"}}},
      {"REPEATER",
       {{"Wireless_DisableStatus", "1"},
        {"Wireless_SSID", "home"},
        {"Wireless_WEPEncryption", "4"},
        {"Wireless_Key1", "wk"},
        {"Wireless_PreSharedKey", "homekey1"},
        {"Repeater_Status", "1"},
        {"Repeater_APSSID", "upstairs"},
        {"Repeater_APWEPEncryption", "2"},
        {"Repeater_APKey1", "abcde"},
        {"Repeater_APPreSharedKey", "psk-12345"},
        {"Repeater_APExtendName", "ext"}}},
      {"LED", {{"led", "on"}}},
      {"PRIVACY", true},
      {"Thermal_Detect_Config",
       {{"enable", "yes"},
        {"high_detect", "1"},
        {"low_detect", "1"},
        {"high_threshold", "30"},
        {"low_threshold", "5"},
        {"unit", "C"}}},
      {"DATETIME", {{"TimeZone", "21"}}},
      {"BOOTUPMUSIC", "no"},
      {"connectType", 3},
  };
}

// Starts from a new record and parses the whole configuration once, so the values are filled and
// the received flags are up. Tests that need a flag down must lower it by hand afterwards.
IPCamSettingData filled() {
  IPCamSettingData d;
  d.parseAllData(fullConfig());
  return d;
}

}  // namespace

// Both rules are checked through one real field each, MD_status for flags and SD_DB for numbers,
// because the test reaches the conversion through parseAllData.
TEST(IPCamSettingData, FlagAndIntReadingRules) {
  struct FlagCase {
    Value v;
    bool yes;
  };
  // For a text, leading blanks, a sign and zeros are passed over and the next character decides: "
  // 007" reaches 7 and is yes, "00" reaches the end and is no, "0x1" reaches x and is no. The
  // letters T and y also mean yes, while "no" and an empty text do not. Real numbers and booleans
  // go by their value, and null is no.
  const std::vector<FlagCase> flags = {{" 007", true}, {"-1", true}, {"00", false}, {"0x1", false},
                                       {"T", true},    {"y", true},  {"no", false}, {"", false},
                                       {1, true},      {0, false},   {true, true},  {nullptr, false}};
  for (const auto& c : flags) {
    SCOPED_TRACE(c.v.dump());
    IPCamSettingData d;
    d.parseAllData(Value{{"MD", {{"MotionDetection_Status", c.v}}}});
    EXPECT_EQ(d.MD_status, c.yes);
  }
  IPCamSettingData absent;
  // The flag is raised first because a new record already holds no. Only from yes can the test see
  // that a group without the key clears the field instead of leaving the old value.
  absent.MD_status = true;
  absent.parseAllData(Value{{"MD", Value::object()}});
  EXPECT_FALSE(absent.MD_status);

  struct IntCase {
    Value v;
    int32_t n;
  };
  // A text is read up to the first character that can't belong to the number: " -7dB" gives -7,
  // and "abc" gives 0 because no digit comes first. Values beyond 32 bits stop at the limit and
  // don't wrap, so 99999999999 becomes 2147483647, and the real number 5000000000 is held in the
  // same way. Null and an array give 0.
  const std::vector<IntCase> ints = {{"42", 42},
                                     {" -7dB", -7},
                                     {"abc", 0},
                                     {"", 0},
                                     {"99999999999", INT32_MAX},
                                     {"-99999999999", INT32_MIN},
                                     {12, 12},
                                     {5000000000LL, INT32_MAX},
                                     {nullptr, 0},
                                     {Value::array({1}), 0}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.v.dump());
    IPCamSettingData d;
    d.parseAllData(Value{{"SD", {{"SoundDetection_DB", c.v}}}});
    EXPECT_EQ(d.SD_DB, c.n);
  }
  // The time zone is a long: no 32-bit cut.
  IPCamSettingData tz;
  // 5000000000 lies above the 32-bit limit of 2147483647, so the same text would be cut to that
  // limit if this field went through the rule used for SD_DB.
  tz.parseAllData(Value{{"DATETIME", {{"TimeZone", "5000000000"}}}});
  EXPECT_EQ(tz.timeZone_index, 5000000000LL);
}

TEST(IPCamSettingData, NewRecordDefaults) {
  // A new record is not uniform: some texts start as empty and others start as absent. The
  // difference matters because the comparison treats an absent text and an empty one as unequal.
  const IPCamSettingData d;
  EXPECT_EQ(d.MD_mask, "");
  EXPECT_EQ(d.MD_sensitivity, "");
  EXPECT_EQ(d.MD_scheduleDay, "");
  EXPECT_EQ(d.MD_scheduleTimeStart, "");
  EXPECT_EQ(d.MD_scheduleTimeStop, "");
  EXPECT_EQ(d.recorder_scheduleDay, "");
  EXPECT_EQ(d.SD_scheduleDay, "");
  EXPECT_EQ(d.repeater_wirelessSSID, "");
  EXPECT_EQ(d.repeater_APSSID, "");
  EXPECT_TRUE(d.isBootUpMusicON);
  // On an optional text EXPECT_FALSE asks whether it holds no value at all. An empty text would
  // count as a value and fail here, so these checks are stricter than comparing with "". The
  // recorder's day starts empty while its start time starts absent.
  EXPECT_FALSE(d.recorder_scheduleTimeStart);
  EXPECT_FALSE(d.EMAIL_smtpPass1);
  EXPECT_FALSE(d.privacy_status);
  EXPECT_FALSE(d.MD_isSetting);
  EXPECT_EQ(d.SD_DB, 0);
}

// Pins what is sent before anything was received. Absent texts go out as "", for example
// smtpPass1, and numbers and flags go out as the text "0". The thermal enable is the exception
// among the flags, with "no". No key is dropped for lack of a value.
TEST(IPCamSettingData, RequestDictionariesOnANewRecord) {
  const IPCamSettingData d;
  // One row for each request: the name appears in a failure message, dict is what the record
  // built, and expected is the complete dictionary in sending order.
  struct Case {
    const char* name;
    Value dict;
    Value expected;
  };
  // The order of the entries in each expected dictionary is part of the check, so a new key must
  // be put at the place where the record sends it, not simply at the end.
  const std::vector<Case> cases = {
      {"MD", d.getMDDictionary(),
       Value{{"MotionDetection_Status", "0"},
             {"MotionDetection_Mask", ""},
             {"MotionDetection_Sensitivity", ""},
             {"MotionDetection_RecordingStatus", "0"},
             {"MotionDetection_ScheduleDay", ""},
             {"MotionDetection_ScheduleMode", "0"},
             {"MotionDetection_ScheduleTimeStart", ""},
             {"MotionDetection_ScheduleTimeStop", ""},
             {"MotionDetection_Pir", "0"}}},
      {"SD", d.getSDDictionary(),
       Value{{"SoundDetection_DB", "0"},
             {"SoundDetection_Status", "0"},
             {"SoundDetection_RecordingStatus", "0"},
             {"SoundDetection_ScheduleDay", ""},
             {"SoundDetection_ScheduleMode", "0"},
             {"SoundDetection_ScheduleTimeStart", ""},
             {"SoundDetection_ScheduleTimeStop", ""}}},
      {"RECORDER", d.getRecorderDictionary(),
       Value{{"Recorder_ScheduleDay", ""},
             {"Recorder_ScheduleMode", "0"},
             {"Recorder_ScheduleTimeStart", ""},
             {"Recorder_ScheduleTimeStop", ""},
             {"byMotion", "0"},
             {"continuous", "0"},
             {"item01", ""},
             {"item02", ""},
             {"item03", ""},
             {"item04", ""},
             {"item05", ""},
             {"item06", ""},
             {"item07", ""},
             {"itemSize", "0"},
             {"profileID", "0"},
             {"recordEnable", "0"},
             {"recycle", "0"},
             {"schedule", "0"},
             {"toSD", "0"},
             {"bySound", "0"}}},
      {"EMAIL", d.getEMAILDictionary(),
       Value{{"continuous", "0"},
             {"enable", "0"},
             {"receiver1", ""},
             {"schedule", "0"},
             {"sender1", ""},
             {"smtpEnable1", "0"},
             {"smtpEncrypt", "0"},
             {"smtpPass1", ""},
             {"smtpPort1", ""},
             {"smtpServer1", ""},
             {"smtpUser1", ""}}},
      {"REPEATER", d.getRepeaterDictionary(),
       Value{{"Wireless_DisableStatus", "0"},
             {"Wireless_SSID", ""},
             {"Wireless_WEPEncryption", "0"},
             {"Wireless_Key1", ""},
             {"Wireless_PreSharedKey", ""},
             {"Repeater_Status", "0"},
             {"Repeater_APSSID", ""},
             {"Repeater_APWEPEncryption", "0"},
             {"Repeater_APKey1", ""},
             {"Repeater_APPreSharedKey", ""},
             {"Repeater_APExtendName", ""}}},
      {"LED", d.getLEDDictionary(), Value{{"led", ""}}},
      {"Thermal", d.getThermalDictionary(),
       Value{{"enable", "no"},
             {"high_detect", "0"},
             {"low_detect", "0"},
             {"high_threshold", "0"},
             {"low_threshold", "0"},
             {"unit", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Equality of ordered dictionaries includes the key order; the key list says which differs.
    EXPECT_EQ(keysOf(c.dict), keysOf(c.expected));
    // Compares the values as well; the key lists above would be equal even if a value were wrong.
    EXPECT_EQ(c.dict, c.expected);
  }
}

TEST(IPCamSettingData, RequestDictionariesOnAFilledRecordCarryTheGroupsAsRead) {
  const IPCamSettingData d = filled();
  const Value cfg = fullConfig();
  // Every group sent back as read (the e-mail items and size are read but not sent).
  Value md = cfg["MD"];
  // Written out in full because the record sends these keys in another order than fullConfig()
  // lists them. The fixture starts with the recording status, the request with
  // MotionDetection_Status, and equality counts the order.
  EXPECT_EQ(d.getMDDictionary(), (Value{{"MotionDetection_Status", "1"},
                                        {"MotionDetection_Mask", "00F0"},
                                        {"MotionDetection_Sensitivity", "55"},
                                        {"MotionDetection_RecordingStatus", "1"},
                                        {"MotionDetection_ScheduleDay", "0000011"},
                                        {"MotionDetection_ScheduleMode", "0"},
                                        {"MotionDetection_ScheduleTimeStart", "01:00:00"},
                                        {"MotionDetection_ScheduleTimeStop", "02:00:00"},
                                        {"MotionDetection_Pir", "1"}}));
  // Looks up each sent key in the group it was read from, so the order doesn't matter here. The
  // walk covers the keys that are sent; which keys belong in a request is fixed by the test on a
  // new record.
  for (const auto& [dict, group] : std::vector<std::pair<Value, const char*>>{{d.getSDDictionary(), "SD"},
                                                                              {d.getRecorderDictionary(), "RECORDER"},
                                                                              {d.getRepeaterDictionary(), "REPEATER"},
                                                                              {d.getLEDDictionary(), "LED"}}) {
    SCOPED_TRACE(group);
    for (auto it = dict.begin(); it != dict.end(); ++it) EXPECT_EQ(*it, cfg[group][it.key()]) << it.key();
  }
  // EMAIL_smtpEncrypt is a number in the record, yet it has to go back as the text "1" that was
  // received. item01 was read as "e1", so its absence from the request is not just a missing
  // value.
  const Value mail = d.getEMAILDictionary();
  EXPECT_EQ(mail["smtpPass1"], "secret");
  EXPECT_EQ(mail["smtpEncrypt"], "1");
  EXPECT_FALSE(mail.contains("item01"));
  EXPECT_EQ(d.getThermalDictionary(), (Value{{"enable", "yes"},
                                             {"high_detect", "1"},
                                             {"low_detect", "1"},
                                             {"high_threshold", "30"},
                                             {"low_threshold", "5"},
                                             {"unit", "C"}}));
  // Works on a copy, since the filled record is const. The two edits show the other side of the
  // conversion: a flag that is no is sent as "no", and a negative threshold keeps its sign, so -40
  // goes out as "-40".
  IPCamSettingData off = d;
  off.thermal_enable = false;
  off.thermal_HighThreshold = -40;
  EXPECT_EQ(off.getThermalDictionary()["enable"], "no");
  EXPECT_EQ(off.getThermalDictionary()["high_threshold"], "-40");
}

TEST(IPCamSettingData, ParsingEveryGroupAndItsReceivedFlags) {
  const IPCamSettingData d = filled();
  // The card's status is converted to a number, while its sizes and the IR status stay the texts
  // that were received. Code that calculates with them has to convert them itself.
  EXPECT_EQ(d.SDCard_Status, 1);
  EXPECT_EQ(d.SDCard_free, "7822720");
  EXPECT_EQ(d.recorder_scheduleTimeStart, "08:00:00");
  // fullConfig() has no key of its own for the support flags, so parsing works them out from what
  // the groups contain. With an empty configuration, or a recorder group that holds nothing but
  // recycle, recorder_supportRecord comes out as no.
  EXPECT_TRUE(d.recorder_supportRecord);
  EXPECT_TRUE(d.recorder_supportScheduleMode);
  EXPECT_TRUE(d.MD_supportRecording);
  EXPECT_TRUE(d.MD_supportScheduleMode);
  EXPECT_EQ(d.IR_status, "3");
  EXPECT_EQ(d.EMAIL_item01, "e1");
  EXPECT_EQ(d.EMAIL_item02, std::nullopt);
  EXPECT_EQ(d.repeater_APPreShareKey, "psk-12345");
  EXPECT_EQ(d.LED_status, "on");
  EXPECT_TRUE(d.getLEDStatus());
  EXPECT_EQ(d.privacy_status, true);
  EXPECT_EQ(d.timeZone_index, 21);
  EXPECT_TRUE(d.isBootUpMusicON) << "the chime is not read from the configuration";
  // These ten flags say that a group has arrived. They are separate from the values, as the second
  // half of this test shows by removing the groups.
  for (bool f : {d.SDCard_isSetting, d.recorder_isSetting, d.MD_isSetting, d.SD_isSetting, d.EMAIL_isSetting,
                 d.repeater_isSetting, d.LED_isSetting, d.privacy_isSetting, d.thermal_isSetting, d.timeZone_isSetting})
    EXPECT_TRUE(f);

  // Received flags never turn back through parsing, even when every group has gone.
  IPCamSettingData again = d;
  // An empty dictionary stands for a configuration in which every group is missing. Parsing it on
  // a filled copy shows both effects together: values are cleared and flags stay up. A raised flag
  // therefore doesn't prove that the last configuration held the group.
  again.parseAllData(Value::object());
  for (bool f : {again.SDCard_isSetting, again.recorder_isSetting, again.MD_isSetting, again.SD_isSetting,
                 again.EMAIL_isSetting, again.repeater_isSetting, again.LED_isSetting, again.privacy_isSetting,
                 again.thermal_isSetting, again.timeZone_isSetting})
    EXPECT_TRUE(f);
  // ... while the values of the absent groups are cleared (texts absent, flags no, numbers 0).
  EXPECT_FALSE(again.EMAIL_smtpPass1);
  EXPECT_FALSE(again.EMAIL_enable);
  // The mask is now absent, whereas a new record starts with "". A record cleared by parsing is
  // thus not in the same state as a new one.
  EXPECT_FALSE(again.MD_mask);
  EXPECT_EQ(again.SD_DB, 0);
  EXPECT_FALSE(again.privacy_status);
  EXPECT_FALSE(again.LED_status);
  // The recorder's own fallbacks.
  EXPECT_EQ(again.recorder_scheduleDay, "");
  // A missing start or stop time becomes midnight as text, not an absent value as in a new record.
  // The day falls back to an empty text instead.
  EXPECT_EQ(again.recorder_scheduleTimeStart, "00:00:00");
  EXPECT_EQ(again.recorder_scheduleTimeStop, "00:00:00");
  EXPECT_FALSE(again.recorder_supportRecord);

  // Only setAllSettingFlagto turns them: not the SD card's nor the privacy flag.
  again.setAllSettingFlagto(false);
  // The eight flags are joined with "or", so the check passes only when all of them are down.
  EXPECT_FALSE(again.MD_isSetting || again.SD_isSetting || again.EMAIL_isSetting || again.recorder_isSetting ||
               again.repeater_isSetting || again.LED_isSetting || again.thermal_isSetting || again.timeZone_isSetting);
  // Both were raised by the first parse and survive the empty configuration and
  // setAllSettingFlagto(false). A caller that lowers the flags to wait for new data can't use
  // these two for that.
  EXPECT_TRUE(again.SDCard_isSetting);
  EXPECT_TRUE(again.privacy_isSetting);
}

TEST(IPCamSettingData, AllTypeWithoutEmailClearsItAndKeepsItsFlag) {
  // Runs with the flag down and with it up, because one run alone could not tell "left as it was"
  // from "set to a fixed value". filled() raises the flag, so the first run has to lower it by
  // hand.
  for (bool receivedBefore : {false, true}) {
    IPCamSettingData d = filled();
    d.EMAIL_isSetting = receivedBefore;
    Value cfg = fullConfig();
    cfg.erase("EMAIL");
    // The type is given by the caller here, so the configuration needs no TYPE entry. The e-mail
    // fields were filled beforehand, which makes the checks below prove a clearing: smtpEncrypt,
    // for example, goes from 1 to 0.
    d.setParameterwithType("ALLTYPE", cfg);
    EXPECT_FALSE(d.EMAIL_smtpServer1);
    EXPECT_FALSE(d.EMAIL_item01);
    EXPECT_FALSE(d.EMAIL_enable);
    EXPECT_FALSE(d.EMAIL_smtpEnable1);
    EXPECT_EQ(d.EMAIL_smtpEncrypt, 0);
    EXPECT_EQ(d.EMAIL_isSetting, receivedBefore);
    EXPECT_EQ(d.MD_mask, "00F0") << "the other groups are read as usual";
  }
}

TEST(IPCamSettingData, RecorderRefreshesMotionAndSoundWithoutTheirFlags) {
  IPCamSettingData d;
  // Starts from a new record, where the MD and SD flags are down. Asking for RECORDER alone fills
  // the mask and the sound level from the same configuration but leaves both flags down, so a
  // lowered MD_isSetting doesn't mean that the MD fields are still at their defaults.
  d.setParameterwithType("RECORDER", fullConfig());
  EXPECT_TRUE(d.recorder_isSetting);
  EXPECT_EQ(d.MD_mask, "00F0");
  EXPECT_EQ(d.SD_DB, 65);
  EXPECT_FALSE(d.MD_isSetting);
  EXPECT_FALSE(d.SD_isSetting);
  EXPECT_FALSE(d.EMAIL_smtpPass1) << "other groups are not selected";

  // Without MD and SD groups the recorder clears them, flags untouched.
  Value cfg = fullConfig();
  cfg.erase("MD");
  cfg.erase("SD");
  // Starts from a filled record this time, so that both the clearing of the values and the
  // untouched raised flags can be seen. A RECORDER configuration that omits MD and SD thus loses
  // the motion and sound settings held before.
  IPCamSettingData e = filled();
  e.setParameterwithType("RECORDER", cfg);
  EXPECT_FALSE(e.MD_mask);
  EXPECT_FALSE(e.MD_status);
  EXPECT_EQ(e.SD_DB, 0);
  EXPECT_TRUE(e.MD_isSetting);
  EXPECT_TRUE(e.SD_isSetting);

  // A recorder group without its schedule times and day.
  IPCamSettingData f;
  // Here the group exists but lacks most keys. The fallbacks are the same as for a missing group,
  // and the one key that is present is still read.
  f.setParameterwithType("RECORDER", Value{{"RECORDER", {{"recycle", "1"}}}});
  EXPECT_EQ(f.recorder_scheduleTimeStart, "00:00:00");
  EXPECT_EQ(f.recorder_scheduleTimeStop, "00:00:00");
  EXPECT_EQ(f.recorder_scheduleDay, "");
  EXPECT_TRUE(f.recorder_recycle);
  EXPECT_FALSE(f.recorder_supportRecord);
}

TEST(IPCamSettingData, RepliesSelectTheirGroupByType) {
  // type is the text put into the reply, and parsed tells whether the matching group reached the
  // record, by a value that a new record doesn't have and, where the row checks one, by the
  // received flag.
  struct Case {
    const char* type;
    std::function<bool(const IPCamSettingData&)> parsed;
  };
  // The types are given in mixed case on purpose: "email", "sd" and "Repeater" must select EMAIL,
  // SD and REPEATER. SD is the sound detection group and SDCARD the memory card, so the two names
  // must not be confused. The IR row checks a value and no flag.
  const std::vector<Case> cases = {
      {"email", [](const IPCamSettingData& d) { return d.EMAIL_smtpServer1 == "smtp.x.org" && d.EMAIL_isSetting; }},
      {"MD", [](const IPCamSettingData& d) { return d.MD_mask == "00F0" && d.MD_isSetting; }},
      {"sd", [](const IPCamSettingData& d) { return d.SD_DB == 65 && d.SD_isSetting; }},
      {"Repeater", [](const IPCamSettingData& d) { return d.repeater_APKey1 == "abcde" && d.repeater_isSetting; }},
      // The camera names the thermal group in mixed case; the reply's upper-cased type still selects it.
      {"Thermal_Detect_Config",
       [](const IPCamSettingData& d) { return d.thermal_enable && d.thermal_unit == "C" && d.thermal_isSetting; }},
      {"DATETIME", [](const IPCamSettingData& d) { return d.timeZone_index == 21 && d.timeZone_isSetting; }},
      {"PRIVACY", [](const IPCamSettingData& d) { return d.privacy_status == true && d.privacy_isSetting; }},
      {"LED", [](const IPCamSettingData& d) { return d.LED_status == "on" && d.LED_isSetting; }},
      {"IR", [](const IPCamSettingData& d) { return d.IR_status == "3"; }},
      {"SDCARD", [](const IPCamSettingData& d) { return d.SDCard_used == "1024" && d.SDCard_isSetting; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Each reply carries the full configuration plus the type, so every other group is there to be
    // read by mistake. A reply with just the named group could not show that the selection works.
    Value reply = fullConfig();
    reply["TYPE"] = c.type;
    IPCamSettingData d;
    // setParameter takes the type from the reply's own TYPE entry, unlike setParameterwithType,
    // which is told it by the caller.
    d.setParameter(reply);
    EXPECT_TRUE(c.parsed(d));
    // Only that group: a new record's e-mail server stays absent unless e-mail was named.
    if (std::string(c.type) != "email") {
      EXPECT_FALSE(d.EMAIL_smtpServer1);
    }
  }
  // A reply that names nothing, or the chime, selects nothing.
  for (const Value& type : {Value("BOOTUPMUSIC"), Value(7), Value(nullptr)}) {
    Value reply = fullConfig();
    reply["TYPE"] = type;
    IPCamSettingData d;
    // A new record has the chime on, so it is switched off first. If the reply put the field back
    // to its default, the last check would fail.
    d.isBootUpMusicON = false;
    d.setParameter(reply);
    EXPECT_FALSE(d.MD_isSetting);
    EXPECT_FALSE(d.isBootUpMusicON);
  }
}

TEST(IPCamSettingData, ThermalEnableIsOnlyTheExactYes) {
  // This field doesn't follow the general flag rule: "1" and true mean yes there and no here. Case
  // and a trailing blank count too. The request writes exactly "yes" or "no", so a value sent by
  // the record reads back the same.
  for (const auto& [v, yes] : std::vector<std::pair<Value, bool>>{
           {"yes", true}, {"YES", false}, {"1", false}, {"Yes", false}, {true, false}, {"yes ", false}}) {
    SCOPED_TRACE(v.dump());
    IPCamSettingData d;
    d.parseAllData(Value{{"Thermal_Detect_Config", {{"enable", v}}}});
    EXPECT_EQ(d.thermal_enable, yes);
  }
}

TEST(IPCamSettingData, TemperatureDetectionReadsTheCamerasOnOff) {
  // "on" in either case is accepted beside the "1" and "0" of the general rule. The whole word has
  // to match: "only" begins with "on" and is still no. Null is no as well.
  for (const auto& [v, yes] : std::vector<std::pair<Value, bool>>{
           {"on", true}, {"ON", true}, {"off", false}, {"1", true}, {"0", false}, {"only", false}, {nullptr, false}}) {
    SCOPED_TRACE(v.dump());
    IPCamSettingData d;
    d.parseAllData(Value{{"Thermal_Detect_Config", {{"high_detect", v}, {"low_detect", v}}}});
    EXPECT_EQ(d.thermal_HighDetect, yes);
    EXPECT_EQ(d.thermal_LowDetect, yes);
    // Sent back in the form the hub checks.
    EXPECT_EQ(d.getThermalDictionary()["high_detect"], yes ? "1" : "0");
  }
}

TEST(IPCamSettingData, OddValuesReadAsAbsentOrTheirText) {
  IPCamSettingData d;
  // A number where a text is expected is kept as its text, so 15 becomes "15", while a dictionary
  // in that place reads as absent. A group of the wrong kind, here a text for EMAIL and an array
  // for PRIVACY, counts as not received and leaves its flag down.
  d.parseAllData(Value{{"MD", {{"MotionDetection_Mask", 15}, {"MotionDetection_Sensitivity", Value::object()}}},
                       {"EMAIL", "not a group"},
                       {"PRIVACY", Value::array()}});
  EXPECT_EQ(d.MD_mask, "15");
  EXPECT_FALSE(d.MD_sensitivity);
  EXPECT_FALSE(d.EMAIL_isSetting);
  EXPECT_FALSE(d.privacy_isSetting);
  // A configuration that isn't a dictionary acts like an empty one: the mask read as "15" just
  // before is cleared, and no error is raised.
  d.parseAllData(Value("no dictionary"));
  EXPECT_FALSE(d.MD_mask);
}

// The fields of each group the comparison looks at, and some it does not.
TEST(IPCamSettingData, ComparisonPerGroup) {
  using Edit = std::function<void(IPCamSettingData&)>;
  // Each row changes one field of a filled record and lists the types under which that change must
  // be noticed. Under every other type the records must still count as equal.
  struct Case {
    const char* name;
    Edit edit;
    std::vector<std::string> differIn;  // types other than ALLTYPE that see it
  };
  // Each edit has to produce a value other than the one in fullConfig(), such as sensitivity 55 to
  // 90 or high threshold 30 to 31, or the row would test nothing. Note the uneven grouping: the
  // motion recording status is compared under RECORDER and not under MD, while the sound recording
  // status is compared under SD.
  const std::vector<Case> cases = {
      {"MD_mask", [](auto& d) { d.MD_mask = "FFFF"; }, {"MD"}},
      {"MD_sensitivity", [](auto& d) { d.MD_sensitivity = "90"; }, {"MD"}},
      {"MD_status", [](auto& d) { d.MD_status = !d.MD_status; }, {"MD"}},
      {"MD_scheduleMode", [](auto& d) { d.MD_scheduleMode = !d.MD_scheduleMode; }, {"MD"}},
      {"MD_recordingStatus under the recorder",
       [](auto& d) { d.MD_recordingStatus = !d.MD_recordingStatus; },
       {"RECORDER"}},
      {"SD_DB", [](auto& d) { d.SD_DB = 10; }, {"SD"}},
      {"SD_status", [](auto& d) { d.SD_status = !d.SD_status; }, {"SD"}},
      {"SD_recordingStatus", [](auto& d) { d.SD_recordingStatus = !d.SD_recordingStatus; }, {"SD"}},
      {"SD_scheduleMode", [](auto& d) { d.SD_scheduleMode = !d.SD_scheduleMode; }, {"SD"}},
      {"recorder_enable", [](auto& d) { d.recorder_enable = !d.recorder_enable; }, {"RECORDER"}},
      {"recorder_scheduleDay", [](auto& d) { d.recorder_scheduleDay = "0000000"; }, {"RECORDER"}},
      {"recorder_scheduleMode", [](auto& d) { d.recorder_scheduleMode = !d.recorder_scheduleMode; }, {"RECORDER"}},
      {"recorder_scheduleTimeStart", [](auto& d) { d.recorder_scheduleTimeStart = "09:00:00"; }, {"RECORDER"}},
      {"recorder_scheduleTimeStop", [](auto& d) { d.recorder_scheduleTimeStop = "19:00:00"; }, {"RECORDER"}},
      {"EMAIL_smtpEnable1", [](auto& d) { d.EMAIL_smtpEnable1 = !d.EMAIL_smtpEnable1; }, {"EMAIL"}},
      {"EMAIL_sender1", [](auto& d) { d.EMAIL_sender1 = "x@y"; }, {"EMAIL"}},
      {"EMAIL_smtpServer1", [](auto& d) { d.EMAIL_smtpServer1 = "other"; }, {"EMAIL"}},
      {"EMAIL_smtpPort1", [](auto& d) { d.EMAIL_smtpPort1 = "25"; }, {"EMAIL"}},
      {"EMAIL_smtpUser1", [](auto& d) { d.EMAIL_smtpUser1 = "u2"; }, {"EMAIL"}},
      {"EMAIL_smtpPass1 absent against a text", [](auto& d) { d.EMAIL_smtpPass1.reset(); }, {"EMAIL"}},
      {"repeater_APKey1", [](auto& d) { d.repeater_APKey1 = "zzzzz"; }, {"REPEATER"}},
      {"repeater_APPreShareKey", [](auto& d) { d.repeater_APPreShareKey = "another-psk"; }, {"REPEATER"}},
      {"repeater_APSSID", [](auto& d) { d.repeater_APSSID = "down"; }, {"REPEATER"}},
      {"repeater_APWEPEncryption", [](auto& d) { d.repeater_APWEPEncryption = 4; }, {"REPEATER"}},
      {"repeater_status", [](auto& d) { d.repeater_status = !d.repeater_status; }, {"REPEATER"}},
      {"thermal_enable", [](auto& d) { d.thermal_enable = !d.thermal_enable; }, {"Thermal_Detect_Config"}},
      {"thermal_HighDetect", [](auto& d) { d.thermal_HighDetect = !d.thermal_HighDetect; }, {"Thermal_Detect_Config"}},
      {"thermal_LowDetect", [](auto& d) { d.thermal_LowDetect = !d.thermal_LowDetect; }, {"Thermal_Detect_Config"}},
      {"thermal_HighThreshold", [](auto& d) { d.thermal_HighThreshold = 31; }, {"Thermal_Detect_Config"}},
      {"thermal_LowThreshold", [](auto& d) { d.thermal_LowThreshold = 6; }, {"Thermal_Detect_Config"}},
      {"thermal_unit", [](auto& d) { d.thermal_unit = "F"; }, {"Thermal_Detect_Config"}},
      {"timeZone_index", [](auto& d) { d.timeZone_index = 3; }, {"DATETIME"}},
      // Fields nobody compares.
      {"LED_status", [](auto& d) { d.LED_status = "off"; }, {}},
      {"MD_pir", [](auto& d) { d.MD_pir = !d.MD_pir; }, {}},
      {"privacy_status", [](auto& d) { d.privacy_status = false; }, {}},
      {"EMAIL_receiver1", [](auto& d) { d.EMAIL_receiver1 = "o@x"; }, {}},
      {"recorder_recycle", [](auto& d) { d.recorder_recycle = !d.recorder_recycle; }, {}},
      {"SDCard_free", [](auto& d) { d.SDCard_free = "0"; }, {}},
      {"IR_status", [](auto& d) { d.IR_status = "0"; }, {}},
  };
  // The first seven types each have fields that are compared. The last five, from LED to
  // BOOTUPMUSIC, appear in no row's list, so asking with them must answer "equal" whatever was
  // edited: LED_status set to "off" is not noticed even under LED. A caller can't use this
  // comparison to find such a change.
  const std::vector<std::string> types = {"MD",       "SD",  "RECORDER", "EMAIL", "REPEATER", "Thermal_Detect_Config",
                                          "DATETIME", "LED", "SDCARD",   "IR",    "PRIVACY",  "BOOTUPMUSIC"};
  const IPCamSettingData received = filled();
  // Without a type the comparison covers all groups, and an untouched copy must pass before the
  // edits below mean anything.
  EXPECT_TRUE(received.isEqualtoObj(received.copyWithZone()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each row keeps the edits from adding up.
    IPCamSettingData edited = received;
    c.edit(edited);
    for (const auto& t : types) {
      const bool differs = std::find(c.differIn.begin(), c.differIn.end(), t) != c.differIn.end();
      EXPECT_EQ(edited.isEqualtoObj(received, t), !differs) << t;
      // Asked from both sides, because a comparison that starts from one record's values could
      // overlook a text that is absent in just one of them.
      EXPECT_EQ(received.isEqualtoObj(edited, t), !differs) << t << " (asked the other way)";
    }
    // With no type given, one differing group is enough for unequal. Edits with an empty list,
    // such as EMAIL_receiver1, leave the records equal here too.
    EXPECT_EQ(edited.isEqualtoObj(received), c.differIn.empty());
  }
}

TEST(IPCamSettingData, AbsentTextsEqualOnlyAbsentTexts) {
  // A camera that never reports the SMTP password: both records lack it and agree.
  IPCamSettingData a, b;
  Value cfg = fullConfig();
  // The key is removed before both parses, so the two records are absent in the same field and
  // alike in all others.
  cfg["EMAIL"].erase("smtpPass1");
  a.parseAllData(cfg);
  b.parseAllData(cfg);
  EXPECT_FALSE(a.EMAIL_smtpPass1);
  EXPECT_TRUE(a.isEqualtoObj(b, "EMAIL"));
  // The user types nothing into the field: "" is a change from absent.
  b.EMAIL_smtpPass1 = "";
  // The request dictionary can't show this difference, since it sends an absent text as "" too.
  // The comparison has to look at the optional values themselves and not at what would be sent.
  EXPECT_FALSE(a.isEqualtoObj(b, "EMAIL"));
  EXPECT_FALSE(b.isEqualtoObj(a, "EMAIL"));
  // Two new records agree in every group.
  EXPECT_TRUE(IPCamSettingData().isEqualtoObj(IPCamSettingData()));
}

TEST(IPCamSettingData, CopiesAreIndependent) {
  IPCamSettingData a = filled();
  IPCamSettingData b = a.copyWithZone();
  // Changes the text in place through the optional, which would show in the first record if the
  // two shared their storage. The mask must hold a value for this, and filled() provides one. The
  // password below is replaced by assignment instead, so both ways of editing are covered.
  b.MD_mask->assign("0000");
  b.EMAIL_smtpPass1 = "changed";
  EXPECT_EQ(a.MD_mask, "00F0");
  EXPECT_EQ(a.EMAIL_smtpPass1, "secret");
}

TEST(IPCamSettingData, SingleSettings) {
  IPCamSettingData d;
  // Set to yes by hand, because turning recording on would switch it to no on a camera with
  // schedule mode. Only from yes can the test see that the field was left alone.
  d.MD_scheduleMode = true;
  d.setMDRecordingStatus(true);
  EXPECT_TRUE(d.MD_recordingStatus);
  EXPECT_TRUE(d.MD_scheduleMode) << "no schedule mode on this camera: left alone";
  d.MD_supportScheduleMode = true;
  // With schedule mode supported, the two fields move in opposite directions: recording on sets
  // schedule mode to no, and recording off sets it to yes. Code that writes MD_recordingStatus
  // directly skips this coupling.
  d.setMDRecordingStatus(true);
  EXPECT_FALSE(d.MD_scheduleMode);
  d.setMDRecordingStatus(false);
  EXPECT_TRUE(d.MD_scheduleMode);
  EXPECT_FALSE(d.getMDRecordingStatus());
  // The getter is asked with motion detection itself switched on as well as recording; the earlier
  // answer of no came with both off.
  d.MD_status = true;
  d.setMDRecordingStatus(true);
  EXPECT_TRUE(d.getMDRecordingStatus());

  // Sound detection repeats the motion pattern with its own support flag, so raising
  // MD_supportScheduleMode above has no effect on this first call.
  d.SD_scheduleMode = true;
  d.setSDRecordingStatus(true);
  EXPECT_TRUE(d.SD_scheduleMode);
  d.SD_supportScheduleMode = true;
  d.setSDRecordingStatus(true);
  EXPECT_FALSE(d.SD_scheduleMode);
  d.SD_status = true;
  EXPECT_TRUE(d.getSDRecordingStatus());

  // Continuous recording and the recorder's schedule mode exclude each other in the same way, but
  // the test raises no support flag for it. Schedule mode starts as no, so the yes at the end must
  // come from turning continuous recording off.
  d.recorder_scheduleMode = false;
  d.setContinueRecord(true);
  EXPECT_TRUE(d.recorder_continuous);
  EXPECT_FALSE(d.recorder_scheduleMode);
  d.setContinueRecord(false);
  EXPECT_TRUE(d.recorder_scheduleMode);

  // No LED state has been received yet, so the text is absent and the getter answers no instead of
  // failing. The setter writes the texts "on" and "off" that the request then carries.
  EXPECT_FALSE(d.getLEDStatus());
  d.setLEDStatus(true);
  EXPECT_EQ(d.LED_status, "on");
  EXPECT_EQ(d.getLEDDictionary(), (Value{{"led", "on"}}));
  d.setLEDStatus(false);
  EXPECT_EQ(d.LED_status, "off");
  d.LED_status = "ON";
  EXPECT_FALSE(d.getLEDStatus()) << "only the exact \"on\"";

  // The setter must reach both the getter and the stored field, since the other tests read the
  // field directly.
  d.setPrivacyStatus(true);
  EXPECT_TRUE(d.getPrivacyStatus());
  EXPECT_EQ(d.privacy_status, true);
}

// One rule for the record's key check and the hub: the lengths a mode takes, in characters.
TEST(IPCamSettingData, RepeaterKeyRuleOfRecordAndHub) {
  // The values sit on and next to each limit: 5, 10, 13 and 26 with their neighbours, then 7 and
  // 8, 63 and 64 for the range of the WPA mode.
  const std::vector<size_t> lengths = {4, 5, 6, 9, 10, 11, 12, 13, 14, 25, 26, 27, 7, 8, 63, 64};
  // The expected rule, written separately from the code under test: mode 2 takes exactly 5 or 10
  // characters, mode 3 exactly 13 or 26, mode 4 any length from 8 to 63. Other modes accept no key
  // of the tested lengths, so modes 0 and 1 must refuse each one.
  auto fits = [](int64_t mode, size_t n) {
    switch (mode) {
      case 2:
        return n == 5 || n == 10;
      case 3:
        return n == 13 || n == 26;
      case 4:
        return n >= 8 && n <= 63;
      default:
        return false;
    }
  };
  for (int64_t mode = 0; mode <= 4; ++mode) {
    for (size_t n : lengths) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(n) + " characters");
      // The letter k is not a hexadecimal digit, so keys of 10 or 26 characters pass here on their
      // length alone. The check doesn't look at what the characters are.
      const std::string key(n, 'k');
      // A WPA key passes with no WEP key stored; the stored keys say nothing about the candidate.
      for (const IPCamSettingData::Text& wepKey : {IPCamSettingData::Text(), IPCamSettingData::Text("abcde")}) {
        IPCamSettingData d;
        d.repeater_APWEPEncryption = static_cast<int32_t>(mode);
        d.repeater_APKey1 = wepKey;
        EXPECT_EQ(d.checkRepeaterKeyLength(key), fits(mode, n));
      }
      // The hub's function gets the mode as an argument while the record uses its own
      // repeater_APWEPEncryption. Both must give the same answer, or a key accepted on one side
      // would be refused on the other.
      EXPECT_EQ(TessaraGlobalHandler::repeaterKeyFits(mode, key), fits(mode, n));
    }
    const auto field = TessaraGlobalHandler::repeaterKeyField(mode);
    // The mode also decides under which request key the text is sent: the WEP modes 2 and 3 use
    // Repeater_APKey1, mode 4 uses Repeater_APPreSharedKey. Modes 0 and 1 give no field, so a
    // caller has to check for a value before using the result.
    EXPECT_EQ(field, mode == 2 || mode == 3 ? std::optional<std::string>("Repeater_APKey1")
                     : mode == 4            ? std::optional<std::string>("Repeater_APPreSharedKey")
                                            : std::nullopt);
  }
  // Characters, not bytes: five two-byte letters make a 64-bit WEP key.
  IPCamSettingData d;
  d.repeater_APWEPEncryption = 2;
  EXPECT_TRUE(d.checkRepeaterKeyLength("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"));
}
