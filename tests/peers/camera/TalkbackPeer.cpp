/*
 * Accepts talk-back uploads on a loopback port, one thread per connection, and records what
 * arrives. serve() first handles HTTP heads until a Digest answer matches, then hands the same
 * buffer to readPackets(), which splits the byte stream into control and audio packets. Packets,
 * samples and the audio packet count are shared by the connections under mu_; the other counters
 * are atomic. The waits poll stopFd_ too: the destructor writes to it once and nobody reads it, so
 * it stays readable and wakes every thread.
 */
#include "peers/camera/TalkbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <stdexcept>

#include "libs/myDebugModule/NSStringEncoding.h"
#include "platform/media/MuLaw.h"

namespace tessara::peers {

struct TalkbackPeer::Conn {
  int fd = -1;
  ~Conn() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {
constexpr const char* kRealm = "tessara-talk";
constexpr const char* kNonce = "7c4f2a9e1b";

// send() may take part of the bytes, so the rest is offered again; false means the connection
// failed. MSG_NOSIGNAL makes a closed peer an error instead of a SIGPIPE.
bool sendAll(int fd, std::string_view b) {
  while (!b.empty()) {
    const ssize_t n = ::send(fd, b.data(), b.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    b.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Needs four bytes from at. Works from the highest byte down: 28 00 00 00 in hex gives 40. The
// cast to uint8_t keeps bytes above 7F from being sign-extended.
uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
  return v;
}
uint16_t le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}

// name="value" or name=value pairs of a Digest header.
std::map<std::string, std::string> digestParams(std::string v) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < v.size()) {
    while (at < v.size() && (v[at] == ' ' || v[at] == ',')) ++at;
    const size_t eq = v.find('=', at);
    if (eq == std::string::npos) break;
    const std::string name = v.substr(at, eq - at);
    std::string value;
    at = eq + 1;
    // A quoted value may hold commas, so it runs to the closing quote, or to the end of the text
    // when there is none; an unquoted one stops at the comma.
    if (at < v.size() && v[at] == '"') {
      const size_t close = v.find('"', at + 1);
      value = v.substr(at + 1, close - at - 1);
      at = close == std::string::npos ? v.size() : close + 1;
    } else {
      const size_t comma = v.find(',', at);
      value = v.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      at = comma == std::string::npos ? v.size() : comma;
    }
    out[name] = value;
  }
  return out;
}
}  // namespace

TalkbackPeer::TalkbackPeer(Options options) : options_(std::move(options)) {
  std::signal(SIGPIPE, SIG_IGN);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // sin_port stays 0, so the system picks a free port, which getsockname() below reads back.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0)
    throw std::runtime_error("talk-back peer bind/listen failed");
  socklen_t len = sizeof a;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

TalkbackPeer::~TalkbackPeer() {
  stopping_ = true;
  uint64_t one = 1;
  [[maybe_unused]] auto w = ::write(stopFd_, &one, sizeof one);
  // The accept thread goes first because it alone adds to threads_; the descriptors are closed
  // once no thread can poll them.
  if (acceptThread_.joinable()) acceptThread_.join();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  ::close(listenFd_);
  ::close(stopFd_);
}

void TalkbackPeer::acceptLoop() {
  while (!stopping_) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    auto c = std::make_shared<Conn>();
    c->fd = fd;
    ++accepted_;
    ++open_;
    threads_.emplace_back([this, c] {
      serve(c);
      --open_;
    });
  }
}

void TalkbackPeer::serve(const std::shared_ptr<Conn>& c) {
  std::string in;
  bool authed = false;
  char buf[8192];
  while (!stopping_) {
    if (authed) {
      if (!readPackets(*c, in)) return;
      continue;
    } else {
      const size_t end = in.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::string head = in.substr(0, end);
        in.erase(0, end + 4);
        std::string auth;
        size_t at = head.find("\r\nAuthorization: Digest ");
        if (at != std::string::npos) {
          const size_t eol = head.find("\r\n", at + 2);
          auth = head.substr(at + 24, eol == std::string::npos ? std::string::npos : eol - at - 24);
        }
        if (head.rfind("POST /dev2/dgtalkie.cgi HTTP/1.1\r\n", 0) != 0) {
          sendAll(c->fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
          continue;
        }
        if (options_.ending == Ending::Silent) continue;
        if (auth.empty()) {
          ++challenges_;
          sendAll(c->fd, std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"") + kRealm +
                             "\", nonce=\"" + kNonce + "\", qop=\"auth\"\r\nContent-Length: 0\r\n\r\n");
          continue;
        }
        // A parameter the client left out reads as empty, so the answer fails the check below
        // instead of raising an error.
        auto p = digestParams(auth);
        const std::string ha1 = nsstring::md5("admin:" + std::string(kRealm) + ":" + options_.password);
        const std::string ha2 = nsstring::md5("POST:/dev2/dgtalkie.cgi");
        // Uses the peer's own nonce, so an answer worked out for another nonce does not match.
        const std::string expect =
            nsstring::md5(ha1 + ":" + kNonce + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
        if (p["username"] != "admin" || p["uri"] != "/dev2/dgtalkie.cgi" || p["response"] != expect) {
          ++refused_;
          sendAll(c->fd, "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
          continue;
        }
        ++authorized_;
        if (options_.ending == Ending::Busy409) {
          sendAll(c->fd, "HTTP/1.1 409 Conflict\r\nContent-Length: 0\r\n\r\n");
          continue;
        }
        if (options_.ending == Ending::End200 && options_.afterAudioPackets == 0) {
          sendAll(c->fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
          continue;
        }
        // Bytes that came in behind the request head are still in the buffer, so the first packets
        // may be read without another recv().
        authed = true;
        continue;
      }
    }
    pollfd p[2] = {{c->fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    in.append(buf, static_cast<size_t>(n));
  }
}

// Reads whole packets from pending; false when the connection is to end.
bool TalkbackPeer::readPackets(Conn& c, std::string& pending) {
  // Eight bytes are enough to tell the packet kind and header length; an incomplete packet stays
  // in pending until a later call.
  while (pending.size() >= 8) {
    const uint32_t id = le32(pending, 0);
    const uint32_t headerLength = le32(pending, 4);
    if (id == 0xF7010000u && headerLength == 32) {
      if (pending.size() < 32) break;
      std::lock_guard lock(mu_);
      packets_.push_back({le32(pending, 12), le32(pending, 24), 0, 0, 0});
      pending.erase(0, 32);
      continue;
    }
    if (id == 0xF6010000u && headerLength == 40) {
      if (pending.size() < 40) break;
      const uint32_t length = le32(pending, 8);
      if (length > 1 << 20) return false;  // no sane packet is that long
      if (pending.size() < 40 + length) break;
      const uint16_t coding = le16(pending, 28);
      bool end = false, reset = false;
      {
        std::lock_guard lock(mu_);
        packets_.push_back({le32(pending, 12), 0, coding, le16(pending, 32), length});
        // Mu-law holds one sample per byte, so 160 bytes give 160 samples; another coding is taken
        // as 16-bit little-endian, where 160 bytes give 80 and an odd last byte is dropped.
        if (coding == 1) {
          for (uint32_t i = 0; i < length; ++i)
            samples_.push_back(
                static_cast<int16_t>(platform::media::muLawDecode(static_cast<uint8_t>(pending[40 + i])) * 4));
        } else {
          for (uint32_t i = 0; i + 1 < length; i += 2) samples_.push_back(static_cast<int16_t>(le16(pending, 40 + i)));
        }
        ++audioPackets_;
        // Equality makes the ending fire once, and the count runs across connections. The flags
        // are acted on after the lock is released, so packets() and samples() do not wait for the
        // socket.
        if (options_.afterAudioPackets > 0 && audioPackets_ == options_.afterAudioPackets) {
          end = options_.ending == Ending::End200;
          reset = options_.ending == Ending::Reset;
        }
      }
      pending.erase(0, 40 + length);
      // Reading goes on after the 200, so packets already on their way are still recorded.
      if (end) sendAll(c.fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
      if (reset) {
        // A zero linger time makes the coming close() send a reset instead of an orderly end.
        linger l{1, 0};
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        return false;
      }
      continue;
    }
    // Not a packet boundary: the stream is out of step; drop a byte and look again.
    pending.erase(0, 1);
  }
  // Reached when pending holds no whole packet: one read is added, then serve() calls again.
  char buf[8192];
  pollfd p[2] = {{c.fd, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  if (::poll(p, 2, -1) < 0 && errno != EINTR) return false;
  if (p[1].revents) return false;
  const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
  if (n <= 0) return false;
  pending.append(buf, static_cast<size_t>(n));
  return true;
}

std::vector<TalkbackPeer::Packet> TalkbackPeer::packets() const {
  std::lock_guard lock(mu_);
  return packets_;
}
// Audio packets are stored with type 0 and filtered out here; a control packet whose type is 0 is
// left out too.
std::vector<uint32_t> TalkbackPeer::controlTypes() const {
  std::lock_guard lock(mu_);
  std::vector<uint32_t> out;
  for (const auto& p : packets_)
    if (p.controlType != 0) out.push_back(p.controlType);
  return out;
}
std::vector<int16_t> TalkbackPeer::samples() const {
  std::lock_guard lock(mu_);
  return samples_;
}
size_t TalkbackPeer::sampleCount() const {
  std::lock_guard lock(mu_);
  return samples_.size();
}

}  // namespace tessara::peers
