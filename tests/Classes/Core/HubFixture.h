/*
 * Builds a hub from a known state for each test and tears it down again, so that tests can share
 * one process although the hub, the alert presenter, the application, the defaults and the run
 * loop are singletons. A fixture's SetUp calls startHub, the test drives the hub and moves the
 * clock with advance, and TearDown releases everything. What the hub asks of the integrator lands
 * in RecordingSeam, and what it reports lands in the small delegate and notification logs. The
 * clock is virtual, so timers and animations move only when a test runs the loop.
 */
#pragma once
// A fresh hub with the real integrator on the virtual clock, its roots in a key window as the
// application installs them, on a phone or a tablet. The integrator operations the hub reaches
// through its seam are recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/DevicePageInterfaces.h"
#include "Classes/Core/HubIntegratorSeam.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraliteMainTabBarController.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Render.h"
#include "platform/ui/testing/Driver.h"
#include "support/IdiomName.h"
#include "support/StandInPages.h"

// Answers the hub in place of the integrator and writes each call down in order. An argument
// follows the name after a colon, as in setIsSetupLoggingActivate:1.
class RecordingSeam : public HubIntegratorSeam {
 public:
  std::vector<std::string> calls;
  // Both replies start as empty objects. Init already asks for them, so a change made after
  // startHub affects later requests only.
  platform::Value mobilePages = platform::Value::object();
  platform::Value appList = platform::Value::object();
  platform::Value getConfigMobilePages(Tsi&) override {
    calls.push_back("getConfigMobilePages");
    return mobilePages;
  }
  platform::Value getAppList(Tsi&) override {
    calls.push_back("getAppList");
    return appList;
  }
  void setIsSetupLoggingActivate(Tsi&, bool on) override {
    calls.push_back(std::string("setIsSetupLoggingActivate:") + (on ? "1" : "0"));
  }
  std::optional<std::string> getRecorderURLByType(Tsi&, uint64_t kind) override {
    calls.push_back("getRecorderURLByType:" + std::to_string(kind));
    // The reply carries the kind, so a test can tell which one was asked for, and it has an
    // unescaped space in its path.
    return "https://rec.example.test/" + std::to_string(kind) + "/a b";
  }
  void logoutAccount(Tsi&) override { calls.push_back("logoutAccount"); }
  // Reports success without touching the stored sign-in flag. A test that needs an account calls
  // signIn.
  bool reLogin(Tsi&) override {
    calls.push_back("reLogin");
    return true;
  }
  bool getAccountInfo(Tsi&) override {
    calls.push_back("getAccountInfo");
    return true;
  }
  bool activateAccount(Tsi&) override {
    calls.push_back("activateAccount");
    return true;
  }
  // Matches the whole text, so a call with an argument is counted only when the argument is given
  // too.
  size_t count(const std::string& call) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
  }
};

// Screens that register with the hub and note what they hear.
struct AccountScreen : TessaraAccountDelegate {
  std::vector<uint64_t> events;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
};
struct RouterScreen : RouterDelegate {
  std::vector<uint64_t> events;
  // Grows together with events: the entry at one index belongs to the event at the same index.
  std::vector<std::any> data;
  void onRouterDidReceiveData(const RouterResponseData& d) override {
    events.push_back(d.event);
    data.push_back(d.data);
  }
};
struct CountdownScreen : CountdownProgressDelegate {
  int finished = 0;
  void didCountdownProgressFinished() override { ++finished; }
};

struct NotificationLog {
  std::vector<std::string> names;
  std::vector<std::any> objects;
  // The observers capture this object's address, so it must stay where it was built. A copy would
  // not be registered, yet its destructor would run too.
  explicit NotificationLog(std::initializer_list<const char*> watch) {
    for (const char* n : watch)
      NotificationCenterHandler::sharedInstance().addObserver(this, n, nullptr,
                                                              [this](const platform::Notification& x) {
                                                                names.push_back(x.name);
                                                                objects.push_back(x.object);
                                                              });
  }
  // Without this the centre would keep callbacks that write into a dead object.
  ~NotificationLog() { NotificationCenterHandler::sharedInstance().removeObserver(this); }
  size_t count(const std::string& n) const { return static_cast<size_t>(std::count(names.begin(), names.end(), n)); }
};

// A fresh phone or tablet on the virtual clock, the strings reloaded: where every hub test starts.
inline platform::RunLoop& freshIdiom(bool tablet) {
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  platform::reloadLocalizedStrings();
  auto& app = platform::ui::Application::shared();
  // The reset comes before the idiom and the screen size are set, so that it cannot undo them. A
  // phone keeps the size that the reset leaves.
  app.reset();
  app.setIdiom(tablet ? platform::ui::UserInterfaceIdiom::Pad : platform::ui::UserInterfaceIdiom::Phone);
  if (tablet) app.setScreenSize({768, 1024});
  return loop;
}

class HubTestBase : public ::testing::Test {
 protected:
  // The order matters. The defaults and the seam must be ready before Init, which already reads
  // the one and calls the other, and the old shared hub must go before a new one is made. The
  // roots are installed last, from the hub that Init has filled.
  void startHub(bool tablet) {
    auto& loop = freshIdiom(tablet);
    auto& d = platform::UserDefaults::standard();
    for (const char* k : {"signin", "rating_existed", "rating_count", "AppleLanguages", "status_indicator", "firsttap",
                          "full_duplex", "username", "password", "oa_usersite"})
      d.removeObjectForKey(k);
    // Stores the running version, so the hub does not take the start for the first one after an
    // update.
    d.setObject("Settings.LastVersionRun", platform::app::version());
    seam = std::make_shared<RecordingSeam>();
    HubIntegratorSeam::install(seam);
    standin_pages::reset();
    resetPresenter();
    TessaraGlobalHandler::resetSharedInstance();
    hub = TessaraGlobalHandler::sharedInstance();
    hub->Init();
    window = CoreGallery::installRoots(hub);
    // Runs what startup has queued, so the test body begins with nothing due.
    loop.runUntilIdle();
  }
  void TearDown() override {
    // The shared instance and the fixture's own reference both go before the application is reset
    // and the seam taken out, so the hub still has both while it is released.
    TessaraGlobalHandler::resetSharedInstance();
    hub.reset();
    resetPresenter();
    platform::ui::Application::shared().reset();
    window.reset();
    HubIntegratorSeam::install(nullptr);
    standin_pages::reset();
    platform::RunLoop::main().runUntilIdle();
  }
  static void resetPresenter() {
    auto p = myUIString::sharedInstance();
    // Waiting alerts go before the visible one is dismissed, so that none of them can take its
    // place.
    p->discardQueuedAlerts();
    platform::ui::Application::shared().dismissAllAlerts();
    p->reSetAlert();
    platform::RunLoop::main().runUntilIdle();
  }
  void advance(double s) { platform::RunLoop::main().advanceSeconds(s); }
  // Only sets the stored flag. No integrator call is made and no account data is filled in.
  void signIn() { platform::UserDefaults::standard().setObject("signin", true); }
  // Cloud container of dictionaries with the given MACs.
  void setCloudList(const std::vector<std::string>& macs) {
    tessaraDevices::Entries e;
    // The number uses the value before the increment and the password the value after it, as a
    // braced list is evaluated from left to right. The first entry has 10000000 and pw1, the
    // second 10000001 and pw2.
    int n = 0;
    for (const auto& m : macs)
      e.emplace_back(platform::Value{{"korvono", "1000000" + std::to_string(n++)},
                                     {"mac", m},
                                     {"name", "cam"},
                                     {"password", "pw" + std::to_string(n)}});
    hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(e)));
  }
  std::shared_ptr<StandInServiceController> master() const {
    return std::dynamic_pointer_cast<StandInServiceController>(
        hub->mainRootController()->splitViewController()->serviceNavController());
  }

  std::shared_ptr<RecordingSeam> seam;
  // Held by the test as well as by the singleton, so the hub can still be examined after unInit.
  std::shared_ptr<TessaraGlobalHandler> hub;
  std::shared_ptr<platform::ui::Window> window;
};

// The parameter is true for a tablet and false for a phone.
class HubOnIdiom : public HubTestBase, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { startHub(GetParam()); }
  bool tablet() const { return GetParam(); }
};

// A page bar that notes what it was told.
struct PageBarLog : PageCTLDelegate {
  // One line for each call, such as "enable 2 on" or "jump 0 off", so order and arguments are
  // checked in one comparison.
  std::vector<std::string> calls;
  void setSegmentEnable(bool enabled, int64_t page, platform::ui::ViewController&) override {
    calls.push_back("enable " + std::to_string(page) + (enabled ? " on" : " off"));
  }
  void jumpToPage(int64_t page, bool enabled, platform::ui::ViewController&) override {
    calls.push_back("jump " + std::to_string(page) + (enabled ? " on" : " off"));
  }
};

// Draws a window into the temporary folder as <stem>.png: the screen's size, real content, and
// the PNG reads back the same.
inline void checkWindowRender(platform::ui::Window& window, const std::string& stem) {
  // The window is drawn without waiting for the loop, so pending layout has to be done first or
  // old frames would be drawn.
  window.layoutIfNeeded();
  auto img = platform::ui::render::renderView(window);
  // A failed ASSERT leaves only this helper. The calling test goes on after it.
  ASSERT_TRUE(img);
  const auto size = window.bounds().size;
  // The picture has one pixel for each point of the window.
  EXPECT_EQ(img->pixelWidth(), static_cast<int>(size.width)) << stem;
  EXPECT_EQ(img->pixelHeight(), static_cast<int>(size.height)) << stem;
  const auto st = platform::ui::render::statsOf(*img);
  EXPECT_GT(st.distinctColors, 10u) << stem << ": a blank or flat picture";
  EXPECT_GT(st.nonBackgroundFraction, 0.01) << stem;
  const auto file = platform::paths::temporaryDirectory() / (stem + ".png");
  ASSERT_TRUE(platform::ui::render::writePNG(*img, file.string()));
  auto back = platform::ui::Image::fromPNGFile(file.string());
  ASSERT_TRUE(back);
  // PNG loses nothing, so the picture read back must be equal and not merely close.
  EXPECT_EQ(platform::ui::render::meanAbsoluteDifference(*img, *back), 0) << stem;
}
