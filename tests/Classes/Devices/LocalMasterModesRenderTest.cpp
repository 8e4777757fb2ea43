// Pictures of the tablet master after the modes that keep the page it shows (0: the lists reload,
// 4: nothing changes), from each page it can show, on the real hub with the local list's scan
// against a simulated discovery device on loopback. The modes that switch pages (1, 2, 3) are drawn
// with the local list's other screens.
#include <string>

#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Core/tessaraSplitViewController.h"
#include "Classes/Devices/LocalDeviceListViewController.h"
#include "Classes/Devices/ServiceController.h"
#include "LocalNetworkFixture.h"

using namespace platform::ui;

namespace {

class LocalMasterModes : public devicetest::LocalNetworkHub {};

TEST_F(LocalMasterModes, ModesThatKeepThePageRender) {
  platform::net::setFlagsProvider([](const platform::net::ReachabilityTarget&) {
    return std::optional<uint32_t>(uint32_t{platform::net::kReachabilityReachable});
  });
  lan.addDevice(devicetest::device("00:1A:2B:3C:4D:51", "Porch", "admin123", true));
  startOnLan(true);
  auto master = std::dynamic_pointer_cast<ServiceController>(
      hub->mainRootController()->splitViewController()->serviceNavController());
  ASSERT_TRUE(master);
  auto local = std::dynamic_pointer_cast<LocalDeviceListViewController>(master->localDeviceListVC());
  ASSERT_TRUE(local);
  ASSERT_TRUE(pump([&] { return local->acceptsTaps() && hub->localDevice() && hub->localDevice()->count() == 1; }));
  struct Case {
    uint64_t from;  // the switch that chose the page: 1 local list, 2 cloud list, 3 menu
    uint64_t mode;
    bool newData;
  };
  for (const auto& c : {Case{1, 0, true}, Case{1, 4, false}, Case{2, 0, false}, Case{3, 4, false}}) {
    const std::string stem = "localmaster-from" + std::to_string(c.from) + "-mode" + std::to_string(c.mode) + "_iPad";
    SCOPED_TRACE(stem);
    master->switchViewControllerWithServiceMode(c.from, false);
    advance(1.5);
    auto shown = master->topViewController();
    master->switchViewControllerWithServiceMode(c.mode, c.newData);
    advance(1.5);
    EXPECT_EQ(master->topViewController(), shown) << "the mode keeps the page";
    ASSERT_NO_FATAL_FAILURE(checkWindowRender(*window, stem));
  }
}

}  // namespace
