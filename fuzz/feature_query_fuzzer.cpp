// libFuzzer target for the device feature file's queries: any document that parses as JSON is
// handed to the manager and every query runs over it with names taken from the document itself.
// A value of another type than expected must count as missing, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/TessaraServiceIntegrator/FeatureManager.h"

using platform::Value;

namespace {
void collectNames(const Value& v, std::vector<std::string>& out, int depth) {
  if (depth > 4 || out.size() > 16) return;
  if (v.is_object())
    for (auto it = v.begin(); it != v.end(); ++it) {
      out.push_back(it.key());
      collectNames(*it, out, depth + 1);
    }
  else if (v.is_array())
    for (const auto& e : v) collectNames(e, out, depth + 1);
  else if (v.is_string())
    out.push_back(v.get<std::string>());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Value doc = Value::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  static auto manager = std::make_shared<FeatureManager>(FeatureManager::Token{}, nullptr, FeatureManager::Options{});
  std::vector<std::string> names = {"", "A1", "default", "us"};
  collectNames(doc, names, 0);
  manager->setConfigDict(std::move(doc));
  for (const auto& n : names) {
    (void)manager->getModelGroup(n);
    for (uint64_t kind = 0; kind < 5; ++kind) (void)manager->getDeviceConfigWithType(kind, n, n, n);
    (void)manager->getModelOpenApp(n);
    (void)manager->getConfigADModeWithCountry(n);
    (void)manager->getConfigRelayCountdownWithSite(n);
    (void)manager->getModelsInGroup(n, 0);
    (void)manager->getModelsInGroup(n, 1);
    (void)manager->getModelSupportSite(n, n, n);
    (void)manager->getModelSupportSite(n, n, "");
    (void)manager->getHWVersion(n);
    for (uint64_t kind = 0; kind < 4; ++kind) {
      (void)manager->isSupportRecorderByType(kind, n);
      (void)manager->getURLByRecorderType(kind, n);
    }
    (void)manager->getSSIDPrefix(n);
    (void)manager->checkAgentVersionInvaild(n, n, n);
    (void)manager->checkAgentVersionInvaild(n, "", n);
    (void)manager->getWebURLByWeb_pageTag(n);
    (void)manager->getSupportedAPPNameByModel(n);
    (void)manager->getAPPDownloadURLByName(n);
  }
  (void)manager->getAppList();
  (void)manager->getConfigMobilePages();
  (void)manager->getDeviceGroupsByApp(0);
  (void)manager->getDeviceGroupsByApp(1);
  (void)manager->getTessaraConfig();
  return 0;
}
