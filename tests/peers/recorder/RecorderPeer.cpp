/*
 * Plays a video recorder over TCP, with one thread accepting connections and one worker thread for
 * each connection. A worker reads text requests, records them and answers; most kinds end their
 * connection after one reply, while logins and keep-alives can go on. A stream spans several
 * connections: SETUP opens a session and its connection then carries the binary units, while PLAY
 * and TEARDOWN come in on others and reach it through the session's flags and cv_. Records,
 * sessions and faults are shared under mu_. stop() wakes and joins all threads before the
 * descriptors they poll are closed.
 */
#include "peers/recorder/RecorderPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

#include "platform/foundation/Settings.h"

namespace tessara::peers {

using namespace std::chrono_literals;

struct RecorderPeer::Conn {
  int fd = -1;  // set once before the worker starts; closed only by the destructor or resetNow
  std::mutex m;
  // Guarded by m, so that stop() on another thread cannot shut down a descriptor number that
  // resetNow() has already given back to the system.
  bool closed = false;
  // Bytes received but not yet used. What arrives beyond one request stays here for the next.
  std::string in;
  // Ends the connection cleanly (the client reads its end).
  void shutdownNow() {
    std::lock_guard lk(m);
    if (!closed) ::shutdown(fd, SHUT_RDWR);
  }
  // Ends it with a reset (the client sees a connection error).
  void resetNow() {
    std::lock_guard lk(m);
    if (closed) return;
    // Lingering switched on with a time of zero makes close() drop the connection with a reset
    // instead of the normal end.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd);
    closed = true;
  }
  ~Conn() {
    if (!closed && fd >= 0) ::close(fd);
  }
};

namespace {

void put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  // Lowest byte first: 16 is written as 10 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Gives 20 bytes: a 4-byte count of 16, then a 16-byte header with the length at offset 4 and the
// packet type at offset 10, both lowest byte first.
std::string blockHeader(uint16_t lengthField, uint16_t packetType) {
  std::string b;
  put32(b, 16);
  std::string h(16, '\0');
  h[4] = static_cast<char>(lengthField & 0xFF);
  h[5] = static_cast<char>(lengthField >> 8);
  h[10] = static_cast<char>(packetType & 0xFF);
  h[11] = static_cast<char>(packetType >> 8);
  return b + h;
}

std::string headerValue(const std::string& head, const std::string& name) {
  // The leading line break ties the match to the start of a header line, so "Session" is not found
  // inside "User-Session-No", and the request line itself is not searched. The match is exact in
  // case and needs one space after the colon.
  const std::string key = "\r\n" + name + ": ";
  const size_t at = head.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  return head.substr(start, head.find("\r\n", start) - start);
}

// The extra headers must be whole lines, each with its own line break, as they are pasted in
// before the blank line. A length is sent only when there is a body.
std::string reply(int status, const std::string& cseq, const std::string& more = {}, const std::string& body = {}) {
  std::string r =
      "NUSP/2.0 " + std::to_string(status) + (status == 200 ? " OK" : " Refused") + "\r\nCSeq: " + cseq + "\r\n" + more;
  if (!body.empty()) r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return r + "\r\n" + body;
}

}  // namespace

RecorderPeer::RecorderPeer(Options options) : options_(std::move(options)) {
  std::signal(SIGPIPE, SIG_IGN);
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, options_.bindAddress.c_str(), &a.sin_addr);
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listenFd_, 32) != 0)
    throw std::runtime_error("recorder peer: cannot listen");
  // The port was left at 0 for the system to choose, so the real one has to be read back before
  // connInfo() can give it out.
  socklen_t len = sizeof a;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  // Must exist before the accept thread starts, because that thread polls it.
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

RecorderPeer::~RecorderPeer() {
  stop();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

void RecorderPeer::stop() {
  // Only the first call does the work; the destructor's call after an explicit stop() returns
  // here.
  if (stopping_.exchange(true)) return;
  uint64_t v = 1;
  // Nothing reads this event back, so it stays signalled and wakes every thread that polls it,
  // however many there are.
  [[maybe_unused]] auto w = ::write(stopFd_, &v, sizeof v);
  cv_.notify_all();
  // The accept thread goes first, so that no worker can be added after the list is taken below.
  // The workers are then joined without mu_, which they may need to finish.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::list<std::pair<std::thread, std::shared_ptr<Conn>>> workers;
  {
    std::lock_guard lk(mu_);
    workers.swap(workers_);
  }
  for (auto& [t, c] : workers) {
    // Frees a worker that is blocked sending to a client that has stopped reading.
    c->shutdownNow();
    if (t.joinable()) t.join();
  }
}

platform::Value RecorderPeer::connInfo() const {
  return platform::Value{{"LIVEVIEW", {{"servip", options_.bindAddress}, {"servport", port_}}}};
}

// Replaces the whole set, including counts partly used up. A stream takes its own copy when it
// begins to play, so most changes reach only later streams; split writes are looked up at every
// send.
void RecorderPeer::setFaults(Faults faults) {
  std::lock_guard lk(mu_);
  faults_ = std::move(faults);
}

void RecorderPeer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (stopping_ || (fds[1].revents & POLLIN)) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++accepted_;
    auto c = std::make_shared<Conn>();
    c->fd = fd;
    std::lock_guard lk(mu_);
    // A finished worker stays in the list with its connection until stop(), which joins it and
    // lets the descriptor close.
    workers_.emplace_back(std::thread([this, c] { serve(c); }), c);
  }
}

// Reads until `need` bytes are buffered; false when the client went or the peer stops.
static bool readAtLeast(int fd, int stopFd, std::string& in, size_t need, const std::atomic<bool>& stopping) {
  // A need of 0 succeeds without reading. More than was asked for may be buffered, and the caller
  // takes only its part. The 200 ms limit on each wait lets the stop flag be seen even without an
  // event.
  while (in.size() < need) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (::poll(fds, 2, 200) < 0 && errno != EINTR) return false;
    if (stopping) return false;
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    in.append(buf, static_cast<size_t>(n));
  }
  return true;
}

bool RecorderPeer::send(Conn& c, const std::string& bytes) {
  bool split;
  {
    std::lock_guard lk(mu_);
    split = faults_.splitWrites;
  }
  std::string_view b = bytes;
  while (!b.empty()) {
    // With split writes every byte goes out by itself, which makes the client piece headers and
    // frames together from many reads. Otherwise the loop only repeats for what a partial send
    // left over.
    const size_t chunk = split ? 1 : b.size();
    const ssize_t n = ::send(c.fd, b.data(), chunk, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    b.remove_prefix(static_cast<size_t>(n));
    if (split) std::this_thread::sleep_for(20us);  // pacing so the pieces arrive as separate reads
  }
  return true;
}

// The member pointer picks the table, silent or refuse, and each hit uses up one count: a refuse
// entry of 2 for "DESCRIBE" refuses the next two and then lets them through.
bool RecorderPeer::takeFault(std::map<std::string, int> Faults::*which, const std::string& kind) {
  std::lock_guard lk(mu_);
  auto& m = faults_.*which;
  auto it = m.find(kind);
  if (it == m.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

// Gives null for an unknown id. The pointer leads into options_.cameras and holds as long as that
// list is not changed.
const RecorderPeer::Camera* RecorderPeer::camera(const std::string& id) const {
  for (const auto& cam : options_.cameras)
    if (cam.id == id) return &cam;
  return nullptr;
}

void RecorderPeer::serve(std::shared_ptr<Conn> c) {
  serveRequests(*c);
  c->shutdownNow();  // the recorder ends every connection it is done with
}

void RecorderPeer::serveRequests(Conn& conn) {
  Conn* c = &conn;
  for (;;) {
    size_t end;
    // Asking for one byte more than is buffered means waiting for any new data, after which the
    // search for the blank line runs again.
    while ((end = c->in.find("\r\n\r\n")) == std::string::npos)
      if (!readAtLeast(c->fd, stopFd_, c->in, c->in.size() + 1, stopping_)) return;
    const std::string head = c->in.substr(0, end + 4);
    c->in.erase(0, end + 4);
    const std::string kind = head.substr(0, head.find_first_of(" \r"));
    std::string extra;
    if (kind == "USERLOGIN") {
      // A login's enciphered password follows the head as raw bytes. It has to be taken out of the
      // buffer here, or it would be read as the start of the next request. A missing or negative
      // length counts as 0.
      const size_t n = static_cast<size_t>(std::max(0, std::atoi(headerValue(head, "Password-Length").c_str())));
      if (!readAtLeast(c->fd, stopFd_, c->in, n, stopping_)) return;
      extra = c->in.substr(0, n);
      c->in.erase(0, n);
    }
    {
      // Recorded before any answer goes out, so a test that has its reply already finds the
      // request in the log. Refused logins and camera movements are recorded as well.
      std::lock_guard lk(mu_);
      requests_.push_back(head);
      if (kind == "USERLOGIN") lastPassword_ = rc4(extra);
      if (kind == "PTZCONTROL") ptz_.push_back(headerValue(head, "Control"));
    }
    if (takeFault(&Faults::silent, kind)) {
      // Read and never answered: hold the connection until the client or the peer goes.
      std::string ignored;
      // The size can never be reached, so this returns only when the client leaves or the peer
      // stops.
      readAtLeast(c->fd, stopFd_, ignored, SIZE_MAX, stopping_);
      return;
    }
    if (!answer(*c, kind, head, extra)) return;
  }
}

// Answers one request; false when the connection is over (replies of the request connection, the
// end of a stream, a client gone).
bool RecorderPeer::answer(Conn& c, const std::string& kind, const std::string& head, const std::string& extra) {
  const std::string cseq = headerValue(head, "CSeq");
  // Handled ahead of the refusals, so a refuse entry has no effect on keep-alives.
  if (kind == "KEEPALIVE") {
    ++keepAlives_;
    return send(c, "NUTEXTSESSION/1.0 200 OK\r\nContent-Length:0\r\n\r\n");
  }
  if (takeFault(&Faults::refuse, kind)) {
    send(c, reply(kind == "USERLOGIN" ? 401 : 454, cseq));
    // After a refused login the connection stays open for another try; any other refused request
    // ends it.
    return kind == "USERLOGIN";
  }
  if (kind == "USERLOGIN") {
    if (headerValue(head, "Username") != options_.user || rc4(extra) != options_.password)
      return send(c, reply(401, cseq));
    // The older answer has a different version in its first line and carries neither a session
    // number nor the camera list.
    if (options_.oldProtocol) return send(c, "NUSP/1.0 200 OK\r\nCSeq: " + cseq + "\r\n\r\n");
    std::string more = "User-Session-No: " + options_.sessionNo +
                       "\r\nCamera-Count: " + std::to_string(options_.cameras.size()) + "\r\n";
    for (const auto& cam : options_.cameras)
      more += "Camera-ID: " + cam.id + "\r\nCamera-Names: " + cam.name + "\r\nCamera-PTZs: " + cam.ptzs + "\r\n";
    return send(c, reply(200, cseq, more));
  }
  const bool sessionOk = headerValue(head, "User-Session-No") == options_.sessionNo;
  // "nusp://<address>/live#<camera>_<profile>"
  const size_t hash = head.find('#');
  // Takes the text between "#" and the next space: with "#" at 20 and the space at 27, that is 27
  // - 20 - 1 = 6 characters, such as "1_High". The camera is what stands before the last
  // underscore, so an id may contain underscores itself.
  const std::string target =
      hash == std::string::npos ? std::string() : head.substr(hash + 1, head.find(' ', hash) - hash - 1);
  const std::string cameraID = target.substr(0, target.rfind('_'));
  if (kind == "GETPROFILES") {
    std::string body;
    for (size_t i = 0; i < options_.cameras.size(); ++i)
      body +=
          "Profile-Count: 2\r\nProfile-Name: High\r\nVideo-Format: H264\r\nProfile-Name: Low\r\nVideo-Format: "
          "H264\r\n";
    send(c, sessionOk ? reply(200, cseq, {}, body) : reply(401, cseq));
    return false;
  }
  if (kind == "DESCRIBE") {
    const Camera* cam = camera(cameraID);
    if (!cam) {
      send(c, reply(404, cseq));
      return false;
    }
    const std::string unit = descriptionUnit(cam->tag, cam->width, cam->height);
    // The unit is 20 header bytes and a 64-byte body; only the body is sent here, while stream()
    // sends the whole unit.
    send(c, reply(200, cseq, {}, unit.substr(unit.size() - 64)));
    return false;
  }
  if (kind == "SETUP") {
    if (!sessionOk || !camera(cameraID)) {
      send(c, reply(454, cseq));
      return false;
    }
    std::string session;
    {
      // The session is stored before the reply names it, because PLAY may arrive on another
      // connection at once. It is not erased when the stream ends, so a late TEARDOWN is still
      // answered with 200.
      std::lock_guard lk(mu_);
      session = "S" + std::to_string(nextSession_++);
      sessions_[session] = Session{cameraID, false, false};
    }
    if (!send(c, reply(200, cseq, "Session: " + session + "\r\n"))) return false;
    stream(c, session);
    return false;
  }
  if (kind == "PLAY" || kind == "TEARDOWN") {
    const std::string session = headerValue(head, "Session");
    bool known;
    {
      std::lock_guard lk(mu_);
      auto it = sessions_.find(session);
      known = it != sessions_.end();
      // Sets the flag that the SETUP connection's worker waits for in stream(). This connection
      // gets only the reply; the frames go out on the other one.
      if (known) (kind == "PLAY" ? it->second.play : it->second.torn) = true;
    }
    cv_.notify_all();
    send(c, reply(known ? 200 : 454, cseq));
    return false;
  }
  if (kind == "PTZCONTROL") {
    send(c, reply(sessionOk ? 200 : 401, cseq));
    return false;
  }
  send(c, reply(400, cseq));
  return false;
}

void RecorderPeer::stream(Conn& c, const std::string& session) {
  // Counts acknowledgements without blocking; false once the client is gone.
  auto drain = [&] {
    char buf[256];
    for (;;) {
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        ackBytes_ += static_cast<size_t>(n);
        continue;
      }
      // Nothing to read right now means the client is still there; a result of 0 means it closed
      // its side.
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
  };
  // Waits for PLAY (or TEARDOWN); then, after the units, for TEARDOWN.
  auto waitFor = [&](bool Session::*flag) {
    for (;;) {
      {
        std::unique_lock lk(mu_);
        // TEARDOWN ends either wait, so a client may give up before PLAY. The result is false when
        // the peer stops.
        if (stopping_ || sessions_[session].*flag || sessions_[session].torn) return !stopping_;
        // The wait is short because cv_ tells nothing of the client closing its socket; drain()
        // looks for that after each wait, with mu_ released.
        cv_.wait_for(lk, 10ms);
      }
      if (!drain()) return false;
    }
  };
  // Counts the stream as ended on whichever return is taken below.
  struct Ended {
    std::atomic<size_t>& n;
    ~Ended() { ++n; }
  } ended{streamsEnded_};
  if (!waitFor(&Session::play)) return;
  Faults f;
  std::string cameraID;
  {
    std::lock_guard lk(mu_);
    f = faults_;
    // The wait for PLAY also returns on TEARDOWN, in which case nothing may be sent.
    if (sessions_[session].torn) return;
    cameraID = sessions_[session].cameraID;
  }
  if (!f.rawStream.empty()) {
    send(c, f.rawStream);
  } else {
    // Not null: SETUP opens a session only for a camera it has found.
    const Camera* cam = camera(cameraID);
    if (!send(c, descriptionUnit(cam->tag, cam->width, cam->height))) return;
    uint32_t stamp = 0;
    for (size_t i = 0; i < cam->frames.size(); ++i) {
      // The stamp grows by 66 for each frame: 66, 132, 198. An audio packet repeats the stamp of
      // the frame before it.
      const std::string unit = packetUnit(0x0001, cam->frames[i], stamp += 66);
      // The value is the number of whole frames sent first: with 2, frames 0 and 1 go out complete
      // and half of the third follows. A negative value turns this off.
      if (f.closeMidFrameAfter >= 0 && static_cast<int>(i) == f.closeMidFrameAfter) {
        send(c, unit.substr(0, unit.size() / 2));
        if (f.resetMidFrame) c.resetNow();
        return;  // a clean end follows in serve()
      }
      if (!send(c, unit)) return;
      ++framesSent_;
      if (f.audioPackets && !send(c, packetUnit(0x4000, std::string(160, '\x55'), stamp))) return;
      // Reads acknowledgements between frames, so they do not pile up, and stops early once the
      // client is gone.
      if (!drain()) return;
    }
  }
  // Keeps the connection open after the last unit until TEARDOWN, so the client does not take the
  // end of the frames for a lost stream.
  waitFor(&Session::torn);
}

std::string RecorderPeer::descriptionUnit(const std::string& tag, uint16_t width, uint16_t height) {
  std::string d = blockHeader(64, 0x0001);
  std::string body(64, '\0');
  // The tag needs at least four characters; replacing four bytes with fewer would leave the body
  // short of its 64.
  body.replace(0, 4, tag.substr(0, 4));
  // Sizes are stored lowest byte first: a width of 1920, hex 0780, becomes 80 07 at offsets 6 and
  // 7.
  body[6] = static_cast<char>(width & 0xFF);
  body[7] = static_cast<char>(width >> 8);
  body[8] = static_cast<char>(height & 0xFF);
  body[9] = static_cast<char>(height >> 8);
  return d + body;
}

std::string RecorderPeer::packetUnit(uint16_t packetType, const std::string& payload, uint32_t stamp) {
  // The length of 12 covers the four fields written next, 2 + 2 + 4 + 4 bytes, and not the
  // payload, whose size is the last of them.
  std::string u = blockHeader(12, packetType);
  put16(u, 0x0001);
  put16(u, packetType);
  put32(u, stamp);
  put32(u, static_cast<uint32_t>(payload.size()));
  return u + payload;
}

// The cipher is its own inverse, so the same call enciphers and deciphers. The state is built anew
// from the settings' key each time, so every password starts at the beginning of the key stream.
// Without a key the result is empty.
std::string RecorderPeer::rc4(const std::string& bytes) {
  const std::string key = platform::settingString("nvr", "loginKey");
  if (key.empty()) return {};
  std::array<uint8_t, 256> S;
  for (int i = 0; i < 256; ++i) S[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + S[i] + static_cast<uint8_t>(key[i % key.size()])) & 0xFF;
    std::swap(S[i], S[j]);
  }
  std::string out = bytes;
  for (size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
    i = (i + 1) & 0xFF;
    j = (j + S[i]) & 0xFF;
    std::swap(S[i], S[j]);
    out[k] = static_cast<char>(static_cast<uint8_t>(out[k]) ^ S[(S[i] + S[j]) & 0xFF]);
  }
  return out;
}

std::vector<std::string> RecorderPeer::requests() const {
  std::lock_guard lk(mu_);
  return requests_;
}

size_t RecorderPeer::count(const std::string& kind) const {
  std::lock_guard lk(mu_);
  size_t n = 0;
  // The space after the kind is part of the comparison, so a longer word that merely starts with
  // it is not counted.
  for (const auto& r : requests_) n += r.compare(0, kind.size() + 1, kind + " ") == 0;
  return n;
}

std::vector<std::string> RecorderPeer::ptzControls() const {
  std::lock_guard lk(mu_);
  return ptz_;
}

std::string RecorderPeer::lastLoginPassword() const {
  std::lock_guard lk(mu_);
  return lastPassword_;
}

}  // namespace tessara::peers
