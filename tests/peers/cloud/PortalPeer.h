#pragma once
// The cloud portal: a plain-HTTP lookup "/openapi/?url" that names the API host (its answer sent
// in small chunks, so a client must read it whole), and the HTTPS web sign-in "/m/index.php" with
// the form ("?signin", one-line text answers) and the configuration document ("?config", XML).
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "peers/HttpPeer.h"

namespace tessara::peers {

class PortalPeer {
 public:
  struct Options {
    std::shared_ptr<const TlsCert> certificate;  // of the HTTPS portal
    std::string lookupAnswer;                    // body of "/openapi/?url"
    size_t lookupChunk = 4;                      // bytes per chunk of that body
  };
  explicit PortalPeer(Options options);
  ~PortalPeer();

  uint16_t lookupPort() const { return lookup_.port(); }
  uint16_t portalPort() const { return portal_.port(); }
  HttpPeer& lookup() { return lookup_; }
  HttpPeer& portal() { return portal_; }

  // Answers of the sign-in form in order; the last one repeats. A status other than 200 is sent
  // with the text as body.
  void setSignInAnswers(std::vector<std::string> answers, int status = 200);
  void setConfig(std::string xml);
  // Sign-in requests are held without an answer.
  void stallSignIn(bool on);
  // Sign-in requests are answered with an HTTP redirect to the same address, for ever.
  void loopSignIn(bool on);
  size_t signInCount() const { return portal_.requestCount("/m/index.php") - configCount(); }
  size_t configCount() const;

 private:
  void serveLookup(HttpExchange& ex);
  void servePortal(HttpExchange& ex);

  Options options_;
  mutable std::mutex mu_;
  std::deque<std::string> answers_;
  int status_ = 200;
  std::string config_;
  bool stall_ = false;
  bool loop_ = false;
  size_t configs_ = 0;
  HttpPeer lookup_;
  HttpPeer portal_;
};

}  // namespace tessara::peers
