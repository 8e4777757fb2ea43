#pragma once
// The Bluetooth LE central role as the device modules use it: the adapter state, scanning by
// service with advertisement data, connecting and cancelling, service and characteristic
// discovery, reads, writes with response and signal strength. Every callback arrives on the main
// run loop. The radio underneath is a Transport: this machine has none, so tests install the
// in-process SimulatedRadio; a BlueZ transport would implement the same interface.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ble {

// The adapter state, numbered as the modules pass it on.
enum class ManagerState : int64_t {
  Unknown = 0,
  Resetting = 1,
  Unsupported = 2,
  Unauthorized = 3,
  PoweredOff = 4,
  PoweredOn = 5,
};

enum class PeripheralState : int64_t { Disconnected = 0, Connecting = 1, Connected = 2, Disconnecting = 3 };

// A failure reported by the radio or the remote device (ATT error codes, or our own below).
struct Error {
  int64_t code = 0;
  std::string description;
};
namespace ErrorCode {
inline constexpr int64_t Unknown = 0;
inline constexpr int64_t InvalidParameters = 1;
inline constexpr int64_t NotConnected = 6;
inline constexpr int64_t ConnectionTimeout = 7;
inline constexpr int64_t PeripheralDisconnected = 9;
inline constexpr int64_t ConnectionFailed = 10;
inline constexpr int64_t InsufficientAuthentication = 14;  // what a locked setup device answers
}  // namespace ErrorCode

// UUID texts: "A001" for 16-bit ones, 36 characters for full ones; compared in upper case.
std::string normalizeUuid(const std::string& text);
bool sameUuid(const std::string& a, const std::string& b);

struct AdvertisementData {
  std::string localName;
  std::vector<std::string> serviceUUIDs;  // "kCBAdvDataServiceUUIDs"
};

// What a radio reports; the central moves every report onto the main run loop.
class TransportSink {
 public:
  virtual ~TransportSink() = default;
  virtual void stateChanged(ManagerState) {}
  virtual void discovered(const std::string& /*id*/, const std::string& /*name*/, const AdvertisementData&,
                          int /*rssi*/) {}
  virtual void connected(const std::string& /*id*/) {}
  virtual void connectFailed(const std::string& /*id*/, const Error&) {}
  virtual void disconnected(const std::string& /*id*/, const std::optional<Error>&) {}
  virtual void servicesDiscovered(const std::string& /*id*/, const std::vector<std::string>& /*services*/,
                                  const std::optional<Error>&) {}
  virtual void characteristicsDiscovered(const std::string& /*id*/, const std::string& /*service*/,
                                         const std::vector<std::string>& /*characteristics*/,
                                         const std::optional<Error>&) {}
  virtual void valueRead(const std::string& /*id*/, const std::string& /*service*/, const std::string& /*ch*/,
                         const std::vector<uint8_t>&, const std::optional<Error>&) {}
  // After a write with response the radio reads the characteristic back: `valueAfter` is what the
  // device holds now (none when it could not be read).
  virtual void valueWritten(const std::string& /*id*/, const std::string& /*service*/, const std::string& /*ch*/,
                            const std::optional<std::vector<uint8_t>>& /*valueAfter*/, const std::optional<Error>&) {}
  virtual void rssiRead(const std::string& /*id*/, int /*rssi*/, const std::optional<Error>&) {}
};

// The radio. Requests return at once; their outcome comes later through the sink.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual void attach(std::weak_ptr<TransportSink> sink) = 0;
  virtual void detach(const TransportSink* sink) = 0;
  virtual ManagerState state() const = 0;
  virtual void startScan(const TransportSink* sink, const std::vector<std::string>& services) = 0;
  virtual void stopScan(const TransportSink* sink) = 0;
  virtual void connect(const TransportSink* sink, const std::string& id) = 0;
  virtual void disconnect(const TransportSink* sink, const std::string& id) = 0;
  // An empty filter: everything.
  virtual void discoverServices(const TransportSink* sink, const std::string& id,
                                const std::vector<std::string>& services) = 0;
  virtual void discoverCharacteristics(const TransportSink* sink, const std::string& id,
                                       const std::string& service) = 0;
  virtual void read(const TransportSink* sink, const std::string& id, const std::string& service,
                    const std::string& ch) = 0;
  virtual void write(const TransportSink* sink, const std::string& id, const std::string& service,
                     const std::string& ch, const std::vector<uint8_t>& value, bool withResponse) = 0;
  virtual void readRSSI(const TransportSink* sink, const std::string& id) = 0;
};

// The radio new centrals use: none installed means an adapter that is not there (state
// Unsupported). Tests install a SimulatedRadio.
std::shared_ptr<Transport> defaultTransport();
void setDefaultTransport(std::shared_ptr<Transport> transport);

class Peripheral;
class Characteristic;

class Service {
 public:
  explicit Service(std::string uuid) : uuid_(normalizeUuid(uuid)) {}
  const std::string& UUID() const { return uuid_; }
  const std::vector<std::shared_ptr<Characteristic>>& characteristics() const { return characteristics_; }

 private:
  friend class CentralManager;
  std::string uuid_;
  std::vector<std::shared_ptr<Characteristic>> characteristics_;
};

class Characteristic {
 public:
  Characteristic(std::string uuid, std::string serviceUuid)
      : uuid_(normalizeUuid(uuid)), service_(normalizeUuid(serviceUuid)) {}
  const std::string& UUID() const { return uuid_; }
  const std::string& serviceUUID() const { return service_; }
  // The value last read (after a write with response: read back from the device).
  const std::vector<uint8_t>& value() const { return value_; }

 private:
  friend class CentralManager;
  std::string uuid_, service_;
  std::vector<uint8_t> value_;
};

class PeripheralDelegate {
 public:
  virtual ~PeripheralDelegate() = default;
  virtual void didDiscoverServices(Peripheral&, const std::optional<Error>&) {}
  virtual void didDiscoverCharacteristicsForService(Peripheral&, Service&, const std::optional<Error>&) {}
  virtual void didUpdateValueForCharacteristic(Peripheral&, Characteristic&, const std::optional<Error>&) {}
  virtual void didWriteValueForCharacteristic(Peripheral&, Characteristic&, const std::optional<Error>&) {}
  virtual void didUpdateNotificationStateForCharacteristic(Peripheral&, Characteristic&, const std::optional<Error>&) {}
  virtual void didReadRSSI(Peripheral&, int /*rssi*/, const std::optional<Error>&) {}
};

class CentralManager;

// A remote device as the central knows it. Operations are refused silently when it is not connected
// (the radio reports NotConnected through the delegate).
class Peripheral : public std::enable_shared_from_this<Peripheral> {
 public:
  Peripheral(std::weak_ptr<CentralManager> central, std::string id, std::string name)
      : central_(std::move(central)), id_(std::move(id)), name_(std::move(name)) {}
  const std::string& identifier() const { return id_; }
  const std::string& name() const { return name_; }
  PeripheralState state() const { return state_; }
  const std::vector<std::shared_ptr<Service>>& services() const { return services_; }
  void setDelegate(std::weak_ptr<PeripheralDelegate> d) { delegate_ = std::move(d); }
  std::shared_ptr<PeripheralDelegate> delegate() const { return delegate_.lock(); }

  void discoverServices(const std::vector<std::string>& services = {});
  void discoverCharacteristics(const std::shared_ptr<Service>& service);
  void readValueForCharacteristic(const std::shared_ptr<Characteristic>& c);
  void writeValue(const std::vector<uint8_t>& value, const std::shared_ptr<Characteristic>& c, bool withResponse);
  void readRSSI();

 private:
  friend class CentralManager;
  std::weak_ptr<CentralManager> central_;
  std::string id_, name_;
  PeripheralState state_ = PeripheralState::Disconnected;
  std::vector<std::shared_ptr<Service>> services_;
  std::weak_ptr<PeripheralDelegate> delegate_;
};

class CentralManagerDelegate {
 public:
  virtual ~CentralManagerDelegate() = default;
  virtual void centralManagerDidUpdateState(CentralManager&) {}
  virtual void didDiscoverPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&, const AdvertisementData&,
                                     int /*rssi*/) {}
  virtual void didConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&) {}
  virtual void didDisconnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&,
                                       const std::optional<Error>&) {}
  virtual void didFailToConnectPeripheral(CentralManager&, const std::shared_ptr<Peripheral>&, const Error&) {}
};

class CentralManager : public std::enable_shared_from_this<CentralManager>, public TransportSink {
 public:
  // Callbacks on the main run loop. The delegate is not owned.
  static std::shared_ptr<CentralManager> create(std::weak_ptr<CentralManagerDelegate> delegate,
                                                std::shared_ptr<Transport> transport = defaultTransport());
  ~CentralManager() override;

  ManagerState state() const;
  bool isScanning() const { return scanning_; }
  void scanForPeripheralsWithServices(const std::vector<std::string>& services);
  void stopScan();
  void connectPeripheral(const std::shared_ptr<Peripheral>& p);
  void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& p);
  Transport& transport() { return *transport_; }

  struct Token {};
  CentralManager(Token, std::weak_ptr<CentralManagerDelegate> delegate, std::shared_ptr<Transport> transport);

  // TransportSink: any thread; each report is handled on the main run loop.
  void stateChanged(ManagerState) override;
  void discovered(const std::string& id, const std::string& name, const AdvertisementData&, int rssi) override;
  void connected(const std::string& id) override;
  void connectFailed(const std::string& id, const Error&) override;
  void disconnected(const std::string& id, const std::optional<Error>&) override;
  void servicesDiscovered(const std::string& id, const std::vector<std::string>& services,
                          const std::optional<Error>&) override;
  void characteristicsDiscovered(const std::string& id, const std::string& service,
                                 const std::vector<std::string>& characteristics, const std::optional<Error>&) override;
  void valueRead(const std::string& id, const std::string& service, const std::string& ch, const std::vector<uint8_t>&,
                 const std::optional<Error>&) override;
  void valueWritten(const std::string& id, const std::string& service, const std::string& ch,
                    const std::optional<std::vector<uint8_t>>& valueAfter, const std::optional<Error>&) override;
  void rssiRead(const std::string& id, int rssi, const std::optional<Error>&) override;

 private:
  friend class Peripheral;
  void onMain(std::function<void(CentralManager&)> fn);
  std::shared_ptr<Peripheral> peripheral(const std::string& id, const std::string& name = {});
  std::shared_ptr<Service> serviceOf(Peripheral& p, const std::string& uuid);
  std::shared_ptr<Characteristic> characteristicOf(Peripheral& p, const std::string& service, const std::string& ch);

  std::weak_ptr<CentralManagerDelegate> delegate_;
  std::shared_ptr<Transport> transport_;
  std::map<std::string, std::shared_ptr<Peripheral>> peripherals_;
  bool scanning_ = false;
};

}  // namespace platform::ble
