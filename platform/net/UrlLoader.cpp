/*
 * Runs a URL load to its end on the calling thread, with a new libcurl handle for each attempt.
 * The callbacks gather the status and header fields in an Attempt on the stack and append the body
 * straight to the Result. A 401 with a challenge that can be answered leads to another attempt,
 * sent with authorization to the address that challenged. Other statuses are returned as answers,
 * not errors.
 */
#include "platform/net/UrlLoader.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/net/CurlEasy.h"
#include "platform/net/HttpAuth.h"

namespace platform::net {

namespace {

// What the callbacks of one attempt fill in; libcurl holds a bare pointer to it, so it must
// outlive the transfer.
struct Attempt {
  UrlLoader::Result* out;
  uint64_t max;
  long status = 0;
  HeaderFields headers;
  std::vector<std::string> challenges;
  bool tooLong = false;
};

size_t onHeader(char* data, size_t size, size_t n, void* p) {
  auto* a = static_cast<Attempt*>(p);
  std::string_view line(data, size * n);
  // Each answer in a transfer, such as a redirect hop, opens with its own status line, so dropping
  // the earlier fields here leaves those of the last answer. In "HTTP/1.1 401 Unauthorized" the
  // first space is at 8 and the three characters after it give 401.
  if (line.starts_with("HTTP/")) {
    const size_t sp = line.find(' ');
    a->status =
        sp == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(sp + 1, 3)).c_str(), nullptr, 10);
    a->headers = {};
    a->challenges.clear();
    return size * n;
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos) {
    std::string name(line.substr(0, colon));
    std::string_view v = line.substr(colon + 1);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    // Kept apart because a server may offer several schemes in repeated fields, while a look-up by
    // name gives just the first.
    if (strcasecmp(name.c_str(), "WWW-Authenticate") == 0) a->challenges.emplace_back(v);
    a->headers.add(std::move(name), std::string(v));
  }
  return size * n;
}

size_t onBody(char* data, size_t size, size_t n, void* p) {
  auto* a = static_cast<Attempt*>(p);
  // A body of exactly max bytes fits: with a limit of 10 and 8 held, a chunk of 2 is kept and one
  // of 3 refused whole. Returning 0 makes libcurl end the transfer with a write error.
  if (a->out->body.size() + size * n > a->max) {
    a->tooLong = true;
    return 0;
  }
  a->out->body.insert(a->out->body.end(), data, data + size * n);
  return size * n;
}

int onProgress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancelled = static_cast<const std::atomic<bool>*>(p);
  // A non-zero result makes libcurl abort the transfer.
  return cancelled->load() ? 1 : 0;
}

}  // namespace

UrlLoader::Result UrlLoader::sendSynchronousRequest(const UrlRequest& request, uint64_t maxBodyBytes) {
  return sendSynchronousRequest(request, maxBodyBytes, nullptr);
}

UrlLoader::Result UrlLoader::sendSynchronousRequest(const UrlRequest& request, uint64_t maxBodyBytes,
                                                    const std::atomic<bool>* cancelled) {
  Result result;
  std::string authorization;
  // Where the attempt starts and the address the authorization answers: a redirect on the same
  // host may challenge again for its own address, once per hop.
  UrlRequest at = request;
  std::string authorizedUrl;
  int redirectChallenges = 0;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // The body of a 401 must neither precede the real answer nor count against the limit.
    result.body.clear();
    CurlEasy easy(at, authorization);
    if (!easy.ok()) {
      result.error = easy.setupError();
      return result;
    }
    Attempt a{&result, maxBodyBytes, 0, {}, {}, false};
    CURL* h = easy.handle();
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &a);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &a);
    // Zero or less means 60 seconds. libcurl takes whole seconds and reads 0 as no limit, so 0.5
    // is rounded up to 1.
    const double t = request.timeoutSeconds > 0 ? request.timeoutSeconds : 60.0;
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(t)));
    if (cancelled) {
      if (cancelled->load()) {
        result.error = UrlError{UrlErrorCode::Cancelled, "cancelled", request.url};
        return result;
      }
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancelled));
      // libcurl calls the progress function only with this switched off.
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = curl_easy_perform(h);
    // Cancellation and an overlong body also surface as libcurl errors, so both are tested before
    // rc to report their own codes.
    if (cancelled && cancelled->load()) {
      result.error = UrlError{UrlErrorCode::Cancelled, "cancelled", request.url};
      return result;
    }
    if (a.tooLong) {
      result.error = UrlError{UrlErrorCode::DataLengthExceedsMaximum, "body too long", request.url};
      return result;
    }
    if (rc != CURLE_OK) {
      result.error = easy.errorFor(rc);
      return result;
    }
    result.response.statusCode = a.status;
    result.response.url = easy.effectiveUrl();
    result.response.headers = a.headers;
    if (a.status == 401 && request.credentials) {
      const HttpAuth::Challenge c = HttpAuth::pick(a.challenges);
      // Without a scheme to answer, the 401 itself is the result and error stays empty.
      if (c.scheme == HttpAuth::Scheme::None) return result;
      const bool movedOn =
          attempt == 2 && HttpAuth::movedOnWithinHost(request, authorizedUrl, result.response.url, redirectChallenges);
      if (movedOn) {
        ++redirectChallenges;
        // The loop's increment makes this 2 again, so the new address gets one authorized attempt
        // of its own.
        attempt = 1;
      }
      if (attempt == 2 || (c.scheme == HttpAuth::Scheme::Basic && !HttpAuth::basicAllowed(request.url, result.response.url))) {
        result.error = UrlError{UrlErrorCode::UserCancelledAuthentication, "bad user name or password", request.url};
        return result;
      }
      // A Digest answer covers the method and request URI, so it is computed for the address that
      // challenged, and the next attempt starts there instead of repeating the redirect.
      authorization = HttpAuth::authorization(c, *request.credentials, request.method.empty() ? "GET" : request.method,
                                              CurlEasy::parse(result.response.url).requestUri());
      authorizedUrl = result.response.url;
      at.url = result.response.url;
      continue;
    }
    return result;
  }
  return result;
}

}  // namespace platform::net
