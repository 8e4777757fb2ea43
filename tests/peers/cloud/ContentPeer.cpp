/*
 * Answers each request from one of two stores: a queue of one-shot replies per path, consulted
 * first, and the standing files behind it. Tests fill both while the server is running, so mu_
 * guards them. serve() picks its reply under the lock and sends it after releasing it, which keeps
 * a stalled request from blocking the others.
 */
#include "peers/cloud/ContentPeer.h"

#include <optional>

namespace tessara::peers {

namespace {
HttpPeer::Options tlsOptionsContentPeer(std::shared_ptr<const TlsCert> cert) {
  HttpPeer::Options o;
  o.tls = true;
  o.certificate = std::move(cert);
  return o;
}
}  // namespace

ContentPeer::ContentPeer(std::shared_ptr<const TlsCert> certificate) : http_(tlsOptionsContentPeer(std::move(certificate))) {
  http_.setFallback([this](HttpExchange& ex) { serve(ex); });
}

ContentPeer::~ContentPeer() {
  // http_ is declared before the maps and the mutex, so it would be destroyed after them; stopping
  // it here ends serving while they still exist.
  http_.stop();
}

void ContentPeer::setFile(const std::string& path, std::string body) {
  std::lock_guard<std::mutex> g(mu_);
  files_[path] = std::move(body);
}

void ContentPeer::removeFile(const std::string& path) {
  std::lock_guard<std::mutex> g(mu_);
  files_.erase(path);
}

void ContentPeer::script(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> g(mu_);
  scripted_[path].push_back(std::move(reply));
}

void ContentPeer::serve(HttpExchange& ex) {
  const std::string path = ex.request().path;
  std::optional<Reply> reply;
  {
    std::lock_guard<std::mutex> g(mu_);
    auto s = scripted_.find(path);
    // A used-up queue stays in the map, hence the check for empty before the files get their turn.
    if (s != scripted_.end() && !s->second.empty()) {
      reply = std::move(s->second.front());
      s->second.pop_front();
    } else if (auto f = files_.find(path); f != files_.end()) {
      reply = Reply{Kind::Body, 200, f->second};
    }
  }
  if (!reply) {
    ex.respond(404, "not found");
    return;
  }
  switch (reply->kind) {
    case Kind::Body:
      ex.respond(reply->status, reply->body, "application/octet-stream");
      return;
    case Kind::Stall:
      ex.stall(std::chrono::seconds(60));
      return;
    case Kind::CloseMidBody: {
      HttpFields f;
      f.add("Content-Type", "application/json");
      // The announced length always exceeds what is sent, even for an empty body: 10 bytes are
      // announced as 36, none as 16.
      f.add("Content-Length", std::to_string(reply->body.size() * 2 + 16));
      ex.writeHead(200, f);
      ex.write(reply->body);
      ex.abort();
      return;
    }
  }
}

}  // namespace tessara::peers
