#include "TessaraAccountHandler.h"

#include "HubIntegratorSeam.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/UserDefaults.h"

void TessaraAccountHandler::didInitWithTSI() {
  if (tsi_) tsi_->setLoginDelegate(std::weak_ptr<TSILoginDelegate>(shared_from_this()));
}

bool TessaraAccountHandler::isSignIn() const {
  return platform::UserDefaults::standard().boolForKey("signin");
}

void TessaraAccountHandler::doLogoutSetting() {
  auto& d = platform::UserDefaults::standard();
  if (d.hasKey("username")) strAccount_.clear();
  strPassword_.clear();
  d.removeObjectForKey("username");
  d.removeObjectForKey("password");
  d.setObject("signin", false);
  d.synchronize();
}

void TessaraAccountHandler::signOutWithClearAccount(bool clear) {
  if (clear) {
    if (tsi_) tsi_->setLoginDelegate({});
    doLogoutSetting();
  } else {
    platform::UserDefaults::standard().setObject("signin", false);
  }
  if (tsi_) HubIntegratorSeam::shared().logoutAccount(*tsi_);
}

void TessaraAccountHandler::refreshDeviceList() {
  if (!tsi_) return;
  tsi_->setLoginDelegate(std::weak_ptr<TSILoginDelegate>(shared_from_this()));
  HubIntegratorSeam::shared().reLogin(*tsi_);
}

void TessaraAccountHandler::getAccountInfo() {
  if (tsi_) HubIntegratorSeam::shared().getAccountInfo(*tsi_);
}

void TessaraAccountHandler::activateAccount() {
  if (tsi_) HubIntegratorSeam::shared().activateAccount(*tsi_);
}
