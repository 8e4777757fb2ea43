#pragma once
// The one Bluetooth LE central of device setup: watches the adapter state, scans for devices that
// advertise the setup service, keeps each as a TessaraBLEDevice, connects and disconnects them and
// tells its delegate. Lives for the process (sharedManager); everything runs on the main loop.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "TessaraBLEDevice.h"
#include "platform/ble/Ble.h"

class DeviceBLEManager;

class DeviceBLEManagerDelegate {
 public:
  virtual ~DeviceBLEManagerDelegate() = default;
  // The adapter state (5: powered on), on every change.
  virtual void bleManagerStateDidChange(DeviceBLEManager&, int64_t state) = 0;
  // After each newly seen peripheral, with every setup device found so far.
  virtual void bleManagerDevicesDidUpdate(DeviceBLEManager&, const std::vector<std::shared_ptr<TessaraBLEDevice>>&) {}
  // Part of the wizard's interface; this module does not call it.
  virtual void bleManagerDeviceDidDiscovered(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>&) {}
  virtual void bleManagerDeviceDidConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>&) {}
  // For any reason (asked for, or the link was lost); the reason is not passed on.
  virtual void bleManagerDeviceDidDisconnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>&) {}
  virtual void bleManagerDeviceDidFailToConnect(DeviceBLEManager&, const std::shared_ptr<TessaraBLEDevice>&) {}
};

class DeviceBLEManager : public std::enable_shared_from_this<DeviceBLEManager>,
                         public platform::ble::CentralManagerDelegate {
 public:
  // The setup service every setup device advertises.
  static constexpr const char* kSetupServiceUUID = "EB234F0A-CD44-4126-A024-49A7107F892F";

  // Created on first use with the platform's default radio.
  static std::shared_ptr<DeviceBLEManager> sharedManager();

  // Binds the manager to another radio (the program's radio chosen after first use): the devices
  // found on the old one are forgotten, their links ended.
  void useTransport(std::shared_ptr<platform::ble::Transport> transport);
  void setDelegate(std::weak_ptr<DeviceBLEManagerDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<DeviceBLEManagerDelegate> delegate() const { return delegate_.lock(); }
  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }

  // Switches setup logging on; whether the adapter is powered on.
  bool isBluetoothOn();
  // Stops any scan, forgets the devices found, and scans for the setup service.
  void scanUnregisteredDevices();
  void stopScan();
  std::vector<std::shared_ptr<TessaraBLEDevice>> discoveredDevices();
  // Only a device of the found set whose peripheral is disconnected; otherwise nothing.
  void connectDevice(const std::shared_ptr<TessaraBLEDevice>& device);
  void disconnectDevice(const std::shared_ptr<TessaraBLEDevice>& device);

  struct Token {};
  explicit DeviceBLEManager(Token) {}

  // CentralManagerDelegate.
  void centralManagerDidUpdateState(platform::ble::CentralManager&) override;
  void didDiscoverPeripheral(platform::ble::CentralManager&, const std::shared_ptr<platform::ble::Peripheral>&,
                             const platform::ble::AdvertisementData&, int rssi) override;
  void didConnectPeripheral(platform::ble::CentralManager&, const std::shared_ptr<platform::ble::Peripheral>&) override;
  void didDisconnectPeripheral(platform::ble::CentralManager&, const std::shared_ptr<platform::ble::Peripheral>&,
                               const std::optional<platform::ble::Error>&) override;
  void didFailToConnectPeripheral(platform::ble::CentralManager&, const std::shared_ptr<platform::ble::Peripheral>&,
                                  const platform::ble::Error&) override;

 private:
  std::shared_ptr<TessaraBLEDevice> deviceOf(const std::shared_ptr<platform::ble::Peripheral>& p) const;
  void log(const std::string& text, uint64_t type) const;

  bool isSetupLoggingActivate_ = false;
  std::weak_ptr<DeviceBLEManagerDelegate> delegate_;
  std::shared_ptr<platform::ble::CentralManager> centralManager_;
  std::vector<std::shared_ptr<TessaraBLEDevice>> devices_;
};
