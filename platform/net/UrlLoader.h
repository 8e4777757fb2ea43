#pragma once
// The blocking form of a URL load, for worker threads (never the main thread: it waits for the
// whole answer). Challenges are answered as by UrlConnection; the idle time-out is real time.
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/net/UrlRequest.h"

namespace platform::net {

class UrlLoader {
 public:
  struct Result {
    UrlResponse response;
    std::vector<uint8_t> body;
    std::optional<UrlError> error;  // none when an answer (of any status) arrived whole
  };

  // Bodies longer than maxBodyBytes fail with DataLengthExceedsMaximum.
  static Result sendSynchronousRequest(const UrlRequest& request, uint64_t maxBodyBytes = 64ull << 20);
  // The same, abandoned with Cancelled soon after *cancelled turns true (checked while the load
  // waits, at least once a second), so a worker that is asked to stop does not wait out a silent
  // server.
  static Result sendSynchronousRequest(const UrlRequest& request, uint64_t maxBodyBytes,
                                       const std::atomic<bool>* cancelled);
};

}  // namespace platform::net
