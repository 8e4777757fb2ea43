#include "platform/net/UdpSocket.h"

#include <asio/ip/address_v4.hpp>

#include "platform/foundation/RunLoop.h"

namespace platform::net {

std::shared_ptr<UdpSocket> UdpSocket::create(std::weak_ptr<UdpSocketDelegate> delegate) {
  return std::make_shared<UdpSocket>(Token{}, std::move(delegate));
}

UdpSocket::UdpSocket(Token, std::weak_ptr<UdpSocketDelegate> delegate)
    : delegate_(std::move(delegate)), socket_(RunLoop::main().context()), buffer_(kMaxDatagram + 1) {}

UdpSocket::~UdpSocket() {
  close();
}

bool UdpSocket::open(std::string& error) {
  if (socket_.is_open()) return true;
  asio::error_code ec;
  socket_.open(asio::ip::udp::v4(), ec);
  if (ec) error = ec.message();
  return !ec;
}

bool UdpSocket::enableBroadcast(bool on, std::string& error) {
  if (!open(error)) return false;
  asio::error_code ec;
  socket_.set_option(asio::socket_base::broadcast(on), ec);
  if (ec) error = ec.message();
  return !ec;
}

bool UdpSocket::bindToPort(uint16_t port, const std::string& address, std::string& error) {
  if (!open(error)) return false;
  asio::error_code ec;
  const auto addr = asio::ip::make_address_v4(address.empty() ? "0.0.0.0" : address, ec);
  if (ec) {
    error = "not an IPv4 address: " + address;
    return false;
  }
  // A fixed port (a phone's discovery port) may be shared with other sockets that ask for it. A
  // port the kernel chooses must be ours alone: with address reuse on, Linux hands out a port that
  // another reusing socket already holds, and the newer socket then receives every datagram sent to
  // it (a long-lived discovery socket lost its answers to a short-lived one of another program).
  if (port != 0) socket_.set_option(asio::socket_base::reuse_address(true), ec);
  socket_.bind(asio::ip::udp::endpoint(addr, port), ec);
  if (ec) error = ec.message();
  return !ec;
}

bool UdpSocket::beginReceiving(std::string& error) {
  if (!socket_.is_open()) {
    error = "socket is closed";
    return false;
  }
  if (!receiving_) {
    receiving_ = true;
    receiveNext();
  }
  return true;
}

void UdpSocket::receiveNext() {
  std::weak_ptr<UdpSocket> weak = weak_from_this();
  socket_.async_receive_from(asio::buffer(buffer_), sender_, [weak](const asio::error_code& ec, size_t n) {
    auto self = weak.lock();
    if (!self || ec == asio::error::operation_aborted || !self->socket_.is_open()) return;
    if (ec) {
      // A refused earlier send (ICMP port unreachable) shows up here on Linux; it is no reason to stop.
      if (ec == asio::error::connection_refused) {
        self->receiveNext();
        return;
      }
      self->close();
      if (auto d = self->delegate_.lock()) d->udpSocketDidClose(*self, ec.message());
      return;
    }
    if (n <= kMaxDatagram) {
      const std::string host = self->sender_.address().to_string();
      const uint16_t port = self->sender_.port();
      if (auto d = self->delegate_.lock())
        d->udpSocketDidReceiveData(*self, std::span<const uint8_t>(self->buffer_.data(), n), host, port);
    }
    if (self->socket_.is_open()) self->receiveNext();
  });
}

bool UdpSocket::sendData(std::span<const uint8_t> data, const std::string& host, uint16_t port) {
  if (!socket_.is_open()) return false;
  asio::error_code ec;
  const auto addr = asio::ip::make_address_v4(host, ec);
  if (ec) return false;
  // Datagrams of this size go out at once or not at all; a full send buffer drops it as the
  // network would.
  socket_.send_to(asio::buffer(data.data(), data.size()), asio::ip::udp::endpoint(addr, port), 0, ec);
  return !ec;
}

void UdpSocket::close() {
  if (!socket_.is_open()) return;
  asio::error_code ec;
  socket_.cancel(ec);
  socket_.close(ec);
  receiving_ = false;
}

uint16_t UdpSocket::localPort() const {
  asio::error_code ec;
  if (!socket_.is_open()) return 0;
  auto ep = socket_.local_endpoint(ec);
  return ec ? 0 : ep.port();
}

bool UdpSocket::getHost(const std::string& address, std::string& host, uint16_t& port) {
  const auto colon = address.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= address.size()) return false;
  unsigned long p = 0;
  for (size_t i = colon + 1; i < address.size(); ++i) {
    if (address[i] < '0' || address[i] > '9') return false;
    p = p * 10 + static_cast<unsigned long>(address[i] - '0');
    if (p > 65535) return false;
  }
  host = address.substr(0, colon);
  port = static_cast<uint16_t>(p);
  return true;
}

}  // namespace platform::net
