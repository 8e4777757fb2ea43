/*
 * Checks how reachability flags and the radio kind become a network status, and how monitors read
 * those flags, report changes and stop. Most tests inject a flags provider, and the notifier test
 * also uses a virtual clock, so changes happen on demand and without waiting. The routing table
 * parser is tested on fixed text, and one last test reads the real system.
 */
#include "Classes/Utility/Reachability.h"

#include <optional>

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

using namespace platform::net;
using RAT = RadioAccessTechnology;

namespace {

constexpr uint32_t R = kReachabilityReachable;
constexpr uint32_t REQ = kReachabilityConnectionRequired;
constexpr uint32_t TRAFFIC = kReachabilityConnectionOnTraffic;
constexpr uint32_t DEMAND = kReachabilityConnectionOnDemand;
constexpr uint32_t INTERV = kReachabilityInterventionRequired;
constexpr uint32_t TRANS = kReachabilityTransientConnection;
constexpr uint32_t WWAN = kReachabilityIsWWAN;
constexpr uint32_t DIRECT = kReachabilityIsDirect;

// Clears the process-wide providers when the test ends, including when a failed ASSERT returns
// early, so the next test does not inherit them.
class ProviderGuard {
 public:
  ~ProviderGuard() {
    setFlagsProvider(nullptr);
    setRadioAccessTechnologyProvider(nullptr);
  }
};

}  // namespace

TEST(Reachability, StatusFromFlags) {
  struct Case {
    uint32_t flags;
    bool atLeast7;
    std::optional<RAT> radio;
    NetworkStatus status;
  };
  // A required connection blocks reachability unless it can come up by itself: on traffic or on
  // demand, and without intervention. With the cellular flag the radio kind refines the result. On
  // systems before 7 the radio is ignored and the transient flag decides: alone it gives
  // ReachableViaOtherCellular, and together with a required connection ReachableViaGPRSOrEDGE.
  const Case cases[] = {
      {0, true, std::nullopt, NotReachable},
      {WWAN | TRANS, true, RAT::LTE, NotReachable},  // not reachable wins over everything
      {R, true, std::nullopt, ReachableViaWiFi},
      {R | REQ, true, std::nullopt, NotReachable},
      {R | REQ | TRAFFIC, true, std::nullopt, ReachableViaWiFi},
      {R | REQ | DEMAND, true, std::nullopt, ReachableViaWiFi},
      {R | REQ | DEMAND | INTERV, true, std::nullopt, NotReachable},
      {R | WWAN, true, RAT::LTE, ReachableViaLTE},
      {R | WWAN, true, RAT::GPRS, ReachableViaGPRSOrEDGE},
      {R | WWAN, true, RAT::Edge, ReachableViaGPRSOrEDGE},
      {R | WWAN, true, RAT::WCDMA, ReachableViaOtherCellular},
      {R | WWAN, true, RAT::HSDPA, ReachableViaOtherCellular},
      {R | WWAN, true, RAT::CDMA1x, ReachableViaOtherCellular},
      // Radio kind unknown, or a system too old to tell it.
      {R | WWAN, true, std::nullopt, ReachableViaWiFi},
      {R | WWAN, false, RAT::LTE, ReachableViaWiFi},
      {R | WWAN | TRANS, false, RAT::LTE, ReachableViaOtherCellular},
      {R | WWAN | TRANS | REQ, false, std::nullopt, ReachableViaGPRSOrEDGE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Reachability::networkStatusForFlags(c.flags, c.atLeast7, c.radio), c.status) << std::hex << c.flags;
  // Local Wi-Fi needs both the reachable and the direct flag; either one alone is not enough.
  EXPECT_EQ(Reachability::localWiFiStatusForFlags(R | DIRECT), ReachableViaWiFi);
  EXPECT_EQ(Reachability::localWiFiStatusForFlags(R), NotReachable);
  EXPECT_EQ(Reachability::localWiFiStatusForFlags(DIRECT), NotReachable);
}

TEST(Reachability, MonitorsReadTheirTargetsFlags) {
  ProviderGuard guard;
  std::vector<ReachabilityTarget> asked;
  // Answers by target name, so one provider serves every monitor and each result shows which
  // target that monitor asked about.
  setFlagsProvider([&](const ReachabilityTarget& t) -> std::optional<uint32_t> {
    asked.push_back(t);
    if (t.name == "169.254.0.0") return R | DIRECT;
    if (t.name == "0.0.0.0") return R | WWAN;
    if (t.name == "down.example") return std::nullopt;
    return R | REQ;
  });
  setRadioAccessTechnologyProvider([] { return RAT::LTE; });

  auto wifi = Reachability::reachabilityForLocalWiFi();
  ASSERT_TRUE(wifi);
  EXPECT_TRUE(wifi->localWiFiRef());
  EXPECT_EQ(wifi->currentReachabilityStatus(), ReachableViaWiFi);

  auto inet = Reachability::reachabilityForInternetConnection();
  ASSERT_TRUE(inet);
  EXPECT_FALSE(inet->localWiFiRef());
  EXPECT_EQ(inet->currentReachabilityStatus(), ReachableViaLTE);
  EXPECT_FALSE(inet->connectionRequired());

  auto host = Reachability::reachabilityWithHostName("www.example.com");
  ASSERT_TRUE(host);
  // The fallback flags R | REQ give both results: a connection is required, and since it cannot
  // start by itself the status is NotReachable.
  EXPECT_TRUE(host->connectionRequired());
  EXPECT_EQ(host->currentReachabilityStatus(), NotReachable);
  EXPECT_EQ(asked.back().kind, ReachabilityTarget::Kind::HostName);

  auto down = Reachability::reachabilityWithHostName("down.example");
  EXPECT_EQ(down->currentReachabilityStatus(), NotReachable);  // unreadable flags count as 0
  EXPECT_FALSE(down->connectionRequired());

  // A target that cannot be used gives a null pointer instead of a monitor, so callers must check
  // before use. IPv6 addresses are accepted.
  EXPECT_EQ(Reachability::reachabilityWithHostName(""), nullptr);
  EXPECT_EQ(Reachability::reachabilityWithAddress("not an address"), nullptr);
  EXPECT_NE(Reachability::reachabilityWithAddress("::1"), nullptr);
}

TEST(Reachability, NotifierPostsChangesWithTheMonitorAsObject) {
  ProviderGuard guard;
  auto& loop = platform::RunLoop::main();
  loop.useVirtualClock(true);
  uint32_t flags = R;
  setFlagsProvider([&](const ReachabilityTarget&) { return std::optional<uint32_t>(flags); });
  auto monitor = Reachability::reachabilityForInternetConnection();
  std::vector<std::shared_ptr<Reachability>> posted;
  // Only the address matters: it identifies this observer when it is removed at the end.
  int token = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      &token, kNetworkReachabilityChangedNotification, [&](const platform::Notification& n) {
        // The cast needs the object to be exactly a shared_ptr<Reachability>. The stored copy also
        // keeps the monitor alive, which matters further down.
        posted.push_back(std::any_cast<std::shared_ptr<Reachability>>(n.object));
      });
  ASSERT_TRUE(monitor->startNotifier());
  loop.advanceSeconds(5);
  EXPECT_TRUE(posted.empty());  // no change, no post
  flags = 0;
  loop.advanceSeconds(2);
  // Two seconds are enough for the change to be noticed, and it is posted once, not again on each
  // later check.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], monitor);
  EXPECT_EQ(posted[0]->currentReachabilityStatus(), NotReachable);
  monitor->stopNotifier();
  // This is a real change of flags, so a notifier still running would post a second time.
  flags = R;
  loop.advanceSeconds(5);
  EXPECT_EQ(posted.size(), 1u);

  // A monitor let go stops watching: nothing fires into it afterwards.
  ASSERT_TRUE(monitor->startNotifier());
  // Must come before the reset: posted still holds a reference to the monitor, and with that left
  // the monitor would not be destroyed.
  posted.clear();
  monitor.reset();
  // The notifier was restarted with the flags at R, so this change would be posted if anything
  // were still watching.
  flags = 0;
  loop.advanceSeconds(5);
  EXPECT_TRUE(posted.empty());
  platform::NotificationCenter::defaultCenter().removeObserver(&token);
  loop.useVirtualClock(false);
}

TEST(Reachability, DefaultRouteOfTheRoutingTable) {
  const char* table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
  // The default route is the row whose destination is all zeros, so eth0 is passed over although
  // it comes first.
  EXPECT_EQ(defaultRouteInterface(table), "wlan0");
  const char* noDefault =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
  EXPECT_EQ(defaultRouteInterface(noDefault), std::nullopt);
  const char* downDefault =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t0102A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
  // Flags 0002 mark a gateway but lack the "up" bit, 0001, so this row does not count even with a
  // zero destination; wlan0 above has 0003, which is both.
  EXPECT_EQ(defaultRouteInterface(downDefault), std::nullopt);
  EXPECT_EQ(defaultRouteInterface(""), std::nullopt);
}

// No provider is set, so the flags come from the system. Loopback is reachable and not cellular,
// and that combination maps to ReachableViaWiFi.
TEST(Reachability, LoopbackIsLocalOnTheRealSystem) {
  auto lo = Reachability::reachabilityWithAddress("127.0.0.1");
  ASSERT_TRUE(lo);
  EXPECT_EQ(lo->currentReachabilityStatus(), ReachableViaWiFi);
}
