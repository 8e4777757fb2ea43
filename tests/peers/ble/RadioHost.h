#pragma once
// Simulated Bluetooth LE devices for a program in another process: the radio side of
// platform::ble::LoopbackTransport. It listens on a loopback address, takes each central's
// requests as lines of JSON, asks the simulated peripherals (the same objects the in-process
// SimulatedRadio hosts) and answers at once on that central's connection. A peripheral belongs to
// one central at a time; the adapter state, a dropped link and advertising again are the test's.
// Every connection has its own thread; the device objects are asked under one lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/SimulatedRadio.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class RadioHost {
 public:
  explicit RadioHost(const std::string& bindAddress = "127.0.0.1", uint16_t port = 0);
  ~RadioHost();
  RadioHost(const RadioHost&) = delete;
  RadioHost& operator=(const RadioHost&) = delete;

  const std::string& address() const { return address_; }
  uint16_t port() const { return port_; }

  void addPeripheral(std::shared_ptr<platform::ble::SimulatedPeripheral> p);
  void removeAllPeripherals();
  // Every scanning central hears every peripheral again.
  void readvertise();
  // The adapter switched on or off: every central hears it; off ends every link.
  void setState(platform::ble::ManagerState s);
  // The device ends the link on its side.
  void dropConnection(const std::string& id);
  bool isConnected(const std::string& id) const;
  // Centrals connected right now, and requests taken so far.
  size_t centrals() const;
  size_t requestCount() const { return requests_.load(); }

 private:
  struct Client {
    int fd = -1;
    bool scanning = false;
    bool alive = true;
    std::vector<std::string> filter;
    std::thread thread;
  };
  void acceptLoop();
  void serve(const std::shared_ptr<Client>& c);
  void handle(Client& c, const platform::Value& request);
  void sendTo(const Client& c, const platform::Value& report);
  void advertise(const std::shared_ptr<platform::ble::SimulatedPeripheral>& p, const Client& c);
  std::shared_ptr<platform::ble::SimulatedPeripheral> find(const std::string& id) const;
  void endLink(const std::string& id, const platform::Value& error);

  std::string address_;
  uint16_t port_ = 0;
  int listenFd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mu_;
  platform::ble::ManagerState state_ = platform::ble::ManagerState::PoweredOn;
  std::vector<std::shared_ptr<platform::ble::SimulatedPeripheral>> peripherals_;
  std::vector<std::shared_ptr<Client>> clients_;
  std::map<std::string, Client*> links_;  // peripheral id -> the central connected to it
  std::atomic<size_t> requests_{0};
};

}  // namespace tessara::peers
