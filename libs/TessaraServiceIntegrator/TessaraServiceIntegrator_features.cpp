// The feature file as the hub and the screens ask it (the account's site added where the feature
// file needs it), the setup log switch with its upload, the camera boot-up chime, the site query and
// two text helpers.
#include <filesystem>

#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebug.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "platform/crypto/Random.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"

using platform::Value;

namespace {

// Spelled out as ASCII ranges because std::isalnum depends on the locale and could let other bytes
// through unescaped.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Returns a copy, so the result stays valid after the entry, often a temporary from the feature
// file, is gone. A missing key or an entry that is no object gives null.
Value entryUnder(const Value& entry, const char* key) {
  if (!entry.is_object()) return Value();
  auto it = entry.find(key);
  return it == entry.end() ? Value() : *it;
}

}  // namespace

// ---- feature queries ----

Value TessaraServiceIntegrator::getAppList() const {
  // _featureman may be unset. The queries below then answer with a neutral value (null, nullopt,
  // false, an empty text or list) instead of failing, so callers can't tell a missing feature file
  // from a missing entry by the answer alone.
  return _featureman ? _featureman->getAppList() : Value();
}

Value TessaraServiceIntegrator::getConfigMobilePages() const {
  return _featureman ? _featureman->getConfigMobilePages() : Value();
}

std::optional<std::string> TessaraServiceIntegrator::getConfigADModeWithCountry(const std::string& country) const {
  return _featureman ? _featureman->getConfigADModeWithCountry(country) : std::nullopt;
}

int64_t TessaraServiceIntegrator::getConfigRelayCountdown() const {
  // Without a feature file the manager's own default budget applies.
  return _featureman ? _featureman->getConfigRelayCountdownWithSite(usersite()) : 300;
}

bool TessaraServiceIntegrator::isSupportRecorderByType(uint64_t kind) const {
  return _featureman && _featureman->isSupportRecorderByType(kind, usersite());
}

std::optional<std::string> TessaraServiceIntegrator::getRecorderURLByType(uint64_t kind) const {
  return _featureman ? _featureman->getURLByRecorderType(kind, usersite()) : std::nullopt;
}

void TessaraServiceIntegrator::reloadFeature() {
  if (_featureman) _featureman->refreshFeatureFile();
}

bool TessaraServiceIntegrator::getModelSupportSite(const std::string& model, const std::string& hwVer) const {
  return _featureman && _featureman->getModelSupportSite(model, usersite(), hwVer);
}

std::optional<std::string> TessaraServiceIntegrator::getModelGroup(const std::string& model) const {
  return _featureman ? _featureman->getModelGroup(model) : std::nullopt;
}

std::vector<std::string> TessaraServiceIntegrator::getSupportedDeviceGroupsByApp(uint64_t app) const {
  return _featureman ? _featureman->getDeviceGroupsByApp(app) : std::vector<std::string>();
}

// Builds one object per model, with "image" present only when the feature file has a type 3 entry
// for it. Callers must expect the key to be absent; without a feature file the array is empty, not
// null.
Value TessaraServiceIntegrator::getSupportedModelsInGroup(const std::string& group, uint64_t app) const {
  Value out = Value::array();
  if (!_featureman) return out;
  for (const auto& model : _featureman->getModelsInGroup(group, app)) {
    Value entry = {{"model", model}};
    Value image = _featureman->getDeviceConfigWithType(3, model, "", "");
    if (!image.is_null()) entry["image"] = std::move(image);
    out.push_back(std::move(entry));
  }
  return out;
}

std::optional<std::vector<std::string>> TessaraServiceIntegrator::getSupportedHWVersion(
    const std::string& model) const {
  return _featureman ? _featureman->getHWVersion(model) : std::nullopt;
}

Value TessaraServiceIntegrator::getModelFeature(const std::string& model, const std::string& hwVer) const {
  if (!_featureman) return Value::array();
  // The type 1 entry is not returned as it stands: getDeviceFeatureArray turns it into the result,
  // with the same model, type and hardware version passed along.
  return getDeviceFeatureArray(_featureman->getDeviceConfigWithType(1, model, hwVer, ""), model, 1, hwVer);
}

Value TessaraServiceIntegrator::getModelSupportedQIGTypeBySetupType(uint64_t setupType, const std::string& model,
                                                                    const std::string& hwVer) const {
  if (!_featureman) return Value();
  const char* key = setupType == 0 ? "qrcode" : setupType == 1 ? "manual" : "";
  return entryUnder(_featureman->getDeviceConfigWithType(0, model, hwVer, ""), key);
}

Value TessaraServiceIntegrator::getModelSetupQIGByType(uint64_t guideType, const std::string& model,
                                                       const std::string& hwVer) const {
  if (!_featureman) return Value();
  static const char* kGuides[] = {"", "ethernet", "plc", "direct", "wps", "outfit", "power", "ble"};
  // The position in the table is the guide number, so 2 reads "plc" and 7 reads "ble"; reordering
  // the names would change what callers get. The bound test comes before the index because 8 and
  // above would read past the array.
  const char* key = guideType < std::size(kGuides) ? kGuides[guideType] : "";
  return entryUnder(_featureman->getDeviceConfigWithType(0, model, hwVer, ""), key);
}

Value TessaraServiceIntegrator::getTessaraConfig() const {
  return _featureman ? _featureman->getTessaraConfig() : Value();
}

std::string TessaraServiceIntegrator::getSSIDPrefix(const std::string& model) const {
  return _featureman ? _featureman->getSSIDPrefix(model) : std::string();
}

std::optional<std::string> TessaraServiceIntegrator::getWebPagesURLByTag(const std::string& tag) const {
  return _featureman ? _featureman->getWebURLByWeb_pageTag(tag) : std::nullopt;
}

bool TessaraServiceIntegrator::isSupportedInTessaraLiteByModel(const std::string& model) const {
  return getModelGroup(model).has_value();
}

std::optional<std::string> TessaraServiceIntegrator::getSupportAPPNameByModel(const std::string& model) const {
  return _featureman ? _featureman->getSupportedAPPNameByModel(model) : std::nullopt;
}

std::optional<std::string> TessaraServiceIntegrator::getAppDownloadURLByAPPName(const std::string& name) const {
  return _featureman ? _featureman->getAPPDownloadURLByName(name) : std::nullopt;
}

// ---- setup log ----

void TessaraServiceIntegrator::setIsSetupLoggingActivate(bool on) {
  // Switching on opens a log. Switching off flushes it, copies it to the documents folder, uploads
  // its lines and only then closes it. In both cases the new state is handed on afterwards to the
  // helpers and cameras that exist at that moment.
  isSetupLoggingActivate = on;
  if (on) {
    _logFilePath = myDebug::initLogger();
  } else {
    if (!_logFilePath.empty()) {
      // Must come before the copy and the read, or lines still buffered would be missing from
      // both.
      myDebug::flushLogger();
      const std::filesystem::path copy = platform::paths::documentsDirectory() / "setup.log";
      std::error_code ec;
      // copy_file without an overwrite option fails when the target exists, so the previous copy
      // has to go first. The error_code form keeps a missing file from throwing.
      std::filesystem::remove(copy, ec);
      std::filesystem::copy_file(_logFilePath, copy, ec);  // a failed copy is ignored
      std::string text;
      if (platform::paths::readFile(_logFilePath, text)) {
        // Lines were masked as they were written: no secret is in the file.
        Value lines = Value::array();
        size_t start = 0;
        for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
          lines.push_back(text.substr(start, at - start));
        // The loop stops at the last line break, so the rest is added here: "a\nb" gives "a" and
        // "b", and a text ending in a line break gives a final empty line.
        lines.push_back(text.substr(start));
        // Each upload gets a fresh session id. An answer of 200 to command 43 has no route in
        // successRoute and raises no event.
        issue(43, Value{{"session", GetUUID()}, {"setup", lines}});
      }
    }
    // Runs even when no path was set. Clearing the path afterwards means that a second switch-off
    // uploads nothing.
    myDebug::removeLogger();
    _logFilePath.clear();
  }
  if (_wcpCtrl) _wcpCtrl->setIsSetupLoggingActivate(on);
  if (_oaAPI) _oaAPI->setIsSetupLoggingActivate(on);
  for (const auto& rec : _loginResult) {
    if (rec->device_type != tessaraDevice::kTypeCamera) continue;
    if (auto cam = rec->deviceObject.camera()) cam->setIsSetupLoggingActivate(on);
  }
}

// ---- boot-up chime ----

namespace {
// A key shorter than kMacKeyLength is looked up through findDevice; a longer one is taken as a MAC
// address and searched in the local list. The result is null without a key, without a matching
// record, or when the record holds no camera.
std::shared_ptr<tessaraCameraController> chimeCamera(const TessaraServiceIntegrator& tsi,
                                                     TessaraServiceIntegrator::DeviceList& local,
                                                     const std::optional<std::string>& key) {
  if (!key) return nullptr;
  std::shared_ptr<tessaraDevice> rec;
  if (key->size() < TessaraServiceIntegrator::kMacKeyLength) {
    rec = tsi.findDevice(*key);
  } else {
    // The address must match exactly, including case. A record without a delegate is passed over,
    // so a later one with the same address can still be chosen.
    for (const auto& d : local)
      if (d->mac_address == *key && d->hasDelegate()) {
        rec = d;
        break;
      }
  }
  return rec ? rec->deviceObject.camera() : nullptr;
}
}  // namespace

// True means only that a camera was found and asked; the chime's state is not part of this return
// value.
bool TessaraServiceIntegrator::getBootUpMusicState(const std::optional<std::string>& key) {
  auto cam = chimeCamera(*this, _localDevice, key);
  if (!cam) return false;
  cam->getBootUpMusicState();
  return true;
}

bool TessaraServiceIntegrator::setBootUpMusicState(const std::optional<std::string>& key, bool enable) {
  auto cam = chimeCamera(*this, _localDevice, key);
  if (!cam) return false;
  cam->setBootUpMusicState(enable);
  return true;
}

// ---- site query and text helpers ----

bool TessaraServiceIntegrator::getCurrentTessaraSite() {
  // The site can be asked before any sign-in: a missing client is created here, while an existing
  // one is kept along with its host. Options and host set on this object take precedence over the
  // settings.
  if (!_oaAPI) {
    const OpenAccessAPI::NetOptions options =
        cloudOptions_ ? *cloudOptions_ : OpenAccessAPI::NetOptions::fromSettings();
    const std::string host =
        !defaultApiHost_.empty() ? defaultApiHost_ : platform::settingString("cloud", "default_api_host");
    newCloudClient(OpenAccessAPI::initWithSite(host, options));
  }
  // A 200 answer to command 4 comes back through onResult and is reported as kEventCurrentSite.
  return issue(4);
}

std::string TessaraServiceIntegrator::GetUUID() {
  std::string u = platform::crypto::uuidString();
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Works on bytes, not characters, so a UTF-8 "é" becomes %C3%A9 and a space becomes %20, not "+".
// It suits single values: "/" and "&" are escaped too, which would break a whole URL.
std::string TessaraServiceIntegrator::urlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isUnreserved(c)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    static const char* hex = "0123456789ABCDEF";
    out.push_back('%');
    // The high four bits come first: 0x2F gives index 2 and then 15, written %2F. Because c is
    // unsigned, both indexes stay within 0 to 15.
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 0xF]);
  }
  return out;
}
