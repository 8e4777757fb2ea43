/*
 * Turns account requests into integrator calls and the integrator's numbered login events into hub
 * callbacks, keeping the stored sign-in in step. A sign-in starts in signInToTessaraByAccount,
 * which holds the credentials in memory; its success event leads through onTSILogin to
 * signInSucceeded, and saveSettings then stores them. The name and the sign-in flags live in user
 * defaults, the password in the keychain. Requests that call becomeLoginDelegate do so before
 * sending, so that the answer finds this handler in the integrator's single login slot.
 */
#include "TessaraAccountHandler.h"

#include "Classes/Utility/NSStringEncode.h"
#include "HubIntegratorSeam.h"
#include "KeychainHelper.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/crypto/Random.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/UserDefaults.h"

#include <unicode/locid.h>

#include <algorithm>

using platform::Value;

namespace {

platform::UserDefaults& defaults() {
  return platform::UserDefaults::standard();
}

// Anything but a Value, an empty any included, becomes an empty object; a Value is passed on
// whatever its kind.
Value paramDict(const std::any& param) {
  if (auto v = std::any_cast<Value>(&param)) return *v;
  return Value::object();
}

// Numbers are not converted: a status of 1 sent as a number reads as empty text, not as "1".
std::string text(const Value& dict, const char* key) {
  if (!dict.is_object() || !dict.contains(key)) return {};
  const Value& v = dict.at(key);
  return v.is_string() ? v.get<std::string>() : std::string{};
}

// Keeps a missing field (nullopt) apart from one that is present but empty, a difference text()
// loses.
TessaraAccountProfileData::Text optText(const Value& dict, const char* key) {
  if (!dict.is_object() || !dict.contains(key) || !dict.at(key).is_string()) return std::nullopt;
  return dict.at(key).get<std::string>();
}

// The newsletter choice may arrive as a boolean, a number or a text: true, 1, "1" and "true" mean
// yes, while 0 and "yes" mean no. A missing or null field leaves the choice unset instead of
// turning it into a no.
TessaraAccountProfileData profileFrom(const Value& d) {
  std::optional<bool> news;
  if (d.is_object() && d.contains("receive_news")) {
    const Value& v = d.at("receive_news");
    if (v.is_boolean())
      news = v.get<bool>();
    else if (v.is_number())
      news = v.get<double>() != 0;
    else if (v.is_string())
      news = v.get<std::string>() == "1" || v.get<std::string>() == "true";
  }
  return TessaraAccountProfileData(optText(d, "first_name"), optText(d, "last_name"), optText(d, "nickname"),
                                   optText(d, "email"), std::string(), optText(d, "language"), optText(d, "country"),
                                   news);
}

}  // namespace

void TessaraAccountHandler::didInitWithTSI() {
  migrateStoredPassword();
  becomeLoginDelegate();
}

TessaraAccountHandler::~TessaraAccountHandler() {
  if (tsi_) tsi_->setLoginDelegate({});
}

// The integrator gets a weak reference, so the slot does not keep the handler alive.
// shared_from_this needs a shared_ptr that already owns the handler, so nothing that leads here
// may run in a constructor.
void TessaraAccountHandler::becomeLoginDelegate() {
  if (tsi_) tsi_->setLoginDelegate(std::weak_ptr<TSILoginDelegate>(shared_from_this()));
}

bool TessaraAccountHandler::isSignIn() const {
  return defaults().boolForKey("signin");
}

// Name, old-style password, marker and keychain item go together, so no half of an account is left
// behind. Synchronizing is left to the caller.
void TessaraAccountHandler::dropStoredAccount() {
  auto& d = defaults();
  d.removeObjectForKey("username");
  d.removeObjectForKey("password");
  d.removeObjectForKey(kPasswordMarker);
  KeychainHelper::removeValueForKey(kPasswordItem);
}

void TessaraAccountHandler::doLogoutSetting() {
  auto& d = defaults();
  // Has to run before dropStoredAccount, which removes the key tested here. Without a stored name,
  // strAccount_ keeps its value.
  if (d.hasKey("username")) strAccount_.clear();
  strPassword_.clear();
  dropStoredAccount();
  d.setObject("signin", false);
  d.synchronize();
}

// With clear the stored account is erased; without it only the sign-in flag falls, and
// storedAccount can still return the name and password afterwards.
void TessaraAccountHandler::signOutWithClearAccount(bool clear) {
  if (clear) {
    // Emptied before the logout below, so login events that follow do not reach this handler until
    // a later request takes the slot again.
    if (tsi_) tsi_->setLoginDelegate({});
    doLogoutSetting();
    // The stored account is gone already, so a pending replacement has nothing left to drop.
    replaceStoredAccount_ = false;
  } else {
    defaults().setObject("signin", false);
  }
  if (tsi_) HubIntegratorSeam::shared().logoutAccount(*tsi_);
}

void TessaraAccountHandler::signInToTessaraByAccount(const std::string& account, const std::string& password) {
  // Runs only when a different account is remembered: with A in strAccount_, signing in as B logs
  // A out first, while signing in as A again, or with nothing remembered, goes straight to the
  // login.
  if (!strAccount_.empty() && strAccount_ != account) {
    // The old session ends now, but the stored account stays until the new one has signed in.
    defaults().setObject("signin", false);
    defaults().synchronize();
    if (tsi_) HubIntegratorSeam::shared().logoutAccount(*tsi_);
    // Read by saveSettings. A failed sign-in leaves it set, so the old account is dropped at the
    // next sign-in that succeeds.
    replaceStoredAccount_ = true;
  }
  // Kept in memory because the success event is not read for credentials: saveSettings takes them
  // from these two fields.
  strAccount_ = account;
  strPassword_ = password;
  if (!tsi_) return;
  becomeLoginDelegate();
  tsi_->setAppUUID(appUuid());
  tsi_->loginAccount(account, password);
}

void TessaraAccountHandler::refreshDeviceList() {
  if (!tsi_) return;
  becomeLoginDelegate();
  HubIntegratorSeam::shared().reLogin(*tsi_);
}

// The site and token are set before the re-login, so that it runs with them.
void TessaraAccountHandler::refreshDeviceListWithSite(const std::string& site, const std::string& accessToken) {
  if (!tsi_) return;
  becomeLoginDelegate();
  tsi_->initLauncherWithSite(site, accessToken);
  HubIntegratorSeam::shared().reLogin(*tsi_);
}

bool TessaraAccountHandler::isAccountVerified() const {
  return defaults().hasKey("email_verified") && defaults().stringForKey("email_verified") == "1";
}

// Leans to the strict side: a missing key counts as expired, and so does every value other than
// "0". signInSucceeded relies on this to turn such an account away.
bool TessaraAccountHandler::isAccountVerificationExpired() const {
  if (!defaults().hasKey("account_expired")) return true;
  return defaults().stringForKey("account_expired") != "0";
}

// The keychain copy leads and the one in user defaults mirrors it. A new identifier is made only
// when the keychain holds none or an empty one; a copy found in user defaults alone is not reused
// but overwritten.
std::string TessaraAccountHandler::appUuid() {
  auto& d = defaults();
  if (auto stored = KeychainHelper::getValueForKey("app_uuid"); stored && !stored->empty()) {
    // A mirror that is already a text is not compared with the keychain value; a missing one is
    // written again.
    if (d.objectForKey("app_uuid").is_string()) return *stored;
    d.setObject("app_uuid", *stored);
    d.synchronize();
    return *stored;
  }
  std::string made = platform::crypto::uuidString();
  KeychainHelper::setValueForKey(made, "app_uuid");
  d.setObject("app_uuid", made);
  d.synchronize();
  return made;
}

// When the hub reports the account road as launched, name and password are not written; the
// sign-in flag is set in both cases.
void TessaraAccountHandler::saveSettings() {
  auto& d = defaults();
  auto launched = [&] {
    auto h = hub();
    return h && h->accountRoadIsLaunched();
  }();
  // The drop has to come before the writes below, or it would erase the new account's name,
  // password and marker.
  if (replaceStoredAccount_) {
    dropStoredAccount();
    replaceStoredAccount_ = false;
  }
  if (!launched) {
    if (auto name = nsstring::encString(strAccount_)) d.setObject("username", *name);
    d.removeObjectForKey("password");
    KeychainHelper::setValueForKey(strPassword_, kPasswordItem);
    // storedAccount reads the keychain item only while this marker is set.
    d.setObject(kPasswordMarker, true);
  }
  d.setObject("signin", true);
  d.synchronize();
}

// Returns nothing when no name is stored or showString cannot read it. A name may come back with
// an empty password, when the marker or the keychain item is missing, so callers must be ready for
// a name alone.
std::optional<TessaraAccountHandler::StoredAccount> TessaraAccountHandler::storedAccount() {
  auto& d = defaults();
  if (!d.objectForKey("username").is_string()) return std::nullopt;
  auto name = nsstring::showString(d.stringForKey("username"));
  if (!name) return std::nullopt;
  StoredAccount out{*name, {}};
  if (d.boolForKey(kPasswordMarker))
    if (auto pw = KeychainHelper::getValueForKey(kPasswordItem)) out.password = *pw;
  return out;
}

// Moves a password from user defaults into the keychain. It runs at each start with an integrator
// but ends at once when the old key is gone. The keychain copy is written before the old one is
// removed, so an interruption in between repeats the move instead of losing the password.
void TessaraAccountHandler::migrateStoredPassword() {
  auto& d = defaults();
  if (!d.hasKey("password")) return;
  const Value old = d.objectForKey("password");
  if (old.is_string())
    if (auto pw = nsstring::showString(old.get<std::string>())) {
      KeychainHelper::setValueForKey(*pw, kPasswordItem);
      d.setObject(kPasswordMarker, true);
    }
  // Removed even when it could not be read, so the next start does not try it again.
  d.removeObjectForKey("password");
  d.synchronize();
}

void TessaraAccountHandler::signInSucceeded(const Value& param) {
  auto h = hub();
  const bool launched = h && h->accountRoadIsLaunched();
  // An expired account is refused although the integrator signed it in: the hub gets a failure
  // with no text, and nothing is stored. On the launched road this test does not apply.
  if (isAccountVerificationExpired() && !launched) {
    if (h) h->onSignInFailedWithMessage("");
    return;
  }
  // Stored before the hub is told, so isSignIn already answers true when the hub reacts.
  saveSettings();
  // The launched road reports verified and not expired whatever user defaults say. On the other
  // road an expired account has returned above, so isAccountExpired is false here as well.
  Value validation = {{"isAccountVerified", launched ? true : isAccountVerified()},
                      {"isAccountExpired", launched ? false : isAccountVerificationExpired()}};
  const Value list = param.is_object() && param.contains("list") ? param.at("list") : Value();
  if (h) h->onSignInSucceededWithDeviceArray(list, validation);
}

// Maps each event number to at most one hub callback. The handler's own work, such as storing a
// sign-in, taking over a new account or logging in again, is done even without a hub. Numbers not
// listed are ignored.
void TessaraAccountHandler::onTSILogin(int64_t event, const std::any& raw) {
  const Value p = paramDict(raw);
  auto h = hub();
  switch (event) {
    case 0x101:
    case 0x102:
    case 0x105:
    case 0x107:
    case 0x109:
    case 0x10A:
    case 0x117:
    case 0x119:
    case 0x11B:  // a cloud answer that could not be read: the operation is not confirmed
    case 0x11C:  // the session could not be renewed: told once, the user signs in again
      if (h) h->didReceiveErrorWithMessage(text(p, "message"));
      return;
    case 0x103:
    case 0x104:
      signInSucceeded(p);
      return;
    case 0x106:
      if (h) h->didReceiveAccountAuthentication(false, text(p, "message"));
      return;
    case 0x108:
      if (h) h->didDeviceBindingFailedWithDFPError();
      return;
    case 0x10C:
      if (h) h->didFeatureUpdatingFinished(text(p, "status") == "1", text(p, "message"));
      return;
    case 0x10D:
      if (h) h->didUpdateDeviceInfo(p.value("list", Value::array()));
      return;
    case 0x10E:
      // The presence of a list marks success, even an empty one. The hub hears of it before the
      // re-login is started; without a list it gets a localized failure text and no re-login
      // follows.
      if (p.contains("list")) {
        if (h) h->didSetDeviceServiceStatusFinished(true, "");
        becomeLoginDelegate();
        if (tsi_) HubIntegratorSeam::shared().reLogin(*tsi_);
      } else if (h) {
        h->didSetDeviceServiceStatusFinished(
            false, platform::localizedString("ALERT_PUSH_NOTIFICATION_FAILED_TO_SAVE_SETTINGS"));
      }
      return;
    case 0x10F:
      // The credentials held since createTessaraAccount become the remembered ones only now, so a
      // failed creation leaves strAccount_ alone. They are not stored here; that waits for a
      // sign-in. The reset keeps a repeated event from applying them twice.
      if (currAccountData_) {
        strAccount_ = currAccountData_->strEmail();
        strPassword_ = currAccountData_->strPassword();
        currAccountData_.reset();
      }
      if (h) h->didCreateTessaraAccountFinished(true, "");
      return;
    case 0x110:
      if (h) h->didGetUserAccountInfo(profileFrom(p));
      return;
    case 0x111:
      if (h) h->didReceiveAccountAuthentication(true, text(p, "message"));
      return;
    case 0x114: {
      // Stricter than 0x10E: the list must also hold an entry, so an empty array reports a failed
      // unbinding.
      const bool any = p.contains("list") && p.at("list").is_array() && !p.at("list").empty();
      if (h) h->didUnbindDeviceFinished(any, std::nullopt);
      return;
    }
    case 0x115:
      if (p.contains("list") && h) h->didSetDeviceOrderFinished(true, "");
      return;
    case 0x116:
      if (h) h->didReceiveFWUpgradeInfo(p);
      return;
    case 0x11A:
      if (h) h->didGetTessaraSiteMaintenanceCode(p);
      return;
    case 0x753:
      if (h) h->didDuduvEDIServiceSetFinished(true, text(p, "message"));
      return;
    case 0x851:
      if (h) h->didTriggerAccountDevices();
      return;
    case 0x1000:
      if (h) h->didDeleteAccountWithEmail();
      return;
    case 0x1001:
      if (h) h->didSetUserAccountInfo(profileFrom(p));
      return;
    case 0x1002:
      if (h) h->didChangeAccountEmail();
      return;
    case 0x1003:
      if (h) h->didChangeAccountPassword();
      return;
    case 0x1004:
      if (h) h->didGetCurrentTessaraSite(p);
      return;
    default:
      return;
  }
}

// ---- requests (YES: the integrator sent it) ----

void TessaraAccountHandler::getAccountInfo() {
  getUserAccountInfo();
}

void TessaraAccountHandler::activateAccount() {
  resendVerificationEmail();
}

bool TessaraAccountHandler::getUserAccountInfo() {
  if (!tsi_) return false;
  becomeLoginDelegate();
  return HubIntegratorSeam::shared().getAccountInfo(*tsi_);
}

bool TessaraAccountHandler::resendVerificationEmail() {
  return tsi_ && HubIntegratorSeam::shared().activateAccount(*tsi_);
}

bool TessaraAccountHandler::getCurrentTessaraSite() {
  if (!tsi_) return false;
  becomeLoginDelegate();
  return tsi_->getCurrentTessaraSite();
}

// A device without a text under "korvono" does not stop the check; the integrator is then called
// with no number.
bool TessaraAccountHandler::checkAccountAuthentication(const Value& device) {
  if (!tsi_) return false;
  becomeLoginDelegate();
  std::optional<std::string> no;
  if (device.is_object() && device.contains("korvono") && device.at("korvono").is_string())
    no = device.at("korvono").get<std::string>();
  return tsi_->checkDeviceAndAccountSecurity(no);
}

// False means that there is no integrator or that it did not take the request. The login slot is
// left as it stands.
bool TessaraAccountHandler::setDeviceInfo(const Value& info) {
  return tsi_ && tsi_->setDeviceInfo(info);
}
bool TessaraAccountHandler::getDeviceInfo(const Value& numbers) {
  return tsi_ && tsi_->getDevicesInfo(numbers);
}
bool TessaraAccountHandler::setDuduvEDIService(const std::vector<tsiCNVRService>& services) {
  if (!tsi_) return false;
  // The change ends with the cloud's answer (0x753) or its refusal, both on the sign-in road.
  becomeLoginDelegate();
  return tsi_->subscribeCNVRService(services);
}
bool TessaraAccountHandler::setDeviceOrder(const Value& orders) {
  return tsi_ && tsi_->setDeviceOrder(orders);
}
bool TessaraAccountHandler::unbindDevice(const std::string& tessaraNo) {
  // The integrator takes a list of numbers, so the single one is wrapped in an array.
  return tsi_ && tsi_->unbindDeviceFromAcc(Value::array({tessaraNo}));
}
bool TessaraAccountHandler::setDeviceServiceStatus(const Value& numbers, const Value& services) {
  return tsi_ && tsi_->setDeviceService(numbers, services);
}
bool TessaraAccountHandler::changeAccountEmail(const std::string& email, const std::string& password) {
  if (!tsi_) return false;
  becomeLoginDelegate();
  return tsi_->changeAccountEmailWithNewEmail(email, password);
}
bool TessaraAccountHandler::changeAccountPassword(const std::string& password, const std::string& newPassword) {
  if (!tsi_) return false;
  becomeLoginDelegate();
  return tsi_->changeAccountPassword(password, newPassword);
}
bool TessaraAccountHandler::deleteUserAccount(const std::string& email, const std::string& password) {
  if (!tsi_) return false;
  becomeLoginDelegate();
  return tsi_->deleteUserAccountWithEmail(email, password);
}
// Sends only the fields that are set, so an unset one is absent from the request rather than
// blank. A profile with just a nickname and a newsletter choice of no gives two entries, nickname
// and receive_news.
bool TessaraAccountHandler::setUserAccountInfo(const TessaraAccountProfileData& profile) {
  if (!tsi_) return false;
  auto put = [](Value& d, const char* key, const TessaraAccountProfileData::Text& v) {
    if (v) d[key] = *v;
  };
  auto flag = [](Value& d, const char* key, std::optional<bool> v) {
    // Tests whether a choice was made, not what it is: a set false is sent as false.
    if (v) d[key] = *v;
  };
  Value info = Value::object();
  put(info, "first_name", profile.firstName());
  put(info, "last_name", profile.lastName());
  put(info, "nickname", profile.nickName());
  put(info, "email", profile.email());
  put(info, "password", profile.password());
  put(info, "language", profile.language());
  put(info, "country", profile.country());
  flag(info, "receive_news", profile.receiveNews());
  flag(info, "privacy_policy_agree", profile.privacyPolicyAgree());
  flag(info, "tos_agree", profile.tosAgree());
  becomeLoginDelegate();
  return tsi_->updateAccountInfo(info);
}
void TessaraAccountHandler::updateAndReloadFeatureFile() {
  if (tsi_) tsi_->reloadFeature();
}

// Splits a locale into the account's language and country, dropping the script. Chinese always
// carries its country and Portuguese only for Brazil: "zh_Hant_TW" gives "zh_TW" and "TW", "pt_BR"
// gives "pt_BR" and "BR", "pt_PT" gives "pt" and "PT", "en_US" gives "en" and "US".
std::pair<std::string, std::string> TessaraAccountHandler::accountLanguageAndCountry(const std::string& localeId) {
  const icu::Locale locale(localeId.c_str());
  std::string language = locale.getLanguage();
  std::string country = locale.getCountry();
  std::string upper = country;
  // The unsigned char parameter matters: toupper and tolower are undefined for negative char
  // values.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  std::string lower = language;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "zh")
    language = language + "_" + upper;
  else if (lower == "pt" && upper == "BR")
    language = "pt_BR";
  return {language, country};
}

bool TessaraAccountHandler::createTessaraAccount(const TessaraAccountData& account, const std::string& site) {
  if (!tsi_) return false;
  // Set before the request goes out, because event 0x10F takes the new credentials from here.
  currAccountData_ = account;
  becomeLoginDelegate();
  // Language and country come from the process's default locale, not from anything the user
  // entered.
  const auto [language, country] = accountLanguageAndCountry(icu::Locale::getDefault().getName());
  Value info = {{"email", account.strEmail()},
                {"password", account.strPassword()},
                {"first_name", account.strFirstName()},
                {"last_name", account.strLastName()},
                {"receive_news", account.receiveEmail() ? 1 : 0},
                {"language", language},
                {"country", country}};
  return tsi_->createAccount(info, site);
}

bool TessaraAccountHandler::bindDevice(const tsiTessaraInfo& info, const std::string& password) {
  if (!tsi_) return false;
  // Taken first so that a refusal such as 0x108 arrives in onTSILogin.
  becomeLoginDelegate();
  return tsi_->bindDeviceToAcc(Value{{"mac", info.mac()},
                                     {"model", info.model()},
                                     {"tessara_id", info.tessaraID()},
                                     {"session_id", info.deviceToken()},
                                     {"pw", password}});
}
