// Hub services: the one progress display with its nesting count and its time-out per command, the
// count-down display, the success and error displays, the answers to the hub's alerts, the rating
// prompt, the language code, page addresses, the network interface list, the state flags and the
// feature-file questions.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "AppGlobals.h"
#include "HubIntegratorSeam.h"
#include "HubPages.h"
#include "HubProgressTimeouts.h"
#include "NotificationCenterHandler.h"
#include "TessaraGlobalHandler.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkInterfaces.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tessaraBaseNavigationController.h"
#include "tessaraPadRootViewController.h"
#include "tessaraliteMainTabBarController.h"

using namespace platform::ui;
using platform::Value;

namespace {

// Which of the two times applies depends on the overload of showCustomProgressHUDWithStatus that
// is called: with a text the display stays 3 seconds, without one 2 seconds, whatever the success
// flag says.
constexpr double kSuccessDisplaySeconds = 3;
constexpr double kErrorDisplaySeconds = 2;
constexpr double kCountdownTick = 1;

// The first stored language wins. Failing that, LANG is cut at its first dot, so "de_DE.UTF-8"
// gives "de_DE"; an unset or empty LANG and the neutral locales "C" and "POSIX" give "en". The
// result is still raw, and getLanguage reduces it to a supported code.
std::string preferredLanguage() {
  Value langs = platform::UserDefaults::standard().objectForKey("AppleLanguages");
  if (langs.is_array() && !langs.empty() && langs[0].is_string()) return langs[0].get<std::string>();
  const char* env = std::getenv("LANG");
  std::string lang = env ? env : "";
  lang = lang.substr(0, lang.find('.'));
  if (lang.empty() || lang == "C" || lang == "POSIX") return "en";
  return lang;
}

// The platform's escaping of an address for UTF-8: spaces, controls, bytes outside ASCII and the
// characters never allowed in a URL become %XX; the URL's own delimiters stay.
std::string urlPercentEscape(const std::string& s) {
  static const std::string unsafe = " \"<>\\^`{|}";
  std::string out;
  // The bytes are read as unsigned: as negative chars, those from 0x80 up would print as more than
  // two hex digits. An "é" in UTF-8 becomes "%C3%A9".
  for (unsigned char c : s) {
    // The percent sign is not among the escaped characters, so an address that already holds "%20"
    // keeps it and does not turn into "%2520".
    if (c < 0x21 || c >= 0x7F || unsafe.find(static_cast<char>(c)) != std::string::npos) {
      // Percent sign, two hex digits and the closing zero fill the four bytes exactly.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The format comes from settings, so it is treated as plain text and never handed to a printf
// function. The first "%s" is replaced and later ones stay; a format without one comes back
// unchanged.
std::string formatOne(const std::string& format, const std::string& value) {
  std::string out = format;
  if (auto pos = out.find("%s"); pos != std::string::npos) out.replace(pos, 2, value);
  return out;
}

}  // namespace

// ---- progress displays ----

double TessaraGlobalHandler::timeoutForCommand(uint64_t command) {
  // Seconds a request may stay unanswered before its progress display is closed, from 40 for
  // unlisted commands up to 180 for 0x117. showProgressHUD sets its timer by this, and the
  // time-out's log line asks again with the remembered command.
  switch (command) {
    case 0x103:
    case 0x116:
      return 130;
    case 0x10D:
    case 0x10E:
      return 55;
    case 0x114:
      return 60;
    case 0x117:
      return 180;
    default:
      return 40;
  }
}

std::shared_ptr<Window> TessaraGlobalHandler::firstWindow() const {
  return Application::shared().keyWindow();
}

// The place chosen by chooseBackground, or the key window when none is chosen. It can still be
// null when there is no window, so callers test it.
std::shared_ptr<View> TessaraGlobalHandler::backgroundView() const {
  if (vProgressHudInvisibleBackground_) return vProgressHudInvisibleBackground_;
  return firstWindow();
}

void TessaraGlobalHandler::removeHubBackground() {
  if (!vProgressHudInvisibleBackground_) return;
  // The stored background may be the window itself. That one is merely forgotten; taking it out of
  // its parent is meant for the clear view that chooseBackground added.
  if (!dynamic_cast<Window*>(vProgressHudInvisibleBackground_.get()))
    vProgressHudInvisibleBackground_->removeFromSuperview();
  vProgressHudInvisibleBackground_.reset();
}

// Bit 0 of the type asks for the whole window, which is also the fallback without a view.
// Otherwise a clear view with the frame of inView carries the display. Type 1 takes the window;
// type 4 with a view has bit 0 unset and gets the clear view.
void TessaraGlobalHandler::chooseBackground(uint64_t type, const std::shared_ptr<View>& inView) {
  auto window = firstWindow();
  if ((type & 1) != 0 || !inView || !window) {
    removeHubBackground();
    vProgressHudInvisibleBackground_ = window;
    return;
  }
  // The previous background goes first, because the member is the only thing here that still
  // refers to it; overwritten, it would stay on the window with nobody to remove it.
  removeHubBackground();
  auto bg = std::make_shared<View>(inView->frame());
  bg->setBackgroundColor(Color::clear());
  // The clear view goes into the window's first subview, or into the window itself when it has no
  // subviews.
  auto host = window->subviews().empty() ? std::shared_ptr<View>(window) : window->subviews().front();
  host->addSubview(bg);
  vProgressHudInvisibleBackground_ = bg;
}

namespace {
// Counts for the whole process, not per handler. It rises only in dismissProgressHUDForTimeout and
// is never set back.
uint64_t progressTimeouts = 0;
}  // namespace

uint64_t hubProgressTimeoutCount() {
  return progressTimeouts;
}

void TessaraGlobalHandler::stopProgressTimeout() {
  if (timerProgressHUDTimout_) timerProgressHUDTimout_->invalidate();
  timerProgressHUDTimout_.reset();
}

// Shows nest and must be paired with hides: show, show, hide, hide takes the count through 1, 2,
// 1, 0, and the display closes on the hide that finds 1. Bit 0 of the type selects the whole
// window, bit 2 a progress ring.
void TessaraGlobalHandler::showProgressHUD(bool show, uint64_t type, const std::optional<std::string>& prompt,
                                           const std::shared_ptr<View>& inView) {
  // The count-down and the standard display share one background, so a visible count-down gives
  // way first, on a hide call as well as on a show.
  if (isCountDownProgressHUDShowing_) {
    if (countdownHUD_) countdownHUD_->hide(true);
    isCountDownProgressHUDShowing_ = false;
    removeHubBackground();
  }
  // Only the outermost show picks the background; a nested one keeps the first one's place,
  // whatever type and view it passes.
  if (iProgressHUDStackCount_ == 0 && show) chooseBackground(type, inView);
  if (show) {
    auto bg = backgroundView();
    // With no window nothing is shown and the count stays as it was.
    if (!bg) return;
    // A nested show reuses the display already there and merely changes its text; a new one is
    // made for the first level or when the object is gone.
    if (iProgressHUDStackCount_ == 0 || !standardHUD_) {
      standardHUD_ = ProgressHUD::showHUDAddedTo(bg, true);
      standardHUD_->setDelegate(std::weak_ptr<ProgressHUDDelegate>(shared_from_this()));
      standardHUD_->setDimBackground(true);
    }
    standardHUD_->setLabelText(prompt.value_or(""));
    // In ring mode the prompt is a number, not a text: "0.4" fills the ring to 0.4, a missing
    // prompt counts as 0, and the label is cleared so that the number is not shown.
    if ((type & 4) != 0) {
      standardHUD_->setMode(HUDMode::AnnularDeterminate);
      standardHUD_->setProgress(std::strtod(prompt.value_or("0").c_str(), nullptr));
      standardHUD_->setLabelText("");
    }
    ++iProgressHUDStackCount_;
    // A nested show restarts the time-out with the time of the command current now. Hiding an
    // inner level does not restart it; the timer ends with the outermost hide.
    stopProgressTimeout();
    // The command is remembered because the slot may hold another one by the time the timer fires.
    progressTimeoutCommand_ = currExecuteCommand_;
    // The timer gets a weak reference, so a pending time-out does not keep the handler alive.
    std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
    timerProgressHUDTimout_ = platform::Timer::scheduled(
        timeoutForCommand(currExecuteCommand_), false,
        [weak](platform::Timer&) {
          if (auto self = weak.lock()) self->dismissProgressHUDForTimeout();
        },
        weak_from_this());
    return;
  }
  // The hide that finds the count at 1 closes the display with animation. The background is left
  // for hudWasHidden to remove, once the display has gone.
  if (iProgressHUDStackCount_ == 1) {
    if (standardHUD_) standardHUD_->hide(true);
    stopProgressTimeout();
  }
  // The count never drops below zero, so a surplus hide, for instance after a forced close, does
  // no harm to the next show.
  if (iProgressHUDStackCount_ > 0) --iProgressHUDStackCount_;
}

// Only the standard display in its final hide matters here. A custom display has another address,
// and a count above zero means a new show has come while the old one was fading out; clearing then
// would take away the new display's background.
void TessaraGlobalHandler::hudWasHidden(ProgressHUD& hud) {
  if (&hud != standardHUD_.get() || iProgressHUDStackCount_ > 0) return;
  standardHUD_.reset();
  if (!isCountDownProgressHUDShowing_) removeHubBackground();
}

// Closes the display whatever its nesting depth. The displays are looked up on the background, so
// that must happen before removeHubBackground; afterwards backgroundView would fall back to the
// window and the search would run in the wrong view.
void TessaraGlobalHandler::forceCloseProgressHUD() {
  if (iProgressHUDStackCount_ <= 0) return;
  if (auto bg = backgroundView()) ProgressHUD::hideAllHUDsForView(bg, true);
  removeHubBackground();
  stopProgressTimeout();
  iProgressHUDStackCount_ = 0;
}

// The forced close at the end also closes shows nested in the meantime. The usual time-out runs
// alongside, so the delay should stay below the time of the current command: with the default of
// 40 seconds, a delay of 50 would end in the time-out alert first.
void TessaraGlobalHandler::showProgressHUDbyDelaySec(double seconds) {
  if (seconds <= 0) return;
  showProgressHUD(true, 1, std::nullopt, nullptr);
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  platform::performAfter(std::weak_ptr<const void>(weak_from_this()), seconds, [weak] {
    if (auto self = weak.lock()) self->forceCloseProgressHUD();
  });
}

void TessaraGlobalHandler::dismissProgressHUDForTimeout() {
  // The delegates called below may release the last owner of the handler; this reference keeps it
  // alive to the end of the method.
  auto keep = shared_from_this();
  ++progressTimeouts;
  // The user only sees "no answer"; the log says which request it was and who held the slot then.
  myDebugPrint(mytrace::kWarning, "%p <> %s: no answer within %g s to command 0x%llx (the slot holds 0x%llx)\n",
               static_cast<void*>(this), __func__, timeoutForCommand(progressTimeoutCommand_),
               static_cast<unsigned long long>(progressTimeoutCommand_),
               static_cast<unsigned long long>(currExecuteCommand_));
  forceCloseProgressHUD();
  // Both sides are told in turn, the router delegate with 0x107 and the account delegate with
  // 0x10F. Each is held weakly, so an answer for a screen that is gone is dropped. The command
  // slot is freed only after both have heard.
  if (auto d = routerDelegate_.lock()) {
    RouterResponseData r;
    r.event = 0x107;
    d->onRouterDidReceiveData(r);
  }
  answerAccountDelegate(0x10F);
  currExecuteCommand_ = kCommandNone;
  // A message set by the request replaces the general one and is used once: it is cleared below,
  // or the next time-out would show it too.
  std::string message =
      strExecutingTimeoutMessage_.empty() ? platform::localizedString("MAINTIMER_EXPIRE") : strExecutingTimeoutMessage_;
  // The tag brings the user's answer back to alertViewClickedButtonAtIndex, which then posts the
  // jump to the list.
  myUIString::sharedInstance()->errorAlert("", message, std::weak_ptr<AlertViewDelegate>(shared_from_this()),
                                           kTagCommandTimeout);
  strExecutingTimeoutMessage_.clear();
}

void TessaraGlobalHandler::showCustomProgressHUD(bool success, const std::string& text, double seconds) {
  auto window = firstWindow();
  if (!window) return;
  // The earlier display goes without animation, so that the two are not seen fading over each
  // other.
  if (customHUD_) customHUD_->hide(false);
  customHUD_ = ProgressHUD::showHUDAddedTo(window, true);
  customHUD_->setDimBackground(true);
  auto image = std::make_shared<ImageView>(Image::named(success ? "success" : "error"));
  customHUD_->setCustomView(image);
  customHUD_->setMode(HUDMode::CustomView);
  customHUD_->setLabelText(text);
  // The earlier display's pending close must be cancelled. Otherwise, with a 3 second display at
  // second 0 and another at second 1, the first request would close the second display at second
  // 3, after 2 seconds. The name has to match the one given to performAfter letter for letter.
  platform::cancelPreviousPerformRequests(this, "onCustomeProgressHUDFinished");
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  platform::performAfter(
      std::weak_ptr<const void>(weak_from_this()), seconds,
      [weak] {
        if (auto self = weak.lock()) self->onCustomeProgressHUDFinished();
      },
      "onCustomeProgressHUDFinished");
}

void TessaraGlobalHandler::showCustomProgressHUDWithStatus(bool success, const std::string& text) {
  showCustomProgressHUD(success, text, kSuccessDisplaySeconds);
}

void TessaraGlobalHandler::showCustomProgressHUDWithStatus(bool success) {
  showCustomProgressHUD(success, std::string(), kErrorDisplaySeconds);
}

// For command 0x112 the router delegate gets its answer, event 0x104 with the value 3, only now
// that the display has run its time; then the slot is freed. With another command in the slot,
// nothing but the display changes.
void TessaraGlobalHandler::onCustomeProgressHUDFinished() {
  if (customHUD_) customHUD_->hide(true);
  customHUD_.reset();
  if (currExecuteCommand_ != 0x112) return;
  if (auto d = routerDelegate_.lock()) {
    RouterResponseData r;
    r.event = 0x104;
    r.data = int64_t{3};
    d->onRouterDidReceiveData(r);
  }
  currExecuteCommand_ = kCommandNone;
}

// ---- count-down display ----
// The display's progress follows the loop's clock from the seconds it still had to run, one update
// a second, and it closes when that time is up.

void TessaraGlobalHandler::showProgressHUD(bool show, uint64_t type, double timeElapse, double totalTime,
                                           const std::optional<std::string>& prompt,
                                           const std::shared_ptr<View>& inView,
                                           std::weak_ptr<CountdownProgressDelegate> delegate) {
  // Stored on a hide as well, so a caller closing the count-down must pass the delegate it wants
  // kept; finishCountdown hands the current one back.
  progressHUDDelegate_ = std::move(delegate);
  // The count-down replaces the standard display at all its levels. The count goes to 0, so hides
  // still to come for those levels find nothing to close.
  if (iProgressHUDStackCount_ >= 1) {
    if (standardHUD_) standardHUD_->hide(true);
    standardHUD_.reset();
    iProgressHUDStackCount_ = 0;
    removeHubBackground();
    stopProgressTimeout();
  }
  if (!show) {
    closeCountdown(type, prompt, inView);
    return;
  }
  // A count-down started over a visible one stays on the background already chosen.
  if (!isCountDownProgressHUDShowing_) chooseBackground(type, inView);
  auto bg = backgroundView();
  if (!bg) return;
  isCountDownProgressHUDShowing_ = true;
  // Each show adds one and each close takes one off; finishCountdown reports to the delegate only
  // when the count stands at 1.
  ++iProgressCountDownCount_;
  // The old timers must end before new ones are stored, or the earlier end timer would close the
  // new display ahead of time.
  stopCountdownTimers();
  countdownHUD_ = ProgressHUD::showHUDAddedTo(bg, true);
  countdownHUD_->setColor(Color::rgba(0, 0, 0, 0.5));
  countdownHUD_->setMode(HUDMode::Determinate);
  countdownHUD_->setLabelText(prompt.value_or(""));
  countdownType_ = type;
  countdownPrompt_ = prompt;
  countdownView_ = inView;
  // A negative total becomes 0 before it serves as the upper limit below, because std::clamp
  // requires a lower limit no greater than the upper.
  countdownTotal_ = totalTime > 0 ? totalTime : 0;
  countdownRemaining_ = std::clamp(timeElapse, 0.0, countdownTotal_);
  countdownStartedAt_ = platform::monotonicSeconds();
  // Despite its name, timeElapse is the time still to run. With a total of 60 and 45 left, the
  // display starts at (60 - 45) / 60 = 0.25. A total of 0 shows it full and avoids the division.
  countdownHUD_->setProgress(countdownTotal_ > 0 ? (countdownTotal_ - countdownRemaining_) / countdownTotal_ : 1);
  std::weak_ptr<TessaraGlobalHandler> weak = weak_from_this();
  countdownTimer_ = platform::Timer::scheduled(
      kCountdownTick, true,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->countdownTick();
      },
      weak_from_this());
  // The end has its own timer for exactly the remaining seconds, since the one-second ticks would
  // miss an end such as 4.5 seconds.
  countdownEndTimer_ = platform::Timer::scheduled(
      countdownRemaining_, false,
      [weak](platform::Timer&) {
        if (auto self = weak.lock()) self->finishCountdown();
      },
      weak_from_this());
}

// Progress is worked out from the clock and not by adding up ticks, so late ticks add no error.
// With a total of 60, 45 left at the start and 15 seconds gone, it is (60 - 45 + 15) / 60 = 0.5.
// The cap covers a tick that comes after the end.
void TessaraGlobalHandler::countdownTick() {
  if (!countdownHUD_ || countdownTotal_ <= 0) return;
  double elapsed = platform::monotonicSeconds() - countdownStartedAt_;
  countdownHUD_->setProgress(std::min(1.0, (countdownTotal_ - countdownRemaining_ + elapsed) / countdownTotal_));
}

void TessaraGlobalHandler::stopCountdownTimers() {
  if (countdownTimer_) countdownTimer_->invalidate();
  if (countdownEndTimer_) countdownEndTimer_->invalidate();
  countdownTimer_.reset();
  countdownEndTimer_.reset();
}

void TessaraGlobalHandler::finishCountdown() {
  auto keep = shared_from_this();
  if (countdownHUD_) countdownHUD_->setProgress(1);
  // Both the count and the delegate are read before the close, which lowers the count from 1 to 0.
  bool tell = iProgressCountDownCount_ == 1;
  auto delegate = progressHUDDelegate_.lock();
  // Closed before the screen hears it, so that a screen starting a new count-down from its answer
  // keeps the new one.
  showProgressHUD(false, countdownType_, 0, 0, countdownPrompt_, countdownView_, progressHUDDelegate_);
  if (tell && delegate) delegate->didCountdownProgressFinished();
}

void TessaraGlobalHandler::closeCountdown(uint64_t, const std::optional<std::string>&, const std::shared_ptr<View>&) {
  stopCountdownTimers();
  if (countdownHUD_) countdownHUD_->hide(true);
  countdownHUD_.reset();
  countdownView_.reset();
  isCountDownProgressHUDShowing_ = false;
  if (iProgressCountDownCount_ > 0) --iProgressCountDownCount_;
  // The background stays as long as the standard display is counted, because that one may be using
  // it.
  if (iProgressHUDStackCount_ == 0) removeHubBackground();
}

// ---- alert answers ----

void TessaraGlobalHandler::answerAccountDelegate(uint64_t event) {
  // The delegate is held weakly; if the screen has gone, the answer is dropped in silence.
  if (auto d = tessaraAccountDelegate_.lock()) {
    TessaraAccountResponseData r;
    r.event = event;
    d->onTessaraAccountDidReceiveData(r);
  }
}

void TessaraGlobalHandler::clearFullDuplexAndIndicators() {
  auto& d = platform::UserDefaults::standard();
  d.removeObjectForKey("full_duplex");
  d.removeObjectForKey("status_indicator");
  d.removeObjectForKey("firsttap");
  d.synchronize();
}

void TessaraGlobalHandler::returnToTabsAfterSignOut() {
  if (mainNavigationController_ && mainTabBarController_) {
    auto stack = mainNavigationController_->viewControllers();
    // The tabs are popped to only when they are really on the stack; otherwise the navigation is
    // left as it is.
    if (std::find(stack.begin(), stack.end(), mainTabBarController_) != stack.end())
      mainNavigationController_->popToViewController(mainTabBarController_, true);
  }
  if (isPad()) NotificationCenterHandler::sharedInstance().postNotificationName(kModeSwitchNotification, int64_t{2});
}

// The alert's tag, given when it was raised, selects the branch, and index 0 is the first button.
// The extra reference keeps the handler alive while delegates and observers react.
void TessaraGlobalHandler::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  auto keep = shared_from_this();
  myUIString::sharedInstance()->reSetAlert();
  auto& center = NotificationCenterHandler::sharedInstance();
  switch (alert.tag()) {
    case kTagAccountNotVerified:
      // Button 0 skips the activation, but the list switch and the answer 0x100 follow either way.
      if (index != 0 && tessaraAccountHandler_) tessaraAccountHandler_->activateAccount();
      // The cloud list to the front: the master's cloud list with new data, or the phone's tabs.
      switchListsAfterAccountChange(0, true);
      answerAccountDelegate(0x100);
      break;
    case kTagAccountExpired:
      if (index != 0 && tessaraAccountHandler_) tessaraAccountHandler_->activateAccount();
      // A listening account screen gets 0x105 and decides itself. Only without one does the
      // handler sign out, clear the account and go back to the tabs.
      if (tessaraAccountDelegate_.lock()) {
        answerAccountDelegate(0x105);
        break;
      }
      signOutWithClearAccount(true);
      clearFullDuplexAndIndicators();
      returnToTabsAfterSignOut();
      break;
    case kTagAuthFailed:
      signOutWithClearAccount(false);
      // On the phone the tabs are brought to the top unless they are there already. The jump to
      // the root is not animated, so only the push that follows is. The test for an empty stack
      // must come before back().
      if (!isPad() && mainNavigationController_ && mainTabBarController_) {
        auto stack = mainNavigationController_->viewControllers();
        if (stack.empty() || stack.back() != mainTabBarController_) {
          mainNavigationController_->popToRootViewControllerAnimated(false);
          mainNavigationController_->pushViewController(mainTabBarController_, true);
        }
      }
      answerAccountDelegate(0x10D);
      break;
    case kTagRouterConnection:
      center.postNotificationName(index == 0 ? kJumpToListNotification : kReconnectNotification);
      break;
    case kTagRouterConnectionOk:
    case kTagCommandTimeout:
      center.postNotificationName(kJumpToListNotification);
      break;
    case kTagFirmwareUpgradeFailed: {
      if (!isSignIn()) break;
      if (mainRootController_) {
        auto master = mainRootController_->splitViewController()->serviceNavController();
        // A missing master controller gives a null list, which is treated like a list that is not
        // in front: the refresh is noted for later.
        auto list = std::dynamic_pointer_cast<DeviceListPage>(master ? master->topViewController() : nullptr);
        if (list && !list->isLocalList()) {
          center.postNotificationName(kRefreshListDataNotification, std::weak_ptr<TessaraGlobalHandler>(keep));
        } else {
          isNeedRefresh_ = true;
        }
        break;
      }
      // The phone notes the refresh in any case and starts it at once only if the cloud list is
      // the selected tab and the tabs are on top of the navigation.
      isNeedRefresh_ = true;
      if (!mainTabBarController_ || !mainNavigationController_) break;
      auto selected = std::dynamic_pointer_cast<DeviceListPage>(mainTabBarController_->selectedViewController());
      if (selected && !selected->isLocalList() &&
          mainNavigationController_->topViewController() == mainTabBarController_)
        refreshDeviceListWithDelegate({});
      break;
    }
    case kTagRating:
      if (index == 1) {
        goAppRatingProcess();
      } else {
        auto& d = platform::UserDefaults::standard();
        // Declining is final: rating_existed stops both the counting and the prompt.
        d.setObject("rating_existed", true);
        d.setObject("rating_count", 11);
      }
      break;
    case kTagNetworkNotReady:
      // A network that is missing for a moment is no reason to forget the account or the device
      // settings: sign out keeping the stored account (it signs in again once the network is back),
      // then back to the tabs.
      signOutWithClearAccount(false);
      returnToTabsAfterSignOut();
      break;
    default:
      break;
  }
}

// ---- rating ----

void TessaraGlobalHandler::countRatingFrame() {
  // The flag is used up by one call, so however often this runs, the count rises at most once each
  // time the flag is set.
  if (!isCountForRatting_) return;
  isCountForRatting_ = false;
  auto& d = platform::UserDefaults::standard();
  if (d.boolForKey("rating_existed")) return;
  d.setObject("rating_count", d.integerForKey("rating_count") + 1);
}

bool TessaraGlobalHandler::decideDisplayAppRating() {
  auto& d = platform::UserDefaults::standard();
  // The prompt needs a count of at least 10: 9 still returns false, 10 shows it.
  if (d.boolForKey("rating_existed") || d.integerForKey("rating_count") <= 9) return false;
  myUIString::sharedInstance()->errorAlert(platform::localizedString("ALERT_RATING_TITLE"),
                                           platform::localizedString("ALERT_RATING_MESSAGE"),
                                           std::weak_ptr<AlertViewDelegate>(shared_from_this()), kTagRating);
  return true;
}

void TessaraGlobalHandler::goAppRatingProcess() {
  // The prompt is marked as done before the store settings are looked at, so it does not return
  // even when no page can be opened.
  auto& d = platform::UserDefaults::standard();
  d.setObject("rating_existed", true);
  d.setObject("rating_count", 11);
  const Value& store = platform::settings("hub")["store"];
  if (!store.is_object()) return;
  std::string item = platform::stringValue(store, isPlusEdition() ? "plus_item" : "lite_item");
  std::string page =
      platform::stringValue(store, Application::shared().systemVersion() >= 7 ? "app_page" : "reviews_page");
  if (page.empty() || item.empty()) return;
  Application::shared().openURL(formatOne(page, item));
}

// ---- language and addresses ----

std::string TessaraGlobalHandler::getLanguage() {
  return getLanguage(preferredLanguage());
}

// Underscores become hyphens first, so "zh_TW" and "zh-TW" take the same path; Chinese and
// Portuguese are then turned into the underscore codes of the table. "zh-Hant-HK" gives "zh_TW"
// and "pt-PT" gives "pt_BR".
std::string TessaraGlobalHandler::getLanguage(const std::string& preferred) {
  std::string lang = preferred;
  std::replace(lang.begin(), lang.end(), '_', '-');
  if (lang == "zh-TW") {
    lang = "zh_TW";
  } else if (lang == "zh-CN") {
    lang = "zh_CN";
  } else if (lang.rfind("zh-Hant", 0) == 0) {
    lang = "zh_TW";
  } else if (lang.rfind("zh-Hans", 0) == 0) {
    lang = "zh_CN";
  } else if (lang.rfind("pt", 0) == 0) {
    lang = "pt_BR";
  }
  static const std::array<const char*, 16> codes{"cs", "de", "es", "en",    "fr", "hu", "it",    "ja",
                                                 "ko", "nl", "pl", "pt_BR", "ru", "sv", "zh_CN", "zh_TW"};
  // A code matches when the language begins with it, which drops the region: "de-AT" gives "de". A
  // language without an entry, such as "da-DK", gives "en".
  for (const char* c : codes)
    if (lang.rfind(c, 0) == 0) return c;
  return "en";
}

std::optional<std::string> TessaraGlobalHandler::getURLByType(int64_t type, const std::optional<std::string>& appName) {
  std::string suffix = isLandscape(Application::shared().statusBarOrientation()) ? "_Landscape" : "_Portrait";
  // Page names carry the orientation, so "Help" is looked up as "Help_Portrait" or
  // "Help_Landscape". Pages not loaded, a missing key or a value that is not a string give no
  // address.
  auto fromPages = [&](const std::string& tag) -> std::optional<std::string> {
    if (!dicMobilePages_.is_object()) return std::nullopt;
    auto it = dicMobilePages_.find(tag + suffix);
    if (it == dicMobilePages_.end() || !it->is_string()) return std::nullopt;
    return urlPercentEscape(it->get<std::string>());
  };
  switch (type) {
    case 0:
      return fromPages("NewAppIntro");
    case 1:
      return fromPages("Help");
    case 2:
      return fromPages("ComingSoon");
    case 4:
      return fromPages("Help_NewFeatures");
    case 5:
      return fromPages("CameraFeatures");
    case 6:
      return fromPages("FAQ");
    case 3: {
      if (!appName || !dicAppList_.is_object()) return std::nullopt;
      auto app = dicAppList_.find(*appName);
      if (app == dicAppList_.end() || !app->is_object()) return std::nullopt;
      auto intro = app->find("IntroPage");
      if (intro == app->end()) return std::nullopt;
      // IntroPage is either a finished address or a list of parts, which are turned into text and
      // joined by getWebLink; anything else gives no address.
      if (intro->is_string()) return urlPercentEscape(intro->get<std::string>());
      if (!intro->is_array()) return std::nullopt;
      std::vector<std::string> parts;
      for (const auto& p : *intro) parts.push_back(platform::describe(p));
      return urlPercentEscape(getWebLink(parts));
    }
    case 7: {
      // The account service the cloud client talks to (the setting, unless the client was pointed
      // at another one).
      std::string host = tsi_ && !tsi_->defaultApiHost().empty() ? tsi_->defaultApiHost()
                                                                 : platform::settingString("cloud", "default_api_host");
      // The language code goes into the query's "%s" first and the whole address is escaped last,
      // which leaves its delimiters as they are.
      std::string query = formatOne(platform::settingString("hub", "forgot_password_query"), getLanguage());
      return urlPercentEscape("https://" + host + platform::settingString("hub", "forgot_password_path") + "?" + query);
    }
    case 12:
    case 13: {
      if (!tsi_) return std::nullopt;
      auto url = HubIntegratorSeam::shared().getRecorderURLByType(*tsi_, type == 12 ? 0 : 1);
      if (!url) return std::nullopt;
      return urlPercentEscape(*url);
    }
    default:
      return std::nullopt;
  }
}

double TessaraGlobalHandler::getMaxWidthOfString(const std::vector<std::string>& texts, const Font& font) {
  // An empty list gives 0.
  double width = 0;
  for (const auto& t : texts) width = std::max(width, font.widthOfText(t));
  return width;
}

// ---- network interfaces ----

void TessaraGlobalHandler::initNetworkInterfaceInfo() {
  struct Slot {
    std::string name, ip, mac;
    uint32_t address = 0;
  };
  // Two passes are needed, because getifaddrs lists an interface once per address: the first takes
  // names and IPv4 addresses, the second adds the hardware addresses, matched by name.
  std::vector<Slot> table;
  ifaddrs* head = nullptr;
  if (getifaddrs(&head) != 0) {
    std::fprintf(stderr, "ioctl error\n");
    // On failure both passes are skipped and an empty list replaces the stored one.
    head = nullptr;
  }
  std::string previous;
  for (ifaddrs* a = head; a != nullptr && table.size() < platform::net::kMaxNetworkInterfaces; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    std::string name = a->ifa_name;
    // An alias such as "eth0:1" is cut to "eth0"; if that directly follows an entry of the same
    // name it is skipped, so the first address is kept.
    name = name.substr(0, name.find(':'));
    if (name == previous) continue;
    // Noted before the test for IFF_UP, so further addresses of an interface that is down are
    // passed over as well.
    previous = name;
    if ((a->ifa_flags & IFF_UP) == 0) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    char ip[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &in->sin_addr, ip, sizeof ip) == nullptr) continue;
    table.push_back({name, ip, {}, ntohl(in->sin_addr.s_addr)});
  }
  for (ifaddrs* a = head; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
    // The text below prints six bytes, so hardware addresses of another length are left out.
    if (ll->sll_halen != 6) continue;
    // Six pairs of digits and five colons make 17 characters, plus the closing zero.
    char mac[18];
    std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", ll->sll_addr[0], ll->sll_addr[1], ll->sll_addr[2],
                  ll->sll_addr[3], ll->sll_addr[4], ll->sll_addr[5]);
    for (auto& slot : table) {
      if (slot.name == a->ifa_name && slot.mac.empty()) {
        slot.mac = mac;
        break;
      }
    }
  }
  // Released only after the second pass, since both walk the same list. The table holds copies of
  // the names.
  if (head) freeifaddrs(head);
  Value list = Value::array();
  for (const auto& slot : table) {
    if (slot.ip.empty()) break;
    // Loopback is left out of the result, though it has taken one of the table's places.
    if (slot.ip == "127.0.0.1") continue;
    list.push_back(Value{{"NetworkInterfaceInfo_Name", slot.name},
                         {"NetworkInterfaceInfo_Mac", slot.mac},
                         {"NetworkInterfaceInfo_Ip", slot.ip}});
  }
  arNetworkInterfaceInfo_ = list;
  auto& d = platform::UserDefaults::standard();
  d.setObject(platform::net::kNetInterfaceDefaultsKey, list);
  d.synchronize();
}

// ---- flags and setup ----

void TessaraGlobalHandler::setReSelectDone() {
  // The flag and the number waiting for the new selection belong together and are cleared
  // together.
  isNeedReSelect_ = false;
  pendingTessaraNo.clear();
}

void TessaraGlobalHandler::setSetupDeviceInfo(const std::optional<DeviceWCPInfo>& info) {
  currDeviceWCPInfo_ = info;
  // Clearing the device also lets go of the account delegate, so later account answers reach
  // nobody until a new one is set.
  if (!info) tessaraAccountDelegate_.reset();
}

void TessaraGlobalHandler::setIsInSetupFlow(bool on) {
  // Observers hear of the setup before isInSetupFlow_ changes, so on entry they still see the old
  // value. Leaving posts nothing.
  if (on) NotificationCenterHandler::sharedInstance().postNotificationName(kEnteringSetupNotification);
  Application::shared().setIdleTimerDisabled(on);
  if (tsi_) HubIntegratorSeam::shared().setIsSetupLoggingActivate(*tsi_, on);
  isInSetupFlow_ = on;
}

// ---- feature-file questions ----

std::vector<std::string> TessaraGlobalHandler::getSupportedModelsInGroup(const std::string& group) {
  // This and the next five questions are passed on with the integrator and need tsi_. Until it is
  // set, the answer is an empty list, false or no value.
  return tsi_ ? HubIntegratorSeam::shared().getSupportedModelsInGroup(*tsi_, group) : std::vector<std::string>{};
}
std::vector<std::string> TessaraGlobalHandler::getSupportedHWVersion(const std::string& model) {
  return tsi_ ? HubIntegratorSeam::shared().getSupportedHWVersion(*tsi_, model) : std::vector<std::string>{};
}
std::vector<std::string> TessaraGlobalHandler::getModelFeature(const std::string& model, const std::string& hwVer) {
  return tsi_ ? HubIntegratorSeam::shared().getModelFeature(*tsi_, model, hwVer) : std::vector<std::string>{};
}
bool TessaraGlobalHandler::isSupportedInTessaraLiteByModel(const std::string& model) {
  return tsi_ && HubIntegratorSeam::shared().isSupportedInTessaraLiteByModel(*tsi_, model);
}
std::optional<std::string> TessaraGlobalHandler::getSupportAPPNameByModel(const std::string& model) {
  return tsi_ ? HubIntegratorSeam::shared().getSupportAPPNameByModel(*tsi_, model) : std::nullopt;
}
std::optional<std::string> TessaraGlobalHandler::getAppDownloadURLByAPPName(const std::string& name) {
  return tsi_ ? HubIntegratorSeam::shared().getAppDownloadURLByAPPName(*tsi_, name) : std::nullopt;
}

bool TessaraGlobalHandler::checkIfSupportBLE4(const std::string& machine) {
  static const std::array<const char*, 15> withoutBLE{"iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,3",
                                                      "iPad1,1",   "iPad1,2",   "iPad2,1",   "iPad2,2",   "iPad2,3",
                                                      "iPad2,4",   "iPod1,1",   "iPod2,1",   "iPod3,1",   "iPod4,1"};
  // The list names the devices without support, so a name not on it, such as "iPhone4,1", counts
  // as supported. Names are compared whole; an empty one gives false.
  if (machine.empty()) return false;
  return std::none_of(withoutBLE.begin(), withoutBLE.end(), [&](const char* m) { return machine == m; });
}

bool TessaraGlobalHandler::checkIfSupportBLE4() {
  utsname u{};
  // If the system does not tell the machine's name, the answer is no.
  if (uname(&u) != 0) return false;
  return checkIfSupportBLE4(u.machine);
}

bool TessaraGlobalHandler::isEUSite() {
  // The letters "eu" may stand anywhere in the stored site, in lower case only; an empty value
  // gives false.
  return platform::UserDefaults::standard().stringForKey("oa_usersite").find("eu") != std::string::npos;
}
