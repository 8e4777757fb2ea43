#pragma once
// A datagram socket on the main run loop: bind, broadcast, receive continuously, send to a host and
// port. Each received datagram reaches the delegate on the main thread with the sender's address.
// The socket never blocks the loop: sends are queued to the kernel without waiting.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/ip/udp.hpp>

namespace platform::net {

class UdpSocket;

class UdpSocketDelegate {
 public:
  virtual ~UdpSocketDelegate() = default;
  // One whole datagram; `fromHost` is the sender's IPv4 text, `fromPort` its port.
  virtual void udpSocketDidReceiveData(UdpSocket&, std::span<const uint8_t> /*data*/, const std::string& /*fromHost*/,
                                       uint16_t /*fromPort*/) {}
  // The socket closed itself after a receive error (never after close()).
  virtual void udpSocketDidClose(UdpSocket&, const std::string& /*error*/) {}
};

class UdpSocket : public std::enable_shared_from_this<UdpSocket> {
 public:
  // Largest datagram read; longer ones are cut by the kernel and dropped here.
  static constexpr size_t kMaxDatagram = 65507;

  static std::shared_ptr<UdpSocket> create(std::weak_ptr<UdpSocketDelegate> delegate);
  ~UdpSocket();

  // Each returns false with a text in `error` on failure. IPv4 only.
  bool enableBroadcast(bool on, std::string& error);
  // Binds `address` ("0.0.0.0" for every interface) and `port` (0: the kernel chooses). A fixed
  // port may be shared with other sockets, as a discovery port on a phone is; a chosen one is never
  // one another socket holds.
  bool bindToPort(uint16_t port, const std::string& address, std::string& error);
  bool beginReceiving(std::string& error);
  // Queues one datagram; false when the socket is closed, the host is not an IPv4 address or the
  // kernel refuses it at once.
  bool sendData(std::span<const uint8_t> data, const std::string& host, uint16_t port);
  void close();
  bool isClosed() const { return !socket_.is_open(); }
  uint16_t localPort() const;
  // Splits an "address:port" text into its parts; false when it is not of that form.
  static bool getHost(const std::string& address, std::string& host, uint16_t& port);

  struct Token {};
  UdpSocket(Token, std::weak_ptr<UdpSocketDelegate> delegate);

 private:
  bool open(std::string& error);
  void receiveNext();

  std::weak_ptr<UdpSocketDelegate> delegate_;
  asio::ip::udp::socket socket_;
  asio::ip::udp::endpoint sender_;
  std::vector<uint8_t> buffer_;
  bool receiving_ = false;
};

}  // namespace platform::net
