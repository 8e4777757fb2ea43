#pragma once
// A radio in another process on this machine: requests go as lines of JSON over a TCP connection
// to a radio host (the home network's Bluetooth LE devices), and its reports come back the same
// way. Each central that attaches gets its own connection and a reader thread; the central moves
// every report onto the main run loop as with any radio. The host's address is the caller's (read
// from the home network's description); a host that cannot be reached is an adapter that is not
// there, and a host that goes away ends every link and switches the adapter off.
//
// The wire form, one object per line, "op" naming it (bytes as hexadecimal text):
//   to the host:   scan {services}, stopScan, connect {id}, disconnect {id},
//                  discoverServices {id, services}, discoverCharacteristics {id, service},
//                  read {id, service, ch}, write {id, service, ch, value, response}, readRSSI {id}
//   from the host: state {state}, discovered {id, name, localName, services, rssi}, connected {id},
//                  connectFailed {id, error}, disconnected {id, error?},
//                  servicesDiscovered {id, services, error?},
//                  characteristicsDiscovered {id, service, characteristics, error?},
//                  valueRead {id, service, ch, value, error?}, valueWritten {id, service, ch, value?, error?},
//                  rssiRead {id, rssi, error?}
// with error {code, description}. A line longer than the "ble" settings' "loopbackMaxLineBytes"
// or one that does not parse ends the connection.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ble/Ble.h"
#include "platform/foundation/Value.h"

namespace platform::ble {

namespace loopback {
// Shared by the transport and the host.
std::string hex(const std::vector<uint8_t>& bytes);
// False for text that is not an even number of hexadecimal digits.
bool unhex(const std::string& text, std::vector<uint8_t>& out);
size_t maxLineBytes();
// Reads lines from a socket: false at the end of the stream, on an error or on a line too long.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  bool next(std::string& line);

 private:
  int fd_;
  std::string buffer_;
};
// Writes the whole line and its line feed; false when the peer has gone.
bool writeLine(int fd, const std::string& line);
}  // namespace loopback

class LoopbackTransport : public Transport, public std::enable_shared_from_this<LoopbackTransport> {
 public:
  static std::shared_ptr<LoopbackTransport> create(std::string host, uint16_t port);
  ~LoopbackTransport() override;

  // Transport.
  void attach(std::weak_ptr<TransportSink> sink) override;
  void detach(const TransportSink* sink) override;
  ManagerState state() const override { return static_cast<ManagerState>(state_.load()); }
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
  LoopbackTransport(Token, std::string host, uint16_t port) : host_(std::move(host)), port_(port) {}

 private:
  struct Link {
    std::weak_ptr<TransportSink> sink;
    const TransportSink* key = nullptr;
    int fd = -1;
    std::mutex writeMu;
    std::thread reader;
    std::vector<std::string> linked;  // peripherals connected through this link (reader thread only)
    ~Link();
  };
  std::shared_ptr<Link> linkOf(const TransportSink* sink) const;
  // Sends one request; a request on a connection that failed is answered as the radio would
  // answer a request for a device that is not there.
  void send(const TransportSink* sink, Value request);
  static void readLoop(const std::weak_ptr<LoopbackTransport>& weak, const std::shared_ptr<Link>& link);
  void deliver(Link& link, const Value& report);

  std::string host_;
  uint16_t port_;
  std::atomic<int64_t> state_{static_cast<int64_t>(ManagerState::Unknown)};
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Link>> links_;
};

}  // namespace platform::ble
