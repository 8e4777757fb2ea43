// Launch by another application: reading the launch URL, the live-view, back and token-renewal
// events, the answers to the caller, and the return to the sign-in state of the cloud list.
#include <algorithm>

#include "AppGlobals.h"
#include "NSStringEncode.h"
#include "NotificationCenterHandler.h"
#include "TessaraGlobalHandler.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "myUIString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraliteMainTabBarController.h"

using namespace platform::ui;

namespace {

constexpr const char* kOwnLaunchId = "tessaralite";
constexpr int64_t kTagInvalidLaunch = 9999;
constexpr uint64_t kAccountTokenRenewed = 0x110;

// Passes the account road's answer to the hub while the hub waits for a renewed token.
class LaunchAccountAnswer : public TessaraAccountDelegate {
 public:
  explicit LaunchAccountAnswer(std::weak_ptr<TessaraGlobalHandler> hub) : hub_(std::move(hub)) {}
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& data) override {
    if (auto hub = hub_.lock()) hub->onLaunchAccountAnswer(data);
  }

 private:
  std::weak_ptr<TessaraGlobalHandler> hub_;
};

bool isEightDigits(const std::string& no) {
  return no.size() == 8 && std::all_of(no.begin(), no.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<TessaraLauncher> TessaraGlobalHandler::readLaunchURL(const std::string& url,
                                                                   launchargs::LaunchError* error) {
  return launchargs::decodeLaunchURL(url, launchargs::launchKey(), error);
}

std::optional<std::vector<std::string>> TessaraGlobalHandler::decryptData(const std::string& base64,
                                                                          const std::string& key) {
  return launchargs::decrypt(base64, key);
}

std::optional<std::string> TessaraGlobalHandler::encryptSchemeArguments(const std::vector<std::string>& fields) {
  return launchargs::encrypt(fields, launchargs::launchKey());
}

bool TessaraGlobalHandler::startLaunch(const std::string& url) {
  launchargs::LaunchError error = launchargs::LaunchError::None;
  auto launcher = readLaunchURL(url, &error);
  if (!launcher) {
    // Any application can open this one: a launch that does not read is dropped without touching
    // the account or the running launch.
    myDebugPrint(mytrace::kWarning, "%p <> %s ignored: %s\n", static_cast<void*>(this), __func__,
                 launchargs::describe(error));
    return false;
  }
  const std::string event = launcher->strEvent();
  const bool known = event == "liveview" || event == "back" || event == "expired";
  if (known && !isVaildLID(launcher->strLID())) {
    // An unknown caller gets the warning and nothing else: no sign-out, no end of the process, and
    // a launch already running goes on.
    invaildLaunch();
    return false;
  }
  launchTag_ = true;
  launcherURL_ = url;
  launcherData_ = std::move(launcher);
  if (event == "liveview") {
    goLiveView();
  } else if (event == "back") {
    isFirstLaunch = true;
    launchTag_ = false;
    goBack();
  } else if (event == "expired") {
    renewAccessToken();
  }
  return true;
}

bool TessaraGlobalHandler::isVaildLID(const std::string& lid) const {
  if (lid.empty() || !dicAppList_.is_object()) return false;
  for (const auto& [name, entry] : dicAppList_.items()) {
    (void)name;
    if (entry.is_object() && platform::stringValue(entry, "LID") == lid) return true;
  }
  return false;
}

void TessaraGlobalHandler::invaildLaunch() {
  myUIString::sharedInstance()->errorAlert("Warning", "NOT VAILD APP CALL",
                                           std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this()),
                                           kTagInvalidLaunch);
}

void TessaraGlobalHandler::goLiveView() {
  const std::string no = launcherData_->strTessaraNo();
  if (!isEightDigits(no)) {
    invaildTessaraNo();
    return;
  }
  if (isPad()) tessaraAccountDelegate_.reset();
  if (launchAccountRoad_.refreshDeviceListWithSite)
    launchAccountRoad_.refreshDeviceListWithSite(launcherData_->strSite(), launcherData_->strAccessToken());
  else if (tessaraAccountHandler_)
    tessaraAccountHandler_->refreshDeviceListWithSite(launcherData_->strSite(), launcherData_->strAccessToken());
  pendingTessaraNo = no;
  showProgressHUD(true, 1, std::nullopt, nullptr);
}

void TessaraGlobalHandler::goBack() {
  if (launcherData_->strAccessToken().empty()) {
    // The caller signed out: so do we, but the account stored on this device is the user's own.
    signOutWithClearAccount(false);
    return;
  }
  Application::shared().setDeviceOrientation(InterfaceOrientation::Portrait);
  NotificationCenterHandler::sharedInstance().postNotificationName(kJumpToListNotification);
}

void TessaraGlobalHandler::renewAccessToken() {
  if (isSignIn()) {
    onLaunchAccountAnswer(TessaraAccountResponseData{kAccountTokenRenewed, "", {}});
    return;
  }
  // The stored account comes from the account road (the password lives in the keychain).
  const auto stored = getStoredAccount();
  const std::string account = stored ? stored->account : std::string();
  const std::string password = stored ? stored->password : std::string();
  if (!launchAccountAnswer_) launchAccountAnswer_ = std::make_shared<LaunchAccountAnswer>(weak_from_this());
  if (launchAccountRoad_.renewAccessTokenWithAccount)
    launchAccountRoad_.renewAccessTokenWithAccount(account, password, launchAccountAnswer_);
  else
    renewAccessTokenWithAccount(account, password, launchAccountAnswer_);
}

void TessaraGlobalHandler::onLaunchAccountAnswer(const TessaraAccountResponseData& data) {
  if (!launcherData_) return;
  if (data.event == kAccountTokenRenewed) {
    sendLaunchAnswer("launch", platform::UserDefaults::standard().stringForKey("oa_token"),
                     launcherData_->strMessage());
    return;
  }
  // A renewal that failed says nothing about the stored account: keep it for the next sign-in.
  signOutWithClearAccount(false);
}

void TessaraGlobalHandler::callBackToInitiater() {
  signOutWithClearAccount(false);
  launchTag_ = false;
  if (launcherData_) sendLaunchAnswer("back", launcherData_->strAccessToken(), "");
  isFirstLaunch = true;
  pendingTessaraNo.clear();
}

void TessaraGlobalHandler::invaildTessaraNo() {
  if (launcherData_) sendLaunchAnswer("back", launcherData_->strAccessToken(), "1");
}

void TessaraGlobalHandler::needThrirdPartyApp() {
  if (launcherData_) sendLaunchAnswer("back", launcherData_->strAccessToken(), "2");
}

void TessaraGlobalHandler::sendLaunchAnswer(const std::string& event, const std::string& accessToken,
                                            const std::string& code) {
  auto answer = encryptSchemeArguments({launcherData_->strSite(), accessToken, kOwnLaunchId, event, code});
  if (!answer) return;
  const std::string arg = URLParser(launcherURL_).valueForVariable("arg").value_or("");
  const std::string url = launchargs::percentEscape(launcherData_->strLID() + "://?arg=" + arg + "&arg2=" + *answer);
  auto& app = Application::shared();
  if (app.canOpenURL(url)) app.openURL(url);
}

void TessaraGlobalHandler::switchToLoginView() {
  if (isPad()) {
    NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
    return;
  }
  if (!mainNavigationController_ || !mainTabBarController_) return;
  mainNavigationController_->popToRootViewControllerAnimated(false);
  mainNavigationController_->pushViewController(mainTabBarController_, false);
  mainTabBarController_->setSelectedIndex(1);
  mainTabBarController_->switchViewControllerWithNewData(false, false);
}
