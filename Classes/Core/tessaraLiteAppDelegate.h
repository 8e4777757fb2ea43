#pragma once
// The application delegate: starts the hub and the window, follows the platform's lifecycle, acts on
// device-event notifications, hands launches by other applications to the hub, and keeps four small
// per-user stores (first taps, promotion taps, device nicknames, the custom device order).
//
// Main thread only. One per process, installed as the platform's application delegate by create().
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ApplicationDelegate.h"

namespace platform::ui {
class Window;
}

class tessaraLiteAppDelegate : public platform::ui::ApplicationDelegate,
                               public platform::ui::AlertViewDelegate,
                               public std::enable_shared_from_this<tessaraLiteAppDelegate> {
 public:
  // Alert tags of the delegate.
  enum AlertTag : int64_t {
    kTagNoNetwork = 2305,
    kTagDeviceEvent = 2330,
    kTagCostReminder = 2341,
    kTagNetworkNotReady = 2366,
    kTagNoStoredAccount = 2370,
    kTagOtherPage = -1,
  };
  static constexpr double kOpenURLCheckDelay = 0.1;

  // Makes the delegate and installs it as the platform's application delegate.
  static std::shared_ptr<tessaraLiteAppDelegate> create();
  // The installed delegate (none before create()).
  static std::shared_ptr<tessaraLiteAppDelegate> sharedAppDelegate();

  tessaraLiteAppDelegate() = default;
  ~tessaraLiteAppDelegate() override;
  tessaraLiteAppDelegate(const tessaraLiteAppDelegate&) = delete;
  tessaraLiteAppDelegate& operator=(const tessaraLiteAppDelegate&) = delete;

  const std::shared_ptr<platform::ui::Window>& window() const { return window_; }
  void setWindow(std::shared_ptr<platform::ui::Window> w) { window_ = std::move(w); }
  bool isForeground() const { return isForeground_; }
  bool isOpenFromPush() const { return isOpenFromPush_; }

  // Platform messages.
  void applicationDidFinishLaunching() override;
  void applicationDidBecomeActive() override;
  void applicationWillResignActive() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void applicationWillTerminate() override;
  bool applicationOpenURL(const std::string& url, const std::string& sourceApplication) override;
  void applicationDidRegisterUserNotificationSettings(unsigned types) override;
  void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) override;
  void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) override;
  void applicationDidReceiveRemoteNotification(const platform::Value& payload) override;
  bool applicationShouldAllowExtensionPointIdentifier(const std::string& identifier) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // The check 0.1 s after a return to the foreground.
  void waitForOpenURL();

  // Services to the rest of the application.
  // Reachable only when the platform says so: the cellular flag alone does not make a network.
  static bool isNetworkReachable();
  static bool isNetworkReachableForFlags(uint32_t flags);
  void didStartNetworking();
  void didStopNetworking();
  static void closeAllAlertView();
  static std::string GetUUID();
  bool checkDeviceFirstTap(const std::optional<std::string>& key, bool needClean);
  bool checkPromoteGen2FirstTap(const std::optional<std::string>& key, bool needClean);
  void saveDeviceNickname(const platform::Value& devices, bool clean);
  void createCustomDiction(const platform::Value& devices);

  // The feature-file reload of the account road, called on a return to the foreground once a
  // sign-in page has been shown. Installed by that road; unset, nothing is reloaded.
  void setUpdateAndReloadFeatureFile(std::function<void()> reload) { updateAndReloadFeatureFile_ = std::move(reload); }

  // The analytics property identifiers by edition and idiom.
  static std::string analyticsTrackingId();

 private:
  void installRootController();
  void refreshAccountOrWarn();
  bool cloudListOnTop() const;
  bool localListOnTop() const;
  void showAlert(const std::string& title, const std::string& message, int64_t tag, bool withDelegate);

  std::shared_ptr<platform::ui::Window> window_;
  bool isForeground_ = false;
  bool isOpenFromPush_ = false;
  std::function<void()> updateAndReloadFeatureFile_;
};
