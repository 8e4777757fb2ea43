#pragma once
// A one-shot HTTP GET with its own time-out: the delegate hears exactly once, with the HTTP status
// of a completed request, -1 when the time-out passed first (the request is stopped, so no later
// answer follows) or -2 after a failure. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/net/UrlConnection.h"

class urlDownloader;

class urlDownloaderDelegate {
 public:
  virtual ~urlDownloaderDelegate() = default;
  // data: none after a failure; the bytes received so far after the time-out.
  virtual void onFinishDownload(urlDownloader& downloader, const std::optional<std::string>& data,
                                const std::string& url, int64_t responseCode) = 0;
};

class urlDownloader : public platform::net::UrlConnectionDelegate, public std::enable_shared_from_this<urlDownloader> {
 public:
  // Trust and name resolution of the request (tests: their own CA and loopback).
  struct NetOptions {
    std::string caFile;
    std::vector<std::string> resolve;
  };

  // Starts the GET at once. User name and password together add a Basic "Authorization" field.
  static std::shared_ptr<urlDownloader> initWithUrlGet(const std::string& url,
                                                       std::weak_ptr<urlDownloaderDelegate> delegate,
                                                       const std::optional<std::string>& username,
                                                       const std::optional<std::string>& password,
                                                       double timeoutSeconds, const NetOptions& net = {});
  ~urlDownloader() override;

  static std::string base64String(const std::string& text);
  // Stops the time-out timer; the request itself goes on.
  void cancel();
  // Stops everything; the delegate hears nothing more from this downloader.
  void abandon();

  const std::string& requestURL() const { return requestURL_; }
  int64_t responseCode() const { return responseCode_; }

  struct Token {};
  urlDownloader(Token, std::string url, std::weak_ptr<urlDownloaderDelegate> delegate);

 private:
  void start(const std::optional<std::string>& username, const std::optional<std::string>& password,
             double timeoutSeconds, const NetOptions& net);
  void timedOut();
  void finish(const std::optional<std::string>& data, int64_t code);

  void didReceiveResponse(platform::net::UrlConnection&, const platform::net::UrlResponse&) override;
  void didReceiveData(platform::net::UrlConnection&, std::span<const uint8_t>) override;
  void didFinishLoading(platform::net::UrlConnection&) override;
  void didFailWithError(platform::net::UrlConnection&, const platform::net::UrlError&) override;

  std::string responseData_;
  int64_t responseCode_ = 0;
  std::shared_ptr<platform::net::UrlConnection> serverSession_;
  std::shared_ptr<platform::Timer> timeoutTimer_;
  std::string requestURL_;
  // Weak: the delegate owns the downloader in flight.
  std::weak_ptr<urlDownloaderDelegate> delegate_;
  bool finished_ = false;
};
