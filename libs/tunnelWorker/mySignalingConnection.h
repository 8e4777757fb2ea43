#pragma once
// Short requests for one device to that device's signalling server: the whole payload travels
// signed, encrypted with a key derived from the device's authentication key, and encoded with the
// message codec in the query of a plain GET. Replies are text; their meaning belongs to the caller.
//
// Request types (reqType):
//   1 "/tssmw.php" trigger a relay          ("no=%@&caps=%lu")
//   2 "/tssmg.php" keep-alive of a relay     ("key=%@")
//   3 "/tssmc.php" release a relay channel   ("did=%@&bid=%@")
//   4 "/tssml.php" connection log line
//   5 "/tssmi.php" device address information ("no=%@")
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/UrlConnection.h"

class mySignalingConnection;

// Answers arrive on the main thread, only for requests still pending.
class mySignalingConnectionDelegate {
 public:
  virtual ~mySignalingConnectionDelegate() = default;
  // A reply arrived (HTTP 200); none for an empty reply. A reply that cannot be decoded comes as
  // its raw text.
  virtual void onSignalSevConnection(mySignalingConnection&, const std::string& /*tessaraNo*/,
                                     const std::optional<std::string>& /*body*/) {}
  // The request failed: event -2 for a time-out, -1 for any other failure (including an HTTP
  // status other than 200). The receiver may try again.
  virtual void onSignalSevConnection(mySignalingConnection&, const std::string& /*tessaraNo*/, int64_t /*event*/,
                                     const platform::net::UrlError& /*errorInfo*/) {}
};

// One pending asynchronous request.
class signalConnMappingData {
 public:
  signalConnMappingData() = default;
  signalConnMappingData(const signalConnMappingData&) = delete;
  signalConnMappingData& operator=(const signalConnMappingData&) = delete;
  ~signalConnMappingData() {
    if (urlSession) urlSession->cancel();
  }

  std::weak_ptr<mySignalingConnectionDelegate> delegate;
  std::shared_ptr<platform::net::UrlConnection> urlSession;
  std::vector<uint8_t> receiveData;
  std::string tessaraNo;
  long httpStatus = 0;  // of the answer's head; only 200 carries a reply
};

class mySignalingConnection : public platform::net::UrlConnectionDelegate,
                              public std::enable_shared_from_this<mySignalingConnection> {
 public:
  enum : int64_t { kEventTimeout = -2, kEventFailure = -1 };

  static std::shared_ptr<mySignalingConnection> initData();
  ~mySignalingConnection() override;

  // 0 when the request is under way; -1 (nothing sent) when the parameter is missing or the type
  // is not one of 1 to 5. The answer comes through the delegate, which may be none.
  int32_t sendReqToSignalSev(std::weak_ptr<mySignalingConnectionDelegate> delegate, std::string_view parameter,
                             std::string_view tessaraNo, std::string_view authKey, int64_t reqType,
                             std::string_view sigServer);
  // The same; with optionSyn true this one request is sent synchronously: the calling thread waits
  // for its answer (at most the request time-out), and the delegate is called before the return.
  // Only for the application's end, when nothing else will run on the main thread any more.
  int32_t sendReqToSignalSev(std::weak_ptr<mySignalingConnectionDelegate> delegate, std::string_view parameter,
                             std::string_view tessaraNo, std::string_view authKey, int64_t reqType, bool optionSyn,
                             std::string_view sigServer);
  // Drops every pending request of the device; their delegates are never called.
  void disConnection(const std::string& tessaraNo);
  size_t pendingRequests() const { return urlConnArray_.size(); }

  // ---- message building, exposed for the relay connection and the tests ----
  static std::array<uint8_t, 16> md5Hash(std::string_view a, std::string_view b);
  static std::optional<std::vector<uint8_t>> myAES256Encrypt(std::span<const uint8_t> data,
                                                             std::span<const uint8_t> key);
  static std::optional<std::vector<uint8_t>> myAES256Decrypt(std::span<const uint8_t> data,
                                                             std::span<const uint8_t> key);
  // The "msg" value for a parameter: signed, encrypted, enveloped and encoded.
  static std::string newDataEncode(const std::string& parameter, const std::string& authKey,
                                   const std::string& tessaraNo);
  // A reply as text: none when empty; the decoded text when it begins "msg=" and decodes; else the
  // reply unchanged.
  static std::optional<std::string> dataDecode(std::span<const uint8_t> reply);
  static std::string newDataDecode(std::string_view) { return {}; }

  // The message codec (alphabet and exchanged positions from the "signalling" settings).
  static std::string codecEncode(std::span<const uint8_t> bytes);
  static std::optional<std::vector<uint8_t>> codecDecode(std::string_view text, size_t capacity);
  // The eight-hex-digit signature of a parameter.
  static std::string signature(const std::string& parameter, const std::string& authKey);
  // The address of a request type ("" for an unknown type).
  static std::string urlFor(int64_t reqType, const std::string& sigServer, const std::string& msg);

  struct Token {};
  explicit mySignalingConnection(Token) {}

 private:
  int send(std::weak_ptr<mySignalingConnectionDelegate> delegate, const std::string& parameter,
           const std::string& tessaraNo, const std::string& authKey, int64_t reqType, bool synchronous,
           const std::string& sigServer);
  void sendSynchronously(const std::weak_ptr<mySignalingConnectionDelegate>& delegate, const std::string& tessaraNo,
                         const platform::net::UrlRequest& request);
  std::vector<std::unique_ptr<signalConnMappingData>>::iterator find(const platform::net::UrlConnection& conn);

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;
  void complete(platform::net::UrlConnection& conn, const std::optional<platform::net::UrlError>& error);

  std::vector<std::unique_ptr<signalConnMappingData>> urlConnArray_;
};
