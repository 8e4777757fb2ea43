#pragma once
// One HTTP and WebSocket listener on a run loop's asio context, on websocketpp. The owner decides
// what each plain request answers and whether an upgrade is taken; all callbacks run on the
// context's thread. Every answer, a refused upgrade's too, forbids being framed by another page.
// This header stays within C++17 (its one source is compiled as such, because the library's
// headers do not compile as C++20).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace asio {
class io_context;
}

namespace platform::ui::web {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // path and query as sent
  std::string origin;  // the Origin header ("" when absent)
  std::string host;    // the Host header
};

struct HttpAnswer {
  int status = 404;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  std::string cacheControl = "no-store";
  std::vector<std::pair<std::string, std::string>> headers;  // more, e.g. "Allow"
};

class WebSocketHost {
 public:
  using ConnectionId = uint64_t;
  struct Handlers {
    std::function<HttpAnswer(const HttpRequest&)> http;
    // Answers 0 to take the upgrade, else the HTTP status it is refused with.
    std::function<int(const HttpRequest&)> upgrade;
    std::function<void(ConnectionId)> opened;
    std::function<void(ConnectionId, const std::string& payload, bool binary)> message;
    std::function<void(ConnectionId)> closed;
  };

  WebSocketHost(asio::io_context& io, Handlers handlers, size_t maxMessageBytes);
  ~WebSocketHost();
  WebSocketHost(const WebSocketHost&) = delete;
  WebSocketHost& operator=(const WebSocketHost&) = delete;

  // Listens on the address (port 0: one the system picks); false with the reason when it cannot.
  bool listen(const std::string& address, uint16_t port, std::string& error);
  uint16_t port() const { return port_; }

  bool sendText(ConnectionId id, const std::string& text);
  bool sendBinary(ConnectionId id, const void* data, size_t size);
  // Bytes handed to the socket and not yet written (how far the peer has fallen behind).
  size_t buffered(ConnectionId id) const;
  // Closes one connection with a WebSocket status code and a short reason.
  void close(ConnectionId id, uint16_t code, const std::string& reason);
  size_t connectionCount() const;

  // Stops listening and closes every connection; callbacks end here.
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  uint16_t port_ = 0;
};

}  // namespace platform::ui::web
