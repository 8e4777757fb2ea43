// The cloud device list over the real hub and integrator against the simulated cloud, phone and
// tablet: rows and state icons, refresh and its 30 s pause, ordering and its saving, answers and
// firmware progress.
#include "Classes/Devices/DeviceListAddCameraView.h"
#include "Classes/Devices/DeviceListSortingHintView.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Utility/NotificationCenterHandler.h"
#include "CloudListFixture.h"
#include "platform/ui/AlertView.h"
#include "support/StandInPages.h"

using namespace cloudlist;
using namespace platform::ui;

namespace {

// Drives the cloud list through its table, bar buttons and alerts, and judges it by the cells it
// draws and the requests the simulated cloud recorded. The helpers split along that line:
// replaceList and acceptOrder set up the hub's list and the cloud's answer beforehand, while cell,
// statusImage, barItem and orderSent read results afterwards. An answer has to be scripted before
// the action that sends its request.
class CloudListTest : public Fixture {
 protected:
  // The cast gives null when the row's cell is of another class. Most tests dereference the result
  // directly, so the row must exist and hold a device list cell.
  std::shared_ptr<DeviceListViewCell> cell(int64_t row) const {
    return std::dynamic_pointer_cast<DeviceListViewCell>(table()->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
  }
  // An empty string stands both for a missing cell and for a cell without a picture, so a test
  // expecting "" should also read something else from the same cell.
  std::string statusImage(int64_t row) const {
    auto c = cell(row);
    if (!c || !c->statusIamgeView->image()) return "";
    return c->statusIamgeView->image()->name();
  }
  void replaceList(std::vector<Device> devices) {
    tessaraDevices::Entries e;
    for (const auto& d : devices) {
      Value v{{"korvono", d.number}, {"mac", d.mac},       {"name", d.name},
              {"group", d.group},    {"online", d.online}, {"model", "TC"}};
      // A device whose apps are null gets no "app" key at all, which is a different input from an
      // empty array. The state icon test uses both.
      if (!d.apps.is_null()) v["app"] = d.apps;
      e.emplace_back(v);
    }
    // The hub gets the new list first and the table is then loaded from the hub's own object, so
    // later changes made through the hub concern the list on screen. The layout pass makes the
    // cells current before a test reads them.
    hub->setRemoteDevice(std::make_shared<tessaraDevices>(std::move(e)));
    list->reloadData(hub->remoteDevice());
    window->layoutIfNeeded();
  }
  BarButtonItemPtr barItem(bool left) const {
    // The bar items belong to the controller the list names for its navigation bar, which need not
    // be the list itself, so it is asked for on every call. Left is Cancel while ordering; right
    // is refresh, or Done while ordering.
    auto owner = list->vcForNavBarSettings();
    auto& item = owner->navigationItem();
    return left ? item.leftBarButtonItem() : item.rightBarButtonItem();
  }
  // The cloud takes the order and answers with it.
  void acceptOrder(const std::vector<std::string>& order) {
    peer->script("/me/device/order_list",
                 {CloudRestPeer::ReplyKind::Json, 200, Value{{"data", {{"orders", order}}}}.dump()});
  }
  // Joins the numbers of every order request recorded so far, in sending order. It never resets:
  // two saves of three devices give six entries.
  std::vector<std::string> orderSent() const {
    std::vector<std::string> out;
    for (const auto& r : peer->requests())
      if (r.path == "/me/device/order_list") {
        Value body = Value::parse(r.body, nullptr, false);
        // The numbers are accepted at the top level of the body or under "data".
        const Value& orders = body.is_object() && body.contains("orders") ? body["orders"] : body["data"]["orders"];
        for (const auto& o : orders) out.push_back(o.get<std::string>());
      }
    return out;
  }
};

// Three devices make four rows because the add-camera row follows them, and three while ordering
// because that row goes away. With no devices the phone has two rows, the first being the
// no-device label, and the tablet has one.
TEST_P(CloudListTest, RowsByCountOrderingAndIdiom) {
  struct Case {
    size_t devices;
    bool ordering;
    int64_t phoneRows, tabletRows;
  };
  for (auto c : {Case{3, false, 4, 4}, Case{3, true, 3, 3}, Case{0, false, 2, 1}}) {
    std::vector<Device> devices = threeDevices();
    devices.resize(c.devices);
    replaceList(devices);
    if (c.ordering) longPress();
    const int64_t want = tablet() ? c.tabletRows : c.phoneRows;
    EXPECT_EQ(table()->numberOfRowsInSection(0), want) << c.devices << " devices, ordering " << c.ordering;
    if (c.devices == 3 && !c.ordering) {
      EXPECT_EQ(cell(0)->primaryLabel->text(), "Hall");
      // The detail text is model and number joined by a slash: "TC" comes from replaceList,
      // 10000001 from the first device.
      EXPECT_EQ(cell(0)->detailLabel->text(), "TC/10000001");
      auto add = driver().findByClass("DeviceListAddCameraView", cell(3));
      ASSERT_TRUE(add);
      EXPECT_EQ(std::static_pointer_cast<DeviceListAddCameraView>(add)->lbPrompt()->text(),
                platform::localizedString("PROMPT_ADD_CAMERAS"));
    }
    if (c.devices == 0 && !tablet()) {
      EXPECT_TRUE(driver().findByText(platform::localizedString("ALERT_NVR_NO_DEVICE"), cell(0)));
      EXPECT_FALSE(cell(0)->isUserInteractionEnabled());
      EXPECT_FALSE(driver().selectRow(table(), IndexPath::forRow(0, 0))) << "the no-device row cannot be tapped";
    }
    if (c.ordering) {
      for (int64_t r = 0; r < want; ++r) EXPECT_TRUE(cell(r)->statusIamgeView->isHidden());
      // Ordering has to be finished here because the next case replaces the list in the same
      // fixture. The answer is scripted before Done sends the request, and the wait lets the
      // saving end.
      acceptOrder({"10000001", "10000002", "10000003"});
      list->doneClicked();
      waitFor([&] { return !hub->isShowProgressHUD(); });
    }
  }
}

// Switching between empty and full lists makes the same row positions change role, so a label or
// view left behind in a reused cell would show up in a device row.
TEST_P(CloudListTest, ReusedCellsKeepNoAddCameraViewOrNoDeviceLabel) {
  replaceList({});
  replaceList(threeDevices());
  replaceList({});
  replaceList(threeDevices());
  // Every row was drawn several times with the same few cells: device rows hold neither extra.
  for (int64_t r = 0; r < 3; ++r) {
    EXPECT_FALSE(driver().findByClass("DeviceListAddCameraView", cell(r))) << "row " << r;
    EXPECT_FALSE(driver().findByTestId("no-device-label", cell(r))) << "row " << r;
  }
  // Counted over the whole table, so a second add-camera view stacked in its own row by the
  // redraws would be caught as well.
  EXPECT_EQ(driver().findAll([](const View& v) { return v.className() == "DeviceListAddCameraView"; }, table()).size(),
            1u);
}

// Each row isolates one rule of precedence. Row 0 is both upgrading and changing Wi-Fi, row 4 is
// online with an empty app list, and row 5 is offline with no app key.
TEST_P(CloudListTest, StateIconFirstMatchWins) {
  const Value ours = Value::array({"tessara Lite"});
  replaceList({{"20000001", "Upgrading", "CAMERA", "1", ours, "B0:C5:54:00:01:01"},
               {"20000002", "WiFi", "CAMERA", "1", ours, "B0:C5:54:00:01:02"},
               {"20000003", "On", "CAMERA", "1", ours, "B0:C5:54:00:01:03"},
               {"20000004", "Off", "CAMERA", "0", ours, "B0:C5:54:00:01:04"},
               {"20000005", "NoApps", "CAMERA", "1", Value::array(), "B0:C5:54:00:01:05"},
               {"20000006", "NoAppsOff", "CAMERA", "0", Value(), "B0:C5:54:00:01:06"}});
  // Both in a Wi-Fi change too: the upgrade wins.
  hub->setDeviceIsProgressing(0, true, "20000001", "B0:C5:54:00:01:01", Value::object());
  hub->setDeviceIsProgressing(1, true, "20000001", "B0:C5:54:00:01:01", Value::object());
  hub->setDeviceIsProgressing(1, true, "20000002", "B0:C5:54:00:01:02", Value::object());
  // The progress states were set on the hub after the rows were drawn, so the table is reloaded to
  // draw the cells from them.
  table()->reloadData();
  window->layoutIfNeeded();
  // The upgrade's own text where the detail was, and no state picture.
  EXPECT_EQ(cell(0)->detailLabel->text(), platform::localizedString("INDICATOR_UPGRADING"));
  EXPECT_EQ(statusImage(0), "");
  // The picture named for a firmware upgrade belongs to the Wi-Fi change; the row that is really
  // upgrading shows text instead.
  EXPECT_EQ(statusImage(1), "devicelist_fw_upgrade");
  EXPECT_EQ(statusImage(2), "online_camera_signin");
  EXPECT_EQ(statusImage(3), "devicelist_state_off");
  EXPECT_EQ(statusImage(4), "devices_error_icon");
  // This device is offline too, yet shows the error icon and not the off icon: missing apps
  // outrank the online state.
  EXPECT_EQ(statusImage(5), "devices_error_icon");
}

TEST_P(CloudListTest, TwoRefreshesWithinThirtySecondsMakeOneRequest) {
  // Requests are counted from here, so list requests made while the fixture started do not matter.
  const size_t before = requests("/me/device/list");
  scriptAccount(threeDevices());
  ASSERT_TRUE(driver().pullToRefresh(table())) << driver().lastError();
  EXPECT_FALSE(barItem(false)->isEnabled());
  ASSERT_TRUE(waitFor([&] { return requests("/me/device/list") == before + 1 && !hub->isShowProgressHUD(); }));
  // Answered, still paused: the button and the pull do nothing.
  list->onClickedRefreshButton(nullptr);
  // Gives a request wrongly started by the button the chance to go out before the count is
  // checked.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(requests("/me/device/list"), before + 1);
  // After 29 s the pause still holds; the further 1.1 s makes 30.1 s and passes its end.
  advance(29);
  EXPECT_FALSE(barItem(false)->isEnabled());
  EXPECT_TRUE(list->isRefreshPaused());
  advance(1.1);
  EXPECT_TRUE(barItem(false)->isEnabled()) << "the refresh button comes back at 30 s";
  EXPECT_FALSE(list->isRefreshPaused());
  scriptAccount(threeDevices());
  list->onClickedRefreshButton(nullptr);
  ASSERT_TRUE(waitFor([&] { return requests("/me/device/list") == before + 2; }));
}

TEST_P(CloudListTest, FailedRefreshShowsTheCloudsMessage) {
  peer->script("/me/device/list",
               {CloudRestPeer::ReplyKind::Json, 400, R"({"error": {"code": 20, "message": "list is resting"}})"});
  list->onClickedRefreshButton(nullptr);
  ASSERT_TRUE(waitFor([&] { return driver().hasAlert(); }));
  EXPECT_EQ(driver().alertTag(), RemoteDeviceListViewController::kTagError);
  // A substring search leaves the alert free to put other text around the cloud's message.
  EXPECT_NE(alertMessage().find("list is resting"), std::string::npos) << alertMessage();
}

TEST_P(CloudListTest, DoneSendsEveryNumberInRowOrder) {
  longPress();
  // The hint has a different place on each idiom: the table's header on the phone, a page of its
  // own in the content navigation on the tablet.
  if (!tablet()) {
    auto hint = std::dynamic_pointer_cast<DeviceListSortingHintView>(table()->tableHeaderView());
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->lbPrompt()->text(), platform::localizedString("PROMPT_CHANGE_ORDER"));
  } else {
    EXPECT_EQ(contentNav()->topViewController()->className(), "DeviceListSortingHintViewController");
  }
  EXPECT_EQ(list->vcForNavBarSettings()->title(), platform::localizedString("CHANGE_ORDER_TITLE_ROW"));
  // Moving the last row to the top turns 1, 2, 3 into 3, 1, 2, the order expected in the request.
  ASSERT_TRUE(table()->userMoveRow(IndexPath::forRow(2, 0), IndexPath::forRow(0, 0)));
  acceptOrder({"10000003", "10000001", "10000002"});
  ASSERT_TRUE(driver().tapBarButton(barItem(false))) << "Done";
  EXPECT_FALSE(list->isOrdering());
  EXPECT_FALSE(table()->tableHeaderView());
  // Waits for the request and also for the progress display to go, so that the second ordering
  // does not begin while the first save is still running.
  ASSERT_TRUE(waitFor([&] { return !orderSent().empty() && !hub->isShowProgressHUD(); }));
  EXPECT_EQ(orderSent(), (std::vector<std::string>{"10000003", "10000001", "10000002"}));
  // Nothing moved: every number is sent all the same.
  acceptOrder({"10000003", "10000001", "10000002"});
  longPress();
  ASSERT_TRUE(driver().tapBarButton(barItem(false)));
  // Six numbers are the three of the first save plus the three of this one, as orderSent
  // accumulates.
  ASSERT_TRUE(waitFor([&] { return orderSent().size() == 6 && !hub->isShowProgressHUD(); }));
  EXPECT_EQ(orderSent(),
            (std::vector<std::string>{"10000003", "10000001", "10000002", "10000003", "10000001", "10000002"}));
  EXPECT_FALSE(driver().hasAlert());
}

TEST_P(CloudListTest, RefusedOrderSavingShowsTheCloudsMessage) {
  peer->script("/me/device/order_list",
               {CloudRestPeer::ReplyKind::Json, 400, R"({"error": {"code": 20, "message": "order refused"}})"});
  longPress();
  list->doneClicked();
  ASSERT_TRUE(waitFor([&] { return driver().hasAlert(); }));
  EXPECT_EQ(driver().alertTag(), RemoteDeviceListViewController::kTagError);
  EXPECT_NE(alertMessage().find("order refused"), std::string::npos) << alertMessage();
}

TEST_P(CloudListTest, CancelLeavesQuietlyOrAsksAndRestores) {
  // Moved away and back: the same order, no question.
  longPress();
  // The order goes from 1, 2, 3 to 2, 3, 1 and back to 1, 2, 3. Cancel must compare the resulting
  // order, not remember that rows were moved.
  table()->userMoveRow(IndexPath::forRow(0, 0), IndexPath::forRow(2, 0));
  table()->userMoveRow(IndexPath::forRow(2, 0), IndexPath::forRow(0, 0));
  ASSERT_TRUE(driver().tapBarButton(barItem(true))) << "Cancel";
  EXPECT_FALSE(driver().hasAlert());
  EXPECT_FALSE(list->isOrdering());
  EXPECT_EQ(list->vcForNavBarSettings()->title(), platform::localizedString("REMOTE_DEVICES_LIST_TITLE_ROW"));

  longPress();
  table()->userMoveRow(IndexPath::forRow(0, 0), IndexPath::forRow(2, 0));
  ASSERT_TRUE(driver().tapBarButton(barItem(true)));
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTag(), RemoteDeviceListViewController::kTagOrderChanged);
  EXPECT_TRUE(list->isOrdering()) << "ordering goes on under the question";
  // The first button keeps ordering.
  driver().topAlertView()->tapButtonAtIndex(0);
  // Lets the alert's answer be handled before the ordering state is read; the same holds after the
  // second button.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(list->isOrdering());
  ASSERT_TRUE(driver().tapBarButton(barItem(true)));
  ASSERT_TRUE(driver().hasAlert());
  driver().topAlertView()->tapButtonAtIndex(1);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(list->isOrdering());
  std::vector<std::string> names;
  for (int64_t r = 0; r < 3; ++r) names.push_back(cell(r)->primaryLabel->text());
  EXPECT_EQ(names, (std::vector<std::string>{"Hall", "Gate", "Store"}));
  // The old order must be back in the hub's list as well as in the rows, since other code reads
  // the devices from there.
  EXPECT_EQ(platform::stringValue(*hub->remoteDevice()->dictionaryAt(0), "korvono"), "10000001");
  // None of the cancels in this test may send an order to the cloud.
  EXPECT_TRUE(orderSent().empty());
}

TEST_P(CloudListTest, OneLongPressRecogniserHoweverOftenTheLastRowShows) {
  for (int i = 0; i < 5; ++i) {
    table()->reloadData();
    window->layoutIfNeeded();
  }
  EXPECT_EQ(list->longPressRecognizerCount(), 1u);
  longPress();
  EXPECT_EQ(list->longPressRecognizerCount(), 0u) << "the recogniser that fired is removed";
  acceptOrder({"10000001", "10000002", "10000003"});
  list->doneClicked();
  waitFor([&] { return !hub->isShowProgressHUD(); });
  // Drawing the last row again after ordering has ended must bring back exactly one recogniser,
  // otherwise the list could not be ordered a second time.
  table()->reloadData();
  window->layoutIfNeeded();
  EXPECT_EQ(list->longPressRecognizerCount(), 1u);
}

TEST_P(CloudListTest, ListReplacedWhileOrderingCountsAsChanged) {
  // Ordering starts first, so that compareList has the earlier order to hold the changed list
  // against.
  longPress();
  // A new, shorter list arrives in the hub's container the list shows.
  auto& entries = *hub->remoteDevice()->allDevicesArray();
  entries.pop_back();
  EXPECT_TRUE(list->compareList());
  entries.push_back(Value{{"korvono", "10000003"}});
  // The list is now 1, 2, 3, 9. Its first three numbers match the old order, so only the extra
  // entry can make it count as changed; comparing just the old length would miss it.
  entries.push_back(Value{{"korvono", "10000009"}});
  EXPECT_TRUE(list->compareList());
}

TEST_P(CloudListTest, FirmwareProgressUpdatesItsRowOnly) {
  platform::RunLoop::main().runUntilIdle();
  // The neighbour's text is kept beforehand, so the test can show that the notice left that row
  // alone.
  const std::string gateBefore = cell(1)->detailLabel->text();
  NotificationCenterHandler::sharedInstance().postNotificationName(
      "fwUpgradeStatusChange", FWUpgradeStatus("b0c554000001", Value(42), Value(2)));
  auto percent = driver().findByTestId("fwPercentage", cell(0));
  ASSERT_TRUE(percent);
  EXPECT_EQ(platform::ui::testing::Driver::textOf(*percent), "42%");
  EXPECT_EQ(cell(0)->detailLabel->text(), platform::localizedString("DOWNLOADING"));
  EXPECT_EQ(cell(1)->detailLabel->text(), gateBefore);
  EXPECT_FALSE(driver().findByTestId("fwPercentage", cell(1)));
  // A MAC address of no entry changes nothing.
  NotificationCenterHandler::sharedInstance().postNotificationName("fwUpgradeStatusChange",
                                                                   FWUpgradeStatus("b0c5540000ff", Value(7), Value(2)));
  // One percentage view in the whole table means that row 0 keeps its own and the unknown address
  // added none.
  EXPECT_EQ(driver().findAll([](const View& v) { return v.testId() == "fwPercentage"; }, table()).size(), 1u);
}

TEST_P(CloudListTest, AddCameraWithoutWiFiAsksForIt) {
  // The network is reachable, but over the mobile connection and not Wi-Fi, so the alert must
  // depend on the kind of connection and not on being offline.
  platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) -> std::optional<uint32_t> {
    return platform::net::kReachabilityReachable | platform::net::kReachabilityIsWWAN;
  });
  platform::net::setRadioAccessTechnologyProvider([] { return platform::net::RadioAccessTechnology::LTE; });
  // With three devices, row 3 is the add-camera row.
  driver().selectRow(table(), IndexPath::forRow(3, 0));
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(alertMessage(), platform::localizedString("ALERT_MSG_WIFI_REQUIRED"));
  EXPECT_EQ(driver().alertTitle(), platform::localizedString("ALERT_TITLE_WIFI_REQUIRED"));
}

TEST_P(CloudListTest, InvalidAuthenticationOnAppearingAsksTheHub) {
  // The progress poll found the authentication invalid while a device page was on top.
  peer->script("/me/device/info", {CloudRestPeer::ReplyKind::Json, 412, R"({"error": {"code": 412}})"});
  hub->setCurrExecuteCommand(0x104);
  if (!tablet()) phoneNavigation()->pushViewController(standin_pages::page("StandInDevicePage"), false);
  hub->tsi()->checkDeviceAndAccountSecurity(std::string("10000001"));
  // The cloud's 412 answer sets the hub's flag asynchronously. It must be set before the list
  // appears, because the appearing is what brings up the alert checked below.
  ASSERT_TRUE(waitFor([&] { return hub->isAuthenticationInvalid(); }));
  // Called by hand to stand for the return to the list; on the phone the device page pushed above
  // is still on top.
  list->viewDidAppear(false);
  ASSERT_TRUE(driver().hasAlert());
  EXPECT_EQ(driver().alertTag(), RemoteDeviceListViewController::kTagAuthFailed);
}

// Runs every test of the suite twice, once per idiom, so a new test must hold for both or branch
// on tablet().
INSTANTIATE_TEST_SUITE_P(Idioms, CloudListTest, ::testing::Bool(), idiomName);

}  // namespace
