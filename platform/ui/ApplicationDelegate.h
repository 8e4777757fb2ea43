#pragma once
// The application's entry points: what the platform tells the application delegate (launch,
// becoming active, resigning, background, foreground, termination), the remote-notification token
// and payloads, and URLs opened by other applications. On this desktop platform nothing outside the
// process sends them: the main program (its command line) and the tests call these functions, which
// forward to the installed delegate on the calling (main) thread.
//
// Outbound URLs go through Application::openURL, which opens only schemes registered with the
// stand-in (registerInstalledScheme) and records them; nothing is ever handed to the desktop.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform::ui {

// Remote-notification types (badge, sound, alert).
enum RemoteNotificationType : unsigned {
  RemoteNotificationTypeBadge = 1u << 0,
  RemoteNotificationTypeSound = 1u << 1,
  RemoteNotificationTypeAlert = 1u << 2,
};

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching() {}
  virtual void applicationDidBecomeActive() {}
  virtual void applicationWillResignActive() {}
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
  virtual void applicationWillTerminate() {}
  virtual bool applicationOpenURL(const std::string& url, const std::string& sourceApplication) {
    (void)url;
    (void)sourceApplication;
    return false;
  }
  virtual void applicationDidRegisterUserNotificationSettings(unsigned types) { (void)types; }
  virtual void applicationDidRegisterForRemoteNotificationsWithDeviceToken(const std::vector<uint8_t>& token) {
    (void)token;
  }
  virtual void applicationDidFailToRegisterForRemoteNotificationsWithError(const std::string& error) { (void)error; }
  virtual void applicationDidReceiveRemoteNotification(const Value& payload) { (void)payload; }
  virtual bool applicationShouldAllowExtensionPointIdentifier(const std::string& identifier) {
    (void)identifier;
    return true;
  }
};

namespace lifecycle {

enum class State { NotRunning, Inactive, Active, Background };

// The delegate the entry points talk to (held strongly: it lives as long as the process).
void setDelegate(std::shared_ptr<ApplicationDelegate> delegate);
std::shared_ptr<ApplicationDelegate> delegate();
State state();

// Launch: the delegate's launch, then becoming active. A second call does nothing.
void finishLaunching();
// The user leaves (resign active, then background) and comes back (foreground, then active).
void enterBackground();
void enterForeground();
// A call or the notification centre over the application: resign without leaving, and back.
void resignActive();
void becomeActive();
void terminate();
// A URL opened by another application; the delegate's answer (NO without a delegate).
bool openURL(const std::string& url, const std::string& sourceApplication = {});

// Registration for remote notifications. The settings registration answers the delegate on the
// next turn of the main run loop; the remote registration only counts (the token arrives through
// deliverDeviceToken).
void registerUserNotificationSettings(unsigned types);
void registerForRemoteNotifications();
unsigned registeredNotificationTypes();
int remoteNotificationRegistrationCount();
void deliverDeviceToken(const std::vector<uint8_t>& token);
// Whether the application is registered for remote notifications: it asked for them and the last
// answer was a token (a failed registration ends it).
bool isRegisteredForRemoteNotifications();
void failToRegisterForRemoteNotifications(const std::string& error);
void deliverRemoteNotification(const Value& payload);

// The platform's description text of a token: "<" hexadecimal in groups of four bytes separated
// by spaces ">" (e.g. "<0a1b2c3d 4e5f>").
std::string deviceTokenDescription(const std::vector<uint8_t>& token);
// Hexadecimal text (blanks, "<" and ">" allowed) to token bytes; empty for anything else.
std::vector<uint8_t> deviceTokenFromHex(const std::string& text);

// Back to no delegate, not running, no registration (tests).
void reset();

}  // namespace lifecycle

// The per-vendor device identifier: a UUID text kept in the data directory ($TESSARA_HOME), made
// once on first use and the same for the life of the data directory.
std::string identifierForVendor();

}  // namespace platform::ui
