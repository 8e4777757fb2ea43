#pragma once
// What the simulated local recording devices (a router or storage device, a camera) share: the
// "/localrecording/" endpoints on one HTTP and one HTTPS port (self-signed certificate made at
// start, or the one given) on a chosen loopback address, scripted answers that replace an
// endpoint's own (any status, body and type, for the misbehaviours a test needs), challenges and
// faults on both ports, and the merged request log.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "peers/HttpPeer.h"
#include "platform/foundation/Value.h"

namespace tessara::peers {

class LRDevicePeer {
 public:
  struct Options {
    std::string bindAddress = "127.0.0.1";  // 127.0.0.2: a device reached directly
    std::shared_ptr<const TlsCert> certificate;
    // Servers of another simulated device that answer the "/localrecording/" endpoints too (a
    // router of the home network that also stores recordings); they must outlive this peer's use
    // and be stopped before it goes.
    std::vector<HttpPeer*> alsoServeOn;
  };

  explicit LRDevicePeer(Options options);
  virtual ~LRDevicePeer();
  LRDevicePeer(const LRDevicePeer&) = delete;
  LRDevicePeer& operator=(const LRDevicePeer&) = delete;

  HttpPeer& http() { return *http_; }
  HttpPeer& https() { return *https_; }
  const std::string& host() const { return options_.bindAddress; }
  std::string httpPort() const { return std::to_string(http_->port()); }
  std::string httpsPort() const { return std::to_string(https_->port()); }
  std::string port(bool tls) const { return tls ? httpsPort() : httpPort(); }

  // Replaces the answer of an endpoint (e.g. "form_login", "queryconf.cgi") on both ports, after
  // the device's own checks of authorisation. times: how many requests it hits (-1 all).
  void script(const std::string& endpoint, int status, std::string body, std::string contentType = "application/json",
              int times = -1);
  void unscript(const std::string& endpoint);
  // Faults and challenges on both ports, for one endpoint ("" = all of them).
  void misbehave(const std::string& endpoint, HttpPeer::Fault fault);
  void requireAuth(HttpPeer::Auth scheme, const std::string& user, const std::string& password);

  // Requests of both ports in arrival order per port (HTTP first).
  std::vector<HttpPeerRequest> requests() const;
  std::optional<HttpPeerRequest> lastRequest(const std::string& endpoint) const;
  size_t requestCount(const std::string& endpoint) const;
  void clearLog();

  // Pairs of a form-encoded text, decoded ("+" is a space).
  static std::vector<std::pair<std::string, std::string>> formPairs(std::string_view encoded);
  static std::string formField(std::string_view encoded, std::string_view key);

 protected:
  // Registers an endpoint's handler on both ports; a scripted answer is sent instead when the
  // handler's check passes. check answers the request itself (401, ...) and returns false.
  void route(const std::string& endpoint, std::function<bool(HttpExchange&)> check,
             std::function<void(HttpExchange&)> answer);
  static void json(HttpExchange& ex, const platform::Value& v);

 private:
  struct Scripted {
    int status;
    std::string body;
    std::string contentType;
    int times;
  };
  bool takeScript(const std::string& endpoint, Scripted& out);

  Options options_;
  std::unique_ptr<HttpPeer> http_;
  std::unique_ptr<HttpPeer> https_;
  mutable std::mutex mu_;
  std::map<std::string, Scripted> scripts_;
};

}  // namespace tessara::peers
