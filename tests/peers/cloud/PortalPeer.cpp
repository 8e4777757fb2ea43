#include "peers/cloud/PortalPeer.h"

namespace tessara::peers {

namespace {

HttpPeer::Options tlsOptions(std::shared_ptr<const TlsCert> cert) {
  HttpPeer::Options o;
  o.tls = true;
  o.certificate = std::move(cert);
  return o;
}

}  // namespace

PortalPeer::PortalPeer(Options options) : options_(std::move(options)), portal_(tlsOptions(options_.certificate)) {
  lookup_.setFallback([this](HttpExchange& ex) { serveLookup(ex); });
  portal_.setFallback([this](HttpExchange& ex) { servePortal(ex); });
}

PortalPeer::~PortalPeer() {
  portal_.stop();
  lookup_.stop();
}

void PortalPeer::setSignInAnswers(std::vector<std::string> answers, int status) {
  std::lock_guard lk(mu_);
  answers_.assign(answers.begin(), answers.end());
  status_ = status;
}

void PortalPeer::setConfig(std::string xml) {
  std::lock_guard lk(mu_);
  config_ = std::move(xml);
}

void PortalPeer::stallSignIn(bool on) {
  std::lock_guard lk(mu_);
  stall_ = on;
}

size_t PortalPeer::configCount() const {
  std::lock_guard lk(mu_);
  return configs_;
}

void PortalPeer::serveLookup(HttpExchange& ex) {
  if (ex.request().path != "/openapi/") {
    ex.respond(404);
    return;
  }
  HttpFields f;
  f.add("Content-Type", "text/plain");
  f.add("Transfer-Encoding", "chunked");
  ex.writeHead(200, f);
  const std::string& body = options_.lookupAnswer;
  const size_t step = std::max<size_t>(1, options_.lookupChunk);
  for (size_t at = 0; at < body.size(); at += step) {
    if (!ex.writeChunk(std::string_view(body).substr(at, step))) return;
  }
  ex.endChunks();
}

void PortalPeer::servePortal(HttpExchange& ex) {
  const HttpPeerRequest& req = ex.request();
  if (req.path != "/m/index.php") {
    ex.respond(404);
    return;
  }
  if (req.query == "config") {
    std::string xml;
    {
      std::lock_guard lk(mu_);
      ++configs_;
      xml = config_;
    }
    ex.respond(200, xml, "text/xml");
    return;
  }
  std::string text;
  int status = 200;
  bool stall = false;
  {
    std::lock_guard lk(mu_);
    stall = stall_;
    status = status_;
    if (!answers_.empty()) {
      text = answers_.front();
      if (answers_.size() > 1) answers_.pop_front();
    }
  }
  if (stall) {
    ex.stall(std::chrono::seconds(30));
    return;
  }
  ex.respond(status, text, "text/plain");
}

}  // namespace tessara::peers
