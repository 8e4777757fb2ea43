/*
 * Checks how NetworkUtility finds the joined Wi-Fi name and the network status, with injected
 * providers in place of system readings so that the results do not depend on the machine's
 * network. The tests change what a provider returns and also record which target was asked for.
 * Two more tests use WifiInfo directly, one on a fixed wireless table and one on the real system.
 */
#include "Classes/Utility/NetworkUtility.h"

#include <gtest/gtest.h>

#include "platform/net/NetworkReachability.h"
#include "platform/net/WifiInfo.h"

using namespace platform::net;

namespace {

class Injected : public ::testing::Test {
 protected:
  // Providers are process-wide and some capture a test's local variables by reference, so they are
  // cleared before a later test could call into variables that are gone.
  void TearDown() override {
    setFlagsProvider(nullptr);
    setRadioAccessTechnologyProvider(nullptr);
    WifiInfo::setProvider({});
  }
};

}  // namespace

TEST_F(Injected, ConnectedSSIDIsTheFirstInterfaceThatNamesOne) {
  WifiInfo::setProvider({[] {
                           return std::vector<std::string>{"wlan0", "wlan1", "wlan2"};
                         },
                         [](const std::string& name) -> std::optional<platform::Value> {
                           // This interface has information but no SSID, so the search must go on
                           // to wlan1 and then stop before "Other" on wlan2.
                           if (name == "wlan0") return platform::Value::object();  // joined nothing
                           if (name == "wlan1")
                             return platform::Value{{"SSID", "Home Net"}, {"BSSID", "00:11:22:33:44:55"}};
                           return platform::Value{{"SSID", "Other"}};
                         }});
  EXPECT_EQ(NetworkUtility::getConnectedSSID(), "Home Net");
}

TEST_F(Injected, NoWifiGivesNothing) {
  // Cellular only: no interface reports a network.
  WifiInfo::setProvider({[] { return std::vector<std::string>{"wlan0"}; },
                         [](const std::string&) -> std::optional<platform::Value> { return std::nullopt; }});
  EXPECT_EQ(NetworkUtility::getConnectedSSID(), std::nullopt);
  // With an empty interface list there is nothing to look up, so the second function can be null.
  WifiInfo::setProvider({[] { return std::vector<std::string>{}; }, nullptr});
  EXPECT_EQ(NetworkUtility::getConnectedSSID(), std::nullopt);
}

TEST_F(Injected, CurrentStatusFollowsTheDefaultRoute) {
  uint32_t flags = 0;
  std::string target;
  // The flags are captured by reference, so each later assignment changes what the next status
  // call reads without a new provider.
  setFlagsProvider([&](const ReachabilityTarget& t) {
    target = t.name;
    return std::optional<uint32_t>(flags);
  });
  EXPECT_EQ(NetworkUtility::getCurrentNetworkStatus(), NotReachable);
  EXPECT_EQ(target, "0.0.0.0");
  flags = kReachabilityReachable;
  EXPECT_EQ(NetworkUtility::getCurrentNetworkStatus(), ReachableViaWiFi);
  flags = kReachabilityReachable | kReachabilityIsWWAN;
  // Once the cellular flag is set the radio kind decides the status, so the same flags give two
  // different results below.
  setRadioAccessTechnologyProvider([] { return RadioAccessTechnology::Edge; });
  EXPECT_EQ(NetworkUtility::getCurrentNetworkStatus(), ReachableViaGPRSOrEDGE);
  setRadioAccessTechnologyProvider([] { return RadioAccessTechnology::WCDMA; });
  EXPECT_EQ(NetworkUtility::getCurrentNetworkStatus(), ReachableViaOtherCellular);
}

TEST_F(Injected, NetworkReachableAsksTheWebHost) {
  std::string asked;
  setFlagsProvider([&](const ReachabilityTarget& t) {
    asked = t.name;
    // Only a host-name target is reported reachable, so a true result shows that the check went by
    // name and not by address.
    return std::optional<uint32_t>(t.kind == ReachabilityTarget::Kind::HostName ? uint32_t{kReachabilityReachable}
                                                                                : 0u);
  });
  EXPECT_TRUE(NetworkUtility::isNetworkReachable());
  EXPECT_EQ(asked, NetworkUtility::reachabilityHostName());
  EXPECT_FALSE(asked.empty());
  setFlagsProvider([](const ReachabilityTarget&) { return std::optional<uint32_t>(0); });
  EXPECT_FALSE(NetworkUtility::isNetworkReachable());
}

TEST(WifiInfo, WirelessInterfacesOfProcText) {
  const char* text =
      "Inter-| sta-|   Quality        |   Discarded packets               | Missed | WE\n"
      " face | tus | link level noise |  nwid  crypt   frag  retry   misc | beacon | 22\n"
      " wlan0: 0000   70.  -40.  -256        0      0      0      0      0        0\n"
      "wlp3s0: 0000   50.  -60.  -256        0      0      0      0      0        0\n";
  // The two header lines are skipped and each name is the text before the colon without its
  // padding. The header bars and the indent before wlan0 test exactly that.
  EXPECT_EQ(WifiInfo::parseWirelessInterfaces(text), (std::vector<std::string>{"wlan0", "wlp3s0"}));
  EXPECT_TRUE(WifiInfo::parseWirelessInterfaces("").empty());
  EXPECT_TRUE(WifiInfo::parseWirelessInterfaces("h1\nh2\n").empty());
}

// No provider is set, so this reads the real system. Loopback has no wireless side, and 40
// characters is longer than a Linux interface name can be.
TEST(WifiInfo, SystemReadingOfAnInterfaceWithoutWirelessIsNothing) {
  EXPECT_EQ(WifiInfo::currentNetworkInfo("lo"), std::nullopt);
  EXPECT_EQ(WifiInfo::currentNetworkInfo(""), std::nullopt);
  EXPECT_EQ(WifiInfo::currentNetworkInfo(std::string(40, 'x')), std::nullopt);
}
