/*
 * Carries radio requests and reports over TCP to a host process, as one JSON object per line. Each
 * attached sink gets its own Link with a socket and a reader thread. Requests are written on the
 * caller's thread, while the reader parses incoming lines and deliver() turns them into sink
 * calls. When a request can't be sent, send() makes up a failure report and passes it through the
 * same deliver(). The link list is guarded by mu_, and each link's writes by its writeMu.
 */
#include "platform/ble/LoopbackTransport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/foundation/Settings.h"

namespace platform::ble {

namespace loopback {

// Writes two lower-case digits per byte, high half first, so the byte 10 becomes "0a".
std::string hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Accepts both letter cases: "1F" gives 1 * 16 + 15 = 31. Empty text succeeds with no bytes. An
// odd length or a bad digit fails, and after a bad digit the bytes before it remain in the output,
// so callers must check the result.
bool unhex(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  if (text.size() % 2) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

// A setting below 256 is raised to 256, so a small or negative number can't make ordinary lines
// fail.
size_t maxLineBytes() {
  return static_cast<size_t>(std::max<int64_t>(256, settingInt("ble", "loopbackMaxLineBytes", 65536)));
}

// Returns one line without its newline and keeps what follows for the next call, since one recv
// may bring several lines or part of one. False means the stream is finished for the caller:
// closed, failed or over the limit.
bool LineReader::next(std::string& line) {
  const size_t limit = maxLineBytes();
  for (;;) {
    const auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line.size() <= limit;
    }
    // Stops a sender that never ends its line. As reading goes on only up to the limit, the buffer
    // holds at most the limit plus one chunk of 4096 bytes.
    if (buffer_.size() > limit) return false;
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the other side closed or this side shut the socket down; an unfinished line is
    // discarded.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

// Loops because send() may take only part of the data. The text must not contain a newline itself,
// or the reader would see two lines.
bool writeLine(int fd, const std::string& line) {
  std::string out = line + "\n";
  size_t at = 0;
  while (at < out.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE could end the
    // process.
    const ssize_t n = ::send(fd, out.data() + at, out.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace loopback

namespace {

int connectTo(const std::string& host, uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  // Takes numeric IPv4 addresses only, with no name lookup. Port 0 counts as no host.
  if (port == 0 || ::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  // Sends small lines at once instead of holding them back until earlier data is acknowledged.
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// A missing "error", or one that is not an object, means success.
std::optional<Error> errorOf(const Value& report) {
  auto it = report.find("error");
  if (it == report.end() || !it->is_object()) return std::nullopt;
  Error e;
  e.code = it->value("code", int64_t{0});
  e.description = it->value("description", std::string());
  return e;
}

std::vector<std::string> strings(const Value& report, const char* key) {
  std::vector<std::string> out;
  auto it = report.find(key);
  if (it == report.end() || !it->is_array()) return out;
  for (const auto& s : *it)
    if (s.is_string()) out.push_back(s.get<std::string>());
  return out;
}

// A missing field and one of another type both read as empty text, which deliver() relies on to
// reject reports without an id.
std::string text(const Value& report, const char* key) {
  auto it = report.find(key);
  return it != report.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Value errorValue(int64_t code, const std::string& description) {
  return Value{{"code", code}, {"description", description}};
}

}  // namespace

// The transport must be owned by a shared_ptr, because attach() takes a weak pointer to it for the
// reader.
std::shared_ptr<LoopbackTransport> LoopbackTransport::create(std::string host, uint16_t port) {
  return std::make_shared<LoopbackTransport>(Token{}, std::move(host), port);
}

LoopbackTransport::~LoopbackTransport() {
  std::vector<std::shared_ptr<Link>> links;
  {
    std::lock_guard lk(mu_);
    // Moves the links out so that the joins below run without holding mu_.
    links.swap(links_);
  }
  for (auto& l : links) {
    // Wakes a reader blocked in recv(), without which the join would wait for the host to speak.
    // Closing the descriptor is left to ~Link.
    if (l->fd >= 0) ::shutdown(l->fd, SHUT_RDWR);
    if (l->reader.joinable()) {
      // The last holder may be a reader delivering a report: it ends by itself.
      if (l->reader.get_id() == std::this_thread::get_id())
        l->reader.detach();
      else
        l->reader.join();
    }
  }
}

// Compares addresses only, so it also works for a sink that is being destroyed. The returned
// pointer keeps the link alive after the lock is released.
std::shared_ptr<LoopbackTransport::Link> LoopbackTransport::linkOf(const TransportSink* sink) const {
  std::lock_guard lk(mu_);
  for (const auto& l : links_)
    if (l->key == sink) return l;
  return nullptr;
}

void LoopbackTransport::attach(std::weak_ptr<TransportSink> sink) {
  auto s = sink.lock();
  if (!s) return;
  auto link = std::make_shared<Link>();
  link->sink = sink;
  link->key = s.get();
  // Connects before taking mu_, so a slow host doesn't block the other sinks.
  link->fd = connectTo(host_, port_);
  {
    std::lock_guard lk(mu_);
    // A link without a socket is stored too, so that send() finds it and can answer requests with
    // failures.
    links_.push_back(link);
  }
  if (link->fd < 0) {
    // Nobody hosts the radio: the adapter is not there.
    state_ = static_cast<int64_t>(ManagerState::Unsupported);
    s->stateChanged(ManagerState::Unsupported);
    return;
  }
  // The host greets with the adapter's state.
  std::weak_ptr<LoopbackTransport> weak = weak_from_this();
  // The thread shares the link, which keeps the socket open while it reads, but holds the
  // transport weakly.
  link->reader = std::thread([weak, link] { readLoop(weak, link); });
}

void LoopbackTransport::detach(const TransportSink* sink) {
  std::shared_ptr<Link> link;
  {
    std::lock_guard lk(mu_);
    auto it = std::find_if(links_.begin(), links_.end(), [&](const auto& l) { return l->key == sink; });
    if (it == links_.end()) return;
    link = *it;
    links_.erase(it);
  }
  // The lock is released by now: a report in delivery may call back into the transport and need
  // mu_, and joining under it would deadlock.
  if (link->fd >= 0) ::shutdown(link->fd, SHUT_RDWR);
  if (link->reader.joinable()) {
    // If the report being delivered releases the last reference to the sink, its destructor calls
    // detach() on the reader thread, which can't join itself.
    if (link->reader.get_id() == std::this_thread::get_id())
      link->reader.detach();
    else
      link->reader.join();
  }
}

// Runs when the last holder lets go, so the descriptor number can't be reused while the reader is
// still in recv().
LoopbackTransport::Link::~Link() {
  if (fd >= 0) ::close(fd);
}

void LoopbackTransport::readLoop(const std::weak_ptr<LoopbackTransport>& weak, const std::shared_ptr<Link>& link) {
  // The transport is held only while a report is delivered, so it can go while the host is quiet.
  loopback::LineReader reader(link->fd);
  std::string line;
  while (reader.next(line)) {
    Value report = Value::parse(line, nullptr, false);
    // A malformed line ends the connection; it is not skipped.
    if (report.is_discarded() || !report.is_object()) break;
    auto self = weak.lock();
    if (!self) return;
    self->deliver(*link, report);
  }
  // The host went away (or spoke nonsense): every link through it ends, the adapter is off.
  ::shutdown(link->fd, SHUT_RDWR);
  auto self = weak.lock();
  auto sink = link->sink.lock();
  if (!self || !sink) return;
  // Reports each device still connected before the adapter's state, so a sink hears of the lost
  // connections first.
  for (const auto& id : link->linked) sink->disconnected(id, Error{ErrorCode::PeripheralDisconnected, "radio host gone"});
  link->linked.clear();
  // Stored before the report, as the receiver may ask state() in response.
  self->state_ = static_cast<int64_t>(ManagerState::PoweredOff);
  sink->stateChanged(ManagerState::PoweredOff);
}

// Runs on the reader thread for host reports and on the caller's thread for answers made by
// send(). An unknown "op" is ignored.
void LoopbackTransport::deliver(Link& link, const Value& r) {
  auto sink = link.sink.lock();
  if (!sink) return;
  const std::string op = text(r, "op");
  const std::string id = text(r, "id");
  const auto error = errorOf(r);
  auto bytes = [&](const char* key, std::vector<uint8_t>& out) { return loopback::unhex(text(r, key), out); };
  if (op == "state") {
    const int64_t s = r.value("state", int64_t{0});
    // Keeps the cast below within the enum: 0 to 5 pass, -1 and 6 are ignored.
    if (s < 0 || s > static_cast<int64_t>(ManagerState::PoweredOn)) return;
    if (s != static_cast<int64_t>(ManagerState::PoweredOn)) link.linked.clear();
    state_ = s;
    sink->stateChanged(static_cast<ManagerState>(s));
  } else if (id.empty()) {
    // The reports below each concern one device, so without an id there is nobody to assign them
    // to.
    return;
  } else if (op == "discovered") {
    AdvertisementData ad;
    ad.localName = text(r, "localName");
    ad.serviceUUIDs = strings(r, "services");
    sink->discovered(id, text(r, "name"), ad, static_cast<int>(r.value("rssi", int64_t{-127})));
  } else if (op == "connected") {
    // A repeated report must not list the id twice, or losing the host would announce two
    // disconnects.
    if (std::find(link.linked.begin(), link.linked.end(), id) == link.linked.end()) link.linked.push_back(id);
    sink->connected(id);
  } else if (op == "connectFailed") {
    sink->connectFailed(id, error.value_or(Error{ErrorCode::ConnectionFailed, "connection failed"}));
  } else if (op == "disconnected") {
    // Forgotten here so that losing the host later doesn't report it again.
    std::erase(link.linked, id);
    sink->disconnected(id, error);
  } else if (op == "servicesDiscovered") {
    sink->servicesDiscovered(id, strings(r, "services"), error);
  } else if (op == "characteristicsDiscovered") {
    sink->characteristicsDiscovered(id, text(r, "service"), strings(r, "characteristics"), error);
  } else if (op == "valueRead") {
    std::vector<uint8_t> value;
    // An unreadable value is dropped unless an error comes with it, because the failure still has
    // to reach the delegate.
    if (!bytes("value", value) && !error) return;
    sink->valueRead(id, text(r, "service"), text(r, "ch"), value, error);
  } else if (op == "valueWritten") {
    std::optional<std::vector<uint8_t>> after;
    if (r.contains("value")) {
      std::vector<uint8_t> value;
      // Bad hex counts as no value read back; the write itself is still reported.
      if (bytes("value", value)) after = std::move(value);
    }
    sink->valueWritten(id, text(r, "service"), text(r, "ch"), after, error);
  } else if (op == "rssiRead") {
    sink->rssiRead(id, static_cast<int>(r.value("rssi", int64_t{0})), error);
  }
}

void LoopbackTransport::send(const TransportSink* sink, Value request) {
  auto link = linkOf(sink);
  if (!link) return;
  bool sent = false;
  if (link->fd >= 0) {
    // Keeps lines from different threads from mixing. The lock ends with this block, before
    // deliver() calls the sink.
    std::lock_guard lk(link->writeMu);
    sent = loopback::writeLine(link->fd, request.dump());
  }
  // Sent means only that the socket took the line; the outcome follows as a report on the reader
  // thread.
  if (sent) return;
  // No host to ask: answer as the radio does for a device out of reach.
  const std::string op = request.value("op", std::string());
  Value answer = Value::object();
  answer["id"] = request.value("id", std::string());
  answer["error"] = errorValue(ErrorCode::NotConnected, "The peripheral is not connected.");
  // A failed connect gets its own code, as the device was not expected to be connected yet.
  if (op == "connect") {
    answer["op"] = "connectFailed";
    answer["error"] = errorValue(ErrorCode::ConnectionFailed, "Peripheral not in range.");
  } else if (op == "discoverServices") {
    answer["op"] = "servicesDiscovered";
  } else if (op == "discoverCharacteristics") {
    answer["op"] = "characteristicsDiscovered";
    answer["service"] = request["service"];
  } else if (op == "read") {
    answer["op"] = "valueRead";
    answer["service"] = request["service"];
    answer["ch"] = request["ch"];
  } else if (op == "write" && request.value("response", false)) {
    // Only a write that asked for a response gets one, so a write without response fails silently.
    answer["op"] = "valueWritten";
    answer["service"] = request["service"];
    answer["ch"] = request["ch"];
  } else if (op == "readRSSI") {
    answer["op"] = "rssiRead";
  } else {
    return;
  }
  deliver(*link, answer);
}

void LoopbackTransport::startScan(const TransportSink* sink, const std::vector<std::string>& services) {
  send(sink, Value{{"op", "scan"}, {"services", services}});
}

void LoopbackTransport::stopScan(const TransportSink* sink) {
  send(sink, Value{{"op", "stopScan"}});
}

void LoopbackTransport::connect(const TransportSink* sink, const std::string& id) {
  send(sink, Value{{"op", "connect"}, {"id", id}});
}

void LoopbackTransport::disconnect(const TransportSink* sink, const std::string& id) {
  send(sink, Value{{"op", "disconnect"}, {"id", id}});
}

void LoopbackTransport::discoverServices(const TransportSink* sink, const std::string& id,
                                         const std::vector<std::string>& services) {
  send(sink, Value{{"op", "discoverServices"}, {"id", id}, {"services", services}});
}

void LoopbackTransport::discoverCharacteristics(const TransportSink* sink, const std::string& id,
                                                const std::string& service) {
  send(sink, Value{{"op", "discoverCharacteristics"}, {"id", id}, {"service", service}});
}

void LoopbackTransport::read(const TransportSink* sink, const std::string& id, const std::string& service,
                             const std::string& ch) {
  send(sink, Value{{"op", "read"}, {"id", id}, {"service", service}, {"ch", ch}});
}

void LoopbackTransport::write(const TransportSink* sink, const std::string& id, const std::string& service,
                              const std::string& ch, const std::vector<uint8_t>& value, bool withResponse) {
  // The bytes travel as hex text because JSON has no byte type; deliver() decodes the same form.
  // The "response" flag is also what send() checks when it has to answer itself.
  send(sink, Value{{"op", "write"},
                   {"id", id},
                   {"service", service},
                   {"ch", ch},
                   {"value", loopback::hex(value)},
                   {"response", withResponse}});
}

void LoopbackTransport::readRSSI(const TransportSink* sink, const std::string& id) {
  send(sink, Value{{"op", "readRSSI"}, {"id", id}});
}

}  // namespace platform::ble
