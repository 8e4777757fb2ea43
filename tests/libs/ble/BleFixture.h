/*
 * Drives the BLE setup manager against a simulated radio, on a clock that moves only when a test
 * advances it. The recorders keep what the manager and the device report, so a test acts, runs the
 * loop and then compares the recorded lists. Radio and manager outlive the single test, so SetUp
 * empties the radio and powers it on, and TearDown stops the scan and detaches the recorder.
 * findOnly() and ready() give null when a step fails, so their result must be checked before use.
 */
#pragma once
// The setup manager and devices on the simulated radio, everything on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceBLEManager.h"
#include "peers/ble/SetupPeripheral.h"
#include "platform/ble/SimulatedRadio.h"
#include "platform/foundation/RunLoop.h"

// One radio per test program: the shared manager attaches to it on first use and lives on.
inline std::shared_ptr<platform::ble::SimulatedRadio> testRadio() {
  // The static initialiser runs on the first call only; it also installs the radio as the default
  // transport, which must happen before the shared manager is first asked for.
  static auto radio = [] {
    auto r = platform::ble::SimulatedRadio::create(0.01);
    platform::ble::setDefaultTransport(r);
    return r;
  }();
  return radio;
}

struct ManagerRecorder : DeviceBLEManagerDelegate {
  std::vector<int64_t> states;
  std::vector<size_t> updates;  // the device count at each update
  std::vector<std::string> connected, disconnected, failed;
  void bleManagerStateDidChange(DeviceBLEManager&, int64_t s) override { states.push_back(s); }
  void bleManagerDevicesDidUpdate(DeviceBLEManager&, const std::vector<std::shared_ptr<TessaraBLEDevice>>& d) override {
    updates.push_back(d.size());
  }
  void bleManagerDeviceDidConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& d) override {
    connected.push_back(d->name());
  }
  void bleManagerDeviceDidDisconnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& d) override {
    disconnected.push_back(d->name());
  }
  void bleManagerDeviceDidFailToConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>& d) override {
    failed.push_back(d->name());
  }
};

struct DeviceRecorder : TessaraBLEDeviceDelegate {
  struct Success {
    int64_t action;
    platform::Value result;
  };
  struct Failure {
    int64_t action, code;
    // Tells a radio error from an error answer of the device, which comes without one.
    bool hasError;
  };
  std::vector<Success> successes;
  std::vector<Failure> failures;
  std::vector<platform::ble::Error> errors;
  int serviceInfos = 0;
  void bleDeviceActionFailed(TessaraBLEDevice&, int64_t action, int64_t code,
                             const std::optional<platform::ble::Error>& e) override {
    failures.push_back({action, code, e.has_value()});
  }
  void bleDeviceActionSuccess(TessaraBLEDevice&, int64_t action, const platform::Value& r) override {
    successes.push_back({action, r});
  }
  void didGetServiceInfo(TessaraBLEDevice&) override { ++serviceInfos; }
  void bleDeviceDidFailWithError(TessaraBLEDevice&, const platform::ble::Error& e) override { errors.push_back(e); }
  // Leaves out serviceInfos, so zero means that no command had an outcome.
  size_t total() const { return successes.size() + failures.size() + errors.size(); }
};

class BleTest : public ::testing::Test {
 protected:
  // Initialised before SetUp runs, so the transport is in place when sharedManager() is called
  // there.
  std::shared_ptr<platform::ble::SimulatedRadio> radio = testRadio();
  std::shared_ptr<DeviceBLEManager> mgr;
  std::shared_ptr<ManagerRecorder> mrec = std::make_shared<ManagerRecorder>();
  std::shared_ptr<DeviceRecorder> drec = std::make_shared<DeviceRecorder>();

  void SetUp() override {
    loop().useVirtualClock(true);
    radio->removeAllPeripherals();
    radio->setState(platform::ble::ManagerState::PoweredOn);
    mgr = DeviceBLEManager::sharedManager();
    // Whatever the loop delivers here comes before the recorder is attached, so it does not show
    // up in mrec.
    run(0.1);
    mgr->setDelegate(mrec);
  }
  void TearDown() override {
    mgr->stopScan();
    // Detached before the last second runs, so late callbacks no longer reach this test's
    // recorder.
    mgr->setDelegate({});
    run(1);
    loop().useVirtualClock(false);
  }
  static platform::RunLoop& loop() { return platform::RunLoop::main(); }
  void run(double seconds) { loop().advanceSeconds(seconds); }

  std::shared_ptr<tessara::peers::SetupPeripheral> addDevice(tessara::peers::SetupPeripheralConfig c = {}) {
    auto p = std::make_shared<tessara::peers::SetupPeripheral>(std::move(c));
    radio->addPeripheral(p);
    return p;
  }
  std::shared_ptr<TessaraBLEDevice> findOnly() {
    mgr->scanUnregisteredDevices();
    run(0.1);
    mgr->stopScan();
    auto list = mgr->discoveredDevices();
    // No device and several devices both give null, so a wrong set-up fails at the caller's
    // assertion.
    return list.size() == 1 ? list[0] : nullptr;
  }
  // Found, connected, services known: what the wizard has before its first command.
  std::shared_ptr<TessaraBLEDevice> ready() {
    auto dev = findOnly();
    if (!dev) return nullptr;
    mgr->connectDevice(dev);
    run(0.1);
    if (!dev->isConnected()) return nullptr;
    // The recorder must be attached before prepareService, because its didGetServiceInfo count is
    // what decides the result below.
    dev->setDelegate(drec);
    dev->prepareService(DeviceBLEManager::kSetupServiceUUID, std::nullopt);
    run(0.1);
    return drec->serviceInfos > 0 ? dev : nullptr;
  }
  // The answer to the last command.
  const DeviceRecorder::Success& lastSuccess() const { return drec->successes.back(); }
};
