// The local device list as the application shows it (the phone's first tab, the tablet's master
// column) on the real hub and integrator, against simulated discovery devices on loopback, on the
// virtual clock: the scan and its refresh state, the rows' decoration, the tap road to the device
// and the page it opens, the phone's password alert, the failures' alerts, the join road and the
// entry to the setup wizard.
#include "Classes/Devices/LocalDeviceListViewController.h"

#include <fstream>
#include <sstream>

#include "Classes/Core/ContentController.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/DeviceListViewCell.h"
#include "Classes/Devices/ServiceController.h"
#include "Classes/Devices/TessaraPasswordViewController.h"
#include "Classes/Utility/NSStringCategories.h"
#include "LocalNetworkFixture.h"
#include "libs/myDebugModule/myDebug.h"
#include "platform/foundation/Localization.h"

using namespace platform::ui;
using devicetest::device;
using platform::Value;

namespace {

constexpr const char* kLocalListPassword = "admin123";
// The home network of most tests: a registered camera, an unregistered (joinable) one and a camera
// no application opens.
constexpr const char* kRegMac = "00:1A:2B:3C:4D:21";
constexpr const char* kListJoinMac = "00:1A:2B:3C:4D:22";
constexpr const char* kNoAppMac = "00:1A:2B:3C:4D:23";

void wifi(bool on) {
  platform::net::setFlagsProvider([on](const platform::net::ReachabilityTarget&) {
    return std::optional<uint32_t>(on ? uint32_t{platform::net::kReachabilityReachable} : 0u);
  });
}

void addNoAppRecord(TessaraGlobalHandler& hub) {
  tessaraDevices::Entries entries;
  if (auto d = hub.localDevice())
    for (int64_t i = 0; i < static_cast<int64_t>(d->count()); ++i) entries.emplace_back(*d->recordAt(i));
  DeviceWCPInfo noApp;
  noApp.decode(Value{{"mac", kNoAppMac}, {"model", "TC-0000"}, {"name", "Attic"}, {"reg", true}, {"hasPW", true}});
  entries.emplace_back(noApp);
  hub.setLocalDevice(std::make_shared<tessaraDevices>(std::move(entries)));
}

class LocalList : public devicetest::LocalNetworkHub, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {}
  bool tablet() const { return GetParam(); }
  void start(bool withDevices = true) {
    wifi(true);
    if (withDevices) {
      reg = &lan.addDevice(device(kRegMac, "Hall", kLocalListPassword, true));
      join = &lan.addDevice(device(kListJoinMac, "Yard", kLocalListPassword, false));
    }
    startOnLan(tablet());
    list = localList();
    ASSERT_TRUE(list);
    showLocalList();
    ASSERT_TRUE(refreshButton());
  }
  platform::ui::testing::Driver driver() const { return platform::ui::testing::Driver(window); }
  BarButtonItemPtr refreshButton() const { return list->vcForNavBarSettings()->navigationItem().rightBarButtonItem(); }
  std::shared_ptr<TableView> table() const { return list->listtableView(); }
  // Waits for the first scan's answer; the list then also holds a camera no application opens (a
  // scan never lists one for this application: it comes from an older archive).
  void scanned() {
    // Replies come in real time, one device after the other: wait for both cameras.
    ASSERT_TRUE(pump([&] { return list->acceptsTaps() && hub->localDevice() && hub->localDevice()->count() >= 2; }));
    addNoAppRecord(*hub);
    list->updateDeviceList();
    window->layoutIfNeeded();
  }
  int64_t rowOf(const std::string& mac) const {
    auto d = hub->localDevice();
    for (int64_t i = 0; d && i < static_cast<int64_t>(d->count()); ++i)
      if (d->recordAt(i)->mac() == mac) return i;
    return -1;
  }
  std::shared_ptr<DeviceListViewCell> cell(int64_t row) const {
    return std::dynamic_pointer_cast<DeviceListViewCell>(table()->cellForRowAtIndexPath({0, row}));
  }
  // The page the list opened: the detail pane's top (tablets) or the main navigation's (phones).
  std::shared_ptr<ViewController> openedPage() const {
    if (auto root = hub->mainRootController())
      return root->splitViewController()->contentNavController()->topViewController();
    return hub->mainNavigationController()->topViewController();
  }
  std::shared_ptr<TextField> alertField() const {
    auto d = driver();
    if (auto c = d.topAlertController()) return c->textFields().empty() ? nullptr : c->textFields()[0];
    if (auto a = d.topAlertView()) return a->textFieldAtIndex(0);
    return nullptr;
  }
  void signedInWithCloudList(const std::vector<std::string>& macs) {
    platform::UserDefaults::standard().setObject("signin", true);
    setCloudList(macs);
  }

  tessara::peers::WcpDevicePeer* reg = nullptr;
  tessara::peers::WcpDevicePeer* join = nullptr;
  std::shared_ptr<LocalDeviceListViewController> list;
};

// ---- scanning ----

TEST_P(LocalList, TapsAreRefusedUntilTheScanAnswersAndRefreshComesBackAt55Seconds) {
  ASSERT_NO_FATAL_FAILURE(start());
  auto d = driver();
  EXPECT_TRUE(list->runRefresh());
  EXPECT_FALSE(refreshButton()->isEnabled());
  EXPECT_FALSE(list->acceptsTaps());
  EXPECT_EQ(list->vcForNavBarSettings()->title(), platform::localizedString("LOCAL_CAMERAS_LIST_TITLE_ROW"));
  ASSERT_NO_FATAL_FAILURE(scanned());
  // The cameras with a password this application opens, the archived one and the add-camera row.
  EXPECT_EQ(table()->numberOfRowsInSection(0), 4);
  EXPECT_FALSE(refreshButton()->isEnabled());
  advance(60);
  EXPECT_TRUE(refreshButton()->isEnabled());
  EXPECT_FALSE(list->runRefresh());
  EXPECT_TRUE(d.tapBarButton(refreshButton()));
  EXPECT_FALSE(list->acceptsTaps());
  EXPECT_FALSE(refreshButton()->isEnabled());
}

TEST_P(LocalList, AnEmptyNetworkShowsScanningThenNoDeviceAt55Seconds) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  auto& loop = platform::RunLoop::main();
  const auto started = loop.now();
  auto panel = list->addLocalCameraView();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->lbNoCameraPrompt->text(), platform::localizedString("PROMPT_CAMERAS_SCANNING"));
  // Before the first scan answers a tablet already offers the add-camera row.
  EXPECT_EQ(table()->numberOfRowsInSection(0), tablet() ? 1 : 0);
  ASSERT_TRUE(pump([&] { return list->acceptsTaps(); }, 50));
  window->layoutIfNeeded();
  EXPECT_EQ(table()->numberOfRowsInSection(0), tablet() ? 1 : 0);
  // Phones show the panel over the empty table; tablets keep the add-camera row instead.
  if (tablet()) {
    EXPECT_FALSE(panel->superview());
  } else {
    EXPECT_FALSE(panel->isHidden());
  }
  const double elapsed = std::chrono::duration<double>(loop.now() - started).count();
  ASSERT_LT(elapsed, 54);
  advance(54 - elapsed);
  EXPECT_EQ(panel->lbNoCameraPrompt->text(), platform::localizedString("PROMPT_CAMERAS_SCANNING"));
  advance(2);
  EXPECT_EQ(panel->lbNoCameraPrompt->text(), platform::localizedString("PROMPT_NO_DEVICE"));
}

TEST_P(LocalList, ALaterScanIsNotEndedByTheEarlierScansRestore) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(scanned());
  advance(30);
  // A second scan (the device bound answer, or the registration alert) 30 s after the first.
  list->onClickedRefreshButton(nullptr);
  advance(30);  // the first scan's 55 s have passed
  EXPECT_TRUE(list->runRefresh());
  EXPECT_FALSE(refreshButton()->isEnabled());
  advance(26);
  EXPECT_FALSE(list->runRefresh());
  EXPECT_TRUE(refreshButton()->isEnabled());
}

TEST_P(LocalList, EnteringSetupEndsTheRefreshStateAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_FALSE(list->acceptsTaps());
  NotificationCenterHandler::sharedInstance().postNotificationName(kEnteringSetupNotification);
  EXPECT_TRUE(list->acceptsTaps());
  EXPECT_TRUE(refreshButton()->isEnabled());
}

TEST_P(LocalList, ThePanelsWifiPromptFollowsTheNetworkKind) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  ASSERT_TRUE(pump([&] { return list->acceptsTaps(); }));
  auto panel = list->addLocalCameraView();
  wifi(false);
  table()->reloadData();
  EXPECT_FALSE(panel->lbSwitchToWifiPrompt->isHidden());
  wifi(true);
  table()->reloadData();
  EXPECT_TRUE(panel->lbSwitchToWifiPrompt->isHidden());
}

// ---- decoration ----

TEST_P(LocalList, RowsShowTheirStateIconOrAJoinButton) {
  ASSERT_NO_FATAL_FAILURE(start());
  signedInWithCloudList({});
  ASSERT_NO_FATAL_FAILURE(scanned());
  auto d = driver();
  auto icon = [&](const char* mac) {
    auto c = cell(rowOf(mac));
    if (!c || !c->statusIamgeView) return std::string("no cell or icon view");
    return c->statusIamgeView->image() ? c->statusIamgeView->testId() : std::string();
  };
  if (!tablet()) {
    EXPECT_EQ(icon(kRegMac), "online_camera_not_signin");
  }
  EXPECT_EQ(icon(kNoAppMac), "devices_error_icon");
  EXPECT_EQ(icon(kListJoinMac), "");
  auto joinButton = d.findByTestId("join-button", cell(rowOf(kListJoinMac)));
  ASSERT_TRUE(joinButton);
  EXPECT_EQ(joinButton->tag(), rowOf(kListJoinMac));
  EXPECT_DOUBLE_EQ(joinButton->frame().width(), 50);
  EXPECT_FALSE(d.findByTestId("join-button", cell(rowOf(kRegMac))));
  // Bound to the signed-in account.
  signedInWithCloudList({"001a2b3c4d21"});
  table()->reloadData();
  if (!tablet()) {
    EXPECT_EQ(icon(kRegMac), "online_camera_signin");
  }
  // A device whose firmware is being upgraded shows its progress instead of an icon.
  hub->setDeviceIsProgressing(0, true, "", kRegMac, Value::object());
  table()->reloadData();
  EXPECT_EQ(icon(kRegMac), "");
  // A record without password and not registered (only the setup road makes one) is a new device.
  DeviceWCPInfo fresh;
  fresh.decode(Value{{"mac", "00:1A:2B:3C:4D:99"}, {"apps", Value::array({"tessara"})}});
  auto c = cell(rowOf(kRegMac));
  list->setTableViewCellStatusIcon(*c, fresh);
  EXPECT_EQ(c->statusIamgeView->testId(), "new_device");
}

TEST_P(LocalList, AReusedCellKeepsNoJoinButtonOfItsEarlierRow) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(scanned());
  auto d = driver();
  // The cell of the joinable device shows the registered one after a reload in another order.
  auto joinCell = cell(rowOf(kListJoinMac));
  ASSERT_TRUE(d.findByTestId("join-button", joinCell));
  auto again = list->cellForRowAtIndexPath(*table(), {0, rowOf(kRegMac)});
  if (again == joinCell) {
    EXPECT_FALSE(d.findByTestId("join-button", joinCell));
  }
  // A stale button whose row is past the list joins nothing.
  Button stale;
  stale.setTag(99);
  list->onJoinClick(stale);
  EXPECT_FALSE(list->isJoin());
  EXPECT_FALSE(hub->currLocalDeviceMac());
}

// ---- tap road ----

struct TapCase {
  const char* name;
  const char* mac;
  bool bound;
  bool saved;
  bool tablet;
  const char* sent;    // the request that reached the device: "3" network read, "7" password, "" none
  const char* opened;  // the page opened, "" none
};

class Taps : public devicetest::LocalNetworkHub, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, ReachTheDeviceAndOpenThePage) {
  const auto& row = GetParam();
  wifi(true);
  auto* regPeer = &lan.addDevice(device(kRegMac, "Hall", kLocalListPassword, true));
  auto* joinPeer = &lan.addDevice(device(kListJoinMac, "Yard", kLocalListPassword, false));
  startOnLan(row.tablet);
  auto list = localList();
  ASSERT_TRUE(list);
  showLocalList();
  ASSERT_TRUE(pump([&] { return list->acceptsTaps() && hub->localDevice() && hub->localDevice()->count() >= 2; }));
  addNoAppRecord(*hub);
  list->updateDeviceList();
  window->layoutIfNeeded();
  if (row.bound) {
    // Bound to the signed-in account: the cloud list holds the device with its password.
    platform::UserDefaults::standard().setObject("signin", true);
    hub->setRemoteDevice(std::make_shared<tessaraDevices>(tessaraDevices::Entries{
        Value{{"korvono", "10000001"}, {"mac", nsstring::filteredMAC(row.mac)}, {"password", kLocalListPassword}}}));
  }
  int64_t idx = -1;
  for (int64_t i = 0; i < static_cast<int64_t>(hub->localDevice()->count()); ++i)
    if (hub->localDevice()->recordAt(i)->mac() == std::string(row.mac)) idx = i;
  ASSERT_GE(idx, 0);
  const DeviceWCPInfo record = *hub->localDevice()->recordAt(idx);
  if (row.saved) {
    // Kept across runs: the list's "saved" password.
    hub->saveDevice(record, kLocalListPassword, 0);
    hub->saveDevice(record, "", 1);
  }
  auto* peer = std::string(row.mac) == kListJoinMac ? joinPeer : regPeer;
  const size_t reads = peer->requestCount("3"), checks = peer->requestCount("7");
  const std::string opened = row.opened;
  platform::ui::testing::Driver d(window);
  ASSERT_TRUE(d.selectRow(list->listtableView(), {0, idx})) << d.lastError();
  pump([&] { return hub->iProgressHUDStackCount() == 0 && (d.hasAlert() || peer->requestCount("3") > reads); }, 8);
  pump([&] { return hub->iProgressHUDStackCount() == 0; }, 8);
  advance(1);  // the push's transition
  const std::string sent = row.sent;
  ASSERT_TRUE(opened == "alert" || !d.hasAlert()) << d.alertTitle() << " / " << d.alertMessage();
  EXPECT_EQ(peer->requestCount("3") > reads, sent.find('3') != std::string::npos) << sent;
  EXPECT_EQ(peer->requestCount("7") > checks, sent.find('7') != std::string::npos) << sent;
  std::shared_ptr<ViewController> top;
  if (auto root = hub->mainRootController())
    top = root->splitViewController()->contentNavController()->topViewController();
  else
    top = hub->mainNavigationController()->topViewController();
  if (opened == "alert") {
    EXPECT_TRUE(d.hasAlert());
  } else if (opened == "comingSoon") {
    ASSERT_FALSE(Application::shared().openedURLs().empty());
    EXPECT_EQ(Application::shared().openedURLs().back(), "https://www.cloud.test/soon");
    EXPECT_FALSE(d.hasAlert());
  } else if (opened.empty()) {
    EXPECT_FALSE(d.hasAlert()) << d.alertTitle();
  } else {
    ASSERT_TRUE(top);
    EXPECT_EQ(top->className(), opened);
    if (auto live = std::dynamic_pointer_cast<ArgumentsPage>(top); live && opened != "TessaraPasswordViewController") {
      const Value& args = live->pageArguments();
      const Value& dev = args.at(row.tablet ? "InfoDict" : "tessaraDevice");
      EXPECT_EQ(dev.at("mac"), row.mac);
      EXPECT_EQ(dev.at("group"), "CAMERA");
      EXPECT_EQ(dev.at("model"), "TC-3000");
      if (row.tablet) {
        EXPECT_EQ(args.at("nibName"), "IPCamLiveVC_Standard_iPad");
        EXPECT_EQ(args.at("Mode"), 1);
        EXPECT_EQ(args.at("StartStreamFlag"), true);
      } else {
        EXPECT_EQ(args.at("isLocalDevice"), true);
        EXPECT_EQ(args.at("isJoinHintShown"), std::string(row.mac) == kListJoinMac);
      }
    }
    if (auto page = std::dynamic_pointer_cast<TessaraPasswordViewController>(top)) {
      EXPECT_EQ(page->layoutType(), TessaraPasswordViewController::kLayoutView);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Taps,
    ::testing::Values(
        TapCase{"boundPhone", kRegMac, true, false, false, "3", "StandardLiveViewController"},
        TapCase{"boundTablet", kRegMac, true, false, true, "3", "IPCamLiveVC"},
        TapCase{"savedPhone", kRegMac, false, true, false, "73", "StandardLiveViewController"},
        TapCase{"savedTablet", kRegMac, false, true, true, "73", "IPCamLiveVC"},
        TapCase{"unknownPasswordPhone", kRegMac, false, false, false, "", "alert"},
        TapCase{"unknownPasswordTablet", kRegMac, false, false, true, "", "TessaraPasswordViewController"},
        TapCase{"unregisteredSavedPhone", kListJoinMac, false, true, false, "3", "StandardLiveViewController"},
        TapCase{"unregisteredSavedTablet", kListJoinMac, false, true, true, "3", "IPCamLiveVC"},
        TapCase{"unregisteredPhone", kListJoinMac, false, false, false, "", "alert"},
        TapCase{"unregisteredTablet", kListJoinMac, false, false, true, "", "TessaraPasswordViewController"},
        TapCase{"noAppPhone", kNoAppMac, false, false, false, "", "comingSoon"},
        TapCase{"noAppTablet", kNoAppMac, false, false, true, "", "comingSoon"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the phone's password alert ----

struct AlertCase {
  const char* name;
  const char* typed;
  const char* alertKey;  // the alert that follows ("" none: the password was checked)
};

class PhonePasswordAlert : public LocalList {};

TEST_P(PhonePasswordAlert, TypedPasswordsAreCheckedOnlyWhenValid) {
  const std::vector<AlertCase> cases = {
      {"five", "abcde", "ERR_MSG_DEVICE_PASSWORD_INVALID"},
      {"space", "abc def", "ERR_MSG_DEVICE_PASSWORD_INVALID"},
      {"six", "abc123", ""},
      {"thirty", "abcdefghijklmnopqrstuvwxyz0123", ""},
  };
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(scanned());
  auto d = driver();
  const int64_t row = rowOf(kRegMac);
  // Empty: Done stays off, nothing is sent.
  ASSERT_TRUE(d.selectRow(table(), {0, row}));
  ASSERT_TRUE(alertField());
  EXPECT_FALSE(d.answerAlert("UI_BTN_DONE"));
  EXPECT_TRUE(d.answerAlert("UI_BTN_CANCEL"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t checks = reg->requestCount("7");
    ASSERT_TRUE(d.selectRow(table(), {0, row})) << d.lastError();
    auto field = alertField();
    ASSERT_TRUE(field);
    d.typeText(field, c.typed);
    ASSERT_TRUE(d.answerAlert("UI_BTN_DONE")) << d.lastError();
    platform::RunLoop::main().runUntilIdle();
    if (std::string(c.alertKey).empty()) {
      ASSERT_TRUE(pump([&] { return hub->iProgressHUDStackCount() == 0 && d.hasAlert(); }));
      EXPECT_EQ(reg->requestCount("7"), checks + 1);
      // A wrong password for this device: the device's own text under the wrong-password title.
      EXPECT_EQ(d.alertTitle(), platform::localizedString("ERR_TITLE_DEVICE_PASSWORD_WRONG"));
      EXPECT_EQ(d.alertMessage(), platform::localizedString("ERR_MSG_DEVICE_PASSWORD_WRONG"));
      ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
      // OK clears the current device.
      EXPECT_FALSE(hub->currLocalDeviceMac());
    } else {
      ASSERT_TRUE(d.hasAlert());
      EXPECT_EQ(d.alertMessage(), platform::localizedString(c.alertKey));
      EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagError);
      EXPECT_EQ(reg->requestCount("7"), checks);
      ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
    }
    platform::RunLoop::main().runUntilIdle();
  }
}

// ---- failures ----

TEST_P(LocalList, FailuresGiveTheirAlerts) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(scanned());
  auto d = driver();
  // A device busy with an upgrade: the upgrading alert, nothing sent.
  hub->setDeviceIsProgressing(0, true, "", kRegMac, Value::object());
  const size_t before = reg->requestCount("7") + reg->requestCount("3");
  ASSERT_TRUE(d.selectRow(table(), {0, rowOf(kRegMac)}));
  // The presenter shows the upgrading alert (2377) as a plain error alert.
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagError);
  EXPECT_NE(d.alertMessage().find(platform::localizedString("INDICATOR_UPGRADING")), std::string::npos);
  EXPECT_EQ(reg->requestCount("7") + reg->requestCount("3"), before);
  ASSERT_FALSE(d.alertButtons().empty());
  ASSERT_TRUE(d.answerAlert(d.alertButtons().front()));
  hub->setDeviceIsProgressing(0, false, "", kRegMac, Value::object());
  platform::RunLoop::main().runUntilIdle();

  // The network read of the device fails: its text, no delegate.
  join->refuse("3", 4);
  hub->saveDevice(*hub->localDevice()->recordAt(rowOf(kListJoinMac)), kLocalListPassword, 0);
  hub->saveDevice(*hub->localDevice()->recordAt(rowOf(kListJoinMac)), "", 1);
  ASSERT_TRUE(d.selectRow(table(), {0, rowOf(kListJoinMac)}));
  ASSERT_TRUE(pump([&] { return d.hasAlert(); }));
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagError);
  EXPECT_EQ(d.alertTitle(), "");
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  platform::RunLoop::main().runUntilIdle();

  // The cloud registration read fails: its button scans again.
  WCPResponseData registration;
  registration.event = 0x10C;
  list->onWCPDidReceiveData(registration);
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagRegistrationRead);
  EXPECT_EQ(d.alertMessage(), platform::localizedString("ERR_MSG_DEVICE_PASSWORD_WRONG"));
  advance(60);
  ASSERT_FALSE(list->runRefresh());
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  EXPECT_TRUE(list->runRefresh());
  platform::RunLoop::main().runUntilIdle();

  // A refused binding: the account answer's text.
  TessaraAccountResponseData refused;
  refused.event = 0x107;
  refused.strMessage = "binding refused";
  list->onTessaraAccountDidReceiveData(refused);
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagError);
  EXPECT_EQ(d.alertMessage(), "binding refused");
  hub->setCurrLocalDeviceMac(std::string(kRegMac));
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  EXPECT_FALSE(hub->currLocalDeviceMac());
}

// ---- add camera ----

TEST_P(LocalList, AddCameraNeedsWifiThenLogsTheSourceAndOpensTheWizard) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(scanned());
  auto d = driver();
  wifi(false);
  ASSERT_TRUE(d.selectRow(table(), {0, 3}));  // the add-camera row
  EXPECT_EQ(d.alertTitle(), platform::localizedString("ALERT_TITLE_WIFI_REQUIRED"));
  EXPECT_EQ(d.alertTag(), LocalDeviceListViewController::kTagError);
  EXPECT_FALSE(hub->isInSetupFlow());
  ASSERT_TRUE(d.answerAlert("UI_BTN_OK"));
  wifi(true);
  const std::string log = myDebug::initLogger();
  ASSERT_FALSE(log.empty());
  for (uint64_t source : {2u, 1u, 0u}) list->onAddCameraClick(source);
  myDebug::flushLogger();
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  const std::string lines = text.str();
  EXPECT_NE(lines.find("P[1]"), std::string::npos) << lines;
  EXPECT_NE(lines.find("P[2]"), std::string::npos) << lines;
  EXPECT_NE(lines.find("P[3]"), std::string::npos) << lines;
  // Each entry opens with the identification line ("info" is written as the edition and phone).
  EXPECT_LT(lines.find("I["), lines.find("P[1]")) << lines;
  myDebug::removeLogger();
  EXPECT_TRUE(hub->isInSetupFlow());
  platform::RunLoop::main().advanceSeconds(2);
  if (tablet()) {
    // The wizard comes in a navigation of its own, slid over the split view.
    auto children = hub->mainRootController()->childViewControllers();
    ASSERT_FALSE(children.empty());
    auto nav = std::dynamic_pointer_cast<NavigationController>(children.back());
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->viewControllers().front()->className(), "QRCodeViewController");
  } else {
    EXPECT_EQ(hub->mainNavigationController()->topViewController()->className(), "QRCodeViewController");
  }
}

INSTANTIATE_TEST_SUITE_P(Idioms, LocalList, ::testing::Bool(), idiomName);
INSTANTIATE_TEST_SUITE_P(Phone, PhonePasswordAlert, ::testing::Values(false), idiomName);

}  // namespace
