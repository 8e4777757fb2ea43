#pragma once
// One streaming GET to a camera for the status and sound-level streams, on the main run loop: the
// response status, every received chunk and the completion (0 or the platform's error code) come
// back as callbacks. Basic and Digest challenges are answered with the given account once; a
// camera's own self-signed certificate is accepted the first time it is seen for that camera (its
// device number when given, else its host and port) and required from then on, instead of
// accepting any certificate.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

class CameraURLSession {
 public:
  static constexpr int64_t kErrorTimedOut = -1001;
  static constexpr int64_t kErrorSecureConnectionFailed = -1200;

  struct Handlers {
    std::function<void(int64_t status)> response;
    std::function<void(std::span<const uint8_t> bytes)> data;
    std::function<void(int64_t error)> complete;  // 0 for a normal end
  };

  virtual ~CameraURLSession() = default;
  // Starts the request; the handlers run on the main run loop, never after cancel().
  static std::shared_ptr<CameraURLSession> start(const std::string& url, double timeoutSeconds, const std::string& user,
                                                 const std::string& password, bool background, Handlers handlers,
                                                 const std::string& deviceKey = {});
  virtual void cancel() = 0;
  virtual bool running() const = 0;
};
