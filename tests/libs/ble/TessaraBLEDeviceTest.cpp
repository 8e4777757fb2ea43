// The setup device's text protocol over the simulated radio: unlocking, the paged access-point
// list, the Wi-Fi setting and the join, and every error path.
#include "BleFixture.h"

using tessara::peers::SetupPeripheral;
using tessara::peers::SetupPeripheralConfig;

// A connection alone is not enough: until the service has been discovered, a command makes no
// request and no callback. prepareService gives null on the first call and starts the discovery;
// the same call gives a result once the loop has run.
TEST_F(BleTest, CommandsBeforeDiscoverySendNothing) {
  addDevice();
  auto dev = findOnly();
  ASSERT_TRUE(dev);
  mgr->connectDevice(dev);
  run(0.1);
  dev->setDelegate(drec);
  const size_t before = radio->requestCount();
  dev->getOperationMode();
  run(0.1);
  EXPECT_EQ(radio->requestCount(), before);
  EXPECT_EQ(drec->total(), 0u);
  EXPECT_EQ(dev->prepareService(DeviceBLEManager::kSetupServiceUUID, std::string("A001")), nullptr);
  run(0.1);
  EXPECT_GE(drec->serviceInfos, 1);
  EXPECT_NE(dev->prepareService(DeviceBLEManager::kSetupServiceUUID, std::string("A001")), nullptr);
}

// Reads mode and challenge, unlocks with the key made from them, then locks again. The peer keeps
// the raw requests, so the exact text of each write can be compared.
TEST_F(BleTest, UnlockWithTheRightPin) {
  auto p = addDevice();
  auto dev = ready();
  ASSERT_TRUE(dev);
  dev->getOperationMode();
  run(0.1);
  ASSERT_EQ(lastSuccess().action, BLE_ACTION_GET_OPERATION_MODE);
  EXPECT_EQ(lastSuccess().result["M"], "1");
  // The challenge arrives with a line feed in the middle, which has to go before the key is
  // derived and before the challenge is sent back.
  EXPECT_EQ(lastSuccess().result["C"], "c7f2\n91ab");
  dev->setOperationMode(false, "482913");
  run(0.1);
  EXPECT_EQ(lastSuccess().action, BLE_ACTION_SET_OPERATION_MODE);
  EXPECT_FALSE(p->locked());
  const std::string sent = p->requests().back();
  const std::string key = SetupPeripheral::keyFor("TC3000-4D01", "482913", "c7f291ab");
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(sent, "W A001 M=0;K=" + key + ";C=c7f291ab") << "the challenge without its line feed";
  dev->getOperationMode();
  run(0.1);
  EXPECT_EQ(lastSuccess().result["M"], "0");
  // Mode true carries the key alone.
  dev->setOperationMode(true, "482913");
  run(0.1);
  EXPECT_EQ(p->requests().back(), "W A001 M=1;K=" + key);
  EXPECT_TRUE(p->locked());
}

// With a wrong PIN the outcome is learned by reading the mode again, where M is still 1. A locked
// device answers the device information but refuses the access-point list.
TEST_F(BleTest, WrongPinLeavesTheDeviceLockedAndItsCommandsRefused) {
  auto p = addDevice();
  auto dev = ready();
  ASSERT_TRUE(dev);
  dev->getOperationMode();
  run(0.1);
  dev->setOperationMode(false, "000000");
  run(0.1);
  dev->getOperationMode();
  run(0.1);
  EXPECT_EQ(lastSuccess().result["M"], "1") << "still locked: the wizard's wrong-PIN case";
  EXPECT_TRUE(p->locked());
  dev->getDeviceInfo();  // allowed while locked
  run(0.1);
  EXPECT_EQ(lastSuccess().action, BLE_ACTION_GET_DEVICE_INFO);
  EXPECT_EQ(dev->macAddr(), "00:1A:2B:3C:4D:01");
  dev->getApList(true);
  run(0.1);
  // The three refused reads lead to a single error for the delegate.
  ASSERT_EQ(drec->errors.size(), 1u);
  EXPECT_EQ(drec->errors[0].code, 14);
  EXPECT_EQ(p->count("R A100"), 3u) << "two re-reads, then the failure";
}

class BleUnlockedTest : public BleTest {
 protected:
  std::shared_ptr<SetupPeripheral> p;
  std::shared_ptr<TessaraBLEDevice> dev;
  void start(SetupPeripheralConfig c = {}) {
    // Set before the device is added, so these tests need no PIN step.
    c.locked = false;
    p = addDevice(c);
    dev = ready();
    ASSERT_TRUE(dev);
  }
};

// Reads a list in pieces of 17 bytes, which end in the middle of names and escapes. It can be
// parsed only after all pieces are joined.
TEST_F(BleUnlockedTest, AccessPointListInPagesSplitAnywhere) {
  SetupPeripheralConfig c;
  c.pieceSize = 17;  // cuts through entries and escapes
  start(c);
  dev->getApList(true);
  run(1);
  // Rounds up: 35 bytes would give 51 / 17 = 3 pages, the last with one byte.
  const size_t pages = (c.apList.size() + 16) / 17;
  ASSERT_EQ(drec->successes.size(), pages);
  // Each page but the last is reported as a partial success with an empty result; i + 1 < pages
  // leaves out the last, which carries the list.
  for (size_t i = 0; i + 1 < pages; ++i) {
    EXPECT_EQ(drec->successes[i].action, BLE_ACTION_PARTIAL);
    EXPECT_TRUE(drec->successes[i].result.empty());
  }
  const auto& last = drec->successes.back();
  ASSERT_EQ(last.action, BLE_ACTION_GET_AP_LIST);
  const auto& list = last.result["Ap List"];
  ASSERT_EQ(list.size(), 3u) << "the entry without a name is dropped";
  EXPECT_EQ(list[0]["I"], "Home Net");
  EXPECT_EQ(list[0]["p"], "80");
  EXPECT_EQ(list[1]["I"], "Caf\xc3\xa9");
  EXPECT_EQ(list[2]["I"], "Attic");
  EXPECT_EQ(dev->wifiAPList(), list);
  // A new list starts from an empty buffer.
  drec->successes.clear();
  dev->getApList(true);
  run(1);
  EXPECT_EQ(drec->successes.back().result["Ap List"].size(), 3u);
}

// The device keeps sending pieces, so the client has to stop by itself: after 64 reads it gives up
// and reports one failure for the whole list.
TEST_F(BleUnlockedTest, AListThatNeverEndsIsCutOff) {
  SetupPeripheralConfig c;
  c.pieceSize = 10;
  start(c);
  p->setEndlessList(true);
  dev->getApList(true);
  run(5);
  ASSERT_EQ(drec->failures.size(), 1u);
  EXPECT_EQ(drec->failures[0].action, BLE_ACTION_GET_AP_LIST);
  EXPECT_EQ(drec->failures[0].code, BLE_ERROR_AP_LIST_TOO_LONG);
  EXPECT_EQ(p->count("R A100"), 64u);
}

// Goes through the join as a user would: store the setting, write it, start the connection, poll
// the state and read the address.
TEST_F(BleUnlockedTest, WifiSettingJoinAndAddress) {
  start();
  // Nothing has been stored yet, so the failure is reported inside the call; the loop has not run
  // before the check.
  dev->wifiSetting();
  ASSERT_EQ(drec->failures.size(), 1u);
  EXPECT_EQ(drec->failures[0].action, BLE_ACTION_WIFI_SETTING);
  EXPECT_EQ(drec->failures[0].code, BLE_ERROR_NO_WIFI_SETTING);
  // Name and key contain the protocol's own separators ; and =, so they arrive intact only if they
  // are escaped.
  dev->setWifiSettingInfo(platform::Value{{"I", "A;B=C net"}, {"M", "9"}, {"S", "4"}, {"E", "3"}, {"K", "k;e=y&1"}});
  dev->wifiSetting();
  run(0.1);
  EXPECT_EQ(lastSuccess().action, BLE_ACTION_WIFI_SETTING);
  const auto w = p->wifiSetting();
  EXPECT_EQ(w.at("I"), "A;B=C net");
  EXPECT_EQ(w.at("K"), "k;e=y&1");
  EXPECT_EQ(w.at("M"), "9");
  const std::string sent = p->requests().back();
  // The semicolon becomes %3B, the equals sign %3D and the space %20; the semicolon at the end
  // closes the field.
  EXPECT_NE(sent.find("I=A%3BB%3DC%20net;"), std::string::npos) << sent;
  dev->connectWiFi();
  run(0.1);
  EXPECT_EQ(lastSuccess().action, BLE_ACTION_CONNECT_WIFI);
  EXPECT_EQ(p->requests().back(), "W A102 C=1");
  std::vector<std::string> states;
  // Polls until the state is "1", at most five times. The peer answers "2" twice first, so the
  // third round is the last; states.empty() guards back() in the first.
  for (int i = 0; i < 5 && (states.empty() || states.back() != "1"); ++i) {
    dev->getWiFiState();
    run(0.1);
    ASSERT_EQ(lastSuccess().action, BLE_ACTION_GET_WIFI_STATE);
    states.push_back(lastSuccess().result["S"]);
  }
  EXPECT_EQ(states, (std::vector<std::string>{"2", "2", "1"}));
  dev->getIpInformation();
  run(0.1);
  EXPECT_EQ(lastSuccess().action, BLE_ACTION_GET_IP_INFORMATION);
  EXPECT_EQ(lastSuccess().result["I"], "192.168.1.64");
}

// Fields are written in the order I, M, S, E, K, and writing ends at the first one missing.
// Without S, the given E is not sent either; only K may be missing and goes out empty.
TEST_F(BleUnlockedTest, MissingKeyIsSentEmptyAndAMissingFieldEndsTheList) {
  start();
  dev->setWifiSettingInfo(platform::Value{{"I", "Net"}, {"M", "0"}, {"E", "0"}});
  dev->wifiSetting();
  run(0.1);
  EXPECT_EQ(p->requests().back(), "W A101 I=Net;M=0;");
  dev->setWifiSettingInfo(platform::Value{{"I", "Net"}, {"M", "0"}, {"S", "0"}, {"E", "0"}});
  dev->wifiSetting();
  run(0.1);
  EXPECT_EQ(p->requests().back(), "W A101 I=Net;M=0;S=0;E=0;K=;");
}

// An error code in the device's answer is a failure, not a radio error: it carries the code 19 and
// the partial action, whichever command was sent. Reads and writes behave alike.
TEST_F(BleUnlockedTest, ErrorAnswersToReadsAndWrites) {
  start();
  p->answerError("A103", 19);
  dev->getWiFiState();
  run(0.1);
  ASSERT_EQ(drec->failures.size(), 1u);
  EXPECT_EQ(drec->failures[0].action, BLE_ACTION_PARTIAL);
  EXPECT_EQ(drec->failures[0].code, 19);
  EXPECT_FALSE(drec->failures[0].hasError);
  p->answerError("A102", 19);
  dev->connectWiFi();
  run(0.1);
  ASSERT_EQ(drec->failures.size(), 2u);
  EXPECT_EQ(drec->failures[1].action, BLE_ACTION_PARTIAL);
  EXPECT_EQ(drec->failures[1].code, 19);
}

// A read is tried three times in all. Two errors are therefore hidden by the third, successful
// read, while three errors reach the delegate as one, with the radio's code.
TEST_F(BleUnlockedTest, ReadErrorsAreRetriedTwiceThenReported) {
  start();
  p->failReads("A104", 2);
  dev->getIpInformation();
  run(0.1);
  EXPECT_EQ(p->count("R A104"), 3u);
  ASSERT_EQ(drec->successes.size(), 1u);
  EXPECT_TRUE(drec->errors.empty());
  p->failReads("A104", 3, 0x80);
  dev->getIpInformation();
  run(0.1);
  ASSERT_EQ(drec->errors.size(), 1u);
  EXPECT_EQ(drec->errors[0].code, 0x80);
  // The next read counts from zero again.
  p->failReads("A104", 2);
  dev->getIpInformation();
  run(0.1);
  EXPECT_EQ(drec->successes.size(), 2u);
  EXPECT_EQ(drec->errors.size(), 1u);
}

TEST_F(BleUnlockedTest, WriteErrorIsReportedAtOnce) {
  start();
  // Only the first write fails, so a second attempt would succeed and hide the error; the count of
  // one shows there was none.
  p->failWrites("A102", 1, 3);
  dev->connectWiFi();
  run(0.1);
  ASSERT_EQ(drec->errors.size(), 1u);
  EXPECT_EQ(drec->errors[0].code, 3);
  EXPECT_EQ(p->count("W A102"), 1u);
}

// The answer is due at 2.5 seconds: nothing has come at 2.0, and it is there at 3.0.
TEST_F(BleUnlockedTest, SlowAnswerArrivesWhenTheDeviceSendsIt) {
  start();
  p->setDelay("A200", 2.5);
  dev->getDeviceInfo();
  run(2.0);
  EXPECT_TRUE(drec->successes.empty());
  run(1.0);
  ASSERT_EQ(drec->successes.size(), 1u);
  EXPECT_EQ(lastSuccess().result["F"], "3.1.4");
}

TEST_F(BleUnlockedTest, LinkLostMidCommandLosesTheAnswer) {
  start();
  p->setDelay("A104", 1.0);
  dev->getIpInformation();
  run(0.2);
  // The link goes at 0.2 seconds while the answer is due at 1.0; the next run passes that moment
  // and still no answer may come.
  radio->dropConnection(p->identifier());
  run(2.0);
  EXPECT_TRUE(drec->successes.empty());
  EXPECT_EQ(mrec->disconnected.size(), 1u);
  // After the loss the discovered attributes are gone: commands send nothing until prepared again.
  const size_t before = radio->requestCount();
  dev->getIpInformation();
  run(0.1);
  EXPECT_EQ(radio->requestCount(), before);
}

TEST(TessaraBLEDeviceText, AnswersListsAndKeys) {
  // Digits are taken in pairs, and a character that is no hex digit counts as zero: "-1" gives
  // 0x01 and "z2" gives 0x02.
  EXPECT_EQ(TessaraBLEDevice::dataFromHexString("0aFf-1z2"), (std::vector<uint8_t>{0x0a, 0xff, 0x01, 0x02}));
  // Entries are separated by &, fields by commas. A value ends at the next =, so p=2=3 gives "2",
  // and "bad" without = is skipped. The middle entry does not begin as x=I= and 3=I= do and is
  // dropped; the last is kept with an empty name.
  const auto list = TessaraBLEDevice::parserAPList("x=I=a%20b=I=c,M=1,bad,p=2=3&M=2,I=nope&3=I=,S=4");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["I"], "a b");
  EXPECT_EQ(list[0]["M"], "1");
  EXPECT_EQ(list[0]["p"], "2");
  EXPECT_EQ(list[1]["I"], "");
  EXPECT_EQ(TessaraBLEDevice::maskedForLog("I=x;K=secret;M=1"), "I=x;K=XXX;M=1");
  // Library and simulated device must derive the same key from name, PIN and challenge, or no
  // unlock could succeed.
  EXPECT_EQ(TessaraBLEDevice::unlockKeyFor("n", "p", "c"), SetupPeripheral::keyFor("n", "p", "c"));
}
