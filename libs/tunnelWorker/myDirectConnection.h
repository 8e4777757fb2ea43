#pragma once
// Does this device answer, as itself, on this address and port for this service? One HTTP GET per
// test (the device information page, or the share service's login page); the answer must carry
// the device's own MAC address, or for a recorder or share port without one, that service's
// signature. Many tests run at once; results come on the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "direConnMappingData.h"
#include "platform/net/UrlConnection.h"

class myDirectConnection;

class myDirectConnectionDelegate {
 public:
  virtual ~myDirectConnectionDelegate() = default;
  // Exactly once per test that finishes or fails while still listed.
  virtual void onDirectConnResult(myDirectConnection&, const std::string& /*tessaraNo*/, int64_t /*connType*/,
                                  bool /*available*/, int64_t /*servcType*/) {}
};

class myDirectConnection : public platform::net::UrlConnectionDelegate,
                           public std::enable_shared_from_this<myDirectConnection> {
 public:
  // Service bits a test may be run for.
  enum : int64_t {
    kHttp = 1,
    kHttps = 2,
    kLiveView = 4,
    kPlayBack = 8,
    kShareHttp = 16,
    kShareHttps = 32,
    kSLiveViewHttp = 64,
    kSLiveViewHttps = 128,
    kShareCheck = 256
  };

  static std::shared_ptr<myDirectConnection> initWithDelegate(std::weak_ptr<myDirectConnectionDelegate> delegate);
  ~myDirectConnection() override;

  // Starts the test; 0, or -1 for a service bit that has no test page.
  int testDirectConn(const std::string& tessaraNo, const std::string& MAC, int64_t connType, const std::string& IP,
                     uint64_t Port, int64_t servcType);
  // Drops every running test of the device; they report nothing.
  void disDirectConn(const std::string& tessaraNo);
  size_t runningTests() const { return records_.size(); }

  // The page a service is tested on ("" for a bit without one).
  static std::string testURL(int64_t servcType, const std::string& ip, uint64_t port);
  // Whether a 200 answer's body shows the expected device for the service.
  static bool evaluate(const std::string& body, const std::string& expectedMac, int64_t servcType);

  struct Token {};
  myDirectConnection(Token, std::weak_ptr<myDirectConnectionDelegate> delegate) : delegate_(std::move(delegate)) {}

 private:
  std::vector<std::unique_ptr<direConnMappingData>>::iterator find(const platform::net::UrlConnection& conn);
  void report(platform::net::UrlConnection& conn, bool available);

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;

  std::weak_ptr<myDirectConnectionDelegate> delegate_;
  std::vector<std::unique_ptr<direConnMappingData>> records_;
};
