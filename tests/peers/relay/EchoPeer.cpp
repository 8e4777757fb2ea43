/*
 * One thread accepts connections and starts another for each, which writes every chunk back before
 * it reads the next.
 */
#include "peers/relay/EchoPeer.h"

#include <unistd.h>

namespace relaypeer {

EchoPeer::EchoPeer() {
  lfd_ = listenLoopback(0, &port_);
  threads_.spawn([this] {
    for (;;) {
      int fd = acceptUntil(lfd_, stop_);
      if (fd < 0) return;
      connections_++;
      open_++;
      fds_.add(fd);
      threads_.spawn([this, fd] {
        uint8_t buf[16384];
        for (;;) {
          long n = readSome(fd, buf, sizeof buf, stop_);
          if (n <= 0 || !writeAll(fd, buf, static_cast<size_t>(n))) break;
        }
        open_--;
        fds_.remove(fd);
      });
    }
  });
}

EchoPeer::~EchoPeer() {
  stop();
}

void EchoPeer::stop() {
  stop_ = true;
  fds_.shutdownAll();
  threads_.joinAll();
  // The accept thread uses lfd_ until it is joined, so the close comes after; -1 keeps the
  // destructor's repeat call from closing it twice.
  if (lfd_ >= 0) ::close(lfd_);
  lfd_ = -1;
}

}  // namespace relaypeer
