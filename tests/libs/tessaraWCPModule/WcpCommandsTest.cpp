// Device commands end to end against simulated devices: token and registration, passwords,
// network settings, restart, internet check, the forced agent restart, and every refusal and
// time-out path ending in its event.
#include <functional>

#include "WcpFixture.h"

using namespace tessara::peers;

namespace {
// The one address shared by the simulated device and the commands, so a command sent with it
// reaches the device that found() added. It has static storage, which lets the captureless lambdas
// of the silent-device table use it.
constexpr const char* kMac = "00:1A:2B:3C:4D:01";
// The version picks the dialect under test: the default 2.0 gives the tests' new device, 1.0 the
// old one. The default password is the one most tests sign with, so a test that wants a refusal
// passes another string to the command and leaves the device as it is.
WcpDeviceConfig device(float ver = 2.0f, const std::string& pw = "admin123") {
  WcpDeviceConfig c;
  c.mac = kMac;
  c.wcpVer = ver;
  c.password = pw;
  return c;
}
}  // namespace

// Base of the command tests. A test calls found() first, may then make the device refuse, drop or
// go silent, sends one command through ctl, moves the clock with advance() and reads the outcome
// from the recorded events and from what the device received.
class WcpCommandTest : public WcpTest {
 protected:
  // Null until found() has run. A test that loops over variants relies on that to add the device
  // only once.
  WcpDevicePeer* dev = nullptr;
  WcpDeviceConfig cfg;
  // A device found by a short discovery first, as the integrator does.
  void found(WcpDeviceConfig c) {
    // Kept because the commands take the model beside the address, and the tests read it from
    // cfg.model.
    cfg = c;
    dev = &lan.addDevice(c);
    makeController();
    // A two-second search is long enough to broadcast and to get the answer. The checks below it
    // make sure that exactly one report came and one device is listed before a command is sent.
    ASSERT_EQ(ctl->discovery(2, false, false, false, std::nullopt), 0);
    advance(2);
    ASSERT_EQ(rec->count(WCP_EVENT_DISCOVERY_RESULT), 1u);
    ASSERT_EQ(ctl->discoveredDevices().size(), 1u);
    // Both resets matter to the tests: with the discovery report gone, events.size() counts only
    // what the command raised, and with the clock back at zero an event's time is measured from
    // the command and not from two seconds earlier.
    rec->events.clear();
    resetClock();
  }
  // Fits only events whose result is a tessaraInfo. Others carry the address as a plain string or
  // a deviceNetInfo and need lastResult with that type, or ninfo().
  std::shared_ptr<tessaraInfo> tinfo() const { return lastResult<std::shared_ptr<tessaraInfo>>(); }
  std::shared_ptr<deviceNetInfo> ninfo() const { return lastResult<std::shared_ptr<deviceNetInfo>>(); }
};

TEST_F(WcpCommandTest, TokenOfANewDevice) {
  found(device());
  // The returned 0 tells only that the command was accepted. Its outcome arrives later as an
  // event, hence the short advance before anything is checked.
  ASSERT_EQ(ctl->getDeviceToken(kMac, cfg.model, "admin123"), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_DEVICE_TOKEN_SUCCESS);
  EXPECT_EQ(tinfo()->deviceToken(), "dfp-7f3a9c");
  EXPECT_TRUE(tinfo()->hasDFP());
  EXPECT_EQ(tinfo()->tessaraID(), "31415926");
  EXPECT_EQ(tinfo()->hostName(), "cloud.tessara.example");
  EXPECT_TRUE(tinfo()->operated());
}

TEST_F(WcpCommandTest, RefusedTokenIsAskedTwiceMoreThenFails) {
  found(device());
  // Three refusals use up the first send and both repeats. A fourth request would be granted, so
  // the failure event together with a count of 3 shows that the controller stopped asking.
  dev->refuse("2", 3);
  ASSERT_EQ(ctl->getDeviceToken(kMac, cfg.model, "admin123"), 0);
  advance(0.1);
  EXPECT_EQ(dev->requestCount("2"), 3u);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_DEVICE_TOKEN_FAIL);
  EXPECT_EQ(tinfo()->mac(), kMac);
}

TEST_F(WcpCommandTest, WrongPasswordIsRefusedByTheDevice) {
  found(device());
  ASSERT_EQ(ctl->getDeviceToken(kMac, cfg.model, "wrong"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_DEVICE_TOKEN_FAIL);
  // The request log also holds the discovery's "1" requests, so only the token requests are looked
  // at. The wrong password shows as a signature that the device cannot confirm.
  for (const auto& r : dev->requests())
    if (r.type == "2") {
      EXPECT_FALSE(r.signatureOk);
    }
}

TEST_F(WcpCommandTest, EmptyTokenAndBadCloudNumberAreAskedAgainAFewTimesOnly) {
  found(device());
  // Both faults are armed together, yet two requests are enough: a single repeat makes up for the
  // empty token and the bad cloud number.
  dev->setEmptyTokenTimes(1);
  dev->setBadCloudNumberTimes(1);
  ASSERT_EQ(ctl->getDeviceToken(kMac, cfg.model, "admin123"), 0);
  advance(0.1);
  EXPECT_EQ(dev->requestCount("2"), 2u);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_DEVICE_TOKEN_SUCCESS);
  EXPECT_EQ(tinfo()->tessaraID(), "31415926");

  // A device that never gives a token ends in a failure, not an endless exchange.
  rec->events.clear();
  // Far more empty answers than the controller will ask for, so only its own limit can end the
  // exchange.
  dev->setEmptyTokenTimes(1000);
  ASSERT_EQ(ctl->getDeviceToken(kMac, cfg.model, "admin123"), 0);
  advance(1);
  // The count runs on from the first half: 2 requests there and 3 here, that is one send and two
  // repeats.
  EXPECT_EQ(dev->requestCount("2"), 5u);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_DEVICE_TOKEN_FAIL);
}

TEST_F(WcpCommandTest, RegistrationOfNewAndOldDevices) {
  found(device());
  ASSERT_EQ(ctl->setDeviceRegister(kMac, cfg.model, "admin123", true), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_REG_SUCCESS);
  // Looks at the device's own state too, as the event alone would only show what the controller
  // believes.
  EXPECT_TRUE(dev->state().registered);
}

TEST_F(WcpCommandTest, OldDeviceRegistrationIsVerifiedByItsState) {
  found(device(1.0f));
  // This first registration has the right password and takes a single "2" request, which is the 1
  // in the total counted further down.
  ASSERT_EQ(ctl->setDeviceRegister(kMac, cfg.model, "admin123", true), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_REG_SUCCESS);
  rec->events.clear();
  // With the wrong password the old device keeps its state: two resends, then the failure.
  ASSERT_EQ(ctl->setDeviceRegister(kMac, cfg.model, "nope", false), 0);
  advance(0.1);
  // One request from the successful registration, then three for the refused one: 1 + 3 = 4.
  EXPECT_EQ(dev->requestCount("2"), 4u);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_REG_FAIL);
}

TEST_F(WcpCommandTest, OldDeviceTokenIsItsPassword) {
  found(device(1.0f, "old-pass"));
  // The token reported for a version 1.0 device is the password itself, so hasDFP() must be false
  // although deviceToken() is filled.
  ASSERT_EQ(ctl->getDeviceToken(kMac, cfg.model, "old-pass"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_DEVICE_TOKEN_SUCCESS);
  EXPECT_EQ(tinfo()->deviceToken(), "old-pass");
  EXPECT_FALSE(tinfo()->hasDFP());
}

TEST_F(WcpCommandTest, PasswordCheckNewDevice) {
  found(device());
  ASSERT_EQ(ctl->checkDevicePW(kMac, cfg.model, "admin123"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_PASSWORD_CORRECT);
  EXPECT_EQ(lastResult<std::string>(), kMac);
  // A wrong password has an event of its own, PASSWORD_INCORRECT. PASSWORD_FAIL is what the same
  // command ends with when the device never answers.
  ASSERT_EQ(ctl->checkDevicePW(kMac, cfg.model, "guess"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_PASSWORD_INCORRECT);
}

TEST_F(WcpCommandTest, PasswordCheckOldDevice) {
  found(device(1.0f, "old-pass"));
  ASSERT_EQ(ctl->checkDevicePW(kMac, cfg.model, "old-pass"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_PASSWORD_CORRECT);
  // An old device's password is checked with a "2" request, the type its token and registration
  // use, and a correct one is settled by the first answer.
  EXPECT_EQ(dev->requestCount("2"), 1u);
  ASSERT_EQ(ctl->checkDevicePW(kMac, cfg.model, "guess"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_PASSWORD_INCORRECT);
  // 1 request for the correct password plus 3 for the wrong one, which is sent again twice before
  // it is called incorrect.
  EXPECT_EQ(dev->requestCount("2"), 4u);
  // The pointer form of any_cast gives null on a type mismatch instead of throwing, so this checks
  // what the event carries: a tessaraInfo here, where the new device's correct-password event
  // carries the address as a string.
  EXPECT_TRUE(std::any_cast<std::shared_ptr<tessaraInfo>>(&rec->events.back().result) != nullptr);
}

TEST_F(WcpCommandTest, PasswordChange) {
  found(device());
  ASSERT_EQ(ctl->setDevicePassword(kMac, cfg.model, "admin123", "n3w-pass"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_PASSWORD_SUCCESS);
  EXPECT_EQ(dev->state().password, "n3w-pass");
  // The current password given is no longer valid, so the change must fail and the device must
  // keep the password set by the first change.
  ASSERT_EQ(ctl->setDevicePassword(kMac, cfg.model, "stale", "other"), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_PASSWORD_FAIL);
  EXPECT_EQ(dev->state().password, "n3w-pass");
}

TEST_F(WcpCommandTest, PasswordChangeWhoseAnswerIsLostIsVerifiedByAProbe) {
  found(device(2.0f, ""));
  // Only the answer is lost: the device has already taken the new password, and the controller has
  // to find that out by itself.
  dev->dropReplies("7", 1);
  ASSERT_EQ(ctl->setDevicePassword(kMac, cfg.model, "", "first-pw"), 0);
  // Stops just short of the 6 s response time, to show that nothing is reported while the answer
  // may still come.
  advance(5.9);
  EXPECT_EQ(rec->events.size(), 0u);
  advance(0.2);  // the response time passes: a probe with the empty password, now refused
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_PASSWORD_SUCCESS);
  // The change and the probe are both "7" requests, hence two. The refusal of the empty password
  // is what proves the change took effect.
  EXPECT_EQ(dev->requestCount("7"), 2u);
}

TEST_F(WcpCommandTest, NetworkSettingsReadAndWrite) {
  found(device());
  // A null settings pointer makes the call a read, ending in a NETWORK_INFO event. With settings
  // it is a write, ending in a SET_NETWORK event.
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", nullptr), 0);
  advance(0.1);
  ASSERT_EQ(last()->event, WCP_EVENT_NETWORK_INFO_SUCCESS);
  EXPECT_TRUE(ninfo()->dhcp());
  EXPECT_EQ(ninfo()->curIP(), "192.168.1.77");
  EXPECT_EQ(ninfo()->httpPort(), 80u);
  EXPECT_EQ(ninfo()->httpsPort(), 443u);

  // Starts from blank settings, so what is sent comes from the setters below. The second DNS
  // server is left unset on purpose, for the check on the sent text.
  auto want = deviceNetInfo::initWithNetInfo(nullptr);
  want->setDhcp(false);
  want->setStaticIP("10.0.0.9");
  want->setStaticNetmask("255.0.0.0");
  want->setStaticGateway("10.0.0.1");
  want->setFirDNS("10.0.0.2");
  want->setWireless(true);
  want->setSsid("Home Net");
  // The key holds ";" and "=", the separators of the message itself. It reaches the device whole
  // only if it is encoded on the way.
  want->setWirelessEncKey("p@ss;word=1");
  want->setWirelessSecuType(4);
  want->setWirelessEncType(5);
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", want), 0);
  advance(0.1);
  ASSERT_EQ(last()->event, WCP_EVENT_SET_NETWORK_SUCCESS);
  const auto st = dev->state();
  EXPECT_FALSE(st.dhcp);
  EXPECT_EQ(st.staticIP, "10.0.0.9");
  EXPECT_EQ(st.ssid, "Home Net");
  EXPECT_EQ(st.wifiKey, "p@ss;word=1");
  EXPECT_EQ(st.encType, 5);
  // The newest request is the write. The searches below include the leading ";" so that field 5 is
  // not mistaken for the end of field 15.
  const auto sent = dev->requests().back().text;
  EXPECT_EQ(sent.find(";5="), std::string::npos) << "no second DNS server: no field";
  EXPECT_EQ(sent.find(";10="), std::string::npos) << "the Wi-Fi mode is not sent";
  // A successful write also updates the discovered record: the mode is 2 after this wireless,
  // fixed-address write, and 0 after the plain DHCP write in DhcpWriteSendsOnlyTheFlags.
  EXPECT_EQ(ctl->discoveredDevices()[0]->connMode(), 2u);
}

// The joined network's name is read as the device holds it and a write of the settings read sends
// it back unchanged, whatever its script or separators.
class WcpJoinedName : public WcpCommandTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(WcpJoinedName, GoesBackByteForByte) {
  const std::string name = GetParam();
  auto c = device();
  c.wireless = true;
  c.ssid = name;
  c.wifiKey = "home-key-1";
  c.secuType = 4;
  found(c);
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", nullptr), 0);
  advance(0.1);
  ASSERT_EQ(last()->event, WCP_EVENT_NETWORK_INFO_SUCCESS);
  EXPECT_EQ(ninfo()->ssid(), name);
  // Copies the settings just read and touches only DHCP, so a changed name on the device could
  // come only from the reading or the writing of it.
  auto back = deviceNetInfo::initWithNetInfo(ninfo().get());
  back->setDhcp(true);
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", back), 0);
  advance(0.1);
  ASSERT_EQ(last()->event, WCP_EVENT_SET_NETWORK_SUCCESS);
  EXPECT_EQ(dev->state().ssid, name);
}

// Japanese text, Cyrillic followed by separator characters, and bytes that are not valid UTF-8.
// The last one would be damaged by any step that converts or repairs text.
INSTANTIATE_TEST_SUITE_P(Names, WcpJoinedName,
                         ::testing::Values(std::string("家のWi-Fi"), std::string("Дом;&,=%"),
                                           std::string("\xE9t\xE9")));

TEST_F(WcpCommandTest, DhcpWriteSendsOnlyTheFlags) {
  found(device());
  auto want = deviceNetInfo::initWithNetInfo(nullptr);
  want->setDhcp(true);
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", want), 0);
  advance(0.1);
  const auto sent = dev->requests().back().text;
  // The comparison stops before ";ZZ=" and is exact up to there, so an address or Wi-Fi field
  // added to a DHCP write would break it.
  EXPECT_EQ(sent.substr(0, sent.find(";ZZ=")), std::string("3;M=") + kMac + ";D=" + cfg.model + ";0=1;6=0;9=0");
  EXPECT_EQ(ctl->discoveredDevices()[0]->connMode(), 0u);
  EXPECT_EQ(last()->event, WCP_EVENT_SET_NETWORK_SUCCESS);
}

TEST_F(WcpCommandTest, OldDeviceWritesAreVerifiedAndEncryptionFiveIsSentAsThree) {
  found(device(1.0f));
  auto want = deviceNetInfo::initWithNetInfo(nullptr);
  want->setDhcp(true);
  want->setWireless(true);
  want->setSsid("Attic");
  want->setWirelessEncKey("k3y");
  want->setWirelessEncType(5);
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", want), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_SET_NETWORK_SUCCESS);
  // The same encryption type 5 goes out unchanged to a new device, while an old one gets 3 in
  // field 15.
  EXPECT_NE(dev->requests().back().text.find(";15=3"), std::string::npos);
  // The wrong password: the device keeps its SSID, so the write goes out twice more, then fails.
  want->setSsid("Cellar");
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "wrong", want), 0);
  advance(0.1);
  // One write for "Attic" and three for "Cellar": 1 + 3 = 4.
  EXPECT_EQ(dev->requestCount("3"), 4u);
  EXPECT_EQ(last()->event, WCP_EVENT_SET_NETWORK_FAIL);
}

TEST_F(WcpCommandTest, OldDeviceReadShowsDhcpWhenTheAddressInUseIsNotTheFixedOne) {
  WcpDeviceConfig c = device(1.0f);
  // DHCP is off in the device's configuration, yet the read is expected to say on: for an old
  // device the controller goes by the address in use differing from the fixed one.
  c.dhcp = false;
  found(c);
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", nullptr), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_NETWORK_INFO_SUCCESS);
  EXPECT_TRUE(ninfo()->dhcp());
}

TEST_F(WcpCommandTest, RestartAndInternetCheck) {
  found(device());
  ASSERT_EQ(ctl->restartDeviceHTTPNetwork(kMac, cfg.model, "admin123", true, false), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_RESTART_SUCCESS);
  EXPECT_NE(dev->requests().back().text.find(";L=1;ZZ="), std::string::npos);
  // Three refusals cover the first send and its two repeats, so the command cannot succeed on a
  // later try.
  dev->refuse("9", 3);
  ASSERT_EQ(ctl->restartDeviceHTTPNetwork(kMac, cfg.model, "admin123", false, true), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_RESTART_FAIL);
  EXPECT_EQ(lastResult<std::string>(), kMac);

  ASSERT_EQ(ctl->checkDeviceInternet(kMac, cfg.model, "admin123", 0), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_INTERNET_SUCCESS);
  const auto text = dev->requests().back().text;
  // The 0 passed to the call goes out as C=10, so zero stands for a default of ten. The host name
  // travels in base64 to a new device.
  EXPECT_NE(text.find(";C=10;U=" + wcpwire::b64("www.tessara.com") + ";"), std::string::npos) << text;
  dev->setInternet(false);
  // The device answers at once that it has no internet, so the failure comes within 0.1 s and does
  // not wait for the 20 passed in.
  ASSERT_EQ(ctl->checkDeviceInternet(kMac, cfg.model, "admin123", 20), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_INTERNET_FAIL);
}

TEST_F(WcpCommandTest, OldDeviceInternetCheckCarriesThePlainHostAndAnswersWithC) {
  found(device(1.0f));
  ASSERT_EQ(ctl->checkDeviceInternet(kMac, cfg.model, "admin123", 5), 0);
  advance(0.1);
  EXPECT_EQ(last()->event, WCP_EVENT_INTERNET_SUCCESS);
  // An old device gets the host name as it is, not in base64.
  EXPECT_NE(dev->requests().back().text.find(";U=www.tessara.com;"), std::string::npos);
}

TEST_F(WcpCommandTest, UnansweredCommandIsResentAndEndsWithItsFailureEvent) {
  found(device());
  dev->setSilent(true);
  ASSERT_EQ(ctl->getDeviceToken(kMac, cfg.model, "admin123"), 0);
  // 5.9 and then 0.2 more bracket the 6 s resend: one request before it, two after it.
  advance(5.9);
  EXPECT_EQ(dev->requestCount("2"), 1u);
  advance(0.2);
  EXPECT_EQ(dev->requestCount("2"), 2u);  // 6 s
  advance(6.0);
  EXPECT_EQ(dev->requestCount("2"), 3u);  // 12 s: the limit starts
  ASSERT_TRUE(advanceUntilEvent(WCP_EVENT_DEVICE_TOKEN_FAIL, 140));
  // The second resend goes out at 12 s and starts a limit of 130 s: 12 + 130 = 142.
  EXPECT_NEAR(last()->at, 142.0, 0.15);
  EXPECT_EQ(tinfo()->mac(), kMac);
  const size_t sends = dev->requestCount("2");
  // One send every 6 s leaves room for 24 by then (0, 6, ... 138 s). The bound allows one fewer.
  EXPECT_GE(sends, 23u);
  // Several resend periods long, so a timer left running after the failure would show as another
  // request or event.
  advance(30);
  EXPECT_EQ(dev->requestCount("2"), sends) << "nothing more is sent";
  EXPECT_EQ(rec->events.size(), 1u);
}

TEST_F(WcpCommandTest, LostAndDuplicatedRepliesStillGiveOneEvent) {
  found(device());
  // The first answer is lost and the later ones come twice: the resend must bring the result, and
  // the spare copy must not raise a second event.
  dev->dropReplies("3", 1);
  dev->setDuplicateReplies(true);
  ASSERT_EQ(ctl->setDeviceNetwork(kMac, cfg.model, "admin123", nullptr), 0);
  ASSERT_TRUE(advanceUntilEvent(WCP_EVENT_NETWORK_INFO_SUCCESS, 16));
  EXPECT_NEAR(last()->at, 15.0, 0.15) << "settings requests wait 15 s before the resend";
  advance(20);
  EXPECT_EQ(rec->events.size(), 1u);
}

TEST_F(WcpCommandTest, AgentRestartOfANewDevice) {
  found(device());
  ASSERT_EQ(ctl->forceDeviceAgentRestart(kMac, cfg.model, "admin123", true), 0);
  // Success is held back for 10 s after the command, so nothing may be reported at 9.9 s.
  advance(9.9);
  EXPECT_EQ(rec->events.size(), 0u);
  advance(0.2);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_S_CMD_SUCCESS);
  EXPECT_NE(dev->requests().back().text.find(";C=" + wcpwire::b64("killall signalc") + ";"), std::string::npos);
}

// A refused agent restart is no restart, whether the device leaves the result flag out or says
// "R=0".
TEST_F(WcpCommandTest, RefusedAgentRestartOfANewDeviceIsAFailure) {
  for (bool withFlag : {false, true}) {
    SCOPED_TRACE(withFlag ? "R=0" : "no result flag");
    // Both passes share one device and one discovery. The events and the clock are therefore reset
    // by hand at the start of each pass.
    if (!dev) found(device());
    rec->events.clear();
    resetClock();
    dev->setRefuseSWithFlag(withFlag);
    dev->refuse("S", 1);
    ASSERT_EQ(ctl->forceDeviceAgentRestart(kMac, cfg.model, "admin123", true), 0);
    ASSERT_TRUE(advanceUntilEvent(WCP_EVENT_S_CMD_FAIL, 11));
    ASSERT_EQ(rec->events.size(), 1u);
    EXPECT_EQ(lastResult<std::string>(), kMac);
    // Runs past the 10 s mark at which a restart that worked is reported, so a late success after
    // the failure would be caught.
    advance(15);
    EXPECT_EQ(rec->events.size(), 1u);
  }
}

TEST_F(WcpCommandTest, ForcedRestartOfAnOldDeviceFlipsAndRestoresItsAddressing) {
  WcpDeviceConfig c = device(1.0f);
  c.netMode = 0;  // DHCP
  c.dhcp = true;
  found(c);
  ASSERT_EQ(ctl->forceDeviceAgentRestart(kMac, cfg.model, "admin123", true), 0);
  advance(0.1);
  // "3" with DHCP off (flipped), then "3" with it back on, then "9" with N=1.
  const auto reqs = dev->requests();
  std::vector<std::string> kinds;
  // Leaves out the discovery's "1" requests and cuts each text before ";ZZ=", which leaves the
  // fields whose order and values matter here.
  for (const auto& r : reqs)
    if (r.type != "1") kinds.push_back(r.text.substr(0, r.text.find(";ZZ=")));
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[0], std::string("3;M=") + kMac + ";D=" + cfg.model + ";0=0");
  EXPECT_EQ(kinds[1], std::string("3;M=") + kMac + ";D=" + cfg.model + ";0=1");
  EXPECT_EQ(kinds[2], std::string("9;M=") + kMac + ";D=" + cfg.model + ";N=1");
  EXPECT_TRUE(dev->state().dhcp);
  // 0.1 + 39.8 = 39.9 s, just before the 40 s after which an old device's restart is reported as
  // done. The next 0.3 s crosses that point.
  advance(39.8);
  EXPECT_EQ(rec->events.size(), 0u);
  advance(0.3);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_S_CMD_SUCCESS);
}

// An old device that refuses to restart its network gives no new token: the forced restart has
// failed, reported at once rather than as a restart after the wait.
TEST_F(WcpCommandTest, ForcedRestartOfAnOldDeviceThatRefusesTheRestartFails) {
  WcpDeviceConfig c = device(1.0f);
  c.netMode = 0;
  c.dhcp = true;
  found(c);
  dev->refuse("9", 1);
  ASSERT_EQ(ctl->forceDeviceAgentRestart(kMac, cfg.model, "admin123", true), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_S_CMD_FAIL);
  EXPECT_EQ(lastResult<std::string>(), kMac);
  EXPECT_EQ(dev->requestCount("9"), 1u);
  // Longer than the 40 s wait of a successful restart, so a success still scheduled after the
  // failure would appear.
  advance(45);
  EXPECT_EQ(rec->events.size(), 1u);
  EXPECT_TRUE(dev->state().dhcp);  // its addressing was put back before the restart was asked
}

TEST_F(WcpCommandTest, ForcedRestartEndsWhenTheDeviceWillNotTakeItsStateBack) {
  WcpDeviceConfig c = device(1.0f);
  c.netMode = 0;   // announced as DHCP...
  c.dhcp = false;  // ...but it shows a fixed address and no write changes that
  found(c);
  // The device answers writes but keeps its fixed address, so the check that DHCP is back can
  // never pass and the write-backs must end by count.
  dev->setDhcpStuck(true);
  ASSERT_EQ(ctl->forceDeviceAgentRestart(kMac, cfg.model, "admin123", true), 0);
  advance(0.1);
  ASSERT_EQ(rec->events.size(), 1u);
  EXPECT_EQ(last()->event, WCP_EVENT_S_CMD_FAIL);
  EXPECT_EQ(lastResult<std::string>(), kMac);
  // The flip, two counted write-backs, and a last write of the remembered state.
  EXPECT_EQ(dev->requestCount("3"), 4u);
  // The last write asks for DHCP on, the state announced at discovery, and not the fixed address
  // the device shows.
  EXPECT_NE(dev->requests().back().text.find(";0=1;ZZ="), std::string::npos);
  // The restart is not asked for while the addressing has not been put back.
  EXPECT_EQ(dev->requestCount("9"), 0u);
  advance(60);
  EXPECT_EQ(rec->events.size(), 1u);
}

// Every command sent to a device that has gone silent ends with its own failure event once the
// repeats run out, and nothing is sent after that.
struct SilentCase {
  // Doubles as the test's name suffix, so it must be unique in the table and made of letters,
  // digits or underscores, as GoogleTest requires.
  const char* name;
  std::function<int32_t(tessaraWCPController&, const std::string& model)> send;
  int32_t event;
  double at;  // seconds: the limit starts at the second resend
};

class WcpSilentDeviceTest : public WcpCommandTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(WcpSilentDeviceTest, EndsWithItsFailureEvent) {
  found(device());
  dev->setSilent(true);
  ASSERT_EQ(GetParam().send(*ctl, cfg.model), 0);
  // 200 s lies beyond the latest expected end, 160 s, so a late event fails on its time below and
  // a missing one fails here.
  ASSERT_TRUE(advanceUntilEvent(GetParam().event, 200)) << GetParam().name;
  EXPECT_NEAR(last()->at, GetParam().at, 0.15);
  EXPECT_EQ(rec->events.size(), 1u);
  const auto sent = dev->requests().size();
  // Longer than the 15 s resend wait of the settings requests, the slowest in the table.
  advance(40);
  EXPECT_EQ(dev->requests().size(), sent);
  EXPECT_EQ(rec->events.size(), 1u);
}

// Expected times are two resend waits plus the 130 s limit: 2 x 6 + 130 = 142, or 2 x 15 + 130 =
// 160 for the network settings. The password change ends one 6 s wait later, at 148.
INSTANTIATE_TEST_SUITE_P(
    Commands, WcpSilentDeviceTest,
    ::testing::Values(
        SilentCase{"checkPW", [](auto& c, auto& m) { return c.checkDevicePW(kMac, m, "admin123"); },
                   WCP_EVENT_PASSWORD_FAIL, 142},
        // A lost answer to a password change is looked for with the has-password probe.
        SilentCase{"setPW", [](auto& c, auto& m) { return c.setDevicePassword(kMac, m, "admin123", "n3w"); },
                   WCP_EVENT_PASSWORD_FAIL, 148},
        SilentCase{"register", [](auto& c, auto& m) { return c.setDeviceRegister(kMac, m, "admin123", true); },
                   WCP_EVENT_REG_FAIL, 142},
        SilentCase{"readNet", [](auto& c, auto& m) { return c.setDeviceNetwork(kMac, m, "admin123", nullptr); },
                   WCP_EVENT_NETWORK_INFO_FAIL, 160},
        SilentCase{"writeNet",
                   [](auto& c, auto& m) {
                     // Made inside the lambda, so the settings are new for each run and not shared
                     // through the table.
                     auto n = deviceNetInfo::initWithNetInfo(nullptr);
                     n->setDhcp(true);
                     return c.setDeviceNetwork(kMac, m, "admin123", n);
                   },
                   WCP_EVENT_SET_NETWORK_FAIL, 160},
        SilentCase{"internet", [](auto& c, auto& m) { return c.checkDeviceInternet(kMac, m, "admin123", 5); },
                   WCP_EVENT_INTERNET_FAIL, 142},
        SilentCase{"restart", [](auto& c, auto& m) { return c.restartDeviceHTTPNetwork(kMac, m, "admin123", 1, 0); },
                   WCP_EVENT_RESTART_FAIL, 142},
        SilentCase{"agentRestart", [](auto& c, auto& m) { return c.forceDeviceAgentRestart(kMac, m, "admin123", 1); },
                   WCP_EVENT_S_CMD_FAIL, 142}),
    [](const auto& info) { return std::string(info.param.name); });
