/*
 * Plays the relay's end of the tunnel over HTTP: one thread accepts, and each connection gets a
 * thread that handles a single request, chosen by its Act field. A connect sets the session and
 * the first nonce; later requests must name that session and carry a key made from the latest
 * nonce, which answered downloads and uploads replace. Upload bytes are fed to the device's end,
 * and its output returns as multipart parts on the open download. mu_ guards the shared state;
 * sendMu_ orders writes to the download and is taken before mu_.
 */
#include "peers/relay/RelayHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include "libs/tunnel/tsa_settings.h"

namespace relaypeer {

namespace {
constexpr const char* kBoundary = "tsa-relay-part";
}

// A listenFd of 0 or more wins over port. If listening fails, lfd_ is -1, which poll() ignores, so
// the accept thread idles until stop().
RelayHttpServer::RelayHttpServer(Options opt) : opt_(std::move(opt)) {
  lfd_ = opt_.listenFd >= 0 ? listenBound(opt_.listenFd, &port_) : listenLoopback(opt_.port, &port_);
  threads_.spawn([this] {
    for (;;) {
      int fd = acceptUntil(lfd_, stop_, holdAccept_);
      if (fd < 0) return;
      fds_.add(fd);
      threads_.spawn([this, fd] { serve(fd); });
    }
  });
}

RelayHttpServer::~RelayHttpServer() {
  stop();
}

// The order matters: the flag ends the loops, the shutdown wakes blocked reads and writes, and the
// join comes before the closes so that no thread uses a closed or reused descriptor. The device is
// stopped outside mu_, because its sink, sendPart(), takes that lock. A second call finds nothing
// left to close.
void RelayHttpServer::stop() {
  stop_ = true;
  std::shared_ptr<DeviceTunnelEnd> dev;
  {
    std::lock_guard<std::mutex> g(mu_);
    dev = device_;
  }
  fds_.shutdownAll();
  if (dev) dev->stop();
  threads_.joinAll();
  fds_.closeAll();
  for (int f : fillers_) ::close(f);
  fillers_.clear();
  if (lfd_ >= 0) ::close(lfd_);
  lfd_ = -1;
  std::lock_guard<std::mutex> g(mu_);
  device_.reset();
}

std::shared_ptr<DeviceTunnelEnd> RelayHttpServer::device() {
  std::lock_guard<std::mutex> g(mu_);
  return device_;
}

// Shut down, not closed: the thread in serve() sees the end of the stream and closes the
// descriptor itself. It withdraws downloadFd_ under mu_ first, so the number used here is still
// open.
void RelayHttpServer::dropDownload() {
  std::lock_guard<std::mutex> g(mu_);
  if (downloadFd_ >= 0)
    ::shutdown(downloadFd_, SHUT_RDWR);
  else
    dropNext_ = true;
}

bool RelayHttpServer::sendRawDownload(const std::string& bytes) {
  std::lock_guard<std::mutex> sending(sendMu_);
  int fd;
  {
    std::lock_guard<std::mutex> g(mu_);
    fd = downloadFd_;
    if (fd < 0) {
      pendingRaw_ += bytes;
      return true;
    }
  }
  return writeAll(fd, bytes.data(), bytes.size());
}

// Sixteen hex digits and the terminator fill the 17 bytes: 255 becomes 00000000000000ff. The
// generator is per thread, so connections need no lock for it.
std::string RelayHttpServer::nextNonce() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(rng()));
  return b;
}

bool RelayHttpServer::checkAuth(const std::string& header, const std::string& nonce) {
  bool ok = headerValue(header, "Auth-Key") == tsa_auth_key(nonce);
  if (!ok) authFailures_++;
  return ok;
}

bool RelayHttpServer::sendPart(const uint8_t* p, size_t n) {
  // Held for the whole write so the download descriptor cannot be closed (and reused) meanwhile.
  std::lock_guard<std::mutex> sending(sendMu_);
  int fd;
  {
    std::lock_guard<std::mutex> g(mu_);
    fd = downloadFd_;
  }
  if (fd < 0) return false;
  char head[160];
  int hl =
      std::snprintf(head, sizeof head,
                    "\r\n--%s\r\nContent-Type: application/octet-stream\r\nContent-Length: %zu\r\n\r\n", kBoundary, n);
  return writeAll(fd, head, static_cast<size_t>(hl)) && writeAll(fd, p, n);
}

int RelayHttpServer::silentConnections() {
  std::lock_guard<std::mutex> g(mu_);
  return static_cast<int>(silent_.size());
}

int RelayHttpServer::dropSilent() {
  std::lock_guard<std::mutex> g(mu_);
  for (int fd : silent_) ::shutdown(fd, SHUT_RDWR);  // still open: serve() leaves the set first
  return static_cast<int>(silent_.size());
}

// Each way out ends in done(), which takes the descriptor out of the set and closes it, so one
// connection carries one request.
void RelayHttpServer::serve(int fd) {
  auto done = [&] { fds_.remove(fd); };
  {
    std::lock_guard<std::mutex> g(mu_);
    silent_.insert(fd);
  }
  std::string h = readHttpHeader(fd, stop_);
  {
    std::lock_guard<std::mutex> g(mu_);
    silent_.erase(fd);
  }
  if (h.empty()) return done();
  std::string act = headerValue(h, "Act");
  auto reply = [&](const std::string& status, const std::string& extra, const std::string& body) {
    std::string r =
        "HTTP/1.0 " + status + "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    writeAll(fd, r.data(), r.size());
  };
  if (act == "connect") {
    int clen = std::atoi(headerValue(h, "Content-Length").c_str());
    // A length outside 1 to 4095 counts as 0: with 5000 the body stays empty, no Peer-Id is found
    // in it and, if the key is right, the answer is 404.
    std::string body(static_cast<size_t>(clen > 0 && clen < 4096 ? clen : 0), '\0');
    if (!readExact(fd, body.data(), body.size(), stop_)) return done();
    if (!checkAuth(h, headerValue(h, "Nonce"))) {
      reply("403 Forbidden", "", "");
      return done();
    }
    if (opt_.fault == Fault::PeerNotFound || body.find("Peer-Id=" + opt_.peerId) == std::string::npos) {
      reply("404 Not Found", "", "");
      return done();
    }
    std::string nonce = nextNonce();
    // Nonce 0123456789abcdef gives session S01234567. A new connect replaces both, so requests of
    // the former session get 403.
    std::string session = "S" + nonce.substr(0, 8);
    {
      std::lock_guard<std::mutex> g(mu_);
      nonce_ = nonce;
      session_ = session;
    }
    std::string b = opt_.fault == Fault::NoPL ? "OK=1" : "PL=" + std::to_string(opt_.pl);
    if (opt_.fault == Fault::BudgetText) b = "PL=" + opt_.faultText;
    if (opt_.fault == Fault::ConnectLength) {
      std::string r = "HTTP/1.0 200 OK\r\nNonce: " + nonce + "\r\nSession-Id: " + session +
                      "\r\nContent-Length: " + opt_.faultText + "\r\n\r\n" + b;
      writeAll(fd, r.data(), r.size());
      // Held open: the client must not wait for a body it cannot take.
      uint8_t sink[64];
      while (readSome(fd, sink, sizeof sink, stop_) > 0) {
      }
      return done();
    }
    reply("200 OK", "Nonce: " + nonce + "\r\nSession-Id: " + session + "\r\n", b);
    return done();
  }
  std::string current, session;
  {
    std::lock_guard<std::mutex> g(mu_);
    current = nonce_;
    session = session_;
  }
  // A wrong session is refused before the key is looked at, so authFailures_ does not count it.
  if (headerValue(h, "Session-Id") != session || !checkAuth(h, current)) {
    reply("403 Forbidden", "", "");
    return done();
  }
  if (act == "download") {
    if (opt_.fault == Fault::DownloadTimeout) {
      reply("408 Request Timeout", "", "");
      return done();
    }
    // Remembered for the device's end, which is built when the hello arrives, so the download has
    // to come first to count.
    dynamicChunk_ = headerValue(h, "Dynamic-Chunk") == "1";
    if (opt_.fault == Fault::StallUploadConnect) {
      // Stop accepting, and fill the queue (one queued connection with a backlog of 0; the kernel
      // then drops further handshakes), so the client's next connect can neither complete nor be
      // refused.
      holdAccept_ = true;
      ::listen(lfd_, 0);
      for (int i = 0; i < 4; ++i) {
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port_);
        ::connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
        if (i == 0) {
          pollfd pf{f, POLLOUT, 0};
          ::poll(&pf, 1, 1000);  // the first one completes (it takes the queue's one place)
        }
        std::lock_guard<std::mutex> g(mu_);
        fillers_.push_back(f);
      }
    }
    std::string nonce = nextNonce();
    {
      // Held while the answer goes out: parts and raw bytes come after it.
      std::lock_guard<std::mutex> answering(sendMu_);
      std::string pending;
      bool drop;
      {
        // One step under mu_: a raw send or drop asked for earlier is picked up here, and one
        // asked for later finds the descriptor.
        std::lock_guard<std::mutex> g(mu_);
        nonce_ = nonce;
        downloadFd_ = fd;
        pending.swap(pendingRaw_);
        drop = dropNext_;
        dropNext_ = false;
      }
      std::string r = "HTTP/1.0 200 OK\r\nNonce: " + nonce +
                      "\r\nContent-Type: multipart/x-mixed-replace; boundary=" + kBoundary + "\r\n\r\n" + pending;
      writeAll(fd, r.data(), r.size());
      downloads_++;
      if (drop) ::shutdown(fd, SHUT_RDWR);
    }
    // The download stays open; bytes from the client would be unexpected, so just wait for the end.
    uint8_t sink[256];
    while (readSome(fd, sink, sizeof sink, stop_) > 0) {
    }
    // Kept until done() has closed the descriptor, so a sender that already copied the number
    // finishes its write first.
    std::lock_guard<std::mutex> sending(sendMu_);
    {
      std::lock_guard<std::mutex> g(mu_);
      // A newer download may have taken over; its descriptor must stay.
      if (downloadFd_ == fd) downloadFd_ = -1;
    }
    return done();
  }
  if (act == "upload") {
    const int upload = ++uploads_;
    int clen = std::atoi(headerValue(h, "Content-Length").c_str());
    int pl = opt_.fault == Fault::NoPL ? tsa_config().http_default_upload_budget : opt_.pl;
    if (clen != pl) badUploads_++;
    std::vector<uint8_t> buf(16384);
    long left = clen;
    while (left > 0) {
      long n =
          readSome(fd, buf.data(), static_cast<size_t>(std::min<long>(left, static_cast<long>(buf.size()))), stop_);
      if (n <= 0) return done();
      left -= n;
      size_t off = 0;
      std::shared_ptr<DeviceTunnelEnd> dev;
      bool answerHello = false, match = false;
      {
        std::lock_guard<std::mutex> g(mu_);
        if (!helloDone_) {
          // The first 1024 bytes of the first upload are the key (or hello) packet.
          size_t take = std::min<size_t>(1024 - hello_.size(), static_cast<size_t>(n));
          hello_.insert(hello_.end(), buf.begin(), buf.begin() + static_cast<long>(take));
          // The packet may come in pieces. If reads of a 4096-byte upload bring 600 and then 3496
          // bytes, the first gives 600, the second 424, and off = 424 leaves 3072 for the device.
          off = take;
          if (hello_.size() == 1024) {
            // Not reset here, so one server takes a single hello, even across several connects.
            helloDone_ = true;
            answerHello = true;
            // The key sits at bytes 2 to 17; without expectKey any packet passes this check.
            match = !opt_.expectKey || std::memcmp(hello_.data() + 2, opt_.key.data(), 16) == 0;
            if (opt_.fault == Fault::RejectKey) match = false;
            DeviceTunnelEnd::Options dopt;
            dopt.targetPort = opt_.targetPort;
            dopt.features = opt_.deviceFeatures;
            dopt.dynamic = dynamicChunk_.load();
            device_ =
                std::make_shared<DeviceTunnelEnd>(dopt, [this](const uint8_t* p, size_t k) { return sendPart(p, k); });
          }
        }
        dev = device_;
      }
      if (answerHello && opt_.fault == Fault::HelloPartLength) {
        // The answer and 16 KiB more in one part that announces the fault's length.
        std::string part = "\r\n--" + std::string(kBoundary) +
                           "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + opt_.faultText +
                           "\r\n\r\n";
        std::string body(1024 + 16384, 'A');
        body[0] = 0x01;
        body[1] = 'P';
        sendRawDownload(part + body);
      } else if (answerHello) {
        uint8_t ans[1024] = {0x01, static_cast<uint8_t>(match ? 'P' : 'Q')};
        sendPart(ans, sizeof ans);
      }
      // Fed without mu_, which sendPart() needs if the device's end answers from inside feed().
      if (dev && off < static_cast<size_t>(n)) dev->feed(buf.data() + off, static_cast<size_t>(n) - off);
    }
    if (opt_.fault == Fault::CloseUpload && upload == 2) return done();
    while (holdAnswers_.load() && !stop_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stored before the answer leaves, as the client's next request may arrive on another thread
    // at once and must find it.
    std::string nonce = nextNonce();
    {
      std::lock_guard<std::mutex> g(mu_);
      nonce_ = nonce;
    }
    std::string r = "HTTP/1.0 200 OK\r\nNonce: " + nonce + "\r\n\r\n";
    writeAll(fd, r.data(), r.size());
    return done();
  }
  // Reached with a valid session and key but an unknown Act; without those the answer was 403.
  reply("400 Bad Request", "", "");
  done();
}

}  // namespace relaypeer
