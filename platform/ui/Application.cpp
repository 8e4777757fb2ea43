/*
 * Keeps the process-wide device and screen state in one object and tracks the alerts on screen.
 * Alert views add and remove themselves as they are shown and dismissed, while alert controllers
 * are found through the key window's chain of presented controllers. Opening a URL only records
 * it, after checking its scheme against the installed ones.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

namespace platform::ui {

Application& Application::shared() {
  static Application app;
  return app;
}

void Application::reset() {
  // Has to run while the key window is still set, because alert controllers are reached through
  // it.
  dismissAllAlerts();
  alerts_.clear();
  keyWindow_.reset();
  idiom_ = UserInterfaceIdiom::Phone;
  systemVersion_ = 9.0;
  screen_ = {320, 568};
  scale_ = 2;
  orientation_ = deviceOrientation_ = InterfaceOrientation::Portrait;
  statusBarHidden_ = false;
  statusBarStyle_ = 0;
  badge_ = 0;
  idleDisabled_ = false;
  networkActivity_ = false;
  schemes_ = {"http", "https"};
  opened_.clear();
}

void Application::setIdiom(UserInterfaceIdiom i) {
  idiom_ = i;
  if (i == UserInterfaceIdiom::Pad) {
    screen_ = {768, 1024};
    // screen_ stays in portrait form; with this orientation screenBounds() swaps the sides and
    // gives 1024x768.
    orientation_ = deviceOrientation_ = InterfaceOrientation::LandscapeLeft;
  } else {
    screen_ = {320, 568};
    orientation_ = deviceOrientation_ = InterfaceOrientation::Portrait;
  }
}

std::string Application::systemVersionString() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", systemVersion_);
  return buf;
}

Rect Application::screenBounds() const {
  if (isLandscape(orientation_)) return {0, 0, screen_.height, screen_.width};
  return {0, 0, screen_.width, screen_.height};
}

void Application::setStatusBarOrientation(InterfaceOrientation o, bool) {
  orientation_ = o;
  if (keyWindow_) keyWindow_->applyScreenBounds();
}

bool Application::canOpenURL(const std::string& url) const {
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  // The scheme is the text before the first colon, so "tel:123" looks up "tel".
  return schemes_.count(url.substr(0, colon)) != 0;
}

bool Application::openURL(const std::string& url) {
  if (!canOpenURL(url)) return false;
  opened_.push_back(url);
  return true;
}

void Application::addVisibleAlert(const std::shared_ptr<View>& alert) {
  if (std::find(alerts_.begin(), alerts_.end(), alert) == alerts_.end()) alerts_.push_back(alert);
}

void Application::removeVisibleAlert(const View* alert) {
  alerts_.erase(std::remove_if(alerts_.begin(), alerts_.end(), [&](auto& a) { return a.get() == alert; }),
                alerts_.end());
}

void Application::dismissAllAlerts() {
  // Walks a copy, since each dismissal removes its alert from alerts_.
  for (auto& a : std::vector(alerts_))
    if (auto av = std::dynamic_pointer_cast<AlertView>(a))
      av->dismissWithClickedButtonIndex(av->cancelButtonIndex(), false);
  // Also drops any alert whose subclass refused the dismissal.
  alerts_.clear();
  if (!keyWindow_) return;
  // Alert controllers are presented controllers: dismiss the topmost ones.
  auto root = keyWindow_->rootViewController();
  // Takes down one topmost controller per round and stops at the first that is not an alert
  // controller. The limit of 16 ends the loop even if a dismissal leaves the chain unchanged.
  for (int guard = 0; root && guard < 16; ++guard) {
    auto top = root;
    while (top->presentedViewController()) top = top->presentedViewController();
    if (!std::dynamic_pointer_cast<AlertController>(top) || top == root) break;
    top->dismissViewControllerAnimated(false);
  }
}

}  // namespace platform::ui
