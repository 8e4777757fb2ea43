/*
 * Scans for the service UUIDs derived from the wanted device identifiers and turns each sighting
 * back into its identifier. deviceIDs_ is the wanted set and outlives stop(); start() rebuilds
 * uuidDeviceList_ from it, so a changed set reaches the radio only through a restart. The
 * peripheral and signal maps hold sightings and are emptied by stop().
 */
#include "BLEDetector.h"

#include "NSStringEncoding.h"

namespace {
// UUIDs serve as map keys, so both the derived and the advertised form pass through here to match
// whatever their case.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}
}  // namespace

std::shared_ptr<BLEDetector> BLEDetector::create(std::shared_ptr<platform::ble::Transport> transport) {
  auto d = std::make_shared<BLEDetector>(Token{});
  d->centralManager_ = platform::ble::CentralManager::create(
      std::static_pointer_cast<platform::ble::CentralManagerDelegate>(d), std::move(transport));
  return d;
}

std::string BLEDetector::serviceUUIDFor(const std::string& deviceID) {
  return lower(nsstring::uuidReverse(nsstring::md5(deviceID)).value_or(""));
}

void BLEDetector::detectWithDeviceIDs(const std::vector<std::string>& ids) {
  deviceIDs_.insert(ids.begin(), ids.end());
  restart();
}

void BLEDetector::detectDevice(const std::string& id) {
  // A new identifier needs a restart, as the running scan has a fixed service list; a known one
  // only needs the scan to be on.
  if (deviceIDs_.insert(id).second) {
    restart();
  } else if (!detecting_) {
    start();
  }
}

void BLEDetector::removeDevice(const std::string& id) {
  if (deviceIDs_.erase(id) == 0) return;
  if (detecting_) restart();
}

void BLEDetector::clearDevices() {
  // The scan is not stopped, but with the lookup table empty its further sightings are ignored
  // until the next restart.
  deviceIDs_.clear();
  uuidDeviceList_.clear();
}

void BLEDetector::start() {
  if (detecting_) return;
  detecting_ = true;
  uuidDeviceList_.clear();
  std::vector<std::string> services;
  for (const auto& id : deviceIDs_) {
    const std::string uuid = serviceUUIDFor(id);
    uuidDeviceList_[uuid] = id;
    services.push_back(uuid);
  }
  centralManager_->scanForPeripheralsWithServices(services);
}

void BLEDetector::stop() {
  if (!detecting_) return;
  detecting_ = false;
  centralManager_->stopScan();
  devicePeripheralList_.clear();
  deviceRssiList_.clear();
}

void BLEDetector::restart() {
  stop();
  start();
}

void BLEDetector::updateRSSI() {
  for (const auto& [id, p] : devicePeripheralList_) p->readRSSI();
}

std::optional<int> BLEDetector::rssiForDevice(const std::string& id) const {
  auto it = deviceRssiList_.find(id);
  if (it == deviceRssiList_.end()) return std::nullopt;
  return it->second;
}

void BLEDetector::didDiscoverPeripheral(platform::ble::CentralManager&,
                                        const std::shared_ptr<platform::ble::Peripheral>& p,
                                        const platform::ble::AdvertisementData& ad, int rssi) {
  auto self = shared_from_this();
  if (ad.serviceUUIDs.empty()) return;
  // Only the first advertised service is looked up.
  auto it = uuidDeviceList_.find(lower(ad.serviceUUIDs.front()));
  if (it == uuidDeviceList_.end()) return;
  // Copied, because the delegate may call restart(), which clears the map that holds the string.
  const std::string id = it->second;
  devicePeripheralList_[id] = p;
  deviceRssiList_[id] = rssi;
  p->setDelegate(std::static_pointer_cast<platform::ble::PeripheralDelegate>(self));
  if (auto d = delegate_.lock()) d->detectorDidDetectDevice(*this, id, rssi);
}

void BLEDetector::didReadRSSI(platform::ble::Peripheral& p, int rssi, const std::optional<platform::ble::Error>&) {
  auto self = shared_from_this();
  for (const auto& [id, stored] : devicePeripheralList_) {
    if (stored.get() != &p) continue;
    const std::string found = id;
    deviceRssiList_[found] = rssi;
    if (auto d = delegate_.lock()) d->detectorDidDetectDevice(*this, found, rssi);
    // Leaving at once matters: the delegate may have called stop(), which empties the map being
    // walked.
    return;
  }
}
