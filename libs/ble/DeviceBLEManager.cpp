/*
 * Keeps the list of setup devices found by the current scan and passes radio events about them to
 * the delegate. A scan fills devices_, connectDevice() accepts only entries of that list, and the
 * outcome arrives later in the connection callbacks, which find the entry again by its peripheral.
 * Events for peripherals no longer listed are dropped. Logging depends on one flag, raised by
 * isBluetoothOn() and lowered by disconnectDevice().
 */
#include "DeviceBLEManager.h"

#include <algorithm>

#include "myDebug.h"

std::shared_ptr<DeviceBLEManager> DeviceBLEManager::sharedManager() {
  static std::mutex mu;
  static std::shared_ptr<DeviceBLEManager> shared;
  std::lock_guard lk(mu);
  if (!shared) {
    // The central takes the manager as its delegate through a shared_ptr, so the manager must
    // exist first; the lock keeps two first callers from each making one.
    shared = std::make_shared<DeviceBLEManager>(Token{});
    shared->centralManager_ =
        platform::ble::CentralManager::create(std::static_pointer_cast<platform::ble::CentralManagerDelegate>(shared));
  }
  return shared;
}

void DeviceBLEManager::useTransport(std::shared_ptr<platform::ble::Transport> transport) {
  // Links are ended before the list is cleared, since devices_ is what leads to their peripherals.
  if (centralManager_) {
    centralManager_->stopScan();
    for (const auto& d : devices_)
      if (d->peripheral()) centralManager_->cancelPeripheralConnection(d->peripheral());
  }
  devices_.clear();
  centralManager_ = platform::ble::CentralManager::create(
      std::static_pointer_cast<platform::ble::CentralManagerDelegate>(shared_from_this()), std::move(transport));
}

void DeviceBLEManager::log(const std::string& text, uint64_t type) const {
  if (isSetupLoggingActivate_) myDebug::logMessage(text, type);
}

bool DeviceBLEManager::isBluetoothOn() {
  // A query with a side effect: until it is called, log() writes nothing.
  isSetupLoggingActivate_ = true;
  return centralManager_->state() == platform::ble::ManagerState::PoweredOn;
}

void DeviceBLEManager::scanUnregisteredDevices() {
  centralManager_->stopScan();
  // Links still open are not ended here; their later events find no entry in devices_ and go
  // unreported.
  devices_.clear();
  centralManager_->scanForPeripheralsWithServices({kSetupServiceUUID});
  log(std::string("UnregisteredServiceUUID:") + kSetupServiceUUID, myDebug::kLogTypeCommand);
}

void DeviceBLEManager::stopScan() {
  centralManager_->stopScan();
}

std::vector<std::shared_ptr<TessaraBLEDevice>> DeviceBLEManager::discoveredDevices() {
  if (isSetupLoggingActivate_) {
    std::string names;
    // Two devices A and B are logged as "A,B,", and the string is built only while logging is on.
    for (const auto& d : devices_) names += d->name() + ",";
    log("discoveredDevices:" + names, myDebug::kLogTypeResult);
  }
  return devices_;
}

void DeviceBLEManager::connectDevice(const std::shared_ptr<TessaraBLEDevice>& device) {
  // Compared by pointer, so an object kept from before the last scanUnregisteredDevices() is
  // refused even if it stands for the same hardware.
  if (!device || std::find(devices_.begin(), devices_.end(), device) == devices_.end()) return;
  const auto& p = device->peripheral();
  // A peripheral that is already connected or on its way there gets no second request.
  if (!p || p->state() != platform::ble::PeripheralState::Disconnected) return;
  centralManager_->connectPeripheral(p);
  if (isSetupLoggingActivate_) {
    device->setIsSetupLoggingActivate(true);
    log("connectDevice:" + device->name(), myDebug::kLogTypeCommand);
  }
}

void DeviceBLEManager::disconnectDevice(const std::shared_ptr<TessaraBLEDevice>& device) {
  // Unlike connectDevice(), this does not ask for a listed device, so one from an earlier scan can
  // still be disconnected.
  if (!device || !device->peripheral()) return;
  centralManager_->cancelPeripheralConnection(device->peripheral());
  if (isSetupLoggingActivate_) {
    // Logged before the flag drops, as log() checks it; events that arrive afterwards are not
    // logged until isBluetoothOn() is called again.
    log("disconnectDevice:" + device->name(), myDebug::kLogTypeCommand);
    device->setIsSetupLoggingActivate(false);
    isSetupLoggingActivate_ = false;
  }
}

std::shared_ptr<TessaraBLEDevice> DeviceBLEManager::deviceOf(
    const std::shared_ptr<platform::ble::Peripheral>& p) const {
  for (const auto& d : devices_)
    if (d->peripheral() == p) return d;
  return nullptr;
}

void DeviceBLEManager::centralManagerDidUpdateState(platform::ble::CentralManager& c) {
  auto self = shared_from_this();
  if (auto d = delegate()) d->bleManagerStateDidChange(*this, static_cast<int64_t>(c.state()));
}

void DeviceBLEManager::didDiscoverPeripheral(platform::ble::CentralManager&,
                                             const std::shared_ptr<platform::ble::Peripheral>& p,
                                             const platform::ble::AdvertisementData& ad, int) {
  auto self = shared_from_this();
  // A device already listed is neither added twice nor announced again, and its stored
  // advertisement stays the first one seen.
  if (deviceOf(p)) return;
  // Only full UUIDs of 36 characters (32 hex digits and 4 hyphens) are compared; short forms never
  // count as the setup service.
  const bool setup = std::any_of(ad.serviceUUIDs.begin(), ad.serviceUUIDs.end(), [](const std::string& u) {
    return u.size() == 36 && platform::ble::sameUuid(u, kSetupServiceUUID);
  });
  if (setup) devices_.push_back(TessaraBLEDevice::initWithPeripheral(p, ad));
  // Also reached when the peripheral lacks the setup service; the list then goes out unchanged.
  if (auto d = delegate()) d->bleManagerDevicesDidUpdate(*this, devices_);
}

void DeviceBLEManager::didConnectPeripheral(platform::ble::CentralManager&,
                                            const std::shared_ptr<platform::ble::Peripheral>& p) {
  auto self = shared_from_this();
  auto dev = deviceOf(p);
  if (!dev) return;
  log("connectDevice:" + dev->name(), myDebug::kLogTypeResult);
  if (auto d = delegate()) d->bleManagerDeviceDidConnect(*this, dev);
}

void DeviceBLEManager::didDisconnectPeripheral(platform::ble::CentralManager&,
                                               const std::shared_ptr<platform::ble::Peripheral>& p,
                                               const std::optional<platform::ble::Error>&) {
  auto self = shared_from_this();
  auto dev = deviceOf(p);
  if (!dev) return;
  log("didDisconnectPeripheral:" + dev->name(), myDebug::kLogTypeResult);
  // The device stays in devices_, so it can be passed to connectDevice() again without a new scan.
  if (auto d = delegate()) d->bleManagerDeviceDidDisconnect(*this, dev);
}

void DeviceBLEManager::didFailToConnectPeripheral(platform::ble::CentralManager&,
                                                  const std::shared_ptr<platform::ble::Peripheral>& p,
                                                  const platform::ble::Error&) {
  auto self = shared_from_this();
  auto dev = deviceOf(p);
  if (!dev) return;
  log("didFailToConnectPeripheral:" + dev->name(), myDebug::kLogTypeResult);
  // The entry is kept here too, which allows another attempt.
  if (auto d = delegate()) d->bleManagerDeviceDidFailToConnect(*this, dev);
}
