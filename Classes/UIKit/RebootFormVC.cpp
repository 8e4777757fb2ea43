#include "RebootFormVC.h"

#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"

using namespace platform::ui;
using platform::Value;

namespace {
// The presenter's button codes: OK and Retry.
constexpr int64_t kButtonOK = 1;
constexpr int64_t kButtonRetry = 8;
}  // namespace

RebootFormVC::RebootFormVC(std::string nibName) : ViewController(std::move(nibName)) {
  std::weak_ptr<bool> alive = alive_;
  _controlPanel = ControlPanel::initWithButtonTitle(
      {platform::localizedString("UI_BTN_CANCEL"), platform::localizedString("UI_BTN_APPLY")},
      [alive, this](const std::string& title) {
        if (alive.lock()) onControlPanelClick(title);
      });
}

RebootFormVC::~RebootFormVC() {
  stopRebootTimer();
  if (m_alertView) m_alertView->setDelegate({});
}

std::weak_ptr<AlertViewDelegate> RebootFormVC::alertDelegate() {
  auto self = shared_from_this();
  return std::shared_ptr<AlertViewDelegate>(self, static_cast<AlertViewDelegate*>(this));
}

// ---- panel and confirmations ----

void RebootFormVC::onControlPanelClick(const std::string& title) {
  // The page may be let go by what the confirmation starts: keep it for the whole call.
  auto keep = shared_from_this();
  if (title == platform::localizedString("UI_BTN_CANCEL")) {
    virtual_applyCancelClick(nullptr);
    return;
  }
  if (_controlPanel) _controlPanel->fadeOut();
  virtual_applyApplyClick(nullptr);
}

void RebootFormVC::virtual_applyApplyClick(Control* /*sender*/) {
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("ROUTER_REBOOT"), {}, kTagConfirmApply);
}

void RebootFormVC::virtual_applyCancelClick(Control* /*sender*/) {
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("ROUTER_NO_APPLY"), {}, kTagConfirmDiscard);
}

void RebootFormVC::setApplyViewHidden(bool hidden) {
  if (!_controlPanel) return;
  if (hidden)
    _controlPanel->fadeOut();
  else
    _controlPanel->fadeIn(view());
}

// ---- reboot wait ----

int64_t RebootFormVC::rebootWaitTime(int64_t connType) const {
  switch (connType) {
    case 1:
      return m_REBOOT_WAIT_TIME_LOCAL;
    case 2:
      return m_REBOOT_WAIT_TIME_REMOTE;
    case 3:
      return m_REBOOT_WAIT_TIME_RELAY;
    default:
      return m_REBOOT_WAIT_TIME_UNKNOWN;
  }
}

void RebootFormVC::rebootDeviceAnswered(int64_t connType) {
  m_lastConnType = connType;
  m_rebootLimitationTime = m_RETRY_REBOOT_LIMITATION;
  m_isRebooting = false;
  firstExpiry_ = true;
}

void RebootFormVC::startRebootWithTarget(std::weak_ptr<const void> target, std::function<void()> action) {
  // The budget is the device's: only a normal answer refills it. A wait started before the device
  // ever answered (or after a spent one) has none, and its first expiry says "TRY LATER".
  m_isRebooting = true;
  m_retryTarget = std::move(target);
  m_retryMethod = std::move(action);
  scheduleRebootTimer();
}

void RebootFormVC::rebootErrorAnswered() {
  if (!m_isRebooting) return;
  stopRebootTimer();
  if (m_rebootRemainTime < 1) m_rebootRemainTime = m_RETRY_REBOOT_WAIT_TIME;
  scheduleRebootTimer();
}

void RebootFormVC::scheduleRebootTimer() {
  stopRebootTimer();
  std::weak_ptr<ViewController> weak = weak_from_this();
  m_waitRebootTimer = platform::Timer::scheduled(
      kTickSeconds, true,
      [weak](platform::Timer& t) {
        if (auto self = std::static_pointer_cast<RebootFormVC>(weak.lock())) self->onRebootTimer(t);
      },
      std::weak_ptr<const void>(weak));
}

void RebootFormVC::stopRebootTimer() {
  if (m_waitRebootTimer) m_waitRebootTimer->invalidate();
  m_waitRebootTimer.reset();
}

void RebootFormVC::onRebootTimer(platform::Timer& /*timer*/) {
  if (m_rebootRemainTime - 1 >= 0) {
    --m_rebootRemainTime;
    return;
  }
  auto keep = shared_from_this();
  stopRebootTimer();
  // The first expiry since the device last answered (its budget still whole) spends the
  // connection's wait, every later one the retry wait. The whole budget alone does not tell
  // "first": with a connection wait of 0 it never moves, and a silent device would be retried for
  // ever.
  const bool first = firstExpiry_ && m_rebootLimitationTime == m_RETRY_REBOOT_LIMITATION;
  m_rebootLimitationTime -= first ? rebootWaitTime(m_lastConnType) : m_RETRY_REBOOT_WAIT_TIME;
  firstExpiry_ = false;
  if (m_rebootLimitationTime >= 0) {
    if (auto target = m_retryTarget.lock(); target && m_retryMethod) {
      auto retry = m_retryMethod;  // the retry may start another wait and replace it
      retry();
    }
    return;
  }
  // Spent: no wait runs any more, so the page's next apply starts a new one.
  m_isRebooting = false;
  if (m_REBOOT_WAIT_TIME_LOCAL == 0 && m_REBOOT_WAIT_TIME_RELAY == 0 && m_REBOOT_WAIT_TIME_REMOTE == 0) return;
  myUIString::sharedInstance()->errorAlert("TRY LATER", "Try later", {}, kTagNotice);
}

// ---- the page's own alert ----

void RebootFormVC::showMessage(const std::string& message, const std::string& title, bool retry) {
  if (m_alertShowing) return;
  if (m_alertView) m_alertView->setDelegate({});
  auto presenter = myUIString::sharedInstance();
  std::vector<std::string> others;
  if (retry) others.push_back(presenter->buttonString(kButtonRetry).value_or("UI_BTN_RETRY"));
  m_alertView = std::make_shared<AlertView>(title, message, alertDelegate(),
                                            presenter->buttonString(kButtonOK).value_or("UI_BTN_OK"), others);
  m_alertView->setTag(kTagNotice);
  m_alertShowing = true;
  m_alertView->show();
}

void RebootFormVC::copyWithKey(const std::string& key, Value& destination, const Value& source) {
  if (!destination.is_object()) destination = Value::object();
  if (source.is_object() && source.contains(key))
    destination[key] = source.at(key);
  else
    destination.erase(key);
}

void RebootFormVC::alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) {
  if (index != 1) return;
  if (alert.tag() == kTagConfirmApply)
    applyApplyClick(nullptr);
  else if (alert.tag() == kTagConfirmDiscard)
    applyCancelClick(nullptr);
}

void RebootFormVC::alertViewDidDismissWithButtonIndex(AlertView& /*alert*/, int64_t /*index*/) {
  m_alertShowing = false;
}
