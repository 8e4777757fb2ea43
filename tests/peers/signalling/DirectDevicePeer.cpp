/*
 * Answers a device's information page and login request over one HTTP port, from strings a test
 * may replace while the server runs. Setters and handlers share those strings under mu_; a handler
 * copies what it needs under the lock and responds after letting go of it.
 */
#include "peers/signalling/DirectDevicePeer.h"

namespace tessara::peers {

DirectDevicePeer::DirectDevicePeer(Options options) : options_(std::move(options)) {
  infoBody_ = infoPage(options_.mac);
  HttpPeer::Options o;
  o.bindAddress = options_.bindAddress;
  o.tls = options_.tls;
  http_ = std::make_unique<HttpPeer>(o);
  http_->handle("/common/info.cgi", [this](HttpExchange& ex) {
    std::string body;
    int status;
    {
      std::lock_guard lk(mu_);
      body = infoBody_;
      status = infoStatus_;
    }
    ex.respond(status, body);
  });
  http_->handle("/kws/api/Login", [this](HttpExchange& ex) {
    std::string body;
    {
      std::lock_guard lk(mu_);
      body = loginBody_;
    }
    ex.respond(200, body, "application/json");
  });
}

DirectDevicePeer::~DirectDevicePeer() {
  // Stopped in the destructor body because the handlers use mu_ and the bodies, which are declared
  // after http_ and so destroyed before it.
  http_->stop();
}

std::string DirectDevicePeer::infoPage(const std::string& mac) {
  return "model=TC-3120\r\nversion=2.1.4\r\nmacaddr=" + mac + "\r\nname=Living room\r\n";
}

void DirectDevicePeer::setMac(const std::string& mac) {
  std::lock_guard lk(mu_);
  infoBody_ = infoPage(mac);
}

void DirectDevicePeer::setInfoBody(std::string body) {
  std::lock_guard lk(mu_);
  infoBody_ = std::move(body);
}

void DirectDevicePeer::setInfoStatus(int status) {
  std::lock_guard lk(mu_);
  infoStatus_ = status;
}

void DirectDevicePeer::setLoginBody(std::string body) {
  std::lock_guard lk(mu_);
  loginBody_ = std::move(body);
}

}  // namespace tessara::peers
