/*
 * Turns event codes and alert tags into localised titles, messages and buttons, and presents the
 * resulting alerts one at a time. Static tables supply the rows; tsiErrorAlert and errorAlert
 * build a Request from them and pass it to present, which shows it or queues it. A Watch forwards
 * callbacks to the asking screen and tells the presenter when the alert ends, which brings up the
 * next queued request. The alert on screen, the showing flag and the queue must change together,
 * and the presenter must be owned by a shared_ptr.
 */
#include "myUIString.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"

namespace {

// One handler serves the whole process, whichever presenter runs it. It is empty until set, so
// callers test it before calling.
std::function<void()>& forceCloseHandler() {
  static std::function<void()> h;
  return h;
}

// True only for a weak pointer that never had an owner. One whose object has been destroyed still
// refers to its old control block, so it orders differently from an empty one and gives false.
bool isEmpty(const std::weak_ptr<platform::ui::AlertViewDelegate>& w) {
  std::weak_ptr<platform::ui::AlertViewDelegate> none;
  return !w.owner_before(none) && !none.owner_before(w);
}

using Row = myUIString::EventRow;

// Each row holds the title key, message key, message prefix, fixed buttons, fixed tag and the
// never-shown flag, in that order. The map is built on first use and not changed afterwards, so
// pointers to its rows stay valid. Listing a code twice would keep the later row.
const std::map<int64_t, Row>& eventTable() {
  static const std::map<int64_t, Row> t = [] {
    std::map<int64_t, Row> m;
    auto add = [&](std::initializer_list<int64_t> codes, Row r) {
      for (auto c : codes) m[c] = r;
    };
    // These codes are known but have no text: tsiErrorAlert still returns an empty title and a
    // message made of the error part alone, whereas an unknown code gives no result.
    add({0x100, 0x109}, {nullptr, nullptr, nullptr, {}, 0, false});
    add({0x101}, {"TITLE_TSI_EVENT_LOGIN_EMPTY_IDPASS", "TSI_EVENT_LOGIN_EMPTY_IDPASS", nullptr, {}, 0, false});
    add({0x102},
        {"TITLE_TSI_EVENT_LOGIN_NETWORK_NOT_READY", "TSI_EVENT_LOGIN_NETWORK_NOT_READY", nullptr, {}, 0, false});
    add({0x106}, {"TITLE_TSI_EVENT_LOGIN_AUTH_FAIL", "TSI_EVENT_LOGIN_AUTH_FAIL", nullptr, {}, 0, false});
    add({0x107}, {"TITLE_TSI_EVENT_LOGIN_API_ERROR", "TSI_EVENT_LOGIN_API_ERROR", nullptr, {}, 0, false});
    add({0x10A}, {"TITLE_TSI_EVENT_LOGIN_FAIL", "TSI_EVENT_LOGIN_FAIL", nullptr, {}, 0, false});
    add({0x10B}, {"TITLE_TSI_EVENT_LOGIN_NEW_VERSION_APP", "TSI_EVENT_LOGIN_NEW_VERSION_APP", nullptr, {}, 0, false});
    add({0x201}, {nullptr, "TSI_EVENT_TUNNEL_UNEXPECTED_ERROR", nullptr, {}, 0, false});
    add({0x202, 0x205},
        {"TITLE_TSI_EVENT_TUNNEL_ADD_DEVICE_FAIL", "TSI_EVENT_TUNNEL_ADD_DEVICE_FAIL", nullptr, {}, 0, false});
    // Fixed buttons win over those of the tag: 15 and 17 are the list and reconnect buttons.
    add({0x203}, {"TITLE_TSI_EVENT_TUNNEL_TIMEOUT", "TSI_EVENT_TUNNEL_TIMEOUT", nullptr, {15, 17}, 0, false});
    add({0x204},
        {"TITLE_TSI_EVENT_TUNNEL_EXCEED_MAX_CONNS", "TSI_EVENT_TUNNEL_EXCEED_MAX_CONNS", nullptr, {}, 0, false});
    add({0x206}, {"TITLE_TSI_EVENT_TUNNEL_DEVICE_MISS_TSA", "TSI_EVENT_TUNNEL_DEVICE_MISS_TSA", nullptr, {}, 0, false});
    add({0x207}, {"TITLE_TSI_EVENT_TUNNEL_SIGNALING_CONN_ERROR",
                  "TSI_EVENT_TUNNEL_SIGNALING_CONN_ERROR",
                  nullptr,
                  {},
                  0,
                  false});
    add({0x208},
        {"TITLE_TSI_EVENT_TUNNEL_RELAY_CONN_ERROR", "TSI_EVENT_TUNNEL_RELAY_CONN_ERROR", nullptr, {}, 0, false});
    add({0x209},
        {"TITLE_TSI_EVENT_TUNNEL_RELAY_EXPIRED", "TSI_EVENT_TUNNEL_RELAY_EXPIRED", nullptr, {15, 17}, 0, false});
    add({0x302},
        {"TITLE_TSI_EVENT_NVR_VERSION_NOT_SUPPORT", "TSI_EVENT_NVR_VERSION_NOT_SUPPORT", nullptr, {}, 0, false});
    add({0x303},
        {"TITLE_TSI_EVENT_NVR_GET_DEVICE_STATUS_FAIL", "TSI_EVENT_NVR_GET_DEVICE_STATUS_FAIL", nullptr, {}, 0, false});
    add({0x304}, {"TITLE_TSI_EVENT_NVR_TIMEOUT", "TSI_EVENT_NVR_TIMEOUT", nullptr, {}, 0, false});
    add({0x305}, {"TITLE_TSI_EVENT_NVR_LOGIN_FAIL", "TSI_EVENT_NVR_LOGIN_FAIL", nullptr, {}, 0, false});
    add({0x306}, {"TITLE_TSI_EVENT_NVR_PLAY_FAIL", "TSI_EVENT_NVR_PLAY_FAIL", nullptr, {}, 0, false});
    add({0x307}, {"TITLE_TSI_EVENT_NVR_STOP_FAIL", "TSI_EVENT_NVR_STOP_FAIL", nullptr, {}, 0, false});
    add({0x308},
        {"TITLE_TSI_EVENT_NVR_CONTROL_SESSION_ERROR", "TSI_EVENT_NVR_CONTROL_SESSION_ERROR", nullptr, {}, 0, false});
    // The fixed tag replaces the caller's. As 2343 has no row in the tag table, this alert gets
    // the single OK button.
    add({0x309},
        {"TITLE_TSI_EVENT_NVR_STREAM_SESSION_ERROR", "TSI_EVENT_NVR_STREAM_SESSION_ERROR", nullptr, {}, 2343, false});
    add({0x30A}, {"TITLE_TSI_EVENT_NVR_UNEXPECTED_ERROR", "TSI_EVENT_NVR_UNEXPECTED_ERROR", nullptr, {}, 0, false});
    add({0x30B, 0x408, 0x51B}, {"TITLE_FW_UPGRADE_SUCCESS", "FW_UPGRADE_SUCCESS", nullptr, {}, 0, false});
    add({0x30C, 0x409, 0x51C}, {nullptr, "INDICATOR_UPGRADING", nullptr, {}, 0, false});
    add({0x30D, 0x40A, 0x51D}, {"TITLE_FW_UPGRADE_FAIL", "FW_UPGRADE_FAIL", nullptr, {}, 0, false});
    add({0x403}, {"could_not_connect_title", "could_not_connect_device_content", nullptr, {}, 2322, false});
    add({0x404}, {"TITLE_TSI_EVENT_ROUTER_ERROR", "TSI_EVENT_ROUTER_ERROR", nullptr, {}, 0, false});
    add({0x406}, {"TITLE_TSI_EVENT_ROUTER_ERROR_PARAMETER", "TSI_EVENT_ROUTER_ERROR_PARAMETER", nullptr, {}, 0, false});
    add({0x407},
        {"TITLE_TSI_EVENT_ROUTER_TEST_EMAIL_FINISH", "TSI_EVENT_ROUTER_TEST_EMAIL_FINISH", nullptr, {}, 0, false});
    add({0x504}, {"TITLE_TSI_EVENT_CAM_VIDEO_TIMEOUT", "TSI_EVENT_CAM_VIDEO_TIMEOUT", nullptr, {}, 0, false});
    add({0x505}, {"TITLE_TSI_EVENT_CAM_VIDEO_ERROR", "TSI_EVENT_CAM_VIDEO_ERROR", nullptr, {}, 0, false});
    add({0x50E}, {"TITLE_TSI_EVENT_CAM_CONFIG_TIMEOUT", "TSI_EVENT_CAM_CONFIG_TIMEOUT", nullptr, {}, 0, false});
    add({0x50F}, {nullptr, "TSI_EVENT_CAM_CONFIG_ERROR", nullptr, {}, 0, false});
    add({0x510}, {"TITLE_TSI_EVENT_CAM_ERROR_PARAMETER", "TSI_EVENT_CAM_ERROR_PARAMETER", nullptr, {}, 0, false});
    // The last field keeps this alert off the screen even when the caller asks for one; the
    // strings are still returned.
    add({0x515}, {"TITLE_TSI_EVENT_CAM_TWOWAY_RECORDING", "TSI_EVENT_CAM_TWOWAY_RECORDING", nullptr, {}, 0, true});
    add({0x516}, {"TITLE_TSI_EVENT_CAM_TWOWAY_NOT_SUPPORT", "TSI_EVENT_CAM_TWOWAY_NOT_SUPPORT", nullptr, {}, 0, false});
    add({0x517}, {"TITLE_TSI_EVENT_CAM_TWOWAY_NOT_READY", "TSI_EVENT_CAM_TWOWAY_NOT_READY", nullptr, {}, 0, false});
    add({0x518}, {"TITLE_TSI_EVENT_CAM_TWOWAY_CONN_FAIL", "TSI_EVENT_CAM_TWOWAY_CONN_FAIL", nullptr, {}, 0, false});
    add({0x519}, {"TITLE_TSI_EVENT_CAM_TWOWAY_ERROR", "TSI_EVENT_CAM_TWOWAY_ERROR", nullptr, {}, 0, false});
    add({0x51A}, {nullptr, "PLAYBACK_TABLE_EMPTY_TITLE", nullptr, {13}, 0, false});
    // This code and the next share one message, so the prefix is what tells them apart.
    add({0x529}, {nullptr, "ALERT_PUSH_NOTIFICATION_FAILED_TO_SAVE_SETTINGS", "[C] ", {}, 0, false});
    add({0x52A}, {nullptr, "ALERT_PUSH_NOTIFICATION_FAILED_TO_SAVE_SETTINGS", "[A] ", {}, 0, false});
    return m;
  }();
  return t;
}

// Maps an alert tag to its cancel button code and its other button code, where 0 as the second
// means there is no other button. Tag 2306 gives 2 and 8, cancel and retry.
const std::map<int64_t, std::pair<int64_t, int64_t>>& tagTable() {
  static const std::map<int64_t, std::pair<int64_t, int64_t>> t = [] {
    std::map<int64_t, std::pair<int64_t, int64_t>> m;
    auto add = [&](std::initializer_list<int64_t> tags, int64_t cancel, int64_t other) {
      for (auto tag : tags) m[tag] = {cancel, other};
    };
    add({2306}, 2, 8);
    add({2307}, 2, 9);
    add({2308, 2309, 2310, 2326, 2334, 2338, 2381, 2385, 2388}, 2, 1);
    add({2311}, 10, 4);
    add({2314}, 11, 1);
    add({2315, 2332, 2335, 2359, 2360, 2361, 2362, 2363, 2364, 2378}, 11, 12);
    add({2319, 2320}, 1, 23);
    add({2322, 2365}, 15, 17);
    add({2323}, 15, 0);
    add({2325}, 3, 4);
    add({2329}, 29, 28);
    add({2330}, 1, 21);
    add({2333}, 2, 14);
    add({2339}, 2, 34);
    add({2340}, 41, 38);
    add({2341}, 47, 0);
    add({2342}, 41, 42);
    add({2345}, 1, 8);
    // Both ends are included, so the eleven tags 2348 to 2358 all offer close and retry.
    for (int64_t tag = 2348; tag <= 2358; ++tag) add({tag}, 13, 8);
    add({2369}, 13, 43);
    add({2373}, 44, 8);
    add({2375}, 2, 45);
    add({2377}, 46, 0);
    add({2380}, 3, 48);
    add({2382}, 1, 49);
    add({2383, 2384}, 2, 50);
    return m;
  }();
  return t;
}

// The position in this array is the button code used by both tables, so an entry inserted anywhere
// but at the end would shift the buttons of existing alerts. Codes 0 and 24 have no key.
const char* const kButtonKeys[51] = {
    nullptr,
    "UI_BTN_OK",
    "UI_BTN_CANCEL",
    "UI_BTN_SKIP",
    "UI_BTN_UPGRADE",
    "UI_BTN_NAVIBACK",
    "UI_BTN_DONE",
    "UI_BTN_APPLY",
    "UI_BTN_RETRY",
    "UI_BTN_REMOVE",
    "UI_BTN_NOT_UPGRADE",
    "UI_BTN_NO",
    "UI_BTN_YES",
    "UI_BTN_CLOSE",
    "UI_BTN_FORMAT",
    "UI_BTN_LIST",
    "UI_BTN_REBOOT",
    "UI_BTN_RECONNECT",
    "UI_BTN_REFRESH",
    "UI_BTN_RESET",
    "UI_BTN_TEST",
    "UI_BTN_VIEW",
    "UI_BTN_JOIN",
    "UI_BTN_RESEND_EMAIL",
    nullptr,
    "UI_BTN_NOT_REMEMBER",
    "UI_BTN_CHECK_CONNECTION",
    "UI_BTN_NEXT",
    "UI_BTN_LIVE_VIEW",
    "UI_BTN_DEVICE_LIST",
    "UI_BTN_AGREE",
    "UI_BTN_DECLINE",
    "UI_BTN_READY",
    "BUTTON_CLEAR_ALL",
    "BUTTON_RESUME",
    "ROUTERDEVICEVC_BUTTON_BLOCK",
    "ROUTERDEVICEVC_BUTTON_HISTORY",
    "ROUTERDEVICEVC_BUTTON_UNBLOCK",
    "UI_BTN_RATING",
    "UI_BTN_LATER",
    "UI_BTN_LOCAL_LIST",
    "UI_BTN_NOTHANKS",
    "UI_BTN_REMINDME",
    "UI_BTN_RESCAN",
    "BUTTON_MANUAL",
    "apply",
    "exit",
    "understand",
    "UI_BTN_DONT_SKIP",
    "RETYPE-EMAIL",
    "UI_BTN_DOWNLOAD",
};

}  // namespace

std::shared_ptr<myUIString> myUIString::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<myUIString> instance;
  // Made as a shared_ptr because show and showNextQueued take shared and weak pointers to the
  // presenter from itself.
  std::call_once(once, [] { instance = std::make_shared<myUIString>(); });
  return instance;
}

// Replaces the previous handler; an empty function turns the step off.
void myUIString::setForceCloseProgressHUDHandler(std::function<void()> handler) {
  forceCloseHandler() = std::move(handler);
}

const myUIString::EventRow* myUIString::eventRow(int64_t eventCode) {
  auto& t = eventTable();
  auto it = t.find(eventCode);
  return it == t.end() ? nullptr : &it->second;
}

std::vector<int64_t> myUIString::buttonCodesForTag(int64_t tag) {
  auto& t = tagTable();
  auto it = t.find(tag);
  // An unlisted tag still gets an OK button, so its alert can be answered. The order of the codes
  // matters: show makes the first one the cancel button.
  if (it == t.end()) return {1};
  if (it->second.second == 0) return {it->second.first};
  return {it->second.first, it->second.second};
}

const char* myUIString::buttonKey(int64_t code) {
  // The bounds match the array's 51 entries. A null result covers both a code out of range and
  // code 24, which has no key.
  if (code < 1 || code > 50) return nullptr;
  return kButtonKeys[code];
}

std::optional<std::string> myUIString::buttonString(int64_t code) const {
  const char* key = buttonKey(code);
  if (!key) return std::nullopt;
  return platform::localizedString(key);
}

// Codes without a key are left out, so the list can be shorter than the list of codes.
std::vector<std::string> myUIString::getAlertBtnTitle(int64_t tag) const {
  std::vector<std::string> out;
  for (int64_t code : buttonCodesForTag(tag))
    if (auto s = buttonString(code)) out.push_back(*s);
  return out;
}

// Returns the title and message for any known event, shown or not; an empty result means the code
// has no row. Whether an alert went up or is waiting is told only through presentation, which may
// be null.
std::optional<std::vector<std::string>> myUIString::tsiErrorAlert(
    int64_t eventCode, const platform::Value& errCode, std::weak_ptr<platform::ui::AlertViewDelegate> delegate,
    bool isAlert, int64_t tagID, Presentation* presentation) {
  // Set first, so that an unknown code and an alert that is not wanted both leave a definite
  // answer.
  if (presentation) *presentation = Presentation::NotShown;
  const EventRow* row = eventRow(eventCode);
  if (!row) return std::nullopt;
  std::string title = row->titleKey ? platform::localizedString(row->titleKey) : std::string();
  std::string text;
  if (row->messageKey) text = platform::localizedString(row->messageKey);
  // Despite its name, messageFormat is put in front of the text and nothing is substituted into
  // it.
  if (row->messageFormat) text = std::string(row->messageFormat) + text;
  std::string message = text + " (" + platform::localizedString("MSG_ERROR") + " " + platform::describe(errCode) + ")";
  if (isAlert && !row->neverShown) {
    Request r;
    r.title = title;
    r.message = message;
    int64_t tag = row->fixedTag ? row->fixedTag : tagID;
    // Buttons are looked up before 2305 is swapped for the event code. Event 0x106 with tagID 2305
    // gets the OK button, as 2305 has no row, and is then tagged 262, which is 0x106, so the
    // delegate can tell which event it answers.
    r.buttons = row->fixedButtons.empty() ? buttonCodesForTag(tag) : row->fixedButtons;
    r.tag = tag == 2305 ? eventCode : tag;
    r.delegate = std::move(delegate);
    Presentation p = present(std::move(r));
    if (presentation) *presentation = p;
  }
  return std::vector<std::string>{title, message};
}

// Covers the alert on screen and those still waiting. present does not merge duplicates, so a
// caller that wants only one alert per tag has to ask here first.
bool myUIString::hasAlertTagged(int64_t tag) const {
  if (isAlertShowing_ && errorAlert_ && errorAlert_->tag() == tag) return true;
  return std::any_of(queue_.begin(), queue_.end(), [tag](const Request& r) { return r.tag == tag; });
}

// Gives the tag tsiErrorAlert would put on its alert, so the two must follow the same rule. With a
// tagID of 2305, event 0x309 still gives 2343, because the fixed tag is chosen first.
int64_t myUIString::alertTagForEvent(int64_t eventCode, int64_t tagID) {
  const EventRow* row = eventRow(eventCode);
  const int64_t tag = row && row->fixedTag ? row->fixedTag : tagID;
  return tag == 2305 ? eventCode : tag;
}

myUIString::Presentation myUIString::errorAlert(const std::string& title, const std::string& message,
                                                std::weak_ptr<platform::ui::AlertViewDelegate> delegate,
                                                int64_t tagID) {
  Request r;
  r.title = title;
  r.message = message;
  r.buttons = buttonCodesForTag(tagID);
  // Tag 2377 only selects the buttons, here the single exit button; the alert itself carries 2305,
  // and that is the tag hasAlertTagged will find.
  r.tag = tagID == 2377 ? 2305 : tagID;
  r.delegate = std::move(delegate);
  return present(std::move(r));
}

// Stands between a presenter alert and the asking screen's delegate: every callback goes on to the
// screen, and the dismissal also tells the presenter that its alert has left the screen.
class myUIString::Watch : public platform::ui::AlertViewDelegate,
                          public platform::ui::AlertViewFirstOtherButtonDelegate {
 public:
  // Both links are weak: the presenter owns its watches, so a strong link back would form a cycle,
  // and the screen may go away while its alert is still up.
  Watch(std::weak_ptr<myUIString> presenter, std::weak_ptr<platform::ui::AlertViewDelegate> screen)
      : presenter_(std::move(presenter)), screen_(std::move(screen)) {}
  // Filled in by show once the alert exists, since the alert needs its delegate at construction.
  // When it expires, show can drop this watch.
  std::weak_ptr<platform::ui::AlertView> alert;

  void alertViewClickedButtonAtIndex(platform::ui::AlertView& a, int64_t index) override {
    if (auto s = screen_.lock()) s->alertViewClickedButtonAtIndex(a, index);
  }
  void alertViewCancel(platform::ui::AlertView& a) override {
    if (auto s = screen_.lock()) s->alertViewCancel(a);
    // The screen is told first. An alert it asks for in that callback is queued, because the
    // presenter still counts this one as showing.
    ended(a);
  }
  void willPresentAlertView(platform::ui::AlertView& a) override {
    if (auto s = screen_.lock()) s->willPresentAlertView(a);
  }
  void didPresentAlertView(platform::ui::AlertView& a) override {
    if (auto s = screen_.lock()) s->didPresentAlertView(a);
  }
  void alertViewWillDismissWithButtonIndex(platform::ui::AlertView& a, int64_t index) override {
    if (auto s = screen_.lock()) s->alertViewWillDismissWithButtonIndex(a, index);
    // Both dismissal callbacks report the end. The first one clears errorAlert_, so the second no
    // longer matches and changes nothing.
    ended(a);
  }
  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& a, int64_t index) override {
    if (auto s = screen_.lock()) s->alertViewDidDismissWithButtonIndex(a, index);
    ended(a);
  }
  bool alertViewShouldEnableFirstOtherButton(platform::ui::AlertView& a) override {
    auto s = std::dynamic_pointer_cast<platform::ui::AlertViewFirstOtherButtonDelegate>(screen_.lock());
    // The button stays enabled when the screen has gone or does not implement this extra
    // interface.
    return s ? s->alertViewShouldEnableFirstOtherButton(a) : true;
  }

 private:
  void ended(platform::ui::AlertView& a) {
    if (auto p = presenter_.lock()) p->alertEnded(a);
  }
  std::weak_ptr<myUIString> presenter_;
  std::weak_ptr<platform::ui::AlertViewDelegate> screen_;
};

myUIString::Presentation myUIString::present(Request r) {
  // A waiting request also forces queuing, which keeps the order of asking. If A has just ended
  // and B waits for the next turn, a new request C goes behind B instead of overtaking it.
  if (isAlertShowing_ || !queue_.empty()) {
    queue_.push_back(std::move(r));
    if (!isAlertShowing_) showNextQueued();
    return Presentation::Queued;
  }
  show(r);
  return Presentation::Shown;
}

// Puts the request on screen at once, replacing the record of the current alert. Callers must make
// sure that no other alert is showing.
void myUIString::show(const Request& r) {
  errorAlert_.reset();
  std::weak_ptr<platform::ui::AlertViewDelegate> d = r.delegate;
  std::shared_ptr<Watch> watch;
  if (isEmpty(d) || d.expired()) {
    // Without a delegate (or when it has gone) the presenter answers the alert itself.
    d = std::weak_ptr<platform::ui::AlertViewDelegate>(shared_from_this());
  } else {
    watch = std::make_shared<Watch>(weak_from_this(), d);
    d = std::weak_ptr<platform::ui::AlertViewDelegate>(watch);
  }
  // Watches are dropped here, when the next alert is built, and not inside their own callbacks,
  // where they would be destroyed while still running.
  std::erase_if(watches_, [](const std::shared_ptr<Watch>& w) { return w->alert.expired(); });
  std::optional<std::string> cancel;
  std::vector<std::string> others;
  // The first code becomes the cancel button and the second the other button; further codes are
  // ignored.
  if (!r.buttons.empty()) cancel = buttonString(r.buttons[0]);
  if (r.buttons.size() > 1)
    if (auto o = buttonString(r.buttons[1])) others.push_back(*o);
  auto alert = std::make_shared<platform::ui::AlertView>(r.title, r.message, d, cancel, others);
  alert->setTag(r.tag);
  if (watch) {
    watch->alert = alert;
    // The alert is given only a weak delegate, so this list is what keeps the watch alive after
    // show returns.
    watches_.push_back(std::move(watch));
  }
  // Recorded before the alert is shown, so that a callback arriving during show() already matches
  // the current alert.
  errorAlert_ = alert;
  isAlertShowing_ = true;
  alert->show();
}

void myUIString::showNextQueued() {
  // At most one turn is pending, however often this is called before it runs.
  if (nextPosted_) return;
  nextPosted_ = true;
  std::weak_ptr<myUIString> weak = weak_from_this();
  // The next alert comes on the next turn, once the answered one has left the screen and its
  // click handler (which may ask for a follow-up alert of its own) has returned.
  platform::RunLoop::main().post([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the checks, so that an early return does not block later calls from posting
    // again.
    self->nextPosted_ = false;
    if (self->isAlertShowing_ || self->queue_.empty()) return;
    Request r = std::move(self->queue_.front());
    // Taken off the queue before it is shown, so that a request made meanwhile sees only those
    // still waiting.
    self->queue_.pop_front();
    self->show(r);
  });
}

// Ends the current turn at the request of a screen or of the presenter's own callbacks. The old
// alert loses its delegate, so its later callbacks reach neither the screen nor the presenter, and
// the next queued request is scheduled.
void myUIString::reSetAlert() {
  isAlertShowing_ = false;
  if (errorAlert_) errorAlert_->setDelegate({});
  errorAlert_.reset();
  if (!queue_.empty()) showNextQueued();
}

void myUIString::alertEnded(const platform::ui::AlertView& alert) {
  // Only the alert on screen ends the turn: a screen that already called reSetAlert (and maybe
  // asked for the next alert) is not undone by its old alert's late dismissal.
  if (errorAlert_.get() != &alert) return;
  isAlertShowing_ = false;
  errorAlert_.reset();
  if (!queue_.empty()) showNextQueued();
}

// Reached when the presenter is itself the delegate, for an alert with no live screen behind it.
// The handler runs before the reset, so an alert it asks for is queued while this one still counts
// as showing.
void myUIString::alertViewClickedButtonAtIndex(platform::ui::AlertView&, int64_t) {
  if (auto& h = forceCloseHandler()) h();
  reSetAlert();
}

// Does the same for an alert that leaves the screen while the presenter is still its delegate;
// after a click, reSetAlert has already cleared that link.
void myUIString::alertViewDidDismissWithButtonIndex(platform::ui::AlertView&, int64_t) {
  if (auto& h = forceCloseHandler()) h();
  reSetAlert();
}
