#pragma once
// The hub's account adapter. The hub core needs its signed-in state, sign-out, the list reload,
// the account information request and the verification e-mail; the sign-in road comes later.
#include <optional>
#include <string>

#include "Handlers.h"
#include "TessaraAccountData.h"
#include "TessaraAccountProfileData.h"
#include "libs/TessaraServiceIntegrator/TSIDelegates.h"
#include "libs/TessaraServiceIntegrator/tsiCNVRService.h"
#include "libs/TessaraServiceIntegrator/tsiWCPRecords.h"
#include "platform/foundation/Value.h"

class TessaraAccountHandlerDelegate {
 public:
  virtual ~TessaraAccountHandlerDelegate() = default;
  // ---- account roads ----
  // Every answer of the account road; a delegate that does not answer one keeps the empty default.
  // validation: {"isAccountVerified", "isAccountExpired"} as booleans.
  virtual void onSignInSucceededWithDeviceArray(const platform::Value& /*list*/,
                                                const platform::Value& /*validation*/) {}
  virtual void onSignInFailedWithMessage(const std::string& /*message*/) {}
  virtual void onSignOutFinished() {}
  virtual void didUpdateDeviceInfo(const platform::Value& /*list*/) {}
  virtual void didDeviceBindingFailedWithDFPError() {}
  virtual void didCreateTessaraAccountFinished(bool /*ok*/, const std::string& /*message*/) {}
  virtual void didGetUserAccountInfo(const TessaraAccountProfileData& /*profile*/) {}
  virtual void didSetUserAccountInfo(const TessaraAccountProfileData& /*profile*/) {}
  virtual void didChangeAccountEmail() {}
  virtual void didDeleteAccountWithEmail() {}
  virtual void didReceiveErrorWithMessage(const std::string& /*message*/) {}
  virtual void didSetDeviceServiceStatusFinished(bool /*ok*/, const std::string& /*message*/) {}
  virtual void didSetDeviceOrderFinished(bool /*ok*/, const std::string& /*message*/) {}
  virtual void didReceiveAccountAuthentication(bool /*ok*/, const std::string& /*message*/) {}
  virtual void didFeatureUpdatingFinished(bool /*ok*/, const std::string& /*message*/) {}
  virtual void didDuduvEDIServiceSetFinished(bool /*ok*/, const std::string& /*message*/) {}
  virtual void didTriggerAccountDevices() {}
  virtual void didUnbindDeviceFinished(bool /*ok*/, const std::optional<std::string>& /*message*/) {}
  virtual void didReceiveFWUpgradeInfo(const platform::Value& /*info*/) {}
  virtual void didGetCurrentTessaraSite(const platform::Value& /*site*/) {}
  virtual void didGetTessaraSiteMaintenanceCode(const platform::Value& /*info*/) {}
  virtual void didChangeAccountPassword() {}
  // Whether another application launched us (its sign-in stores no account).
  virtual bool accountRoadIsLaunched() const { return false; }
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

  // ---- account roads ----
  ~TessaraAccountHandler() override;
  // Signing in with another name than the one held replaces the stored account only once the new
  // sign-in has succeeded; a failed attempt leaves the old one as it was.
  void signInToTessaraByAccount(const std::string& account, const std::string& password);
  void refreshDeviceListWithSite(const std::string& site, const std::string& accessToken);
  bool isAccountVerified() const;
  bool isAccountVerificationExpired() const;
  // Install identifier: made once, kept in the keychain and mirrored in "app_uuid".
  std::string appUuid();
  // Stores the account: the name scrambled under "username", the password in the keychain with the
  // presence marker "password_saved" in the defaults (not when launched by another application).
  void saveSettings();
  // The stored account (name and password) of the last successful sign-in, if any.
  struct StoredAccount {
    std::string account;
    std::string password;
  };
  static std::optional<StoredAccount> storedAccount();
  // Moves a password an older version left scrambled in the defaults into the keychain, once.
  static void migrateStoredPassword();
  void onTSILogin(int64_t event, const std::any& param) override;
  bool getUserAccountInfo();
  bool resendVerificationEmail();
  bool getCurrentTessaraSite();
  bool checkAccountAuthentication(const platform::Value& device);
  bool setDeviceInfo(const platform::Value& info);
  bool getDeviceInfo(const platform::Value& numbers);
  bool setDeviceOrder(const platform::Value& orders);
  // Sends the cameras' cloud recording plans; the end reaches didDuduvEDIServiceSetFinished.
  bool setDuduvEDIService(const std::vector<tsiCNVRService>& services);
  bool unbindDevice(const std::string& tessaraNo);
  bool setDeviceServiceStatus(const platform::Value& numbers, const platform::Value& services);
  bool changeAccountEmail(const std::string& email, const std::string& password);
  bool changeAccountPassword(const std::string& password, const std::string& newPassword);
  bool deleteUserAccount(const std::string& email, const std::string& password);
  bool setUserAccountInfo(const TessaraAccountProfileData& profile);
  void updateAndReloadFeatureFile();
  // Account creation at the given portal host; the record is kept until the creation answer.
  bool createTessaraAccount(const TessaraAccountData& account, const std::string& site);
  // The language the cloud expects for a locale's language and country ("zh_TW", "pt_BR", "pt").
  static std::pair<std::string, std::string> accountLanguageAndCountry(const std::string& localeId);
  const std::string& strPassword() const { return strPassword_; }
  static constexpr const char* kPasswordItem = "account_password";
  static constexpr const char* kPasswordMarker = "password_saved";
  // ---- binding ----
  // Binds the device whose cloud information the discovery road read, with its local password; the
  // result comes back through the discovery road (a refused DFP through the hub's DFP answer).
  bool bindDevice(const tsiTessaraInfo& info, const std::string& password);

 private:
  void becomeLoginDelegate();
  void dropStoredAccount();
  void signInSucceeded(const platform::Value& param);
  std::shared_ptr<TessaraAccountHandlerDelegate> hub() const { return delegate_.lock(); }

  std::string strAccount_, strPassword_;
  std::optional<TessaraAccountData> currAccountData_;
  // The stored account to drop once a sign-in with another name succeeds.
  bool replaceStoredAccount_ = false;
};
