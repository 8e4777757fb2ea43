#pragma once
// The application's one alert presenter: turns integrator event codes into localised titles and
// messages, shows simple alerts with at most two buttons, and names the standard buttons.
//
// One alert of the presenter is on screen at a time. A request made while one is up waits in a
// queue and is shown once the current alert has left the screen, so no error is lost and no flow
// that waits for an answer hangs. The presenter watches every dismissal itself (it stands between
// the alert and the asking screen's delegate, passing every callback on), so the queue drains
// whether or not the screen calls reSetAlert.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"

class myUIString : public platform::ui::AlertViewDelegate, public std::enable_shared_from_this<myUIString> {
 public:
  // What became of an alert request.
  enum class Presentation { NotShown, Shown, Queued };

  // One row of the event table.
  struct EventRow {
    const char* titleKey;               // null: empty title
    const char* messageKey;             // null: empty text
    const char* messageFormat;          // "[C] %@" style prefix, or null
    std::vector<int64_t> fixedButtons;  // button codes replacing the tag's buttons, or empty
    int64_t fixedTag;                   // tag replacing the caller's, or 0
    bool neverShown;                    // texts only, never an alert
  };

  static std::shared_ptr<myUIString> sharedInstance();

  // [title, message] for an integrator event code, shown as an alert when isAlert is set.
  // Nothing for a code the presenter does not know. `presentation` (optional) says whether the
  // alert is on screen now, waits in the queue, or was not asked for.
  std::optional<std::vector<std::string>> tsiErrorAlert(int64_t eventCode, const platform::Value& errCode,
                                                        std::weak_ptr<platform::ui::AlertViewDelegate> delegate,
                                                        bool isAlert, int64_t tagID,
                                                        Presentation* presentation = nullptr);
  // Shows an alert with already localised texts; the tag chooses the buttons.
  Presentation errorAlert(const std::string& title, const std::string& message,
                          std::weak_ptr<platform::ui::AlertViewDelegate> delegate, int64_t tagID);
  // The localised button titles of a tag: cancel first, then the other button if any.
  std::vector<std::string> getAlertBtnTitle(int64_t tag) const;
  // The localised title of a standard button, or nothing for an unknown code.
  std::optional<std::string> buttonString(int64_t code) const;
  // Ends the current alert: the next queued one, if any, shows on the next turn of the run loop.
  void reSetAlert();

  bool isAlertShowing() const { return isAlertShowing_; }
  // The alert shown last (none after reSetAlert).
  std::shared_ptr<platform::ui::AlertView> errorAlert() const { return errorAlert_; }
  size_t queuedAlertCount() const { return queue_.size(); }
  // An alert of this tag is on screen or waits in the queue (a page that reports the same failure
  // again raises no second one).
  bool hasAlertTagged(int64_t tag) const;
  // The tag an event code's alert gets when asked for with tagID.
  static int64_t alertTagForEvent(int64_t eventCode, int64_t tagID);
  // Drops the queued requests (not the alert on screen).
  void discardQueuedAlerts() { queue_.clear(); }

  // The hub installs how every progress display is closed when the presenter's own alert is
  // answered (the presenter sits below the hub and cannot call it).
  static void setForceCloseProgressHUDHandler(std::function<void()> handler);

  // The three tables.
  static const EventRow* eventRow(int64_t eventCode);
  static std::vector<int64_t> buttonCodesForTag(int64_t tag);
  static const char* buttonKey(int64_t code);

  // Answers of the presenter's own alerts.
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int64_t index) override;

 private:
  class Watch;
  struct Request {
    std::string title, message;
    std::vector<int64_t> buttons;
    int64_t tag = 0;
    std::weak_ptr<platform::ui::AlertViewDelegate> delegate;
  };
  Presentation present(Request r);
  void show(const Request& r);
  void showNextQueued();
  // The alert left the screen (answered, cancelled or dismissed by code).
  void alertEnded(const platform::ui::AlertView& alert);

  bool isAlertShowing_ = false;
  std::shared_ptr<platform::ui::AlertView> errorAlert_;
  std::deque<Request> queue_;
  bool nextPosted_ = false;
  // The watches of the alerts shown (an alert holds its delegate weakly); let go once their alert
  // is gone.
  std::vector<std::shared_ptr<Watch>> watches_;
};
