#pragma once
// The application object: idiom, system version, screen, status bar, badge, URLs, key window and
// the alerts on screen. One per process; tests put it back to a known state with reset().
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;
class Window;

enum class UserInterfaceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

// The status-bar orientation values 1 to 4.
enum class InterfaceOrientation : int {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4
};

enum InterfaceOrientationMask : unsigned {
  MaskPortrait = 1u << 1,
  MaskPortraitUpsideDown = 1u << 2,
  MaskLandscapeRight = 1u << 3,
  MaskLandscapeLeft = 1u << 4,
  MaskLandscape = MaskLandscapeLeft | MaskLandscapeRight,
  MaskAll = MaskPortrait | MaskPortraitUpsideDown | MaskLandscape,
  MaskAllButUpsideDown = MaskPortrait | MaskLandscape,
};

inline bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
inline unsigned maskFor(InterfaceOrientation o) {
  return 1u << static_cast<int>(o);
}

class Application {
 public:
  static Application& shared();
  // Back to a phone (idiom, 320x568, system 9, portrait) with no window, alert or opened URL.
  void reset();

  UserInterfaceIdiom idiom() const { return idiom_; }
  void setIdiom(UserInterfaceIdiom i);
  // The pad idiom is a tablet; anything else, unknown included, is a phone.
  bool isPad() const { return idiom_ == UserInterfaceIdiom::Pad; }
  double systemVersion() const { return systemVersion_; }
  void setSystemVersion(double v) { systemVersion_ = v; }
  std::string systemVersionString() const;

  // The screen in portrait (320x480, 320x568 on phones; 768x1024 on tablets).
  Size screenSize() const { return screen_; }
  void setScreenSize(Size s) { screen_ = s; }
  // The screen as the status bar's orientation shows it (landscape swaps the sides).
  Rect screenBounds() const;
  double scale() const { return scale_; }
  void setScale(double s) { scale_ = s; }

  InterfaceOrientation statusBarOrientation() const { return orientation_; }
  void setStatusBarOrientation(InterfaceOrientation o, bool animated = false);
  InterfaceOrientation deviceOrientation() const { return deviceOrientation_; }
  // The forced device orientation some pages set.
  void setDeviceOrientation(InterfaceOrientation o) { deviceOrientation_ = o; }
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool h, bool animated = false) {
    (void)animated;
    statusBarHidden_ = h;
  }
  int statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(int s) { statusBarStyle_ = s; }
  int64_t applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(int64_t n) { badge_ = n; }
  bool isIdleTimerDisabled() const { return idleDisabled_; }
  void setIdleTimerDisabled(bool d) { idleDisabled_ = d; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool v) { networkActivity_ = v; }

  // Other applications: a URL opens when its scheme is installed ("http(s)" always is).
  void registerInstalledScheme(const std::string& scheme) { schemes_.insert(scheme); }
  bool canOpenURL(const std::string& url) const;
  bool openURL(const std::string& url);
  const std::vector<std::string>& openedURLs() const { return opened_; }

  std::shared_ptr<Window> keyWindow() const { return keyWindow_; }
  void setKeyWindow(std::shared_ptr<Window> w) { keyWindow_ = std::move(w); }

  // Alert views and action sheets on screen, oldest first.
  void addVisibleAlert(const std::shared_ptr<View>& alert);
  void removeVisibleAlert(const View* alert);
  const std::vector<std::shared_ptr<View>>& visibleAlerts() const { return alerts_; }
  // Dismisses every alert view on screen (as the cancel button, not reported as a click) and every
  // alert controller presented in the key window.
  void dismissAllAlerts();

 private:
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  double systemVersion_ = 9.0;
  Size screen_{320, 568};
  double scale_ = 2;
  InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
  InterfaceOrientation deviceOrientation_ = InterfaceOrientation::Portrait;
  bool statusBarHidden_ = false;
  int statusBarStyle_ = 0;
  int64_t badge_ = 0;
  bool idleDisabled_ = false;
  bool networkActivity_ = false;
  std::set<std::string> schemes_{"http", "https"};
  std::vector<std::string> opened_;
  std::shared_ptr<Window> keyWindow_;
  std::vector<std::shared_ptr<View>> alerts_;
};

inline bool isPad() {
  return Application::shared().isPad();
}

}  // namespace platform::ui
