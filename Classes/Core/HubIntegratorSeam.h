#pragma once
// The integrator operations the hub and its handlers call, in one place so that tests can install a
// recorder in front of them. By default each goes straight to the integrator.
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
  virtual platform::Value getConfigMobilePages(Tsi&);
  virtual platform::Value getAppList(Tsi&);
  virtual platform::Value getTessaraConfig(Tsi&);
  virtual std::optional<std::string> getWebPagesURLByTag(Tsi&, const std::string& tag);
  virtual platform::Value getModelSupportedQIGTypeBySetupType(Tsi&, uint64_t type, const std::string& model,
                                                              const std::string& hwVer);
  virtual platform::Value getModelSetupQIGByType(Tsi&, uint64_t type, const std::string& model,
                                                 const std::string& hwVer);
  virtual void setIsSetupLoggingActivate(Tsi&, bool on);
  virtual std::optional<std::string> getRecorderURLByType(Tsi&, uint64_t kind);
  // The hub asks for no particular app; only the model names of the answer are kept.
  virtual std::vector<std::string> getSupportedModelsInGroup(Tsi&, const std::string& group);
  virtual std::vector<std::string> getSupportedHWVersion(Tsi&, const std::string& model);
  virtual std::vector<std::string> getModelFeature(Tsi&, const std::string& model, const std::string& hwVer);
  virtual bool isSupportedInTessaraLiteByModel(Tsi&, const std::string& model);
  virtual std::optional<std::string> getSupportAPPNameByModel(Tsi&, const std::string& model);
  virtual std::optional<std::string> getAppDownloadURLByAPPName(Tsi&, const std::string& name);
  // Account road.
  virtual void logoutAccount(Tsi&);
  virtual bool reLogin(Tsi&);
  virtual bool getAccountInfo(Tsi&);
  virtual bool activateAccount(Tsi&);
};
