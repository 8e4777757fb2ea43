#pragma once
// An in-process radio for machines without a Bluetooth controller: peripherals are objects that
// answer GATT requests, and every outcome reaches the central through the main run loop after a
// delay on its clock (so tests drive it with the virtual clock). Peripherals may answer slowly,
// refuse connections, fail reads and writes, or drop the link.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ble/Ble.h"

namespace platform::ble {

// The behaviour of one simulated device.
class SimulatedPeripheral {
 public:
  struct Answer {
    std::vector<uint8_t> value;
    std::optional<Error> error;
    double delaySeconds = 0;  // on top of the radio's latency
  };
  struct GattService {
    std::string uuid;
    std::vector<std::string> characteristics;
  };

  virtual ~SimulatedPeripheral() = default;
  virtual std::string identifier() const = 0;
  virtual std::string name() const = 0;
  virtual AdvertisementData advertisement() const = 0;
  virtual int rssi() const { return -55; }
  virtual std::vector<GattService> services() const = 0;
  // A connection attempt: none accepts; an error refuses.
  virtual std::optional<Error> acceptConnection() { return std::nullopt; }
  virtual void connectionChanged(bool /*connected*/) {}
  virtual Answer read(const std::string& service, const std::string& ch) = 0;
  // The write's own outcome; on success the radio reads the characteristic back.
  virtual Answer write(const std::string& service, const std::string& ch, const std::vector<uint8_t>& value) = 0;
};

class SimulatedRadio : public Transport, public std::enable_shared_from_this<SimulatedRadio> {
 public:
  static std::shared_ptr<SimulatedRadio> create(double latencySeconds = 0.01);

  void addPeripheral(std::shared_ptr<SimulatedPeripheral> p);
  void removeAllPeripherals();
  // Every peripheral advertises again to every scanning central (a device seen twice).
  void readvertise();
  // The adapter is switched on or off (or becomes unauthorised...): every central hears it.
  void setState(ManagerState s);
  // The device ends the link on its side (out of range, powered off).
  void dropConnection(const std::string& id);
  bool isConnected(const std::string& id) const;
  size_t requestCount() const { return requests_; }

  // Transport.
  void attach(std::weak_ptr<TransportSink> sink) override;
  void detach(const TransportSink* sink) override;
  ManagerState state() const override { return state_; }
  void startScan(const TransportSink* sink, const std::vector<std::string>& services) override;
  void stopScan(const TransportSink* sink) override;
  void connect(const TransportSink* sink, const std::string& id) override;
  void disconnect(const TransportSink* sink, const std::string& id) override;
  void discoverServices(const TransportSink* sink, const std::string& id,
                        const std::vector<std::string>& services) override;
  void discoverCharacteristics(const TransportSink* sink, const std::string& id, const std::string& service) override;
  void read(const TransportSink* sink, const std::string& id, const std::string& service,
            const std::string& ch) override;
  void write(const TransportSink* sink, const std::string& id, const std::string& service, const std::string& ch,
             const std::vector<uint8_t>& value, bool withResponse) override;
  void readRSSI(const TransportSink* sink, const std::string& id) override;

  struct Token {};
  SimulatedRadio(Token, double latency) : latency_(latency) {}

 private:
  struct Central {
    std::weak_ptr<TransportSink> sink;
    bool scanning = false;
    std::vector<std::string> filter;
  };
  std::shared_ptr<TransportSink> sinkOf(const TransportSink* s) const;
  std::shared_ptr<SimulatedPeripheral> find(const std::string& id) const;
  // Runs fn on the main loop after the latency (plus extra), if the radio still exists.
  void later(double extra, std::function<void()> fn);
  void advertise(const std::shared_ptr<SimulatedPeripheral>& p, const Central& c);
  bool linked(const TransportSink* sink, const std::string& id) const;

  double latency_;
  ManagerState state_ = ManagerState::PoweredOn;
  std::vector<std::shared_ptr<SimulatedPeripheral>> peripherals_;
  std::vector<Central> centrals_;
  std::map<std::string, const TransportSink*> links_;  // peripheral id -> the central connected to it
  size_t requests_ = 0;
};

}  // namespace platform::ble
