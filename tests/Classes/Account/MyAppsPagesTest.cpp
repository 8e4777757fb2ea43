// The other-applications grid (tablet) over the real hub against the simulated home network: the
// layout by count, the paging host, the launch of an installed application with the account and
// the current device, and the introduction page from the content server for one that is not.
#include "Classes/Account/MyAppsVC.h"
#include "Classes/Account/MyAppsWebVC.h"
#include "Classes/Core/TessaraLauncher.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "SettingMenuFixture.h"
#include "platform/analytics/AnalyticsClient.h"

namespace accounttests {
namespace {

// Keeps the setSegmentEnable calls in order so a test can check both their number and their
// contents. The caller is stored as a bare pointer, meant for comparing with a page the test still
// holds.
class RecordingPager : public PageCTLDelegate {
 public:
  void setSegmentEnable(bool enable, int64_t page, ViewController& caller) override {
    calls.push_back({enable, page, &caller});
  }
  // Jumps are ignored and leave no entry in calls.
  void jumpToPage(int64_t, bool, ViewController&) override {}
  struct Call {
    bool enable;
    int64_t page;
    ViewController* caller;
  };
  std::vector<Call> calls;
};

// Builds pages inside the tablet's detail navigation and decodes the launch addresses they open.
// Each test calls start first, then sets the hub's application table if it needs its own, and only
// then calls pageFor.
class MyAppsPagesTest : public SettingMenuHome {
 protected:
  // A table of n applications without icons (nothing to fetch) and the names of all of them.
  Value tableOf(int n) {
    Value table = Value::object();
    // Counting from 1 pairs "App 2" with the scheme "app2", the one the launch test registers as
    // installed.
    for (int i = 1; i <= n; ++i)
      table["App " + std::to_string(i)] = Value{{"URL_scheme", "app" + std::to_string(i)}, {"image", ""}};
    return table;
  }
  // Delegate and arguments are set before the push, so they are in place when the page is shown.
  // The driver then runs until idle, and callers can read the buttons at once. The m_page value of
  // 2 is what the paging test expects back.
  std::shared_ptr<MyAppsVC> pageFor(const Value& names, std::shared_ptr<PageCTLDelegate> pager = nullptr) {
    auto page = std::make_shared<MyAppsVC>();
    if (pager) page->setPageCTLDelegate(pager);
    page->setPageArguments(Value{{"useDefaltTitle", false},
                                 {"titleAlignment", 1},
                                 {"myAppsVCTitle", "TC-5020"},
                                 {"myAppsKeys", names},
                                 {"m_page", 2}});
    // The cast is unchecked: detail() has to be a navigation controller here.
    auto nav = std::static_pointer_cast<NavigationController>(detail());
    nav->pushViewController(page, false);
    driver->runUntilIdle();
    return page;
  }
  // The launch address's two arguments, deciphered.
  static std::pair<std::vector<std::string>, std::vector<std::string>> arguments(const std::string& url) {
    // The offsets 5 and 6 used below are the lengths of "?arg=" and "&arg2=". For
    // "x?arg=AB&arg2=CD", a is 1 and b is 8, so the first piece is 2 characters from 6, "AB", and
    // the second starts at 14, "CD".
    const size_t a = url.find("?arg="), b = url.find("&arg2=");
    // Each failure returns two empty lists, so the callers' size assertions stop the test before a
    // field is indexed.
    if (a == std::string::npos || b == std::string::npos) return {};
    auto first = launchargs::percentUnescape(url.substr(a + 5, b - a - 5));
    auto second = launchargs::percentUnescape(url.substr(b + 6));
    if (!first || !second) return {};
    auto one = TessaraGlobalHandler::decryptData(*first, launchargs::launchKey());
    auto two = TessaraGlobalHandler::decryptData(*second, launchargs::launchKey());
    if (!one || !two) return {};
    // There are two layers of escaping: one around the whole enciphered argument, removed above,
    // and one around each field inside it. A field that can't be unescaped becomes "?", which
    // keeps the field count intact.
    for (auto* list : {&*one, &*two})
      for (auto& f : *list) f = launchargs::percentUnescape(f).value_or("?");
    return {*one, *two};
  }
};

TEST_P(MyAppsPagesTest, ButtonsStandInRowsByCount) {
  start(true);
  // Buttons are 140 wide and 160 apart, four to a row. A single row is centred on x = 351: one
  // button starts at 351 - 70 = 281, two start at 201 and end at 501. With five, the last one
  // starts a second row at the left edge, x = 41, y = 180.
  struct Case {
    int count;
    std::vector<Point> origins;
  };
  const Case cases[] = {
      {1, {{281, 20}}},
      {2, {{201, 20}, {361, 20}}},
      {3, {{121, 20}, {281, 20}, {441, 20}}},
      {4, {{41, 20}, {201, 20}, {361, 20}, {521, 20}}},
      {5, {{41, 20}, {201, 20}, {361, 20}, {521, 20}, {41, 180}}},
      {8, {{41, 20}, {201, 20}, {361, 20}, {521, 20}, {41, 180}, {201, 180}, {361, 180}, {521, 180}}},
  };
  for (const auto& c : cases) {
    hub->setDicAppList(tableOf(c.count));
    // This name is not in the table and must give no button, so the first button is still "App 1".
    Value names = Value::array({"Not An App"});
    for (int i = 1; i <= c.count; ++i) names.push_back("App " + std::to_string(i));
    auto page = pageFor(names);
    ASSERT_EQ(page->buttons().size(), static_cast<size_t>(c.count)) << c.count;
    for (size_t i = 0; i < page->buttons().size(); ++i) {
      const Rect f = page->buttons()[i]->frame();
      EXPECT_EQ(f.origin.x, c.origins[i].x) << c.count << " #" << i;
      EXPECT_EQ(f.origin.y, c.origins[i].y) << c.count << " #" << i;
      EXPECT_EQ(f.size.width, 140);
      EXPECT_EQ(page->buttons()[i]->getName(), "App " + std::to_string(i + 1));
    }
    // The rows fit in the scrolling area.
    const auto& last = page->buttons().back()->frame();
    EXPECT_GE(page->scrollView()->contentSize().height, last.origin.y + last.height()) << c.count;
  }
}

TEST_P(MyAppsPagesTest, ThePagingHostIsToldItsPage) {
  start(true);
  hub->setDicAppList(tableOf(2));
  auto pager = std::make_shared<RecordingPager>();
  auto page = pageFor(Value::array({"App 1"}), pager);
  // Exactly one call: a second notification for the same page would fail too.
  ASSERT_EQ(pager->calls.size(), 1u);
  EXPECT_TRUE(pager->calls[0].enable);
  EXPECT_EQ(pager->calls[0].page, 2);
  EXPECT_EQ(pager->calls[0].caller, page.get());
  EXPECT_EQ(page->descriptionLabel()->text(), platform::localizedString("MSG_MYAPPS_DESCRIPTION"));
}

TEST_P(MyAppsPagesTest, AnInstalledApplicationOpensWithTheAccountAndTheCurrentDevice) {
  start(true);
  signInToHome();
  hub->setDicAppList(tableOf(2));
  // Only "app2" is registered, so the same page shows one button of each kind.
  Application::shared().registerInstalledScheme("app2");
  // Signed in, no current device: the device field is empty and no analytics event is sent.
  auto& analytics = platform::AnalyticsClient::sharedInstance();
  analytics.reset();
  std::vector<platform::AnalyticsHit> hits;
  analytics.trackerWithTrackingId("UA-TEST-1");
  analytics.setSink([&](std::span<const platform::AnalyticsHit> batch) {
    hits.insert(hits.end(), batch.begin(), batch.end());
    return true;
  });
  auto page = pageFor(Value::array({"App 1", "App 2"}));
  ASSERT_EQ(page->buttons().size(), 2u);
  EXPECT_FALSE(page->buttons()[0]->isInstalledInDevice());
  EXPECT_FALSE(page->buttons()[0]->faceView()->m_crossCover->isHidden());
  EXPECT_TRUE(page->buttons()[1]->isInstalledInDevice());
  EXPECT_TRUE(page->buttons()[1]->faceView()->m_crossCover->isHidden());
  // The list of opened addresses is shared, so the test compares its growth rather than its
  // absolute size.
  const size_t opened = Application::shared().openedURLs().size();
  ASSERT_TRUE(driver->tap(page->buttons()[1])) << driver->lastError();
  ASSERT_EQ(Application::shared().openedURLs().size(), opened + 1);
  auto [one, two] = arguments(Application::shared().openedURLs().back());
  // An empty device still takes its place as a third field.
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0], account());
  EXPECT_EQ(one[1], password());
  EXPECT_EQ(one[2], "");
  ASSERT_EQ(two.size(), 5u);
  EXPECT_EQ(two[2], "tessaralite");
  EXPECT_EQ(two[3], "launch");
  // Dispatch hands anything queued to the sink, so an empty list afterwards means the tap queued
  // nothing.
  analytics.dispatch();
  EXPECT_TRUE(hits.empty());
  // With the demo camera current: its number travels, and the launch is counted by model.
  hub->setCurrRemoteDeviceMac(devicetests::homeText(devicetests::demo().at("camera"), "mac"));
  // The same button is tapped again without rebuilding the page, so the current device has to be
  // read at the tap. It is set by its mac, but the address must carry its tessara_id.
  ASSERT_TRUE(driver->tap(page->buttons()[1]));
  auto [again, rest] = arguments(Application::shared().openedURLs().back());
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[2], devicetests::homeText(devicetests::demo().at("camera"), "tessara_id"));
  analytics.dispatch();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].event.category, "Launcher");
  // Searching backwards from position 0 is a prefix test; a missing label becomes empty and fails
  // it.
  EXPECT_EQ(hits[0].event.label.value_or("").rfind("App 2, ", 0), 0u);
  EXPECT_NE(hits[0].event.label.value_or("").find(", "), std::string::npos);
}

TEST_P(MyAppsPagesTest, AnUninstalledApplicationShowsItsIntroductionPage) {
  start(true);
  // The hub's own table is used here because its entries lead to real introduction pages; the
  // check also guards begin() below.
  ASSERT_TRUE(hub->dicAppList().is_object() && !hub->dicAppList().empty());
  const std::string name = hub->dicAppList().begin().key();
  auto page = pageFor(Value::array({name}));
  ASSERT_EQ(page->buttons().size(), 1u);
  const size_t opened = Application::shared().openedURLs().size();
  ASSERT_TRUE(driver->tap(page->buttons()[0]));
  driver->advance(1);
  EXPECT_EQ(Application::shared().openedURLs().size(), opened);
  // The cast gives null when another page is on top, and the message below then names that page.
  auto web = std::dynamic_pointer_cast<MyAppsWebVC>(detail()->topViewController());
  ASSERT_TRUE(web) << "on top: " << (detail()->topViewController() ? detail()->topViewController()->className() : "nothing")
                   << ", introduction " << hub->dicAppList().begin().value().dump();
  EXPECT_EQ(web->title(), name);
  // Both conditions are needed: a view that has not begun to load is also not loading, and only
  // the title shows that the right page arrived.
  ASSERT_TRUE(waitFor([&] { return !web->webView()->isLoading() && web->webView()->page().title == name; }));
  EXPECT_NE(web->webView()->currentURL().find(contentBase() + "/apps/"), std::string::npos);
  EXPECT_FALSE(web->indicatorView()->isAnimating());
  // One page visited: back and forward do nothing.
  const std::string url = web->webView()->currentURL();
  ASSERT_TRUE(driver->tap(driver->findByTestId("myapps-back", window)));
  ASSERT_TRUE(driver->tap(driver->findByTestId("myapps-forward", window)));
  driver->runUntilIdle();
  EXPECT_EQ(web->webView()->currentURL(), url);
  EXPECT_FALSE(web->webView()->isLoading());
}

TEST_P(MyAppsPagesTest, AnArrivingIconRedrawsTheButtonOnce) {
  start(true);
  ASSERT_TRUE(hub->dicAppList().is_object() && !hub->dicAppList().empty());
  const std::string name = hub->dicAppList().begin().key();
  ASSERT_FALSE(platform::stringValue(hub->dicAppList().begin().value(), "image").empty());
  // The icons come from the content server, under its test CA.
  const Value& d = description();
  // The options are static, so they are set just before the page is built and cleared straight
  // after, to keep them from later tests.
  DeviceListViewCell::setIconNetworkOptions(
      {{"content." + devicetests::homeText(d, "domain") + ":" + devicetests::homePort(d, "content_port") + ":" +
        devicetests::homeText(d, "address")},
       devicetests::homeText(d, "ca_file")});
  auto page = pageFor(Value::array({name}));
  DeviceListViewCell::setIconNetworkOptions({});
  ASSERT_EQ(page->buttons().size(), 1u);
  auto button = page->buttons()[0];
  ASSERT_TRUE(waitFor([&] { return button->isImageDone(); }));
  // Two draws in total: the first without the icon, the second when it arrives.
  EXPECT_EQ(button->redraws(), 2);
  driver->runUntilIdle();
  // Counting again once everything is idle catches a late extra redraw.
  EXPECT_EQ(button->redraws(), 2);
}

// Only the tablet value is used, matching start(true) in each test.
INSTANTIATE_TEST_SUITE_P(Tablet, MyAppsPagesTest, ::testing::Values(true), [](const auto&) { return "tablet"; });

}  // namespace
}  // namespace accounttests
