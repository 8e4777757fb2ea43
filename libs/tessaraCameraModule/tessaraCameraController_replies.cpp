// Reply handling of the settings requests: the answering module's slot names the request; its body
// is parsed into a settings group, stored in the configuration dictionary with "TYPE" naming it, and
// reported as a controller event. Answers of counted requests report to the read-all completion.
#include <algorithm>
#include <cctype>
#include <optional>

#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/CameraDataParser.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Timer.h"

using platform::Value;
using Slot = tessaraCameraController::Slot;
using P = CameraDataParser;

namespace {
constexpr uint64_t kTraceTessaraCameraControllerReplies = 0x2000;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::vector<std::string> splitAt(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// The value of a "key=value" line: the second "="-separated piece, or none.
std::optional<std::string> secondPiece(const std::string& line) {
  const auto pieces = splitAt(line, '=');
  if (pieces.size() < 2) return std::nullopt;
  return pieces[1];
}
}  // namespace

Value tessaraCameraController::group(const std::string& key) const {
  if (myConfigDic_->contains(key)) return (*myConfigDic_)[key];
  return Value();
}

void tessaraCameraController::storeGroup(const std::string& key, Value g, int64_t event) {
  setConfig(key, std::move(g));
  setConfig("TYPE", key);
  if (event > 0) myDelegateSendEvent(event);
}

void tessaraCameraController::onSettingsReply(Slot s, std::span<const uint8_t> body) {
  myDebugPrint(kTraceTessaraCameraControllerReplies, "%p <> onSettingsReply slot=%d, length=%u, CS=%lld\n", static_cast<void*>(this),
               static_cast<int>(s), static_cast<unsigned>(body.size()), static_cast<long long>(controllerState_));
  if (body.empty()) return;
  const bool counted = isCountedSlot(s);
  auto done = [this, s, counted] {
    if (counted) checkConfDone(s, true, kEventRequestOK);
  };

  switch (s) {
    case Slot::SpeakerRead:
    case Slot::SpeakerWrite:
      storeGroup("SPEAKER", P::parseSpeakerData(body), 8);
      break;
    case Slot::PTZInfo:
    case Slot::PTZPosition: {
      Value g = P::parsePTZData(body, group("PTZ"), false);
      const bool range = g.contains("CurrentX") && g.contains("MaxX");
      setConfig("PTZ", std::move(g));
      if (range) {
        setConfig("TYPE", "PTZ_Preset");
        myDelegateSendEvent(20);
        setConfig("TYPE", "PTZ");
        myDelegateSendEvent(19);
      }
      break;
    }
    case Slot::PTZHome:
    case Slot::PTZPresetList:
      // The presets reach the delegate with the next event (at the latest the read-all completion).
      setConfig("PTZ_Preset", P::parsePTZPresetData(body, group("PTZ_Preset")));
      break;
    case Slot::PTZAbsoluteWrite:
      storeGroup("PTZ", P::parsePTZData(body, group("PTZ"), false), 19);
      break;
    case Slot::PTZRelativeWrite:
      storeGroup("PTZ", P::parsePTZData(body, group("PTZ"), true), 19);
      break;
    case Slot::ImageConfig:
      storeGroup("IMG_CONFIG", P::parseImageConfigData(body, group("IMG_CONFIG")), 12);
      break;
    case Slot::FisheyeMount: {
      Value g = P::parseFisheyeData(body, group("FISHEYE"));
      if (!g.contains("FishEye_MountType")) g["FishEye_MountType"] = "Ceiling";
      storeGroup("FISHEYE", std::move(g), 12);
      break;
    }
    case Slot::FisheyeMode:
    case Slot::FisheyeWrite: {
      Value g = P::parseFisheyeData(body, group("FISHEYE"));
      if (!g.contains("FishEye_ViewMode")) g["FishEye_ViewMode"] = "1O";
      storeGroup("FISHEYE", std::move(g), 12);
      break;
    }
    case Slot::NameRead:
    case Slot::NameWrite: {
      Value g = P::parseCamNameData(body, group("NAME"));
      if (!g.contains("CameraName")) g["CameraName"] = myServDic_.value("MODEL", Value(""));
      storeGroup("NAME", std::move(g), 5);
      break;
    }
    case Slot::TimeWrite:
    case Slot::TimeRead:
      retryCount_ = 0;
      lastTimeZoneID_ = 0;
      storeGroup("DATETIME", P::parseDateTimeData(body, group("DATETIME")), 6);
      break;
    case Slot::IRStatus:
    case Slot::IRWrite: {
      Value g = P::parseIRData(body, group("IR"));
      if (!g.contains("IR_Status")) g["IR_Status"] = "0";
      storeGroup("IR", std::move(g), 13);
      break;
    }
    case Slot::SDCardStatus: {
      Value g = P::parseSDCardData(body, group("SDCARD"));
      bSDCard_ = platform::stringValue(g, "SDCARD_Status") != "0";
      storeGroup("SDCARD", std::move(g), 9);
      break;
    }
    case Slot::RecorderRead: {
      Value rec = P::parseRecorderData(body);
      setConfig("TYPE", "RECORDER");
      setConfig("MD", P::parseRecorderDicWithMotionDic(rec, group("MD")));
      setConfig("SD", P::parseRecorderDicWithSoundDic(rec, group("SD")));
      setConfig("RECORDER", std::move(rec));
      myDelegateSendEvent(10);
      break;
    }
    case Slot::SnapshotMailRead:
      bEmail_ = true;
      storeGroup("EMAIL", P::parseEmailData(body, P::defaultMailGroup(), !hasFeature("ORVEL")), 11);
      break;
    case Slot::MotionRead:
    case Slot::MotionWrite:
      storeGroup("MD", P::parseMDData(body, group("MD")), 14);
      break;
    case Slot::SoundDetectionRead:
    case Slot::SoundDetectionWrite:
      storeGroup("SD", P::parseSDData(body, group("SD")), 15);
      break;
    case Slot::RepeaterRead:
    case Slot::RepeaterWrite:
      storeGroup("REPEATER", P::parseWirelessData(body, Value::object()), 16);
      break;
    case Slot::SDCardList:
      onSDCardListReply(body);
      break;
    case Slot::SDCardDelete:
      if (delType_ == 1) {
        onSDCardDeleteReply(body);
      } else {
        // The mark goes with this answer only: the dictionary every later answer carries keeps none.
        setConfig(kFormatAnswerKey, "1");
        storeGroup("SDCARD", P::parseSDCardData(body, group("SDCARD")), 9);
        if (myConfigDic_ && myConfigDic_->is_object()) myConfigDic_->erase(kFormatAnswerKey);
      }
      break;
    case Slot::WLEDRead:
    case Slot::WLEDWrite:
      storeGroup("WLED", P::parseWLEDData(body, group("WLED")), 18);
      break;
    case Slot::LEDControl:
      storeGroup("LED", P::parseLEDData(body, Value::object()), 38);
      break;
    case Slot::LEDModeControl:
      storeGroup("LED_MODE", P::parseLEDModeData(body, Value::object()), 39);
      break;
    case Slot::ThermalDetectConfig:
      storeGroup("Thermal_Detect_Config", P::defaultParseData(body, group("Thermal_Detect_Config")), 40);
      break;
    case Slot::EnvironmentalSoundLevel:
      storeGroup("Environmental_Sound_Level", P::defaultParseData(body, group("Environmental_Sound_Level")), 42);
      break;
    case Slot::WirelessStatus:
      storeGroup("WIRELESS_STATUS", P::parseWirelessStatusData(body, group("WIRELESS_STATUS")), 43);
      break;
    case Slot::OrvelWirelessStatus:
      setConfig("WIRELESS_STATUS", P::parseWirelessStatusData(body, group("WIRELESS_STATUS")));
      setConfig("TYPE", "WIRELESS_STATUS");
      if (lastEvent_ == 48) {
        // The access-point close was waiting for the client settings: it can be sent now. The
        // recorded 48 is cleared so that a later status read does not close the access point again.
        lastEvent_ = 0;
        closeWirelessAPMode();
        myDelegateSendEvent(48);
      } else {
        myDelegateSendEvent(43);
      }
      break;
    case Slot::WirelessSurvey:
      storeGroup("WIRELESS_AP_SURVEY", P::parseWirelessAPSurveyStatusData(body, false), 46);
      break;
    case Slot::OrvelWirelessSurvey:
      storeGroup("WIRELESS_AP_SURVEY", P::parseWirelessAPSurveyStatusData(body, true), 46);
      break;
    case Slot::WirelessAPSetting:
    case Slot::OrvelWirelessAPSetting:
      storeGroup("WIRELESS_AP_SETTING", P::parseWirelessAPData(body, group("WIRELESS_AP_SETTING")), 47);
      break;
    case Slot::WirelessStationStatus:
    case Slot::OrvelWirelessInfo:
      storeGroup("WIRELESS_STA_STATUS", P::parseWirelessSTAStatusData(body, group("WIRELESS_STA_STATUS")), 50);
      break;
    case Slot::WirelessAPSettingControl:
    case Slot::OrvelAPClose:
      myDelegateSendEvent(48);
      break;
    case Slot::DefaultMusicList:
      storeGroup("DefaultSystemMusicList", P::parseMusicListData(body, group("DefaultSystemMusicList")), 51);
      break;
    case Slot::SDCardMusicList:
      storeGroup("SDCardMusicList", P::parseMusicListData(body, group("SDCardMusicList")), 55);
      break;
    case Slot::PlayDefaultMusic:
      storeGroup("PlaySystemMusic", P::defaultParseData(body, group("PlaySystemMusic")), 52);
      break;
    case Slot::PlaySDMusic:
      storeGroup("PlaySystemMusic", P::defaultParseData(body, group("PlaySystemMusic")), 56);
      break;
    case Slot::AudioPlayerMode:
      storeGroup("AudioPlayerMode", P::defaultParseData(body, group("AudioPlayerMode")), 54);
      break;
    case Slot::PrivacyRead:
    case Slot::PrivacyWrite: {
      const auto lines = P::textLines(body);
      const auto value = lines.empty() ? std::nullopt : secondPiece(lines.front());
      // An answer without a value says nothing about privacy: nothing is stored or started.
      if (!value) break;
      const bool on = *value != "no";
      setConfig("PRIVACY", on);
      if (on) {
        getPrivacyConfigures();
      } else {
        getConfigures();
      }
      myDelegateSendEvent(57);
      break;
    }
    case Slot::BootUpMusic: {
      const auto lines = P::textLines(body);
      std::string text(reinterpret_cast<const char*>(body.data()), body.size());
      if (!lines.empty() && lower(text).find("enable=") != std::string::npos) {
        std::string value = lower(lines.front());
        for (size_t at = value.find("enable="); at != std::string::npos; at = value.find("enable=")) value.erase(at, 7);
        if (!value.empty()) setConfig("BOOTUPMUSIC", value);
      }
      myDelegateSendEvent(60);
      break;
    }
    case Slot::PasswordChange:
      myDelegateSendEvent(62);
      break;
    case Slot::BrightnessRead:
    case Slot::BrightnessWrite: {
      const auto lines = P::textLines(body);
      if (lines.size() >= 5)
        if (auto value = secondPiece(lines[4]); value && !value->empty()) setConfig("Brightness", *value);
      myDelegateSendEvent(kEventBrightness);
      break;
    }
    case Slot::SDCardPlayStatus:
      storeGroup("UPDATE_CAM_STATUS", P::parseWirelessAPSurveyStatusData(body, true), 67);
      break;
    default:
      // Writes whose answers are not read (recorder, e-mail, Wi-Fi client, stop music).
      return;
  }
  done();
}

namespace {
const char* const kDownloadLink = "/config/sdcard_download.cgi?type=video&path=%@&file=%@";
}  // namespace

std::string tessaraCameraController::sdDownloadTemplate(bool secure) const {
  return secure ? "https://" + httpsIP_ + ":" + std::to_string(httpsDataPort_) + kDownloadLink
                : "http://" + httpIP_ + ":" + std::to_string(httpDataPort_) + kDownloadLink;
}

void tessaraCameraController::copyListStatus(const Value& g) {
  // Without a recognised card status the card group keeps the status it had.
  if (myConfigDic_->contains("SDCARD") && (*myConfigDic_)["SDCARD"].is_object() && g.contains("sd_status"))
    (*myConfigDic_)["SDCARD"]["SDCARD_Status"] = g["sd_status"];
}

void tessaraCameraController::onSDCardDeleteReply(std::span<const uint8_t> body) {
  std::vector<std::string> notDeleted;
  Value g = P::parseSDCardDeleteData(body, group("SDCARD_LIST"), sdDownloadTemplate(false), sdDownloadTemplate(true),
                                     &notDeleted);
  copyListStatus(g);
  // The mark goes with this answer only: the page that asked learns what the card kept, and a
  // delete answered after its page gave up is known as one.
  Value mark = Value::object();
  mark["not_deleted"] = Value::array();
  for (auto& n : notDeleted) mark["not_deleted"].push_back(n);
  setConfig(kDeleteAnswerKey, std::move(mark));
  storeGroup("SDCARD_LIST", std::move(g), 30);
  if (myConfigDic_ && myConfigDic_->is_object()) myConfigDic_->erase(kDeleteAnswerKey);
}

void tessaraCameraController::onSDCardListReply(std::span<const uint8_t> body) {
  // What this answer itself says: an earlier answer's status or page does not drive the paging.
  std::optional<int64_t> answerStatus;
  int64_t page = 0, total = 0;
  for (const auto& [k, v] : P::keyValues(body)) {
    if (k == "sd_status") {
      const int code = P::sdStatusCode(v);
      answerStatus = code < 0 ? std::nullopt : std::optional<int64_t>(code);
    } else if (k == "page") {
      page = platform::intValueOf(v);
    } else if (k == "total_page") {
      total = platform::intValueOf(v);
    }
  }
  // A later page that is not the page asked for (the camera repeats or jumps back) ends the
  // listing as it stands: its entries are already in the tree, or belong to no page asked.
  if (morePage_ && page != sdListPage_) {
    storeGroup("SDCARD_LIST", group("SDCARD_LIST"), 29);
    return;
  }
  Value g = P::parseSDCardListData(body, group("SDCARD_LIST"), morePage_, sdDownloadTemplate(false),
                                   sdDownloadTemplate(true));
  copyListStatus(g);
  // An answer without a status says nothing about the card: the paging follows its pages.
  if (page < total && answerStatus.value_or(1) != 0) {
    const Value next{{"path", platform::stringValue(g, "requestpath")}, {"page", std::to_string(page + 1)}};
    setConfig("SDCARD_LIST", std::move(g));
    const double delay = platform::settings("camera").contains("sdListNextPageDelay")
                             ? platform::doubleValue(platform::settings("camera")["sdListNextPageDelay"])
                             : 0.1;
    platform::performAfter(
        weak_from_this(), delay, [this, next] { getSDCardList(next); }, "getSDCardList");
    return;
  }
  storeGroup("SDCARD_LIST", std::move(g), 29);
}
