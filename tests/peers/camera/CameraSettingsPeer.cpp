/*
 * Adds the settings, Wi-Fi, recorder, mail and SD card requests of a camera to the two servers of
 * an existing CameraPeer. One State behind a mutex holds the values, so what is written on one
 * port is read back on the other. A typical request is parsed into ordered key and value pairs,
 * merged into the pairs kept for its path and answered from them as text lines. Test code sets and
 * reads State through the class's methods and can hold back a delete answer or the pieces of a
 * download. The camera and this object must both stay alive while the servers answer.
 */
#include "peers/camera/CameraSettingsPeer.h"

#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>

namespace tessara::peers {

namespace {

using Fields = CameraSettingsPeer::Fields;

// Turns %XX into its byte and copies everything else, so "%2F" becomes "/" while "+" and a cut-off
// "%4" stay as they are. The bound keeps both digits inside the text, and the digit test spares
// std::stoi a text on which it would throw.
std::string decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// "a=1&b=2" (query or form body), decoded.
Fields parseForm(std::string_view text) {
  Fields out;
  while (!text.empty()) {
    // Splits at "&" and "=" before decoding, so an encoded "%26" in a value does not start a new
    // field. "a=1&b" gives ("a", "1") and ("b", ""). Empty items are skipped, and repeated names
    // are all kept in order.
    const size_t amp = text.find('&');
    const std::string_view item = text.substr(0, amp);
    const size_t eq = item.find('=');
    if (!item.empty())
      out.emplace_back(decode(item.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : decode(item.substr(eq + 1)));
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp + 1);
  }
  return out;
}

// Returns the first match. An absent key and an empty value both give "", so a caller cannot tell
// the two apart.
std::string get(const Fields& f, const std::string& key) {
  for (const auto& [k, v] : f)
    if (k == key) return v;
  return {};
}

// Changes a key in place or appends it, so a write does not disturb the order in which answers
// list the keys.
void put(Fields& f, const std::string& key, const std::string& value) {
  for (auto& [k, v] : f) {
    if (k == key) {
      v = value;
      return;
    }
  }
  f.emplace_back(key, value);
}

std::string lines(const Fields& f) {
  std::string out;
  for (const auto& [k, v] : f) out += k + "=" + v + "\r\n";
  return out;
}

// Escapes text that goes between tags. Quotes stay as they are, since they need escaping in
// attributes and not here.
std::string xmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Gives at least one entry: "" yields one empty name, "a:b" yields two names, and "a:" yields "a"
// and an empty one.
std::vector<std::string> splitColon(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t at = s.find(':', start);
    out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return out;
    start = at + 1;
  }
}

// Drops empty parts, so "" and "/" give none and "/day//hour/" gives day and hour. Callers take
// the number of parts as the depth in the card's folders.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= path.size()) {
    size_t at = path.find('/', start);
    if (at == std::string::npos) at = path.size();
    if (at > start) out.push_back(path.substr(start, at - start));
    start = at + 1;
  }
  return out;
}

}  // namespace

// What the handlers and the test methods share. Once the handlers are installed, members are used
// under mu, except stepsSent, which is atomic because a piece is counted after its write without
// the lock. Handlers hold State through a shared_ptr, so it lives as long as the last of them.
struct CameraSettingsPeer::State {
  mutable std::mutex mu;
  bool orvel = false;
  // The time zone indices the camera's family knows (the application's time zone table).
  std::vector<std::string> zoneIndices;
  std::string name = "SimCam";
  std::string password;
  std::map<std::string, Fields> cgi;  // per CGI path: its settings
  Fields recorder;
  Fields mail;
  Card card;
  DownloadBehaviour download;
  // Running total of releaseFileStep() calls. It is not reset between downloads, so releases left
  // over count for the next stepped one.
  int stepsReleased = 0;
  // Held deletes are matched by number: the answer to delete n leaves once this total has reached
  // n.
  int deletesReleased = 0;
  int deletesTaken = 0;
  int statusReads = 0;
  int formatReadsLeft = 0;  // status reads still "formatting"; -1 for ever
  bool formatRunning = false;
  std::atomic<int> stepsSent{0};
  std::vector<CameraSettingsPeer::Network> survey = {{"home", true, 80}, {"guest net", false, 40}};
  bool refuseWireless = false;
  int passwordChangeStatus = 0;
  int wirelessWrites = 0;
  bool recorderSupportsRecording = true, recorderSupportsScheduleMode = true;
  // Recorder keys that a client's write passes over.
  std::vector<std::string> recorderKept;
};

// Fills in the values the camera reports at first and installs the handlers last, so the first
// request already finds complete state. Values are kept as text in the form the answers show.
CameraSettingsPeer::CameraSettingsPeer(CameraPeer& camera) : camera_(camera), state_(std::make_shared<State>()) {
  auto& s = *state_;
  s.orvel = camera.options().family == "ORVEL";
  {
    // Collects the Index of each entry under the family's groups and their "Country" lists. A
    // numeric index goes through dump(), so 5 becomes "5" and can be compared with the text a
    // client writes. A family without a table leaves the list empty, and then each time zone write
    // is refused.
    const auto& table = platform::settings("timezone");
    const std::string family = camera.options().family;
    if (table.is_object() && table.contains(family) && table.at(family).is_array())
      for (const auto& group : table.at(family))
        if (group.is_object() && group.contains("Country") && group.at("Country").is_array())
          for (const auto& entry : group.at("Country"))
            if (entry.is_object() && entry.contains("Index"))
              s.zoneIndices.push_back(entry.at("Index").is_string() ? entry.at("Index").get<std::string>()
                                                                    : entry.at("Index").dump());
  }
  s.password = camera.options().password;
  const bool o = s.orvel;
  s.cgi["/config/sensor.cgi"] = {
      {"mirror", "off"}, {"flip", "off"}, {"saturation", "50"}, {"contrast", "50"}, {"BrightnessControl", "4"}};
  s.cgi["/image.cgi"] = {
      {"Mirror", "Off"}, {"Flip", "Off"}, {"Saturation", "50"}, {"Contrast", "50"}, {"BrightnessControl", "4"}};
  s.cgi["/config/ptz_info.cgi"] = {{"pmax", "170"}, {"pmin", "-170"}, {"tmax", "90"}, {"tmin", "-30"}};
  s.cgi["/config/ptz_pos.cgi"] = {{"p", "0"}, {"t", "0"}};
  s.cgi["/config/ptz_home.cgi"] = {{"p", "10"}, {"t", "5"}};
  s.cgi["/config/ptz_preset_list.cgi"] = {{"presets", "door,window"}, {"door", "20,5"}, {"window", "-40,10"}};
  s.cgi["/config/mounttype.cgi"] = {{"type", "Wall"}};
  s.cgi["/config/displaymode.cgi"] = {{"mode", "1O"}};
  s.cgi["/daynight.cgi"] = {{"DayNightMode", "0"}};
  s.cgi["/config/icr.cgi"] = {{"mode", "auto"}};
  s.cgi["/config/light_ctrl.cgi"] = {{"action", "off"}, {"mode", "manual"}};
  s.cgi["/config/led.cgi"] = {{"led", "on"}};
  s.cgi["/config/led_mode.cgi"] = {{"mode", "manual"}};
  s.cgi["/config/thermal_detection.cgi"] = {{"enable", "no"},         {"high_detect", "off"},  {"low_detect", "off"},
                                            {"high_threshold", "30"}, {"low_threshold", "10"}, {"unit", "C"}};
  s.cgi["/config/privacy.cgi"] = {{"enable", "no"}};
  s.cgi["/users/env_sound_lv.cgi"] = {{"level", "42"}};
  s.cgi["/config/datetime.cgi"] = {{"method", "1"}, {"timeserver", "pool"}, {"timezone", "0"}};
  s.cgi["/datetime.cgi"] = {{"DateTimeMode", "0"}, {"TimeServerIPAddress", "pool"}, {"TimeZoneIndex", "0"}};
  s.cgi["/GetTime.cgi"] = {{"method", "1"}, {"timezone", "0"}};
  s.cgi["/users/bootup_music.cgi"] = {{"enable", "yes"}};
  // The same path answers with other key names depending on the family, so the set is chosen here.
  s.cgi["/config/speaker.cgi"] =
      o ? Fields{{"SpeakerEnable", "1"}, {"SpeakerVolume", "5"}} : Fields{{"enable", "yes"}, {"volume", "5"}};
  s.cgi["/music/sys_music_list.cgi"] = {{"num", "3"}, {"items", "lullaby.mp3|f:rain.mp3|f:waves.mp3|f"}};
  s.cgi["/music/sdcard_music_list.cgi"] = {{"num", "1"}, {"page", "1"}, {"total_page", "1"}, {"items", "mine.mp3|f"}};
  s.cgi["/music/audio_player_mode.cgi"] = {{"mode", "stop"}};
  s.cgi["/music/play"] = {};
  s.cgi["/config/motion.cgi"] = {{"enable", "no"}, {"pir", "no"}, {"mbmask", "000000"}, {"sensitivity", "50"}};
  s.cgi["/motion.cgi"] = {
      {"MotionDetectionEnable", "0"}, {"MotionDetectionBlockSet", "000000"}, {"MotionDetectionSensitivity", "50"}};
  s.cgi["/config/audio_detection.cgi"] = {{"enable", "no"}, {"sensitivity", "60"}};
  s.cgi["/sdbdetection.cgi"] = {{"SoundDetectionEnable", "0"}, {"SoundDetectionDB", "60"}};
  s.cgi["/email.cgi"] = {{"EmailSMTPServerAddress", ""},  {"EmailSMTPPortNumber", "25"}, {"EmailSenderAddress", ""},
                         {"EmailReceiverAddress", ""},    {"EmailUserName", ""},         {"EmailPassword", ""},
                         {"EmailTLSAuthentication", "0"}, {"EmailScheduleEnable", "0"}};
  s.cgi["/wireless.cgi"] = {{"WirelessDisable", "0"},
                            {"ConnectionMode", "0"},
                            {"SSID", "home"},
                            {"WEPEncryption", "4"},
                            {"Key1", ""},
                            {"TxKey", "1"},
                            {"PreSharedKey", "homekey1"},
                            {"WirelessMode", "0"},
                            {"APSSID", ""},
                            {"APWEPEncryption", "0"},
                            {"APEnable", "1"}};
  s.cgi["/config/wireless.cgi"] = {{"enable", "on"},     {"mode", "managed"},   {"essid", "home"},
                                   {"auth", "WPA2-PSK"}, {"encryption", "AES"}, {"passphrase", "homekey1"}};
  s.cgi["/config/wireless_ap.cgi"] = {{"enable", "on"}, {"essid", "SimCam-AP"}};
  s.cgi["/iwireless.cgi"] = {{"enable", "ON"}, {"associate", "Yes"}};
  s.cgi["/common/wlan_sta_status.cgi"] = {{"enable", "On"}, {"associate", "YES"}};
  s.recorder = {{"recordEnable", "1"}, {"profileID", "2"}, {"recycle", "1"}, {"continuous", "0"},
                {"schedule", "0"},     {"byMotion", "1"},  {"bySound", "0"}, {"itemSize", "0"}};
  s.mail = {{"toSmtp", "0"},   {"smtpServer1", ""}, {"smtpPort1", "25"},  {"smtpUser1", ""}, {"smtpPass1", ""},
            {"receiver1", ""}, {"sender1", ""},     {"smtpEncrypt", "0"}, {"schedule", "0"}, {"itemSize", "0"}};
  // Each family's motion mask in its own form, every cell off: 25 "0"/"1" (ORVEL), 300 hex digits
  // (TAVRA) or 128 (GANTO).
  const std::string family = camera.options().family;
  const std::string mask = o ? std::string(25, '0') : family == "GANTO" ? std::string(128, '0') : std::string(300, '0');
  // put() replaces the "000000" given above and leaves the key at its place in the answer.
  put(s.cgi["/config/motion.cgi"], "mbmask", mask);
  put(s.cgi["/motion.cgi"], "MotionDetectionBlockSet", mask);
  install(camera.http());
  install(camera.https());
}

// An unknown path or key gives "". The lookup uses find(), since operator[] would add the path to
// the map and cannot be called on a const one.
std::string CameraSettingsPeer::value(const std::string& cgi, const std::string& key) const {
  std::lock_guard lock(state_->mu);
  auto it = state_->cgi.find(cgi);
  return it == state_->cgi.end() ? std::string() : get(it->second, key);
}
// Adds the path or the key when it is new. The checks the handlers make on time zones and Wi-Fi
// writes do not apply here, so a test can put in a value that a client could not.
void CameraSettingsPeer::set(const std::string& cgi, const std::string& key, const std::string& value) {
  std::lock_guard lock(state_->mu);
  put(state_->cgi[cgi], key, value);
}
std::string CameraSettingsPeer::cameraName() const {
  std::lock_guard lock(state_->mu);
  return state_->name;
}
void CameraSettingsPeer::setCameraName(const std::string& name) {
  std::lock_guard lock(state_->mu);
  state_->name = name;
}
std::string CameraSettingsPeer::password() const {
  std::lock_guard lock(state_->mu);
  return state_->password;
}
// Updates State first and then the account on each port in turn. The lock ends before
// requireAuth(), so mu is not held while calling into the servers. The user_mod.cgi handler comes
// through here as well.
void CameraSettingsPeer::setPassword(const std::string& password) {
  {
    std::lock_guard lock(state_->mu);
    state_->password = password;
  }
  const auto auth = camera_.options().auth;
  camera_.http().requireAuth(auth, "admin", password);
  camera_.https().requireAuth(auth, "admin", password);
}
// 0 lets a password change through; another number is the HTTP status that refuses it, with the
// account left unchanged.
void CameraSettingsPeer::setPasswordChangeAnswer(int httpStatus) {
  std::lock_guard lock(state_->mu);
  state_->passwordChangeStatus = httpStatus;
}
// A false flag drops the matching enable element from the recorder's XML. The stored values stay,
// and writes still reach them.
void CameraSettingsPeer::setRecorderSupport(bool recording, bool scheduleMode) {
  std::lock_guard lock(state_->mu);
  state_->recorderSupportsRecording = recording;
  state_->recorderSupportsScheduleMode = scheduleMode;
}

// A posted value for one of these keys is passed over, though the post is still answered OK. A new
// list replaces the one before.
void CameraSettingsPeer::setRecorderKeepsOnWrite(std::vector<std::string> keys) {
  std::lock_guard lock(state_->mu);
  state_->recorderKept = std::move(keys);
}

// Merges into the stored fields, where setCard() replaces everything, and takes no notice of
// recorderKept.
void CameraSettingsPeer::setRecorder(const Fields& fields) {
  std::lock_guard lock(state_->mu);
  for (const auto& [k, v] : fields) put(state_->recorder, k, v);
}
CameraSettingsPeer::Fields CameraSettingsPeer::recorder() const {
  std::lock_guard lock(state_->mu);
  return state_->recorder;
}
CameraSettingsPeer::Fields CameraSettingsPeer::mail() const {
  std::lock_guard lock(state_->mu);
  return state_->mail;
}
// Replaces the whole card with its folders and files, so calls to setFile() have to come after it.
void CameraSettingsPeer::setCard(Card card) {
  std::lock_guard lock(state_->mu);
  state_->card = std::move(card);
}
CameraSettingsPeer::Card CameraSettingsPeer::card() const {
  std::lock_guard lock(state_->mu);
  return state_->card;
}
// Derives a clip's content from its place, so that the listed size and the download agree without
// any stored bytes: "/d/h" and "a.mp4" give the 15 bytes "clip /d/h/a.mp4".
std::string CameraSettingsPeer::clipBytes(const std::string& path, const std::string& name) {
  return "clip " + path + "/" + name;
}
void CameraSettingsPeer::setFile(const std::string& path, const std::string& name, std::string bytes) {
  std::string key;
  // Brings the path to the form "/day/hour" that the lookups build, so "day/hour/" and "/day/hour"
  // reach the same key. The folder tree is not touched: the file can be downloaded, but it is
  // listed only if the tree names it.
  for (const auto& c : components(path)) key += "/" + c;
  std::lock_guard lock(state_->mu);
  state_->card.files[key + "/" + name] = std::move(bytes);
}
// Applies to downloads that start later, since a download handler copies what it needs once.
void CameraSettingsPeer::setDownload(DownloadBehaviour behaviour) {
  std::lock_guard lock(state_->mu);
  state_->download = std::move(behaviour);
}
// Lets one more delete answer go. Totals are compared, so a call made ahead of the delete counts
// for it too.
void CameraSettingsPeer::releaseDelete() {
  std::lock_guard lock(state_->mu);
  ++state_->deletesReleased;
}
int CameraSettingsPeer::deletesTaken() const {
  std::lock_guard lock(state_->mu);
  return state_->deletesTaken;
}
int CameraSettingsPeer::statusReads() const {
  std::lock_guard lock(state_->mu);
  return state_->statusReads;
}
// Lets one more piece of a stepped download go; several calls in a row release several pieces.
void CameraSettingsPeer::releaseFileStep() {
  std::lock_guard lock(state_->mu);
  ++state_->stepsReleased;
}
int CameraSettingsPeer::fileStepsSent() const { return state_->stepsSent.load(); }
// Builds the address that the "/sdcard/" prefix handler takes apart again: "/d/h" with "a b.mp4"
// gives "/sdcard/d/h/a%20b.mp4".
std::string CameraSettingsPeer::fileAddress(const std::string& path, const std::string& name) {
  auto encode = [](const std::string& t) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: where char is signed, c >> 4 would be negative for bytes above
    // 127 and index outside hex.
    for (unsigned char c : t) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  };
  std::string out = "/sdcard";
  // Splitting before encoding keeps the slashes between folders as separators, while one inside a
  // name would become "%2F".
  for (const auto& c : components(path)) out += "/" + encode(c);
  return out + "/" + encode(name);
}

// Registers the paths on one server. Handlers hold the lock while they change State and build the
// answer. Code that waits for a test or calls setPassword() has to let go of it first, because the
// releases and the password change take the same mutex.
void CameraSettingsPeer::install(HttpPeer& peer) {
  auto st = state_;
  // Writes arrive as a query (GET) or a form body (POST); either updates the CGI's state.
  auto writes = [](const HttpExchange& ex) {
    // The method alone picks the source, so a POST that also has a query gets its query ignored.
    Fields f = parseForm(ex.request().method == "POST" ? std::string_view(ex.request().body)
                                                       : std::string_view(ex.request().query));
    // These two names are left out so that they are neither stored nor echoed in later answers.
    std::erase_if(f, [](const auto& kv) { return kv.first == "ConfigReboot" || kv.first == "act"; });
    return f;
  };
  // The common kind: the state is written and answered back whole.
  auto stateful = [st, writes](const std::string& cgi) {
    return [st, writes, cgi](HttpExchange& ex) {
      std::string body;
      {
        std::lock_guard lock(st->mu);
        auto& fields = st->cgi[cgi];
        // A request without fields changes nothing and so is a plain read. With "mirror=on" the
        // stored "off" is replaced first, and the answer already shows "on". Names not seen before
        // are added at the end.
        for (auto& [k, v] : writes(ex)) put(fields, k, v);
        body = lines(fields);
      }
      ex.respond(200, body);
    };
  };
  for (const char* cgi : {"/config/sensor.cgi",
                          "/image.cgi",
                          "/config/ptz_info.cgi",
                          "/config/ptz_home.cgi",
                          "/config/ptz_preset_list.cgi",
                          "/config/mounttype.cgi",
                          "/config/displaymode.cgi",
                          "/daynight.cgi",
                          "/config/icr.cgi",
                          "/config/light_ctrl.cgi",
                          "/config/led.cgi",
                          "/config/led_mode.cgi",
                          "/config/thermal_detection.cgi",
                          "/config/privacy.cgi",
                          "/users/env_sound_lv.cgi",
                          "/users/bootup_music.cgi",
                          "/config/speaker.cgi",
                          "/music/sys_music_list.cgi",
                          "/music/sdcard_music_list.cgi",
                          "/music/audio_player_mode.cgi",
                          "/config/motion.cgi",
                          "/motion.cgi",
                          "/config/audio_detection.cgi",
                          "/sdbdetection.cgi",
                          "/email.cgi",
                          "/config/wireless_ap.cgi",
                          "/iwireless.cgi",
                          "/common/wlan_sta_status.cgi"})
    peer.handle(cgi, stateful(cgi));
  // Wi-Fi: a client write (the non-ORVEL CGI, or ORVEL's "WirelessDisable" form) is counted and,
  // on demand, refused with the state left as it was. Repeater writes share ORVEL's CGI.
  for (const char* cgi : {"/wireless.cgi", "/config/wireless.cgi"})
    peer.handle(cgi, [st, writes, cgi = std::string(cgi)](HttpExchange& ex) {
      const Fields written = writes(ex);
      // On "/config/wireless.cgi" any field makes it a client write. On "/wireless.cgi" it takes a
      // non-empty WirelessDisable, and "0" is enough, since the text is tested and not the number.
      const bool client = !written.empty() && (cgi == "/config/wireless.cgi" || !get(written, "WirelessDisable").empty());
      std::string body;
      {
        std::lock_guard lock(st->mu);
        if (client) {
          // Counted before the refusal, so wirelessWrites() includes refused attempts.
          ++st->wirelessWrites;
          if (st->refuseWireless) {
            ex.respond(400, "error=wireless\r\n");
            return;
          }
        }
        auto& fields = st->cgi[cgi];
        for (const auto& [k, v] : written) put(fields, k, v);
        body = lines(fields);
      }
      ex.respond(200, body);
    });
  // A time zone index outside the family's table is refused, the state left as it was.
  for (const char* cgi : {"/config/datetime.cgi", "/datetime.cgi"})
    peer.handle(cgi, [st, writes, cgi = std::string(cgi)](HttpExchange& ex) {
      const Fields written = writes(ex);
      std::string body;
      {
        std::lock_guard lock(st->mu);
        // The fields are all checked before the first is stored, so a write that pairs a bad index
        // with a new time server changes nothing. The comparison is by text: "05" does not match
        // "5".
        for (const auto& [k, v] : written)
          if ((k == "timezone" || k == "TimeZoneIndex") &&
              std::find(st->zoneIndices.begin(), st->zoneIndices.end(), v) == st->zoneIndices.end()) {
            ex.respond(400, "error=timezone\r\n");
            return;
          }
        auto& fields = st->cgi[cgi];
        for (const auto& [k, v] : written) put(fields, k, v);
        body = lines(fields);
      }
      ex.respond(200, body);
    });
  // The time is read and set through other names on Z17 cameras; the time server is the camera's own.
  peer.handle("/GetTime.cgi", stateful("/GetTime.cgi"));
  peer.handle("/SetTime.cgi", [st](HttpExchange& ex) {
    std::lock_guard lock(st->mu);
    ex.respond(200, lines(st->cgi["/GetTime.cgi"]));
  });

  // Pan/tilt moves answer the position (absolute) or the step taken (relative).
  peer.handle("/config/ptz_pos.cgi", stateful("/config/ptz_pos.cgi"));
  peer.handle("/config/ptz_move.cgi", [st, writes](HttpExchange& ex) {
    std::string body;
    {
      std::lock_guard lock(st->mu);
      auto& pos = st->cgi["/config/ptz_pos.cgi"];
      // Stored under the path that reads the position, so the move shows there at once. An axis
      // that is not written keeps its value: "p=30" from the start gives p=30 and t=0.
      for (auto& [k, v] : writes(ex)) put(pos, k, v);
      body = lines(pos);
    }
    ex.respond(200, body);
  });
  // Echoes the step and leaves the stored position as it is.
  peer.handle("/config/ptz_move_rel.cgi", [writes](HttpExchange& ex) { ex.respond(200, lines(writes(ex))); });

  // Speaker: ORVEL writes through the audio configuration, reads through the speaker CGI.
  peer.handle("/audiocfg.cgi", [st, writes](HttpExchange& ex) {
    std::string body;
    {
      std::lock_guard lock(st->mu);
      auto& spk = st->cgi["/config/speaker.cgi"];
      // Other audio fields in the request are dropped. The two that are kept land in the entry
      // that "/config/speaker.cgi" reads.
      for (auto& [k, v] : writes(ex))
        if (k == "SpeakerEnable" || k == "SpeakerVolume") put(spk, k, v);
      body = "enable=yes\r\n" + lines(spk);
    }
    ex.respond(200, body);
  });

  // Name: written in each family's form, read by "GetName.cgi".
  auto name = [st, writes](const char* key) {
    // key is captured as a pointer, so it has to be a string literal or outlive the handler in
    // some other way.
    return [st, writes, key](HttpExchange& ex) {
      std::string body;
      {
        std::lock_guard lock(st->mu);
        for (auto& [k, v] : writes(ex))
          if (k == key) st->name = v;
        body = "name=" + st->name + "\r\n";
      }
      ex.respond(200, body);
    };
  };
  // The empty key matches no named field, so this path reads the name without changing it.
  peer.handle("/GetName.cgi", name(""));
  peer.handle("/SetName.cgi", name("Name"));
  peer.handle("/system.cgi", name("CameraName"));
  peer.handle("/config/camera_info.cgi", name("name"));

  // Password: the account changes at once, on both ports.
  peer.handle("/config/user_mod.cgi", [this, st, writes](HttpExchange& ex) {
    const Fields f = writes(ex);
    // get() returns "" for an absent field, so these tests also turn away a request that lacks the
    // name or the password.
    if (get(f, "name") != "admin" || get(f, "password").empty()) {
      ex.respond(400, "error=bad request\r\n");
      return;
    }
    int refusal = 0;
    {
      // The status is copied out and the lock let go, because setPassword() below locks the same
      // mutex, which is not recursive.
      std::lock_guard lock(st->mu);
      refusal = st->passwordChangeStatus;
    }
    if (refusal != 0) {
      ex.respond(refusal, "error=password not changed\r\n");
      return;
    }
    // The new account is in force before the answer leaves, as on the camera.
    setPassword(get(f, "password"));
    ex.respond(200, "OK\r\n");
  });

  // Music playback: the request is remembered and answered as the player's state.
  auto play = [st, writes](HttpExchange& ex) {
    std::string body;
    {
      std::lock_guard lock(st->mu);
      auto& p = st->cgi["/music/play"];
      // Replaces the previous request whole instead of merging, so a song chosen earlier leaves no
      // fields behind.
      p = writes(ex);
      // std::map keeps references valid when a key is added, so p can still be used after this
      // line.
      put(st->cgi["/music/audio_player_mode.cgi"], "mode", "play");
      body = lines(p) + "result=ok\r\n";
    }
    ex.respond(200, body);
  };
  peer.handle("/music/sys_music_play.cgi", play);
  peer.handle("/music/sdcard_play.cgi", play);
  peer.handle("/music/music_stop.cgi", [st](HttpExchange& ex) {
    {
      std::lock_guard lock(st->mu);
      put(st->cgi["/music/audio_player_mode.cgi"], "mode", "stop");
    }
    ex.respond(200, "result=ok\r\n");
  });
  peer.handle("/sitesurvey.cgi", [st](HttpExchange& ex) {
    std::string body;
    {
      std::lock_guard lock(st->mu);
      body = "Total=" + std::to_string(st->survey.size()) + "\r\n";
      // Channels are not part of a network's data; both survey paths number them from 1 by place
      // in the list.
      int channel = 1;
      for (const auto& n : st->survey)
        body += "SSID=" + n.ssid + "\r\nChannel=" + std::to_string(channel++) +
                "\r\nEncryption=" + (n.secured ? "4" : "0") + "\r\nSignal=" + std::to_string(n.signal) + "\r\n";
    }
    ex.respond(200, body);
  });
  peer.handle("/config/wlansurvey.cgi", [st](HttpExchange& ex) {
    std::string body;
    {
      std::lock_guard lock(st->mu);
      body = "num=" + std::to_string(st->survey.size()) + "\r\n";
      int channel = 1;
      for (const auto& n : st->survey)
        body += "ssid=" + n.ssid + "\r\nchannel=" + std::to_string(channel++) +
                "\r\nsignal=" + std::to_string(n.signal) + "\r\nauth=" + (n.secured ? "WPA2-PSK" : "open") +
                "\r\nencryption=" + (n.secured ? "AES" : "none") + "\r\n";
    }
    ex.respond(200, body);
  });

  // Recorder: XML read, form write.
  peer.handle("/cgi/admin/recorder.cgi", [st](HttpExchange& ex) {
    std::lock_guard lock(st->mu);
    if (ex.request().method == "POST") {
      // A write replaces the schedule items; other keys keep their value unless written.
      std::erase_if(st->recorder, [](const auto& kv) { return kv.first.find("item") != std::string::npos; });
      for (auto& [k, v] : parseForm(ex.request().body))
        if (std::find(st->recorderKept.begin(), st->recorderKept.end(), k) == st->recorderKept.end())
          put(st->recorder, k, v);
      ex.respond(200, "OK\r\n");
      return;
    }
    const Fields& r = st->recorder;
    std::string items;
    // Items keep their stored names and order, with itemSize among them.
    for (const auto& [k, v] : r)
      if (k.find("item") != std::string::npos) items += "<" + k + ">" + xmlEscape(v) + "</" + k + ">";
    const std::string enable =
        st->recorderSupportsRecording ? "<enable>" + get(r, "recordEnable") + "</enable>" : std::string();
    const std::string scheduleEnable =
        st->recorderSupportsScheduleMode ? "<enable>" + get(r, "schedule") + "</enable>" : std::string();
    // toSD has no stored value at first, so the card is reported as an enabled target until a
    // write or the test sets the field.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><config><record>" + enable + "<profileID>" +
        get(r, "profileID") + "</profileID><recycle>" + get(r, "recycle") +
        "</recycle><continuous>" + get(r, "continuous") + "</continuous><recordTo><toSD><enable>" +
        (get(r, "toSD").empty() ? "1" : get(r, "toSD")) + "</enable></toSD></recordTo><schedule>" +
        scheduleEnable + items + "</schedule><triggerBy><byMotion>" + get(r, "byMotion") +
        "</byMotion><bySound>" + get(r, "bySound") + "</bySound></triggerBy></record></config></root>";
    ex.respond(200, xml, "text/xml");
  });

  // Snapshot by e-mail (families other than ORVEL): XML read, form write.
  peer.handle("/cgi/admin/adv_snapshot_cont.cgi", [st](HttpExchange& ex) {
    std::lock_guard lock(st->mu);
    if (ex.request().method == "POST") {
      // Merges without erasing first, unlike the recorder, so schedule items that a write leaves
      // out stay.
      for (auto& [k, v] : parseForm(ex.request().body)) put(st->mail, k, v);
      ex.respond(200, "OK\r\n");
      return;
    }
    const Fields& m = st->mail;
    std::string mail, items;
    // These fields come in a fixed order, whatever the order of the write, and one without a value
    // gives an empty element.
    for (const char* k : {"smtpServer1", "smtpPort1", "smtpUser1", "smtpPass1", "receiver1", "sender1", "smtpEncrypt"})
      mail += std::string("<") + k + ">" + xmlEscape(get(m, k)) + "</" + k + ">";
    for (const auto& [k, v] : m)
      if (k.find("item") != std::string::npos) items += "<" + k + ">" + xmlEscape(v) + "</" + k + ">";
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><mail>" + mail +
                            "</mail><snapshot><schedule><enable>" + get(m, "schedule") + "</enable>" + items +
                            "</schedule><snapTo><toSmtp>" + get(m, "toSmtp") + "</toSmtp></snapTo></snapshot></root>";
    ex.respond(200, xml, "text/xml");
  });

  // SD card.
  auto cardStatus = [](const Card& c) {
    return "status=" + c.status + "\r\ntotal=" + c.total + "\r\nused=" + c.used + "\r\nfree=" + c.free + "\r\n";
  };
  peer.handle("/config/sdcard.cgi", [st, cardStatus](HttpExchange& ex) {
    std::lock_guard lock(st->mu);
    ++st->statusReads;
    // With formatReads = 2 the format answer and the next two reads say "formatting", and the
    // third read says "ready". A negative count skips this block, so such a format does not end
    // through reads.
    if (st->formatRunning && st->formatReadsLeft >= 0) {
      // A format this card started ends after its reads.
      if (st->formatReadsLeft == 0) {
        st->card.status = "ready";
        st->formatRunning = false;
      } else {
        --st->formatReadsLeft;
      }
    }
    ex.respond(200, cardStatus(st->card));
  });
  peer.handle("/config/sdcard_format.cgi", [st, cardStatus](HttpExchange& ex) {
    std::lock_guard lock(st->mu);
    // Without format=go the request is refused before the card is touched.
    if (ex.request().param("format").value_or("") != "go") {
      ex.respond(400, "error=format\r\n");
      return;
    }
    st->card.tree.clear();
    st->card.files.clear();
    st->card.used = "0KB";
    st->card.free = st->card.total;
    st->formatReadsLeft = st->card.formatReads;
    // With formatReads = 0 the format is over at once: the card is emptied and its status text
    // stays as it was.
    st->formatRunning = st->card.formatReads != 0;
    if (st->formatRunning) st->card.status = "formatting";
    ex.respond(200, cardStatus(st->card));
  });
  // The size the card lists for a file: its bytes' length.
  auto fileSize = [](const Card& c, const std::string& day, const std::string& hour, const std::string& name) {
    // The key has the form that setFile() builds. The fallback has to match the one in fileBytes
    // below, or the listed size would differ from the length of the download.
    const std::string key = "/" + day + "/" + hour + "/" + name;
    if (auto f = c.files.find(key); f != c.files.end()) return f->second.size();
    return clipBytes("/" + day + "/" + hour, name).size();
  };
  // One folder's entries: days at "/", hours at "/day", clips at "/day/hour".
  auto entries = [fileSize](const Card& c, const std::string& path, bool& exists) {
    std::vector<std::string> out;
    const auto parts = components(path);
    exists = true;
    if (parts.empty()) {
      // An entry is a name, a kind and a number: for a folder the count of what it holds, for a
      // clip its size in bytes. A day with two hours reads "day|d|2".
      for (const auto& [day, hours] : c.tree) out.push_back(day + "|d|" + std::to_string(hours.size()));
    } else if (parts.size() == 1) {
      auto d = c.tree.find(parts[0]);
      // The comma operator sets exists and then returns the still empty list.
      if (d == c.tree.end()) return exists = false, out;
      for (const auto& [hour, clips] : d->second) out.push_back(hour + "|d|" + std::to_string(clips.size()));
    } else if (parts.size() == 2) {
      auto d = c.tree.find(parts[0]);
      if (d == c.tree.end() || !d->second.contains(parts[1])) return exists = false, out;
      for (const auto& clip : d->second.at(parts[1]))
        out.push_back(clip + "|f|" + std::to_string(fileSize(c, parts[0], parts[1], clip)));
    } else {
      exists = false;
    }
    return out;
  };
  // An answer's lines in the card's order of the moment.
  auto lines = [](const Card& c, std::vector<std::pair<std::string, std::string>> kv) {
    if (!c.statusLine) std::erase_if(kv, [](const auto& p) { return p.first == "sd_status"; });
    if (c.itemsBeforePath) {
      auto items = std::find_if(kv.begin(), kv.end(), [](const auto& p) { return p.first == "items"; });
      // Rotating by one element moves items to the front and keeps the order of the others.
      if (items != kv.end()) std::rotate(kv.begin(), items, items + 1);
    }
    if (c.reversedLines) std::reverse(kv.begin(), kv.end());
    std::string out;
    for (const auto& [k, v] : kv) out += k + "=" + v + "\r\n";
    return out;
  };
  auto listing = [entries, lines](const Card& c, const std::string& path, int page) {
    bool exists = false;
    const auto all = entries(c, path, exists);
    const int size = std::max(1, c.pageSize);
    // Rounds up, and an empty folder still has one page: 5 entries at 2 a page give (5 + 2 - 1) /
    // 2 = 3 pages.
    const int total = std::max(1, static_cast<int>((all.size() + size - 1) / size));
    // A page out of range is pulled in: with 3 pages, 9 becomes 3 and 0 becomes 1.
    page = std::clamp(page, 1, total);
    std::string items;
    // Page 3 at 2 a page covers the indices 4 and 5; with 5 entries the first bound stops it after
    // index 4.
    for (size_t i = static_cast<size_t>(page - 1) * size; i < all.size() && i < static_cast<size_t>(page) * size; ++i)
      items += (items.empty() ? "" : ":") + all[i];
    // Changes the reported number alone; the items still come from the page asked for.
    const int shown = c.stuckPage > 0 ? c.stuckPage : page;
    return lines(c, {{"path", path},
                     {"sd_status", c.status},
                     {"page", std::to_string(shown)},
                     {"total_page", std::to_string(total)},
                     {"num", std::to_string(all.size())},
                     {"items", items}});
  };
  peer.handle("/config/sdcard_list.cgi", [st, listing](HttpExchange& ex) {
    const auto& r = ex.request();
    const std::string path = r.param("path").value_or("/");
    // atoi gives 0 for text without a number, which listing() then raises to page 1.
    const int page = std::atoi(r.param("page").value_or("1").c_str());
    std::lock_guard lock(st->mu);
    ex.respond(200, listing(st->card, path, page));
  });
  peer.handle("/config/sdcard_delete.cgi", [st, lines](HttpExchange& ex) {
    const auto& r = ex.request();
    const std::string path = r.param("path").value_or("");
    const auto parts = components(path);
    std::string answer;
    int ticket = 0;
    {
      std::lock_guard lock(st->mu);
      Card& c = st->card;
      // A delete refused here changes nothing and takes no number, so it does not disturb the
      // matching of answers to releases.
      if (c.deleteHttpStatus != 0) {
        ex.respond(c.deleteHttpStatus, "error=delete\r\n");
        return;
      }
      auto& tree = c.tree;
      std::string items;
      for (const auto& name : splitColon(r.param("name").value_or(""))) {
        // The depth decides what the names mean: days at the top, hours inside a day, clips inside
        // an hour. A deeper path leaves present false, so nothing is deleted.
        bool folder = parts.size() < 2;
        bool present = false;
        if (parts.empty()) {
          present = tree.contains(name);
        } else if (parts.size() == 1) {
          // contains() goes first, because operator[] on its own would create the folder that was
          // asked about.
          present = tree.contains(parts[0]) && tree[parts[0]].contains(name);
        } else if (parts.size() == 2 && tree.contains(parts[0]) && tree[parts[0]].contains(parts[1])) {
          const auto& clips = tree[parts[0]][parts[1]];
          present = std::find(clips.begin(), clips.end(), name) != clips.end();
        }
        // The bare name is compared at each level, so an entry in undeletable holds for a folder
        // and a clip alike.
        const bool refused = std::find(c.undeletable.begin(), c.undeletable.end(), name) != c.undeletable.end();
        const bool deleted = present && !refused;
        if (deleted) {
          if (parts.empty()) {
            tree.erase(name);
          } else if (parts.size() == 1) {
            tree[parts[0]].erase(name);
          } else {
            std::erase(tree[parts[0]][parts[1]], name);
            c.files.erase("/" + parts[0] + "/" + parts[1] + "/" + name);
          }
        }
        // Each name gets its own result, 1 when it was deleted. For a clip "a", the list "a:a"
        // gives "a|f|1:a|f|0", since the second finds nothing left.
        items += (items.empty() ? "" : ":") + name + (folder ? "|d|" : "|f|") + (deleted ? "1" : "0");
      }
      // Built under the lock, so an answer held back still shows the card as it was right after
      // this delete.
      answer = lines(c, {{"path", path}, {"sd_status", c.status}, {"items", items}});
      // Numbers run from 1. A delete that is not held adds its own release, so it passes the wait
      // below at once when no held one is pending.
      ticket = ++st->deletesTaken;
      if (!c.holdDelete) ++st->deletesReleased;
    }
    // A late answer: the card has deleted, the answer waits until the test lets it go (bounded).
    for (int waited = 0;; ++waited) {
      {
        // The lock is taken for each look and dropped while sleeping, so releaseDelete() can get
        // in. About 12000 sleeps of 5 ms make a limit of some 60 seconds, after which the handler
        // returns without an answer.
        std::lock_guard lock(st->mu);
        if (st->deletesReleased >= ticket) break;
      }
      if (waited > 12000 || !ex.sleepFor(std::chrono::milliseconds(5))) return;
    }
    ex.respond(200, answer);
  });
  // The bytes of a file of the card: those the test gave, else the listed clip's placeholder.
  auto fileBytes = [](const State& s, const std::vector<std::string>& parts,
                      const std::string& file) -> std::optional<std::string> {
    // Files lie exactly two folders deep, in a day and an hour.
    if (parts.size() != 2) return std::nullopt;
    const std::string key = "/" + parts[0] + "/" + parts[1] + "/" + file;
    // Bytes given by the test win over the placeholder and need no entry in the tree. They are
    // returned as a copy, so the caller can send them after letting go of the lock.
    if (auto f = s.card.files.find(key); f != s.card.files.end()) return f->second;
    const auto& tree = s.card.tree;
    if (tree.contains(parts[0]) && tree.at(parts[0]).contains(parts[1])) {
      const auto& clips = tree.at(parts[0]).at(parts[1]);
      if (std::find(clips.begin(), clips.end(), file) != clips.end())
        return clipBytes("/" + parts[0] + "/" + parts[1], file);
    }
    return std::nullopt;
  };
  // A file's body with its length, in the pieces the test releases one by one.
  auto sendFile = [st](HttpExchange& ex, const std::string& bytes, int steps) {
    // One step or fewer sends the body whole without waiting for a release, and still counts as
    // one step sent.
    if (steps <= 1) {
      ex.respond(200, bytes, "video/mp4");
      ++st->stepsSent;
      return;
    }
    HttpFields head;
    head.add("Content-Type", "video/mp4");
    head.add("Content-Length", std::to_string(bytes.size()));
    if (!ex.writeHead(200, head)) return;
    // Rounds up so that the pieces cover the whole body: 10 bytes in 4 steps give 3, 3, 3 and 1.
    const size_t piece = (bytes.size() + steps - 1) / steps;
    for (int k = 0; k < steps; ++k) {
      // The wait starts anew for each piece, so the limit of about 30 seconds (6000 sleeps of 5
      // ms) holds per piece and not for the download.
      for (int waited = 0;; ++waited) {
        {
          std::lock_guard lock(st->mu);
          // Piece k, counted from 0, leaves once more than k releases have been made.
          if (st->stepsReleased > k) break;
        }
        // Bounded: a test that never releases does not hold the peer's thread for ever.
        if (waited > 6000 || !ex.sleepFor(std::chrono::milliseconds(5))) return;
      }
      // 5 bytes in 4 steps give pieces of 2, 2, 1 and 0. The last would start at 6, and substr()
      // throws when the start lies past the end, so it is held at 5.
      const size_t from = std::min(bytes.size(), static_cast<size_t>(k) * piece);
      if (!ex.write(std::string_view(bytes).substr(from, piece))) return;
      ++st->stepsSent;
    }
  };
  peer.handle("/config/sdcard_download.cgi", [st, fileBytes, sendFile](HttpExchange& ex) {
    const auto& r = ex.request();
    const std::string path = r.param("path").value_or(""), file = r.param("file").value_or("");
    const auto parts = components(path);
    std::optional<std::string> bytes;
    DownloadBehaviour how;
    {
      std::lock_guard lock(st->mu);
      bytes = fileBytes(*st, parts, file);
      how = st->download;
    }
    // The file is looked up before the mode is used, so a path the card does not have gives 404 in
    // each mode.
    if (!bytes) {
      ex.respond(404, "error=no such file\r\n");
      return;
    }
    // Direct sends the bytes from here. Redirect points the client to the "/sdcard/" path on the
    // same host, where the prefix handler below looks up the file again and applies the same
    // steps.
    switch (how.mode) {
      case Download::Direct:
        sendFile(ex, *bytes, how.steps);
        return;
      case Download::Unauthorized: {
        HttpFields f;
        f.add("WWW-Authenticate", "Basic realm=\"camera\"");
        ex.respond(401, "401 Unauthorized\r\n", "text/plain", f);
        return;
      }
      case Download::Redirect:
      case Download::OtherPort: {
        // The file's address on the host and port the client named (through a relay tunnel that
        // is the tunnel's local end), or under the other server given.
        const std::string base = how.mode == Download::OtherPort
                                     ? how.redirectBase
                                     : std::string(ex.request().tls ? "https://" : "http://") + r.header("Host");
        HttpFields f;
        f.add("Location", base + fileAddress(path, file));
        ex.respond(302, "", "text/plain", f);
        return;
      }
    }
  });
  peer.handlePrefix("/sdcard/", [st, fileBytes, sendFile](HttpExchange& ex) {
    std::vector<std::string> parts;
    // Splitting comes before decoding, so a "%2F" inside a name does not add a folder level.
    for (const auto& c : components(ex.request().path.substr(std::strlen("/sdcard")))) parts.push_back(decode(c));
    std::optional<std::string> bytes;
    int steps = 1;
    // Day, hour and file name are all needed; another depth leaves bytes empty and ends in 404.
    if (parts.size() == 3) {
      std::lock_guard lock(st->mu);
      bytes = fileBytes(*st, {parts[0], parts[1]}, parts[2]);
      steps = st->download.steps;
    }
    if (!bytes) {
      ex.respond(404, "error=no such file\r\n");
      return;
    }
    sendFile(ex, *bytes, steps);
  });
}

// Both survey paths read this list and keep its order, which also decides the channel numbers.
void CameraSettingsPeer::setSurvey(std::vector<Network> networks) {
  std::lock_guard lock(state_->mu);
  state_->survey = std::move(networks);
}

// Repeater writes on "/wireless.cgi", which come without WirelessDisable, still go through while
// this is on.
void CameraSettingsPeer::setRefuseWirelessWrite(bool refuse) {
  std::lock_guard lock(state_->mu);
  state_->refuseWireless = refuse;
}

int CameraSettingsPeer::wirelessWrites() const {
  std::lock_guard lock(state_->mu);
  return state_->wirelessWrites;
}

}  // namespace tessara::peers
