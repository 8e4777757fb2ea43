#pragma once
// The settings form every settings page stands on (the camera settings root and group pages, the
// router status and settings pages):
//  - the bottom Apply and Cancel panel with its two confirmations: a panel click asks in an alert,
//    and the page's answer to that alert calls the follow-up (applyApplyClick / applyCancelClick);
//  - a flag that keeps the page to one alert of its own at a time;
//  - the reboot wait: after sending settings that restart a device, a one-second tick counts the
//    connection's wait down, then the page's retry is called within a time budget, ending in a
//    "TRY LATER" notice once the budget is spent. The router pages run it; the camera settings
//    root sets every time to 0.
// Main thread only; the tick is a repeating timer on the main run loop that never calls into a
// page that is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Classes/UIKit/ControlPanel.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

class RebootFormVC : public platform::ui::ViewController, public platform::ui::AlertViewDelegate {
 public:
  // Alert tags: a notice with one button; confirm applying (the confirming button is index 1);
  // confirm discarding.
  static constexpr int64_t kTagNotice = 2305;
  static constexpr int64_t kTagConfirmApply = 2308;
  static constexpr int64_t kTagConfirmDiscard = 2309;
  // Times after creation, in seconds.
  static constexpr int64_t kRebootWaitTime = 60;
  static constexpr int64_t kRetryWaitTime = 10;
  static constexpr int64_t kRetryLimitation = 90;
  static constexpr double kTickSeconds = 1.0;

  // The page's layout name; makes the Apply and Cancel panel (localized "UI_BTN_CANCEL", then
  // "UI_BTN_APPLY").
  explicit RebootFormVC(std::string nibName = {});
  ~RebootFormVC() override;
  std::string className() const override { return "RebootFormVC"; }

  // ---- panel and confirmations ----
  // The panel's click: the localized "UI_BTN_CANCEL" asks to discard; any other title hides the
  // panel and asks to apply.
  void onControlPanelClick(const std::string& title);
  // Ask the user to confirm. The base asks through the alert presenter, which keeps the answer
  // (tags 2308 and 2309, no follow-up); pages override them to ask with themselves as delegate.
  virtual void virtual_applyApplyClick(platform::ui::Control* sender);
  virtual void virtual_applyCancelClick(platform::ui::Control* sender);
  // The follow-ups of a confirmed apply or discard; empty here.
  virtual void applyApplyClick(platform::ui::Control* /*sender*/) {}
  virtual void applyCancelClick(platform::ui::Control* /*sender*/) {}
  // Yes fades the panel out; no fades it in over the page's view.
  void setApplyViewHidden(bool hidden);
  // A page may put a panel of its own (its titles, its handler) in place of the form's.
  const std::shared_ptr<ControlPanel>& controlPanel() const { return _controlPanel; }
  void setControlPanel(std::shared_ptr<ControlPanel> panel) { _controlPanel = std::move(panel); }

  // ---- reboot wait ----
  // The wait before the first retry for a connection type (1 local, 2 remote, 3 relay, any other
  // value unknown).
  int64_t rebootWaitTime(int64_t connType) const;
  // The device answered normally: the budget is whole again, no wait runs, and the answer's
  // connection type picks the next wait.
  void rebootDeviceAnswered(int64_t connType);
  // Starts the wait from m_rebootRemainTime: a 1 s tick that calls the action while the target
  // lives when a retry is due. The budget is what the device's last normal answer left: a wait
  // started before any such answer has none and ends in "TRY LATER" at its first expiry.
  void startRebootWithTarget(std::weak_ptr<const void> target, std::function<void()> action);
  // A failing answer while the wait runs: wait the retry time again (at least), then retry.
  void rebootErrorAnswered();
  void onRebootTimer(platform::Timer& timer);
  bool isRebootTimerRunning() const { return m_waitRebootTimer && m_waitRebootTimer->isValid(); }

  // ---- the page's own alert ----
  // One alert of the page's own at a time: nothing while one is up. Tag 2305, OK and, with retry,
  // "UI_BTN_RETRY"; the page is its delegate.
  void showMessage(const std::string& message, const std::string& title, bool retry);
  // Copies the source's value of the key into the destination, or removes the key there when the
  // source lacks it.
  static void copyWithKey(const std::string& key, platform::Value& destination, const platform::Value& source);

  // Answers to alerts the page is delegate of: a confirmed apply (2308) or discard (2309) calls the
  // follow-up; the page's own alert leaving the screen ends m_alertShowing.
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int64_t index) override;

  // ---- fields ----
  std::shared_ptr<platform::ui::Button> m_applyApplyButton, m_applyCancelButton;
  // Seconds before the first retry, by the connection type of the device's last answer.
  int64_t m_REBOOT_WAIT_TIME_LOCAL = kRebootWaitTime;
  int64_t m_REBOOT_WAIT_TIME_RELAY = kRebootWaitTime;
  int64_t m_REBOOT_WAIT_TIME_REMOTE = kRebootWaitTime;
  int64_t m_REBOOT_WAIT_TIME_UNKNOWN = kRebootWaitTime;
  // Seconds before every later retry, and the budget of retry seconds.
  int64_t m_RETRY_REBOOT_WAIT_TIME = kRetryWaitTime;
  int64_t m_RETRY_REBOOT_LIMITATION = kRetryLimitation;
  // Seconds left in the running wait; set by the page before a wait starts.
  int64_t m_rebootRemainTime = 0;
  // Seconds of budget left.
  int64_t m_rebootLimitationTime = 0;
  std::shared_ptr<platform::ui::AlertView> m_alertView;
  std::shared_ptr<platform::Timer> m_waitRebootTimer;
  // What a due retry calls. The target is held weakly: it is usually the page itself.
  std::weak_ptr<const void> m_retryTarget;
  std::function<void()> m_retryMethod;
  // Connection type of the device's last answer: 1 local, 2 remote, 3 relay, else unknown.
  int64_t m_lastConnType = 0;
  bool m_isRebooting = false;
  bool m_alertShowing = false;

 protected:
  // The page as the delegate of the alerts it shows.
  std::weak_ptr<platform::ui::AlertViewDelegate> alertDelegate();
  std::shared_ptr<ControlPanel> _controlPanel;

 private:
  void scheduleRebootTimer();
  void stopRebootTimer();
  // No expiry since the device last answered: the next one, with the budget whole, spends the
  // connection's wait. Kept as a flag as well: with a connection wait of 0 the budget alone cannot
  // tell.
  bool firstExpiry_ = true;
  // Lets the panel's handler (made before the page is shared) reach the page only while it lives.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
