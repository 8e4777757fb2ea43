// Text answers: key=value lines and the renaming parsers of the device groups.
#include "CameraDataParser.h"
#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "libs/myDebugModule/NSStringEncoding.h"
#include "platform/foundation/Localization.h"

using platform::Value;

namespace {

// The result has at least one piece, and empty pieces are kept: "a,,b" gives "a", "", "b", and an
// empty text gives one empty piece. Callers rely on this when they take front(). sep must not be
// empty, or the loop would not advance.
std::vector<std::string> split(std::string_view text, std::string_view sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

void removeAll(std::string& s, std::string_view what) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at)) s.erase(at, what.size());
}

// Parsers add to a copy of the earlier group, so keys missing from this answer keep their old
// values; anything but an object starts empty.
Value startFrom(const Value& previous) {
  return previous.is_object() ? previous : Value::object();
}

using Renames = std::initializer_list<std::pair<const char*, const char*>>;

std::string renamed(const std::string& key, Renames table) {
  for (const auto& [from, to] : table)
    if (key == from) return to;
  return key;
}

// Tables may map several names to one key; the later line in the body then wins.
Value renamingParse(CameraDataParser::Body body, const Value& previous, Renames table) {
  Value g = startFrom(previous);
  for (auto& [k, v] : CameraDataParser::keyValues(body)) g[renamed(k, table)] = v;
  return g;
}

// An integer of a group value (text or number); absent or not numeric reads 0.
int64_t groupInt(const Value& g, const char* key) {
  return g.contains(key) ? platform::intValue(g[key]) : 0;
}

}  // namespace

// A body with a bad UTF-8 byte yields no lines at all, so no key is read from it. Lines end with
// CR LF; a lone LF stays inside its line.
std::vector<std::string> CameraDataParser::textLines(Body body) {
  if (!platform::isValidUtf8(body)) return {};
  return split(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), "\r\n");
}

// Lines without "=" are dropped, and a value stops at the second "=": "a=b=c" gives a and b. Order
// and repeated keys are kept, so assigning in sequence lets the last one win.
std::vector<std::pair<std::string, std::string>> CameraDataParser::keyValues(Body body) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& line : textLines(body)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const size_t end = line.find('=', eq + 1);
    out.emplace_back(line.substr(0, eq),
                     line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1));
  }
  return out;
}

std::string CameraDataParser::cgiValue(std::string_view value) {
  // "/" stays readable in folder paths; it has no meaning inside a query value.
  return nsstring::percentEscape(value, "-._~/");
}

// Replaces the first two "%@" after the "?" with the escaped path and file, in that order:
// "/get?p=%@&f=%@" with "/sd" and "a.avi" becomes "/get?p=/sd&f=a.avi". A marker before the "?" is
// left alone, and a missing marker drops the remaining values.
std::string CameraDataParser::fillDownloadLink(const std::string& linkTemplate, std::string_view path,
                                               std::string_view file) {
  std::string out = linkTemplate;
  size_t at = out.find('?');
  if (at == std::string::npos) at = 0;
  for (std::string_view v : {path, file}) {
    at = out.find("%@", at);
    if (at == std::string::npos) break;
    const std::string enc = cgiValue(v);
    out.replace(at, 2, enc);
    at += enc.size();
  }
  return out;
}

Value CameraDataParser::point(float x, float y) {
  return Value{{"x", x}, {"y", y}};
}

Value CameraDataParser::defaultParseData(Body body, const Value& previous) {
  return renamingParse(body, previous, {});
}

// With relatively set, p and t are steps added to the stored position; otherwise they replace it.
// Lines are applied in order, so a limit counts for a step only if it was stored earlier or comes
// before it in the body.
Value CameraDataParser::parsePTZData(Body body, const Value& previous, bool relatively) {
  Value g = startFrom(previous);
  // With CurrentX 90, MaxX 100 and a step of 20, the sum 110 is held at 100 and returned as the
  // text "100". A missing current position counts as 0.
  auto stepped = [&g](const std::string& step, const char* cur, const char* max, const char* min) {
    // A camera's step can be any number: the sum saturates instead of overflowing.
    int64_t v = 0;
    const int64_t delta = platform::intValueOf(step);
    if (__builtin_add_overflow(groupInt(g, cur), delta, &v))
      v = delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    // Bounds apply only where the camera told us them: an unknown bound must not pull the
    // position to 0.
    if (g.contains(max) && v > groupInt(g, max)) {
      v = groupInt(g, max);
    } else if (g.contains(min) && v < groupInt(g, min)) {
      v = groupInt(g, min);
    }
    return std::to_string(v);
  };
  for (auto& [k, v] : keyValues(body)) {
    if (k == "pmax") {
      g["MaxX"] = v;
    } else if (k == "pmin") {
      g["MinX"] = v;
    } else if (k == "tmax") {
      g["MaxY"] = v;
    } else if (k == "tmin") {
      g["MinY"] = v;
    } else if (k == "p") {
      g["CurrentX"] = relatively ? stepped(v, "CurrentX", "MaxX", "MinX") : v;
    } else if (k == "t") {
      g["CurrentY"] = relatively ? stepped(v, "CurrentY", "MaxY", "MinY") : v;
    } else {
      g[k] = v;
    }
  }
  return g;
}

// p and t together give the home position. Until the presets line arrives, every other key is
// tried as an "x,y" preset; after it, only listed names are, and the rest are stored as plain
// values.
Value CameraDataParser::parsePTZPresetData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  // Marks a coordinate not yet seen, since 0 is a real position.
  constexpr float kUnread = std::numeric_limits<float>::max();
  float homeP = kUnread, homeT = kUnread;
  bool haveList = false;
  std::vector<std::string> names;
  // Text that is not a number, too large, or infinite reads as 0, so no exception leaves the
  // parser and only finite points are stored.
  auto toFloat = [](const std::string& s) {
    try {
      size_t used = 0;
      const float f = std::stof(s, &used);
      return std::isfinite(f) ? f : 0.0f;
    } catch (...) {
      return 0.0f;
    }
  };
  for (auto& [k, v] : keyValues(body)) {
    if (k == "p") {
      homeP = toFloat(v);
    } else if (k == "t") {
      homeT = toFloat(v);
    } else if (k == "presets") {
      names = split(v, ",");
      haveList = true;
    } else if (haveList && std::find(names.begin(), names.end(), k) == names.end()) {
      g[k] = v;
    } else {
      const auto parts = split(v, ",");
      if (parts.size() >= 2) g[k] = point(toFloat(parts[0]), toFloat(parts[1]));
    }
    if (homeP != kUnread && homeT != kUnread) g[platform::localizedString("PTZ_PRESET_CENTER")] = point(homeP, homeT);
  }
  return g;
}

Value CameraDataParser::parseImageConfigData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  for (auto& [k, v] : keyValues(body)) {
    const std::string lk = lower(k);
    if (lk == "mirror" || lk == "flip") {
      const std::string lv = lower(v);
      if (lv == "on") {
        g[k] = "1";
      } else if (lv == "off") {
        g[k] = "0";
      } else {
        // A word other than on or off is stored for both settings, in lower case.
        g["mirror"] = lv;
        g["flip"] = lv;
      }
    } else {
      g[k] = v;
    }
  }
  return g;
}

Value CameraDataParser::parseFisheyeData(Body body, const Value& previous) {
  return renamingParse(body, previous, {{"type", "FishEye_MountType"}, {"mode", "FishEye_ViewMode"}});
}

Value CameraDataParser::parseCamNameData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  if (!platform::isValidUtf8(body)) return g;
  std::string text(reinterpret_cast<const char*>(body.data()), body.size());
  removeAll(text, "<br>");
  const auto lines = split(text, "\r\n");
  // The split always has a first line, even for an empty body; the name is the text between its
  // first and second "=", and without one the earlier name stays.
  const auto pieces = split(lines.front(), "=");
  if (pieces.size() >= 2) g["CameraName"] = pieces[1];
  return g;
}

// Two names exist for each field and both lead to the same key, so readers need to know just one.
Value CameraDataParser::parseDateTimeData(Body body, const Value& previous) {
  return renamingParse(body, previous,
                       {{"DateTimeMode", "NTP_Status"},
                        {"method", "NTP_Status"},
                        {"TimeServerIPAddress", "NTP_Server"},
                        {"timeserver", "NTP_Server"},
                        {"TimeZoneIndex", "TimeZone"},
                        {"timezone", "TimeZone"}});
}

// Mode words become number codes, "night" turning into "3"; a value that is no listed word, such
// as "3" itself, is stored as it came.
Value CameraDataParser::parseIRData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  static const std::pair<const char*, const char*> words[] = {
      {"auto", "0"}, {"manual", "1"}, {"day", "2"}, {"night", "3"}, {"schedule", "4"}};
  for (auto& [k, v] : keyValues(body)) {
    std::string value = v;
    for (const auto& [w, code] : words)
      if (value == w) value = code;
    g[(k == "DayNightMode" || k == "mode") ? std::string("IR_Status") : k] = value;
  }
  return g;
}

// Speaker_Enable is a number when it comes from SpeakerEnable but the text "1" or "0" when it
// comes from enable, so readers have to accept both. Other keys are dropped.
Value CameraDataParser::parseSpeakerData(Body body) {
  Value g = Value::object();
  for (auto& [k, v] : keyValues(body)) {
    if (k == "SpeakerVolume" || k == "volume") {
      g["Speaker_Volume"] = platform::intValueOf(v);
    } else if (k == "SpeakerEnable") {
      g["Speaker_Enable"] = platform::intValueOf(v);
    } else if (k == "enable") {
      g["Speaker_Enable"] = v == "yes" ? "1" : "0";
    }
  }
  return g;
}

Value CameraDataParser::parseWLEDData(Body body, const Value& previous) {
  Value g = defaultParseData(body, previous);
  const std::string action = platform::stringValue(g, "action"), mode = platform::stringValue(g, "mode");
  // Read from the merged group, so an answer with only one of action and mode is combined with the
  // earlier other one. "on" with "active" gives "1", "on" with "auto" gives "2", everything else
  // "0".
  g["WLED_Status"] = action == "on" && mode == "active" ? "1" : action == "on" && mode == "auto" ? "2" : "0";
  return g;
}

Value CameraDataParser::parseLEDData(Body body, const Value& previous) {
  Value g = defaultParseData(body, previous);
  // The default applies only when neither the earlier group nor this answer has the key.
  if (!g.contains("led")) g["led"] = "0";
  return g;
}

Value CameraDataParser::parseLEDModeData(Body body, const Value& previous) {
  Value g = defaultParseData(body, previous);
  if (!g.contains("mode")) g["mode"] = "0";
  return g;
}

// An items value of "a.mp3|f:b.mp3|f" becomes the list "a.mp3", "b.mp3". An empty one gives a list
// holding one empty name, as split keeps empty pieces.
Value CameraDataParser::parseMusicListData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  for (auto& [k, v] : keyValues(body)) {
    if (k == "num" || k == "page" || k == "pagesize" || k == "total_file" || k == "total_page") {
      g[k] = v;
    } else if (k == "items") {
      std::string items = v;
      removeAll(items, "|f");
      Value list = Value::array();
      for (auto& name : split(items, ":")) list.push_back(name);
      g["list"] = std::move(list);
    }
  }
  return g;
}

// ---- detection ----

Value CameraDataParser::parseMDData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  for (auto& [k, v] : keyValues(body)) {
    const std::string key = renamed(k, {{"MotionDetectionEnable", "MotionDetection_Status"},
                                        {"enable", "MotionDetection_Status"},
                                        {"MotionDetectionBlockSet", "MotionDetection_Mask"},
                                        {"mbmask", "MotionDetection_Mask"},
                                        {"MotionDetectionSensitivity", "MotionDetection_Sensitivity"},
                                        {"sensitivity", "MotionDetection_Sensitivity"},
                                        {"MotionDetectionScheduleMode", "MotionDetection_ScheduleMode"},
                                        {"MotionDetectionScheduleDay", "MotionDetection_ScheduleDay"},
                                        {"MotionDetectionScheduleTimeStart", "MotionDetection_ScheduleTimeStart"},
                                        {"MotionDetectionScheduleTimeStop", "MotionDetection_ScheduleTimeStop"},
                                        {"pir", "MotionDetection_Pir"}});
    // Only these two names have yes or no turned into "1" or "0"; MotionDetectionEnable shares its
    // key with enable but is stored as received.
    g[key] = (k == "enable" || k == "pir") ? (lower(v) == "yes" ? "1" : "0") : v;
  }
  return g;
}

Value CameraDataParser::parseSDData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  for (auto& [k, v] : keyValues(body)) {
    const std::string key = renamed(k, {{"SoundDetectionEnable", "SoundDetection_Status"},
                                        {"enable", "SoundDetection_Status"},
                                        {"SoundDetectionDB", "SoundDetection_DB"},
                                        {"sensitivity", "SoundDetection_DB"},
                                        {"SoundDetectionScheduleMode", "SoundDetection_ScheduleMode"},
                                        {"SoundDetectionScheduleDay", "SoundDetection_ScheduleDay"},
                                        {"SoundDetectionScheduleTimeStart", "SoundDetection_ScheduleTimeStart"},
                                        {"SoundDetectionScheduleTimeStop", "SoundDetection_ScheduleTimeStop"}});
    g[key] = k == "enable" ? (lower(v) == "yes" ? "1" : "0") : v;
  }
  return g;
}

// ---- wireless ----

Value CameraDataParser::parseWirelessData(Body body, const Value& start) {
  return renamingParse(body, start,
                       {{"WirelessDisable", "Wireless_DisableStatus"},
                        {"SSID", "Wireless_SSID"},
                        {"WEPEncryption", "Wireless_WEPEncryption"},
                        {"Key1", "Wireless_Key1"},
                        {"PreSharedKey", "Wireless_PreSharedKey"},
                        {"WirelessMode", "Repeater_Status"},
                        {"APSSID", "Repeater_APSSID"},
                        {"APWEPEncryption", "Repeater_APWEPEncryption"},
                        {"APKey1", "Repeater_APKey1"},
                        {"APPreSharedKey", "Repeater_APPreSharedKey"},
                        {"APExtendName", "Repeater_APExtendName"}});
}

// Completes one set of names from the other, then picks the passphrase by the encryption code. The
// order matters: encryption has to be settled before the key is chosen.
Value CameraDataParser::parseWirelessStatusData(Body body, const Value& previous) {
  Value g = defaultParseData(body, previous);
  auto copyIfAbsent = [&g](const char* to, const char* from) {
    if (!g.contains(to) && g.contains(from)) g[to] = g[from];
  };
  copyIfAbsent("essid", "SSID");
  // Disable is the reverse of enable: "0" gives "on", and a missing or other value gives "off".
  if (!g.contains("enable")) g["enable"] = platform::stringValue(g, "WirelessDisable") == "0" ? "on" : "off";
  copyIfAbsent("mode", "ConnectionMode");
  copyIfAbsent("auth", "AuthenticationType");
  if (!g.contains("encryption")) {
    const std::string wep = platform::stringValue(g, "WEPEncryption");
    // WEPEncryption "0" gives "0" and "4" gives "8"; anything else, including a missing value,
    // counts as "1". The same code replaces auth, even one just copied.
    const char* code = wep == "0" ? "0" : wep == "4" ? "8" : "1";
    g["encryption"] = code;
    g["auth"] = code;
  }
  const std::string enc = platform::stringValue(g, "encryption");
  if (enc == "1") {
    std::string prefix;
    int64_t index = 0;
    if (g.contains("TxKey")) {
      prefix = "Key";
      index = groupInt(g, "TxKey");
    } else if (g.contains("activekey")) {
      prefix = "key";
      index = groupInt(g, "activekey");
    } else {
      return g;
    }
    // TxKey 2 picks Key2, activekey 2 picks key2; a number outside 1 to 4, or unreadable text read
    // as 0, leaves passphrase as it was.
    if (index < 1 || index > 4) return g;
    const std::string name = prefix + std::to_string(index);
    if (g.contains(name)) g["passphrase"] = g[name];
  } else if (enc == "8") {
    copyIfAbsent("passphrase", "PreSharedKey");
  } else if (enc == "0") {
    g["passphrase"] = "";
  }
  return g;
}

// A record opens at a name line, collects the lines after it and is filed at the closing key,
// which must therefore come last. A new name line before that drops the unfinished record, lines
// outside a record are ignored, and a repeated network name replaces the earlier one.
Value CameraDataParser::parseWirelessAPSurveyStatusData(Body body, bool isOrvel) {
  Value g = Value::object();
  Value record;
  bool open = false;
  const char* nameKey = isOrvel ? "SSID" : "ssid";
  const char* closeKey = isOrvel ? "Signal" : "encryption";
  for (const auto& line : textLines(body)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string k = line.substr(0, eq);
    if (k == "ssid" || k == "SSID") {
      // A network's name is the whole rest of its line: a name holding "=" is still that
      // network's, so it must not be cut where other values are.
      record = Value{{k, line.substr(eq + 1)}};
      open = true;
      continue;
    }
    const size_t end = line.find('=', eq + 1);
    const std::string v = line.substr(eq + 1, end == std::string::npos ? std::string::npos : end - eq - 1);
    if (open && k == closeKey) {
      record[k] = v;
      open = false;
      // A record without the key it is filed under cannot be filed.
      if (record.contains(nameKey) && record[nameKey].is_string()) g[record[nameKey].get<std::string>()] = record;
    } else if (open) {
      record[k] = v;
    }
  }
  return g;
}

Value CameraDataParser::parseWirelessAPData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  for (auto& [k, v] : keyValues(body)) {
    if (k == "enable") {
      g["APEnable"] = v;
    } else if (k == "APEnable") {
      g["APEnable"] = lower(v);
    } else {
      g[k] = v;
    }
  }
  return g;
}

Value CameraDataParser::parseWirelessSTAStatusData(Body body, const Value& previous) {
  Value g = startFrom(previous);
  // These two are lower-cased so that they can be compared without regard to the case the camera
  // sent.
  for (auto& [k, v] : keyValues(body)) g[k] = (k == "enable" || k == "associate") ? lower(v) : v;
  return g;
}
