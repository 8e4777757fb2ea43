#pragma once
// The hub's account adapter. The hub core needs its signed-in state, sign-out, the list reload,
// the account information request and the verification e-mail; the sign-in road comes later.
#include <string>

#include "Handlers.h"
#include "libs/TessaraServiceIntegrator/TSIDelegates.h"

class TessaraAccountHandlerDelegate {
 public:
  virtual ~TessaraAccountHandlerDelegate() = default;
};

class TessaraAccountHandler : public HubHandler<TessaraAccountHandler, TessaraAccountHandlerDelegate>,
                              public TSILoginDelegate {
 public:
  // "signin" of the user defaults.
  bool isSignIn() const;
  // With clearing: the stored account goes ("username", "password", "signin" NO); without: only
  // "signin" NO. Either way the integrator signs out.
  void signOutWithClearAccount(bool clear);
  void doLogoutSetting();
  void refreshDeviceList();
  void getAccountInfo();
  void activateAccount();
  const std::string& strAccount() const { return strAccount_; }

  // Becomes the integrator's sign-in delegate.
  void didInitWithTSI() override;

 private:
  std::string strAccount_, strPassword_;
};
