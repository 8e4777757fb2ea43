// The tablet detail pane's page for an empty list, made by the hub's content navigation through
// its page registry when it returns to its root while the master list is empty.
#include "Classes/Core/ContentController.h"
#include "Classes/Devices/WithoutDeviceHintViewController.h"
#include "DeviceListHome.h"
#include "support/StandInPages.h"

namespace devicetests {
namespace {

using namespace platform::ui;

// Each test sets the service mode and the lists first and then returns the content navigation to
// its root, since that return is the moment the detail page is chosen.
class WithoutDeviceHintTest : public DeviceListHome {
 protected:
  void SetUp() override { startHub(true, false); }
  std::shared_ptr<ContentController> content() const {
    return hub->mainRootController()->splitViewController()->contentNavController();
  }
};

TEST_F(WithoutDeviceHintTest, EmptyDetailPagePerList) {
  struct Case {
    uint64_t mode;
    bool local;
    const char* key;
    bool arrow;
  };
  // Mode 1 shows the local list and asks the user to add cameras, with the arrow; mode 2 shows the
  // cloud list and reports no device, with the arrow hidden.
  for (const Case& c : {Case{1, true, "PROMPT_ADD_CAMERAS", true}, Case{2, false, "ALERT_NVR_NO_DEVICE", false}}) {
    serviceController()->switchViewControllerWithServiceMode(c.mode, false);
    // Both lists are emptied in each round, so the hint can differ only through the mode.
    hub->setLocalDevice(std::make_shared<tessaraDevices>());
    hub->setRemoteDevice(std::make_shared<tessaraDevices>());
    content()->popToRootVC();
    driver->runUntilIdle();
    auto page = std::dynamic_pointer_cast<WithoutDeviceHintViewController>(content()->topViewController());
    ASSERT_TRUE(page) << "mode " << c.mode;
    EXPECT_EQ(page->isLocal(), c.local);
    EXPECT_TRUE(page->navigationItem().hidesBackButton());
    ASSERT_TRUE(page->lbHint() && page->ivArrow());
    EXPECT_EQ(page->lbHint()->text(), platform::localizedString(c.key));
    EXPECT_EQ(page->ivArrow()->isHidden(), !c.arrow);
    window->layoutIfNeeded();
    EXPECT_TRUE(driver->findByText(platform::localizedString(c.key))) << driver->dump();
  }
}

TEST_F(WithoutDeviceHintTest, ListWithDevicesGetsNoHint) {
  serviceController()->switchViewControllerWithServiceMode(2, false);
  // A single entry in the remote list, the one mode 2 shows, is enough to keep the hint away.
  hub->setRemoteDevice(std::make_shared<tessaraDevices>(
      tessaraDevices::Entries{platform::Value{{"korvono", "1"}, {"mac", "B0:C5:54:00:00:0C"}}}));
  content()->popToRootVC();
  driver->runUntilIdle();
  EXPECT_FALSE(std::dynamic_pointer_cast<WithoutDeviceHintViewController>(content()->topViewController()));
}

// Makes the page by name through the registry and checks that the real class comes back, not the
// placeholder that the test support supplies for pages.
TEST_F(WithoutDeviceHintTest, RegisteredInPlaceOfTheStandIn) {
  auto page = HubPages::make("WithoutDeviceHintViewController");
  EXPECT_TRUE(std::dynamic_pointer_cast<WithoutDeviceHintViewController>(page));
  EXPECT_FALSE(std::dynamic_pointer_cast<StandIn>(page));
}

}  // namespace
}  // namespace devicetests
