#pragma once
// A device as the tunnel worker's direct tests meet it: one HTTP (or HTTPS) port on its own
// 127.0.0.x address answering "/common/info.cgi" with the device's information lines (the MAC
// line among them) and "/kws/api/Login" with the share service's answer. A test can change the
// MAC address, the bodies and the status at any time, or make the port misbehave through the
// underlying HttpPeer.
#include <memory>
#include <mutex>
#include <string>

#include "peers/HttpPeer.h"

namespace tessara::peers {

class DirectDevicePeer {
 public:
  struct Options {
    std::string bindAddress = "127.0.0.1";
    std::string mac = "00:11:22:AA:BB:CC";  // as the device shows it, with colons
    bool tls = false;
  };
  explicit DirectDevicePeer(Options options);
  ~DirectDevicePeer();

  HttpPeer& http() { return *http_; }
  uint16_t port() const { return http_->port(); }
  const std::string& address() const { return options_.bindAddress; }

  void setMac(const std::string& mac);
  // Replaces the information page's body (status 200), e.g. a recorder's answer.
  void setInfoBody(std::string body);
  void setInfoStatus(int status);
  void setLoginBody(std::string body);
  size_t infoRequests() const { return http_->requestCount("/common/info.cgi"); }
  size_t loginRequests() const { return http_->requestCount("/kws/api/Login"); }

  // The information page of a device with this MAC address (lines ended by CR LF).
  static std::string infoPage(const std::string& mac);

 private:
  Options options_;
  std::unique_ptr<HttpPeer> http_;
  mutable std::mutex mu_;
  std::string infoBody_;
  int infoStatus_ = 200;
  std::string loginBody_ = "{\"status\":\"need_login\"}";
};

}  // namespace tessara::peers
