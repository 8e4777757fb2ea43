#pragma once
// The HTTP transport of a device module (camera controller, router interface): up to 32 requests
// and streams at once, each on its own connection, with their events and data passed to the owner.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "myBuffer.h"
#include "myHTTPconnection.h"

class myConnectionModule;

// Events of a request (0, 1, -1, -2 as the connection reports them), with the request's URL ("" for
// none) and response code; also -1 with code 0 when a request could not be opened.
class myConnectionModuleDelegate {
 public:
  virtual ~myConnectionModuleDelegate() = default;
  virtual void onDeviceConnection(myConnectionModule&, const std::string& /*url*/, int64_t /*event*/,
                                  int64_t /*responseCode*/) {}
};

// An owner that takes the whole body of single requests (a view valid only during the call).
class myConnectionModuleDataDelegate {
 public:
  virtual ~myConnectionModuleDataDelegate() = default;
  virtual void onDeviceConnection(myConnectionModule&, std::span<const uint8_t> data) = 0;
};

// An owner that reads streams from the buffer: it consumes from the read index what it can; the
// rest stays for the next delivery.
class myConnectionModuleBufferDelegate {
 public:
  virtual ~myConnectionModuleBufferDelegate() = default;
  virtual void onDeviceConnection(myConnectionModule&, myBuffer& buffer) = 0;
};

class myConnectionModule : public myHTTPconnectionDelegate, public std::enable_shared_from_this<myConnectionModule> {
 public:
  static constexpr int kMaxConnections = 32;

  static std::shared_ptr<myConnectionModule> initWithDelegate(std::weak_ptr<myConnectionModuleDelegate> delegate);
  ~myConnectionModule() override;
  void setDelegate(std::weak_ptr<myConnectionModuleDelegate> delegate) { delegate_ = std::move(delegate); }

  // Opens one request or stream; the method text "get" (any case) is GET, any other POST.
  void connectWithURL(const std::optional<std::string>& url, double timeout, const std::string& account,
                      const std::string& password, uint64_t bufferSize, int64_t streamType, std::string_view httpMethod,
                      const std::optional<std::vector<uint8_t>>& httpBody);
  // The same with a plain-http fallback URL for this request (an https request through a tunnel).
  void connectWithURL(const std::optional<std::string>& url, double timeout, const std::string& account,
                      const std::string& password, uint64_t bufferSize, int64_t streamType, std::string_view httpMethod,
                      const std::optional<std::vector<uint8_t>>& httpBody, const std::optional<std::string>& httpURL);
  void disconnect();
  void disconnectCurrentConnection(const myHTTPconnection* connection);

  bool isSetupLoggingActivate() const { return isSetupLoggingActivate_; }
  void setIsSetupLoggingActivate(bool on) { isSetupLoggingActivate_ = on; }
  // TLS trust for the requests opened from now on (the owner knows the device's identity).
  void setTlsPolicy(platform::net::TlsPolicy policy) { tls_ = std::move(policy); }
  size_t openConnections() const;
  // During an event-0 report: true when it announces a new HTTP response (the first answer, or the
  // answer to a request the transport re-sent after a reset) rather than the next part of a
  // multipart stream. A stream's reader must then start afresh.
  bool eventStartsResponse() const { return eventStartsResponse_; }
  std::shared_ptr<myHTTPconnection> connectionAt(int slot) const { return slots_.at(static_cast<size_t>(slot)); }

  struct Token {};
  myConnectionModule(Token, std::weak_ptr<myConnectionModuleDelegate> delegate);

 private:
  void open(const std::optional<std::string>& url, double timeout, const std::string& account,
            const std::string& password, uint64_t bufferSize, int64_t streamType, std::string_view httpMethod,
            const std::optional<std::vector<uint8_t>>& httpBody, const std::optional<std::string>& httpURL);
  void free(const myHTTPconnection* connection);
  void report(const std::string& url, int64_t event, int64_t responseCode);

  void onHTTPConnection(myHTTPconnection& conn, int64_t event) override;
  void onHTTPConnection(myHTTPconnection& conn, myBuffer& data) override;

  std::weak_ptr<myConnectionModuleDelegate> delegate_;
  std::array<std::shared_ptr<myHTTPconnection>, kMaxConnections> slots_;
  bool isSetupLoggingActivate_ = false;
  bool eventStartsResponse_ = false;
  platform::net::TlsPolicy tls_ = platform::net::TlsPolicy::device();
};
