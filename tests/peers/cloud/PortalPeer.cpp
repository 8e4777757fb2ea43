/*
 * Runs two servers side by side: lookup_ sends a configured text in chunks, and portal_ serves
 * both a configuration document and sign-in answers from a single path, told apart by the query.
 * Setters change the portal's behaviour under mu_ while it runs, and servePortal() copies what it
 * needs under that lock before it responds.
 */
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
  // Replaces whatever answers were left; the one status applies to all of the new ones.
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

void PortalPeer::loopSignIn(bool on) {
  std::lock_guard lk(mu_);
  loop_ = on;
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
  static const HttpFields f{{{"Content-Type", "text/plain"}, {"Transfer-Encoding", "chunked"}}};
  ex.writeHead(200, f);
  const std::string& body = options_.lookupAnswer;
  // A chunk size of 0 is raised to 1, since the loop below would otherwise never advance. With a
  // size of 4, a 10-byte text goes out as 4, 4 and 2 bytes.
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
  bool loop = false;
  {
    std::lock_guard lk(mu_);
    stall = stall_;
    loop = loop_;
    status = status_;
    if (!answers_.empty()) {
      text = answers_.front();
      // The last answer is kept and repeats: "a" then "b" gives a, b, b and so on. An empty list
      // gives an empty text. An answer is used up even when the request then stalls or is
      // redirected.
      if (answers_.size() > 1) answers_.pop_front();
    }
  }
  if (stall) {
    ex.stall(std::chrono::seconds(30));
    return;
  }
  if (loop) {
    HttpFields f;
    // The redirect points back at the request's own host and target, so a client that follows it
    // arrives here again until loopSignIn(false).
    f.add("Location", "https://" + req.header("Host") + req.target);
    ex.respond(307, "", "text/plain", f);
    return;
  }
  ex.respond(status, text, "text/plain");
}

}  // namespace tessara::peers
