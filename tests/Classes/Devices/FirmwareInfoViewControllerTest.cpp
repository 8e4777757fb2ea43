// The firmware page on the real hub signed in to the simulated home network: the offer by online
// state and "fw_uptodate", one panel for the page's life, a cancelled confirmation that sends
// nothing, a confirmed upgrade that reaches the cloud as that device's upgrade and returns to the
// list, the tablet page bar (5 offer, 6 current), and the upgrade record's clamping.
#include "Classes/Core/FWUpgradeStatus.h"
#include "Classes/Devices/FirmwareInfoViewController.h"
#include "DevicePagesHome.h"

namespace devicetests {
namespace {

// The percentage is held between -1 and 100: 150 becomes 100 and -7 becomes -1, while -1 itself is
// kept. Text is parsed, so "42" gives 42, and text that is no number gives 0. The step has no such
// upper bound in these rows, as 9 stays 9.
TEST(FWUpgradeStatusRecord, PercentageIsClampedAndReadFromNumbersOrText) {
  struct Row {
    Value percentage, step;
    int64_t p, s;
  };
  for (const auto& r :
       std::vector<Row>{{150, 2, 100, 2}, {-7, 3, -1, 3}, {"42", "2", 42, 2}, {-1, -1, -1, -1}, {"junk", 9, 0, 9}}) {
    FWUpgradeStatus s("b0c5540de001", r.percentage, r.step);
    EXPECT_EQ(s.percentage(), r.p) << r.percentage.dump();
    EXPECT_EQ(s.step(), r.s) << r.step.dump();
    EXPECT_EQ(s.mac(), "b0c5540de001");
  }
}

class FirmwarePage : public DevicePagesHome, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(GetParam())); }
  // hub is null when SetUp failed early, hence the check. The progress polling is stopped while
  // the hub is still there, before the base class takes its turn. The standard user defaults
  // outlive a test, so the "upgrading" key is removed to keep one test's upgrade state out of the
  // next.
  void TearDown() override {
    if (hub) hub->stopCheckingDeviceProgressStatus();
    platform::UserDefaults::standard().removeObjectForKey("upgrading");
    DevicePagesHome::TearDown();
  }
  // Does the work of the base class's open() by hand because the page bar delegate has to be set
  // before the push. open() returns only after the page is on screen, too late to log the calls
  // made while it appears.
  std::shared_ptr<FirmwareInfoViewController> openFirmware(const Value& d) {
    auto page = std::dynamic_pointer_cast<FirmwareInfoViewController>(HubPages::make("FirmwareInfoViewController"));
    EXPECT_NE(page, nullptr);
    page->setPageArguments(Value{{"tessaraDevice", d}, {"isLocalDevice", false}});
    page->setPageCTLDelegate(bar);
    nav()->pushViewController(page, false);
    settle();
    return page;
  }
  // A null argument leaves its key out altogether, which is a different case from "0": camera("1",
  // Value()) is online with no fw_uptodate entry. Both keys are erased first so that nothing from
  // the cloud's own dictionary shows through.
  Value camera(const Value& online, const Value& uptodate) {
    Value d = cloudDevice("CAMERA");
    d["fw_ver"] = "1.2.3";
    d.erase("online");
    d.erase("fw_uptodate");
    if (!online.is_null()) d["online"] = online;
    if (!uptodate.is_null()) d["fw_uptodate"] = uptodate;
    return d;
  }
  std::shared_ptr<PageBarLog> bar = std::make_shared<PageBarLog>();
};

TEST_P(FirmwarePage, OffersAnUpgradeOnlyToAnOnlineDeviceNotKnownToBeCurrent) {
  struct Row {
    Value online, uptodate;
    bool offer;
  };
  // An offer needs online to be "1" and fw_uptodate to be anything but "1". A missing fw_uptodate
  // therefore still gives an offer, while a missing online counts as offline even with fw_uptodate
  // "0".
  const std::vector<Row> rows = {{"1", Value(), true}, {"1", "0", true},  {"1", "1", false},    {"0", Value(), false},
                                 {"0", "0", false},    {"0", "1", false}, {Value(), "0", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.online.dump() + " " + r.uptodate.dump());
    // Every page opened in this loop writes to the same log, and the whole list is compared below,
    // so calls left from the previous row would fail the next one.
    bar->calls.clear();
    auto page = openFirmware(camera(r.online, r.uptodate));
    EXPECT_EQ(page->showUpgrade(), r.offer);
    EXPECT_EQ(page->panel() != nullptr, r.offer);
    if (GetParam()) {
      EXPECT_EQ(bar->calls, std::vector<std::string>{r.offer ? "enable 5 on" : "enable 6 on"});
    } else {
      EXPECT_TRUE(bar->calls.empty());  // phones have no page bar
      EXPECT_EQ(page->title(), platform::localizedString(r.offer ? "UPGRADE_FIRMWARE" : "FIRMWARE_INFO"));
    }
    auto cell = page->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_NE(cell->textLabel()->text().find("v1.2.3"), std::string::npos);
    // Returns to the root so that each row pushes its page onto the same stack.
    nav()->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_P(FirmwarePage, WithoutAKnownVersionShowsNoneAndOffersNoUpgrade) {
  // Online and "0" would otherwise give an offer, so the erased fw_ver is the only reason for its
  // absence here.
  Value d = camera("1", "0");
  d.erase("fw_ver");
  auto page = openFirmware(d);
  EXPECT_FALSE(page->showUpgrade());
  EXPECT_EQ(page->panel(), nullptr);
  auto cell = page->tableView()->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(cell, nullptr);
  // Searches for a line break followed by "v", since a plain "v" could also occur in the rest of
  // the cell's text.
  EXPECT_EQ(cell->textLabel()->text().find("\nv"), std::string::npos) << cell->textLabel()->text();
}

TEST_P(FirmwarePage, KeepsOnePanelAcrossLayoutPasses) {
  auto page = openFirmware(camera("1", "0"));
  // Each round forces a real layout pass and then calls the layout hook once more directly, so a
  // panel added on every pass would show up as several.
  for (int i = 0; i < 4; ++i) {
    page->view()->setNeedsLayout();
    page->view()->layoutIfNeeded();
    page->viewDidLayoutSubviews();
  }
  size_t panels = 0;
  // The comparison adds 0 or 1 for each direct subview, which makes the sum the number of panels.
  for (const auto& v : page->view()->subviews()) panels += v->className() == "ControlPanel";
  EXPECT_EQ(panels, 1u);
  render("firmware_offer");
}

TEST_P(FirmwarePage, CurrentFirmwareShowsTheVersionOnly) {
  // The demo camera of the home network, by its name there.
  const Value device = camera("1", "1");
  const std::string name = platform::stringValue(device, "name");
  ASSERT_FALSE(name.empty());
  // Set before the page opens, because the tablet's title label is expected to show this name.
  currentDeviceTitle = name;
  auto page = openFirmware(device);
  EXPECT_EQ(page->panel(), nullptr);
  if (GetParam()) {
    EXPECT_EQ(page->titleLabel()->text(), name);
  }
  render("firmware_current");
  currentDeviceTitle.clear();
}

TEST_P(FirmwarePage, CancelSendsNothingAndKeepsThePage) {
  auto page = openFirmware(camera("1", "0"));
  ASSERT_TRUE(driver->tap(page->panel()->buttons().front()));
  ASSERT_TRUE(driver->hasAlert());
  EXPECT_EQ(driver->alertTag(), FirmwareInfoViewController::kUpgradeAlertTag);
  // The first alert button cancels and the last one confirms, as the next test uses it.
  ASSERT_TRUE(driver->answerAlert(driver->alertButtons().front()));
  settle();
  EXPECT_EQ(nav()->topViewController(), page);
  EXPECT_TRUE(cloudRequests("/me/device/fw_upgrade").empty());
  EXPECT_FALSE(hub->isDeviceProgressingWithTessaraNo(0, platform::stringValue(page->device(), "korvono")));
}

TEST_P(FirmwarePage, ConfirmUpgradesThatDeviceAtTheCloudAndReturnsToTheList) {
  const Value d = camera("1", "0");
  const std::string no = platform::stringValue(d, "korvono");
  // Taken before the push, so that the phone's return can be compared with the very controller
  // that was there before.
  const auto before = nav()->viewControllers();
  auto page = openFirmware(d);
  ASSERT_TRUE(driver->tap(page->panel()->buttons().front()));
  ASSERT_TRUE(driver->hasAlert());
  ASSERT_EQ(driver->alertButtons().size(), 2u);
  ASSERT_TRUE(driver->answerAlert(driver->alertButtons().back()));
  // The request reaches the simulated cloud over the network, so the test waits for its arrival
  // instead of checking at once.
  ASSERT_TRUE(waitFor([&] { return !cloudRequests("/me/device/fw_upgrade").empty(); }));
  const auto r = cloudRequests("/me/device/fw_upgrade").front();
  // The body must carry this device's korvono, otherwise the upgrade could have gone to another
  // device.
  EXPECT_NE(r.body.find(no), std::string::npos) << r.body;
  EXPECT_TRUE(hub->isDeviceProgressingWithTessaraNo(0, no));
  settle();
  // On a tablet nav() is the split view's content side, which ends with its root alone. On a phone
  // it is the main navigation, where the list sits at index 1, just above the root.
  if (GetParam()) {
    EXPECT_EQ(nav()->viewControllers().size(), 1u);  // the content side at its root
  } else {
    ASSERT_GE(before.size(), 2u);
    EXPECT_EQ(nav()->topViewController(), before[1]);
  }
}

// Runs each test twice, with false for the phone and true for the tablet.
INSTANTIATE_TEST_SUITE_P(Idioms, FirmwarePage, ::testing::Bool(), idiomName);

}  // namespace
}  // namespace devicetests
