#include "HubIntegratorSeam.h"

#include <mutex>

namespace {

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
  return *installed();
}

void HubIntegratorSeam::install(std::shared_ptr<HubIntegratorSeam> seam) {
  std::lock_guard lock(seamMutex());
  installed() = seam ? std::move(seam) : std::make_shared<HubIntegratorSeam>();
}
