// The page bar the local list serves the device pages of the tablet's detail pane, on the real hub
// and integrator against a simulated discovery device on loopback whose network settings lead to a
// simulated camera, on the virtual clock: the bar built into the calling page's navigation bar, the
// segment a page asks for, each button's page with its dictionary, the opened pages asking the local
// list for their bar, the phone without a bar, and a picture of a tablet page with the bar.
#include <algorithm>
#include <chrono>

#include "Classes/Account/AccountPages.h"
#include "Classes/Account/MyAppsVC.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/Core/AppGlobals.h"
#include "Classes/Core/ContentController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/LiveView/IPCamLiveVC.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "Classes/LiveView/StandardLiveViewController.h"
#include "Classes/SDPlayback/SDPlaybackPages.h"
#include "Classes/SDPlayback/SDPlayback_FirstLevelVC.h"
#include "LocalNetworkFixture.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarItems.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Render.h"
#include "support/StandInPages.h"

using namespace platform::ui;
using devicetest::device;
using platform::Value;

namespace {

constexpr const char* kPageBarPassword = "admin123";
constexpr const char* kCamMac = "00:1A:2B:3C:4D:41";

struct BarImages {
  const char* normal;
  const char* focus;
};

BarImages imagesOf(int64_t code) {
  switch (code) {
    case 0:
      return {"device_menu_native_camera_liveview_normal", "device_menu_native_camera_liveview_focus"};
    case 1:
      return {"device_menu_native_camera_playback_normal", "device_menu_native_camera_playback_focus"};
    case 2:
      return {"tab_btn_apps", "tab_btn_apps"};
    default:
      return {"device_menu_native_camera_settings_normal", "device_menu_native_camera_settings_focus"};
  }
}

class LocalPageBar : public devicetest::LocalNetworkHub {
 protected:
  void TearDown() override {
    devicetest::LocalNetworkHub::TearDown();
    currentDeviceTitle.clear();
  }
  // One unregistered camera with its password saved; its network settings lead to the simulated
  // camera on 127.0.0.1.
  void start(bool tablet) {
    platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) {
      return std::optional<uint32_t>(uint32_t{platform::net::kReachabilityReachable});
    });
    camera.setStreamInfo(
        "vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpeg.cgi\r\nvDprofileurl1=/dgvideo.mjpg.cgi\r\n"
        "vprofileres1=640x360\r\n");
    camera.setJpegFrames({tessara::peers::camera::makeJpeg(320, 180, 1), tessara::peers::camera::makeJpeg(320, 180, 2)},
                         /*rounds=*/0);
    camera.setFrameInterval(std::chrono::milliseconds(15));
    auto config = device(kCamMac, "Hall", kPageBarPassword, false);
    config.curIP = "127.0.0.1";
    config.httpPort = camera.http().port();
    config.httpsPort = camera.https().port();
    peer = &lan.addDevice(config);
    startOnLan(tablet);
    // The device pages as the application registers them.
    registerLiveViewPages();
    registerSDPlaybackPages();
    registerCameraSettingsPages();
    registerAccountPages();
    list = localList();
    ASSERT_TRUE(list);
    showLocalList();
    ASSERT_TRUE(pump([&] { return list->acceptsTaps() && hub->localDevice() && hub->localDevice()->count() == 1; }));
    const DeviceWCPInfo record = *hub->localDevice()->recordAt(0);
    hub->saveDevice(record, kPageBarPassword, 0);
    hub->saveDevice(record, "", 1);
  }
  // The camera's features as a record of the list holds them (SD card or not).
  void setSdCard(bool sd) {
    Value v = hub->localDevice()->recordAt(0)->encode();
    v["feature"] = sd ? Value::array({"Basic", "SDCARD"}) : Value::array({"Basic"});
    v["deviceFeature"] = sd ? Value::array({"SDCARD"}) : Value::array();
    DeviceWCPInfo record;
    record.decode(v);
    hub->setLocalDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{record}));
    list->updateDeviceList();
  }
  std::shared_ptr<NavigationController> content() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
  std::shared_ptr<ViewController> topPage() const {
    if (auto root = hub->mainRootController()) return content()->topViewController();
    return hub->mainNavigationController()->topViewController();
  }
  platform::ui::testing::Driver driver() const { return platform::ui::testing::Driver(window); }
  // A tap on the camera's row, through the password check and the network read to the live page.
  template <class Page>
  std::shared_ptr<Page> openLivePage() {
    const size_t reads = peer->requestCount("3");
    auto d = driver();
    if (!d.selectRow(list->listtableView(), {0, 0})) {
      ADD_FAILURE() << d.lastError();
      return nullptr;
    }
    EXPECT_TRUE(pump([&] { return peer->requestCount("3") > reads && hub->iProgressHUDStackCount() == 0; }, 8));
    advance(1);  // the push's transition
    window->layoutIfNeeded();
    return std::dynamic_pointer_cast<Page>(topPage());
  }
  static std::shared_ptr<Toolbar> barOf(ViewController& page) {
    auto item = page.navigationItem().rightBarButtonItem();
    return item ? std::dynamic_pointer_cast<Toolbar>(item->customView()) : nullptr;
  }
  // The buttons drawn in the bar, left to right.
  static std::vector<std::shared_ptr<Button>> buttonsOf(const Toolbar& bar) {
    std::vector<std::shared_ptr<Button>> out;
    for (const auto& v : bar.subviews())
      if (auto b = std::dynamic_pointer_cast<Button>(v)) out.push_back(b);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->frame().x() < b->frame().x(); });
    return out;
  }
  static std::vector<int64_t> codesOf(const Toolbar& bar) {
    std::vector<int64_t> out;
    for (const auto& b : buttonsOf(bar)) out.push_back(b->tag());
    return out;
  }
  // The name of the picture a bar button shows above its page's name.
  static std::string pictureOf(const Button& b) {
    for (const auto& v : b.subviews())
      if (auto iv = std::dynamic_pointer_cast<ImageView>(v); iv && iv->image()) return iv->image()->name();
    return {};
  }
  static std::string titleOf(const Button& b) {
    for (const auto& v : b.subviews())
      if (auto l = std::dynamic_pointer_cast<Label>(v)) return l->text();
    return {};
  }
  // The code whose button shows its focus picture (-1: none).
  static int64_t focusedCode(const Toolbar& bar) {
    int64_t focused = -1;
    for (const auto& b : buttonsOf(bar)) {
      const std::string name = pictureOf(*b);
      if (name == imagesOf(b->tag()).focus && name != imagesOf(b->tag()).normal) focused = b->tag();
    }
    return focused;
  }
  // A tap on the bar's button of that code where it is drawn, in the page's navigation bar.
  void tapBar(ViewController& page, int64_t code) {
    window->layoutIfNeeded();
    auto bar = barOf(page);
    ASSERT_TRUE(bar) << page.className() << " shows no bar";
    auto button = driver().findByTestId("page-" + std::to_string(code), bar);
    ASSERT_TRUE(button) << "no button " << code << " in the bar of " << page.className();
    // A page that opens shows its progress over the window while it asks the camera (the playback
    // page its card, page by page a tenth of a second apart; the settings page its settings): the
    // bar can be touched once the camera answered, well before the pages' own time limits.
    pump(
        [&] {
          window->layoutIfNeeded();
          auto hit = window->hitTest(button->toWindow({button->bounds().width() / 2, button->bounds().height() / 2}));
          return hit && hit->isDescendantOfView(button.get());
        },
        10);
    auto d = driver();
    ASSERT_TRUE(d.tap(button)) << d.lastError();
    platform::RunLoop::main().runUntilIdle();
    advance(1);
    window->layoutIfNeeded();
  }

  tessara::peers::CameraPeer camera{{.family = "GANTO", .password = kPageBarPassword}};
  // The card and the settings the playback and settings pages read.
  tessara::peers::CameraSettingsPeer cameraSettings{camera};
  tessara::peers::WcpDevicePeer* peer = nullptr;
  std::shared_ptr<LocalDeviceListViewController> list;
};

// ---- the bar ----

TEST_F(LocalPageBar, BuildsTheCameraBarIntoTheCallingPagesNavigationBar) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  struct Case {
    bool sd;
    std::vector<int64_t> codes;
  };
  hub->setCurrLocalDeviceMac(std::string(kCamMac));
  // A device page above the detail pane's root, as the list's pages stand.
  auto page = standin_pages::page("SomeDevicePage");
  content()->pushViewController(page, false);
  advance(1);
  for (const auto& c : {Case{true, {0, 1, 3}}, Case{false, {0, 3}}}) {
    setSdCard(c.sd);
    for (int64_t code : {0, 1, 2, 3}) {
      for (bool enabled : {true, false}) {
        SCOPED_TRACE("sd " + std::to_string(c.sd) + " page " + std::to_string(code) + " enabled " +
                     std::to_string(enabled));
        list->reInitSegmentCTLForIPCam(code, enabled, *page);
        EXPECT_EQ(list->tabsIPCam(), c.codes);
        auto item = page->navigationItem().rightBarButtonItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->isEnabled(), enabled);
        auto bar = barOf(*page);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->frame().width(), 60.0 * static_cast<double>(c.codes.size()) + 50);
        EXPECT_EQ(bar->frame().height(), 44);
        EXPECT_TRUE(bar->clipsToBounds());
        // Laid out in the navigation bar on screen, the buttons stay in the bar.
        window->layoutIfNeeded();
        ASSERT_TRUE(driver().findByTestId("page-bar")) << "the bar is not in the navigation bar";
        EXPECT_EQ(codesOf(*bar), c.codes);
        for (const auto& b : buttonsOf(*bar)) {
          EXPECT_EQ(b->frame().width(), 60);
          EXPECT_EQ(b->frame().height(), 44);
          EXPECT_EQ(b->isEnabled(), enabled) << b->tag();
          const auto images = imagesOf(b->tag());
          EXPECT_EQ(pictureOf(*b), b->tag() == code ? images.focus : images.normal);
          // Each picture carries its page's name, whole.
          EXPECT_FALSE(titleOf(*b).empty()) << b->tag();
        }
        // The apps page (2) has no button of its own: nothing is shown chosen.
        const bool listed = std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
        EXPECT_EQ(focusedCode(*bar), listed ? code : -1);
      }
    }
  }
}

TEST_F(LocalPageBar, OnlyTheCameraPagesAskForTheBar) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  hub->setCurrLocalDeviceMac(std::string(kCamMac));
  setSdCard(true);
  auto page = standin_pages::page("SomeDevicePage");
  for (int64_t code : {0, 1, 2, 3}) {
    page->navigationItem().setRightBarButtonItem(nullptr);
    list->setSegmentEnable(code == 2, code, *page);
    auto bar = barOf(*page);
    ASSERT_TRUE(bar) << code;
    EXPECT_EQ(focusedCode(*bar), code == 2 ? -1 : code);
    EXPECT_EQ(page->navigationItem().rightBarButtonItem()->isEnabled(), code == 2);
  }
  // Multi view, firmware, removal, recorder and router codes, and codes outside the table, change
  // nothing: this list serves a camera's live view, playback, applications and settings only.
  auto before = page->navigationItem().rightBarButtonItem();
  for (int64_t code : {-1, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14}) {
    list->setSegmentEnable(true, code, *page);
    EXPECT_EQ(page->navigationItem().rightBarButtonItem(), before) << code;
    EXPECT_FALSE(page->navigationItem().leftBarButtonItem()) << code;
  }
}

TEST_F(LocalPageBar, JumpToPageChoosesTheSegmentOfThePageInTheCallersSegmentedControl) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  hub->setCurrLocalDeviceMac(std::string(kCamMac));
  setSdCard(false);
  auto page = standin_pages::page("SomeDevicePage");
  // Without a bar built yet, no code list: nothing is chosen.
  auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"a", "b", "c"}, Rect{5, 5, 220, 30});
  segments->setSelectedSegmentIndex(1);
  page->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(segments));
  list->jumpToPage(3, true, *page);
  EXPECT_EQ(segments->selectedSegmentIndex(), 1);

  list->setSegmentEnable(true, 0, *page);  // codes 0, 3
  struct Case {
    int64_t page;
    int64_t selected;  // the segment chosen afterwards, from segment 1
  };
  for (const auto& c : std::vector<Case>{{0, 0}, {3, 1}, {1, 1}, {2, 1}, {5, 1}, {8, 1}, {13, 1}, {-1, 1}}) {
    segments->setSelectedSegmentIndex(c.page == 3 ? 0 : 1);
    list->jumpToPage(c.page, true, *page);
    EXPECT_EQ(segments->selectedSegmentIndex(), c.selected) << c.page;
  }
  // A caller whose left item is no segmented control, or that has none, is left alone.
  auto plain = standin_pages::page("OtherDevicePage");
  plain->navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(std::make_shared<Button>()));
  list->jumpToPage(0, true, *plain);
  list->jumpToPage(0, true, *standin_pages::page("ThirdDevicePage"));
}

// ---- the pages it opens ----

TEST_F(LocalPageBar, OpenedPagesAskTheLocalListForTheirBarAndItsButtonsOpenTheirPages) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  setSdCard(true);
  auto live = openLivePage<IPCamLiveVC>();
  ASSERT_TRUE(live) << (topPage() ? topPage()->className() : "nothing") << " opened";
  EXPECT_EQ(live, list->newIPCamVC());
  // The live page knows its camera: it streams the simulated camera's pictures.
  Value args = live->pageArguments();
  EXPECT_EQ(platform::stringValue(args["InfoDict"], "mac"), kCamMac);
  EXPECT_EQ(platform::stringValue(args["InfoDict"], "group"), "CAMERA");
  EXPECT_EQ(platform::intValue(args["Mode"]), 1);
  EXPECT_EQ(live->cameraType(), 1u);
  EXPECT_EQ(live->deviceKey(), kCamMac);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return live->framesShown() > 0; }, std::chrono::seconds(10)));
  // It asked this list for its bar, and enabled it on its camera's first answer.
  ASSERT_TRUE(barOf(*live)) << "the live page got no bar from the local list";
  EXPECT_EQ(list->tabsIPCam(), (std::vector<int64_t>{0, 1, 3}));
  EXPECT_EQ(focusedCode(*barOf(*live)), 0);
  // The camera's first answer may come after its first picture: waited for on the loop's clock.
  EXPECT_TRUE(pump([&] { return live->navigationItem().rightBarButtonItem()->isEnabled(); }));
  const int64_t leftRelay = live->getLeftRelayTime();

  // Playback: pushed above the live page, with the camera's MAC and saved password; it asks this
  // list for its bar with its own page chosen.
  tapBar(*live, 1);
  auto playback = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(topPage());
  ASSERT_TRUE(playback) << topPage()->className();
  EXPECT_EQ(content()->viewControllers().size(), 3u);
  EXPECT_EQ(content()->viewControllers()[1], live);
  EXPECT_EQ(Value(playback->pageArguments())["nibName"], "SDPlayback_FirstLevelVC_Normal_iPad");
  EXPECT_EQ(Value(playback->pageArguments())["infoDict"],
            (Value{{"korvono", kCamMac}, {"password", kPageBarPassword}}));
  EXPECT_EQ(playback->deviceKey(), kCamMac);
  ASSERT_TRUE(barOf(*playback)) << "the playback page got no bar from the local list";
  EXPECT_EQ(focusedCode(*barOf(*playback)), 1);

  // Settings from the playback page's bar: the playback page gives way to it.
  tapBar(*playback, 3);
  auto settings = std::dynamic_pointer_cast<IPCamSetting>(topPage());
  ASSERT_TRUE(settings) << topPage()->className();
  EXPECT_EQ(content()->viewControllers().size(), 3u);
  EXPECT_EQ(content()->viewControllers()[1], live);
  Value device = Value(settings->pageArguments())["infoDict"];
  EXPECT_EQ(Value(settings->pageArguments())["nibName"], "IPCamSetting_iPad");
  EXPECT_EQ(platform::stringValue(device, "korvono"), kCamMac);
  EXPECT_EQ(platform::stringValue(device, "mac"), kCamMac);
  EXPECT_EQ(platform::stringValue(device, "name"), "Hall");
  EXPECT_EQ(platform::stringValue(device, "password"), kPageBarPassword);
  EXPECT_EQ(device["device_feature"], Value::array({"SDCARD"}));
  EXPECT_EQ(device["feature"], Value::array({"Basic", "SDCARD"}));
  ASSERT_TRUE(barOf(*settings)) << "the settings page got no bar from the local list";
  EXPECT_EQ(focusedCode(*barOf(*settings)), 3);

  // The settings button on the settings page: the page stays (what was typed there stays too).
  tapBar(*settings, 3);
  EXPECT_EQ(topPage(), settings);
  EXPECT_EQ(content()->viewControllers().size(), 3u);

  // Live view: back to the live page, which streams again with the relay time it had left.
  tapBar(*settings, 0);
  EXPECT_EQ(topPage(), live);
  EXPECT_EQ(content()->viewControllers().size(), 2u);
  EXPECT_TRUE(live->isStreaming());
  EXPECT_EQ(live->getLeftRelayTime(), leftRelay);
  EXPECT_EQ(live->deviceKey(), kCamMac);
  EXPECT_EQ(focusedCode(*barOf(*live)), 0);
  // Its camera answered long ago: the bar comes back enabled.
  EXPECT_TRUE(live->navigationItem().rightBarButtonItem()->isEnabled());

  // Other applications (no button of its own in this bar): titled as the live page named the
  // device, the device's applications, page 2.
  list->appsButtonClick();
  advance(1);
  auto apps = std::dynamic_pointer_cast<MyAppsVC>(topPage());
  ASSERT_TRUE(apps) << topPage()->className();
  Value appArgs = apps->pageArguments();
  EXPECT_EQ(appArgs["nibName"], "MyApps_iPad");
  EXPECT_EQ(appArgs["useDefaltTitle"], false);
  EXPECT_EQ(appArgs["titleAlignment"], 2);
  EXPECT_EQ(appArgs["myAppsKeys"], Value::array({"tessara"}));
  EXPECT_EQ(appArgs["m_page"], 2);
  EXPECT_FALSE(currentDeviceTitle.empty());
  EXPECT_EQ(apps->myAppsVCTitle(), currentDeviceTitle);
  EXPECT_EQ(content()->viewControllers().size(), 3u);
  list->appsButtonClick();
  EXPECT_EQ(topPage(), apps) << "the page shown is not opened again";

  // With no current device the buttons open nothing.
  content()->popToViewController(live, false);
  advance(1);
  hub->setCurrLocalDeviceMac(std::nullopt);
  list->playBackButtonClick();
  list->settingButtonClick();
  list->appsButtonClick();
  advance(1);
  EXPECT_EQ(topPage(), live);
  EXPECT_EQ(content()->viewControllers().size(), 2u);
}

// The days page the bar opens is addressed to the local camera by its MAC: the camera's card
// answers reach it and it lists the card's days.
TEST_F(LocalPageBar, ThePlaybackPageOfTheBarListsTheLocalCamerasCard) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  setSdCard(true);
  tessara::peers::CameraSettingsPeer::Card card;
  card.tree["20261212"]["18"] = {"c.mp4"};
  card.tree["20261213"]["09"] = {"a.mp4"};
  cameraSettings.setCard(card);
  auto live = openLivePage<IPCamLiveVC>();
  ASSERT_TRUE(live);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return live->framesShown() > 0; }, std::chrono::seconds(10)));
  // The bar is enabled by the camera's first answer.
  ASSERT_TRUE(pump([&] {
    window->layoutIfNeeded();
    auto item = live->navigationItem().rightBarButtonItem();
    return barOf(*live) && item && item->isEnabled();
  }));
  tapBar(*live, 1);
  auto playback = std::dynamic_pointer_cast<SDPlayback_FirstLevelVC>(topPage());
  ASSERT_TRUE(playback) << topPage()->className();
  EXPECT_EQ(playback->cameraType(), 1u);
  ASSERT_TRUE(pump([&] {
    return !playback->isWaiting() && playback->waitingLayout() == SDPlayback_RootFormVC::kLayoutNone &&
           playback->nowXIBName() == "SDPlayback_FirstLevelVC_Normal_iPad";
  })) << playback->nowXIBName();
  std::vector<std::string> days;
  for (int64_t r = 0; r < playback->m_table->numberOfRowsInSection(playback->sectionList()); ++r)
    days.push_back(playback->m_table->cellForRowAtIndexPath({playback->sectionList(), r})->textLabel()->text());
  EXPECT_EQ(days, (std::vector<std::string>{"Dec 12 2026", "Dec 13 2026"}));
  // Back to the live page before the list and the camera go: the chain leaves nothing behind.
  tapBar(*playback, 0);
  EXPECT_EQ(topPage(), live);
}

TEST_F(LocalPageBar, OnAPhoneTheLivePageHasNoBar) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  setSdCard(true);
  auto live = openLivePage<StandardLiveViewController>();
  ASSERT_TRUE(live) << (topPage() ? topPage()->className() : "nothing") << " opened";
  EXPECT_EQ(platform::stringValue(Value(live->pageArguments())["tessaraDevice"], "mac"), kCamMac);
  EXPECT_TRUE(live->isLocalDevice());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return live->framesShown() > 0; }, std::chrono::seconds(10)));
  window->layoutIfNeeded();
  EXPECT_FALSE(driver().findByTestId("page-bar"));
  EXPECT_TRUE(list->tabsIPCam().empty()) << "no page asked the list for a bar";
  EXPECT_FALSE(list->newIPCamVC());
}

// ---- picture ----

TEST_F(LocalPageBar, TabletLivePageWithTheLocalListsBarRenders) {
  ASSERT_NO_FATAL_FAILURE(start(true));
  setSdCard(true);
  auto live = openLivePage<IPCamLiveVC>();
  ASSERT_TRUE(live);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return live->framesShown() > 1; }, std::chrono::seconds(10)));
  window->layoutIfNeeded();
  checkWindowRender(*window, "localpagebar-live_iPad");
  // The bar itself: its size, and the three buttons' pictures drawn in it.
  auto bar = barOf(*live);
  ASSERT_TRUE(bar);
  auto img = render::renderView(*bar);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->pixelWidth(), 230);
  EXPECT_EQ(img->pixelHeight(), 44);
  const auto st = render::statsOf(*img);
  EXPECT_GT(st.distinctColors, 4u) << "an empty bar";
  EXPECT_GT(st.nonBackgroundFraction, 0.05);
}

}  // namespace
