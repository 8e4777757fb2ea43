/*
 * Turns a discovered-device record into a keyed Value object and back. Encoding leaves out the key
 * of an absent text or list, while numbers and flags are written even at their defaults. Decoding
 * resets the record and then looks up each key on its own, so a missing or wrongly typed entry
 * costs only that field. The key strings of both directions must stay identical, since nothing
 * else ties them together.
 */
#include "DeviceWCPInfo.h"

using platform::Value;

namespace {

// An empty text is still written; only an absent one drops its key, so the two stay distinct.
void putText(Value& v, const char* key, const DeviceWCPInfo::Text& t) {
  if (t) v[key] = *t;
}
void putTexts(Value& v, const char* key, const DeviceWCPInfo::Texts& t) {
  if (t) v[key] = *t;
}
DeviceWCPInfo::Text readText(const Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
DeviceWCPInfo::Texts readTexts(const Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> out;
  // Elements that are not strings are dropped: ["a", 5] gives one entry, and [5] gives an empty
  // list, not an absent one.
  for (const auto& e : *it)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}
uint64_t readUnsigned(const Value& v, const char* key) {
  auto it = v.find(key);
  if (it == v.end() || !it->is_number()) return 0;
  // Unsigned values are read at full width without passing through intValue.
  return it->is_number_unsigned() ? it->get<uint64_t>() : static_cast<uint64_t>(platform::intValue(*it));
}
bool readBool(const Value& v, const char* key) {
  auto it = v.find(key);
  return it != v.end() && platform::boolValue(*it);
}

}  // namespace

Value DeviceWCPInfo::encode() const {
  Value v = Value::object();
  putText(v, "mac", mac_);
  putText(v, "model", model_);
  putText(v, "name", name_);
  putText(v, "ip", ip_);
  v["reg"] = reg_;
  v["netMode"] = netMode_;
  v["connMode"] = connMode_;
  putText(v, "agentVer", agentVer_);
  putText(v, "fwVer", fwVer_);
  putText(v, "hwVer", hwVer_);
  v["wcpVer"] = wcpVer_;
  v["hasPW"] = hasPW_;
  v["isNew"] = isNew_;
  putText(v, "group", group_);
  putText(v, "image", image_);
  putTexts(v, "feature", feature_);
  putTexts(v, "deviceFeature", deviceFeature_);
  putTexts(v, "apps", apps_);
  return v;
}

void DeviceWCPInfo::decode(const Value& v) {
  *this = DeviceWCPInfo();
  // After the reset above, a non-object leaves a blank record, not the previous contents.
  if (!v.is_object()) return;
  mac_ = readText(v, "mac");
  model_ = readText(v, "model");
  name_ = readText(v, "name");
  ip_ = readText(v, "ip");
  reg_ = readBool(v, "reg");
  netMode_ = readUnsigned(v, "netMode");
  connMode_ = readUnsigned(v, "connMode");
  agentVer_ = readText(v, "agentVer");
  fwVer_ = readText(v, "fwVer");
  hwVer_ = readText(v, "hwVer");
  auto w = v.find("wcpVer");
  wcpVer_ = (w != v.end() && w->is_number()) ? w->get<float>() : 0.0f;
  hasPW_ = readBool(v, "hasPW");
  isNew_ = readBool(v, "isNew");
  group_ = readText(v, "group");
  image_ = readText(v, "image");
  feature_ = readTexts(v, "feature");
  deviceFeature_ = readTexts(v, "deviceFeature");
  apps_ = readTexts(v, "apps");
}
