#pragma once
// The content server of the device feature file, over HTTPS on 127.0.0.1 with a certificate from a
// test CA: standing files per path ("/384/cfg_devices.crc", "/nursery/cfg_devices_nursery.json",
// ...) and one-shot scripted replies in front of them (another status, a stall that holds the
// request until the client goes, a body cut off mid-way). Unknown paths answer 404.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "peers/HttpPeer.h"

namespace tessara::peers {

class ContentPeer {
 public:
  enum class Kind { Body, Stall, CloseMidBody };
  struct Reply {
    Reply(Kind k = Kind::Body, int s = 200, std::string b = {}) : kind(k), status(s), body(std::move(b)) {}
    Kind kind;
    int status;
    std::string body;
  };

  explicit ContentPeer(std::shared_ptr<const TlsCert> certificate);
  // Stops serving before the files and replies go: a connection still being served reads them.
  ~ContentPeer();
  ContentPeer(const ContentPeer&) = delete;
  ContentPeer& operator=(const ContentPeer&) = delete;

  uint16_t port() const { return http_.port(); }
  HttpPeer& http() { return http_; }
  // What the path answers from now on (200 with this body).
  void setFile(const std::string& path, std::string body);
  void removeFile(const std::string& path);
  // The next request to this path gets this reply instead (replies of one path go in order).
  void script(const std::string& path, Reply reply);
  size_t requestCount(const std::string& path) const { return http_.requestCount(path); }

 private:
  void serve(HttpExchange& ex);

  HttpPeer http_;
  mutable std::mutex mu_;
  std::map<std::string, std::string> files_;
  std::map<std::string, std::deque<Reply>> scripted_;
};

}  // namespace tessara::peers
