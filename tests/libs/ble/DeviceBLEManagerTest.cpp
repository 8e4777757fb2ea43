// Scanning, the found set, connecting and disconnecting through the setup manager.
#include <fstream>
#include <sstream>

#include "BleFixture.h"
#include "myDebug.h"

using tessara::peers::SetupPeripheralConfig;

namespace {
SetupPeripheralConfig named(const std::string& name, const std::string& id) {
  SetupPeripheralConfig c;
  c.name = name;
  c.identifier = id;
  return c;
}
}  // namespace

// Follows the found set through a scan, a repeated advertisement, a stop and a second scan. The
// set is judged by the device counts passed to the delegate and by discoveredDevices().
TEST_F(BleTest, ScanFindsEachSetupDeviceOnce) {
  addDevice(named("CAM-A", "ID-A"));
  addDevice(named("CAM-B", "ID-B"));
  mgr->scanUnregisteredDevices();
  run(0.1);
  // One call per new device: the set holds one device at the first and two at the second.
  EXPECT_EQ(mrec->updates, (std::vector<size_t>{1, 2}));
  radio->readvertise();
  run(0.1);
  EXPECT_EQ(mrec->updates.size(), 2u) << "a peripheral seen again makes no new device and no call";
  auto list = mgr->discoveredDevices();
  ASSERT_EQ(list.size(), 2u);
  std::vector<std::string> names{list[0]->name(), list[1]->name()};
  // Sorted first, so the check does not depend on the order in which the two were found.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CAM-A", "CAM-B"}));
  // stopScan keeps the set; a new scan starts it empty.
  mgr->stopScan();
  EXPECT_EQ(mgr->discoveredDevices().size(), 2u);
  // With the radio emptied, a device seen after the next scan could only be left over from the
  // first one.
  radio->removeAllPeripherals();
  mgr->scanUnregisteredDevices();
  run(0.1);
  EXPECT_TRUE(mgr->discoveredDevices().empty());
}

TEST_F(BleTest, PeripheralsWithoutTheSetupServiceAreNotDevices) {
  auto c = named("SPEAKER", "ID-S");
  c.advertiseSetupService = false;
  addDevice(c);
  mgr->scanUnregisteredDevices();
  run(0.1);
  // The radio filters by service, so nothing reaches the manager at all.
  EXPECT_TRUE(mgr->discoveredDevices().empty());
}

// Takes one device through connect, connect again, disconnect and reconnect. The recorded names
// show which of the calls had an effect.
TEST_F(BleTest, ConnectOnlyFoundAndDisconnectedDevices) {
  addDevice();
  auto dev = findOnly();
  ASSERT_TRUE(dev);
  mgr->connectDevice(dev);
  run(0.1);
  EXPECT_EQ(mrec->connected, std::vector<std::string>{"TC3000-4D01"});
  EXPECT_TRUE(dev->isConnected());
  // Taken once the connection stands, so traffic caused by the second connectDevice would raise
  // it.
  const size_t before = radio->requestCount();
  mgr->connectDevice(dev);  // already connected: nothing
  run(0.1);
  EXPECT_EQ(radio->requestCount(), before);
  EXPECT_EQ(mrec->connected.size(), 1u);
  mgr->disconnectDevice(dev);
  run(0.1);
  EXPECT_EQ(mrec->disconnected, std::vector<std::string>{"TC3000-4D01"});
  EXPECT_FALSE(dev->isConnected());
  // Devices stay in the set after a disconnection, so the page can connect again.
  mgr->connectDevice(dev);
  run(0.1);
  EXPECT_EQ(mrec->connected.size(), 2u);
}

// A refusal goes to the fail callback; a link dropped by the radio goes to the same disconnect
// callback as a requested disconnection. After the refusal the device can still be connected.
TEST_F(BleTest, RefusedConnectionAndLostLinkReachTheDelegate) {
  auto p = addDevice();
  auto dev = findOnly();
  ASSERT_TRUE(dev);
  p->refuseConnections(true);
  mgr->connectDevice(dev);
  run(0.1);
  EXPECT_EQ(mrec->failed.size(), 1u);
  EXPECT_FALSE(dev->isConnected());
  p->refuseConnections(false);
  mgr->connectDevice(dev);
  run(0.1);
  ASSERT_TRUE(dev->isConnected());
  radio->dropConnection(p->identifier());
  run(0.1);
  EXPECT_EQ(mrec->disconnected.size(), 1u);
  EXPECT_FALSE(dev->isConnected());
}

TEST_F(BleTest, CallbacksForADeviceOfAnEarlierScanAreIgnored) {
  auto p = addDevice();
  auto dev = findOnly();
  ASSERT_TRUE(dev);
  mgr->connectDevice(dev);
  run(0.1);
  ASSERT_EQ(mrec->connected.size(), 1u);
  // Keeps the new scan from finding anything, so the set stays empty for both calls below.
  radio->removeAllPeripherals();
  mgr->scanUnregisteredDevices();  // the set starts empty although the device is still connected
  run(0.1);
  mgr->disconnectDevice(dev);
  run(0.1);
  // The disconnection is asked for, but the device is no longer in the set, so the delegate hears
  // nothing.
  EXPECT_TRUE(mrec->disconnected.empty());
  mgr->connectDevice(dev);  // not in the set: nothing
  run(0.1);
  EXPECT_EQ(mrec->connected.size(), 1u);
}

TEST_F(BleTest, AdapterStateIsPassedOn) {
  EXPECT_TRUE(mgr->isBluetoothOn());
  radio->setState(platform::ble::ManagerState::PoweredOff);
  run(0.1);
  // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
  ASSERT_FALSE(mrec->states.empty());
  // The delegate gets the adapter state as a number: 4 for PoweredOff and, below, 5 for PoweredOn.
  EXPECT_EQ(mrec->states.back(), 4);
  EXPECT_FALSE(mgr->isBluetoothOn());
  radio->setState(platform::ble::ManagerState::PoweredOn);
  run(0.1);
  EXPECT_EQ(mrec->states.back(), 5);
}

// Runs a setup from scan to disconnection with the log on, then reads the file back. The steps
// must be in it; the Wi-Fi key, the unlock key and the PIN must not.
TEST_F(BleTest, SetupLogHasTheStepsButNoKeys) {
  const std::string path = myDebug::initLogger();
  ASSERT_FALSE(path.empty());
  auto p = addDevice();
  ASSERT_TRUE(mgr->isBluetoothOn());  // logging on
  auto dev = ready();
  ASSERT_TRUE(dev);
  dev->getOperationMode();
  run(0.1);
  dev->setOperationMode(false, "482913");
  run(0.1);
  // Shows that the unlock key really was sent; otherwise its absence from the log would prove
  // nothing.
  ASSERT_FALSE(p->locked());
  dev->setWifiSettingInfo(
      platform::Value{{"I", "Home"}, {"M", "9"}, {"S", "4"}, {"E", "3"}, {"K", "Sup3r-Secret-Key"}});
  dev->wifiSetting();
  run(0.1);
  mgr->disconnectDevice(dev);
  run(0.1);
  // Has to come before the read, so that lines still held by the logger are in the file.
  myDebug::flushLogger();
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  myDebug::removeLogger();
  EXPECT_NE(text.find("UnregisteredServiceUUID"), std::string::npos);
  EXPECT_NE(text.find("connectDevice"), std::string::npos);
  EXPECT_NE(text.find("A101"), std::string::npos);
  EXPECT_EQ(text.find("Sup3r-Secret-Key"), std::string::npos);
  // Derived again from the device's name, PIN and challenge, so the search is for the very string
  // that was sent.
  EXPECT_EQ(text.find(tessara::peers::SetupPeripheral::keyFor("TC3000-4D01", "482913", "c7f291ab")), std::string::npos);
  EXPECT_EQ(text.find("482913"), std::string::npos);
  EXPECT_FALSE(mgr->isSetupLoggingActivate());
}
