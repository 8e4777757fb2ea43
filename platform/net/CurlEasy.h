#pragma once
// One libcurl transfer handle set up from a UrlRequest: method, header fields, body, redirects,
// protocols, TLS trust, and the mapping of libcurl's results to the platform's error codes. Used by
// the run-loop connections and by the blocking loader alike.
#include <memory>
#include <string>

#include <curl/curl.h>

struct x509_store_ctx_st;

#include "platform/net/UrlRequest.h"

namespace platform::net {

class CurlEasy {
 public:
  // Parts of a URL as libcurl reads it; empty texts for a URL it cannot read.
  struct UrlParts {
    std::string scheme, host, path, query;
    long port = 0;
    std::string requestUri() const { return query.empty() ? path : path + "?" + query; }
  };
  static UrlParts parse(const std::string& url);

  // Sets up a new handle for the request; authorization is this attempt's "Authorization" value
  // (empty for none). False when libcurl refuses the request (a bad URL); error() tells why.
  CurlEasy(const UrlRequest& request, const std::string& authorization);
  ~CurlEasy();
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  CURL* handle() const { return easy_; }
  bool ok() const { return setupError_.code == 0; }
  const UrlError& setupError() const { return setupError_; }
  // The platform error for a finished transfer's result.
  UrlError errorFor(CURLcode result) const;
  long responseCode() const;
  std::string effectiveUrl() const;

 private:
  static int sslContext(CURL*, void* sslCtx, void* self);
  static int verifyCertificate(x509_store_ctx_st* storeCtx, void* self);

  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_slist* resolve_ = nullptr;
  curl_slist* connectTo_ = nullptr;
  TlsPolicy tls_;
  std::string deviceKey_;
  std::string caFile_;  // the authorities of a system-trust transfer
  std::string seenSha256_;
  bool certificateRefused_ = false;
  bool loopbackWithoutKey_ = false;
  std::string url_;
  UrlError setupError_;
  char errbuf_[CURL_ERROR_SIZE] = {};
};

}  // namespace platform::net
