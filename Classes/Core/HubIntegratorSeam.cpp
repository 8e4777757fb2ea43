/*
 * Forwards the hub's calls to the integrator through one replaceable object held in a process-wide
 * slot. Callers get that object from shared() and pass the integrator with each call, so the base
 * object keeps no state. Simple answers are handed on unchanged, while list answers are reduced to
 * plain strings. The mutex guards the slot, not the calls made through the object.
 */
#include "HubIntegratorSeam.h"

#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"

#include <mutex>

namespace {

// Function-local statics are built on first use, so the slot and its lock are ready even during
// another file's static initialisation.
std::mutex& seamMutex() {
  static std::mutex mu;
  return mu;
}
std::shared_ptr<HubIntegratorSeam>& installed() {
  static std::shared_ptr<HubIntegratorSeam> seam = std::make_shared<HubIntegratorSeam>();
  return seam;
}

}  // namespace

HubIntegratorSeam& HubIntegratorSeam::shared() {
  std::lock_guard lock(seamMutex());
  // The reference carries no ownership: it stays valid while this seam is installed or someone
  // else holds a shared_ptr to it.
  return *installed();
}

void HubIntegratorSeam::install(std::shared_ptr<HubIntegratorSeam> seam) {
  std::lock_guard lock(seamMutex());
  // The slot is never left null, which lets shared() dereference it without a check.
  installed() = seam ? std::move(seam) : std::make_shared<HubIntegratorSeam>();
}

namespace {

// With key "model", [{"model":"X"},{"name":"Y"},"Z"] gives only "X"; without a key the items
// themselves must be strings. Order and duplicates are kept, and anything but an array gives an
// empty list.
std::vector<std::string> texts(const platform::Value& list, const char* key = nullptr) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& item : list) {
    const platform::Value* text = &item;
    if (key) {
      // An incomplete item is skipped here, before at() needs the key, so it does not spoil the
      // rest of the list.
      if (!item.is_object() || !item.contains(key)) continue;
      text = &item.at(key);
    }
    if (text->is_string()) out.push_back(text->get<std::string>());
  }
  return out;
}

}  // namespace

platform::Value HubIntegratorSeam::getConfigMobilePages(Tsi& tsi) {
  return tsi.getConfigMobilePages();
}
platform::Value HubIntegratorSeam::getAppList(Tsi& tsi) {
  return tsi.getAppList();
}
platform::Value HubIntegratorSeam::getTessaraConfig(Tsi& tsi) {
  return tsi.getTessaraConfig();
}
std::optional<std::string> HubIntegratorSeam::getWebPagesURLByTag(Tsi& tsi, const std::string& tag) {
  return tsi.getWebPagesURLByTag(tag);
}
platform::Value HubIntegratorSeam::getModelSupportedQIGTypeBySetupType(Tsi& tsi, uint64_t type,
                                                                       const std::string& model,
                                                                       const std::string& hwVer) {
  return tsi.getModelSupportedQIGTypeBySetupType(type, model, hwVer);
}
platform::Value HubIntegratorSeam::getModelSetupQIGByType(Tsi& tsi, uint64_t type, const std::string& model,
                                                          const std::string& hwVer) {
  return tsi.getModelSetupQIGByType(type, model, hwVer);
}
void HubIntegratorSeam::setIsSetupLoggingActivate(Tsi& tsi, bool on) {
  tsi.setIsSetupLoggingActivate(on);
}
std::optional<std::string> HubIntegratorSeam::getRecorderURLByType(Tsi& tsi, uint64_t kind) {
  return tsi.getRecorderURLByType(kind);
}
std::vector<std::string> HubIntegratorSeam::getSupportedModelsInGroup(Tsi& tsi, const std::string& group) {
  return texts(tsi.getSupportedModelsInGroup(group, 0), "model");
}
std::vector<std::string> HubIntegratorSeam::getSupportedHWVersion(Tsi& tsi, const std::string& model) {
  // An absent answer and an empty one look the same to the caller.
  return tsi.getSupportedHWVersion(model).value_or(std::vector<std::string>{});
}
std::vector<std::string> HubIntegratorSeam::getModelFeature(Tsi& tsi, const std::string& model,
                                                            const std::string& hwVer) {
  // No key is given because the features are read as bare strings, unlike the supported models,
  // which are objects.
  return texts(tsi.getModelFeature(model, hwVer));
}
bool HubIntegratorSeam::isSupportedInTessaraLiteByModel(Tsi& tsi, const std::string& model) {
  return tsi.isSupportedInTessaraLiteByModel(model);
}
std::optional<std::string> HubIntegratorSeam::getSupportAPPNameByModel(Tsi& tsi, const std::string& model) {
  return tsi.getSupportAPPNameByModel(model);
}
std::optional<std::string> HubIntegratorSeam::getAppDownloadURLByAPPName(Tsi& tsi, const std::string& name) {
  return tsi.getAppDownloadURLByAPPName(name);
}
void HubIntegratorSeam::logoutAccount(Tsi& tsi) {
  tsi.logoutAccount();
}
bool HubIntegratorSeam::reLogin(Tsi& tsi) {
  tsi.reLogin();
  // True says only that the request was made; an installed seam may answer false.
  return true;
}
bool HubIntegratorSeam::getAccountInfo(Tsi& tsi) {
  return tsi.getAccountInfo();
}
bool HubIntegratorSeam::activateAccount(Tsi& tsi) {
  return tsi.activateAccount();
}
