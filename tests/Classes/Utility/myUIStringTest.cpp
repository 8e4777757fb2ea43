/*
 * Exercises the shared alert presenter from request to answer: an event code or a caller's tag
 * goes in, and the title, message, buttons and tag are read back through the UI driver. An alert
 * that is up holds the presenter, and requests made meanwhile wait in a queue. Once the alert is
 * answered, the next one appears on a later turn of the run loop, so tests run the loop until idle
 * before looking for it. The presenter, application, run loop and string table are shared by the
 * whole process, so the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/testing/Driver.h"

using namespace platform::ui;
using Driver = platform::ui::testing::Driver;
using Strings = std::vector<std::string>;

namespace {

// A screen that answers the presenter's alerts as the calling contract asks: reSetAlert first.
struct Screen : AlertViewDelegate {
  std::vector<std::pair<int64_t, int64_t>> clicks;  // tag, index
  // Runs after the presenter has been freed and the click recorded, so a test can make a new
  // request from inside the click handler.
  std::function<void()> followUp;
  void alertViewClickedButtonAtIndex(AlertView& a, int64_t index) override {
    myUIString::sharedInstance()->reSetAlert();
    clicks.emplace_back(a.tag(), index);
    if (followUp) followUp();
  }
};

class MyUIStringTest : public ::testing::Test {
 protected:
  // The presenter outlives each test, so an alert or queue left by an earlier one would turn the
  // first request here from Shown into Queued.
  void SetUp() override {
    platform::RunLoop::main().useVirtualClock(true);
    platform::setLocalizedStrings("{}");  // keys show as keys
    Application::shared().reset();
    presenter = myUIString::sharedInstance();
    // The queue is emptied before the presenter is freed, so that freeing it finds no waiting
    // alert to bring up.
    presenter->discardQueuedAlerts();
    presenter->reSetAlert();
    driver = std::make_unique<Driver>();
  }
  void TearDown() override {
    presenter->discardQueuedAlerts();
    presenter->reSetAlert();
    // A handler may capture locals of the test that set it, as the close counter below does, so it
    // must be gone before another test runs.
    myUIString::setForceCloseProgressHUDHandler({});
    Application::shared().reset();
    // Work posted during the test is run off here, so it cannot fire in the middle of the next
    // one.
    platform::RunLoop::main().runUntilIdle();
    platform::reloadLocalizedStrings();
  }
  // Closes the current alert without a click. The presenter lets go first, so the dismissal
  // concerns an alert it no longer holds and does not count as an answer; the loop then finishes
  // what the dismissal posted.
  void closeAlert() {
    presenter->reSetAlert();
    Application::shared().dismissAllAlerts();
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<myUIString> presenter;
  std::unique_ptr<Driver> driver;
};

// Table 1 as data: each event code gives its title and message keys, and with the caller's tag
// 2306 (Cancel / Retry) its buttons and alert tag, overrides included.
struct EventCase {
  int64_t code;
  std::string title, text;
  // Order matters: the position of a title is the index the delegate receives, starting at 0.
  Strings buttons;
  int64_t tag;  // 0: no alert
};

// The pair that tag 2306 gives by itself. Rows using it prove that the event code leaves the
// caller's buttons alone.
const Strings kByTag{"UI_BTN_CANCEL", "UI_BTN_RETRY"};

// Builds the expected results in three parts: rows with special texts or overrides, rows that
// follow the key pattern, and the upgrading rows. An override can change the buttons alone, as
// 0x203 does while the tag stays 2306, or the tag too, as 0x403 does with List / Reconnect under
// 2322.
std::vector<EventCase> eventCases() {
  std::vector<EventCase> c = {
      {0x100, "", "", kByTag, 2306},
      {0x109, "", "", kByTag, 2306},
      {0x201, "", "TSI_EVENT_TUNNEL_UNEXPECTED_ERROR", kByTag, 2306},
      {0x203, "TITLE_TSI_EVENT_TUNNEL_TIMEOUT", "TSI_EVENT_TUNNEL_TIMEOUT", {"UI_BTN_LIST", "UI_BTN_RECONNECT"}, 2306},
      {0x209,
       "TITLE_TSI_EVENT_TUNNEL_RELAY_EXPIRED",
       "TSI_EVENT_TUNNEL_RELAY_EXPIRED",
       {"UI_BTN_LIST", "UI_BTN_RECONNECT"},
       2306},
      {0x309, "TITLE_TSI_EVENT_NVR_STREAM_SESSION_ERROR", "TSI_EVENT_NVR_STREAM_SESSION_ERROR", {"UI_BTN_OK"}, 2343},
      {0x403, "could_not_connect_title", "could_not_connect_device_content", {"UI_BTN_LIST", "UI_BTN_RECONNECT"}, 2322},
      {0x50F, "", "TSI_EVENT_CAM_CONFIG_ERROR", kByTag, 2306},
      {0x515, "TITLE_TSI_EVENT_CAM_TWOWAY_RECORDING", "TSI_EVENT_CAM_TWOWAY_RECORDING", {}, 0},
      {0x51A, "", "PLAYBACK_TABLE_EMPTY_TITLE", {"UI_BTN_CLOSE"}, 2306},
      {0x529, "", "[C] ALERT_PUSH_NOTIFICATION_FAILED_TO_SAVE_SETTINGS", kByTag, 2306},
      {0x52A, "", "[A] ALERT_PUSH_NOTIFICATION_FAILED_TO_SAVE_SETTINGS", kByTag, 2306},
  };
  // Rows whose keys follow the "TITLE_" + message pattern, shown with the caller's buttons and tag.
  std::vector<std::pair<std::vector<int64_t>, std::string>> plain = {
      {{0x101}, "TSI_EVENT_LOGIN_EMPTY_IDPASS"},
      {{0x102}, "TSI_EVENT_LOGIN_NETWORK_NOT_READY"},
      {{0x106}, "TSI_EVENT_LOGIN_AUTH_FAIL"},
      {{0x107}, "TSI_EVENT_LOGIN_API_ERROR"},
      {{0x10A}, "TSI_EVENT_LOGIN_FAIL"},
      {{0x10B}, "TSI_EVENT_LOGIN_NEW_VERSION_APP"},
      {{0x202, 0x205}, "TSI_EVENT_TUNNEL_ADD_DEVICE_FAIL"},
      {{0x204}, "TSI_EVENT_TUNNEL_EXCEED_MAX_CONNS"},
      {{0x206}, "TSI_EVENT_TUNNEL_DEVICE_MISS_TSA"},
      {{0x207}, "TSI_EVENT_TUNNEL_SIGNALING_CONN_ERROR"},
      {{0x208}, "TSI_EVENT_TUNNEL_RELAY_CONN_ERROR"},
      {{0x302}, "TSI_EVENT_NVR_VERSION_NOT_SUPPORT"},
      {{0x303}, "TSI_EVENT_NVR_GET_DEVICE_STATUS_FAIL"},
      {{0x304}, "TSI_EVENT_NVR_TIMEOUT"},
      {{0x305}, "TSI_EVENT_NVR_LOGIN_FAIL"},
      {{0x306}, "TSI_EVENT_NVR_PLAY_FAIL"},
      {{0x307}, "TSI_EVENT_NVR_STOP_FAIL"},
      {{0x308}, "TSI_EVENT_NVR_CONTROL_SESSION_ERROR"},
      {{0x30A}, "TSI_EVENT_NVR_UNEXPECTED_ERROR"},
      {{0x30B, 0x408, 0x51B}, "FW_UPGRADE_SUCCESS"},
      {{0x30D, 0x40A, 0x51D}, "FW_UPGRADE_FAIL"},
      {{0x404}, "TSI_EVENT_ROUTER_ERROR"},
      {{0x406}, "TSI_EVENT_ROUTER_ERROR_PARAMETER"},
      {{0x407}, "TSI_EVENT_ROUTER_TEST_EMAIL_FINISH"},
      {{0x504}, "TSI_EVENT_CAM_VIDEO_TIMEOUT"},
      {{0x505}, "TSI_EVENT_CAM_VIDEO_ERROR"},
      {{0x50E}, "TSI_EVENT_CAM_CONFIG_TIMEOUT"},
      {{0x510}, "TSI_EVENT_CAM_ERROR_PARAMETER"},
      {{0x516}, "TSI_EVENT_CAM_TWOWAY_NOT_SUPPORT"},
      {{0x517}, "TSI_EVENT_CAM_TWOWAY_NOT_READY"},
      {{0x518}, "TSI_EVENT_CAM_TWOWAY_CONN_FAIL"},
      {{0x519}, "TSI_EVENT_CAM_TWOWAY_ERROR"},
  };
  // Codes that share a message are expanded into one case each: {0x202, 0x205} becomes two cases,
  // both titled TITLE_TSI_EVENT_TUNNEL_ADD_DEVICE_FAIL.
  for (auto& [codes, key] : plain)
    for (auto code : codes) c.push_back({code, "TITLE_" + key, key, kByTag, 2306});
  // These three codes share a message but have no title, so the pattern above does not fit them.
  for (int64_t code : {0x30C, 0x409, 0x51C}) c.push_back({code, "", "INDICATOR_UPGRADING", kByTag, 2306});
  return c;
}

}  // namespace

TEST_F(MyUIStringTest, EveryEventCodeGivesItsTextsButtonsAndTag) {
  for (const auto& c : eventCases()) {
    // Adds the code in hex to any failure in this pass, since the assertions alone do not tell
    // which row was being checked.
    SCOPED_TRACE(::testing::Message() << "event 0x" << std::hex << c.code);
    myUIString::Presentation p{};
    auto r = presenter->tsiErrorAlert(c.code, platform::Value("7"), {}, true, 2306, &p);
    // Stops the test here, because the lines below dereference the result.
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[0], c.title);
    // The string table is empty, so the word for the error shows as its key, MSG_ERROR, followed
    // by the error value 7 passed above.
    EXPECT_EQ((*r)[1], c.text + " (MSG_ERROR 7)");
    // Tag 0 marks a row whose texts are returned without an alert, even though the call asked for
    // one. Nothing has to be closed before the next row.
    if (c.tag == 0) {
      EXPECT_EQ(p, myUIString::Presentation::NotShown);
      EXPECT_FALSE(driver->hasAlert());
      EXPECT_FALSE(presenter->isAlertShowing());
      continue;
    }
    EXPECT_EQ(p, myUIString::Presentation::Shown);
    ASSERT_TRUE(driver->hasAlert());
    EXPECT_EQ(driver->alertTitle(), c.title);
    EXPECT_EQ(driver->alertMessage(), (*r)[1]);
    EXPECT_EQ(driver->alertButtons(), c.buttons);
    EXPECT_EQ(driver->alertTag(), c.tag);
    // Without this the alert would still hold the presenter, and the next row would come back
    // Queued instead of Shown.
    closeAlert();
  }
}

// The codes include gaps between known ones, such as 0x103 to 0x105, numbers past the end of a
// group, such as 0x51E, and 0 and -1. The result must be empty and the presenter left free,
// although the call asks for an alert.
TEST_F(MyUIStringTest, CodesOutsideTheTableGiveNothing) {
  for (int64_t code : {0x103, 0x104, 0x105, 0x108, 0x10C, 0x20A, 0x301, 0x400, 0x401, 0x402, 0x405,
                       0x506, 0x50D, 0x511, 0x514, 0x51E, 0x528, 0x600, 0x6FF, 0,     -1}) {
    EXPECT_FALSE(presenter->tsiErrorAlert(code, platform::Value("1"), {}, true, 2305)) << code;
  }
  EXPECT_FALSE(driver->hasAlert());
  EXPECT_FALSE(presenter->isAlertShowing());
}

TEST_F(MyUIStringTest, Tag2305TakesTheEventCodeAndTheTextsFollowTheTable) {
  // Real wording replaces the keys here, so the test can tell a translated text from a key that
  // was merely passed through.
  platform::setLocalizedStrings(R"({"MSG_ERROR":"Error","TITLE_TSI_EVENT_LOGIN_AUTH_FAIL":"Sign-in Failed",
      "TSI_EVENT_LOGIN_AUTH_FAIL":"Wrong name or password.","UI_BTN_OK":"OK"})");
  // Tag 2305 stands for the event code itself: the alert is tagged 0x106, which is 1 * 256 + 6 =
  // 262. The error value 12 goes into the brackets after the message.
  auto r = presenter->tsiErrorAlert(0x106, platform::Value("12"), {}, true, 2305);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, (Strings{"Sign-in Failed", "Wrong name or password. (Error 12)"}));
  EXPECT_EQ(driver->alertButtons(), Strings{"OK"});
  EXPECT_EQ(driver->alertTag(), 262);
  EXPECT_EQ(presenter->errorAlert()->tag(), 262);
  closeAlert();
  // An absent error code prints as the platform prints a missing object; an empty text leaves the
  // message starting with a blank.
  r = presenter->tsiErrorAlert(0x100, platform::Value(), {}, false, 2305);
  EXPECT_EQ((*r)[1], " (Error (null))");
  // The fourth argument was false, so the texts came back and no alert was put up.
  EXPECT_FALSE(driver->hasAlert());
}

// Buttons are looked up by tag alone, without showing anything. Each list is in index order, so
// swapping two titles would make a screen take one answer for the other. The last row also holds
// numbers outside the run of known tags, such as 2300, 2400, -1 and 0, which fall back to a single
// OK.
TEST_F(MyUIStringTest, EveryTagGivesItsButtons) {
  struct TagCase {
    std::vector<int64_t> tags;
    Strings buttons;
  };
  std::vector<TagCase> cases = {
      {{2306}, {"UI_BTN_CANCEL", "UI_BTN_RETRY"}},
      {{2307}, {"UI_BTN_CANCEL", "UI_BTN_REMOVE"}},
      {{2308, 2309, 2310, 2326, 2334, 2338, 2381, 2385, 2388}, {"UI_BTN_CANCEL", "UI_BTN_OK"}},
      {{2311}, {"UI_BTN_NOT_UPGRADE", "UI_BTN_UPGRADE"}},
      {{2314}, {"UI_BTN_NO", "UI_BTN_OK"}},
      {{2315, 2332, 2335, 2359, 2360, 2361, 2362, 2363, 2364, 2378}, {"UI_BTN_NO", "UI_BTN_YES"}},
      {{2319, 2320}, {"UI_BTN_OK", "UI_BTN_RESEND_EMAIL"}},
      {{2322, 2365}, {"UI_BTN_LIST", "UI_BTN_RECONNECT"}},
      {{2323}, {"UI_BTN_LIST"}},
      {{2325}, {"UI_BTN_SKIP", "UI_BTN_UPGRADE"}},
      {{2329}, {"UI_BTN_DEVICE_LIST", "UI_BTN_LIVE_VIEW"}},
      {{2330}, {"UI_BTN_OK", "UI_BTN_VIEW"}},
      {{2333}, {"UI_BTN_CANCEL", "UI_BTN_FORMAT"}},
      {{2339}, {"UI_BTN_CANCEL", "BUTTON_RESUME"}},
      {{2340}, {"UI_BTN_NOTHANKS", "UI_BTN_RATING"}},
      {{2341}, {"understand"}},
      {{2342}, {"UI_BTN_NOTHANKS", "UI_BTN_REMINDME"}},
      {{2345}, {"UI_BTN_OK", "UI_BTN_RETRY"}},
      {{2348, 2349, 2350, 2351, 2352, 2353, 2354, 2355, 2356, 2357, 2358}, {"UI_BTN_CLOSE", "UI_BTN_RETRY"}},
      {{2369}, {"UI_BTN_CLOSE", "UI_BTN_RESCAN"}},
      {{2373}, {"BUTTON_MANUAL", "UI_BTN_RETRY"}},
      {{2375}, {"UI_BTN_CANCEL", "apply"}},
      {{2377}, {"exit"}},
      {{2380}, {"UI_BTN_SKIP", "UI_BTN_DONT_SKIP"}},
      {{2382}, {"UI_BTN_OK", "RETYPE-EMAIL"}},
      {{2383, 2384}, {"UI_BTN_CANCEL", "UI_BTN_DOWNLOAD"}},
      {{2305, 2312, 2313, 2321, 2324, 2331, 2337, 2343, 2346, 2347, 2366, 2370, 2379, 2387, 2300, 2400, -1, 0},
       {"UI_BTN_OK"}},
  };
  for (auto& c : cases)
    for (auto tag : c.tags) EXPECT_EQ(presenter->getAlertBtnTitle(tag), c.buttons) << "tag " << tag;
}

// The array is indexed by code - 1, so each key must keep its place: the first is code 1 and the
// last is code 50. The null entry sits at index 23 and says that code 24 has no title.
TEST_F(MyUIStringTest, EveryButtonCodeGivesItsKey) {
  const char* keys[] = {"UI_BTN_OK",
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
                        "UI_BTN_DOWNLOAD"};
  // The upper bound equals the number of entries in the array. Adding a button code means
  // extending both.
  for (int64_t code = 1; code <= 50; ++code) {
    auto got = presenter->buttonString(code);
    const char* want = keys[code - 1];
    if (!want)
      EXPECT_FALSE(got) << code;
    else
      EXPECT_EQ(got, std::optional<std::string>(want)) << code;
  }
  for (int64_t code : {0, -5, 51, 1000}) EXPECT_FALSE(presenter->buttonString(code)) << code;
  // The table is replaced after the presenter was already asked for this button, so the title must
  // be looked up on each call and not remembered.
  platform::setLocalizedStrings(R"({"RETYPE-EMAIL":"Retype E-mail"})");
  EXPECT_EQ(presenter->buttonString(49), "Retype E-mail");
}

// The caller's tag picks the Exit button, but the alert itself carries 2305. A delegate therefore
// sees 2305 in its callback, not 2377.
TEST_F(MyUIStringTest, ErrorAlertWithTag2377ShowsExitUnderTag2305) {
  EXPECT_EQ(presenter->errorAlert("T", "M", {}, 2377), myUIString::Presentation::Shown);
  EXPECT_EQ(driver->alertTitle(), "T");
  EXPECT_EQ(driver->alertMessage(), "M");
  EXPECT_EQ(driver->alertButtons(), Strings{"exit"});
  EXPECT_EQ(driver->alertTag(), 2305);
}

// Tag 2378 gives No at index 0 and Yes at index 1, so answering Yes must report {2378, 1} and
// answering No {2378, 0}.
TEST_F(MyUIStringTest, TheScreenAsDelegateGetsTagAndIndex) {
  auto screen = std::make_shared<Screen>();
  presenter->errorAlert("Remove?", "", screen, 2378);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_YES"));
  EXPECT_EQ(screen->clicks, (std::vector<std::pair<int64_t, int64_t>>{{2378, 1}}));
  EXPECT_FALSE(presenter->isAlertShowing());
  // Shown at once, because the screen freed the presenter while handling the first click.
  presenter->errorAlert("Remove?", "", screen, 2378);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_NO"));
  EXPECT_EQ(screen->clicks.back(), (std::pair<int64_t, int64_t>{2378, 0}));
}

// With no delegate given, the presenter answers the click itself: it calls the force-close handler
// once and lets the alert go.
TEST_F(MyUIStringTest, WithoutADelegateAClickClosesEveryProgressDisplayAndFreesThePresenter) {
  int closes = 0;
  myUIString::setForceCloseProgressHUDHandler([&] { ++closes; });
  presenter->errorAlert("T", "M", {}, 2308);
  ASSERT_TRUE(presenter->isAlertShowing());
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(presenter->isAlertShowing());
  // Called without arguments, errorAlert returns the alert being held, which is now none.
  EXPECT_FALSE(presenter->errorAlert());
  platform::RunLoop::main().advanceSeconds(1);
  EXPECT_EQ(closes, 1);  // the dismissal of an alert already let go reports nothing more
}

// The fault: a request made while an alert is up used to vanish. It now waits its turn.
TEST_F(MyUIStringTest, RequestsWhileAnAlertIsUpAreQueuedAndShownInTurn) {
  auto screen = std::make_shared<Screen>();
  // Tag 2308 has Cancel and OK, so the answer below, Cancel, is index 0.
  EXPECT_EQ(presenter->errorAlert("first", "", screen, 2308), myUIString::Presentation::Shown);
  EXPECT_EQ(presenter->errorAlert("second", "", screen, 2313), myUIString::Presentation::Queued);
  myUIString::Presentation p{};
  // An event request joins the same queue as a plain one. Its tag 2305 is turned into the event
  // code, which shows once its turn comes.
  auto texts = presenter->tsiErrorAlert(0x106, platform::Value("3"), screen, true, 2305, &p);
  EXPECT_EQ(p, myUIString::Presentation::Queued);
  ASSERT_TRUE(texts);  // the caller still gets its texts
  EXPECT_EQ((*texts)[0], "TITLE_TSI_EVENT_LOGIN_AUTH_FAIL");
  // The two waiting requests are counted; the alert on screen is not.
  EXPECT_EQ(presenter->queuedAlertCount(), 2u);
  EXPECT_EQ(driver->alertTitle(), "first");
  // Only one alert of the presenter is ever on screen.
  EXPECT_EQ(Application::shared().visibleAlerts().size(), 1u);

  ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));
  EXPECT_FALSE(driver->hasAlert());  // the next one comes on the next turn
  // One turn of the loop brings up the next request, in the order the requests were made.
  driver->runUntilIdle();
  EXPECT_EQ(driver->alertTitle(), "second");
  EXPECT_EQ(driver->alertTag(), 2313);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  driver->runUntilIdle();
  EXPECT_EQ(driver->alertTitle(), "TITLE_TSI_EVENT_LOGIN_AUTH_FAIL");
  EXPECT_EQ(driver->alertTag(), 0x106);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  driver->runUntilIdle();
  EXPECT_FALSE(driver->hasAlert());
  // One entry per alert, in order of showing. Each answer was the first button, hence index 0, and
  // the last tag is the event code and not 2305.
  EXPECT_EQ(screen->clicks, (std::vector<std::pair<int64_t, int64_t>>{{2308, 0}, {2313, 0}, {0x106, 0}}));
}

// When the handler makes its request, the presenter is already free, yet the answer must be Queued
// because "second" is still waiting. Showing the follow-up at once would let it jump the queue.
TEST_F(MyUIStringTest, AFollowUpAskedInAClickHandlerWaitsBehindEarlierRequests) {
  auto screen = std::make_shared<Screen>();
  presenter->errorAlert("first", "", screen, 2308);
  presenter->errorAlert("second", "", screen, 2313);
  screen->followUp = [&] {
    screen->followUp = nullptr;
    EXPECT_EQ(presenter->errorAlert("follow-up", "", screen, 2379), myUIString::Presentation::Queued);
  };
  driver->answerAlert("UI_BTN_OK");
  driver->runUntilIdle();
  EXPECT_EQ(driver->alertTitle(), "second");
  driver->answerAlert("UI_BTN_OK");
  driver->runUntilIdle();
  EXPECT_EQ(driver->alertTitle(), "follow-up");
}

// Both calls below return texts without wanting an alert, so they must neither wait nor add to the
// queue while "up" holds the presenter.
TEST_F(MyUIStringTest, TextsOnlyRequestsAreAnsweredEvenWhileAnAlertIsUp) {
  presenter->errorAlert("up", "", {}, 2308);
  myUIString::Presentation p{};
  // Code 0x515 has no alert of its own, so the result is NotShown although the call asks for one.
  auto r = presenter->tsiErrorAlert(0x515, platform::Value("1"), {}, true, 2305, &p);
  ASSERT_TRUE(r);
  EXPECT_EQ(p, myUIString::Presentation::NotShown);
  // Code 0x106 does have an alert, but this time the caller declines it with false.
  r = presenter->tsiErrorAlert(0x106, platform::Value("1"), {}, false, 2305, &p);
  ASSERT_TRUE(r);
  EXPECT_EQ(p, myUIString::Presentation::NotShown);
  EXPECT_EQ(presenter->queuedAlertCount(), 0u);
}

// The second request names a screen that is gone before its turn. The alert must still appear, and
// its click must still free the presenter, or later requests would wait without end.
TEST_F(MyUIStringTest, AQueuedAlertWhoseScreenHasGoneIsAnsweredByThePresenter) {
  auto screen = std::make_shared<Screen>();
  presenter->errorAlert("first", "", {}, 2308);
  presenter->errorAlert("second", "", screen, 2308);
  // Gives up the test's only reference to the screen while its request is still in the queue.
  screen.reset();
  driver->answerAlert("UI_BTN_OK");
  driver->runUntilIdle();
  ASSERT_EQ(driver->alertTitle(), "second");
  driver->answerAlert("UI_BTN_OK");
  EXPECT_FALSE(presenter->isAlertShowing());
}

// A screen that never calls reSetAlert: the presenter sees each dismissal itself, the queue
// drains, and the screen still gets every callback of its alerts.
struct SilentScreen : AlertViewDelegate {
  std::vector<std::string> calls;
  void alertViewClickedButtonAtIndex(AlertView& a, int64_t i) override { note("click", a, i); }
  void alertViewWillDismissWithButtonIndex(AlertView& a, int64_t i) override { note("will", a, i); }
  void alertViewDidDismissWithButtonIndex(AlertView& a, int64_t i) override { note("did", a, i); }
  // Records a callback as kind, title and index, for example click:first:1, so that one list shows
  // the order of events across several alerts.
  void note(const char* what, AlertView& a, int64_t i) {
    calls.push_back(std::string(what) + ":" + a.title() + ":" + std::to_string(i));
  }
};

// Nothing in this screen frees the presenter, so the presenter has to notice the end of each alert
// itself and still pass the callbacks on.
TEST_F(MyUIStringTest, TheQueueDrainsWithoutTheScreenCallingReSetAlert) {
  auto screen = std::make_shared<SilentScreen>();
  EXPECT_EQ(presenter->errorAlert("first", "", screen, 2308), myUIString::Presentation::Shown);
  EXPECT_EQ(presenter->errorAlert("second", "", screen, 2378), myUIString::Presentation::Queued);
  EXPECT_EQ(presenter->errorAlert("third", "", screen, 2308), myUIString::Presentation::Queued);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // The presenter is free as soon as the answer is handled, before the loop has run and before the
  // closing animation has ended.
  EXPECT_FALSE(presenter->isAlertShowing());
  driver->runUntilIdle();
  ASSERT_EQ(driver->alertTitle(), "second");
  ASSERT_TRUE(driver->answerAlert("UI_BTN_YES"));
  driver->runUntilIdle();
  ASSERT_EQ(driver->alertTitle(), "third");
  // An alert closed by code, not by a tap, ends its turn too.
  presenter->errorAlert()->dismissWithClickedButtonIndex(0, false);
  // The third alert was closed without a tap and without animation. It therefore adds no click
  // entry to the list below, and its did entry comes before those of the first two, which are
  // still animating.
  EXPECT_FALSE(presenter->isAlertShowing());
  EXPECT_EQ(presenter->queuedAlertCount(), 0u);
  platform::RunLoop::main().advanceSeconds(1);  // the animated dismissals finish
  // (The animated dismissals end after the virtual second; the one closed by code at once.)
  EXPECT_EQ(screen->calls, (Strings{"click:first:1", "will:first:1", "click:second:1", "will:second:1", "will:third:0",
                                    "did:third:0", "did:first:1", "did:second:1"}));
  // A new request is shown at once.
  EXPECT_EQ(presenter->errorAlert("fourth", "", screen, 2308), myUIString::Presentation::Shown);
}

TEST_F(MyUIStringTest, SharedInstanceIsOne) {
  EXPECT_EQ(myUIString::sharedInstance(), presenter);
}
