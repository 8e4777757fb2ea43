/*
 * Runs an HTTP/1.1 server on a real socket, with TLS if asked for. One thread accepts connections
 * and gives each its own thread, which reads requests in a loop and wraps each in an exchange that
 * writes the answer. A request is logged, offered to the fault rules, checked against the login
 * rules, and only then handed to a handler. Impl's mutex guards the handlers, rules, nonces, log
 * and worker list, and is released before a handler runs. Stopping sets a flag and makes a
 * descriptor readable for good, which ends the waits so that the threads can be joined.
 */
#include "peers/HttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <list>
#include <random>
#include <set>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace tessara::peers {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

// The digits are lower case, which matters because Digest hashes the hex text of one hash into the
// next and compares the result as text.
std::string md5Hex(std::string_view s) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

// EVP_DecodeBlock counts padding as zero bytes, so they are cut off afterwards: "YTo=" decodes to
// three bytes, one '=' is counted, and "a:" remains. Malformed input gives an empty string.
std::string base64Decode(std::string_view in) {
  std::string out(in.size() * 3 / 4 + 4, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  if (n < 0) return {};
  out.resize(static_cast<size_t>(n));
  size_t pad = 0;
  for (size_t i = in.size(); i > 0 && in[i - 1] == '='; --i) ++pad;
  out.resize(out.size() - std::min(pad, out.size()));
  return out;
}

// Turns "a%20b+c" into "a b c". A '%' without two hex digits after it is kept as it stands, so
// "50%" stays "50%".
std::string percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else if (s[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Parses the name=value list of a Digest Authorization field.
std::map<std::string, std::string> digestParams(std::string_view s) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
    const size_t eq = s.find('=', i);
    // Text without a further '=' holds no more pairs; what was parsed so far is still returned.
    if (eq == std::string_view::npos) break;
    std::string name = trim(s.substr(i, eq - i));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::tolower(c); });
    i = eq + 1;
    std::string value;
    // Quotes protect commas, so a quoted value may contain them; a backslash makes the next
    // character literal, even a quote. An unquoted value ends at the next comma.
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        value.push_back(s[i++]);
      }
      ++i;
    } else {
      while (i < s.size() && s[i] != ',') value.push_back(s[i++]);
      value = trim(value);
    }
    out[name] = value;
  }
  return out;
}

const char* reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 499:
      return "Client Closed Request";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

}  // namespace

// The first field of that name wins, in any letter case. An absent field and an empty one both
// give an empty string; has() tells them apart.
std::string HttpFields::get(std::string_view name) const {
  for (const auto& [k, v] : list)
    if (iequals(k, name)) return v;
  return {};
}

bool HttpFields::has(std::string_view name) const {
  for (const auto& [k, v] : list)
    if (iequals(k, name)) return true;
  return false;
}

// Names and values are decoded only after the split, so an encoded '&' or '=' stays inside its
// value. For "a=1&flag", a gives "1", flag gives an empty string and any other name gives nullopt.
// The first of several equal names wins.
std::optional<std::string> HttpPeerRequest::param(std::string_view name) const {
  std::string_view q = query;
  while (!q.empty()) {
    const size_t amp = q.find('&');
    std::string_view item = q.substr(0, amp);
    const size_t eq = item.find('=');
    if (percentDecode(item.substr(0, eq)) == name)
      return eq == std::string_view::npos ? std::string() : percentDecode(item.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

struct HttpExchange::Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  uint64_t id = 0;
  std::string pending;  // bytes read past the last request
  // Once set, readSome and writeAll refuse to touch the socket, and serveConnection skips the
  // orderly end.
  std::atomic<bool> closed{false};
  // Set when the serving thread has finished its work, so that the accept loop can join it without
  // a long wait.
  std::atomic<bool> done{false};

  // SSL_free does not close a descriptor given by SSL_set_fd, so it is closed here, after the SSL
  // object that refers to it.
  ~Connection() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
};

struct HttpPeer::Impl {
  int listenFd = -1;
  int stopFd = -1;
  SSL_CTX* sslCtx = nullptr;
  std::thread acceptThread;

  // Guards the members below it. The descriptors and the TLS context above are set up before the
  // accept thread starts and stay unchanged until destruction, so they are read without it.
  mutable std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, HttpHandler> exact;
  std::map<std::string, HttpHandler> prefixes;
  HttpHandler fallback;
  struct AuthRule {
    Auth scheme;
    std::string user, password, realm, prefix;
  };
  std::vector<AuthRule> auth;
  struct FaultRule {
    std::string prefix;
    Fault fault;
  };
  std::vector<FaultRule> faults;
  // Nonces sent out in 401 answers; a Digest login with any other nonce is refused.
  std::set<std::string> nonces;
  std::vector<HttpPeerRequest> log;

  // The connection is shared with its thread, so the descriptor stays valid for stop() to shut
  // down even when the thread has already returned.
  struct Worker {
    std::thread thread;
    std::shared_ptr<HttpExchange::Connection> conn;
  };
  std::list<Worker> workers;
  uint64_t nextConn = 1;

  ~Impl() {
    if (sslCtx) SSL_CTX_free(sslCtx);
    if (listenFd >= 0) ::close(listenFd);
    if (stopFd >= 0) ::close(stopFd);
  }
};

namespace {

// Reads once into out; 0 on end, -1 on error or stop. Waits on the stop descriptor too.
ssize_t readSome(HttpExchange::Connection& c, int stopFd, char* buf, size_t len) {
  if (c.closed) return -1;
  // Bytes that OpenSSL has already decrypted no longer show up in poll, so waiting on the socket
  // for them could hang.
  if (!(c.ssl && SSL_pending(c.ssl) > 0)) {
    pollfd fds[2] = {{c.fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
      const int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      // A stop wins over data that is ready at the same time.
      if (r < 0 || (fds[1].revents & POLLIN)) return -1;
      break;
    }
  }
  if (c.ssl) {
    const int n = SSL_read(c.ssl, buf, static_cast<int>(len));
    if (n > 0) return n;
    // Only a proper TLS close counts as the end of the stream; a connection cut without one is
    // reported as an error.
    return SSL_get_error(c.ssl, n) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
  }
  for (;;) {
    const ssize_t n = ::recv(c.fd, buf, len, 0);
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// Repeats until partial writes have sent everything. A failure closes the connection for all later
// reads and writes too, since the client may have got only part of the bytes.
bool writeAll(HttpExchange::Connection& c, std::string_view bytes) {
  if (c.closed) return false;
  while (!bytes.empty()) {
    ssize_t n;
    if (c.ssl) {
      // SSL_write takes an int length, so a large body goes out in pieces of at most 1 MiB.
      const int r = SSL_write(c.ssl, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 20)));
      n = r > 0 ? r : -1;
    } else {
      n = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
    }
    if (n <= 0) {
      c.closed = true;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool HttpExchange::writeHead(int status, const HttpFields& fields, std::string_view reason) {
  // Sends only the status line and the caller's fields; the body follows through write, writeChunk
  // or writePart. An empty reason is replaced by the usual one for the status.
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " +
                     std::string(reason.empty() ? std::string_view(reasonOf(status)) : reason) + "\r\n";
  for (const auto& [k, v] : fields.list) head += k + ": " + v + "\r\n";
  head += "\r\n";
  answered_ = true;
  // No length is checked against what the caller sends afterwards, so the connection cannot be
  // reused and its end also ends the body.
  keepAlive_ = false;
  return write(head);
}

// A failure is remembered in failed_, which ends the connection's request loop even if the handler
// ignores the result.
bool HttpExchange::write(std::string_view bytes) {
  answered_ = true;
  if (!writeAll(conn_, bytes)) {
    failed_ = true;
    return false;
  }
  return true;
}

// Sends a complete answer in one write. The length is taken from the body, so extra must not carry
// its own Content-Length, while a Content-Type in extra replaces the argument.
bool HttpExchange::respond(int status, std::string_view body, std::string_view contentType, const HttpFields& extra) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
  if (!contentType.empty() && !extra.has("Content-Type")) head += "Content-Type: " + std::string(contentType) + "\r\n";
  for (const auto& [k, v] : extra.list) head += k + ": " + v + "\r\n";
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  // The client is told of the close in advance, so keepAlive_ must have its final value before
  // respond is called.
  if (!keepAlive_) head += "Connection: close\r\n";
  head += "\r\n";
  head.append(body);
  answered_ = true;
  return write(head);
}

bool HttpExchange::writeChunk(std::string_view bytes) {
  // A chunk of size zero would end the body, so empty input sends nothing and counts as success.
  if (bytes.empty()) return true;
  char size[32];
  // The size is in hex: 26 bytes are announced as "1a".
  std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
  std::string out = size;
  out.append(bytes);
  out += "\r\n";
  return write(out);
}

bool HttpExchange::endChunks() {
  return write("0\r\n\r\n");
}

bool HttpExchange::writePart(std::string_view boundary, std::string_view contentType, std::string_view body,
                             bool withContentLength) {
  std::string out = "--" + std::string(boundary) + "\r\nContent-Type: " + std::string(contentType) + "\r\n";
  if (withContentLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "\r\n";
  out.append(body);
  // This line break belongs to the delimiter that follows, not to the body, so Content-Length
  // leaves it out.
  out += "\r\n";
  return write(out);
}

bool HttpExchange::endParts(std::string_view boundary) {
  return write("--" + std::string(boundary) + "--\r\n");
}

bool HttpExchange::stopping() const {
  return peer_.stopping_.load();
}

// Looks without waiting and without reading anything. A client that has only shut down its sending
// side counts as gone too.
bool HttpExchange::clientGone() const {
  if (conn_.closed) return true;
  pollfd p{conn_.fd, POLLRDHUP, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
  return false;
}

// Returns true only if the whole time has passed, and false as soon as the peer stops or the
// client is gone. Streaming handlers use that result to end their loops.
bool HttpExchange::sleepFor(std::chrono::milliseconds d) {
  const auto until = std::chrono::steady_clock::now() + d;
  std::unique_lock lock(peer_.impl_->mu);
  for (;;) {
    if (stopping() || clientGone()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    // The wait gives up the mutex, and lasts at most 20 ms because nothing signals a client's
    // leaving: 50 ms are slept as 20, 20 and 10.
    peer_.impl_->cv.wait_for(lock, std::min<std::chrono::nanoseconds>(until - now, std::chrono::milliseconds(20)));
  }
}

void HttpExchange::stall(std::chrono::milliseconds cap) {
  // Counts as answered although nothing is sent, or serveConnection would add a 500 once the wait
  // is over.
  answered_ = true;
  keepAlive_ = false;
  sleepFor(cap);
}

void HttpExchange::abort() {
  linger lg{1, 0};
  ::setsockopt(conn_.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  // Dissolving the association sends the reset at once (a shutdown would send a clean end first,
  // which a client reading to the end of the connection takes for the end of the body); the
  // descriptor stays valid until the connection is released.
  sockaddr unspec{};
  unspec.sa_family = AF_UNSPEC;
  ::connect(conn_.fd, &unspec, sizeof unspec);
  // Keeps serveConnection from trying an orderly end on a socket that was just reset.
  conn_.closed = true;
  answered_ = true;
  keepAlive_ = false;
}

// ---------------------------------------------------------------------------------------------

HttpPeer::HttpPeer() : HttpPeer(Options{}) {}

HttpPeer::HttpPeer(Options options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  start();
}

// The threads use this object and Impl, so they must be joined before either goes.
HttpPeer::~HttpPeer() {
  stop();
}

// Prepares the TLS context, the listening socket and the stop descriptor before the accept thread
// starts, as that thread uses them without a lock. Failing to load the certificate, bind or listen
// throws.
void HttpPeer::start() {
  // A client that goes away mid-write must give the peer an error code, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  if (options_.tls) {
    // A generated certificate is stored in the options, so it lives as long as the peer does.
    if (!options_.certificate) options_.certificate = TlsCert::generate();
    impl_->sslCtx = SSL_CTX_new(TLS_server_method());
    BIO* cb = BIO_new_mem_buf(options_.certificate->certificatePem().data(),
                              static_cast<int>(options_.certificate->certificatePem().size()));
    X509* x = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    BIO_free(cb);
    BIO* kb = BIO_new_mem_buf(options_.certificate->privateKeyPem().data(),
                              static_cast<int>(options_.certificate->privateKeyPem().size()));
    EVP_PKEY* k = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    BIO_free(kb);
    if (!x || !k || SSL_CTX_use_certificate(impl_->sslCtx, x) != 1 || SSL_CTX_use_PrivateKey(impl_->sslCtx, k) != 1)
      throw std::runtime_error("peer certificate");
    // The context holds its own references to the certificate and the key, so the local ones are
    // released.
    X509_free(x);
    EVP_PKEY_free(k);
  }
  const bool v6 = options_.bindAddress.find(':') != std::string::npos;
  impl_->listenFd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  int rc;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(options_.port);
    ::inet_pton(AF_INET6, options_.bindAddress.c_str(), &a.sin6_addr);
    rc = ::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(options_.port);
    ::inet_pton(AF_INET, options_.bindAddress.c_str(), &a.sin_addr);
    rc = ::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0 || ::listen(impl_->listenFd, 128) != 0) throw std::runtime_error("peer bind/listen failed");
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&bound), &len);
  // With port 0 the system picks a free port, so the real number is read back from the socket.
  port_ =
      ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // Nothing reads this descriptor, so one write to it keeps it readable and wakes the accept loop
  // and every waiting reader, not just the first.
  impl_->stopFd = ::eventfd(0, EFD_CLOEXEC);
  impl_->acceptThread = std::thread([this] { acceptLoop(); });
}

// Only the first call does the work; a later one returns at once. The accept thread is joined
// first, so no worker can be added after the list is taken.
void HttpPeer::stop() {
  if (stopping_.exchange(true)) return;
  uint64_t one = 1;
  [[maybe_unused]] auto w = ::write(impl_->stopFd, &one, sizeof one);
  impl_->cv.notify_all();
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  std::list<Impl::Worker> workers;
  {
    std::lock_guard lock(impl_->mu);
    // The list is moved out so that the joins below run without the mutex, which workers may still
    // need to finish their request.
    workers.swap(impl_->workers);
    // Ends socket calls that do not watch the stop descriptor, such as a TLS handshake or a
    // blocked send.
    for (auto& w2 : workers) ::shutdown(w2.conn->fd, SHUT_RDWR);
  }
  impl_->cv.notify_all();
  for (auto& w2 : workers)
    if (w2.thread.joinable()) w2.thread.join();
}

std::string HttpPeer::baseUrl() const {
  const bool v6 = options_.bindAddress.find(':') != std::string::npos;
  // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" becomes
  // "[::1]".
  return scheme() + "://" + (v6 ? "[" + options_.bindAddress + "]" : options_.bindAddress) + ":" +
         std::to_string(port_);
}

std::string HttpPeer::url(std::string_view pathAndQuery) const {
  return baseUrl() + std::string(pathAndQuery);
}

void HttpPeer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{impl_->listenFd, POLLIN, 0}, {impl_->stopFd, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || (fds[1].revents & POLLIN)) return;
    const int fd = ::accept4(impl_->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto conn = std::make_shared<HttpExchange::Connection>();
    conn->fd = fd;
    ++accepted_;
    std::lock_guard lock(impl_->mu);
    // Returning drops the only reference to the connection, which closes the descriptor.
    if (stopping_) return;
    conn->id = impl_->nextConn++;
    // Join the workers whose connection has ended, so a long run does not pile up threads.
    for (auto it = impl_->workers.begin(); it != impl_->workers.end();) {
      if (it->conn->done) {
        // Joining under the mutex cannot deadlock, because a thread that has set done does not
        // take it again.
        it->thread.join();
        it = impl_->workers.erase(it);
      } else {
        ++it;
      }
    }
    // Counted before the thread starts, so that its decrement cannot come first.
    ++open_;
    impl_->workers.push_back({std::thread([this, conn] { serveConnection(conn); }), conn});
  }
}

void HttpPeer::serveConnection(std::shared_ptr<HttpExchange::Connection> conn) {
  // Its destructor runs on every way out of the function, and sets done last so that the open
  // count is already right by then.
  struct Done {
    HttpPeer& p;
    HttpExchange::Connection& c;
    ~Done() {
      --p.open_;
      c.done = true;
    }
  } done{*this, *conn};
  if (impl_->sslCtx) {
    conn->ssl = SSL_new(impl_->sslCtx);
    SSL_set_fd(conn->ssl, conn->fd);
    if (SSL_accept(conn->ssl) != 1) {
      // The client learns at once, as from any TLS server, instead of waiting out its time-out on
      // a socket that stays open until the next connection reaps this one.
      ::shutdown(conn->fd, SHUT_RDWR);
      conn->closed = true;
      return;
    }
  }
  char buf[16384];
  for (;;) {
    // Request head; bytes that cannot start one (a TLS hello on a plain port) get a 400 as from
    // any web server.
    std::string& in = conn->pending;
    // Judges at most the first eight bytes: capital letters up to a space pass, so "GET " is
    // accepted at index 3, while a TLS hello fails on its first byte. Fewer bytes without a
    // verdict pass, and reading goes on.
    auto looksLikeHttp = [&] {
      for (size_t i = 0; i < std::min<size_t>(in.size(), 8); ++i) {
        if (in[i] == ' ') return i > 0;
        if (in[i] < 'A' || in[i] > 'Z') return false;
      }
      return true;
    };
    size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      if (!looksLikeHttp()) {
        writeAll(*conn, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      }
      // A head that has not ended after 64 KiB is dropped without an answer.
      if (in.size() > 65536) return;
      const ssize_t n = readSome(*conn, impl_->stopFd, buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    HttpPeerRequest req;
    req.tls = conn->ssl != nullptr;
    req.connection = conn->id;
    std::string_view head(in.data(), headEnd);
    const size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    const size_t sp1 = line.find(' ');
    // The last space ends the target, so one that contains a space stays whole: "GET /a b
    // HTTP/1.1" gives "/a b". A line with fewer than two spaces ends the connection.
    const size_t sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1) return;
    req.method = std::string(line.substr(0, sp1));
    req.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    req.version = std::string(line.substr(sp2 + 1));
    const size_t q = req.target.find('?');
    // For "/a?x=1" the path is "/a" and the query "x=1"; without a '?' the whole target is the
    // path.
    req.path = req.target.substr(0, q);
    if (q != std::string::npos) req.query = req.target.substr(q + 1);
    size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t e = head.find("\r\n", pos);
      if (e == std::string_view::npos) e = head.size();
      std::string_view f = head.substr(pos, e - pos);
      const size_t colon = f.find(':');
      if (colon != std::string_view::npos) req.headers.add(trim(f.substr(0, colon)), trim(f.substr(colon + 1)));
      pos = e + 2;
    }
    // The head view points into this buffer, so everything needed from it must have been copied
    // before the erase.
    in.erase(0, headEnd + 4);
    const std::string cl = req.headers.get("Content-Length");
    // A missing or non-numeric length counts as 0, and a larger one is capped at 64 MiB.
    const size_t bodyLen = cl.empty() ? 0 : std::min<size_t>(std::strtoull(cl.c_str(), nullptr, 10), 64u << 20);
    while (in.size() < bodyLen) {
      const ssize_t n = readSome(*conn, impl_->stopFd, buf, sizeof buf);
      if (n <= 0) return;
      in.append(buf, static_cast<size_t>(n));
    }
    req.body = in.substr(0, bodyLen);
    // Only this request's bytes go; what a client has already sent of its next request stays for
    // the next round.
    in.erase(0, bodyLen);

    HttpExchange ex(*this, *conn, std::move(req));
    if (iequals(ex.request_.header("Connection"), "close") || ex.request_.version == "HTTP/1.0") ex.keepAlive_ = false;
    dispatch(ex);
    // A handler that returns without writing would otherwise leave the client waiting.
    if (!ex.answered_) ex.respond(500, "no answer", "text/plain");
    if (ex.failed_ || conn->closed || !ex.keepAlive_ || stopping_) break;
  }
  if (!conn->closed) {
    if (conn->ssl) SSL_shutdown(conn->ssl);
    ::shutdown(conn->fd, SHUT_WR);
    // Let the client read the end before the descriptor goes.
    pollfd p{conn->fd, POLLIN, 0};
    // Closing while unread bytes are queued can reset the connection and cost the client the end
    // of the answer. Input is therefore drained for up to 50 rounds of 20 ms, about a second, or
    // until the client closes.
    for (int i = 0; i < 50 && !stopping_; ++i) {
      if (::poll(&p, 1, 20) > 0) {
        char drain[4096];
        if (::recv(conn->fd, drain, sizeof drain, 0) <= 0) break;
      }
    }
  }
}

void HttpPeer::dispatch(HttpExchange& ex) {
  {
    std::lock_guard lock(impl_->mu);
    // Logged before faults and login, so requests that are broken off or refused are counted too.
    impl_->log.push_back(ex.request_);
  }
  if (applyFault(ex)) return;
  if (!checkAuth(ex)) return;
  // The handler is copied under the mutex and called without it, because it may itself need the
  // mutex, for example in sleepFor or to register another path.
  HttpHandler handler;
  {
    std::lock_guard lock(impl_->mu);
    if (auto it = impl_->exact.find(ex.request_.path); it != impl_->exact.end()) {
      handler = it->second;
    } else {
      // Without an exact match the longest prefix wins: "/a/b/" beats "/a/" for "/a/b/c". Using >=
      // lets an empty prefix match as well.
      size_t best = 0;
      for (const auto& [prefix, h] : impl_->prefixes)
        if (ex.request_.path.starts_with(prefix) && prefix.size() >= best) {
          best = prefix.size();
          handler = h;
        }
    }
    if (!handler) handler = impl_->fallback;
  }
  if (handler) {
    handler(ex);
  } else {
    ex.respond(404, "not found");
  }
}

// Returns true when the request has been dealt with here, so neither login nor handler sees it.
bool HttpPeer::applyFault(HttpExchange& ex) {
  Fault fault;
  {
    std::lock_guard lock(impl_->mu);
    size_t best = 0;
    Impl::FaultRule* hit = nullptr;
    // The longest prefix wins, but a rule whose count has run down to 0 is passed over, so a
    // shorter one can take effect again. A live rule of kind None shields its paths from shorter
    // prefixes.
    for (auto& rule : impl_->faults)
      if (ex.request_.path.starts_with(rule.prefix) && rule.fault.times != 0 && rule.prefix.size() >= best) {
        best = rule.prefix.size();
        hit = &rule;
      }
    if (!hit || hit->fault.kind == Misbehaviour::None) return false;
    fault = hit->fault;
    // A count of 2 spoils two requests; a negative count is left alone and lasts until the rule is
    // replaced.
    if (hit->fault.times > 0) --hit->fault.times;
  }
  switch (fault.kind) {
    case Misbehaviour::None:
      return false;
    case Misbehaviour::Stall:
      ex.stall();
      break;
    case Misbehaviour::StallBody: {
      HttpFields f;
      f.add("Content-Type", "application/octet-stream");
      // Twice the bytes plus one is always more than is sent: 100 bytes are announced as 201, and
      // even 0 bytes as 1, so the client keeps waiting for the rest.
      f.add("Content-Length", std::to_string(fault.bytes * 2 + 1));
      ex.writeHead(200, f);
      ex.write(std::string(fault.bytes, 'S'));
      ex.stall();
      break;
    }
    case Misbehaviour::CloseMidBody: {
      HttpFields f;
      f.add("Content-Type", "application/octet-stream");
      f.add("Content-Length", std::to_string(fault.bytes * 2 + 1));
      ex.writeHead(200, f);
      ex.write(std::string(fault.bytes, 'C'));
      // A reset, not a plain close, so that the client sees a broken transfer.
      ex.abort();
      break;
    }
    case Misbehaviour::WrongStatus:
      ex.closeAfter();
      ex.respond(fault.status, "status " + std::to_string(fault.status));
      break;
    case Misbehaviour::OversizeBody: {
      HttpFields f;
      f.add("Content-Type", "application/octet-stream");
      f.add("Content-Length", std::to_string(fault.bytes));
      ex.writeHead(200, f);
      std::string block(64 * 1024, 'O');
      // Sends blocks of 64 KiB, so 100000 bytes go out as 65536 and 34464, and stops early once
      // the client has hung up.
      for (size_t sent = 0; sent < fault.bytes && !ex.failed_;) {
        const size_t n = std::min(block.size(), fault.bytes - sent);
        ex.write(std::string_view(block).substr(0, n));
        sent += n;
      }
      break;
    }
    case Misbehaviour::Garbage: {
      // The fixed seed gives the same junk on each run, so a failing test can be repeated.
      std::mt19937 rng(7);
      std::string junk(std::max<size_t>(fault.bytes, 16), '\0');
      for (auto& c : junk) c = static_cast<char>(rng());
      junk[0] = '\x17';  // never a valid status line
      ex.write(junk);
      ex.closeAfter();
      break;
    }
    case Misbehaviour::Reset:
      ex.abort();
      break;
  }
  return true;
}

// Returns true if the request may go on; otherwise the 401 has already been sent. The rule with
// the longest matching prefix decides, and one with Auth::None opens its paths even below a
// protected prefix.
bool HttpPeer::checkAuth(HttpExchange& ex) {
  Impl::AuthRule rule;
  {
    std::lock_guard lock(impl_->mu);
    size_t best = 0;
    const Impl::AuthRule* hit = nullptr;
    for (const auto& r : impl_->auth)
      if (ex.request_.path.starts_with(r.prefix) && r.prefix.size() >= best) {
        best = r.prefix.size();
        hit = &r;
      }
    if (!hit || hit->scheme == Auth::None) return true;
    // Copied so that the hashing and the answer need no lock and a later requireAuth cannot change
    // it midway.
    rule = *hit;
  }
  const std::string given = ex.request_.header("Authorization");
  if (rule.scheme == Auth::Basic && given.size() > 6 && iequals(given.substr(0, 6), "Basic ")) {
    if (base64Decode(trim(given.substr(6))) == rule.user + ":" + rule.password) return true;
  } else if (rule.scheme == Auth::Digest && given.size() > 7 && iequals(given.substr(0, 7), "Digest ")) {
    auto p = digestParams(std::string_view(given).substr(7));
    bool knownNonce;
    {
      std::lock_guard lock(impl_->mu);
      // A parameter the client left out reads as an empty string here and below, and an empty
      // nonce is not among those issued.
      knownNonce = impl_->nonces.count(p["nonce"]) > 0;
    }
    const std::string ha1 = md5Hex(rule.user + ":" + rule.realm + ":" + rule.password);
    const std::string ha2 = md5Hex(ex.request_.method + ":" + p["uri"]);
    // Without qop the older form is expected, which leaves out the counter and the client's own
    // nonce.
    const std::string expect =
        p["qop"].empty()
            ? md5Hex(ha1 + ":" + p["nonce"] + ":" + ha2)
            : md5Hex(ha1 + ":" + p["nonce"] + ":" + p["nc"] + ":" + p["cnonce"] + ":" + p["qop"] + ":" + ha2);
    // The uri must equal the target exactly as sent, query included, which ties the response to
    // this very request.
    if (knownNonce && p["username"] == rule.user && p["uri"] == ex.request_.target && p["response"] == expect)
      return true;
  }
  {
    // Marked before the answer goes out, so a client that has read the 401 sees the mark.
    std::lock_guard lock(impl_->mu);
    // Searched from the newest entry back, by connection and target, because other connections may
    // have logged requests in the meantime.
    for (auto it = impl_->log.rbegin(); it != impl_->log.rend(); ++it)
      if (it->connection == ex.request_.connection && it->target == ex.request_.target) {
        it->authorized = false;
        break;
      }
  }
  HttpFields f;
  if (rule.scheme == Auth::Basic) {
    f.add("WWW-Authenticate", "Basic realm=\"" + rule.realm + "\"");
  } else {
    std::random_device rd;
    char nonce[33];
    // Four numbers of eight hex digits make 32 characters, plus the closing zero.
    std::snprintf(nonce, sizeof nonce, "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    {
      std::lock_guard lock(impl_->mu);
      // Stored before the 401 goes out, so the client's next attempt finds it known.
      impl_->nonces.insert(nonce);
    }
    f.add("WWW-Authenticate", "Digest realm=\"" + rule.realm + "\", qop=\"auth\", algorithm=MD5, nonce=\"" +
                                  std::string(nonce) + "\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
  }
  // The connection is left open if the client allows it, so the login can follow on the same one.
  ex.respond(401, "unauthorized", "text/plain", f);
  return false;
}

// Replaces an earlier handler for the path. A request already being served keeps the copy it took.
void HttpPeer::handle(const std::string& path, HttpHandler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->exact[path] = std::move(handler);
}

void HttpPeer::handlePrefix(const std::string& prefix, HttpHandler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->prefixes[prefix] = std::move(handler);
}

void HttpPeer::setFallback(HttpHandler handler) {
  std::lock_guard lock(impl_->mu);
  impl_->fallback = std::move(handler);
}

void HttpPeer::serveText(const std::string& path, std::string body, int status, std::string contentType) {
  handle(path, [body = std::move(body), status, contentType = std::move(contentType)](HttpExchange& ex) {
    ex.respond(status, body, contentType);
  });
}

// Sends the parts in order, round after round; 0 rounds means until the client leaves or the peer
// stops. The pause follows every part, including the last one before the closing delimiter.
void HttpPeer::serveMultipart(const std::string& path, MultipartStream stream) {
  handle(path, [stream = std::move(stream)](HttpExchange& ex) {
    HttpFields f;
    f.add("Content-Type", "multipart/x-mixed-replace;boundary=" + stream.boundary);
    f.add("Cache-Control", "no-cache");
    if (!ex.writeHead(200, f)) return;
    for (int round = 0; stream.rounds == 0 || round < stream.rounds; ++round) {
      for (const auto& part : stream.parts) {
        if (!ex.writePart(stream.boundary, stream.partContentType, part, stream.withContentLength)) return;
        if (stream.interval.count() > 0 && !ex.sleepFor(stream.interval)) return;
        // Without an interval sleepFor is not called, so the stop flag has to be checked here.
        if (ex.stopping()) return;
      }
      // With no parts and endless rounds the loop would otherwise spin without ever noticing a
      // stop.
      if (stream.parts.empty()) break;
    }
    if (stream.closingDelimiter) ex.endParts(stream.boundary);
  });
}

void HttpPeer::serveEndlessChunked(const std::string& path, std::string chunk, std::chrono::milliseconds interval,
                                   std::string contentType) {
  handle(path, [chunk = std::move(chunk), interval, contentType = std::move(contentType)](HttpExchange& ex) {
    HttpFields f;
    f.add("Content-Type", contentType);
    f.add("Transfer-Encoding", "chunked");
    if (!ex.writeHead(200, f)) return;
    // The body gets no final chunk: it ends only when a write fails, the client goes or the peer
    // stops.
    while (ex.writeChunk(chunk) && ex.sleepFor(interval)) {
    }
  });
}

void HttpPeer::requireAuth(Auth scheme, std::string user, std::string password, std::string realm,
                           std::string pathPrefix) {
  std::lock_guard lock(impl_->mu);
  // One rule per prefix: a new call replaces the old rule, while rules for other prefixes stay.
  std::erase_if(impl_->auth, [&](const Impl::AuthRule& r) { return r.prefix == pathPrefix; });
  impl_->auth.push_back({scheme, std::move(user), std::move(password), std::move(realm), std::move(pathPrefix)});
}

void HttpPeer::misbehave(const std::string& pathPrefix, Fault fault) {
  std::lock_guard lock(impl_->mu);
  // The old rule goes together with what was left of its count.
  std::erase_if(impl_->faults, [&](const Impl::FaultRule& r) { return r.prefix == pathPrefix; });
  impl_->faults.push_back({pathPrefix, fault});
}

void HttpPeer::behave(const std::string& pathPrefix) {
  // Puts a default fault in place of the prefix's rule; rules under other prefixes are untouched.
  misbehave(pathPrefix, Fault{});
}

std::vector<HttpPeerRequest> HttpPeer::requests() const {
  std::lock_guard lock(impl_->mu);
  // Returns a copy, so the caller can look through it while further requests are logged.
  return impl_->log;
}

size_t HttpPeer::requestCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log.size();
}

size_t HttpPeer::requestCount(std::string_view path) const {
  std::lock_guard lock(impl_->mu);
  return static_cast<size_t>(
      std::count_if(impl_->log.begin(), impl_->log.end(), [&](const HttpPeerRequest& r) { return r.path == path; }));
}

// An empty path matches any request, which gives the newest one of all.
std::optional<HttpPeerRequest> HttpPeer::lastRequest(std::string_view path) const {
  std::lock_guard lock(impl_->mu);
  for (auto it = impl_->log.rbegin(); it != impl_->log.rend(); ++it)
    if (path.empty() || it->path == path) return *it;
  return std::nullopt;
}

void HttpPeer::clearLog() {
  std::lock_guard lock(impl_->mu);
  impl_->log.clear();
}

}  // namespace tessara::peers
