#pragma once
// One camera's settings as the settings pages see them: a plain value record filled from the
// camera's configuration dictionary group by group, one request dictionary per settings group,
// and a comparison of two records per group.
//
// A settings page keeps two of them (as received and as edited), compares the two for its group to
// decide whether its Apply and Cancel panel shows, sends the group's request dictionary through the
// hub and parses the camera's confirmation into both. Main thread only; no input or output.
//
// Reading rules: a text is absent (std::nullopt) when the key is missing or holds no text; a flag
// is the platform's text-to-boolean rule (" 007" yes, "00" no, absent no); an int is the leading
// decimal number of the text, saturated to 32 bits (0 when absent).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

class IPCamSettingData {
 public:
  using Text = std::optional<std::string>;

  // Group type names of the parser and the comparison; matched without regard to case, since a
  // reply's "TYPE" arrives upper-cased through setParameter.
  static constexpr const char* kAllType = "ALLTYPE";

  IPCamSettingData() = default;
  // Copies carry every field; texts are values of their own.
  IPCamSettingData(const IPCamSettingData&) = default;
  IPCamSettingData& operator=(const IPCamSettingData&) = default;
  IPCamSettingData copyWithZone() const { return *this; }

  // ---- parsing ----
  // Fills the groups the type selects from the configuration dictionary (group name -> group
  // dictionary; "PRIVACY" a yes/no value). A selected group that is absent has its fields cleared;
  // received flags only ever turn yes here.
  void setParameterwithType(std::string_view type, const platform::Value& config);
  void parseAllData(const platform::Value& config) { setParameterwithType(kAllType, config); }
  // A configuration answer: its "TYPE" names the group, the answer itself holds the groups.
  void setParameter(const platform::Value& reply);
  void updateMDStatus(const platform::Value& group);
  void updateSDStatus(const platform::Value& group);
  // Sets the received flags of MD, SD, EMAIL, RECORDER, REPEATER, LED, Thermal_Detect_Config and
  // DATETIME; the SD card's and the privacy flag are left alone.
  void setAllSettingFlagto(bool flag);

  // ---- request dictionaries: every key always present, absent texts as "" ----
  platform::Value getMDDictionary() const;
  platform::Value getSDDictionary() const;
  platform::Value getRecorderDictionary() const;
  platform::Value getEMAILDictionary() const;
  platform::Value getRepeaterDictionary() const;
  platform::Value getLEDDictionary() const;
  platform::Value getThermalDictionary() const;

  // ---- comparison: yes when equal in every group the type selects ----
  // An absent text equals only an absent text: two records that both lack a value agree about it,
  // while absent and "" differ.
  bool isEqualtoObj(const IPCamSettingData& other, std::string_view type) const;
  bool isEqualtoObj(const IPCamSettingData& other) const { return isEqualtoObj(other, kAllType); }

  // ---- field by field ----
  // Takes from `from` every field in which `a` and `b` differ, all others left as they are. A page
  // keeps what the user changed (the edited record differs from what the edits started from) over
  // a camera answer this way.
  void takeFieldsWhereDiffer(const IPCamSettingData& from, const IPCamSettingData& a, const IPCamSettingData& b);

  // ---- single settings ----
  bool getMDRecordingStatus() const { return MD_status && MD_recordingStatus; }
  bool getSDRecordingStatus() const { return SD_status && SD_recordingStatus; }
  // Recording on motion (sound) turns the detection's own schedule off, where the camera has one.
  void setMDRecordingStatus(bool on);
  void setSDRecordingStatus(bool on);
  // Continuous recording and the recorder's schedule exclude each other.
  void setContinueRecord(bool on);
  bool getLEDStatus() const { return LED_status == "on"; }
  void setLEDStatus(bool on) { LED_status = on ? "on" : "off"; }
  // The privacy switch as the settings root draws it.
  void setPrivacyStatus(bool on) { privacy_status = on; }
  bool getPrivacyStatus() const { return privacy_status.value_or(false); }
  // Whether a candidate key suits the repeater's access-point security mode
  // (`repeater_APWEPEncryption`), by the hub's one repeater key rule. A mode without a key takes
  // none.
  bool checkRepeaterKeyLength(std::string_view candidate) const;

  // ---- fields, in declared order ----
  int32_t SDCard_Status = 0;
  Text SDCard_free, SDCard_total, SDCard_used;
  bool SDCard_isSetting = false;

  Text recorder_scheduleDay = std::string();
  bool recorder_scheduleMode = false;
  Text recorder_scheduleTimeStart, recorder_scheduleTimeStop;
  bool recorder_byMotion = false;
  bool recorder_continuous = false;
  Text recorder_item01, recorder_item02, recorder_item03, recorder_item04, recorder_item05, recorder_item06,
      recorder_item07;
  int32_t recorder_itemSize = 0;
  int32_t recorder_profileID = 0;
  bool recorder_enable = false;
  bool recorder_recycle = false;
  bool recorder_schedule = false;
  bool recorder_toSD = false;
  bool recorder_bySound = false;
  bool recorder_supportRecord = false;
  bool recorder_supportScheduleMode = false;
  bool recorder_isSetting = false;

  bool MD_recordingStatus = false;
  Text MD_scheduleDay = std::string();
  bool MD_scheduleMode = false;
  Text MD_scheduleTimeStart = std::string(), MD_scheduleTimeStop = std::string();
  bool MD_status = false;
  Text MD_mask = std::string();
  Text MD_sensitivity = std::string();
  bool MD_pir = false;
  bool MD_supportRecording = false;
  bool MD_supportScheduleMode = false;
  bool MD_isSetting = false;

  bool SD_recordingStatus = false;
  Text SD_scheduleDay = std::string();
  bool SD_scheduleMode = false;
  Text SD_scheduleTimeStart, SD_scheduleTimeStop;
  int32_t SD_DB = 0;
  bool SD_status = false;
  bool SD_supportRecording = false;
  bool SD_supportScheduleMode = false;
  bool SD_isSetting = false;

  Text IR_status;

  bool EMAIL_continuous = false;
  bool EMAIL_enable = false;
  Text EMAIL_item01, EMAIL_item02, EMAIL_item03, EMAIL_item04, EMAIL_item05, EMAIL_item06, EMAIL_item07;
  int32_t EMAIL_itemSize = 0;
  Text EMAIL_receiver1;
  bool EMAIL_schedule = false;
  Text EMAIL_sender1;
  bool EMAIL_smtpEnable1 = false;
  int32_t EMAIL_smtpEncrypt = 0;
  Text EMAIL_smtpPass1, EMAIL_smtpPort1, EMAIL_smtpServer1, EMAIL_smtpUser1;
  bool EMAIL_isSetting = false;

  bool repeater_wirelessDisableStatus = false;
  Text repeater_wirelessSSID = std::string();
  int32_t repeater_wirelessWEPEncryption = 0;
  Text repeater_wirelessKey1, repeater_wirelessPreSharedKey;
  bool repeater_status = false;
  Text repeater_APSSID = std::string();
  // Access-point security: 0 none, 2 WEP 64-bit, 3 WEP 128-bit, 4 WPA.
  int32_t repeater_APWEPEncryption = 0;
  Text repeater_APKey1, repeater_APPreShareKey, repeater_APExtendName;
  bool repeater_isSetting = false;

  Text LED_status;  // "on" or "off"
  bool LED_isSetting = false;

  std::optional<bool> privacy_status;
  bool privacy_isSetting = false;

  bool thermal_enable = false;
  bool thermal_HighDetect = false;
  bool thermal_LowDetect = false;
  int32_t thermal_HighThreshold = 0;
  int32_t thermal_LowThreshold = 0;
  Text thermal_unit;
  bool thermal_isSetting = false;

  int64_t timeZone_index = 0;
  bool timeZone_isSetting = false;

  bool isBootUpMusicON = true;
};

// Who hears a group page's confirmed configuration: the settings root, which parses it into both
// of its records.
class IPCamSettingDelegate {
 public:
  virtual ~IPCamSettingDelegate() = default;
  // The camera's whole configuration dictionary (the "Others" of a configuration answer).
  virtual void updateUserSetting(const platform::Value& config) = 0;
};
