// libFuzzer target for the integrator's feature queries: the device dictionaries (sign-in and
// refresh forms) and the feature tags, built over any JSON document as the feature file and any
// JSON device entry. The input is a feature document and a device entry separated by a NUL byte;
// names for the lookups come from the document itself. Entries of another type must count as
// missing, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/TSIDeviceDictionary.h"

using platform::Value;

namespace {
void collectNames(const Value& v, std::vector<std::string>& out, int depth) {
  if (depth > 4 || out.size() > 12) return;
  if (v.is_object())
    for (auto it = v.begin(); it != v.end(); ++it) {
      out.push_back(it.key());
      collectNames(*it, out, depth + 1);
    }
  else if (v.is_string())
    out.push_back(v.get<std::string>());
}

std::string textOf(const Value& entry, const char* key) {
  return platform::stringValue(entry, key);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  const uint8_t* split = data;
  while (split < end && *split != 0) ++split;
  Value doc = Value::parse(data, split, nullptr, false);
  if (doc.is_discarded()) return 0;
  Value entry = split < end ? Value::parse(split + 1, end, nullptr, false) : Value::object();
  if (entry.is_discarded()) entry = Value::object();

  static auto manager = std::make_shared<FeatureManager>(FeatureManager::Token{}, nullptr, FeatureManager::Options{});
  std::vector<std::string> names = {"", "A1", "default"};
  collectNames(doc, names, 0);
  manager->setConfigDict(std::move(doc));

  // The entry as the stored device_info and as an element of a details answer.
  tsidict::DeviceFields fields;
  fields.info = entry;
  fields.model = textOf(entry, "model_name");
  fields.hwVer = textOf(entry, "hw_ver");
  fields.agentVer = textOf(entry, "fw_agentVer");
  fields.appModel = fields.model;
  fields.tessaraService = entry.is_object() ? entry.value("tessara_service", Value()) : Value();
  fields.ctrlStatus = entry.is_object() ? entry.value("ctrl_stats", Value()) : Value();
  (void)tsidict::deviceDictionary(manager.get(), fields).dump();
  (void)tsidict::refreshDictionary(manager.get(), entry, entry).dump();
  const Value codes = entry.is_object() ? entry.value("feature", Value()) : entry;
  for (const auto& n : names) {
    fields.model = n;
    fields.hwVer = n;
    fields.agentVer = n;
    fields.appModel = n;
    (void)tsidict::deviceDictionary(manager.get(), fields);
    for (int64_t conn : {0, 1}) (void)tsidict::featureTags(manager.get(), codes, n, conn, n);
    (void)tsidict::featureEntryTags(manager.get(), n, "", n, 1);
    (void)tsidict::pushEnabled(manager.get(), n, n, "");
  }
  return 0;
}
