// Access-point search: lists in one or several messages, lost and duplicated messages, refusals,
// silence, and the old list form.
#include "WcpFixture.h"

using namespace tessara::peers;

namespace {
constexpr const char* kSearchMac = "00:1A:2B:3C:4D:01";
// A perMessage of 0 puts the whole list in one message, while 1 spreads the three access points
// over three. The strengths are picked for the middle of the scale, beyond its top and at its
// bottom.
WcpDeviceConfig withAccessPoints(float ver, size_t perMessage) {
  WcpDeviceConfig c;
  c.mac = kSearchMac;
  c.wcpVer = ver;
  c.apsPerMessage = perMessage;
  c.accessPoints = {{"Home Net", 9, 4, 3, -60}, {"Cafe", 1, 0, 0, -20}, {"Far away", 2, 2, 1, -90}};
  return c;
}
}  // namespace

class WcpSearchTest : public WcpTest {
 protected:
  WcpDevicePeer* dev = nullptr;
  // Discovery comes first so that the controller knows the device and its version. Its event is
  // then cleared and the clock reset, so tests can count events from zero and read times as
  // seconds since the search command.
  void found(WcpDeviceConfig c) {
    dev = &lan.addDevice(c);
    makeController();
    ASSERT_EQ(ctl->discovery(2, false, false, false, std::nullopt), 0);
    advance(2);
    ASSERT_EQ(ctl->discoveredDevices().size(), 1u);
    rec->events.clear();
    resetClock();
  }
  // Needs at least one event, and the last one must hold a result list, as the outer cast throws
  // on another type. The inner cast works on a pointer and gives null instead, so items that are
  // not access points are skipped.
  std::vector<std::shared_ptr<wirelessAPInfo>> aps() const {
    std::vector<std::shared_ptr<wirelessAPInfo>> out;
    for (const auto& a : std::any_cast<WCPResultList>(rec->events.back().result))
      if (auto p = std::any_cast<std::shared_ptr<wirelessAPInfo>>(&a)) out.push_back(*p);
    return out;
  }
};

TEST_F(WcpSearchTest, OneMessageListIsReportedAtOnce) {
  found(withAccessPoints(2.0f, 0));
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_SEARCH_AP_SUCCESS);
  const auto l = aps();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0]->ssid(), "Home Net");
  EXPECT_EQ(l[0]->wirelessSignal(), 44u);   // -60 dBm
  EXPECT_EQ(l[1]->wirelessSignal(), 100u);  // -20 dBm: full strength, not 108
  EXPECT_EQ(l[2]->wirelessSignal(), 0u);    // -90 dBm
  EXPECT_EQ(l[0]->wirelessMode(), 9u);
  EXPECT_EQ(l[0]->wirelessSecuType(), 4u);
  EXPECT_EQ(l[0]->wirelessEncType(), 3u);
  // This goes past the 20 s result time, when a timer left running would report the same search a
  // second time.
  advance(25);
  EXPECT_EQ(rec->events.size(), 1u) << "the scheduled end was cancelled";
}

TEST_F(WcpSearchTest, ListInSeveralMessagesIsCollectedWholeEvenWhenDuplicated) {
  found(withAccessPoints(2.0f, 1));
  // Each of the three messages now arrives twice. Counting arrivals would call the list complete
  // after first, first, second, so the messages have to be told apart. Copies that come after
  // completion must not raise another event.
  dev->setDuplicateReplies(true);
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_SEARCH_AP_SUCCESS);
  const auto l = aps();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[2]->ssid(), "Far away");
}

TEST_F(WcpSearchTest, ListWithALostMessageFailsAtTheResultTime) {
  found(withAccessPoints(2.0f, 1));
  // Two of the three messages still arrive, and such a partial list must be neither reported as a
  // success nor reported early.
  dev->dropApMessage(1);
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
  advance(19.9);
  EXPECT_EQ(rec->events.size(), 0u);
  advance(0.2);
  ASSERT_EQ(rec->events.size(), 1u);
  // The clock moves in steps of 0.1 s, so the tolerance covers one step on either side.
  EXPECT_NEAR(last()->at, 20.0, 0.15);  // the result time
  EXPECT_EQ(last()->event, WCP_EVENT_SEARCH_AP_FAIL);
  const auto l = std::any_cast<WCPResultList>(last()->result);
  // The failure carries the device's MAC as the last item of its list, which tells the receiver
  // which search failed.
  EXPECT_EQ(std::any_cast<std::string>(l.back()), kSearchMac);
  EXPECT_EQ(dev->requestCount("4"), 1u) << "the search is not resent";
}

TEST_F(WcpSearchTest, NoAnswerIsAFailureNotAnEmptyList) {
  found(withAccessPoints(2.0f, 0));
  dev->setSilent(true);
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 0), 0);
  // No answer ever comes, so only the timer can end the search. An empty success here would
  // wrongly say that there are no networks nearby.
  advance(10.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_NEAR(last()->at, 10.0, 0.15);  // result time 0: ten seconds
  EXPECT_EQ(last()->event, WCP_EVENT_SEARCH_AP_FAIL);
}

TEST_F(WcpSearchTest, RefusalIsReportedAtOnceWithTheMac) {
  found(withAccessPoints(2.0f, 0));
  dev->refuse("4", 1);
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
  // The refusal has to end the search within this one step, without waiting for the 20 s result
  // time.
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_SEARCH_AP_FAIL);
  const auto l = std::any_cast<WCPResultList>(last()->result);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(std::any_cast<std::string>(l[0]), kSearchMac);
}

// The expected values equal those of the one-message test, so callers need not know which form a
// device speaks.
TEST_F(WcpSearchTest, OldListFormReadsAsTheSameAccessPoints) {
  found(withAccessPoints(1.0f, 0));
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_SEARCH_AP_SUCCESS);
  const auto l = aps();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0]->ssid(), "Home Net");
  EXPECT_EQ(l[0]->wirelessSignal(), 44u);
  EXPECT_EQ(l[0]->wirelessMode(), 9u);
  EXPECT_EQ(l[0]->wirelessSecuType(), 4u);
  EXPECT_EQ(l[0]->wirelessEncType(), 3u);
  EXPECT_EQ(l[1]->ssid(), "Cafe");
}

// Lists no device would send: impossible counts are failures, entries without a name are dropped,
// and a strength is never more than 100.
TEST_F(WcpSearchTest, HostileListsAreFailuresOrLoseWhatCannotBeShown) {
  found(withAccessPoints(2.0f, 0));
  // In this entry shape the strength comes second in dBm and the name third, so -60 should read as
  // 44, as it does for a device's own list.
  const std::string home = "1,-60," + wcpwire::b64("Home Net") + ",6,3,4,9";
  std::string blanks;
  // These add 300 separators with nothing between them, which must not become 300 nameless access
  // points.
  for (int i = 0; i < 300; ++i) blanks += "&";
  std::string emptyEntries;
  for (int i = 0; i < 100; ++i) emptyEntries += "&1,-50,,6,3,4";  // within the 1,500 bytes of a reply text
  struct Case {
    const char* name;
    std::vector<std::string> bodies;
    int32_t event;
    std::vector<std::string> ssids;
    std::vector<uint64_t> signals;
  };
  // A counts messages and not entries: the last case has A=1 and three entries in a single
  // message. The first three cases carry a good entry, so only the impossible count can make them
  // fail. The last case also mixes both entry shapes. Where the name comes first, the final number
  // is already on the 0 to 100 scale, so 140 is cut to 100 and -5 raised to 0. In the other shape
  // -10 is in dBm and gives 100.
  const std::vector<Case> cases = {
      {"negative count", {"4;M={mac};R=1;A=-3;L=" + home}, WCP_EVENT_SEARCH_AP_FAIL, {}, {}},
      {"zero count", {"4;M={mac};R=1;A=0;L=" + home}, WCP_EVENT_SEARCH_AP_FAIL, {}, {}},
      {"oversize count", {"4;M={mac};R=1;A=100000;L=" + home}, WCP_EVENT_SEARCH_AP_FAIL, {}, {}},
      {"hundreds of empty entries",
       {"4;M={mac};R=1;A=1;L=" + home + blanks},
       WCP_EVENT_SEARCH_AP_SUCCESS,
       {"Home Net"},
       {44}},
      {"entries without a name",
       {"4;M={mac};R=1;A=1;L=" + home + emptyEntries},
       WCP_EVENT_SEARCH_AP_SUCCESS,
       {"Home Net"},
       {44}},
      {"strengths beyond the scale",
       {"4;M={mac};R=1;A=1;L=" + wcpwire::b64("Loud") + ",9,4,3,140&" + wcpwire::b64("Near") + ",9,4,3,-5&1,-10," +
        wcpwire::b64("Close") + ",6,3,4,9"},
       WCP_EVENT_SEARCH_AP_SUCCESS,
       {"Loud", "Near", "Close"},
       {100, 0, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rec->events.clear();
    dev->scriptApReplies(c.bodies);
    ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
    // Bad counts have to fail within this step as well, rather than leave the search waiting for
    // messages that will never come.
    advance(0.1);
    ASSERT_EQ(rec->events.size(), 1u);
    EXPECT_EQ(last()->event, c.event);
    if (c.event == WCP_EVENT_SEARCH_AP_FAIL) {
      const auto l = std::any_cast<WCPResultList>(last()->result);
      ASSERT_FALSE(l.empty());
      EXPECT_EQ(std::any_cast<std::string>(l.back()), kSearchMac);
    } else {
      std::vector<std::string> ssids;
      std::vector<uint64_t> signals;
      for (const auto& ap : aps()) {
        ssids.push_back(ap->ssid().value_or(""));
        signals.push_back(ap->wirelessSignal());
      }
      EXPECT_EQ(ssids, c.ssids);
      EXPECT_EQ(signals, c.signals);
    }
    // Passes the 20 s result time before the next case starts, which proves that no second event
    // follows and keeps a leftover timer from disturbing that case.
    advance(25);
    EXPECT_EQ(rec->events.size(), 1u);
  }
}

// Names in other scripts and names holding the list's own separators ("&" between entries, ","
// between parts, ";" between fields, "=" of a field) are listed byte for byte, in both list forms
// and over several messages.
class WcpSearchNames : public WcpSearchTest, public ::testing::WithParamInterface<std::pair<float, size_t>> {};

TEST_P(WcpSearchNames, AreListedAsTheDeviceSentThem) {
  // The last name is not valid UTF-8, so it survives only if the bytes are passed on without
  // conversion or checking.
  const std::vector<std::string> names = {"Café au lait", "家のWi-Fi", "Дом;&,=%", "a,b&c", "\xE9t\xE9"};
  auto c = withAccessPoints(GetParam().first, GetParam().second);
  // Only the list is replaced; the version and the number of entries per message from the
  // parameters stay in force.
  c.accessPoints.clear();
  for (const auto& n : names) c.accessPoints.push_back({n, 9, 4, 3, -60});
  found(c);
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  ASSERT_EQ(last()->event, WCP_EVENT_SEARCH_AP_SUCCESS);
  std::vector<std::string> got;
  for (const auto& ap : aps()) got.push_back(ap->ssid().value_or(""));
  // Comparing whole vectors checks the order too, so a list put together from several messages
  // must keep the device's order.
  EXPECT_EQ(got, names);
}

// The pairs are version and entries per message. With two per message the five names travel as 2,
// 2 and 1, so the last message is only partly filled.
INSTANTIATE_TEST_SUITE_P(Forms, WcpSearchNames,
                         ::testing::Values(std::make_pair(2.0f, size_t{0}), std::make_pair(2.0f, size_t{2}),
                                           std::make_pair(1.0f, size_t{0})));

// A name that is not Base64 (a stray character, a cut group) is no name: the decoder would read
// the stray character as zero bits and invent one.
TEST_F(WcpSearchTest, ANameThatIsNotBase64ReadsAsNoName) {
  found(withAccessPoints(2.0f, 0));
  // After one good entry come three bad names: one with a character outside the alphabet, one of
  // six characters that lacks its padding, and one with padding in the middle. Their other fields
  // are in order, so the name alone decides.
  dev->scriptApReplies({"4;M={mac};R=1;A=1;L=1,-60," + wcpwire::b64("Home") +
                        ",6,3,4,9&1,-60,SG9*bWU=,6,3,4,9&1,-60,SG9tZQ,6,3,4,9&1,-60,SG=tZQ==,6,3,4,9"});
  ASSERT_EQ(ctl->searchAP(kSearchMac, "TC-3000", "", 20), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  // Only the bad entries are dropped. The list as a whole still succeeds and keeps its good one.
  ASSERT_EQ(aps().size(), 1u);
  EXPECT_EQ(aps()[0]->ssid(), "Home");
}
