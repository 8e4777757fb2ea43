// Building a device record from one device entry, and its small conversions. The module list
// conversion lives in tessaraDevice_modules.cpp.
#include "platform/foundation/Utf8.h"
#include "tessaraDevice.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "TSIModuleInterfaces.h"
#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"

using platform::Value;

namespace {

// The entry's value under a key as text ("%@" of a text or number), or "" when absent.
std::string text(const Value& dict, const char* key) {
  return platform::stringValue(dict, key);
}

// A value of another type counts as missing, so callers can store the result as a list without
// testing it.
Value listOrEmpty(const Value& dict, const char* key) {
  auto it = dict.find(key);
  return it != dict.end() && it->is_array() ? *it : Value::array();
}

Value dictOrEmpty(const Value& dict, const char* key) {
  auto it = dict.find(key);
  return it != dict.end() && it->is_object() ? *it : Value::object();
}

// Cloud recording plan, in this order; the list ends at the first absent value.
Value cnvrServiceFrom(const Value& entry) {
  Value out = Value::object();
  auto it = entry.find("cnvr");
  if (it == entry.end() || !it->is_object()) return out;
  static constexpr std::array<std::pair<const char*, const char*>, 6> kKeys = {{
      {"cnvr_tessara_id", "tessara_id"},
      {"cnvr_plan", "plan"},
      {"cnvr_space", "space"},
      {"cnvr_plan_expire_time", "plan_expire_time"},
      {"cnvr_content_valid_thru", "content_valid_thru"},
      {"cnvr_state", "state"},
  }};
  // The order of kKeys matters because of the break: with tessara_id and plan present but space
  // null, only cnvr_tessara_id and cnvr_plan are copied, even if state has a value.
  for (const auto& [to, from] : kKeys) {
    auto v = it->find(from);
    if (v == it->end() || v->is_null()) break;
    out[to] = *v;
  }
  return out;
}

// The fallback covers only a missing or null value; anything else is converted by
// platform::intValue.
int64_t intOr(const Value& dict, const char* key, int64_t fallback) {
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return fallback;
  return platform::intValue(*it);
}

struct ModelEntry {
  const char* prefix;
  bool ptz;
  const char* image;
};
// The maker's camera models this application knows by picture.
constexpr std::array<ModelEntry, 9> kModels = {{
    {"TC-2100", false, "model_tc2100"},
    {"TC-2200", false, "model_tc2200"},
    {"TC-5010", false, "model_tc5010"},
    {"TC-5020", true, "model_tc5020"},
    {"TC-5030", true, "model_tc5030"},
    {"TC-8100", false, "model_tc8100"},
    {"TC-8200", false, "model_tc8200"},
    {"TC-9300", false, "model_tc9300"},
    {"TC-9310", true, "model_tc9310"},
}};

// rfind with position 0 can match only at the start, so "TC-5020W" finds "TC-5020" but "X-TC-5020"
// finds nothing. The first match wins, so a longer prefix must stand before a shorter one it
// begins with. The result points into the static table and is not owned by the caller.
const ModelEntry* modelEntryFor(const std::string& model) {
  for (const auto& m : kModels)
    if (model.rfind(m.prefix, 0) == 0) return &m;
  return nullptr;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}


// Percent escapes decoded; none when an escape is malformed or the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out.push_back(s[i]);
      continue;
    }
    // The count includes the '%' itself: in "a%4" it is 3 - 1 = 2, so the escape is cut short and
    // the whole decode fails.
    if (s.size() - i < 3) return std::nullopt;
    const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "%C3" gives 12 * 16 + 3 = 195, a single byte that may be only part of a character. That is
    // why UTF-8 is checked on the finished text and not per escape.
    out.push_back(static_cast<char>(hi * 16 + lo));
    // Steps over the two digits; the loop's own increment steps over the '%'.
    i += 2;
  }
  if (!platform::isValidUtf8(out)) return std::nullopt;
  return out;
}

}  // namespace

// At most one branch runs, as the variant holds one controller or none. The local shared_ptr keeps
// that controller alive through its disconnect, even if this object is reset meanwhile.
void TSIDeviceObject::disconnect() const {
  if (auto c = camera()) c->disconnect();
  if (auto r = router()) r->disconnect();
  if (auto n = recorder()) n->disconnect();
}

tessaraDevice::tessaraDevice() : tmp_Dic(std::make_shared<Value>(Value::object())) {}
tessaraDevice::~tessaraDevice() = default;

std::shared_ptr<tessaraDevice> tessaraDevice::initWithDict(const Value& input) {
  // Input that is not an object is replaced by this empty one, so the lookups below all take their
  // absent-value path. It is static so that the reference can bind to it without a copy.
  static const Value kEmpty = Value::object();
  const Value& dict = input.is_object() ? input : kEmpty;
  auto d = std::make_shared<tessaraDevice>();
  // 1. texts
  d->tessara_no = text(dict, "tessara_id");
  d->mac_address = text(dict, "mac");
  d->model_name = text(dict, "device_model");
  d->device_nickname = text(dict, "device_name");
  d->online = text(dict, "online");
  d->hw_ver = text(dict, "hw_ver");
  d->auk_key = text(dict, "auth_key");
  d->device_password = text(dict, "password");
  d->signal_address = text(dict, "signal_addr");
  // 2. feature codes as the cloud sends them
  d->feature = listOrEmpty(dict, "features");
  // 3. versions and addresses
  d->fw_agentVer = text(dict, "agent_ver");
  d->fw_ver = text(dict, "fw_ver");
  d->fw_uptodate = text(dict, "fw_uptodate");
  d->private_ip = text(dict, "private_ip");
  d->private_port = text(dict, "private_port");
  d->public_ip = text(dict, "public_ip");
  d->public_port = text(dict, "public_port");
  // Reads the same entry key as signal_address above, so both fields start equal and device_info
  // carries both.
  d->signal_addr = text(dict, "signal_addr");
  d->decrypt_key = text(dict, "decrypt_key");
  // 4.-5.
  d->lvr_info = dictOrEmpty(dict, "lvr_info");
  d->gen = intOr(dict, "gen", 1);
  d->lat = intOr(dict, "lat", 0);
  d->pincode = text(dict, "pin_code");
  // 6. module list
  d->ctrl_status = moduleListFrom(dict.contains("ctrl_stats") ? dict["ctrl_stats"] : Value(),
                                  dict.contains("module_info") ? dict["module_info"] : Value());
  // 7.-8. services
  d->tessara_service = dictOrEmpty(dict, "mpn");
  d->cnvr_service = cnvrServiceFrom(dict);
  // 9. the information dictionary, every entry present, in this order
  d->device_info = Value::object();
  // The assignments copy the fields, so they must come after the steps that fill them. A later
  // write to a field does not reach the dictionary by itself.
  Value& info = d->device_info;
  info["tessara_no"] = d->tessara_no;
  info["mac_address"] = d->mac_address;
  info["model_name"] = d->model_name;
  info["device_nickname"] = d->device_nickname;
  info["auk_key"] = d->auk_key;
  info["device_password"] = d->device_password;
  info["signal_address"] = d->signal_address;
  info["online"] = d->online;
  info["feature"] = d->feature;
  info["fw_ver"] = d->fw_ver;
  info["fw_agentVer"] = d->fw_agentVer;
  info["fw_uptodate"] = d->fw_uptodate;
  info["private_ip"] = d->private_ip;
  info["private_port"] = d->private_port;
  info["public_ip"] = d->public_ip;
  info["public_port"] = d->public_port;
  info["signal_addr"] = d->signal_addr;
  // Under this key the dictionary holds the converted module list, not the entry's raw
  // "ctrl_stats" text.
  info["ctrl_stats"] = d->ctrl_status;
  info["tessara_service"] = d->tessara_service;
  info["cnvr_service"] = d->cnvr_service;
  info["decrypt_key"] = d->decrypt_key;
  info["hw_ver"] = d->hw_ver;
  info["lvr_info"] = d->lvr_info;
  info["lat"] = d->lat;
  info["pin_code"] = d->pincode;
  d->tmp_Dic = std::make_shared<Value>(Value::object());
  d->cmdQueue = Value::array();
  d->connectionStatus = 0;
  d->nvrDeviceIndex = -1;
  return d;
}

// initWithDict does not call this, so device_type stays kTypeOther until a caller passes the
// group.
void tessaraDevice::findDeviceType(std::optional<std::string_view> group) {
  const std::string_view g = group.value_or("");
  device_type = g == "CAMERA"   ? kTypeCamera
                : g == "ROUTER" ? kTypeRouter
                : g == "NAS"    ? kTypeStorage
                : g == "NVR"    ? kTypeRecorder
                                : kTypeOther;
}

void tessaraDevice::updateAUK(std::string_view key) {
  auk_key = std::string(key);
  // Tunnel registrations and device logs read the key from the dictionary: it must follow.
  device_info["auk_key"] = auk_key;
}

// Only a momentary answer: code that uses the delegate still has to lock the weak pointer and test
// the result.
bool tessaraDevice::hasDelegate() const {
  return !delegate.expired();
}

bool tessaraDevice::isSupportedModel() const {
  return modelEntryFor(model_name) != nullptr;
}

// False both for a listed model without the flag and for an unlisted one; isSupportedModel tells
// them apart.
bool tessaraDevice::isPTZSupport() const {
  const auto* m = modelEntryFor(model_name);
  return m && m->ptz;
}

std::string tessaraDevice::getModelImage() const {
  const auto* m = modelEntryFor(model_name);
  return m ? m->image : "no_icon";
}

std::string tessaraDevice::trimAndEscapesString(std::optional<std::string_view> input, bool bTrim, bool bEscape) {
  std::string s(input.value_or(""));
  if (bTrim) {
    // The unsigned parameter matters: where char is signed, UTF-8 bytes above 127 would reach
    // isspace as negative values, which is undefined.
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    const auto first = std::find_if_not(s.begin(), s.end(), blank);
    // base() of the reverse search is one past the last non-blank: " ab " gives first 1 and last
    // 3, hence "ab". For an all-blank text first is the end and last the beginning, so the test
    // below yields an empty string.
    const auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
    s = first < last ? std::string(first, last) : std::string();
  }
  if (bEscape) {
    // Runs after trimming, so a blank that comes from an escape stays: " %20a" becomes " a". One
    // bad escape leaves the whole text undecoded, as with "a%20b%".
    if (auto decoded = percentDecode(s)) s = std::move(*decoded);
  }
  return s;
}
