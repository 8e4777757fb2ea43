#pragma once
// What a URL load asks for and what it gets back: the request (method, header fields, body,
// time-out, redirects, credentials for challenges, TLS trust), the response of each answer (or of
// each part of a multipart/x-mixed-replace stream) and the error codes of a failed load.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// Header fields in order; look-ups ignore case.
struct HeaderFields {
  std::vector<std::pair<std::string, std::string>> list;

  void add(std::string name, std::string value) { list.emplace_back(std::move(name), std::move(value)); }
  // Replaces every field of that name by one.
  void set(std::string_view name, std::string value);
  void remove(std::string_view name);
  // The first value, or "" when absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
};

// The account answered to a Basic or Digest challenge of this request only (never remembered).
struct Credentials {
  std::string user;
  std::string password;
};

// Whose certificates a TLS connection accepts.
enum class TlsTrust {
  System,  // the system's trust anchors (plus caFile), with host name check
  Pinned,  // exactly the certificate whose SHA-256 is pinnedSha256, whatever its issuer
  Device,  // a device's own (self-signed) certificate: the first one seen for deviceKey is
           // remembered (in the secret store, so across restarts), and from then on only that one
           // is accepted. Without a deviceKey the key
           // is "host:port", except on loopback (a relay tunnel's local end, whose port is reused
           // by other devices): there the certificate is accepted without being remembered.
};

struct TlsPolicy {
  TlsTrust trust = TlsTrust::System;
  std::string pinnedSha256;  // lower-case hex of the certificate's DER form
  std::string caFile;        // extra trust anchors for System
  std::string deviceKey;     // Device: the device's identity; empty means "host:port"

  static TlsPolicy system() { return {}; }
  static TlsPolicy pinned(std::string sha256Hex) { return {TlsTrust::Pinned, std::move(sha256Hex), {}, {}}; }
  static TlsPolicy device(std::string key = {}) { return {TlsTrust::Device, {}, {}, std::move(key)}; }
};

struct UrlRequest {
  std::string url;
  std::string method = "GET";
  HeaderFields headers;  // "Content-Length" is computed from the body
  std::vector<uint8_t> body;
  // Idle time-out: the load fails with TimedOut when no byte arrives for this long. Runs on the
  // run loop's clock.
  double timeoutSeconds = 60.0;
  bool followRedirects = true;
  long maxRedirects = 10;
  std::optional<Credentials> credentials;
  TlsPolicy tls;
  // Report each part of a multipart/x-mixed-replace body as its own response.
  bool splitMultipart = true;
  // Host names resolved by this request alone, libcurl's "host:port:address" entries (a test maps
  // names under its own domain to loopback without touching the system resolver).
  std::vector<std::string> resolve;
  // Connections of this request alone that go elsewhere, libcurl's
  // "host:port:connect-to-host:connect-to-port" entries: the name, and so the certificate check
  // and the Host field, stay those of the address (a test serves a fixed https address, port 443
  // included, from a port of its own on loopback).
  std::vector<std::string> connectTo;
  // The answer's "Content-Encoding" (gzip, deflate) is undone before the body is delivered, as the
  // platform's URL loading does; the request's own "Accept-Encoding" field says what it takes.
  bool decodeContentEncoding = false;
  // Run the transfer, and the splitting of a multipart body, on the URL loading's network thread
  // instead of the main run loop (a camera stream that would otherwise share the main thread with
  // every other stream). The delegate is still called on the main run loop, in the same order;
  // the bytes of a part are handed over once the part is complete (a long one in pieces).
  bool onNetworkThread = false;
};

struct UrlResponse {
  long statusCode = 0;
  std::string url;       // after redirects
  HeaderFields headers;  // of the HTTP answer
  // For a part of a multipart/x-mixed-replace stream: that part's own fields and its index
  // (0, 1, ...); empty and -1 otherwise.
  HeaderFields partHeaders;
  int64_t partIndex = -1;
  int64_t expectedContentLength = -1;

  std::string header(std::string_view name) const { return headers.get(name); }
};

// Error codes of a failed load, in the platform's numbering.
namespace UrlErrorCode {
inline constexpr long Unknown = -1;
inline constexpr long Cancelled = -999;
inline constexpr long BadURL = -1000;
inline constexpr long TimedOut = -1001;
inline constexpr long UnsupportedURL = -1002;
inline constexpr long CannotFindHost = -1003;
inline constexpr long CannotConnectToHost = -1004;
inline constexpr long NetworkConnectionLost = -1005;
inline constexpr long HTTPTooManyRedirects = -1007;
inline constexpr long BadServerResponse = -1011;
inline constexpr long UserCancelledAuthentication = -1012;
inline constexpr long DataLengthExceedsMaximum = -1103;
inline constexpr long SecureConnectionFailed = -1200;
inline constexpr long ServerCertificateUntrusted = -1202;
}  // namespace UrlErrorCode

struct UrlError {
  long code = 0;
  std::string description;
  std::string failingUrl;
};

}  // namespace platform::net
