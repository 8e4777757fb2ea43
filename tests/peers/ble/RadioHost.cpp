/*
 * Serves simulated Bluetooth LE peripherals over TCP, one JSON object per line. The accept thread
 * gives each connection a Client and a serve thread; serve parses requests for handle, which asks
 * the peripherals and replies through sendTo. Calls from the test, such as addPeripheral, setState
 * and dropConnection, push reports down the same sockets. mu_ guards the peripherals, clients,
 * links and adapter state, and it is held during writes so that lines from different threads do
 * not mix. find, advertise, handle, sendTo and endLink do not lock: their caller must already hold
 * mu_.
 */
#include "peers/ble/RadioHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/ble/LoopbackTransport.h"

namespace tessara::peers {

using platform::Value;
namespace ErrorCode = platform::ble::ErrorCode;
using platform::ble::ManagerState;
namespace loopback = platform::ble::loopback;

namespace {
Value errorValue(int64_t code, const std::string& description) {
  return Value{{"code", code}, {"description", description}};
}
Value errorValue(const platform::ble::Error& e) {
  return errorValue(e.code, e.description);
}
Value notConnected() {
  return errorValue(ErrorCode::NotConnected, "The peripheral is not connected.");
}
// A missing key or a value that is not a string gives an empty string, so an incomplete request
// ends up as an unknown id or service instead of an exception.
std::string text(const Value& v, const char* key) {
  auto it = v.find(key);
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Entries that are not strings are skipped. A missing list comes back empty, which "scan" and
// "discoverServices" both take as "no filter".
std::vector<std::string> strings(const Value& v, const char* key) {
  std::vector<std::string> out;
  auto it = v.find(key);
  if (it != v.end() && it->is_array())
    for (const auto& s : *it)
      if (s.is_string()) out.push_back(s.get<std::string>());
  return out;
}
}  // namespace

// If bind or listen fails, no thread starts and port_ stays 0, which is how a caller can tell that
// the host is not listening.
RadioHost::RadioHost(const std::string& bindAddress, uint16_t port) : address_(bindAddress) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  ::inet_pton(AF_INET, bindAddress.c_str(), &addr.sin_addr);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0) {
    ::close(listenFd_);
    listenFd_ = -1;
    return;
  }
  // With port 0 the kernel picks a free port; asking the socket for its address is how port_
  // learns the real number.
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters. Once the accept thread is joined, no client can be added, so the copied list
// is complete. Shutting a socket down wakes its reader, and descriptors are closed only after the
// joins, so no thread can touch a number that the system has already given to another file.
RadioHost::~RadioHost() {
  stopping_ = true;
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::shared_ptr<Client>> clients;
  {
    // The lock is released before the joins below: serve takes mu_ on its way out, and joining it
    // with the lock held would deadlock.
    std::lock_guard lk(mu_);
    clients = clients_;
    for (auto& c : clients) ::shutdown(c->fd, SHUT_RDWR);
  }
  for (auto& c : clients)
    if (c->thread.joinable()) c->thread.join();
  for (auto& c : clients) ::close(c->fd);
  if (listenFd_ >= 0) ::close(listenFd_);
}

void RadioHost::acceptLoop() {
  while (!stopping_) {
    // The 200 ms limit bounds how long the loop can wait before it looks at stopping_ again.
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_shared<Client>();
    c->fd = fd;
    // Held from registration through the greeting, so setState cannot fall between them: the
    // central gets either the new state as its greeting, or the old one followed by a report of
    // the change.
    std::lock_guard lk(mu_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    clients_.push_back(c);
    // The greeting: the adapter's state.
    sendTo(*c, Value{{"op", "state"}, {"state", static_cast<int64_t>(state_)}});
    c->thread = std::thread([this, c] { serve(c); });
  }
}

// Runs on the connection's own thread until the socket ends or a line is not a JSON object.
// Parsing is told not to throw, so bad text arrives as a discarded value and ends the connection.
void RadioHost::serve(const std::shared_ptr<Client>& c) {
  loopback::LineReader reader(c->fd);
  std::string line;
  while (reader.next(line)) {
    const Value request = Value::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) break;
    ++requests_;
    // Taken per request, not for the whole loop, so other centrals and the test get their turn
    // while this one is idle.
    std::lock_guard lk(mu_);
    handle(*c, request);
  }
  // The central went: its links end with it (the devices see the link go).
  ::shutdown(c->fd, SHUT_RDWR);
  std::lock_guard lk(mu_);
  // Links are matched by Client address, so only this central's are removed. erase returns the
  // next position, which keeps the walk valid.
  for (auto it = links_.begin(); it != links_.end();) {
    if (it->second == c.get()) {
      if (auto p = find(it->first)) p->connectionChanged(false);
      it = links_.erase(it);
    } else {
      ++it;
    }
  }
  // Clearing scanning keeps advertise from writing to the closed connection; clearing alive takes
  // it out of centrals() and of the state reports.
  c->scanning = false;
  c->alive = false;
  // Its socket closes when the host does; the entry stays so the thread is joined then.
}

void RadioHost::sendTo(const Client& c, const Value& report) {
  loopback::writeLine(c.fd, report.dump());
}

std::shared_ptr<platform::ble::SimulatedPeripheral> RadioHost::find(const std::string& id) const {
  for (const auto& p : peripherals_)
    if (p->identifier() == id) return p;
  return nullptr;
}

// Sends nothing unless the adapter is on and the central is scanning. An empty filter lets every
// device through; otherwise one service UUID in common is enough.
void RadioHost::advertise(const std::shared_ptr<platform::ble::SimulatedPeripheral>& p, const Client& c) {
  if (state_ != ManagerState::PoweredOn || !c.scanning) return;
  const auto ad = p->advertisement();
  bool wanted = c.filter.empty();
  for (const auto& f : c.filter)
    for (const auto& s : ad.serviceUUIDs) wanted = wanted || platform::ble::sameUuid(f, s);
  if (!wanted) return;
  sendTo(c, Value{{"op", "discovered"},
                  {"id", p->identifier()},
                  {"name", p->name()},
                  {"localName", ad.localName},
                  {"services", ad.serviceUUIDs},
                  {"rssi", p->rssi()}});
}

// Requests that get an answer are answered before this returns. "scan" and "stopScan" have no
// confirmation of their own, and an unknown op is ignored.
void RadioHost::handle(Client& c, const Value& r) {
  const std::string op = text(r, "op"), id = text(r, "id");
  const auto it = links_.find(id);
  // True only if this very central holds the link and the peripheral still exists. The branches
  // below rely on that when they use find(id) without a null check.
  const bool linked = it != links_.end() && it->second == &c && find(id) != nullptr;
  if (op == "scan") {
    c.scanning = true;
    c.filter = strings(r, "services");
    for (const auto& p : peripherals_) advertise(p, c);
  } else if (op == "stopScan") {
    c.scanning = false;
  } else if (op == "connect") {
    auto p = find(id);
    // A peripheral linked to another central is reported as out of range. A central that already
    // holds the link passes and is told "connected" again.
    if (!p || state_ != ManagerState::PoweredOn || (it != links_.end() && it->second != &c)) {
      sendTo(c, Value{{"op", "connectFailed"}, {"id", id}, {"error", errorValue(ErrorCode::ConnectionFailed,
                                                                                  "Peripheral not in range.")}});
    } else if (auto refused = p->acceptConnection()) {
      sendTo(c, Value{{"op", "connectFailed"}, {"id", id}, {"error", errorValue(*refused)}});
    } else {
      links_[id] = &c;
      p->connectionChanged(true);
      sendTo(c, Value{{"op", "connected"}, {"id", id}});
    }
  } else if (op == "disconnect") {
    if (linked) {
      links_.erase(id);
      if (auto p = find(id)) p->connectionChanged(false);
    }
    // Sent even when there was no link, so each disconnect request gets its report. It carries no
    // "error", unlike the report from endLink.
    sendTo(c, Value{{"op", "disconnected"}, {"id", id}});
  } else if (op == "discoverServices") {
    if (!linked) {
      sendTo(c, Value{{"op", "servicesDiscovered"}, {"id", id}, {"services", Value::array()}, {"error", notConnected()}});
      return;
    }
    const auto filter = strings(r, "services");
    std::vector<std::string> out;
    for (const auto& s : find(id)->services()) {
      bool wanted = filter.empty();
      for (const auto& f : filter) wanted = wanted || platform::ble::sameUuid(f, s.uuid);
      if (wanted) out.push_back(s.uuid);
    }
    sendTo(c, Value{{"op", "servicesDiscovered"}, {"id", id}, {"services", out}});
  } else if (op == "discoverCharacteristics") {
    const std::string service = text(r, "service");
    if (!linked) {
      sendTo(c, Value{{"op", "characteristicsDiscovered"},
                      {"id", id},
                      {"service", service},
                      {"characteristics", Value::array()},
                      {"error", notConnected()}});
      return;
    }
    // Stays empty for a service the device does not have, and the answer then has no error either.
    std::vector<std::string> out;
    for (const auto& s : find(id)->services())
      if (platform::ble::sameUuid(s.uuid, service)) out = s.characteristics;
    sendTo(c, Value{{"op", "characteristicsDiscovered"}, {"id", id}, {"service", service}, {"characteristics", out}});
  } else if (op == "read") {
    Value answer{{"op", "valueRead"}, {"id", id}, {"service", text(r, "service")}, {"ch", text(r, "ch")}};
    if (!linked) {
      answer["value"] = "";
      answer["error"] = notConnected();
    } else {
      const auto a = find(id)->read(text(r, "service"), text(r, "ch"));
      answer["value"] = loopback::hex(a.value);
      if (a.error) answer["error"] = errorValue(*a.error);
    }
    sendTo(c, answer);
  } else if (op == "write") {
    const bool response = r.value("response", false);
    Value answer{{"op", "valueWritten"}, {"id", id}, {"service", text(r, "service")}, {"ch", text(r, "ch")}};
    std::vector<uint8_t> value;
    // The value is decoded before the link is looked at, so bad hexadecimal gives
    // InvalidParameters even when the peripheral is not connected.
    if (!loopback::unhex(text(r, "value"), value)) {
      answer["error"] = errorValue(ErrorCode::InvalidParameters, "bad value");
    } else if (!linked) {
      answer["error"] = notConnected();
    } else {
      auto p = find(id);
      const auto a = p->write(text(r, "service"), text(r, "ch"), value);
      if (a.error) {
        answer["error"] = errorValue(*a.error);
      } else if (response) {
        // What the device holds now, read back as the radio does after a write with response.
        const auto back = p->read(text(r, "service"), text(r, "ch"));
        // If the read-back fails, "value" is left out but the write still counts as successful.
        if (!back.error) answer["value"] = loopback::hex(back.value);
      }
    }
    // A write without response is silent even when it fails.
    if (response) sendTo(c, answer);
  } else if (op == "readRSSI") {
    // The signal strength needs only a known peripheral, not a link.
    auto p = find(id);
    Value answer{{"op", "rssiRead"}, {"id", id}, {"rssi", p ? p->rssi() : 0}};
    if (!p) answer["error"] = notConnected();
    sendTo(c, answer);
  }
}

void RadioHost::addPeripheral(std::shared_ptr<platform::ble::SimulatedPeripheral> p) {
  std::lock_guard lk(mu_);
  peripherals_.push_back(p);
  for (const auto& c : clients_) advertise(p, *c);
}

void RadioHost::removeAllPeripherals() {
  std::lock_guard lk(mu_);
  // endLink erases from links_, so the ids are copied first; calling it while walking the map
  // would invalidate the iterator. The peripherals are cleared last because endLink looks each one
  // up to tell it that the link is gone.
  std::vector<std::string> ids;
  for (const auto& [id, c] : links_) ids.push_back(id);
  for (const auto& id : ids) endLink(id, errorValue(ErrorCode::PeripheralDisconnected, "The peripheral disconnected."));
  peripherals_.clear();
}

void RadioHost::readvertise() {
  std::lock_guard lk(mu_);
  for (const auto& c : clients_)
    for (const auto& p : peripherals_) advertise(p, *c);
}

// Switching off sends the "disconnected" reports first and the new state after them. Switching on
// does not advertise by itself; that takes readvertise().
void RadioHost::setState(ManagerState s) {
  std::lock_guard lk(mu_);
  state_ = s;
  if (s != ManagerState::PoweredOn) {
    std::vector<std::string> ids;
    for (const auto& [id, c] : links_) ids.push_back(id);
    for (const auto& id : ids) endLink(id, errorValue(ErrorCode::PeripheralDisconnected, "adapter off"));
  }
  for (const auto& c : clients_)
    if (c->alive) sendTo(*c, Value{{"op", "state"}, {"state", static_cast<int64_t>(s)}});
}

// Does nothing for an id without a link, so callers need not check. The Client pointer stays valid
// because entries are not removed from clients_ while the host lives.
void RadioHost::endLink(const std::string& id, const Value& error) {
  auto it = links_.find(id);
  if (it == links_.end()) return;
  Client* c = it->second;
  links_.erase(it);
  if (auto p = find(id)) p->connectionChanged(false);
  sendTo(*c, Value{{"op", "disconnected"}, {"id", id}, {"error", error}});
}

void RadioHost::dropConnection(const std::string& id) {
  std::lock_guard lk(mu_);
  endLink(id, errorValue(ErrorCode::PeripheralDisconnected, "The peripheral disconnected."));
}

bool RadioHost::isConnected(const std::string& id) const {
  std::lock_guard lk(mu_);
  return links_.count(id) > 0;
}

size_t RadioHost::centrals() const {
  std::lock_guard lk(mu_);
  // clients_ also holds connections that have ended, so its size would count too many.
  size_t n = 0;
  for (const auto& c : clients_)
    if (c->alive) ++n;
  return n;
}

}  // namespace tessara::peers
