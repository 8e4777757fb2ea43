// The camera Wi-Fi page on the real hub, integrator and camera connection, signed in to the
// simulated home network over 127.0.0.1, phone and tablet: the camera's state then its survey, the
// list as shown, the password prompt, a change read back at the camera, the device list after a
// confirmed change, the Ethernet reminders, a refused change and the settings applies after one.
#include "../Devices/DevicePagesHome.h"
#include "Classes/CameraSettings/IPCamSetting.h"
#include "Classes/CameraSettings/IPCamSetting_EmailVC.h"
#include "Classes/CameraSettings/IPCamSetting_WirelessTVC.h"
#include "Classes/Devices/DeviceMenuViewController.h"
#include "Classes/UIKit/CustomWiFiSettingTableViewCtrler.h"
#include "Classes/UIKit/SingleSelectionTableViewController.h"
#include "Classes/UIKit/WirelessListCell.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/CameraSettingsPeer.h"
#include "peers/relay/RelayTcpServer.h"
#include "platform/foundation/Settings.h"

namespace devicetests {
namespace {

using platform::ui::IndexPath;
using Network = tessara::peers::CameraSettingsPeer::Network;

// Fixture run once per value of its bool parameter, which start() receives to choose the idiom.
// SetUp brings the long-lived simulated camera back to a known state and finds its key; a test
// then arranges the survey, opens the page with openWireless, acts through driver or the page's
// own methods, and checks three places: the page, the hub, and the camera's stored values through
// cam(). The survey has to be set before openWireless, because the page reads it while opening.
class CameraWirelessHome : public DevicePagesHome, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // A fatal assertion inside start() returns from start() alone; the wrapper makes SetUp stop as
    // well, so nothing below runs on a half-started app.
    ASSERT_NO_FATAL_FAILURE(start(GetParam()));
    registerCameraSettingsPages();
    camera = cloudDevice("CAMERA");
    // The hub calls in these tests address the camera by this key, so an empty one ends the test
    // here instead of showing up later as waits that run out.
    key = platform::stringValue(camera, "korvono");
    ASSERT_FALSE(key.empty());
    // The home network lives for the whole suite: each test starts from the camera on "home".
    cam().set("/config/wireless.cgi", "enable", "on");
    cam().set("/config/wireless.cgi", "essid", "home");
    // The entries hold the name, whether a password is needed, and the signal strength. The
    // default set has one secured network, which is the joined one, and one open network.
    cam().setSurvey({{"home", true, 80}, {"guest net", false, 40}});
    cam().setRefuseWirelessWrite(false);
    // This flag is declared outside the fixture and the tests wait for it to become true. Left set
    // by an earlier test, it would satisfy those waits before anything had happened.
    isListRefreshPending = false;
  }
  void TearDown() override {
    // Repeated here as well as in SetUp because a test that stops half way would leave the camera
    // refusing writes, and the simulated home outlives the test. It comes before the base class
    // teardown, while home() can still be used.
    cam().setRefuseWirelessWrite(false);
    DevicePagesHome::TearDown();
  }
  // Gives the simulated camera's settings, used both to arrange a test and to read back what
  // really arrived there.
  tessara::peers::CameraSettingsPeer& cam() { return home()->cameraSettings(); }
  std::string mac() const { return platform::stringValue(camera, "mac"); }

  // The camera's connection as its live page leaves it.
  void connectCamera() {
    // Kept in a member so that the delegate lives on after this method returns, for as long as the
    // test uses the connection.
    viewer = std::make_shared<Viewer>();
    // The delegate is registered before the video starts, so it is in place for whatever the
    // connection delivers first.
    hub->camSetDelegate(2, key, viewer);
    hub->camStartVideo(2, key, std::nullopt);
    // The presence of the LED section is taken as the sign that the camera's settings have come
    // in. It says nothing about the other sections: the email tests wait for EMAIL separately.
    ASSERT_TRUE(waitFor([&] {
      const Value c = hub->camGetConfigureInfo(key);
      return c.is_object() && c.contains("LED");
    }));
    // Any progress display left from connecting is closed here, so that the later checks on the
    // display see the one belonging to the page or command under test.
    hub->forceCloseProgressHUD();
    settle();
  }
  // The Wi-Fi page of the cloud camera on top of a page standing for the device list's road (so
  // that the phone's way back to index 1 is seen), its survey read. ethernet: the camera reports
  // the Ethernet feature (the Wi-Fi switch row).
  std::shared_ptr<IPCamSetting_WirelessTVC> openWireless(bool ethernet) {
    // Returns the page once its state and survey are in, or null if it could not be opened, which
    // callers check before using it. Connecting comes first because the page's two reads go to the
    // camera.
    connectCamera();
    below = HubPages::make("DeviceMenuViewController");
    nav()->pushViewController(below, false);
    settle();
    Value dict = camera;
    Value features = Value::array();
    // Ethernet is dropped from the reported features and put back below if asked for, so the page
    // sees it once or not at all, whatever the device reports. With features A and Ethernet, false
    // gives A, and true gives A and Ethernet.
    for (const auto& f : camera.value("feature", Value::array()))
      if (f != "Ethernet") features.push_back(f);
    if (ethernet) features.push_back("Ethernet");
    dict["feature"] = features;
    depth = nav()->viewControllers().size();
    auto page = open<IPCamSetting_WirelessTVC>("IPCamSetting_WirelessTVC", Value{{"mode", 1}, {"infoDict", dict}});
    if (!page) return nullptr;
    // EXPECT is used because a fatal ASSERT expands to a plain return, which does not compile in a
    // method that returns a value. After a failed wait the page is still returned, and the message
    // shows how far the reads got.
    EXPECT_TRUE(waitFor([&] { return page->wifiEnable() && !page->wirelessDataArray().empty(); }))
        << page->wifiSSID() << " " << page->wirelessDataArray().size();
    EXPECT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); })) << "both reads close their display";
    settle();
    return page;
  }
  // Reads the names from the cells rather than from the page's data, so that order and filtering
  // are checked as the user sees them.
  std::vector<std::string> shownNames(IPCamSetting_WirelessTVC& page) {
    std::vector<std::string> out;
    const int64_t rows = page.tableView()->numberOfRowsInSection(1);
    // The last row of section 1 is the manual entry and is left out: with 4 rows the loop reads
    // rows 0 to 2. The signed count also makes an empty section give an empty list.
    for (int64_t r = 0; r + 1 < rows; ++r) {
      // The table can have no cell to give for a row, for instance one that is not on screen; the
      // page is then asked to supply the cell itself. The braces hold the row first, then the
      // section.
      auto cell = std::dynamic_pointer_cast<WirelessListCell>(page.tableView()->cellForRowAtIndexPath({r, 1}));
      if (!cell) cell = std::dynamic_pointer_cast<WirelessListCell>(
                       page.cellForRowAtIndexPath(*page.tableView(), IndexPath::forRow(r, 1)));
      // A placeholder keeps the position of a row without a usable cell, so a comparison with the
      // expected list fails at that row instead of shifting the names after it.
      out.push_back(cell ? cell->ssidLabel->text() : "<none>");
    }
    return out;
  }
  // Finds the row by the exact, case-sensitive name; the index in the page's list serves as the
  // row in section 1. The first match wins, and -1 means that the network is not listed.
  int64_t rowOf(IPCamSetting_WirelessTVC& page, const std::string& ssid) {
    const auto& list = page.wirelessDataArray();
    for (size_t i = 0; i < list.size(); ++i)
      if (platform::stringValue(list[i], "ssid") == ssid) return static_cast<int64_t>(i);
    return -1;
  }
  // A prompt can be shown by an alert controller or by an alert view, so both are tried, the
  // controller first. Null means no prompt, or a controller without a text field.
  std::shared_ptr<platform::ui::TextField> alertField() const {
    if (auto c = driver->topAlertController()) return c->textFields().empty() ? nullptr : c->textFields()[0];
    if (auto a = driver->topAlertView()) return a->textFieldAtIndex(0);
    return nullptr;
  }
  // Apply is the last button of the bottom panel. A hidden panel gives false, so a test that
  // expects a change to be ready fails here rather than tapping something out of sight.
  bool tapApply(IPCamSetting_WirelessTVC& page) {
    if (!page.bottomPanel()->isShow()) return false;
    return driver->tap(page.bottomPanel()->buttons().back());
  }

  // Does nothing with the data: the hub is given a delegate for the camera, while the tests read
  // the results from the hub and the pages. Its registration is also what getExistedCamDelegate is
  // checked against once the session should be closed.
  struct Viewer : CameraDelegate {
    void onCameraDidReceiveData(const CameraResponseData&) override {}
  };
  // The device's entry as the cloud list gives it. It supplies the key and the mac, and it is the
  // infoDict for the email page and the base of the one for the Wi-Fi page.
  Value camera;
  std::string key;
  std::shared_ptr<CameraDelegate> viewer;
  // Kept so that a test can check by identity that leaving the Wi-Fi page uncovers this very page.
  std::shared_ptr<platform::ui::ViewController> below;
  // The navigation's depth with the page below the Wi-Fi page on top (the phone's way back ends
  // at its index 1).
  size_t depth = 0;
};

// Of the six surveyed entries three remain: both entries named home go because the camera is
// joined to that name, and the nameless one goes too. The camera lists beta before alpha, so the
// expected order also shows that the page sorts.
TEST_P(CameraWirelessHome, SurveySortedWithoutTheJoinedNetwork) {
  // Names differing only in case, the joined name twice, a network without a name.
  cam().setSurvey({{"home", true, 80},
                   {"beta", false, 20},
                   {"alpha", true, 90},
                   {"Alpha", false, 55},
                   {"home", false, 10},
                   {"", false, 30}});
  auto page = openWireless(false);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->wifiSSID(), "home");
  EXPECT_TRUE(page->wifiOriginEnable());
  // Without regard to case; names equal but for case keep the camera's order.
  const std::vector<std::string> expected = {"alpha", "Alpha", "beta"};
  EXPECT_EQ(shownNames(*page), expected);
  // No Ethernet: no switch row; the footer names the joined network; the last row is the manual one.
  EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
  EXPECT_EQ(page->assignedFooter(), platform::localizedString("assigned_wifi") + ":home");
  // rowOf respects case, so alpha and Alpha lead to two different rows although they sort as
  // equal. Their differing security and strength show that the details stay with the right name.
  auto secured = std::dynamic_pointer_cast<WirelessListCell>(
      page->cellForRowAtIndexPath(*page->tableView(), IndexPath::forRow(rowOf(*page, "alpha"), 1)));
  auto open = std::dynamic_pointer_cast<WirelessListCell>(
      page->cellForRowAtIndexPath(*page->tableView(), IndexPath::forRow(rowOf(*page, "Alpha"), 1)));
  ASSERT_TRUE(secured && open);
  EXPECT_FALSE(secured->needPasswordImageView->isHidden());
  EXPECT_TRUE(open->needPasswordImageView->isHidden());
  // Strength 90 gives the full icon and 55 the lower one.
  EXPECT_EQ(secured->signalImageName(), "wifi_signal_full_icon");
  EXPECT_EQ(open->signalImageName(), "wifi_signal_lower_icon");
}

// Follows the choice through the prompt: it is recorded as soon as the row is tapped, dropped on
// Cancel, and not restored by an empty password. The bottom panel stays hidden after Cancel
// because there is nothing to apply.
TEST_P(CameraWirelessHome, SecuredChoiceAsksThePasswordAndAnEmptyOneIsRefused) {
  cam().setSurvey({{"home", true, 80}, {"Office", true, 70}});
  auto page = openWireless(false);
  ASSERT_NE(page, nullptr);
  const int64_t row = rowOf(*page, "Office");
  // A missing network would give -1, so the row is checked before it is used to build an index
  // path.
  ASSERT_GE(row, 0);
  ASSERT_TRUE(driver->selectRow(page->tableView(), IndexPath::forRow(row, 1))) << driver->lastError();
  settle();
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTitle(), platform::localizedString("enter_password"));
  EXPECT_NE(driver->alertMessage().find("Office"), std::string::npos);
  EXPECT_EQ(page->currentSelectIndex(), row);
  // Cancel clears the choice.
  ASSERT_TRUE(driver->answerAlert("UI_BTN_CANCEL"));
  settle();
  EXPECT_EQ(page->currentSelectIndex(), -1);
  EXPECT_FALSE(page->currentSelectAP());
  EXPECT_FALSE(page->bottomPanel()->isShow());
  // Done with nothing typed (the prompt keeps Done off; the page still refuses it).
  page->onPasswordAnswer(true, std::string());
  settle();
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("ERR_MSG_PASSWD_REQUIRED"));
  EXPECT_EQ(driver->alertTag(), 2305);
  EXPECT_EQ(page->currentSelectIndex(), -1);
}

TEST_P(CameraWirelessHome, ConfirmedMoveReachesTheCameraAndReturnsToTheList) {
  cam().setSurvey({{"home", true, 80}, {"Office", true, 70}});
  auto page = openWireless(false);
  ASSERT_NE(page, nullptr);
  // The counters belong to the home that all tests share, so the test notes where they stand and
  // later looks for growth, not for a fixed number.
  const int writesBefore = cam().wirelessWrites();
  const int tunnelsEnded = home()->cameraRelay().endedTunnels();
  ASSERT_TRUE(driver->selectRow(page->tableView(), IndexPath::forRow(rowOf(*page, "Office"), 1)));
  settle();
  auto field = alertField();
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(driver->focus(field));
  // Holds characters with a meaning of their own in a query string. Sent unescaped, the value
  // would end at the first ampersand and reach the camera as the single letter p, so the equality
  // check below proves the encoding.
  const std::string password = "p&ss w=rd%+#?";
  driver->typeText(field, password);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_DONE"));
  settle();
  EXPECT_EQ(page->currentPassword(), password);
  ASSERT_TRUE(tapApply(*page));
  // The write reaching the camera and the page learning of it are separate moments. The stored
  // values can be read after this wait; the page's reaction needs the wait for the list refresh
  // further down.
  ASSERT_TRUE(waitFor([&] { return cam().wirelessWrites() > writesBefore; }));
  EXPECT_EQ(cam().value("/config/wireless.cgi", "essid"), "Office");
  EXPECT_EQ(cam().value("/config/wireless.cgi", "passphrase"), password);
  EXPECT_EQ(cam().value("/config/wireless.cgi", "mode"), "managed");
  // The user never picks a security type here: the survey entry marked as secured leads to this
  // authentication and encryption.
  EXPECT_EQ(cam().value("/config/wireless.cgi", "auth"), "WPA2-PSK");
  EXPECT_EQ(cam().value("/config/wireless.cgi", "encryption"), "AES");
  // Confirmed: the lists refresh, the device is busy with its Wi-Fi, the camera's session closed,
  // and the user is back at the list.
  ASSERT_TRUE(waitFor([&] { return isListRefreshPending; }));
  EXPECT_TRUE(hub->isDeviceProgressingWithMac(1, mac()));
  EXPECT_EQ(hub->getExistedCamDelegate(key), nullptr);
  // Waited for rather than checked at once, since the relay sees the tunnel end after the hub has
  // let go of the camera.
  EXPECT_TRUE(waitFor([&] { return home()->cameraRelay().endedTunnels() > tunnelsEnded; }))
      << "the camera's tunnel closed at the relay";
  settle();
  // The phone returns to index 1 of the navigation, which leaves two controllers; the tablet goes
  // back to its root alone.
  if (tablet()) {
    EXPECT_EQ(nav()->viewControllers().size(), 1u);
  } else {
    EXPECT_EQ(nav()->viewControllers().size(), 2u);
  }
  // (The tablet's cloud list reloads behind its own display.)
  EXPECT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); }));
}

// With Ethernet reported, the camera stays reachable while its Wi-Fi changes, so the session is
// kept after the confirmation and a reminder page is shown instead of the list. The test goes
// through both directions on one connection, with an LED command in between that needs the session
// still open.
TEST_P(CameraWirelessHome, SwitchOffThenOnShowsEachReminderAndLaterAppliesCloseTheirDisplay) {
  auto page = openWireless(true);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
  ASSERT_TRUE(driver->toggleSwitch(page->wifiSwitch())) << driver->lastError() << driver->dump(page->view());
  settle();
  EXPECT_FALSE(page->wifiEnable());
  // With Wi-Fi off the section of networks is gone, so section 1 must not be addressed until the
  // switch is on again.
  EXPECT_EQ(page->tableView()->numberOfSections(), 1);
  ASSERT_TRUE(tapApply(*page));
  ASSERT_TRUE(waitFor([&] { return cam().value("/config/wireless.cgi", "enable") == "off"; }));
  EXPECT_EQ(cam().value("/config/wireless.cgi", "essid"), "");
  ASSERT_TRUE(waitFor([&] { return nav()->topViewController()->className() == "IPCamSetting_EthernetRemind"; }));
  auto remind = std::dynamic_pointer_cast<IPCamSetting_EthernetRemind>(nav()->topViewController());
  ASSERT_NE(remind, nullptr);
  // The type tells the two reminders apart: 0 after switching Wi-Fi off, 1 after switching it on
  // with a network chosen.
  EXPECT_EQ(remind->type(), 0u);
  EXPECT_EQ(remind->imageName, "plug_ethernet_cable_img");
  EXPECT_TRUE(isListRefreshPending);
  EXPECT_FALSE(hub->isShowProgressHUD());

  // The Wi-Fi command has ended: a settings apply's display closes on the camera's answer, long
  // before the Wi-Fi time-out.
  hub->camSetLEDStatus(key, 0);
  // The display has to be seen open first; otherwise the later wait for it to close would pass
  // even if the command had never shown one.
  ASSERT_TRUE(hub->isShowProgressHUD());
  ASSERT_TRUE(waitFor([&] { return cam().value("/config/led.cgi", "led") == "off"; }));
  ASSERT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); }));
  EXPECT_FALSE(driver->hasAlert()) << driver->alertMessage();
  // Puts the LED back for the tests that follow, because SetUp resets the wireless values but not
  // this one.
  cam().set("/config/led.cgi", "led", "on");

  // Back on the page (the reminder is left aside): on again, with a network chosen.
  nav()->popViewControllerAnimated(false);
  settle();
  page = std::dynamic_pointer_cast<IPCamSetting_WirelessTVC>(nav()->topViewController());
  ASSERT_NE(page, nullptr);
  // The page has to know the camera's new state, Wi-Fi off, before the switch is used; toggling
  // against the old state would not count as the same change.
  ASSERT_TRUE(waitFor([&] { return !hub->isShowProgressHUD() && !page->wifiOriginEnable(); }));
  settle();
  ASSERT_TRUE(driver->toggleSwitch(page->wifiSwitch()));
  // Switching on fills the list again, so the row can be looked up only after the survey has come
  // in and its display has closed.
  ASSERT_TRUE(waitFor([&] { return !page->wirelessDataArray().empty() && !hub->isShowProgressHUD(); }));
  settle();
  // An open network brings no password prompt, so Apply can be tapped straight after the choice.
  ASSERT_TRUE(driver->selectRow(page->tableView(), IndexPath::forRow(rowOf(*page, "guest net"), 1)));
  settle();
  ASSERT_TRUE(tapApply(*page));
  ASSERT_TRUE(waitFor([&] { return nav()->topViewController()->className() == "IPCamSetting_EthernetRemind"; }));
  remind = std::dynamic_pointer_cast<IPCamSetting_EthernetRemind>(nav()->topViewController());
  EXPECT_EQ(remind->type(), 1u);
  EXPECT_EQ(cam().value("/config/wireless.cgi", "enable"), "on");
  EXPECT_EQ(cam().value("/config/wireless.cgi", "essid"), "guest net");
  EXPECT_EQ(cam().value("/config/wireless.cgi", "auth"), "open");
  // Done closes the camera's session and goes back to the list.
  ASSERT_TRUE(driver->tapBarButton(remind->navigationItem().rightBarButtonItem()));
  settle();
  // Here it is Done on the reminder that ends the session, not the camera's confirmation as in the
  // move without Ethernet.
  EXPECT_EQ(hub->getExistedCamDelegate(key), nullptr);
  if (!tablet()) {
    EXPECT_EQ(nav()->viewControllers().size(), 2u);
  }
}

// The refusal is switched on after the page has opened, just before the choice is made. The camera
// must keep its old network, the page must stay on top with no refresh requested, and the choice
// must survive, which the question on going back then shows.
TEST_P(CameraWirelessHome, RefusedChangeIsToldAtOnceAndTheChoiceStays) {
  auto page = openWireless(false);
  ASSERT_NE(page, nullptr);
  cam().setRefuseWirelessWrite(true);
  ASSERT_TRUE(driver->selectRow(page->tableView(), IndexPath::forRow(rowOf(*page, "guest net"), 1)));
  settle();
  ASSERT_TRUE(page->bottomPanel()->isShow()) << "an open network needs no password";
  const auto before = platform::RunLoop::main().now();
  ASSERT_TRUE(tapApply(*page));
  ASSERT_TRUE(waitFor([&] { return driver->hasAlert(); }));
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("apply_failed"));
  EXPECT_EQ(driver->alertTag(), 2305);
  // Measured on the run loop's clock. The bound lies well under the time-out, so an alert raised
  // by the time-out cannot pass for the camera's own refusal.
  EXPECT_LT(platform::RunLoop::main().now() - before, std::chrono::seconds(30)) << "not the 60 s time-out";
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_EQ(cam().value("/config/wireless.cgi", "essid"), "home");
  EXPECT_FALSE(isListRefreshPending);
  EXPECT_EQ(nav()->topViewController(), page);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  // Back with the change still chosen asks first.
  ASSERT_TRUE(driver->tapBarButton(page->navigationItem().leftBarButtonItem()));
  settle();
  ASSERT_TRUE(driver->hasAlert());
  // A different tag from the failure alert above, which shows that this is the question about
  // leaving; OK then drops the change and goes back.
  EXPECT_EQ(driver->alertTag(), 2309);
  ASSERT_TRUE(driver->answerAlert("UI_BTN_OK"));
  settle();
  EXPECT_EQ(nav()->topViewController(), below);
}

TEST_P(CameraWirelessHome, ManualEntryComesBackChosenWithoutReadingAgain) {
  auto page = openWireless(false);
  ASSERT_NE(page, nullptr);
  // Rows count from 0, so the number of listed networks is also the index of the manual row after
  // them. With the default survey one network is left beside the joined one, and the manual row is
  // 1.
  const int64_t manualRow = static_cast<int64_t>(page->wirelessDataArray().size());
  ASSERT_TRUE(driver->selectRow(page->tableView(), IndexPath::forRow(manualRow, 1)));
  settle();
  auto manual = std::dynamic_pointer_cast<CustomWiFiSettingTableViewCtrler>(nav()->topViewController());
  ASSERT_NE(manual, nullptr);
  // Done stays off until the entry is complete: a name, and a key for a secured network.
  EXPECT_FALSE(manual->navigationItem().rightBarButtonItem()->isEnabled());
  ASSERT_TRUE(driver->focus(manual->ssidField()));
  driver->typeText(manual->ssidField(), "Hidden Net");
  // The name alone is enough at this point because no secured type has been chosen yet.
  EXPECT_TRUE(manual->navigationItem().rightBarButtonItem()->isEnabled());
  // WPA2-PSK on the security page, then the key.
  ASSERT_TRUE(driver->selectRow(manual->tableView(), IndexPath::forRow(2, 0)));
  settle();
  auto choice = std::dynamic_pointer_cast<SingleSelectionTableViewController>(nav()->topViewController());
  ASSERT_NE(choice, nullptr);
  ASSERT_TRUE(driver->selectRow(choice->tableView(), IndexPath::forRow(3, 0)));
  ASSERT_TRUE(driver->tapBarButton(choice->navigationItem().leftBarButtonItem()));
  settle();
  ASSERT_EQ(nav()->topViewController(), manual);
  // Choosing a secured type makes the entry incomplete again until a key is typed, although the
  // name has not changed.
  EXPECT_FALSE(manual->navigationItem().rightBarButtonItem()->isEnabled());
  ASSERT_TRUE(driver->focus(manual->passwordField()));
  driver->typeText(manual->passwordField(), "s3cret!key");
  ASSERT_TRUE(driver->tapBarButton(manual->navigationItem().rightBarButtonItem()));
  settle();
  ASSERT_EQ(nav()->topViewController(), page);
  EXPECT_EQ(page->currentSelectIndex(), manualRow);
  ASSERT_TRUE(page->currentSelectAP());
  EXPECT_EQ(platform::stringValue(*page->currentSelectAP(), "ssid"), "Hidden Net");
  EXPECT_TRUE(page->wifiEnable()) << "not read again";
  EXPECT_FALSE(hub->isShowProgressHUD());
  // The footer already names the chosen network here, before anything has been applied.
  EXPECT_EQ(page->assignedFooter(), platform::localizedString("assigned_wifi") + ":Hidden Net");
  ASSERT_TRUE(tapApply(*page));
  ASSERT_TRUE(waitFor([&] { return cam().value("/config/wireless.cgi", "essid") == "Hidden Net"; }));
  EXPECT_EQ(cam().value("/config/wireless.cgi", "passphrase"), "s3cret!key");
  // Waits for the confirmation too, so the test does not end while the change is still under way.
  ASSERT_TRUE(waitFor([&] { return isListRefreshPending; }));
  settle();
}

// Runs the whole suite with false and with true, and idiomName labels the runs. GoogleTest expands
// this when it registers the tests, so the TEST_P cases defined further down are included as well.
INSTANTIATE_TEST_SUITE_P(Idioms, CameraWirelessHome, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace devicetests

namespace devicetests {
namespace {

// Gives the value of the first entry with this key. The marker for a missing key keeps it distinct
// from a key that is present with an empty value.
std::string field(const tessara::peers::CameraSettingsPeer::Fields& f, const std::string& key) {
  for (const auto& [k, v] : f)
    if (k == key) return v;
  return "<absent>";
}

// First checks that an untouched page sends nothing, then fills in the fields and follows them to
// the camera and back into the page.
TEST_P(CameraWirelessHome, EmailAppliedWithTheAccountAsReceiverAndReadBack) {
  connectCamera();
  ASSERT_TRUE(waitFor([&] { return hub->camGetConfigureInfo(key).contains("EMAIL"); }))
      << hub->camGetConfigureInfo(key).dump().substr(0, 300);
  IPCamSettingData record;
  record.parseAllData(hub->camGetConfigureInfo(key));
  // Makes sure the email section was really parsed; otherwise the page would start from default
  // values and the check for an unmodified page would mean little.
  ASSERT_TRUE(record.EMAIL_isSetting);
  auto page = std::dynamic_pointer_cast<IPCamSetting_EmailVC>(HubPages::make("IPCamSetting_EmailVC"));
  ASSERT_NE(page, nullptr);
  page->setPageArguments(Value{{"infoDict", camera}});
  page->setSettingData(std::make_shared<const IPCamSettingData>(record));
  nav()->pushViewController(page, false);
  settle();
  // Nothing modified: Apply sends nothing.
  auto mailWrites = [&] {
    size_t n = 0;
    // Adds 1 for a POST to the mail path and 0 for other requests, over the whole request log.
    // That log also holds earlier tests' requests, so the result is useful only against a previous
    // count.
    for (const auto& r : home()->camera().http().requests())
      n += r.method == "POST" && r.path == "/cgi/admin/adv_snapshot_cont.cgi";
    return n;
  };
  const size_t writesBefore = mailWrites();
  page->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
  settle();
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_EQ(mailWrites(), writesBefore) << "nothing reached the camera";
  // The camera may already have mail enabled from an earlier run, and toggling then would switch
  // it off, so the switch is touched only when it is off.
  if (!page->modifiedData().EMAIL_smtpEnable1) {
    ASSERT_TRUE(driver->toggleSwitch(page->enableSwitch()));
  }
  settle();
  // The home network lives for the whole suite: each idiom writes its own values.
  const std::string sender = tablet() ? "tablet-cam@home.example" : "phone-cam@home.example";
  // The vendor is chosen before the server and port are stored, so the values given below are the
  // last ones set.
  page->chooseVendor("Other");
  page->storeField(IPCamSetting_EmailVC::kTagAddress, sender);
  page->storeField(IPCamSetting_EmailVC::kTagServer, "mail.home.example");
  page->storeField(IPCamSetting_EmailVC::kTagPort, "2525");
  page->storeField(IPCamSetting_EmailVC::kTagUser, "camuser");
  page->storeField(IPCamSetting_EmailVC::kTagPassword, "p&ss=1 +x");
  ASSERT_TRUE(page->isModified());
  ASSERT_TRUE(driver->tap(page->controlPanel()->buttons().back()));
  // The sender differs between the idioms for this wait: with a shared address, the value left by
  // the first run would satisfy it before the second had written anything.
  ASSERT_TRUE(waitFor([&] { return field(cam().mail(), "sender1") == sender; }))
      << ::testing::PrintToString(cam().mail());
  EXPECT_GT(mailWrites(), writesBefore) << "the apply is the write counted above";
  const auto mail = cam().mail();
  EXPECT_EQ(field(mail, "smtpServer1"), "mail.home.example");
  EXPECT_EQ(field(mail, "smtpPort1"), "2525");
  EXPECT_EQ(field(mail, "smtpUser1"), "camuser");
  EXPECT_EQ(field(mail, "smtpPass1"), "p&ss=1 +x");
  // No receiver was entered on the page; it comes from the account signed in to the home network.
  EXPECT_EQ(field(mail, "receiver1"), platform::stringValue(platform::settings("peers")["demo"], "account"));
  // The camera's confirmation: both copies hold the camera's values, nothing is left to apply.
  ASSERT_TRUE(waitFor([&] { return page->originData().EMAIL_sender1 == std::optional<std::string>(sender); }));
  EXPECT_FALSE(page->isModified());
  EXPECT_TRUE(waitFor([&] { return !hub->isShowProgressHUD(); }));
}

// The page is opened while signed in and the account is removed underneath it, so the check has to
// happen at Apply and not when the page opens.
TEST_P(CameraWirelessHome, EmailWithoutASignedInAccountSendsNothing) {
  connectCamera();
  ASSERT_TRUE(waitFor([&] { return hub->camGetConfigureInfo(key).contains("EMAIL"); }));
  IPCamSettingData record;
  record.parseAllData(hub->camGetConfigureInfo(key));
  // Starting from off whatever the camera holds means that the single EmailEnableChange call below
  // turns mail on.
  record.EMAIL_smtpEnable1 = false;
  auto page = std::dynamic_pointer_cast<IPCamSetting_EmailVC>(HubPages::make("IPCamSetting_EmailVC"));
  page->setPageArguments(Value{{"infoDict", camera}});
  page->setSettingData(std::make_shared<const IPCamSettingData>(record));
  nav()->pushViewController(page, false);
  settle();
  hub->signOutWithClearAccount(true);
  settle();
  resetPresenter();
  page->EmailEnableChange();
  page->storeField(IPCamSetting_EmailVC::kTagAddress, "nobody@gmail.com");
  page->storeField(IPCamSetting_EmailVC::kTagPassword, "pw");
  // Noted just before Apply, as the camera may still hold a sender from another test; what matters
  // is that the value does not change.
  const std::string before = field(cam().mail(), "sender1");
  page->onPanelClick(platform::localizedString("UI_BTN_APPLY"));
  settle();
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertMessage(), platform::localizedString("ERR_MSG_EMAIL_NO_ACCOUNT"));
  EXPECT_FALSE(hub->isShowProgressHUD());
  EXPECT_EQ(field(cam().mail(), "sender1"), before);
}

}  // namespace
}  // namespace devicetests
