#pragma once
// Integrator operations the hub and its handlers call that the integrator does not offer yet (the
// feature-file queries, setup logging, the recording-service addresses, sign-out, re-loading the
// list, account information and the verification e-mail). Each is called with the integrator, so
// that once it offers the operation the call here becomes the integrator's own. Until then the
// installed seam answers: by default nothing (none, an empty list, NO), tests install a recorder.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

class TessaraServiceIntegrator;

class HubIntegratorSeam {
 public:
  virtual ~HubIntegratorSeam() = default;
  static HubIntegratorSeam& shared();
  // Replaces the seam (none puts the default back).
  static void install(std::shared_ptr<HubIntegratorSeam> seam);

  using Tsi = TessaraServiceIntegrator;
  virtual platform::Value getConfigMobilePages(Tsi&) { return nullptr; }
  virtual platform::Value getAppList(Tsi&) { return nullptr; }
  virtual platform::Value getTessaraConfig(Tsi&) { return nullptr; }
  virtual std::optional<std::string> getWebPagesURLByTag(Tsi&, const std::string&) { return std::nullopt; }
  virtual platform::Value getModelSupportedQIGTypeBySetupType(Tsi&, uint64_t, const std::string&, const std::string&) {
    return nullptr;
  }
  virtual platform::Value getModelSetupQIGByType(Tsi&, uint64_t, const std::string&, const std::string&) {
    return nullptr;
  }
  virtual void setIsSetupLoggingActivate(Tsi&, bool) {}
  virtual std::optional<std::string> getRecorderURLByType(Tsi&, uint64_t) { return std::nullopt; }
  virtual std::vector<std::string> getSupportedModelsInGroup(Tsi&, const std::string&) { return {}; }
  virtual std::vector<std::string> getSupportedHWVersion(Tsi&, const std::string&) { return {}; }
  virtual std::vector<std::string> getModelFeature(Tsi&, const std::string&, const std::string&) { return {}; }
  virtual bool isSupportedInTessaraLiteByModel(Tsi&, const std::string&) { return false; }
  virtual std::optional<std::string> getSupportAPPNameByModel(Tsi&, const std::string&) { return std::nullopt; }
  virtual std::optional<std::string> getAppDownloadURLByAPPName(Tsi&, const std::string&) { return std::nullopt; }
  // Account road.
  virtual void logoutAccount(Tsi&) {}
  virtual bool reLogin(Tsi&) { return false; }
  virtual bool getAccountInfo(Tsi&) { return false; }
  virtual bool activateAccount(Tsi&) { return false; }
};
