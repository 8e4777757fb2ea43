// The what-is-new pages and the news pages over the real hub and integrator against the simulated
// home network: the what-is-new chain from the content server, the news file and item pages from
// the user's site on the simulated cloud (which misbehaves on demand), phone and tablet.
#include <asio.hpp>

#include "Classes/Account/NewFeatureVC.h"
#include "Classes/Account/SettingAppController.h"
#include "Classes/Account/SettingHelpController.h"
#include "Classes/Account/SettingNewsController.h"
#include "SettingMenuFixture.h"
#include "platform/ui/AlertView.h"

namespace accounttests {
namespace {

using CloudReply = tessara::peers::CloudRestPeer::Reply;
using CloudKind = tessara::peers::CloudRestPeer::ReplyKind;

// Runs each test as phone and as tablet. A test calls start(), then present(), and reads the
// outcome from three places: what the root controller presents, the stored version, and the mode
// switches collected from notifications.
class WhatsNewTest : public SettingMenuHome {
 protected:
  void TearDown() override {
    // The observer block writes into this fixture, so it goes first: nothing posted during the
    // rest of the teardown reaches modeSwitches, and no block outlives the object it points to.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // A tablet's end of the pages presents the sign-in flow: its presentation ends before the hub goes.
    if (driver) driver->advance(1);
    SettingMenuHome::TearDown();
  }
  // Removes the stored version first, so that versionRecorded() turns true only if something
  // writes it during the test. It then listens for mode switches and presents without animation.
  // Null means the hub made no page of the expected type.
  std::shared_ptr<NewFeatureVC> present() {
    auto& d = platform::UserDefaults::standard();
    d.removeObjectForKey("Settings.LastVersionRun");
    // Registered before the page exists, so that no switch it causes is missed. Each call
    // registers again; the tests that compare modeSwitches call present() once.
    platform::NotificationCenter::defaultCenter().addObserver(this, kModeSwitchNotification,
                                                              [this](const platform::Notification& n) {
                                                                // The pointer form of any_cast gives null instead of
                                                                // throwing when the notification carries another
                                                                // type. The -1 stored then makes the comparison with
                                                                // the expected list fail visibly.
                                                                const auto* v = std::any_cast<int64_t>(&n.object);
                                                                modeSwitches.push_back(v ? *v : -1);
                                                              });
    auto page = std::dynamic_pointer_cast<NewFeatureVC>(HubPages::make("NewFeatureVC"));
    if (!page) return nullptr;
    window->rootViewController()->presentViewController(page, false);
    driver->runUntilIdle();
    return page;
  }
  // True for whatever the root controller presents, not just for the what-is-new page.
  bool presented() const { return window->rootViewController()->presentedViewController() != nullptr; }
  bool versionRecorded() const {
    return platform::UserDefaults::standard().stringForKey("Settings.LastVersionRun") == platform::app::version();
  }
  // The values of the mode switches in order of arrival. The end of the pages must leave exactly
  // one 2 here on a tablet and nothing on a phone.
  std::vector<int64_t> modeSwitches;
};

// Walks the whole chain: first page, second page, then the link that ends it. Only that last step
// may record the version, so the checks on the second page expect the pages still up and nothing
// recorded.
TEST_P(WhatsNewTest, TheLastPageRecordsTheVersion) {
  start(tablet());
  auto page = present();
  ASSERT_TRUE(page);
  EXPECT_TRUE(platform::ui::Application::shared().isStatusBarHidden());
  // The feature file reloads, then the chain's first page loads from the content server.
  ASSERT_TRUE(waitFor([&] { return page->webView()->page().title == "What is new" && !page->webView()->isLoading(); }))
      << page->webView()->currentURL() << " loading " << page->webView()->isLoading() << " title "
      << page->webView()->page().title << " status " << page->webView()->lastStatusCode() << " presented "
      << presented();
  EXPECT_NE(page->webView()->currentURL().find("/whatsnew/index.html"), std::string::npos);
  EXPECT_FALSE(page->indicatorView()->isAnimating());
  // A finished load must leave no timer behind, or the page would close while the user is still
  // reading.
  EXPECT_FALSE(page->hasTimer());
  ASSERT_TRUE(page->webView()->followLink("Next"));
  ASSERT_TRUE(waitFor([&] {
    return page->webView()->currentURL().find("page2.html") != std::string::npos && !page->webView()->isLoading();
  }));
  // Reaching the second page is not the end yet; this separates moving along the chain from
  // finishing it.
  EXPECT_TRUE(presented());
  EXPECT_FALSE(versionRecorded());
  // The last page's link is refused (nothing loads) and ends the pages.
  const size_t asked = page->webView()->page().blocks.size();
  // A page without content would have no link to follow, and the false expected from followLink
  // below could then not be told from a refusal.
  ASSERT_GT(asked, 0u);
  EXPECT_FALSE(page->webView()->followLink("Start"));
  driver->runUntilIdle();
  EXPECT_FALSE(presented());
  EXPECT_TRUE(versionRecorded());
  // Written to the file at once.
  platform::UserDefaults::standard().reload();
  // After the reload the value comes from storage, so this fails if the version was set in memory
  // only.
  EXPECT_TRUE(versionRecorded());
  EXPECT_FALSE(platform::ui::Application::shared().isStatusBarHidden());
  EXPECT_EQ(modeSwitches, tablet() ? std::vector<int64_t>{2} : std::vector<int64_t>{});
  // Follows from the recorded version: the pages do not count as new any more. The time-out test
  // below expects the opposite.
  EXPECT_FALSE(TessaraGlobalHandler::isNewVersion());
}

// The mark index_final.html stands here in the query of another host's address, not in its path.
// The match is on the address text as a whole, so this load is refused too and ends the pages as
// the real last link does.
TEST_P(WhatsNewTest, AnAddressMerelyContainingTheMarkEndsIt) {
  start(tablet());
  auto page = present();
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->webView()->loadRequest("https://elsewhere.example/next?back=index_final.html#top"));
  // Checked without running the loop in between: the page has gone by the time loadRequest
  // returns.
  EXPECT_FALSE(presented());
  EXPECT_TRUE(versionRecorded());
}

// Loads never finish without the web loader: only the timer or a failure ends the page.
TEST_P(WhatsNewTest, TenSecondsWithoutAFinishedLoadEndUnrecorded) {
  start(tablet());
  // Taken away before present(), because the page starts to load when it is shown. From here the
  // test itself reports the end of a load through finishLoad or failLoad.
  WebView::setLoadOptions(std::nullopt);
  auto page = present();
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitFor([&] { return page->webView()->isLoading(); }));
  // The load started: the timer restarted with it.
  advance(9.5);
  // Half a second short of the limit, the page must still be up.
  EXPECT_TRUE(presented());
  // A finished load stops the timer: a slow reader is not interrupted.
  page->webView()->finishLoad("What is new");
  advance(30);
  // Thirty seconds is three times the limit, so a timer that was still running would have closed
  // the page by now.
  EXPECT_TRUE(presented());
  // The next load restarts it.
  ASSERT_TRUE(page->webView()->loadRequest("https://content.example/whatsnew/page2.html"));
  advance(9.9);
  EXPECT_TRUE(presented());
  // Together 9.9 and 0.2 make 10.1 seconds since the second load began, just past the limit. The
  // page staying up at 9.9 shows that the count began anew with this load.
  advance(0.2);
  EXPECT_FALSE(presented());
  EXPECT_FALSE(versionRecorded());
  // Ending by the timer records nothing, so the pages still count as new and can be offered again.
  EXPECT_TRUE(TessaraGlobalHandler::isNewVersion());
  EXPECT_EQ(modeSwitches, tablet() ? std::vector<int64_t>{2} : std::vector<int64_t>{});
}

TEST_P(WhatsNewTest, NetworkFailuresEndItAndOtherErrorsLeaveItToTheTimer) {
  start(tablet());
  WebView::setLoadOptions(std::nullopt);
  // The first seven codes are expected to end the page at once; the last three, -1011, -999 and
  // -1200, leave it to the timer.
  for (int64_t code : {-1009, -1006, -1005, -1004, -1003, -1001, -1000, -1011, -999, -1200}) {
    auto page = present();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return page->webView()->isLoading(); })) << code;
    page->webView()->failLoad(code);
    driver->runUntilIdle();
    // The expected rule: from -1009 to -1000 without -1007, -1008 and -1002. So -1005 ends the
    // page, while -1011 lies below the range and -999 just above it.
    const bool ends = code >= -1009 && code <= -1000 && code != -1007 && code != -1008 && code != -1002;
    EXPECT_EQ(presented(), !ends) << code;
    if (!ends) {
      // Passing the ten seconds proves that the timer survived the error. It also closes the page,
      // so the next code starts with nothing presented.
      advance(10.1);
      EXPECT_FALSE(presented()) << code;
    }
    EXPECT_FALSE(versionRecorded()) << code;
  }
}

// Each test runs twice, with false as the phone and true as the tablet; the last argument turns
// the value into the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Idioms, WhatsNewTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// Runs the news tests as phone and as tablet. The simulated cloud and the user defaults outlive a
// single test, so the news file is put back before and after each one, and the time of the last
// visit is removed at the end.
class NewsTest : public SettingMenuHome {
 protected:
  void SetUp() override {
    SettingMenuHome::SetUp();
    cloud().setNewsFile(tessara::peers::CloudRestPeer::defaultNewsFile());
  }
  void TearDown() override {
    // A test may have left an empty or changed news file on the shared cloud; later tests count on
    // the three default items.
    cloud().setNewsFile(tessara::peers::CloudRestPeer::defaultNewsFile());
    platform::UserDefaults::standard().removeObjectForKey("newsQueryTime");
    SettingMenuHome::TearDown();
  }
  // Signed in, the user's site answering the news.
  void startSignedIn() {
    start(tablet());
    signInToHome();
    webPagesFromUserSite();
  }
  // The site's three items listed.
  void listLoaded() {
    bool done = false;
    news()->getNews([&](bool) { done = true; });
    // A fatal failure in a helper returns from the helper alone, which is why the tests call this
    // one inside ASSERT_NO_FATAL_FAILURE. The wait is needed because the answer arrives through
    // the main loop.
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_EQ(titles().size(), 3u);
  }
  // Asks the hub each time instead of keeping a pointer. It gives null if the hub holds no such
  // page, and titles() uses the result unchecked, so it needs a started hub.
  std::shared_ptr<SettingNewsController> news() const {
    return std::dynamic_pointer_cast<SettingNewsController>(hub->newsViewController());
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& r : news()->newsArray()) out.push_back(platform::stringValue(r, "title"));
    return out;
  }
  // Looks for the tag, so another alert does not count as a news failure. The tests call
  // resetPresenter() before each new try to keep an earlier alert from counting.
  bool failAlertShown() const {
    return myUIString::sharedInstance()->hasAlertTagged(SettingNewsController::kNewsFailAlertTag);
  }
};

TEST_P(NewsTest, TheMenuListsTheSiteNewsAndOpensAnItemOnce) {
  startSignedIn();
  EXPECT_NE(platform::UserDefaults::standard().stringForKey("oa_usersite").find("us."), std::string::npos);
  openMenu(false);
  ASSERT_TRUE(tapRow(SettingTableViewController::kNews));
  auto page = news();
  ASSERT_TRUE(page);
  ASSERT_TRUE(waitFor([&] { return !page->isLoading(); }));
  EXPECT_EQ(titles(), (std::vector<std::string>{"Night view gets sharper", "Q&A: sharing a camera",
                                                "Routers learn guest Wi-Fi"}));
  EXPECT_FALSE(failAlertShown());
  auto cell = page->mainTable()->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "Night view gets sharper");
  EXPECT_EQ(cell->detailTextLabel()->text(), "2026/12/01 09:30");
  // Every request went to the cloud's own site over TLS.
  const auto asked = cloud().requests();
  auto file = std::find_if(asked.begin(), asked.end(),
                           [](const auto& r) { return r.path == tessara::peers::CloudRestPeer::kNewsPath; });
  ASSERT_NE(file, asked.end());
  EXPECT_TRUE(file->tls);
  // The first item's link has a folder and a space: escaped once, the folder kept.
  ASSERT_TRUE(driver->selectRow(page->mainTable(), IndexPath::forRow(0, 0))) << driver->lastError();
  driver->advance(1);
  auto detail = std::dynamic_pointer_cast<SettingNewsDetailController>(shownPage());
  ASSERT_TRUE(detail);
  EXPECT_EQ(detail->title(), platform::localizedString("SETTING_NEWS_CONTENT"));
  // Not loading can also be true before the load has begun, so the wait asks for a title as well,
  // which shows that a page has arrived.
  ASSERT_TRUE(waitFor([&] { return !detail->webView()->isLoading() && !detail->webView()->page().title.empty(); }));
  const auto after = cloud().requests();
  // The space must be escaped exactly once: escaping %20 again would give %2520. The slash after
  // 2026 must stay a slash, or the folder would be lost.
  EXPECT_EQ(after.back().target, "/_news/2026/night%20view.html");
  EXPECT_EQ(detail->webView()->page().title, "/_news/2026/night%20view.html");
}

// Each kind of bad answer must report false, leave the three listed items alone and raise the
// alert. The last part shows the contrast: a good answer without items does replace the list.
TEST_P(NewsTest, FailuresKeepTheOldListAndAlert) {
  startSignedIn();
  auto page = news();
  ASSERT_TRUE(page);
  ASSERT_NO_FATAL_FAILURE(listLoaded());
  bool done = false;
  using Path = tessara::peers::CloudRestPeer;
  // The first reply has a well-formed empty list as its body, so the status alone has to reject
  // it; going by the body would empty the list. The last one has a good status but a body that is
  // no news file.
  const std::vector<std::pair<const char*, CloudReply>> failures = {
      {"error status", CloudReply{CloudKind::Json, 500, "<news_list></news_list>"}},
      {"not found page", CloudReply{CloudKind::Json, 404, "<html><body>Not Found</body></html>"}},
      {"close mid-answer", CloudReply{CloudKind::CloseMidAnswer, 200, "<news_list><news><date>"}},
      {"garbage", CloudReply{CloudKind::Garbage}},
      {"no news file", CloudReply{CloudKind::Json, 200, "<html><body>Maintenance"}},
  };
  for (const auto& [name, reply] : failures) {
    resetPresenter();
    cloud().script(Path::kNewsPath, reply);
    // Starts as true, so the check for false below passes only if the callback really delivered
    // false.
    bool replaced = true;
    done = false;
    page->getNews([&](bool r) {
      replaced = r;
      done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; })) << name;
    EXPECT_FALSE(replaced) << name;
    EXPECT_EQ(titles().size(), 3u) << name;
    EXPECT_TRUE(failAlertShown()) << name;
  }
  // A file without items is a good answer: the list empties.
  resetPresenter();
  // The same body as in the 500 case above, now with a good status.
  cloud().setNewsFile("<news_list></news_list>");
  done = false;
  page->getNews([&](bool) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_TRUE(titles().empty());
  EXPECT_FALSE(failAlertShown());
}

TEST_P(NewsTest, ARefusedConnectionKeepsTheOldListAndAlerts) {
  startSignedIn();
  auto page = news();
  ASSERT_TRUE(page);
  ASSERT_NO_FATAL_FAILURE(listLoaded());
  bool done = false;
  // The user's site on a loopback port that was bound once and closed: the connection is refused.
  uint16_t closed = 0;
  {
    asio::io_context io;
    // Port 0 lets the system choose a free port. The acceptor closes at the end of the block,
    // after its number has been kept.
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    closed = acceptor.local_endpoint().port();
  }
  const Value& d = description();
  const std::string site = "us." + devicetests::homeText(d, "domain") + ":" + std::to_string(closed);
  // Works on a copy of the options in use, so that the entries already there for the other hosts
  // stay and one is added.
  auto options = *hub->tsi()->cloudNetOptions();
  // An entry has the form host:port:address. With the domain home.test and port 50000 it begins
  // with us.home.test:50000, so the name is found without a lookup and only the connection itself
  // fails.
  options.resolve.push_back(site + ":" + devicetests::homeText(d, "address"));
  hub->tsi()->setCloudNetOptions(
      options, "api." + devicetests::homeText(d, "domain") + ":" + devicetests::homePort(d, "cloud_port"));
  auto& defaults = platform::UserDefaults::standard();
  // Set after the sign-in and after the first list was loaded, because both need the working site;
  // the next getNews goes to the closed port.
  defaults.setObject("oa_usersite", site);
  resetPresenter();
  bool replaced = true;
  done = false;
  page->getNews([&](bool r) {
    replaced = r;
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_FALSE(replaced);
  EXPECT_EQ(titles().size(), 3u);
  EXPECT_TRUE(failAlertShown());
  // The defaults are shared between tests, so the dead site must not stay behind.
  defaults.removeObjectForKey("oa_usersite");
}

// The cloud takes the request and never completes the answer, so getNews can end only by its own
// time-out, which must count as a failure like the others.
TEST_P(NewsTest, AStalledDownloadKeepsTheLoopRunningUntilItsTimeOut) {
  startSignedIn();
  auto page = news();
  cloud().script(tessara::peers::CloudRestPeer::kNewsPath, CloudReply{CloudKind::Stall});
  bool done = false, replaced = true;
  page->getNews([&](bool r) {
    replaced = r;
    done = true;
  });
  // Timers keep firing while the answer is awaited.
  int ticks = 0;
  auto timer = platform::Timer::scheduledUnowned(1, true, [&](platform::Timer&) { ++ticks; });
  // getNews has returned while the answer is still due, so it does not block its caller.
  EXPECT_TRUE(page->isLoading());
  ASSERT_TRUE(waitFor([&] { return done; }));
  // The timer's block refers to the local counter, so it has to stop before the test returns.
  timer->invalidate();
  // At least five ticks of one second show that the main loop kept turning during the wait.
  EXPECT_GE(ticks, 5);
  EXPECT_FALSE(replaced);
  EXPECT_TRUE(failAlertShown());
}

TEST_P(NewsTest, NoTrustedSiteSendsNothing) {
  // No sign-in here: the stored site is set by hand, so that only this value decides whether a
  // request goes out.
  start(tablet());
  auto page = news();
  ASSERT_TRUE(page);
  auto& d = platform::UserDefaults::standard();
  // The empty entry stands for no stored site at all. In the last one the text before the @ is
  // user information by the rules for URLs, and the host is what follows it, so a check of the
  // beginning alone would be misled.
  for (const char* site : {"", "news.attacker.example", "us.cloud.test@evil.example"}) {
    resetPresenter();
    if (*site)
      d.setObject("oa_usersite", site);
    else
      d.removeObjectForKey("oa_usersite");
    const size_t before = cloud().requestCount(tessara::peers::CloudRestPeer::kNewsPath);
    bool done = false;
    page->getNews([&](bool) { done = true; });
    // Expected without a wait: with no acceptable site the callback runs before getNews returns.
    EXPECT_TRUE(done) << site;
    EXPECT_FALSE(page->isLoading()) << site;
    EXPECT_TRUE(failAlertShown()) << site;
    // Compared with the count taken before, since the simulated cloud also counts the requests of
    // earlier tests.
    EXPECT_EQ(cloud().requestCount(tessara::peers::CloudRestPeer::kNewsPath), before) << site;
  }
  d.removeObjectForKey("oa_usersite");
}

TEST_P(NewsTest, UnreadCountFollowsTheLastVisit) {
  startSignedIn();
  auto page = news();
  auto& d = platform::UserDefaults::standard();
  // The date of the newest item in the default news file, read by the same function the page
  // offers, so that the cases below can be set relative to it.
  const double newest = *SettingNewsController::newsDate("2026/12/01 09:30");
  struct Case {
    const char* name;
    std::optional<double> lastVisit;
    int64_t want;
  };
  // An item is unread if it is newer than the last visit. A visit in the very minute of the newest
  // item gives 0; sixty seconds earlier that one item counts, giving 1. Without a stored visit, or
  // with one at 0.0, the three items count.
  const Case cases[] = {{"never visited", std::nullopt, 3},
                        {"same minute as the newest", newest, 0},
                        {"a minute before the newest", newest - 60, 1},
                        {"before all", 0.0, 3}};
  for (const auto& c : cases) {
    if (c.lastVisit)
      d.setObject("newsQueryTime", *c.lastVisit);
    else
      d.removeObjectForKey("newsQueryTime");
    std::optional<int64_t> count;
    page->getNewsNumber([&](int64_t n) { count = n; });
    ASSERT_TRUE(waitFor([&] { return count.has_value(); })) << c.name;
    EXPECT_EQ(*count, c.want) << c.name;
    EXPECT_EQ(page->latestNewsCount(), c.want) << c.name;
  }
  // A visit of the page counts everything as read.
  d.removeObjectForKey("newsQueryTime");
  // The stored visit has just been removed, so the count would be 3 again. Opening the page
  // through the menu must store a new visit, which brings it to 0.
  openMenu(false);
  ASSERT_TRUE(tapRow(SettingTableViewController::kNews));
  std::optional<int64_t> count;
  page->getNewsNumber([&](int64_t n) { count = n; });
  ASSERT_TRUE(waitFor([&] { return count.has_value(); }));
  EXPECT_EQ(*count, 0);
}

// The text is read as GMT and the result is in seconds since 1970, whatever the machine's time
// zone. A text that does not fit the format completely gives no value.
TEST(NewsDateTest, ReadsGmtMinutesOnly) {
  EXPECT_EQ(SettingNewsController::newsDate("1970/01/01 00:01"), 60.0);
  // The day begins at 1796083200; nine and a half hours add 34200, which gives 1796117400.
  EXPECT_EQ(SettingNewsController::newsDate("2026/12/01 09:30"), 1796117400.0);
  // In order: empty, wrong separators, a thirteenth month, no time of day, and text after a
  // complete date.
  for (const char* bad : {"", "2026-12-01 09:30", "2026/13/01 09:30", "2026/12/01", "2026/12/01 09:30 x"})
    EXPECT_FALSE(SettingNewsController::newsDate(bad)) << bad;
}

INSTANTIATE_TEST_SUITE_P(Idioms, NewsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// The help web page from the content server, and the built-in help texts.
class HelpTest : public SettingMenuHome {
 protected:
  // Puts the page on the navigation that shows it: the detail side on a tablet, the main one on a
  // phone. The casts give both branches the same type, which the conditional expression needs.
  std::shared_ptr<SettingHelpController> push() {
    auto page = std::dynamic_pointer_cast<SettingHelpController>(HubPages::make("SettingHelpController"));
    if (!page) return nullptr;
    auto nav = tablet() ? std::static_pointer_cast<NavigationController>(detail())
                        : std::static_pointer_cast<NavigationController>(hub->mainNavigationController());
    nav->pushViewController(page, false);
    driver->runUntilIdle();
    return page;
  }
  // Both conditions are needed: the address tells which page it is, and the end of loading tells
  // that the page is complete.
  bool loaded(const std::shared_ptr<SettingHelpController>& page, const char* file) {
    return waitFor([&] {
      return !page->helpView()->isLoading() && page->helpView()->currentURL().find(file) != std::string::npos;
    });
  }
};

TEST_P(HelpTest, TheHelpPageLoadsAndMovesThroughItsHistory) {
  start(tablet());
  auto page = push();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), platform::localizedString("SETTING_HELP"));
  ASSERT_TRUE(page->activity());
  ASSERT_TRUE(loaded(page, "/help/index.html"));
  EXPECT_EQ(page->helpView()->page().title, "Help");
  EXPECT_FALSE(page->activity()->isAnimating());
  // The phone part ends here with its button in the bar; the history buttons below are looked for
  // on the tablet only.
  if (!tablet()) {
    EXPECT_TRUE(page->navigationItem().leftBarButtonItem());
    return;
  }
  auto back = driver->findByTestId("help-back", window);
  auto forward = driver->findByTestId("help-forward", window);
  ASSERT_TRUE(back && forward);
  // At the first page back does nothing.
  ASSERT_TRUE(driver->tap(back)) << driver->lastError();
  driver->runUntilIdle();
  // After the loop has gone idle the address is unchanged, so the tap neither left the page nor
  // closed it.
  EXPECT_NE(page->helpView()->currentURL().find("/help/index.html"), std::string::npos);
  ASSERT_TRUE(page->helpView()->followLink("Questions"));
  ASSERT_TRUE(loaded(page, "/help/faq.html"));
  // At the last page forward does nothing.
  ASSERT_TRUE(driver->tap(forward));
  driver->runUntilIdle();
  EXPECT_NE(page->helpView()->currentURL().find("/help/faq.html"), std::string::npos);
  // Going back must keep the later page in the history, or the forward tap that follows would have
  // nowhere to go.
  ASSERT_TRUE(driver->tap(back));
  ASSERT_TRUE(loaded(page, "/help/index.html"));
  ASSERT_TRUE(driver->tap(forward));
  ASSERT_TRUE(loaded(page, "/help/faq.html"));
}

TEST_P(HelpTest, BuiltInTexts) {
  start(tablet());
  struct Case {
    int64_t type;
    const char* title;
    std::vector<const char*> shown;
  };
  // Type 3 has no text of its own: its page must come up with an empty title and an empty view,
  // but still with the bar button.
  const Case cases[] = {{1, "HelpSection1", {"help-line0"}},
                        {2, "HelpSection2", {"HelpTitle2_1", "a_livew_snapshot_icon", "HelpContent2_9", "help-end"}},
                        {3, "", {}}};
  for (const auto& c : cases) {
    auto page = SettingHelpDetailController::initWithFrame({0, 0, 320, 416}, c.type);
    auto v = page->view();
    EXPECT_EQ(page->title(), *c.title ? platform::localizedString(c.title) : std::string()) << c.type;
    EXPECT_TRUE(page->navigationItem().leftBarButtonItem()) << c.type;
    for (const char* id : c.shown) EXPECT_TRUE(driver->findByTestId(id, v)) << c.type << " " << id;
    if (c.type == 3) {
      EXPECT_TRUE(v->subviews().empty());
    }
    if (c.type == 1) {
      auto label = std::dynamic_pointer_cast<Label>(driver->findByTestId("help-line0", v));
      ASSERT_TRUE(label);
      EXPECT_EQ(label->frame().origin.x, 25);
      EXPECT_EQ(label->frame().origin.y, 35);
      // Starting at 25 with a width of at most 270, the label ends by 295, leaving 25 points free
      // at the right of the 320 point frame.
      EXPECT_LE(label->frame().width(), 270);
      EXPECT_GT(label->frame().height(), 20);  // the paragraph wraps
    }
    if (c.type == 2) {
      // Each item below the one before: 5 points under a title or image, 25 under a text.
      auto title = driver->findByTestId("HelpTitle2_1", v);
      auto text = driver->findByTestId("HelpContent2_1", v);
      auto second = driver->findByTestId("HelpTitle2_2", v);
      // For example, a title at 35 with height 20 puts its text at 60; if that text is 40 high,
      // the next title comes at 125.
      EXPECT_EQ(text->frame().origin.y, title->frame().origin.y + title->frame().height() + 5);
      EXPECT_EQ(second->frame().origin.y, text->frame().origin.y + text->frame().height() + 25);
      auto end = driver->findByTestId("help-end", v);
      // The scrollable height reaches 30 points below the last item, so a change to any text's
      // height must carry through to the end.
      EXPECT_EQ(page->scrollView()->contentSize().height, end->frame().origin.y + end->frame().height() + 30);
      EXPECT_EQ(page->scrollView()->contentSize().width, 270);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, HelpTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// The phone menu's applications page: three buttons a row, the last row holding the rest.
class SettingAppsTest : public SettingMenuHome {};

// Seven applications is a number that three does not divide, so the test covers full rows as well
// as a partly filled last one.
TEST_P(SettingAppsTest, RowsOfThreeForEveryApplication) {
  start(false);
  signInToHome();
  Value seven = Value::object();
  for (int i = 1; i <= 7; ++i)
    seven["App " + std::to_string(i)] = Value{{"URL_scheme", "app" + std::to_string(i)}, {"image", ""}};
  // Set after the sign-in and before the menu opens, so that the page is built from these seven
  // entries.
  hub->setDicAppList(seven);
  openMenu(false);
  ASSERT_TRUE(tapRow(SettingTableViewController::kApps));
  auto page = std::dynamic_pointer_cast<SettingAppController>(shownPage());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->title(), platform::localizedString("SETTING_APPS"));
  auto table = page->appTable();
  // Seven entries at three a row need two full rows and one more for the rest.
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);
  std::vector<size_t> perRow;
  for (int64_t r = 0; r < 3; ++r) {
    auto cell = std::dynamic_pointer_cast<DeviceListViewCell>(table->cellForRowAtIndexPath(IndexPath::forRow(r, 0)));
    ASSERT_TRUE(cell);
    size_t buttons = 0;
    // Row r holds the buttons 3r to 3r + 2, counted from 0 across the whole table, unlike the URL
    // schemes above, which start at app1. Row 2 is searched for app6, app7 and app8, of which only
    // app6 exists.
    for (int64_t tag = 3 * r; tag < 3 * r + 3; ++tag)
      if (driver->findByTestId("app" + std::to_string(tag), cell)) ++buttons;
    perRow.push_back(buttons);
  }
  EXPECT_EQ(perRow, (std::vector<size_t>{3, 3, 1}));
}

// Runs with the phone value alone, as the page belongs to the phone's menu.
INSTANTIATE_TEST_SUITE_P(Phone, SettingAppsTest, ::testing::Values(false), [](const auto&) { return "phone"; });

}  // namespace
}  // namespace accounttests
