// The library still names asio's older spellings, which the rest of the tree turns off.
#undef ASIO_NO_DEPRECATED
#include "platform/ui/web/WebSocketHost.h"

#include <cstdio>
#include <map>

#include <websocketpp/config/asio_no_tls.hpp>
#include <websocketpp/server.hpp>

namespace platform::ui::web {

namespace {
using Server = websocketpp::server<websocketpp::config::asio>;
using Hdl = websocketpp::connection_hdl;

// Nothing this listener serves may show inside another site's page (clickjacking the window).
void forbidFraming(const Server::connection_ptr& con) {
  con->replace_header("Content-Security-Policy", "frame-ancestors 'none'");
  con->replace_header("X-Frame-Options", "DENY");
  con->replace_header("X-Content-Type-Options", "nosniff");
}

// The library names the common statuses itself; 421 is newer than its table.
void setStatus(const Server::connection_ptr& con, int status) {
  const auto code = static_cast<websocketpp::http::status_code::value>(status);
  if (status == 421)
    con->set_status(code, "Misdirected Request");
  else
    con->set_status(code);
}

// Reads the resource and headers from the library's connection into a plain struct, so neither
// handler that decides on a request sees a library type. A header the request did not send arrives
// as an empty string.
HttpRequest requestOf(const Server::connection_ptr& con) {
  HttpRequest r;
  r.method = con->get_request().get_method();
  r.target = con->get_resource();
  r.origin = con->get_request_header("Origin");
  r.host = con->get_request_header("Host");
  return r;
}
}  // namespace

// State shared between the host and the library's callbacks. It lives apart from the host because
// connections may still report back after the host is destroyed; from then on only self or a
// posted task keeps it alive.
struct WebSocketHost::Impl : std::enable_shared_from_this<Impl> {
  Server server;
  Handlers handlers;
  std::map<ConnectionId, Hdl> connections;
  // The reverse of connections, keyed by the connection object's address, since the library's
  // callbacks bring a handle and not an id. Both maps gain and lose an entry together.
  std::map<const void*, ConnectionId> ids;
  ConnectionId next = 1;
  bool stopped = false;
  // Held while connections or the acceptor may still call back after the owner let go: the
  // library's connections call their endpoint until they are torn down.
  std::shared_ptr<Impl> self;

  // Answers null both for an unknown id and for a handle whose connection is already gone, so
  // callers need only one check. The cast is there because the library's lookup is not a const
  // member.
  Server::connection_ptr con(ConnectionId id) const {
    auto it = connections.find(id);
    if (it == connections.end()) return nullptr;
    std::error_code ec;
    auto c = const_cast<Server&>(server).get_con_from_hdl(it->second, ec);
    return ec ? nullptr : c;
  }

  // Serves both the close and the fail handler. A connection that failed before opening was never
  // given an id, so it returns early and the owner hears nothing. The entries go before closed is
  // called, so the owner already sees the lower count and a send to that id answers false.
  void forget(const Hdl& h) {
    auto it = ids.find(h.lock().get());
    if (it == ids.end()) return;
    const ConnectionId id = it->second;
    connections.erase(id);
    ids.erase(it);
    if (!stopped && handlers.closed) handlers.closed(id);
    if (stopped && connections.empty() && self) {
      // Let go only after the library has finished with this connection.
      auto keep = std::move(self);
      asio::post(server.get_io_service(), [keep] {});
    }
  }
};

WebSocketHost::WebSocketHost(asio::io_context& io, Handlers handlers, size_t maxMessageBytes)
    : impl_(std::make_shared<Impl>()) {
  auto& s = impl_->server;
  impl_->handlers = std::move(handlers);
  s.clear_access_channels(websocketpp::log::alevel::all);
  s.clear_error_channels(websocketpp::log::elevel::all);
  s.init_asio(&io);
  s.set_reuse_addr(true);
  s.set_max_message_size(maxMessageBytes);
  s.set_max_http_body_size(0);
  // The handlers are stored inside the server, which Impl owns; capturing a shared pointer here
  // would form a cycle and Impl would never be freed.
  std::weak_ptr<Impl> weak = impl_;
  s.set_http_handler([weak](Hdl h) {
    auto self = weak.lock();
    if (!self) return;
    auto c = self->server.get_con_from_hdl(h);
    HttpAnswer a;
    // When stopped or without an http handler, the default HttpAnswer goes out: status 404 with an
    // empty body.
    if (!self->stopped && self->handlers.http) a = self->handlers.http(requestOf(c));
    setStatus(c, a.status);
    c->replace_header("Content-Type", a.contentType);
    c->replace_header("Cache-Control", a.cacheControl);
    for (const auto& [name, value] : a.headers) c->replace_header(name, value);
    // Comes after the answer's own headers, so an entry there with the same name cannot loosen the
    // framing rule.
    forbidFraming(c);
    c->set_body(a.body);
  });
  s.set_validate_handler([weak](Hdl h) {
    auto self = weak.lock();
    if (!self || self->stopped) return false;
    auto c = self->server.get_con_from_hdl(h);
    // With no upgrade handler every upgrade is refused with 403.
    const int refused = self->handlers.upgrade ? self->handlers.upgrade(requestOf(c)) : 403;
    if (refused != 0) {
      setStatus(c, refused);
      forbidFraming(c);
      return false;
    }
    return true;
  });
  s.set_open_handler([weak](Hdl h) {
    auto self = weak.lock();
    if (!self) return;
    const ConnectionId id = self->next++;
    self->connections[id] = h;
    self->ids[h.lock().get()] = id;
    // Called after both maps are filled, so the owner can already send to the new id from inside
    // this callback.
    if (self->handlers.opened) self->handlers.opened(id);
  });
  s.set_close_handler([weak](Hdl h) {
    if (auto self = weak.lock()) self->forget(h);
  });
  s.set_fail_handler([weak](Hdl h) {
    if (auto self = weak.lock()) self->forget(h);
  });
  s.set_message_handler([weak](Hdl h, Server::message_ptr msg) {
    auto self = weak.lock();
    if (!self || self->stopped) return;
    auto it = self->ids.find(h.lock().get());
    if (it == self->ids.end() || !self->handlers.message) return;
    self->handlers.message(it->second, msg->get_payload(),
                           msg->get_opcode() == websocketpp::frame::opcode::binary);
  });
}

WebSocketHost::~WebSocketHost() {
  stop();
}

bool WebSocketHost::listen(const std::string& address, uint16_t port, std::string& error) {
  std::error_code ec;
  const auto addr = asio::ip::make_address(address, ec);
  if (ec) {
    error = "not an address: " + address;
    return false;
  }
  impl_->server.listen(asio::ip::tcp::endpoint(addr, port), ec);
  if (!ec) impl_->server.start_accept(ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // The port is read back from the socket because the requested one may be 0: listen with port 0
  // might bind 50123, and port() then answers 50123.
  const auto local = impl_->server.get_local_endpoint(ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  port_ = local.port();
  return true;
}

bool WebSocketHost::sendText(ConnectionId id, const std::string& text) {
  std::error_code ec;
  auto c = impl_->con(id);
  if (!c) return false;
  // Success means the library took the message for sending, not that the peer has received it.
  ec = c->send(text, websocketpp::frame::opcode::text);
  return !ec;
}

bool WebSocketHost::sendBinary(ConnectionId id, const void* data, size_t size) {
  auto c = impl_->con(id);
  if (!c) return false;
  return !c->send(data, size, websocketpp::frame::opcode::binary);
}

size_t WebSocketHost::buffered(ConnectionId id) const {
  auto c = impl_->con(id);
  // An unknown id also gives 0, so 0 does not prove that the connection exists.
  return c ? c->get_buffered_amount() : 0;
}

void WebSocketHost::close(ConnectionId id, uint16_t code, const std::string& reason) {
  auto c = impl_->con(id);
  if (!c) return;
  std::error_code ec;
  // The id stays valid until the library reports the end; forget then removes it and calls closed,
  // just as when the peer closes.
  c->close(code, reason, ec);
}

size_t WebSocketHost::connectionCount() const {
  return impl_->connections.size();
}

void WebSocketHost::stop() {
  // Makes a second call harmless, as when the owner stops the host and the destructor does so
  // again.
  if (!impl_ || impl_->stopped) return;
  // Set before anything is closed, so the closings started below no longer reach the owner's
  // closed handler.
  impl_->stopped = true;
  std::error_code ec;
  if (impl_->server.is_listening()) impl_->server.stop_listening(ec);
  for (auto& [id, h] : impl_->connections) {
    auto c = impl_->server.get_con_from_hdl(h, ec);
    if (!ec && c) c->close(websocketpp::close::status::going_away, "the application ends", ec);
  }
  // The acceptor's cancelled wait and each closing connection still reach the endpoint.
  if (impl_->connections.empty())
    asio::post(impl_->server.get_io_service(), [keep = impl_] {});
  else
    impl_->self = impl_;
}

}  // namespace platform::ui::web
