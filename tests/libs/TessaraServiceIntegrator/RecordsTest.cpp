// The plain records the neighbouring modules hand over: discovery records, tunnel end points and
// the lullaby settings with their archive.
#include <gtest/gtest.h>

#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "libs/TessaraServiceIntegrator/tunnelInfo.h"
#include "libs/tessaraWCPModule/WCPRecords.h"

using platform::Value;

namespace {

// Checks plain data holders in memory: values are set, copied or archived and read back, with no
// integrator, worker or socket. Texts in the discovery records are optionals, so absent and empty
// are distinct states, and the tests pin what turns one into the other: a setter given nothing, or
// a copy made by initWithNetInfo. The settings go through encode and decode, which carry six
// fields. Each test builds its own records, so order does not matter.
TEST(DiscoveryRecords, TextsAreAbsentUntilSetAndEmptyWhenSetToNothing) {
  deviceWCPInfo d;
  EXPECT_FALSE(d.mac().has_value());
  EXPECT_FALSE(d.fwVer().has_value());
  EXPECT_EQ(d.hasPW(), -1);  // unknown until the password probe
  d.setMac(std::nullopt);
  EXPECT_EQ(d.mac(), std::optional<std::string>(""));
  std::string source = "B0:C5:54:11:22:33";
  d.setMac(source);
  source[0] = 'X';  // the record keeps its own copy
  EXPECT_EQ(*d.mac(), "B0:C5:54:11:22:33");

  tessaraInfo t;
  EXPECT_FALSE(t.hasDFP());
  t.setDeviceToken(std::nullopt);
  EXPECT_EQ(*t.deviceToken(), "");
  wirelessAPInfo ap;
  ap.setSsid("home");
  ap.setWirelessSignal(80);
  EXPECT_EQ(*ap.ssid(), "home");
  EXPECT_EQ(ap.wirelessSignal(), 80u);
}

TEST(DiscoveryRecords, NetInfoCopiesAnotherRecordOrStartsEmpty) {
  // A null source still yields a record. Its texts must be present but empty, because the checks
  // below dereference them.
  const deviceNetInfo empty = *deviceNetInfo::initWithNetInfo(nullptr);
  EXPECT_EQ(*empty.mac(), "");
  EXPECT_EQ(*empty.curSecDNS(), "");
  EXPECT_FALSE(empty.dhcp());
  EXPECT_EQ(empty.httpsPort(), 0u);

  deviceNetInfo src;
  src.setMac("001122334455");
  src.setDhcp(true);
  src.setSsid("net");
  src.setWirelessEncType(5);
  src.setHttpPort(80);
  const deviceNetInfo copy = *deviceNetInfo::initWithNetInfo(&src);
  EXPECT_EQ(*copy.mac(), "001122334455");
  EXPECT_TRUE(copy.dhcp());
  EXPECT_EQ(*copy.ssid(), "net");
  EXPECT_EQ(copy.wirelessEncType(), 5u);
  EXPECT_EQ(copy.httpPort(), 80u);
  EXPECT_EQ(*copy.pppoePw(), "");  // absent in the source, empty in the copy
}

TEST(TunnelRecords, PathMapIsKeyedByIndexTypeAndService) {
  TSIServcInfo map;
  // The two keys differ just in the first character, the index, so end points of the same type and
  // service sit side by side.
  map["031"] = tunnelInfo{"127.0.0.1", 40001};
  map["131"] = tunnelInfo{"127.0.0.1", 40002};
  EXPECT_EQ(map.at("031").port, 40001u);
  EXPECT_EQ(map.at("131").ip, "127.0.0.1");
  EXPECT_EQ(tunnelInfo{}.port, 0u);
}

TEST(LullabyConfigTest, DefaultsArchiveAndCopy) {
  const LullabyConfig fresh;
  EXPECT_EQ(fresh.nowPlaying, "");
  EXPECT_EQ(fresh.loopType, 3u);
  EXPECT_EQ(fresh.timerType, 0u);
  EXPECT_FALSE(fresh.isPlaying);

  LullabyConfig c;
  c.nowPlaying = "song1.mp3";
  c.nowSDPlaying = "sd/lull.mp3";
  c.volumeScale = 70;
  c.timerType = 4;
  c.loopType = 1;
  c.songType = 1;
  c.isPlaying = true;
  c.isConfiguring = true;
  // Both run-time flags are true here, so comparing with the exact six keys proves that encode
  // leaves them out.
  const Value archive = c.encode();
  EXPECT_EQ(archive, (Value{{"nowPlaying", "song1.mp3"},
                            {"nowSDPlaying", "sd/lull.mp3"},
                            {"volumeScale", 70},
                            {"timerType", 4},
                            {"loopType", 1},
                            {"songType", 1}}));
  const LullabyConfig back = LullabyConfig::decode(archive);
  EXPECT_EQ(back.nowSDPlaying, "sd/lull.mp3");
  EXPECT_EQ(back.volumeScale, 70u);
  EXPECT_FALSE(back.isPlaying);  // run-time flags never come back from an archive
  EXPECT_FALSE(back.isConfiguring);
  // A plain copy takes the run-time flags along, unlike the archive.
  const LullabyConfig copy = c;
  EXPECT_TRUE(copy.isPlaying);
  EXPECT_EQ(copy.nowPlaying, "song1.mp3");

  // Missing keys read as 0 (the loop code too) and missing texts as empty; junk is no crash.
  const LullabyConfig partial = LullabyConfig::decode(Value{{"volumeScale", "30"}, {"nowPlaying", 5}});
  // The text "30" converts to the number 30, but the number 5 is not converted to a text.
  EXPECT_EQ(partial.volumeScale, 30u);
  // A fresh record starts at 3, so decode does not fall back on the member defaults.
  EXPECT_EQ(partial.loopType, 0u);
  EXPECT_EQ(partial.nowPlaying, "");
  EXPECT_EQ(LullabyConfig::decode(Value("x")).timerType, 0u);
  // A negative number becomes 0 instead of wrapping round to a huge unsigned value.
  EXPECT_EQ(LullabyConfig::decode(Value{{"timerType", -3}}).timerType, 0u);
}

}  // namespace
