/*
 * Receives the platform's application events and turns them into calls on the shared hub, posted
 * notifications and alerts. Launch initialises the hub, builds the window around the tablet or
 * phone root and starts push registration, which continues through the later callbacks. A return
 * to the foreground schedules a delayed check, so that a launch URL arriving in between can set
 * the hub's launch flag first. A push notification leaves its device number in pendingTessaraNo
 * and then either raises a tagged alert or steers the open page, and the alert's click handler
 * finishes the job by tag. The small stores at the end all live in the user defaults.
 */
#include "tessaraLiteAppDelegate.h"

#include "TessaraAccountHandler.h"

#include <algorithm>

#include "AppGlobals.h"
#include "ContentRootVC.h"
#include "HubPages.h"
#include "NSStringEncode.h"
#include "NotificationCenterHandler.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "myGoogleAnalyticsWrapper.h"
#include "myUIString.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkReachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraPadRootViewController.h"
#include "tessaraSplitViewController.h"
#include "tessaraliteMainTabBarController.h"

using namespace platform::ui;
using platform::Value;

namespace {

constexpr uint64_t kPushDetail = 0x8;
constexpr const char* kCustomKeyboardExtensionPoint = "com.apple.keyboard-service";

// Each write is followed at once by synchronize, so callers need no flush of their own.
void store(const std::string& key, Value value) {
  auto& d = platform::UserDefaults::standard();
  d.setObject(key, std::move(value));
  d.synchronize();
}

std::shared_ptr<TessaraGlobalHandler> hub() {
  return TessaraGlobalHandler::sharedInstance();
}

// The array of texts of a key (absent or not an array counts as empty).
std::vector<std::string> textArray(const std::string& key) {
  std::vector<std::string> out;
  const Value v = platform::UserDefaults::standard().objectForKey(key);
  if (!v.is_array()) return out;
  // Elements that are not strings are dropped, so a caller that writes this list back removes them
  // from the store too.
  for (const auto& e : v)
    if (e.is_string()) out.push_back(e.get<std::string>());
  return out;
}

// Returns true only when the key was not yet in the list, and records it. With needClean a key
// already present is taken out again, and the answer is still false: for one key, a plain call
// gives true, a cleaning call false, and the next plain call true again.
bool tapStore(const std::string& storeKey, const std::string& key, bool needClean) {
  auto list = textArray(storeKey);
  auto it = std::find(list.begin(), list.end(), key);
  if (it != list.end()) {
    if (needClean) list.erase(it);
    store(storeKey, Value(list));
    return false;
  }
  list.push_back(key);
  store(storeKey, Value(list));
  return true;
}

// Lets a number pass where text is expected: text comes back as it is, other kinds go through
// describe.
std::string textOf(const Value& v) {
  return v.is_string() ? v.get<std::string>() : platform::describe(v);
}

// Null when the tablet root, its split view or the service navigation is absent. Callers hand the
// result straight to isList, which accepts null.
std::shared_ptr<ViewController> masterTopPage(const std::shared_ptr<TessaraGlobalHandler>& h) {
  auto root = h->mainRootController();
  if (!root || !root->splitViewController()) return nullptr;
  auto master = root->splitViewController()->serviceNavController();
  return master ? master->topViewController() : nullptr;
}

std::shared_ptr<ViewController> selectedTab(const std::shared_ptr<TessaraGlobalHandler>& h) {
  auto tabs = h->mainTabBarController();
  return tabs ? tabs->selectedViewController() : nullptr;
}

// A null page, or one that is not a device list, gives false for both values of local. So a false
// answer for the local list does not mean that the remote one is showing.
bool isList(const std::shared_ptr<ViewController>& page, bool local) {
  auto list = std::dynamic_pointer_cast<DeviceListPage>(page);
  return list && list->isLocalList() == local;
}

}  // namespace

// The object must be owned by a shared_ptr, because showAlert and the click handler call
// shared_from_this.
std::shared_ptr<tessaraLiteAppDelegate> tessaraLiteAppDelegate::create() {
  auto d = std::make_shared<tessaraLiteAppDelegate>();
  lifecycle::setDelegate(d);
  return d;
}

// The cast gives null when the installed delegate is of another type, as well as when there is
// none.
std::shared_ptr<tessaraLiteAppDelegate> tessaraLiteAppDelegate::sharedAppDelegate() {
  return std::dynamic_pointer_cast<tessaraLiteAppDelegate>(lifecycle::delegate());
}

tessaraLiteAppDelegate::~tessaraLiteAppDelegate() {
  // Drops a waitForOpenURL call that is still pending for this object.
  platform::cancelPreviousPerformRequests(this);
}

// The edition is tested before the idiom, so the baby edition reports under its own identifier on
// tablets as well.
std::string tessaraLiteAppDelegate::analyticsTrackingId() {
  if (platform::app::displayName() == ContentRootVC::kBabyEditionDisplayName) return "UA-TESSARA-BABY-1";
  return isPad() ? "UA-TESSARA-PAD-1" : "UA-TESSARA-PHONE-1";
}

// ---- launch ----

void tessaraLiteAppDelegate::applicationDidFinishLaunching() {
  auto h = hub();
  h->Init();
  // A launch starts as an ordinary one; applicationOpenURL raises this flag when another
  // application's URL can be read.
  h->setLaunchTag(false);

  auto& analytics = platform::AnalyticsClient::sharedInstance();
  analytics.setTrackUncaughtExceptions(true);
  analytics.setDispatchInterval(20);
  analytics.setLogLevel(4);
  analytics.trackerWithTrackingId(analyticsTrackingId());

  isFirstLaunch = true;
  isListRefreshPending = false;

  // This creates window_, so it has to come before the two calls below that use it.
  installRootController();
  window_->setBackgroundColor(Color::black());
  window_->makeKeyAndVisible();

  // Read before anything can store the new version.
  const bool newVersion = TessaraGlobalHandler::isNewVersion();
  // Only the tablet presents the new-feature page here. On the phone the tab bar controller does
  // so when its view loads.
  if (isPad()) {
    if (newVersion) {
      h->mainRootController()->presentViewController(HubPages::make("NewFeatureVC"), true);
    } else {
      NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
    }
  }
  lifecycle::registerUserNotificationSettings(RemoteNotificationTypeBadge | RemoteNotificationTypeSound |
                                              RemoteNotificationTypeAlert);
  myGoogleAnalyticsWrapper::sendEvent("Launch", "App_Version", platform::app::version(), 1);
  // A new version starts without the stored rating count.
  if (newVersion) {
    auto& d = platform::UserDefaults::standard();
    d.removeObjectForKey("rating_count");
    d.synchronize();
  }
}

// The branch follows from whether the hub has a tablet root, not from isPad. On the phone the
// settings page is pushed first and the tabs above it, so going back from the tabs reveals the
// settings.
void tessaraLiteAppDelegate::installRootController() {
  auto h = hub();
  auto& app = Application::shared();
  if (auto root = h->mainRootController()) {
    app.setStatusBarOrientation(InterfaceOrientation::LandscapeRight);
    window_ = std::make_shared<Window>(app.screenBounds());
    window_->setRootViewController(root);
    return;
  }
  app.setStatusBarOrientation(InterfaceOrientation::Portrait);
  window_ = std::make_shared<Window>(app.screenBounds());
  auto nav = h->mainNavigationController();
  nav->pushViewController(h->settingTableViewController(), false);
  nav->pushViewController(h->mainTabBarController(), false);
  window_->setRootViewController(nav);
}

// Second step of push registration: the launch asks for the notification types, this answer asks
// for the token, and the token callback stores it.
void tessaraLiteAppDelegate::applicationDidRegisterUserNotificationSettings(unsigned types) {
  (void)types;
  lifecycle::registerForRemoteNotifications();
}

void tessaraLiteAppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(
    const std::vector<uint8_t>& token) {
  std::string text = lifecycle::deviceTokenDescription(token);
  // Leaves the bare digits: a description such as <0a1b 2c3d> is stored as 0a1b2c3d.
  std::erase_if(text, [](char c) { return c == '<' || c == '>' || c == ' '; });
  store("push_token", text);
}

void tessaraLiteAppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) {
  (void)error;  // the application runs without push
}

// False refuses the extension point, so custom keyboards are kept out of the application while
// other extensions are allowed.
bool tessaraLiteAppDelegate::applicationShouldAllowExtensionPointIdentifier(const std::string& identifier) {
  return identifier != kCustomKeyboardExtensionPoint;
}

// ---- lifecycle ----

void tessaraLiteAppDelegate::showAlert(const std::string& title, const std::string& message, int64_t tag,
                                       bool withDelegate) {
  // Left empty, the alert has nobody to report to, and its click never reaches
  // alertViewClickedButtonAtIndex.
  std::weak_ptr<AlertViewDelegate> delegate;
  if (withDelegate) delegate = std::weak_ptr<AlertViewDelegate>(shared_from_this());
  myUIString::sharedInstance()->errorAlert(title, message, delegate, tag);
}

void tessaraLiteAppDelegate::applicationDidBecomeActive() {
  isForeground_ = true;
  Application::shared().setApplicationIconBadgeNumber(0);
  if (!isNetworkReachable()) {
    showAlert(platform::localizedString("TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY"),
              platform::localizedString("TSI_EVENT_LOGIN_NETWORK_NOT_READY"), kTagNoNetwork, false);
  } else {
    auto& d = platform::UserDefaults::standard();
    // A missing key counts as switched on, which boolForKey alone would report as false. The
    // reminder therefore appears on each activation until the click handler stores false.
    if (!d.hasKey("cost_reminder") || d.boolForKey("cost_reminder"))
      showAlert(platform::localizedString("reminder"), platform::localizedString("internet_charge_content"),
                kTagCostReminder, true);
  }
  auto h = hub();
  auto& center = NotificationCenterHandler::sharedInstance();
  // These two registrations are paired with the removals in applicationWillResignActive, so the
  // hub hears recording updates only while the application is active.
  center.addObserver(h, &TessaraGlobalHandler::onReceiveRecordingUpdateNotification, kCloudNvrTimeNotification);
  center.addObserver(h, &TessaraGlobalHandler::onReceiveRecordingUpdateNotification, kCloudNvrEventNotification);
}

void tessaraLiteAppDelegate::applicationWillResignActive() {
  auto h = hub();
  auto& center = NotificationCenterHandler::sharedInstance();
  center.removeObserver(h.get(), kCloudNvrTimeNotification);
  center.removeObserver(h.get(), kCloudNvrEventNotification);
  // Open pages stop what must not run in the background (a phone-side recording).
  center.postNotificationName(kApplicationWillResignActiveNotification);
}

void tessaraLiteAppDelegate::applicationDidEnterBackground() {
  isForeground_ = false;
  // The push mark lasts from the notification until the next move to the background; during that
  // time refreshAccountOrWarn fetches nothing.
  isOpenFromPush_ = false;
  auto h = hub();
  if (!h->isInSetupFlow()) h->setCheckAccountInfo();
}

void tessaraLiteAppDelegate::applicationWillEnterForeground() {
  if (!isFirstLaunch) {
    // One reload runs, never both: the installed function if there is one, otherwise the hub's
    // own.
    if (updateAndReloadFeatureFile_)
      updateAndReloadFeatureFile_();
    else
      hub()->updateAndReloadFeatureFile();
  }
  // The platform delivers a launch URL after this message, so the check waits 0.1 s for
  // applicationOpenURL to set the launch flag. Checking at once would treat such a launch as a
  // plain return.
  platform::performAfter(
      std::weak_ptr<const void>(weak_from_this()), kOpenURLCheckDelay,
      [weak = weak_from_this()] {
        // The weak reference means that the pending check does not keep the delegate alive and
        // does nothing once it is gone.
        if (auto s = weak.lock()) s->waitForOpenURL();
      },
      "waitForOpenURL");
}

// Runs after the foreground delay. A launch by another application goes to the login view;
// otherwise the account is refreshed, but only if the remote device list is the page showing.
void tessaraLiteAppDelegate::waitForOpenURL() {
  auto h = hub();
  if (h->isLaunched()) {
    auto nav = h->mainNavigationController();
    if (!isPad() && nav && !nav->isModal() && nav->presentedViewController()) {
      std::weak_ptr<TessaraGlobalHandler> weak = h;
      // The login view is switched to only after the presented page has gone, since a page change
      // during a dismissal can be lost.
      nav->dismissViewControllerAnimated(false, [weak] {
        if (auto hub = weak.lock()) hub->switchToLoginView();
      });
      return;
    }
    h->switchToLoginView();
    return;
  }
  const auto page = isPad() ? masterTopPage(h) : selectedTab(h);
  if (isList(page, false)) refreshAccountOrWarn();
}

void tessaraLiteAppDelegate::refreshAccountOrWarn() {
  auto h = hub();
  if (isNetworkReachable()) {
    // A return caused by a push, or one in the middle of the setup flow, leaves the account data
    // as it is.
    if (!isOpenFromPush_ && !h->isInSetupFlow()) h->getUserAccountInfo({});
    return;
  }
  closeAllAlertView();
  // The hub is the alert's delegate here, so the click goes to it and not to this class's handler.
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY"),
                                           std::weak_ptr<AlertViewDelegate>(h), kTagNetworkNotReady);
}

bool tessaraLiteAppDelegate::applicationOpenURL(const std::string& url, const std::string& sourceApplication) {
  (void)sourceApplication;
  auto h = hub();
  launchargs::LaunchError error = launchargs::LaunchError::None;
  if (!TessaraGlobalHandler::readLaunchURL(url, &error)) {
    // Any application can open this one: an unreadable launch changes nothing here.
    myDebugPrint(0x2, "%p <> %s ignored a launch: %s\n", static_cast<void*>(this), __func__,
                 launchargs::describe(error));
    return true;
  }
  // Kept so that a refused launch can restore it: if an earlier launch had left the flag true, a
  // refusal by startLaunch puts back true, not false.
  const bool wasLaunched = h->isLaunched();
  h->setLaunchTag(true);
  if (auto root = h->mainRootController(); root && isPad()) root->dismissViewControllerAnimated(false);
  // An unknown caller leaves the launch flag as it was.
  if (!h->startLaunch(url)) h->setLaunchTag(wasLaunched);
  return true;
}

void tessaraLiteAppDelegate::applicationWillTerminate() {
  hub()->unInit();
}

// ---- remote notifications ----

void tessaraLiteAppDelegate::applicationDidReceiveRemoteNotification(const Value& payload) {
  // Set before any of the returns below, so even a notification that leads nowhere holds back the
  // account refresh.
  isOpenFromPush_ = true;
  auto& d = platform::UserDefaults::standard();
  // The password itself is in the keychain; the defaults hold its presence marker (or, before the
  // move, the old scrambled value).
  const bool passwordStored = d.hasKey("password") || d.boolForKey(TessaraAccountHandler::kPasswordMarker);
  if (!d.hasKey("username") || !passwordStored) {
    showAlert("", platform::localizedString("ALERT_PUSH_NOTIFICATION_TESSARANO_NOT_EXIST"), kTagNoStoredAccount, true);
    return;
  }
  std::string tessaraNo, alertText;
  if (payload.is_object()) {
    for (const auto& [key, value] : payload.items()) {
      if (key == "num" && !value.is_null()) {
        tessaraNo = textOf(value);
        // Stored already here because the return for a signed-out user comes before the other
        // assignments.
        if (isFirstLaunch) pendingTessaraNo = tessaraNo;
      } else if (key == "aps" && value.is_object() && value.contains("alert")) {
        alertText = textOf(value["alert"]);
      }
    }
  }
  myDebugPrint(kPushDetail, "%p <> %s device event\n", static_cast<void*>(this), __func__);
  auto h = hub();
  if (!h->isSignIn()) return;
  // In the foreground nothing changes page by itself: an alert shows the text, and its tag decides
  // what the click will do.
  if (isForeground_) {
    closeAllAlertView();
    // The default tag leaves the user on the current page after the click. It becomes
    // kTagDeviceEvent only when the remote list is showing.
    int64_t tag = kTagOtherPage;
    if (isPad()) {
      pendingTessaraNo = tessaraNo;
      if (isList(masterTopPage(h), false)) tag = kTagDeviceEvent;
    } else {
      auto nav = h->mainNavigationController();
      // If another page lies over the tabs, the number is not taken over and the alert only
      // informs.
      const bool tabsOnTop = nav && h->mainTabBarController() && nav->topViewController() == h->mainTabBarController();
      if (tabsOnTop) {
        pendingTessaraNo = tessaraNo;
        if (isList(selectedTab(h), false)) tag = kTagDeviceEvent;
      }
    }
    showAlert("", alertText, tag, true);
    return;
  }
  // The user opened the notification from outside the application.
  pendingTessaraNo = tessaraNo;
  auto& center = NotificationCenterHandler::sharedInstance();
  if (isPad()) {
    // From the local list the tablet first has to change mode; from other pages the device is
    // entered directly.
    if (isList(masterTopPage(h), true)) {
      center.postNotificationName(kModeSwitchNotification, int64_t{2});
    } else {
      center.postNotificationName(kEnterDeviceNotification);
    }
    return;
  }
  // The phone acts only on the two device lists. On another tab page, such as sign-in, nothing is
  // posted and the number stays pending.
  const auto selected = selectedTab(h);
  if (isList(selected, true)) {
    h->mainTabBarController()->setSelectedIndex(1);
  } else if (isList(selected, false)) {
    center.postNotificationName(kEnterDeviceNotification);
  }
}

void tessaraLiteAppDelegate::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  // Keeps the delegate alive while the notifications below run code elsewhere.
  auto keep = shared_from_this();
  myUIString::sharedInstance()->reSetAlert();
  auto h = hub();
  auto& center = NotificationCenterHandler::sharedInstance();
  const int64_t tag = alert.tag();
  switch (tag) {
    case kTagDeviceEvent:
      // Only button 1 opens the device. Other buttons still go through the common steps after the
      // switch.
      if (index != 1) break;
      if (isPad()) {
        center.postNotificationName(kModeSwitchNotification, int64_t{2});
      } else if (isList(selectedTab(h), true)) {
        h->mainTabBarController()->setSelectedIndex(1);
      } else {
        center.postNotificationName(kModeSwitchNotification, int64_t{2});
      }
      center.postNotificationName(kEnterDeviceNotification);
      break;
    case kTagCostReminder:
      // Button 0 turns off the reminder that applicationDidBecomeActive shows.
      if (index == 0) store("cost_reminder", false);
      break;
    default:
      break;
  }
  if (h->isLaunched()) h->callBackToInitiater();
  // The alert for other pages must not pull the user back to the list or turn the screen; other
  // tags do both, the cost reminder included.
  if (tag != kTagOtherPage) {
    center.postNotificationName(kJumpToListNotification);
    Application::shared().setDeviceOrientation(InterfaceOrientation::Portrait);
  }
  // The notifications above carry no device number, so it is cleared only after they are posted. A
  // click on an alert with another tag drops it as well.
  pendingTessaraNo.clear();
}

// ---- services ----

bool tessaraLiteAppDelegate::isNetworkReachableForFlags(uint32_t flags) {
  return (flags & platform::net::kReachabilityReachable) != 0;
}

bool tessaraLiteAppDelegate::isNetworkReachable() {
  // The zero address asks about the network in general, not about one host. No reference or no
  // flags counts as unreachable.
  auto ref = platform::net::NetworkReachability::withAddress("0.0.0.0");
  if (!ref) return false;
  const auto flags = ref->flags();
  return flags && isNetworkReachableForFlags(*flags);
}

// The indicator is a switch, not a count: after two starts, the first stop hides it.
void tessaraLiteAppDelegate::didStartNetworking() {
  Application::shared().setNetworkActivityIndicatorVisible(true);
}

void tessaraLiteAppDelegate::didStopNetworking() {
  Application::shared().setNetworkActivityIndicatorVisible(false);
}

void tessaraLiteAppDelegate::closeAllAlertView() {
  Application::shared().dismissAllAlerts();
}

std::string tessaraLiteAppDelegate::GetUUID() {
  return TessaraServiceIntegrator::GetUUID();
}

// Calls without a key are looked up under the empty text and so share one entry.
bool tessaraLiteAppDelegate::checkDeviceFirstTap(const std::optional<std::string>& key, bool needClean) {
  return tapStore("firsttap", key.value_or(""), needClean);
}

bool tessaraLiteAppDelegate::checkPromoteGen2FirstTap(const std::optional<std::string>& key, bool needClean) {
  // No key together with needClean empties the whole list, unlike a cleaning call with a key,
  // which removes one entry.
  if (!key && needClean) {
    store("promote_gen2", Value::array());
    return true;
  }
  return tapStore("promote_gen2", key.value_or(""), needClean);
}

// Rewrites the whole map from the given list, so devices no longer in it lose their entry. If a
// korvono occurs twice the later name wins, and a missing name is stored as empty text. Input that
// is not an array stores an empty map, while clean removes the key itself.
void tessaraLiteAppDelegate::saveDeviceNickname(const Value& devices, bool clean) {
  auto& d = platform::UserDefaults::standard();
  if (clean) {
    d.removeObjectForKey("dev_nick");
    d.synchronize();
    return;
  }
  Value nick = Value::object();
  if (devices.is_array())
    for (const auto& dev : devices)
      if (dev.is_object() && dev.contains("korvono")) nick[textOf(dev["korvono"])] = dev.value("name", Value(""));
  store("dev_nick", nick);
}

// Stores the korvono values in the order given, duplicates included, along with the current user
// name. Each call replaces the previous list.
void tessaraLiteAppDelegate::createCustomDiction(const Value& devices) {
  Value list = Value::array();
  if (devices.is_array())
    for (const auto& dev : devices)
      if (dev.is_object() && dev.contains("korvono")) list.push_back(textOf(dev["korvono"]));
  const auto user = nsstring::showString(platform::UserDefaults::standard().stringForKey("username"));
  store("customdiction", Value{{"customuser", user.value_or("")}, {"customlist", list}});
}
