// The list base over the real hub and integrator signed in to the simulated home network, on a
// phone and a tablet: its bar items, the tablet's switch bar, the menu button, ending the current
// device (the right connection is closed), the lock while a phone-side recording runs, and the
// SD-card playback rule.
#include "DeviceListHome.h"
#include "libs/TessaraServiceIntegrator/tessaraDevice.h"
#include "support/StandInPages.h"

namespace devicetests {
namespace {

using platform::Value;
using namespace platform::ui;

// The callback does nothing because only the object's identity counts: tests register a Page for a
// device and later ask the hub whether that same pointer is still the one registered.
struct Page : CameraDelegate {
  void onCameraDidReceiveData(const CameraResponseData&) override {}
};
// The router counterpart of Page. The test holds its own shared_ptr to it, so an empty
// routerDelegate() afterwards means the hub let go of the page, not that the page had expired.
struct RouterPage : RouterDelegate {
  void onRouterDidReceiveData(const RouterResponseData&) override {}
};

// Posts the recording notification the lists listen to. The state travels as the text "YES" or
// "NO" under "lock"; a null argument sends an object without that key, which is a case of its own.
void postLock(const char* lock) {
  Value v = Value::object();
  if (lock) v["lock"] = lock;
  NotificationCenterHandler::sharedInstance().postNotificationName(kHandleManualRecordingNotification, v);
}

class DeviceListBaseTest : public DeviceListHomeOnIdiom {
 protected:
  // The suite is instantiated with both booleans, so each test body runs once as a phone and once
  // as a tablet and branches on tablet() where the two differ.
  void SetUp() override { startHub(tablet()); }
  // The page the list's bar items live on.
  std::shared_ptr<ViewController> barOwner(const std::shared_ptr<TestDeviceList>& list) const {
    // On a tablet the list carries its own navigation item; on a phone the items sit on the
    // container around it. The parent exists only once the list has been placed in that container,
    // so show the list before calling this.
    return tablet() ? std::static_pointer_cast<ViewController>(list) : list->parentViewController();
  }
  // Shows the cloud list with the hub's container.
  std::shared_ptr<TestDeviceList> showCloudList() {
    // The cloud list is tab 1 and service mode 2. Both steps are direct calls that bypass the
    // switch bar, so they do not add entries to the mode log that
    // SwitchBarAndMenuButtonPostTheirMode compares.
    if (auto tabs = hub->mainTabBarController()) tabs->setSelectedIndex(1);
    if (auto master = serviceController()) master->switchViewControllerWithServiceMode(2, false);
    driver->runUntilIdle();
    auto list = cloudList();
    // Hands the list the hub's current cloud container, so its rows and the hub's device index
    // refer to the same devices. The layout pass afterwards gives rows and bars their frames
    // before a test measures or taps them.
    if (list) list->reloadData(hub->remoteDevice());
    window->layoutIfNeeded();
    return list;
  }
  // Tab 0 and service mode 1 are the local list. Unlike showCloudList this loads no container, so
  // a test that needs local rows must set one on the hub and reload the list itself.
  std::shared_ptr<TestDeviceList> showLocalList() {
    if (auto tabs = hub->mainTabBarController()) tabs->setSelectedIndex(0);
    if (auto master = serviceController()) master->switchViewControllerWithServiceMode(1, false);
    driver->runUntilIdle();
    window->layoutIfNeeded();
    return localList();
  }
};

TEST_P(DeviceListBaseTest, BarItemsAreTheMenuAndRefreshButtons) {
  auto list = showCloudList();
  ASSERT_TRUE(list);
  ASSERT_TRUE(list->view()->window()) << driver->dump();
  auto owner = barOwner(list);
  ASSERT_TRUE(owner);
  auto left = owner->navigationItem().leftBarButtonItem();
  auto right = owner->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(left && right);
  // The bar item wraps the list's own button, which is why other tests can tap settingButton()
  // directly and still exercise the bar.
  EXPECT_EQ(left->customView(), list->settingButton());
  EXPECT_TRUE(owner->navigationItem().hidesBackButton());
  EXPECT_EQ(list->settingButton()->backgroundImageForState(StateNormal)->name(), "devicelist_app_menu_button_normal");
  EXPECT_EQ(list->settingButton()->backgroundImageForState(StateHighlighted)->name(),
            "devicelist_app_menu_button_focus");
  // The refresh item reaches the list's refresh hook as a tap.
  ASSERT_TRUE(driver->tapBarButton(right)) << driver->lastError();
  // Comparing the whole vector demands exactly one refresh, flagged as a tap. A second entry, or a
  // single one holding false, would fail here.
  EXPECT_EQ(list->refreshes, std::vector<bool>{true});
  // Rows: one per cloud device, of the idiom's height.
  auto table = list->listtableView();
  EXPECT_EQ(table->numberOfRowsInSection(0), static_cast<int64_t>(homeDeviceCount()));
  // Row height depends on the idiom: 87 points on a tablet, 76 on a phone.
  EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath({0, 0}).height(), tablet() ? 87 : 76);
}

TEST_P(DeviceListBaseTest, PendingRefreshRunsWhenTheListAppears) {
  // The hub asks for a refresh after sign-in; the list that appears takes it once, by itself.
  auto list = showCloudList();
  ASSERT_TRUE(list);
  // Showing the list must have consumed the hub's request, otherwise the next list to appear would
  // refresh again.
  EXPECT_FALSE(hub->isNeedRefresh());
  // Each recorded refresh carries a flag saying whether the user tapped for it; one that the list
  // started by itself must carry false.
  for (bool tapped : list->refreshes) EXPECT_FALSE(tapped);
}

TEST_P(DeviceListBaseTest, SwitchBarAndMenuButtonPostTheirMode) {
  // The log starts before any list is shown, so a mode posted merely by showing a list would turn
  // up in the numbers compared below.
  PostLog modes(kModeSwitchNotification);
  auto cloud = showCloudList();
  ASSERT_TRUE(cloud);
  if (!tablet()) {
    // Phones have no switch bar; the menu button uncovers the menu beneath the lists.
    EXPECT_FALSE(cloud->vModeSwitch());
    auto nav = hub->mainNavigationController();
    // The stack holds two pages, the menu at the bottom and the lists' page above it. The tap
    // therefore has to bring the existing menu to the top, and no mode is posted for it.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    ASSERT_TRUE(driver->tap(cloud->settingButton())) << driver->lastError();
    driver->advance(1);
    EXPECT_EQ(nav->topViewController(), hub->settingTableViewController());
    EXPECT_TRUE(modes.numbers().empty());
    auto menu = std::dynamic_pointer_cast<StandInMenu>(hub->settingTableViewController());
    ASSERT_TRUE(menu);
    // The menu is told which kind of list it was opened from: 0 for the cloud list. Only the
    // latest call is compared, since earlier ones may have been logged while the hub started.
    EXPECT_EQ(menu->calls().back(), "setIsLocalDevice:0");
    return;
  }
  auto bar = cloud->vModeSwitch();
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->superview(), cloud->view());
  EXPECT_DOUBLE_EQ(bar->frame().height(), 50);
  EXPECT_DOUBLE_EQ(bar->frame().maxY(), cloud->view()->bounds().height());
  // The bar lies over the bottom 50 points of the list's view. An equal bottom inset lets the last
  // row scroll clear of it; if one height changes, the other must follow.
  EXPECT_DOUBLE_EQ(cloud->listtableView()->contentInset().bottom, 50);
  // The search is limited to the bar, so the same title shown elsewhere on the page cannot be
  // tapped by mistake.
  ASSERT_TRUE(driver->tap(driver->findByText(platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW"), bar)))
      << driver->lastError() << driver->dump(bar);
  // The switch took the cloud list off the column: back on it, its bar holds the menu button.
  cloud = showCloudList();
  ASSERT_TRUE(cloud);
  ASSERT_TRUE(driver->tapBarButton(cloud->navigationItem().leftBarButtonItem())) << driver->lastError();
  auto local = showLocalList();
  ASSERT_TRUE(local);
  ASSERT_TRUE(
      driver->tap(driver->findByText(platform::localizedString("REMOTE_DEVICES_LIST_TITLE_ROW"), local->vModeSwitch())))
      << driver->lastError();
  // In order of the taps: the local segment posts 1, the menu button 3 and the remote segment 2.
  // The comparison is exact, so a duplicate post from either list would fail it.
  EXPECT_EQ(modes.numbers(), (std::vector<int64_t>{1, 3, 2}));
  auto menu = std::dynamic_pointer_cast<StandInMenu>(hub->settingTableViewController());
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->calls().back(), "setIsLocalDevice:0");
}

TEST_P(DeviceListBaseTest, ClearSelectionClosesTheCurrentCameraWithItsTunnel) {
  auto list = showCloudList();
  ASSERT_TRUE(list);
  const int64_t cam = cloudIndexOfGroup("CAMERA");
  const int64_t router = cloudIndexOfGroup("ROUTER");
  // The index is negative when the home has no device of that group, so it is checked before being
  // used to look up the dictionary.
  ASSERT_GE(cam, 0);
  ASSERT_GE(router, 0);
  const auto* camDict = hub->remoteDevice()->dictionaryAt(cam);
  const std::string camNo = platform::stringValue(*camDict, "korvono");
  const std::string routerNo = platform::stringValue(*hub->remoteDevice()->dictionaryAt(router), "korvono");
  auto& tsi = hub->tsi();
  // Real tunnels through the home network's relays to the camera and the router.
  ASSERT_TRUE(tsi->buildTunnel(camNo));
  ASSERT_TRUE(tsi->buildTunnel(routerNo));
  auto camDevice = tsi->findDevice(camNo, false);
  auto routerDevice = tsi->findDevice(routerNo, false);
  ASSERT_TRUE(camDevice && routerDevice);
  // Tunnels come up asynchronously. Both must be up first: the router's is the control, and
  // finding it still enabled at the end means something only if it was enabled here.
  ASSERT_TRUE(waitFor([&] { return camDevice->enable_Tunnel && routerDevice->enable_Tunnel; }));
  auto page = std::make_shared<Page>();
  hub->camSetDelegate(2, camNo, page);
  ASSERT_EQ(hub->getExistedCamDelegate(camNo), page);

  // The hub keeps the current device by MAC and derives the index from its container, so the
  // assertion confirms that the MAC leads back to the camera's row.
  hub->setCurrRemoteDeviceMac(platform::stringValue(*camDict, "mac"));
  ASSERT_EQ(hub->currRemoteDeviceIndex(), cam);
  // The row is marked both in the table and on the cell itself, so the check after clearSelection
  // has a visible selection to see removed.
  list->listtableView()->selectRowAtIndexPath(IndexPath{0, cam}, false, TableViewScrollPosition::None);
  list->listtableView()->cellForRowAtIndexPath({0, cam})->setSelected(true);
  list->clearSelection();
  EXPECT_FALSE(list->listtableView()->cellForRowAtIndexPath({0, cam})->isSelected());
  EXPECT_FALSE(hub->getExistedCamDelegate(camNo));
  // Closing is asynchronous as well, so the test waits for the camera's flag to drop. The router's
  // flag is read after that, when a wrongly chosen connection has had time to close too.
  EXPECT_TRUE(waitFor([&] { return !camDevice->enable_Tunnel; }));
  EXPECT_TRUE(routerDevice->enable_Tunnel) << "only the current device's connection ends";
  EXPECT_EQ(hub->currRemoteDeviceIndex(), DeviceListViewController::kNoDevice);
  // Besides the device, clearSelection resets the remembered segment to -1, so the next camera
  // opened does not start from the previous one's segment.
  EXPECT_EQ(list->lastIPCamSegmentIndex(), -1);
}

TEST_P(DeviceListBaseTest, ClearSelectionClosesARouterThroughTheRouterRoad) {
  auto list = showCloudList();
  ASSERT_TRUE(list);
  const int64_t router = cloudIndexOfGroup("ROUTER");
  const int64_t cam = cloudIndexOfGroup("CAMERA");
  ASSERT_GE(router, 0);
  const auto* dict = hub->remoteDevice()->dictionaryAt(router);
  const std::string routerNo = platform::stringValue(*dict, "korvono");
  const std::string camNo = platform::stringValue(*hub->remoteDevice()->dictionaryAt(cam), "korvono");
  auto& tsi = hub->tsi();
  ASSERT_TRUE(tsi->buildTunnel(routerNo));
  auto routerDevice = tsi->findDevice(routerNo, false);
  ASSERT_TRUE(waitFor([&] { return routerDevice->enable_Tunnel; }));
  auto routerPage = std::make_shared<RouterPage>();
  // The hub has a single router slot that takes no device number, unlike the camera registrations,
  // which are keyed by connection type and number.
  hub->setRouterDelegate(routerPage);
  // A camera page of another device stays registered: a router is not closed as a camera.
  auto camPage = std::make_shared<Page>();
  hub->camSetDelegate(2, camNo, camPage);

  hub->setCurrRemoteDeviceMac(platform::stringValue(*dict, "mac"));
  ASSERT_EQ(hub->currRemoteDeviceIndex(), router);
  list->clearSelection();
  EXPECT_FALSE(hub->routerDelegate());
  // The router's own tunnel has to end while the camera's registration survives, which shows that
  // the device's group selects the way of closing.
  EXPECT_TRUE(waitFor([&] { return !routerDevice->enable_Tunnel; }));
  EXPECT_EQ(hub->getExistedCamDelegate(camNo), camPage);
  EXPECT_EQ(hub->currRemoteDeviceIndex(), DeviceListViewController::kNoDevice);
}

TEST_P(DeviceListBaseTest, ClearSelectionKeepsTheDeviceOfALaunch) {
  auto list = showCloudList();
  const int64_t cam = cloudIndexOfGroup("CAMERA");
  hub->setCurrRemoteDeviceMac(platform::stringValue(*hub->remoteDevice()->dictionaryAt(cam), "mac"));
  // While the launch tag is set, clearSelection must leave the current device alone, so a device
  // chosen by a launch is not ended by a list that appears in the meantime.
  hub->setLaunchTag(true);
  list->clearSelection();
  EXPECT_EQ(hub->currRemoteDeviceIndex(), cam);
  // The tag is state of the hub, so it is taken back before the fixture tears the hub down.
  hub->setLaunchTag(false);
}

TEST_P(DeviceListBaseTest, ClearSelectionOnTheLocalListClosesByMac) {
  auto local = showLocalList();
  ASSERT_TRUE(local);
  DeviceWCPInfo record;
  // A local record has a MAC but no "korvono" number, so everything from here on, the registration
  // and the close included, identifies the camera by MAC.
  record.decode(Value{{"mac", "B0:C5:54:0D:E0:01"}, {"model", "TC-D100"}, {"name", "Front door"}});
  auto container = std::make_shared<tessaraDevices>(tessaraDevices::Entries{record});
  // The hub and the list need the same container: the hub finds the current index in it and the
  // list maps its rows through it. With one entry the expected index is 0.
  hub->setLocalDevice(container);
  local->reloadData(container);
  // The integrator's local camera of that MAC, as a local live page registers it (type 1).
  auto camera = std::make_shared<tessaraDevice>();
  camera->mac_address = "B0:C5:54:0D:E0:01";
  // The device is put straight into the integrator's local list, ahead of the registration, so
  // that the hub's call can find it by its MAC.
  hub->tsi()->localDevice().push_back(camera);
  auto page = std::make_shared<Page>();
  hub->camSetDelegate(1, "B0:C5:54:0D:E0:01", page);
  // The status is 3 before the close and 0 after it. Asserting the starting value makes sure the
  // later 0 is a change caused by clearSelection.
  ASSERT_EQ(camera->connectionStatus, 3u);
  hub->setCurrLocalDeviceMac("B0:C5:54:0D:E0:01");
  ASSERT_EQ(hub->currLocalDeviceIndex(), 0);
  local->clearSelection();
  EXPECT_FALSE(hub->getExistedCamDelegate("B0:C5:54:0D:E0:01"));
  EXPECT_EQ(camera->connectionStatus, 0u) << "closed as a local camera, by its MAC";
  EXPECT_FALSE(camera->hasDelegate());
  EXPECT_EQ(hub->currLocalDeviceIndex(), DeviceListViewController::kNoDevice);
}

TEST_P(DeviceListBaseTest, RecordingLocksAndUnlocksThePage) {
  auto list = showCloudList();
  ASSERT_TRUE(list);
  auto owner = barOwner(list);
  ASSERT_TRUE(list->blockView());
  EXPECT_TRUE(list->blockView()->isHidden());
  postLock("YES");
  EXPECT_FALSE(list->blockView()->isHidden());
  // The last subview is drawn on top, so the block view has to be moved to the end to cover rows
  // and bars added before it.
  EXPECT_EQ(list->view()->subviews().back(), list->blockView());
  EXPECT_FALSE(list->view()->isUserInteractionEnabled());
  EXPECT_FALSE(owner->navigationItem().rightBarButtonItem()->isEnabled());
  // The driver reports failure when a tap cannot reach its target, so false here is the wanted
  // result: the menu button is out of reach during the lock.
  EXPECT_FALSE(driver->tap(list->settingButton()));
  postLock("NO");
  EXPECT_TRUE(list->blockView()->isHidden());
  EXPECT_TRUE(list->view()->isUserInteractionEnabled());
  EXPECT_TRUE(owner->navigationItem().leftBarButtonItem()->isEnabled());
  postLock("YES");
  postLock(nullptr);  // no "lock" unlocks too
  EXPECT_TRUE(list->blockView()->isHidden());
}

TEST_P(DeviceListBaseTest, LockHeldAcrossAListSwitch) {
  // The order matters: both lists now exist, and the local one, shown last, is on screen when the
  // lock is posted.
  auto cloud = showCloudList();
  auto local = showLocalList();
  ASSERT_TRUE(cloud && local);
  // The recording starts while the local list is on screen, the user switches to the cloud list
  // (which did not see the start on screen), the recording ends while the local list is hidden.
  postLock("YES");
  EXPECT_FALSE(local->blockView()->isHidden());
  cloud = showCloudList();
  EXPECT_FALSE(cloud->blockView()->isHidden()) << "the cloud list comes back locked";
  EXPECT_FALSE(cloud->view()->isUserInteractionEnabled());
  postLock("NO");
  EXPECT_TRUE(cloud->blockView()->isHidden());
  // The local list was off screen for the "NO", so its state is checked after it returns: the
  // cover, the touch handling and the bar button must all be released together.
  local = showLocalList();
  EXPECT_TRUE(local->blockView()->isHidden()) << "a list hidden when the recording ended must not stay locked";
  EXPECT_TRUE(local->view()->isUserInteractionEnabled());
  EXPECT_TRUE(barOwner(local)->navigationItem().rightBarButtonItem()->isEnabled());
}

TEST_P(DeviceListBaseTest, FirmwareStatusReachesTheListHook) {
  auto list = showCloudList();
  NotificationCenterHandler::sharedInstance().postNotificationName(
      kFwUpgradeStatusChangeNotification, FWUpgradeStatus("b0c5540de001", Value(42), Value(2)));
  // The hook receives the MAC in the form the status carried it, lower case without colons, and
  // exactly once for one notification.
  EXPECT_EQ(list->statuses, std::vector<std::string>{"b0c5540de001"});
}

TEST_P(DeviceListBaseTest, EmptyContentEndsTheDeviceOnlyOnYes) {
  auto list = showCloudList();
  const int64_t cam = cloudIndexOfGroup("CAMERA");
  hub->setCurrRemoteDeviceMac(platform::stringValue(*hub->remoteDevice()->dictionaryAt(cam), "mac"));
  // The payload is a plain bool. False must leave the current device untouched; only true ends it,
  // in the same way as clearSelection.
  NotificationCenterHandler::sharedInstance().postNotificationName(kNeedShowEmptyContentNotification, false);
  EXPECT_EQ(hub->currRemoteDeviceIndex(), cam);
  NotificationCenterHandler::sharedInstance().postNotificationName(kNeedShowEmptyContentNotification, true);
  EXPECT_EQ(hub->currRemoteDeviceIndex(), DeviceListViewController::kNoDevice);
}

TEST_P(DeviceListBaseTest, TabletSlideRunsEachCompletionOnce) {
  auto list = showCloudList();
  if (!tablet()) {
    // A phone has no bar to slide; the caller still hears the end once, never inline.
    EXPECT_FALSE(list->vModeSwitch());
    int ends = 0;
    list->refreshViewWithAnimatedAndIsAppeared(false, [&](bool) { ++ends; });
    // The count must still be 0 straight after the call, because callers may rely on their own
    // code finishing before the completion runs. It arrives once time advances.
    EXPECT_EQ(ends, 0);
    driver->advance(0.1);
    EXPECT_EQ(ends, 1);
    return;
  }
  const Rect tableBefore = list->listtableView()->frame();
  int first = 0, second = 0;
  list->refreshViewWithAnimatedAndIsAppeared(false, [&](bool) { ++first; });
  driver->advance(0.5);
  // The second slide starts half a second into the first, the case where a completion could be
  // lost or run twice. Separate counters show that each caller hears its own end once.
  list->refreshViewWithAnimatedAndIsAppeared(false, [&](bool) { ++second; });
  driver->advance(2);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  // Sliding the bar out must leave the table's frame as it was.
  EXPECT_EQ(list->listtableView()->frame(), tableBefore);
  int in = 0;
  // The counter tells the outcomes apart: one finished run gives 1, one unfinished run 100, two
  // finished runs 2. Only 1 passes below.
  list->refreshViewWithAnimatedAndIsAppeared(true, [&](bool finished) { in += finished ? 1 : 100; });
  // The expected top is the longer side of the view minus the bar's 50 points: a view of 1024 by
  // 768 would give 974. It is checked before time advances, so the bar's frame must hold its final
  // position at once.
  const double barTop = std::max(list->view()->bounds().width(), list->view()->bounds().height()) - 50;
  EXPECT_DOUBLE_EQ(list->vModeSwitch()->frame().minY(), barTop);
  driver->advance(1.1);
  EXPECT_EQ(in, 1);
}

INSTANTIATE_TEST_SUITE_P(Idioms, DeviceListBaseTest, ::testing::Bool(), idiomName);

// The SD-card playback rule, on both lists, against the hub's current device.
class PlaybackRuleTest : public DeviceListHome {
 protected:
  // The first argument is the idiom, so these tests run as a phone only. They put their own
  // containers into the hub, so they do not depend on the home's cloud list.
  void SetUp() override { startHub(false, false); }
};

TEST_F(PlaybackRuleTest, TableOfFeatures) {
  struct Case {
    const char* name;
    bool local;
    Value model;     // null: absent
    Value firmware;  // null: absent
    bool expected;
  };
  // A null value leaves the key out of the record, which differs from an empty array: on the cloud
  // list an empty model list with SDCARD in the firmware allows playback, an absent one does not.
  const Value none;
  // On the cloud list the firmware list decides and the model list need only be present: SDCARD in
  // the model alone gives false. The local list wants SDCARD in both. A recorder entry such as
  // LR-M or CNVR-A rules playback out even next to SDCARD.
  const std::vector<Case> cases = {
      {"cloud: SD card in firmware", false, Value::array({"PT"}), Value::array({"SDCARD"}), true},
      {"cloud: empty model list", false, Value::array(), Value::array({"SDCARD"}), true},
      {"cloud: model only", false, Value::array({"SDCARD"}), Value::array(), false},
      {"cloud: model absent", false, none, Value::array({"SDCARD"}), false},
      {"cloud: firmware absent", false, Value::array({"SDCARD"}), none, false},
      {"cloud: local recorder", false, Value::array(), Value::array({"SDCARD", "LR-M"}), false},
      {"cloud: cloud recorder", false, Value::array(), Value::array({"CNVR-A", "SDCARD"}), false},
      {"cloud: as text", false, Value("PT"), Value("SDCARD, PT"), true},
      {"local: both", true, Value::array({"SDCARD"}), Value::array({"SDCARD"}), true},
      {"local: firmware only", true, Value::array(), Value::array({"SDCARD"}), false},
      {"local: model only", true, Value::array({"SDCARD"}), Value::array(), false},
      {"local: model local recorder", true, Value::array({"SDCARD", "LR-M"}), Value::array({"SDCARD"}), false},
      {"local: model cloud recorder", true, Value::array({"SDCARD", "CNVR-A"}), Value::array({"SDCARD"}), false},
      {"local: firmware local recorder", true, Value::array({"SDCARD"}), Value::array({"SDCARD", "LR-M"}), false},
      {"local: model absent", true, none, Value::array({"SDCARD"}), false},
  };
  for (const auto& c : cases) {
    // Each case gets a new list, so no container or selection carries over from the row before.
    // Asking for view() loads the view before data is given to the list.
    auto list = std::make_shared<TestDeviceList>(c.local);
    list->view();
    const std::string mac = "B0:C5:54:00:00:0A";
    if (c.local) {
      Value v{{"mac", mac}, {"name", "cam"}};
      if (!c.model.is_null()) v["feature"] = c.model;
      // The firmware list has a different key on each side: "deviceFeature" in a local record,
      // "device_feature" in a cloud dictionary. The model list is "feature" in both.
      if (!c.firmware.is_null()) v["deviceFeature"] = c.firmware;
      DeviceWCPInfo r;
      r.decode(v);
      auto container = std::make_shared<tessaraDevices>(tessaraDevices::Entries{r});
      hub->setLocalDevice(container);
      list->reloadData(container);
      hub->setCurrLocalDeviceMac(mac);
      // Without a valid current index the rule answers false anyway, so the rows expecting false
      // would pass for the wrong reason if this were not asserted.
      ASSERT_EQ(hub->currLocalDeviceIndex(), 0) << c.name;
    } else {
      Value d{{"korvono", "12345678"}, {"mac", mac}, {"group", "CAMERA"}};
      if (!c.model.is_null()) d["feature"] = c.model;
      if (!c.firmware.is_null()) d["device_feature"] = c.firmware;
      auto container = std::make_shared<tessaraDevices>(tessaraDevices::Entries{d});
      hub->setRemoteDevice(container);
      list->reloadData(container);
      hub->setCurrRemoteDeviceMac(mac);
      ASSERT_EQ(hub->currRemoteDeviceIndex(), 0) << c.name;
    }
    EXPECT_EQ(list->check_couldBePlayback(), c.expected) << c.name;
    // No current device: never.
    hub->setCurrLocalDeviceMac(std::nullopt);
    hub->setCurrRemoteDeviceMac(std::nullopt);
    EXPECT_FALSE(list->check_couldBePlayback()) << c.name;
  }
}

TEST_F(PlaybackRuleTest, TheBaseAloneShowsNothingAndEndsNothing) {
  auto base = std::make_shared<DeviceListViewController>(false);
  base->view();
  auto container = std::make_shared<tessaraDevices>(
      tessaraDevices::Entries{Value{{"korvono", "1"}, {"mac", "B0:C5:54:00:00:0B"}, {"group", "CAMERA"}}});
  hub->setRemoteDevice(container);
  base->reloadData(container);
  // The container holds one device, yet the base reports no rows: the mapping from devices to rows
  // is left to the derived lists.
  EXPECT_EQ(base->listtableView()->numberOfRowsInSection(0), 0);
  hub->setCurrRemoteDeviceMac("B0:C5:54:00:00:0B");
  base->clearSelection();
  EXPECT_EQ(hub->currRemoteDeviceIndex(), 0) << "the base maps no row, so nothing ends";
  EXPECT_FALSE(base->check_shouldOpenWithOtherApp());
  // A reload without a container keeps the one shown.
  base->reloadData(nullptr);
  // Passing null to reloadData does not empty the list; clearDeviceArray is the call that drops
  // the container.
  EXPECT_EQ(base->devicesArray(), container);
  base->clearDeviceArray();
  EXPECT_FALSE(base->devicesArray());
}

}  // namespace
}  // namespace devicetests
