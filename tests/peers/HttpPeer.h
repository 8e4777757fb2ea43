#pragma once
// The base of the simulated HTTP devices and servers: a scriptable HTTP/HTTPS server on 127.0.0.1
// with a kernel-chosen port. Handlers run on the peer's own threads (one per connection) and write
// the exact bytes they want, so a peer can speak well (whole answers, chunked and multipart
// streams, Basic and Digest challenges) or misbehave on demand (stall, close mid-body, a wrong
// status, an oversize body, garbage). Every request received is logged.
//
// Tests run the client on the main run loop of the test thread, so they wait for the peer with
// RunLoop::main().runUntil([&] { return peer.requestCount("/x") >= 1; }); every query here is
// thread-safe.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "peers/TlsCert.h"

namespace tessara::peers {

// Header fields in the order received or to be sent; look-ups ignore case.
struct HttpFields {
  std::vector<std::pair<std::string, std::string>> list;

  void add(std::string name, std::string value) { list.emplace_back(std::move(name), std::move(value)); }
  // The first value of a field, or "" when absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
};

// One request as the peer received it.
struct HttpPeerRequest {
  std::string method;
  std::string target;   // as on the request line: path and query
  std::string path;     // target up to "?"
  std::string query;    // after "?", not decoded
  std::string version;  // "HTTP/1.1"
  HttpFields headers;
  std::string body;
  bool tls = false;
  uint64_t connection = 0;  // 1, 2, ... per accepted connection
  bool authorized = true;   // false when the peer answered with a challenge or 401

  std::string header(std::string_view name) const { return headers.get(name); }
  // A query parameter, percent-decoded; none when absent.
  std::optional<std::string> param(std::string_view name) const;
};

class HttpPeer;

// One request being answered, on the peer thread of its connection. The handler chooses the bytes:
// either respond() once, or writeHead() followed by body writes in whatever framing it wants.
class HttpExchange {
 public:
  const HttpPeerRequest& request() const { return request_; }

  // A whole answer with "Content-Length"; the connection stays open for the next request.
  bool respond(int status, std::string_view body = {}, std::string_view contentType = "text/plain",
               const HttpFields& extra = {});
  // Status line and header fields, as given (add "Content-Length" or "Transfer-Encoding" yourself,
  // or nothing for a body that ends when the connection closes). Ends with the empty line.
  bool writeHead(int status, const HttpFields& fields, std::string_view reason = {});
  // Raw bytes on the connection, flushed at once (TCP_NODELAY is on), nothing added.
  bool write(std::string_view bytes);
  // One chunk of a "Transfer-Encoding: chunked" body, and the closing zero chunk.
  bool writeChunk(std::string_view bytes);
  bool endChunks();
  // One part of a multipart body: "--boundary\r\n", its fields, an empty line, the body, "\r\n".
  bool writePart(std::string_view boundary, std::string_view contentType, std::string_view body,
                 bool withContentLength = true);
  // The closing delimiter "--boundary--\r\n".
  bool endParts(std::string_view boundary);

  // Waits up to d; false when the peer is stopping or the client has gone (so loops end).
  bool sleepFor(std::chrono::milliseconds d);
  // Holds the request without answering until the client goes, the peer stops, or the cap passes.
  void stall(std::chrono::milliseconds cap = std::chrono::seconds(60));
  // Resets the connection now (the client sees a connection loss), instead of a clean end.
  void abort();
  // Ends the connection after this answer (no keep-alive).
  void closeAfter() { keepAlive_ = false; }
  bool clientGone() const;
  bool stopping() const;

  struct Connection;  // the peer's socket state (internal)

 private:
  friend class HttpPeer;
  HttpExchange(HttpPeer& peer, Connection& conn, HttpPeerRequest req)
      : peer_(peer), conn_(conn), request_(std::move(req)) {}
  HttpPeer& peer_;
  Connection& conn_;
  HttpPeerRequest request_;
  bool keepAlive_ = true;
  bool answered_ = false;
  bool failed_ = false;
};

using HttpHandler = std::function<void(HttpExchange&)>;

// A multipart/x-mixed-replace stream as an MJPEG camera sends it: each part with "Content-Type"
// and (optionally) "Content-Length"; the body ends when the connection closes unless endWithClose
// is false, where the closing delimiter is sent.
struct MultipartStream {
  std::string boundary = "myboundary";
  std::string partContentType = "image/jpeg";
  std::vector<std::string> parts;  // sent in order, then again while repeat allows
  int rounds = 1;                  // how many times the list is sent; 0 = until the client goes
  bool withContentLength = true;
  bool closingDelimiter = true;           // send "--boundary--" at the end
  std::chrono::milliseconds interval{0};  // pause between parts
};

class HttpPeer {
 public:
  struct Options {
    bool tls = false;
    std::string bindAddress = "127.0.0.1";
    uint16_t port = 0;                           // 0: chosen by the kernel
    std::shared_ptr<const TlsCert> certificate;  // made at start when tls and none given
  };

  enum class Auth { None, Basic, Digest };

  enum class Misbehaviour {
    None,
    Stall,         // read the request, never answer (until the client goes)
    StallBody,     // send the head and `bytes` of the body, then hold
    CloseMidBody,  // announce `bytes` * 2 as Content-Length, send `bytes`, close
    WrongStatus,   // answer `status` with a short body
    OversizeBody,  // answer 200 with `bytes` bytes of body
    Garbage,       // send `bytes` of non-HTTP bytes, then close
    Reset,         // reset the connection as soon as the request is read
  };
  struct Fault {
    Misbehaviour kind = Misbehaviour::None;
    int status = 500;
    size_t bytes = 0;
    int times = -1;  // how many requests it hits; -1 every one
  };

  HttpPeer();
  explicit HttpPeer(Options options);
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  // Binds and starts accepting (start is called by the constructor; stop by the destructor).
  void stop();

  uint16_t port() const { return port_; }
  bool tls() const { return options_.tls; }
  std::string scheme() const { return options_.tls ? "https" : "http"; }
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;
  // baseUrl() + pathAndQuery (which starts with "/").
  std::string url(std::string_view pathAndQuery) const;
  std::shared_ptr<const TlsCert> certificate() const { return options_.certificate; }

  // Handlers: an exact path first, then the longest matching prefix, then the fallback (404).
  void handle(const std::string& path, HttpHandler handler);
  void handlePrefix(const std::string& prefix, HttpHandler handler);
  void setFallback(HttpHandler handler);
  // Canned answers.
  void serveText(const std::string& path, std::string body, int status = 200, std::string contentType = "text/plain");
  void serveMultipart(const std::string& path, MultipartStream stream);
  // A chunked body that never ends: `chunk` every `interval` until the client goes.
  void serveEndlessChunked(const std::string& path, std::string chunk, std::chrono::milliseconds interval,
                           std::string contentType = "application/octet-stream");

  // Challenges for every path under pathPrefix: without (or with wrong) credentials the answer is
  // 401 with "WWW-Authenticate" (Basic realm, or Digest with qop="auth" and MD5).
  void requireAuth(Auth scheme, std::string user, std::string password, std::string realm = "tessara",
                   std::string pathPrefix = "/");

  // Misbehaviour for paths under pathPrefix, checked before authentication and handlers.
  void misbehave(const std::string& pathPrefix, Fault fault);
  void behave(const std::string& pathPrefix);

  // Log of requests received (including those answered with a challenge).
  std::vector<HttpPeerRequest> requests() const;
  size_t requestCount() const;
  size_t requestCount(std::string_view path) const;
  std::optional<HttpPeerRequest> lastRequest(std::string_view path = {}) const;
  void clearLog();
  size_t connectionsAccepted() const { return accepted_.load(); }
  size_t openConnections() const { return open_.load(); }

 private:
  friend class HttpExchange;
  struct Impl;
  void start();
  void acceptLoop();
  void serveConnection(std::shared_ptr<HttpExchange::Connection> conn);
  void dispatch(HttpExchange& ex);
  bool checkAuth(HttpExchange& ex);
  bool applyFault(HttpExchange& ex);

  Options options_;
  uint16_t port_ = 0;
  std::unique_ptr<Impl> impl_;
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> accepted_{0};
  std::atomic<size_t> open_{0};
};

}  // namespace tessara::peers
