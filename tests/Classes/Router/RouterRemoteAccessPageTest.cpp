// The phone's remote access page and its port page against the simulated router: the port an
// access switched on takes, what the page files when it is left (and when it files nothing), the
// footer address, the port page's marks and Done, the first-change notice, and the router's
// remote management page after Apply.
#include <gtest/gtest.h>

#include "RouterMailPagesFixture.h"

using platform::Value;
using platform::localizedString;

namespace {

// One run of the port test: the WAN port the router reports, and the port expected once access is
// switched on. An empty reported string stands for a router that names no port.
struct PortCase {
  std::string reported;
  std::string afterOn;
};

// Joins the mail pages fixture with a PortCase parameter, so the test body below runs once for
// every value listed in the instantiation.
class RemotePortTest : public RouterMailPagesTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(RemotePortTest, SwitchingAccessOnKeepsAListedPortAndMovesAnyOtherTo80) {
  const PortCase& c = GetParam();
  startWith([&](auto& s) {
    s.adminAllowWanHttp = "false";
    s.adminWanPort = c.reported;
  });
  openGate();
  auto page = openInternet();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->table()->numberOfRowsInSection(1), 1);
  EXPECT_EQ(page->addressText(), "http://203.0.113.7");
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.toggleSwitch(page->accessSwitch()));
  EXPECT_EQ(page->table()->numberOfRowsInSection(1), 2);
  EXPECT_EQ(page->addressLabel()->text(), "http://203.0.113.7:" + c.afterOn);
  // Leaving the page is the step that files the edits, so waiting() is looked at only after it.
  back();
  ASSERT_EQ(top(), gate);
  ASSERT_TRUE(waiting().contains("net"));
  // The whole object is compared, so a missing or extra key fails too. The port is filed even when
  // it equals the reported one, because access itself changed.
  EXPECT_EQ(waiting()["net"], (Value{{"settingsChanged", "1"},
                                    {"server_allow_wan_http", "true"},
                                    {"server_wan_port_http", c.afterOn}}));
}

// 80, 88, 1080 and 8080 are kept; 443 and the empty port both end at 80.
INSTANTIATE_TEST_SUITE_P(Ports, RemotePortTest,
                         ::testing::Values(PortCase{"443", "80"}, PortCase{"80", "80"}, PortCase{"88", "88"},
                                           PortCase{"1080", "1080"}, PortCase{"8080", "8080"}, PortCase{"", "80"}));

// Switching off hides the port row and drops ":8080" from the footer, yet the second switch must
// bring back exactly what the router reported.
TEST_F(RouterMailPagesTest, OffAndOnAgainFilesNothing) {
  startWith([](auto& s) {
    s.adminAllowWanHttp = "true";
    s.adminWanPort = "8080";
  });
  openGate();
  auto page = openInternet();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->addressText(), "http://203.0.113.7:8080");
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.toggleSwitch(page->accessSwitch()));
  EXPECT_EQ(page->addressLabel()->text(), "http://203.0.113.7");
  EXPECT_EQ(page->table()->numberOfRowsInSection(1), 1);
  ASSERT_TRUE(driver.toggleSwitch(page->accessSwitch()));
  // Read while the page is still open: the flag is the string "NO", not a boolean, and undoing the
  // edit must not leave it at "YES".
  EXPECT_EQ(gate->pool()->netDictionary["changeflag"], "NO");
  back();
  EXPECT_FALSE(waiting().contains("net"));
  EXPECT_FALSE(gate->panel()->isShow());
}

TEST_F(RouterMailPagesTest, PickingThePortInUseFilesNothing) {
  startWith([](auto& s) {
    s.adminAllowWanHttp = "true";
    s.adminWanPort = "1080";
  });
  // The same call as in the test that does get the notice, so the missing alert below is not down
  // to a different setup.
  hub->readyToModify();
  openGate();
  auto page = openInternet();
  ASSERT_TRUE(page);
  platform::ui::testing::Driver driver(window);
  // Row 1 of this section exists only while access is on, which is why the router starts with
  // "true".
  driver.selectRow(page->table(), {1, 1});
  settle();
  auto port = std::dynamic_pointer_cast<Internet_Port>(top());
  ASSERT_TRUE(port);
  // The port in use is marked; Done waits for a choice.
  for (int64_t r = 0; r < 4; ++r)
    EXPECT_EQ(port->cellForRowAtIndexPath(*port->table(), {0, r})->accessoryType() == platform::ui::TableViewCellAccessory::Checkmark,
              r == 2);
  EXPECT_FALSE(port->doneButton()->isEnabled());
  // Row 2 is 1080, the port already in use; even the same choice enables Done.
  driver.selectRow(port->table(), {0, 2});
  EXPECT_TRUE(port->doneButton()->isEnabled());
  ASSERT_TRUE(driver.tapBarButton(port->doneButton()));
  settle();
  ASSERT_EQ(top(), page);
  // Done sets the flag although the value is the same. Nothing is filed on leaving all the same,
  // so "YES" alone does not mean that something will be filed.
  EXPECT_EQ(gate->pool()->netDictionary["changeflag"], "YES");
  EXPECT_FALSE(driver.hasAlert());  // the port did not change: no first change yet
  back();
  EXPECT_FALSE(waiting().contains("net"));
}

TEST_F(RouterMailPagesTest, ANewPortIsFiledNoticedOnceAndReadBackAfterApply) {
  startWith([](auto& s) {
    s.adminAllowWanHttp = "false";
    s.adminWanPort = "8080";
  });
  hub->readyToModify();
  openGate();
  auto page = openInternet();
  ASSERT_TRUE(page);
  platform::ui::testing::Driver driver(window);
  ASSERT_TRUE(driver.toggleSwitch(page->accessSwitch()));
  ASSERT_TRUE(driver.hasAlert());
  EXPECT_EQ(driver.alertTag(), 2305);
  // Cleared here so that the later alert check can only see a second notice.
  answerNotice();
  driver.selectRow(page->table(), {1, 1});
  settle();
  auto port = std::dynamic_pointer_cast<Internet_Port>(top());
  ASSERT_TRUE(port);
  // Cancel changes nothing.
  driver.selectRow(port->table(), {0, 0});
  ASSERT_TRUE(driver.tapBarButton(port->navigationItem().leftBarButtonItem()));
  settle();
  // The pick of row 0 is dropped: the pool still holds the reported 8080, a listed port that
  // switching access on left alone.
  EXPECT_EQ(gate->pool()->netDictionary["server_wan_port_http"], "8080");
  driver.selectRow(page->table(), {1, 1});
  settle();
  // The cancelled port page has been left, so the pointer must be taken again from the page now on
  // top.
  port = std::dynamic_pointer_cast<Internet_Port>(top());
  ASSERT_TRUE(port);
  driver.selectRow(port->table(), {0, 2});
  ASSERT_TRUE(driver.tapBarButton(port->doneButton()));
  settle();
  EXPECT_FALSE(driver.hasAlert());  // once per device visit
  EXPECT_EQ(page->addressText(), "http://203.0.113.7:1080");
  back();
  ASSERT_TRUE(waiting().contains("net"));
  EXPECT_EQ(waiting()["net"]["server_wan_port_http"], "1080");
  ASSERT_TRUE(applyAndWait());
  // Checks the router's own admin page, since the pool would show 1080 even if Apply had sent
  // nothing.
  const auto admin = readBack("/tessara/get_Admin.asp").adminDictionary;
  EXPECT_EQ(platform::stringValue(admin, "server_allow_wan_http"), "true");
  EXPECT_EQ(platform::stringValue(admin, "server_wan_port_http"), "1080");
}

}  // namespace
