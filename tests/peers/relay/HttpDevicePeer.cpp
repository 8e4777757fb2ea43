/*
 * Answers HTTP requests from a map of paths to bodies, with one accepting thread and one per
 * connection that loops until the header comes back empty or a write fails.
 */
#include "peers/relay/HttpDevicePeer.h"

#include <unistd.h>

namespace relaypeer {

HttpDevicePeer::HttpDevicePeer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
  lfd_ = listenLoopback(0, &port_);
  threads_.spawn([this] {
    for (;;) {
      int fd = acceptUntil(lfd_, stop_);
      if (fd < 0) return;
      fds_.add(fd);
      threads_.spawn([this, fd] {
        for (;;) {
          std::string h = readHttpHeader(fd, stop_);
          if (h.empty()) break;
          requests_++;
          size_t sp1 = h.find(' ');
          size_t sp2 = h.find(' ', sp1 + 1);
          std::string method = h.substr(0, sp1);
          // For "GET /a HTTP/1.1" sp1 is 3 and sp2 is 6, so the path is the 2 characters from
          // index 4.
          std::string path = sp1 == std::string::npos ? "" : h.substr(sp1 + 1, sp2 - sp1 - 1);
          auto it = pages_.find(path);
          std::string status = method == "GET" && it != pages_.end() ? "200 OK" : "404 Not Found";
          std::string body = it != pages_.end() ? it->second : "";
          // The connection stays open for another request, so Content-Length is what tells the
          // client where the body ends.
          std::string r = "HTTP/1.1 " + status +
                          "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
          if (!writeAll(fd, r.data(), r.size())) break;
        }
        fds_.remove(fd);
      });
    }
  });
}

HttpDevicePeer::~HttpDevicePeer() {
  stop();
}

void HttpDevicePeer::stop() {
  stop_ = true;
  fds_.shutdownAll();
  threads_.joinAll();
  // Closed only after the join, since the accept loop uses lfd_ until then.
  if (lfd_ >= 0) ::close(lfd_);
  lfd_ = -1;
}

}  // namespace relaypeer
