/*
 * Builds the dictionary the screens read for one device, in a sign-in form and a refresh form.
 * Both builders copy the plain fields, turn feature codes into tags, add the model's group, image
 * and applications, then append optional keys that hold something. The feature file is asked by
 * entry type: 1 for feature codes, 2 for push, 3 for the image. No state is kept between calls,
 * and without a FeatureManager the parts that depend on it are left out or read "0".
 */
#include "TSIDeviceDictionary.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "FeatureManager.h"

using platform::Value;

namespace tsidict {

namespace {

struct FeatureTag {
  int64_t code;
  const char* tag;
};
// Feature codes the cloud and the feature file use, and the tags the screens read.
constexpr FeatureTag kFeatureTags[] = {
    {1, "Basic"},       {2, "2.4G"},           {3, "5G"},        {4, "Internet"},
    {5, "MPN"},         {6, "LIVE"},           {7, "MD"},        {8, "IR"},
    {9, "SDCARD"},      {10, "2WA"},           {11, "SD"},       {12, "PTZ"},
    {13, "REPEATER"},   {14, "FISHEYE"},       {15, "PIR"},      {16, "ePTZ"},
    {17, "TL"},         {18, "HEAT"},          {19, "LULLABY"},  {20, "2WF"},
    {21, "WLED"},       {22, "URLENC"},        {23, "LED"},      {24, "WIFI"},
    {25, "Brightness"}, {26, "CameraSpeaker"}, {29, "Ethernet"}, {32, "WPS"},
    {33, "PLC"},        {34, "BLE"},           {38, "PRIVACY"},  {45, "HOME"},
    {100, "PLUG"},      {300, "WIFIAP"},       {301, "STATUS"},  {302, "TAVRA"},
    {303, "ORVEL"},     {304, "GANTO"},        {305, "Z17"},     {309, "WCP"},
    {310, "HNAP"},      {1000, "CNVR"},        {1001, "CNVR-A"}, {1100, "LR"},
    {1101, "LR-S"},     {1102, "LR-M"},
};
// At most one family tag: the first of these the model's feature entry holds.
constexpr FeatureTag kFamilies[] = {{304, "GANTO"}, {302, "TAVRA"}, {303, "ORVEL"}, {305, "Z17"}};

// Reads a code from a number or a text. A fraction is cut toward zero, so 7.9 gives 7; other kinds
// of value give no code.
std::optional<int64_t> codeOf(const Value& v) {
  if (v.is_number_integer()) return platform::intValue(v);
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Casting a double outside the int64_t range is undefined, so the bounds sit well inside it.
    // The test is negated because NaN fails both comparisons and would slip through a plain "too
    // small or too large" check.
    if (!(d > -1e15 && d < 1e15)) return std::nullopt;  // also NaN: no code
    return static_cast<int64_t>(d);
  }
  if (v.is_string()) return platform::intValueOf(v.get_ref<const std::string&>());
  return std::nullopt;
}

// Only number elements count here: 304 matches, the text "304" does not, although featureTags
// accepts such a text in its code list.
bool holdsNumber(const Value& list, int64_t code) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(), [&](const Value& e) { return e.is_number() && codeOf(e) == code; });
}

bool holdsText(const Value& list, std::string_view text) {
  if (!list.is_array()) return false;
  return std::any_of(list.begin(), list.end(),
                     [&](const Value& e) { return e.is_string() && e.get_ref<const std::string&>() == text; });
}

// The pointer refers into v, so it holds only while v lives unchanged. A key that is present with
// a null value still gives a pointer, not nullptr.
const Value* member(const Value& v, const char* key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(key);
  return it == v.end() ? nullptr : &*it;
}

// The fallback stands in for a missing key only; a null that is present is copied as null.
Value copyOr(const Value* v, Value fallback) {
  return v ? *v : std::move(fallback);
}

// Numbers and booleans always pass, even 0 and false; only null and an empty object, array or text
// are held back.
bool notEmpty(const Value& v) {
  return !v.is_null() && !((v.is_object() || v.is_array() || v.is_string()) && v.empty());
}

// Group, image and applications: each only when the feature file gives one.
void addModelEntries(FeatureManager* features, Value& d, const std::string& model, const std::string& hwVer,
                     const std::string& imageAgent, const std::string& appModel) {
  if (!features) return;
  if (auto group = features->getModelGroup(model)) d["group"] = *group;
  Value image = features->getDeviceConfigWithType(3, model, hwVer, imageAgent);
  if (!image.is_null()) d["image"] = std::move(image);
  // Applications have their own model name: the sign-in form may pass a different one, while the
  // refresh form passes the device's model.
  Value apps = features->getModelOpenApp(appModel);
  if (!apps.is_null()) d["app"] = std::move(apps);
}

}  // namespace

// Gives a pointer to a string literal, so the caller neither frees it nor has to copy it.
const char* tagFor(int64_t code) {
  for (const auto& t : kFeatureTags)
    if (t.code == code) return t.tag;
  return nullptr;
}

Value featureTags(FeatureManager* features, const Value& codes, const std::string& model, int64_t connType,
                  const std::string& hwVer) {
  Value out = Value::array();
  // With no codes the function ends here, so the family and HLS tags are not added on their own.
  if (!codes.is_array() || codes.empty()) return out;
  for (const Value& c : codes) {
    const auto code = codeOf(c);
    // A bad or unknown element costs only itself: [2, "8", 999] gives "2.4G" and "IR".
    if (!code) continue;
    if (const char* tag = tagFor(*code)) out.push_back(tag);
  }
  if (!features) return out;
  // The agent version is empty here, so the family and HLS come from this entry even when
  // featureEntryTags took the codes from the entry of a particular version.
  const Value entry = features->getDeviceConfigWithType(1, model, hwVer, "");
  if (!entry.is_array()) return out;
  // The order of kFamilies decides, not the order in the entry: an entry with 305 and 302 adds
  // "TAVRA".
  for (const auto& f : kFamilies) {
    if (holdsNumber(entry, f.code)) {
      out.push_back(f.tag);
      break;
    }
  }
  // Both dictionary builders below pass connType 0, so "HLS" appears only for callers that ask
  // with 1 themselves.
  if (connType == 1 && holdsText(entry, "HLS")) out.push_back("HLS");
  return out;
}

Value featureEntryTags(FeatureManager* features, const std::string& model, const std::string& hwVer,
                       const std::string& agentVer, int64_t connType) {
  if (!features) return Value();
  const Value codes = features->getDeviceConfigWithType(1, model, hwVer, agentVer);
  // Null means the model has no entry, and the builders then leave "feature" out. An entry without
  // usable codes gives an empty array instead, and the key is set.
  if (codes.is_null()) return Value();
  return featureTags(features, codes, model, connType, hwVer);
}

bool pushEnabled(FeatureManager* features, const std::string& model, const std::string& hwVer,
                 const std::string& agentVer) {
  return features && platform::boolValue(features->getDeviceConfigWithType(2, model, hwVer, agentVer));
}

Value deviceDictionary(FeatureManager* features, const DeviceFields& f) {
  const Value& info = f.info;
  // A field missing from info becomes null, so these keys are present in every sign-in dictionary;
  // the optional ones further down are absent when empty.
  auto infoOf = [&](const char* key) { return copyOr(member(info, key), Value()); };
  Value d = Value::object();
  d["korvono"] = infoOf("tessara_no");
  d["mac"] = infoOf("mac_address");
  d["model"] = infoOf("model_name");
  d["name"] = infoOf("device_nickname");
  d["password"] = infoOf("device_password");
  d["online"] = infoOf("online");
  d["fw_uptodate"] = infoOf("fw_uptodate");
  d["fw_ver"] = infoOf("fw_ver");
  d["lat"] = infoOf("lat");
  d["private_ip"] = f.privateIp;
  d["private_port"] = f.privatePort;
  d["public_ip"] = f.publicIp;
  d["public_port"] = f.publicPort;
  d["auth_key"] = f.authKey;
  d["signal_addr"] = f.signalAddr;
  d["pin_code"] = infoOf("pin_code");
  // "device_feature" holds the tags of the device's own codes; "feature", set below, holds those
  // the feature file lists for the model and agent version.
  d["device_feature"] = featureTags(features, infoOf("feature"), f.model, 0, f.hwVer);
  d["push_enable"] = pushEnabled(features, f.model, f.hwVer, "") ? "1" : "0";
  d["hw_ver"] = f.hwVer;
  addModelEntries(features, d, f.model, f.hwVer, "", f.appModel);
  Value tags = featureEntryTags(features, f.model, f.hwVer, f.agentVer, 0);
  if (!tags.is_null()) d["feature"] = std::move(tags);
  if (notEmpty(f.tessaraService)) d["tessara_service"] = f.tessaraService;
  if (const Value* v = member(info, "cnvr_service"); v && notEmpty(*v)) d["cnvr_service"] = *v;
  if (notEmpty(f.ctrlStatus)) d["ctrl_status"] = f.ctrlStatus;
  if (notEmpty(f.lvrInfo)) d["lvr_info"] = f.lvrInfo;
  // No agent version means no key at all; a version without a feature file gives "0".
  if (!f.agentVer.empty())
    d["force_upgrade"] = features && features->checkAgentVersionInvaild(f.model, f.hwVer, f.agentVer) ? "1" : "0";
  if (f.gen != 0) d["gen"] = f.gen;
  return d;
}

// The fresh element r supplies name, password, state and addresses, while the stored info supplies
// identity, feature codes and service plans.
Value refreshDictionary(FeatureManager* features, const Value& r, const Value& info) {
  auto infoText = [&](const char* key) { return platform::stringValue(info, key); };
  const std::string model = infoText("model_name");
  const std::string hw = infoText("hw_ver");
  const std::string agent = infoText("fw_agentVer");
  std::string mac = infoText("mac_address");
  // Colons go and letters become lower case: "AA:BB:CC:00:11:22" turns into "aabbcc001122". The
  // sign-in form copies the address as it stands.
  mac.erase(std::remove(mac.begin(), mac.end(), ':'), mac.end());
  std::transform(mac.begin(), mac.end(), mac.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Value d = Value::object();
  d["korvono"] = copyOr(member(info, "tessara_no"), Value());
  d["mac"] = mac;
  d["model"] = model;
  d["name"] = copyOr(member(r, "device_name"), Value());
  d["password"] = copyOr(member(r, "password"), Value());
  const Value* online = member(r, "online");
  // A missing value reads as "0", and a present one is reduced to "1" or "0", where the sign-in
  // form keeps the raw value.
  d["online"] = online && platform::boolValue(*online) ? "1" : "0";
  const Value* uptodate = member(r, "fw_uptodate");
  d["fw_uptodate"] = uptodate && platform::boolValue(*uptodate) ? "1" : "0";
  // These keys stay absent when r lacks them, unlike name and password above, which become null.
  for (const char* key :
       {"fw_ver", "private_ip", "private_port", "public_ip", "public_port", "auth_key", "signal_addr", "pin_code"})
    if (const Value* v = member(r, key)) d[key] = *v;
  d["lat"] = copyOr(member(r, "lat"), Value(0));
  d["device_feature"] = featureTags(features, copyOr(member(info, "feature"), Value()), model, 0, hw);
  d["push_enable"] = pushEnabled(features, model, hw, agent) ? "1" : "0";
  d["hw_ver"] = hw;
  addModelEntries(features, d, model, hw, agent, model);
  Value tags = featureEntryTags(features, model, hw, agent, 0);
  if (!tags.is_null()) d["feature"] = std::move(tags);
  for (const char* key : {"tessara_service", "cnvr_service", "lvr_info"})
    if (const Value* v = member(info, key); v && notEmpty(*v)) d[key] = *v;
  if (const Value* v = member(info, "ctrl_stats"); v && notEmpty(*v)) d["ctrl_status"] = *v;
  if (!agent.empty()) d["force_upgrade"] = features && features->checkAgentVersionInvaild(model, hw, agent) ? "1" : "0";
  return d;
}

}  // namespace tsidict
