/*
 * Runs a plain and a TLS HttpPeer and attaches one recording service to both, so what a test sets
 * up there is shared by the two ports. The certificate is generated and written to caFile_ before
 * the servers are made; the access token is compared afresh at each check.
 */
#include "peers/cloud/CloudPeer.h"

#include <atomic>
#include <random>

#include <unistd.h>

namespace tessara::peers {

CloudPeer::CloudPeer() : CloudPeer(Options{}) {}

CloudPeer::CloudPeer(Options options) : options_(std::move(options)) {
  cert_ = TlsCert::generate("tessara-test-cloud");
  caFile_ = options_.caFile;
  if (caFile_.empty()) {
    static std::atomic<int> counter{0};
    caFile_ = std::filesystem::temp_directory_path() /
              ("tessara-cloud-ca-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".pem");
    ownCaFile_ = true;
  }
  cert_->writeCertificate(caFile_);
  http_ = std::make_unique<HttpPeer>();
  HttpPeer::Options secure;
  secure.tls = true;
  secure.certificate = cert_;
  https_ = std::make_unique<HttpPeer>(secure);
  recording_ = std::make_unique<CloudRecordingService>([this](const std::string& token) {
    // setToken() may change the token from another thread while a request is being checked.
    std::lock_guard lk(mu_);
    return token == options_.token;
  });
  recording_->attach(*http_);
  recording_->attach(*https_);
}

// recording_ is declared last and so destroyed first; the servers are stopped while it still
// exists.
CloudPeer::~CloudPeer() {
  http_->stop();
  https_->stop();
  if (ownCaFile_) {
    std::error_code ec;
    std::filesystem::remove(caFile_, ec);
  }
}

std::string CloudPeer::site(bool tls) const {
  return "127.0.0.1:" + std::to_string(tls ? https_->port() : http_->port());
}

void CloudPeer::setToken(std::string token) {
  std::lock_guard lk(mu_);
  options_.token = std::move(token);
}

}  // namespace tessara::peers
