// The hub's account road: signing in, renewing the token, refreshing the cloud list and turning it
// into the cloud container, and the answers of every account operation to the screen that asked.
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "HubIntegratorSeam.h"
#include "HubPages.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/CloudHostRules.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraliteMainTabBarController.h"

using platform::Value;

namespace {

// These numbers are what currExecuteCommand_ holds while a request is pending. The event numbers
// passed to answerAccount() are a separate series with overlapping values: 0x106 is kCmdPush here,
// but as an event it tells the screen that kCmdBind succeeded. Never pass one where the other is
// expected.
constexpr uint64_t kCmdSignIn = 0x101;
constexpr uint64_t kCmdBindSignIn = 0x102;
constexpr uint64_t kCmdBind = 0x103;
constexpr uint64_t kCmdProgressPoll = 0x104;
constexpr uint64_t kCmdCreate = 0x105;
constexpr uint64_t kCmdPush = 0x106;
constexpr uint64_t kCmdOrder = 0x107;
constexpr uint64_t kCmdRenew = 0x108;
constexpr uint64_t kCmdUnbind = 0x109;
constexpr uint64_t kCmdRecording = 0x116;
constexpr uint64_t kCmdEmail = 0x118;
constexpr uint64_t kCmdPassword = 0x119;

// Reads a boolean without failing on odd input: a non-object, a missing key or a value of another
// type gives false, so a number 1 or the text "true" does not count as set.
bool flag(const Value& dict, const char* key) {
  return dict.is_object() && dict.contains(key) && dict.at(key).is_boolean() && dict.at(key).get<bool>();
}

}  // namespace

// ---- answers ----

void TessaraGlobalHandler::answerAccount(uint64_t event, std::string message, std::any data) {
  // The slot is weak, so a closed screen simply loses its answer. The locked pointer keeps the
  // screen alive until its callback returns.
  auto d = tessaraAccountDelegate_.lock();
  if (!d) return;
  TessaraAccountResponseData r;
  r.event = event;
  r.strMessage = std::move(message);
  r.data = std::move(data);
  d->onTessaraAccountDidReceiveData(r);
}

void TessaraGlobalHandler::hideAccountProgress() {
  showProgressHUD(false, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::refreshDeviceLists() {
  switchListsAfterAccountChange(0, true);
}

// ---- sign-in, renewal, refresh ----

void TessaraGlobalHandler::signInToTessaraByAccount(const std::string& account, const std::string& password,
                                                    std::weak_ptr<TessaraAccountDelegate> delegate) {
  // Slot and command are filled before the request goes out, because the answer handlers read
  // both. kCmdSignIn has no case of its own in onSignInSucceededWithDeviceArray(); it ends in the
  // default branch with 0x100 or 0x10D.
  tessaraAccountDelegate_ = std::move(delegate);
  currExecuteCommand_ = kCmdSignIn;
  showProgressHUD(true, 1, platform::localizedString("SIGNIN_LOADING"), nullptr);
  if (tessaraAccountHandler_) tessaraAccountHandler_->signInToTessaraByAccount(account, password);
}

// Sends the same request as a sign-in but shows no progress. The command makes the difference: the
// list handler answers 0x110 and leaves out refreshDeviceLists(), and a failed authentication
// raises the hub's alert instead of an answer to the screen.
void TessaraGlobalHandler::renewAccessTokenWithAccount(const std::string& account, const std::string& password,
                                                       std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  currExecuteCommand_ = kCmdRenew;
  if (tessaraAccountHandler_) tessaraAccountHandler_->signInToTessaraByAccount(account, password);
}

// Leaves currExecuteCommand_ alone, so the list that comes back is handled for whatever command is
// pending. Account creation relies on this: its list must still find kCmdCreate.
void TessaraGlobalHandler::refreshDeviceList() {
  if (tessaraAccountHandler_) tessaraAccountHandler_->refreshDeviceList();
  if (!wcpHandler_ || !wcpHandler_->currWCPDeviceTessaraInfo()) return;
  // Copied by value, since the timer fires later, when the handler may hold another device's info
  // or none.
  const auto info = *wcpHandler_->currWCPDeviceTessaraInfo();
  // The timer's closure holds the hub weakly, so a waiting timer does not prolong its life; the
  // lock below fails once the hub is gone.
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  deviceNameWriteTimer_ = platform::Timer::scheduled(
      kDeviceNameWriteDelay, false,
      [weak, info](platform::Timer&) {
        auto self = weak.lock();
        if (!self || !self->tessaraAccountHandler_) return;
        // Written without touching the account delegate slot: a screen waiting for its answer keeps it.
        self->tessaraAccountHandler_->setDeviceInfo(
            Value{{"tessara_id", info.tessaraID}, {"force_unverify", false}, {"device_name", info.model}});
      },
      weak);
}

bool TessaraGlobalHandler::isAccountVerified() const {
  return tessaraAccountHandler_ && tessaraAccountHandler_->isAccountVerified();
}

// A missing account handler counts as expired, just as it counts as not verified above, so both
// checks fall to the cautious side.
bool TessaraGlobalHandler::isAccountVerificationExpired() const {
  return !tessaraAccountHandler_ || tessaraAccountHandler_->isAccountVerificationExpired();
}

// Uses a static function, so the stored account can be read even while tessaraAccountHandler_ is
// null.
std::optional<TessaraAccountHandler::StoredAccount> TessaraGlobalHandler::getStoredAccount() const {
  return TessaraAccountHandler::storedAccount();
}

// ---- list processing ----

void TessaraGlobalHandler::onSignInSucceededWithDeviceArray(const Value& list, const Value& validation) {
  auto& defaults = platform::UserDefaults::standard();
  // Without the key the present countdown stays. A stored empty text gives 0, and strtoull reads
  // leading digits only: "30" and "30s" both give 30, while text without digits gives 0.
  if (defaults.hasKey("keyCountdown")) {
    const std::string countdown = defaults.stringForKey("keyCountdown");
    uiRelayCountdown_ = countdown.empty() ? 0 : std::strtoull(countdown.c_str(), nullptr, 10);
  }
  // The old container is emptied as well as replaced, so anyone still holding the shared pointer
  // does not go on working with entries of the previous list.
  if (remoteDevice_) remoteDevice_->removeObjects();
  tessaraDevices::Entries entries;
  // Anything but an array yields an empty container rather than an early return: the pending
  // command still has to be ended and its screen answered below.
  if (list.is_array())
    for (const auto& item : list) entries.emplace_back(item);
  remoteDevice_ = std::make_shared<tessaraDevices>(std::move(entries));
  // An index into the previous list means nothing in the new one, so it is looked up again by MAC
  // once the new container is in place.
  currRemoteDeviceIndex_ = findRemoteDeviceIndex(currRemoteDeviceMac_);
  processListProgress(list);

  const bool verified = flag(validation, "isAccountVerified");
  // The pending command decides who hears about this list. Except for the binding sign-in, each
  // branch sets kCommandNone before it answers, so a screen that starts a new request from inside
  // its callback keeps the command it has just set.
  switch (currExecuteCommand_) {
    case kCmdBindSignIn:
      // Signed in for a binding: it goes on with the discovery road's read of the device.
      refreshDeviceLists();
      showProgressHUD(true, 1, std::nullopt, nullptr);
      // A binding needs two passes through this method. The first arrives as kCmdBindSignIn and
      // moves the command on to kCmdBind; the list that follows the binding then takes the next
      // case and answers 0x106. It is set before the read starts, so a failure is already reported
      // as a binding failure.
      currExecuteCommand_ = kCmdBind;
      if (currDeviceWCPInfo_)
        readBindingInfo(currDeviceWCPInfo_->model().value_or(""), currDeviceWCPInfo_->mac().value_or(""), false);
      // The device info serves one binding only; clearing it keeps a later sign-in from reading
      // the same device again.
      currDeviceWCPInfo_.reset();
      break;
    case kCmdBind:
      refreshDeviceLists();
      renewDFP_ = false;
      currExecuteCommand_ = kCommandNone;
      // The list is copied into the answer only when a screen is there to take it; otherwise an
      // empty value goes to answerAccount(), which drops it anyway.
      answerAccount(0x106, {}, tessaraAccountDelegate_.lock() ? std::any(list) : std::any());
      break;
    case kCmdCreate:
      refreshDeviceLists();
      currExecuteCommand_ = kCommandNone;
      answerAccount(0x108);
      break;
    case kCmdPush:
      refreshDeviceLists();
      currExecuteCommand_ = kCommandNone;
      answerAccount(0x109);
      break;
    case kCmdRenew:
      // A renewal only needed a fresh token, so the new container is kept but the device lists are
      // not switched.
      currExecuteCommand_ = kCommandNone;
      answerAccount(0x110);
      break;
    case kCmdUnbind:
      refreshDeviceLists();
      currExecuteCommand_ = kCommandNone;
      answerAccount(0x116);
      break;
    case kCmdRecording:
      // A recording service change ends here, once, with the plans or pairings as now listed.
      refreshDeviceLists();
      currExecuteCommand_ = kCommandNone;
      // The message kept by didReceiveErrorWithMessage() goes out here and is cleared afterwards,
      // so it cannot turn up in the answer to the next service change.
      answerRecordingSlot(0x100, {}, 0, recordingServiceMessage_);
      recordingServiceMessage_.clear();
      break;
    // Takes plain sign-ins and also refreshes with no command pending. A waiting screen gets 0x100
    // for a verified account and 0x10D for an unverified one.
    default:
      currExecuteCommand_ = kCommandNone;
      if (tessaraAccountDelegate_.lock())
        answerAccount(verified ? 0x100 : 0x10D);
      else
        isNeedRefresh_ = false;
      // Posted in this branch only; the branches above that change the lists call
      // refreshDeviceLists() instead.
      NotificationCenterHandler::sharedInstance().postNotificationName(kUpdateDeviceListNotification,
                                                                       shared_from_this());
      break;
  }
  hideAccountProgress();
}

void TessaraGlobalHandler::onSignInFailedWithMessage(const std::string&) {
  hideAccountProgress();
  // The hub is the alert's delegate, held weakly, and the tag tells this alert from the others it
  // raises. shared_from_this() requires that the hub is owned by a shared_ptr.
  myUIString::sharedInstance()->errorAlert(
      platform::localizedString("ALERT_TITLE_ACCOUNT_EXPIRED"), platform::localizedString("ALERT_MSG_ACCOUNT_EXPIRED"),
      std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this()), kTagAccountExpired);
  // No answer goes out, but the page that asked must not stay without its controls.
  if (auto end = std::dynamic_pointer_cast<TessaraAccountEndDelegate>(tessaraAccountDelegate_.lock()))
    end->accountRequestEndedWithoutAnswer();
}

void TessaraGlobalHandler::didReceiveErrorWithMessage(const std::string& message) {
  if (currExecuteCommand_ == kCmdRecording) {
    // A refused service change: the page hears the cloud's reason at once, not after the time-out.
    recordingServiceMessage_ = message;
    serviceChangeAnswerLater(false);
    // Returns before the reset below, so kCmdRecording stays pending. A list arriving while it is
    // still set sends the message stored above along with event 0x100.
    return;
  }
  // 0x10E is the general failure. Commands with a failure event of their own replace it: a refused
  // password change, for example, reaches the screen as 0x11B.
  uint64_t event = 0x10E;
  switch (currExecuteCommand_) {
    case kCmdBind:
      event = 0x107;
      break;
    case kCmdOrder:
      event = 0x10B;
      break;
    case kCmdEmail:
      event = 0x114;
      break;
    case kCmdPassword:
      event = 0x11B;
      break;
    default:
      break;
  }
  currExecuteCommand_ = kCommandNone;
  answerAccount(event, message);
  hideAccountProgress();
}

void TessaraGlobalHandler::didReceiveAccountAuthentication(bool ok, const std::string& message) {
  if (ok) {
    hideAccountProgress();
    answerAccount(0x10C, message);
    currExecuteCommand_ = kCommandNone;
    return;
  }
  const uint64_t command = currExecuteCommand_;
  // The event depends on the road the failure took: a binding that fails authentication is
  // answered with 0x10E here, while didReceiveErrorWithMessage() reports a failed binding as
  // 0x107.
  if (command == kCmdSignIn || command == kCmdBind) {
    answerAccount(0x10E, message);
  } else if (command == kCmdPassword) {
    answerAccount(0x11B, message);
  } else if (command == kCmdEmail) {
    answerAccount(0x114, message);
  } else {
    // Both sides must have the same pointer type to be compared, hence the cast. With either
    // controller missing the result is false, which counts as the tab bar not being on top.
    const bool tabsOnTop = mainNavigationController_ && mainTabBarController_ &&
                           mainNavigationController_->topViewController() ==
                               std::static_pointer_cast<platform::ui::ViewController>(mainTabBarController_);
    // A background poll must not interrupt another page with an alert, so the failure is only
    // remembered in isAuthenticationInvalid_ and the polling stops. With the tab bar on top the
    // user sees the alert, as for the remaining commands.
    if (command == kCmdProgressPoll && !tabsOnTop) {
      isAuthenticationInvalid_ = true;
      stopCheckingDeviceProgressStatus();
    } else {
      myUIString::sharedInstance()->errorAlert(platform::localizedString("TITLE_TSI_EVENT_LOGIN_AUTH_FAIL"),
                                               platform::localizedString("TSI_EVENT_LOGIN_AUTH_FAIL"),
                                               std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this()),
                                               kTagAuthFailed);
    }
  }
  currExecuteCommand_ = kCommandNone;
  hideAccountProgress();
}

// ---- account management ----

bool TessaraGlobalHandler::getCurrentTessaraSiteWithDelegate(std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  // The result only tells whether the request started. The site itself comes later through
  // didGetCurrentTessaraSite() as event 0x11C.
  return tessaraAccountHandler_ && tessaraAccountHandler_->getCurrentTessaraSite();
}

void TessaraGlobalHandler::createTessaraAccount(const TessaraAccountData& account,
                                                std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  currExecuteCommand_ = kCmdCreate;
  // The device's LAN answer names the portal that receives the new account's password: a host
  // outside the cloud's trusted names gets nothing, the default site is asked instead.
  std::string site = setupDeviceHostName();
  if (!site.empty()) {
    // The conditional yields a temporary optional; binding it to a const reference keeps it alive
    // to the end of this block.
    const auto& options = tsi_ ? tsi_->cloudNetOptions() : std::nullopt;
    const auto suffixes =
        options ? options->trustedSuffixes : OpenAccessAPI::NetOptions::fromSettings().trustedSuffixes;
    // Clearing the name is what sends a refused host on to the fallbacks below, each of which runs
    // only while site is empty.
    if (!cloudhost::isTrustedHost(site, suffixes)) site.clear();
  }
  if (site.empty() && tsi_) site = tsi_->defaultApiHost();
  if (site.empty()) {
    // Last resort is the first entry of portal_hosts. If the setting is missing, empty or not an
    // array, site stays empty and is handed on like that.
    const Value& portals = platform::settings("cloud").value("portal_hosts", Value::array());
    site = portals.is_array() && !portals.empty() ? platform::describe(portals.front()) : std::string();
  }
  // On success the command stays set through two steps: didCreateTessaraAccountFinished() asks for
  // the list, and the list handler then answers 0x108 and hides the progress.
  if (tessaraAccountHandler_ && tessaraAccountHandler_->createTessaraAccount(account, site))
    showProgressHUD(true, 1, std::nullopt, nullptr);
  else
    currExecuteCommand_ = kCommandNone;
}

// Sets no command of its own. Success comes back as 0x112, while an error is reported under
// whatever command is pending, or as 0x10E if there is none.
void TessaraGlobalHandler::setUserAccountInfo(const TessaraAccountProfileData& profile,
                                              std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  if (tessaraAccountHandler_ && tessaraAccountHandler_->setUserAccountInfo(profile))
    showProgressHUD(true, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::changeAccountEmail(const std::string& email, const std::string& password,
                                              std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  // Needed for the failure road: both error handlers turn this command into 0x114, where the
  // screen would otherwise get a general failure or none at all.
  currExecuteCommand_ = kCmdEmail;
  if (tessaraAccountHandler_ && tessaraAccountHandler_->changeAccountEmail(email, password))
    showProgressHUD(true, 1, std::nullopt, nullptr);
  else
    currExecuteCommand_ = kCommandNone;  // nothing went out: the next account answer must not be read as ours
}

void TessaraGlobalHandler::changeAccountPassword(const std::string& password, const std::string& newPassword,
                                                 std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  // As with the e-mail change, the command selects the failure event, here 0x11B; success arrives
  // as 0x11A through didChangeAccountPassword().
  currExecuteCommand_ = kCmdPassword;
  if (tessaraAccountHandler_ && tessaraAccountHandler_->changeAccountPassword(password, newPassword))
    showProgressHUD(true, 1, std::nullopt, nullptr);
  else
    currExecuteCommand_ = kCommandNone;
}

void TessaraGlobalHandler::deleteAccount(const std::string& email, const std::string& password,
                                         std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  if (tessaraAccountHandler_ && tessaraAccountHandler_->deleteUserAccount(email, password))
    showProgressHUD(true, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::resendVerificationEmailWithDelegate(std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  if (tessaraAccountHandler_) tessaraAccountHandler_->resendVerificationEmail();
}

void TessaraGlobalHandler::unbindDevice(const std::string& tessaraNo, std::weak_ptr<TessaraAccountDelegate> delegate) {
  // The request goes first here. If it is refused, the slot and the command remain with whichever
  // screen is already waiting.
  if (!tessaraAccountHandler_ || !tessaraAccountHandler_->unbindDevice(tessaraNo)) return;
  currExecuteCommand_ = kCmdUnbind;
  tessaraAccountDelegate_ = std::move(delegate);
  showProgressHUD(true, 1, std::nullopt, nullptr);
}

bool TessaraGlobalHandler::setDeviceServiceStatus(const Value& numbers, const Value& services,
                                                  std::weak_ptr<TessaraAccountDelegate> delegate) {
  // A false result means nothing was taken over: the passed delegate is not stored and will get no
  // answer.
  if (!tessaraAccountHandler_ || !tessaraAccountHandler_->setDeviceServiceStatus(numbers, services)) return false;
  tessaraAccountDelegate_ = std::move(delegate);
  currExecuteCommand_ = kCmdPush;
  showProgressHUD(true, 1, std::nullopt, nullptr);
  return true;
}

void TessaraGlobalHandler::setDeviceOrder(const Value& orders, std::weak_ptr<TessaraAccountDelegate> delegate) {
  if (!tessaraAccountHandler_ || !tessaraAccountHandler_->setDeviceOrder(orders)) return;
  tessaraAccountDelegate_ = std::move(delegate);
  // Lets didReceiveErrorWithMessage() report a failed reordering as 0x10B;
  // didSetDeviceOrderFinished() answers 0x10A.
  currExecuteCommand_ = kCmdOrder;
  showProgressHUD(true, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::getDeviceInfo(const Value& numbers, std::weak_ptr<TessaraAccountDelegate> delegate) {
  tessaraAccountDelegate_ = std::move(delegate);
  if (tessaraAccountHandler_) tessaraAccountHandler_->getDeviceInfo(numbers);
}

void TessaraGlobalHandler::setDeviceInfo(const Value& info, std::weak_ptr<TessaraAccountDelegate> delegate) {
  // This call takes over the answer slot, unlike the delayed name write in refreshDeviceList(),
  // which goes straight to the account handler for that reason.
  tessaraAccountDelegate_ = std::move(delegate);
  if (tessaraAccountHandler_) tessaraAccountHandler_->setDeviceInfo(info);
}

void TessaraGlobalHandler::updateAndReloadFeatureFile() {
  if (tessaraAccountHandler_) tessaraAccountHandler_->updateAndReloadFeatureFile();
}

// ---- answers of the management operations ----

void TessaraGlobalHandler::didUpdateDeviceInfo(const Value& list) {
  // An empty or non-array list leaves the device status alone, yet a waiting screen still receives
  // it below with 0x118.
  if (list.is_array() && !list.empty()) {
    handleWiFiSettingStatus(list, true);
    checkDeviceProgressStatusCyclically();
  }
  if (tessaraAccountDelegate_.lock()) answerAccount(0x118, {}, list);
}

void TessaraGlobalHandler::didCreateTessaraAccountFinished(bool, const std::string&) {
  // The list, not this call, completes the creation: kCmdCreate is still pending, so its arrival
  // produces the 0x108 answer.
  refreshDeviceList();
}

void TessaraGlobalHandler::didGetUserAccountInfo(const TessaraAccountProfileData& profile) {
  hideAccountProgress();
  // A waiting screen gets the profile and judges it itself. Only when nobody waits does the hub
  // look at the expiry and raise its own alert.
  if (tessaraAccountDelegate_.lock()) {
    answerAccount(0x111, {}, profile);
    return;
  }
  if (!isAccountVerificationExpired()) return;
  myUIString::sharedInstance()->errorAlert(
      platform::localizedString("ALERT_TITLE_ACCOUNT_EXPIRED"), platform::localizedString("ALERT_MSG_ACCOUNT_EXPIRED"),
      std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this()), kTagAccountExpired);
}

void TessaraGlobalHandler::didSetUserAccountInfo(const TessaraAccountProfileData& profile) {
  hideAccountProgress();
  answerAccount(0x112, {}, profile);
}

void TessaraGlobalHandler::didChangeAccountEmail() {
  hideAccountProgress();
  // Cleared before answering, so a request the screen starts from its callback is not wiped out.
  currExecuteCommand_ = kCommandNone;
  answerAccount(0x113);
}

void TessaraGlobalHandler::didChangeAccountPassword() {
  hideAccountProgress();
  currExecuteCommand_ = kCommandNone;
  answerAccount(0x11A);
}

void TessaraGlobalHandler::didDeleteAccountWithEmail() {
  hideAccountProgress();
  answerAccount(0x115);
}

void TessaraGlobalHandler::didSetDeviceServiceStatusFinished(bool ok, const std::string& message) {
  if (ok) {
    // Success is not answered yet. Command and progress stay until the refreshed list arrives, so
    // the screen gets 0x109 only when the new state is in the container.
    if (tessaraAccountHandler_) tessaraAccountHandler_->refreshDeviceList();
    return;
  }
  hideAccountProgress();
  currExecuteCommand_ = kCommandNone;
  // The page that asked waits for this answer and shows the one alert itself; without a page the
  // hub tells the user.
  if (tessaraAccountDelegate_.lock())
    answerAccount(0x10E, message);
  else
    myUIString::sharedInstance()->errorAlert("", message, {}, 2305);
}

void TessaraGlobalHandler::didSetDeviceOrderFinished(bool, const std::string& message) {
  // The event is 0x10A whatever the flag says; the text is all that is passed on from this result.
  answerAccount(0x10A, message);
  currExecuteCommand_ = kCommandNone;
  hideAccountProgress();
}

void TessaraGlobalHandler::didFeatureUpdatingFinished(bool ok, const std::string&) {
  // After a failed update the pages and app list already loaded stay in use. The notification goes
  // out in both cases, so observers must not read it as proof of new content.
  if (ok && tsi_) {
    dicMobilePages_ = HubIntegratorSeam::shared().getConfigMobilePages(*tsi_);
    dicAppList_ = HubIntegratorSeam::shared().getAppList(*tsi_);
  }
  NotificationCenterHandler::sharedInstance().postNotificationName(kFeatureFileUpdatedNotification);
}

void TessaraGlobalHandler::didUnbindDeviceFinished(bool ok, const std::optional<std::string>& message) {
  if (ok) {
    // As with the service status, the answer waits for the list: kCmdUnbind stays pending and the
    // list handler sends 0x116. A refusal ends at once with 0x117, with an empty text if no
    // message came.
    if (tessaraAccountHandler_) tessaraAccountHandler_->refreshDeviceList();
    return;
  }
  hideAccountProgress();
  currExecuteCommand_ = kCommandNone;
  answerAccount(0x117, message.value_or(""));
}

void TessaraGlobalHandler::didGetCurrentTessaraSite(const Value& site) {
  answerAccount(0x11C, {}, site);
}

void TessaraGlobalHandler::didGetTessaraSiteMaintenanceCode(const Value&) {
  myUIString::sharedInstance()->errorAlert(
      platform::localizedString("title_under_maintenance"), platform::localizedString("msg_under_maintenance"),
      std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this()), kTagSiteMaintenance);
  // The stored account stays: the user signs in again once the site is back.
  signOutWithClearAccount(false);
  auto& defaults = platform::UserDefaults::standard();
  defaults.removeObjectForKey("full_duplex");
  defaults.synchronize();
  // With a root controller present the switch is left to the observers of this notification; the
  // navigation steps below are for running without one.
  if (mainRootController_) {
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
    return;
  }
  if (!mainNavigationController_ || !mainTabBarController_) return;
  // Popped without animation, so that the comparison below sees the root page as the top one.
  mainNavigationController_->popToRootViewControllerAnimated(false);
  // Where the tab bar is the root itself, pushing it again would put one page twice on the stack.
  const auto tabs = std::static_pointer_cast<platform::ui::ViewController>(mainTabBarController_);
  if (mainNavigationController_->topViewController() != tabs) mainNavigationController_->pushViewController(tabs, true);
  // The tab is selected first because the next line inspects the selected page. If that is not a
  // SignInPage, neither the maintenance mark nor the launch tag is touched.
  mainTabBarController_->setSelectedIndex(1);
  if (auto page = std::dynamic_pointer_cast<SignInPage>(mainTabBarController_->selectedViewController())) {
    page->setIsShowInNavigationController(false);
    page->setIsSiteInMaintenceMode(true);
    setLaunchTag(false);
  }
}
