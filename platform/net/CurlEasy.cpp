#include "platform/net/CurlEasy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/crypto/Digest.h"
#include "platform/foundation/Paths.h"
#include "platform/net/DeviceCertificates.h"
#include "platform/net/ProcessNetwork.h"

namespace platform::net {

namespace {

struct ProcessNetwork {
  std::mutex mu;
  std::vector<std::string> resolve;
  std::string caFile;
};

ProcessNetwork& processNetwork() {
  static ProcessNetwork p;
  return p;
}

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

void ensureGlobal() {
  static CurlGlobal once;
}

// Certificate authority files, each parsed once per content. libcurl would parse the file for every
// new TLS connection: Debian's build also names a CA directory, which turns libcurl's own store cache
// off, and the system bundle is some 140 certificates (milliseconds per connection, far more under the
// sanitizers). Keyed by the file's content, so a file rewritten in place is read afresh.
class CaStores {
 public:
  static CaStores& shared() {
    static CaStores stores;
    return stores;
  }
  ~CaStores() {
    for (auto& kept : stores_) X509_STORE_free(kept.second);
  }
  // The store for the file's current content with a reference for the caller; null when the file
  // cannot be read or holds no certificate.
  X509_STORE* get(const std::string& path) {
    std::string pem;
    if (!platform::paths::readFile(path, pem)) return nullptr;
    const std::string key = crypto::toHex(crypto::sha256(pem));
    std::lock_guard lk(mu_);
    for (auto& [k, store] : stores_)
      if (k == key) {
        X509_STORE_up_ref(store);
        return store;
      }
    X509_STORE* store = parse(pem);
    if (!store) return nullptr;
    if (stores_.size() >= kKept) {
      X509_STORE_free(stores_.front().second);
      stores_.erase(stores_.begin());
    }
    stores_.emplace_back(key, store);
    X509_STORE_up_ref(store);
    return store;
  }

 private:
  static constexpr size_t kKept = 8;

  static X509_STORE* parse(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!infos) return nullptr;
    X509_STORE* store = X509_STORE_new();
    int certificates = 0;
    for (int i = 0; store && i < sk_X509_INFO_num(infos); ++i) {
      const X509_INFO* info = sk_X509_INFO_value(infos, i);
      if (info->x509 && X509_STORE_add_cert(store, info->x509) == 1) ++certificates;
      if (info->crl) X509_STORE_add_crl(store, info->crl);
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    if (certificates == 0) {
      X509_STORE_free(store);  // null-safe
      return nullptr;
    }
    // What libcurl sets on the stores it makes: the trusted certificates first when building a
    // chain, and a trusted intermediate may end it.
    X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return store;
  }

  std::mutex mu_;
  std::vector<std::pair<std::string, X509_STORE*>> stores_;  // the oldest first
};

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

void setProcessNetwork(std::vector<std::string> resolve, std::string caFile) {
  auto& p = processNetwork();
  std::lock_guard lk(p.mu);
  p.resolve = std::move(resolve);
  p.caFile = std::move(caFile);
}

CurlEasy::UrlParts CurlEasy::parse(const std::string& url) {
  ensureGlobal();
  UrlParts parts;
  CURLU* u = curl_url();
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    auto get = [&](CURLUPart what, std::string& out, unsigned flags = 0) {
      char* v = nullptr;
      if (curl_url_get(u, what, &v, flags) == CURLUE_OK && v) out = v;
      curl_free(v);
    };
    get(CURLUPART_SCHEME, parts.scheme);
    get(CURLUPART_HOST, parts.host);
    get(CURLUPART_PATH, parts.path);
    get(CURLUPART_QUERY, parts.query);
    std::string port;
    get(CURLUPART_PORT, port, CURLU_DEFAULT_PORT);
    parts.port = port.empty() ? 0 : std::strtol(port.c_str(), nullptr, 10);
  }
  curl_url_cleanup(u);
  return parts;
}

CurlEasy::CurlEasy(const UrlRequest& req, const std::string& authorization) : tls_(req.tls), url_(req.url) {
  ensureGlobal();
  easy_ = curl_easy_init();
  if (!easy_) {
    setupError_ = {UrlErrorCode::Unknown, "cannot make a transfer", req.url};
    return;
  }
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errbuf_);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, 256L * 1024);
  curl_easy_setopt(easy_, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, req.followRedirects ? 1L : 0L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, req.maxRedirects);
  // The idle time-out runs on the run loop's clock; the connect phase gets a real-time bound too.
  const double t = req.timeoutSeconds > 0 ? req.timeoutSeconds : 60.0;
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(t * 1000)));
  if (curl_easy_setopt(easy_, CURLOPT_URL, req.url.c_str()) != CURLE_OK || req.url.empty()) {
    setupError_ = {UrlErrorCode::BadURL, "bad URL", req.url};
    return;
  }

  const std::string method = lower(req.method);
  if (method == "get" || method.empty()) {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else if (method == "head") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else {
    if (method == "post") {
      curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    } else {
      curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, req.body.empty() ? "" : reinterpret_cast<const char*>(req.body.data()));
  }

  if (req.decodeContentEncoding) {
    // libcurl sends the field itself and then decodes what it announced.
    const std::string accepted = req.headers.get("Accept-Encoding");
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, accepted.c_str());
  }
  std::string processCaFile;
  {
    auto& p = processNetwork();
    std::lock_guard lk(p.mu);
    for (const std::string& entry : req.resolve) resolve_ = curl_slist_append(resolve_, entry.c_str());
    for (const std::string& entry : p.resolve) resolve_ = curl_slist_append(resolve_, entry.c_str());
    processCaFile = p.caFile;
  }
  if (resolve_) curl_easy_setopt(easy_, CURLOPT_RESOLVE, resolve_);
  for (const std::string& entry : req.connectTo) connectTo_ = curl_slist_append(connectTo_, entry.c_str());
  if (connectTo_) curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);

  for (const auto& [name, value] : req.headers.list) {
    if (strcasecmp(name.c_str(), "Content-Length") == 0) continue;  // libcurl counts the body itself
    if (req.decodeContentEncoding && strcasecmp(name.c_str(), "Accept-Encoding") == 0) continue;
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers_ = curl_slist_append(headers_, line.c_str());
  }
  if (!authorization.empty()) headers_ = curl_slist_append(headers_, ("Authorization: " + authorization).c_str());
  headers_ = curl_slist_append(headers_, "Expect:");  // no 100-continue round trip for form posts
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);

  const UrlParts parts = parse(req.url);
  if (lower(parts.scheme) == "https") {
    switch (tls_.trust) {
      case TlsTrust::System:
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        caFile_ = !tls_.caFile.empty() ? tls_.caFile : processCaFile;
        if (caFile_.empty()) {
          // The system's bundle, as libcurl would use it.
          char* bundle = nullptr;
          if (curl_easy_getinfo(easy_, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle) caFile_ = bundle;
        }
        if (!caFile_.empty()) {
          // The file stays named, as connections and TLS sessions are shared only between transfers
          // that name the same one. Without the directory libcurl keeps the file's store per
          // transfer loop (by name only, so it may be stale); the chain is verified against the store
          // of the file's current content instead.
          curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile_.c_str());
          curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
          curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &CurlEasy::sslContext);
          curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, this);
        }
        break;
      case TlsTrust::Pinned:
      case TlsTrust::Device:
        // The certificate itself is judged (pin or device memory), not a chain to an authority,
        // so the connection and its TLS session must not be shared with other policies.
        deviceKey_ = !tls_.deviceKey.empty() ? tls_.deviceKey : parts.host + ":" + std::to_string(parts.port);
        loopbackWithoutKey_ = tls_.trust == TlsTrust::Device && tls_.deviceKey.empty() &&
                              (parts.host.rfind("127.", 0) == 0 || parts.host == "[::1]" || parts.host == "::1" ||
                               parts.host == "localhost");
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 0L);
        // The check below takes no authority: nothing to load.
        curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy_, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(easy_, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &CurlEasy::sslContext);
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, this);
        break;
    }
  }
}

CurlEasy::~CurlEasy() {
  if (easy_) curl_easy_cleanup(easy_);
  if (headers_) curl_slist_free_all(headers_);
  if (resolve_) curl_slist_free_all(resolve_);
  if (connectTo_) curl_slist_free_all(connectTo_);
}

int CurlEasy::sslContext(CURL*, void* sslCtx, void* selfPtr) {
  auto* self = static_cast<CurlEasy*>(selfPtr);
  auto* ctx = static_cast<SSL_CTX*>(sslCtx);
  if (self->tls_.trust != TlsTrust::System) {
    SSL_CTX_set_cert_verify_callback(ctx, &CurlEasy::verifyCertificate, self);
    return CURLE_OK;
  }
  X509_STORE* store = CaStores::shared().get(self->caFile_);
  if (!store) return CURLE_SSL_CACERT_BADFILE;  // what libcurl answers for an unreadable CA file
  // The store the peer's chain is verified against, whatever libcurl keeps in the context's own
  // store (its per-loop copy of the file by name, filled when libcurl gets to it).
  SSL_CTX_set1_verify_cert_store(ctx, store);
  X509_STORE_free(store);
  return CURLE_OK;
}

int CurlEasy::verifyCertificate(x509_store_ctx_st* storeCtx, void* selfPtr) {
  auto* self = static_cast<CurlEasy*>(selfPtr);
  X509* leaf = X509_STORE_CTX_get0_cert(storeCtx);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!leaf || X509_digest(leaf, EVP_sha256(), md, &n) != 1) {
    X509_STORE_CTX_set_error(storeCtx, X509_V_ERR_UNSPECIFIED);
    return 0;
  }
  self->seenSha256_ = crypto::toHex({md, n});
  bool accepted = false;
  if (self->tls_.trust == TlsTrust::Pinned) {
    accepted = !self->tls_.pinnedSha256.empty() && lower(self->tls_.pinnedSha256) == self->seenSha256_;
  } else if (self->loopbackWithoutKey_) {
    // A relay tunnel's local end: its port says nothing about which device is behind it (ports are
    // reused from tunnel to tunnel), so without the device's own key there is nothing to compare.
    accepted = true;
  } else {
    accepted = DeviceCertificates::shared().accept(self->deviceKey_, self->seenSha256_);
  }
  if (!accepted) {
    self->certificateRefused_ = true;
    X509_STORE_CTX_set_error(storeCtx, X509_V_ERR_CERT_REJECTED);
    return 0;
  }
  return 1;
}

UrlError CurlEasy::errorFor(CURLcode result) const {
  UrlError e;
  e.failingUrl = url_;
  e.description = errbuf_[0] ? errbuf_ : curl_easy_strerror(result);
  switch (result) {
    case CURLE_OK:
      e.code = 0;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL: {
      // For an http(s) URL this is the server's fault: an answer that is not HTTP at all.
      const std::string scheme = lower(parse(url_).scheme);
      e.code = scheme == "http" || scheme == "https" ? UrlErrorCode::BadServerResponse : UrlErrorCode::UnsupportedURL;
      break;
    }
    case CURLE_URL_MALFORMAT:
      e.code = UrlErrorCode::BadURL;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      e.code = UrlErrorCode::CannotFindHost;
      break;
    case CURLE_COULDNT_CONNECT:
      e.code = UrlErrorCode::CannotConnectToHost;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      e.code = UrlErrorCode::TimedOut;
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      e.code = UrlErrorCode::HTTPTooManyRedirects;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      e.code = UrlErrorCode::ServerCertificateUntrusted;
      break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
      e.code = certificateRefused_ ? UrlErrorCode::ServerCertificateUntrusted : UrlErrorCode::SecureConnectionFailed;
      break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_RANGE_ERROR:
      e.code = UrlErrorCode::BadServerResponse;
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      e.code = UrlErrorCode::NetworkConnectionLost;
      break;
    default:
      e.code = UrlErrorCode::Unknown;
      break;
  }
  if (certificateRefused_) e.code = UrlErrorCode::ServerCertificateUntrusted;
  return e;
}

long CurlEasy::responseCode() const {
  long code = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::string CurlEasy::effectiveUrl() const {
  char* u = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &u);
  return u ? u : url_;
}

}  // namespace platform::net
