#pragma once
// Tells whether known devices are near: each device identifier gives a service UUID (the byte-
// reversed MD5 of the identifier); the detector scans for those services with a central of its own
// and reports each detection with its signal strength.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ble/Ble.h"

class BLEDetector;

class BLEDetectorDelegate {
 public:
  virtual ~BLEDetectorDelegate() = default;
  virtual void detectorDidDetectDevice(BLEDetector&, const std::string& /*deviceID*/, int /*rssi*/) {}
};

class BLEDetector : public std::enable_shared_from_this<BLEDetector>,
                    public platform::ble::CentralManagerDelegate,
                    public platform::ble::PeripheralDelegate {
 public:
  static std::shared_ptr<BLEDetector> create(
      std::shared_ptr<platform::ble::Transport> transport = platform::ble::defaultTransport());
  // The service UUID (lower case) a device identifier is advertised under.
  static std::string serviceUUIDFor(const std::string& deviceID);

  void detectWithDeviceIDs(const std::vector<std::string>& ids);
  void detectDevice(const std::string& id);
  void removeDevice(const std::string& id);
  void clearDevices();
  void start();
  void stop();
  void restart();
  void updateRSSI();
  std::optional<int> rssiForDevice(const std::string& id) const;
  std::vector<std::string> detectingDeviceIDs() const { return {deviceIDs_.begin(), deviceIDs_.end()}; }
  bool isDetecting() const { return detecting_; }
  void setDelegate(std::weak_ptr<BLEDetectorDelegate> d) { delegate_ = std::move(d); }

  struct Token {};
  explicit BLEDetector(Token) {}

  void didDiscoverPeripheral(platform::ble::CentralManager&, const std::shared_ptr<platform::ble::Peripheral>&,
                             const platform::ble::AdvertisementData&, int rssi) override;
  void didReadRSSI(platform::ble::Peripheral&, int rssi, const std::optional<platform::ble::Error>&) override;

 private:
  bool detecting_ = false;
  std::weak_ptr<BLEDetectorDelegate> delegate_;
  std::shared_ptr<platform::ble::CentralManager> centralManager_;
  std::set<std::string> deviceIDs_;
  std::map<std::string, std::string> uuidDeviceList_;
  std::map<std::string, std::shared_ptr<platform::ble::Peripheral>> devicePeripheralList_;
  std::map<std::string, int> deviceRssiList_;
};
