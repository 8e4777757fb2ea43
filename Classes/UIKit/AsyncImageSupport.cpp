/*
 * Takes picture addresses apart, names their cache files, chooses a TLS policy and builds
 * encryption key headers. The functions work from their arguments alone, except the one-argument
 * cachePathForURL, which asks for the documents directory. authority finds the host part for those
 * that split an address, and tlsPolicyForURL passes the result of hostOf to isDeviceAddress.
 */
#include "AsyncImageSupport.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/crypto/Base64.h"
#include "platform/crypto/Digest.h"
#include "platform/foundation/Paths.h"

namespace {

std::string hex(const uint8_t* p, size_t n, bool upper) {
  std::string out;
  char buf[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, upper ? "%02X" : "%02x", p[i]);
    out += buf;
  }
  return out;
}

// Where the authority ("user@host:port") starts and ends; npos when the URL has no "//".
std::pair<size_t, size_t> authority(const std::string& url) {
  const auto slashes = url.find("//");
  if (slashes == std::string::npos) return {std::string::npos, std::string::npos};
  const size_t begin = slashes + 2;
  // The first of these characters ends the authority, so an @ or a colon later in the path or
  // query is not taken for part of it.
  size_t end = url.find_first_of("/?#", begin);
  if (end == std::string::npos) end = url.size();
  return {begin, end};
}

}  // namespace

AsyncImageSupport::Target AsyncImageSupport::stripCredentials(const std::string& url) {
  Target t{url, {}, {}};
  auto [begin, end] = authority(url);
  if (begin == std::string::npos) return t;
  const auto at = url.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < begin || at >= end) return t;
  const std::string userInfo = url.substr(begin, at - begin);
  const auto colon = userInfo.find(':');
  t.username = userInfo.substr(0, colon);
  if (colon != std::string::npos) t.password = userInfo.substr(colon + 1);
  t.url = url.substr(0, begin) + url.substr(at + 1);
  return t;
}

std::string AsyncImageSupport::lowerCaseSchemeAndHost(const std::string& url) {
  auto [begin, end] = authority(url);
  if (begin == std::string::npos) return url;
  std::string out = url;
  // Path and query keep their case, since servers may tell cases apart. Credentials still in the
  // address would be lowered too, so they must be taken out first.
  std::transform(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(end), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A separator, or a % that could begin an escaped one, might lead out of the folder the name is
// joined to; "." and ".." name folders, not files.
bool AsyncImageSupport::isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == '%' || c < 0x20 || c == 0x7f) return false;
  return true;
}

std::optional<std::filesystem::path> AsyncImageSupport::cachePathForURL(const std::string& url) {
  return cachePathForURL(url, platform::paths::documentsDirectory());
}

std::optional<std::filesystem::path> AsyncImageSupport::cachePathForURL(const std::string& url,
                                                                        const std::filesystem::path& documents) {
  if (url.empty()) return std::nullopt;
  if (url.find("://") == std::string::npos) {
    if (!isPlainFileName(url)) return std::nullopt;
    return documents / url;
  }
  // The hash covers the exact text, so two spellings of one address get two files. The name is
  // "img-" plus 64 hex digits however long the address is; changing this scheme orphans files
  // already stored.
  const auto digest = platform::crypto::sha256(std::string_view(url));
  return documents / ("img-" + hex(digest.data(), digest.size(), false));
}

std::string AsyncImageSupport::percentEscaped(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    // % is kept, so an address already escaped passes unchanged: "a b" gives "a%20b", and a second
    // pass leaves that alone.
    const bool keep = c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' &&
                      c != '{' && c != '|' && c != '}';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string AsyncImageSupport::hostOf(const std::string& url) {
  auto [begin, end] = authority(url);
  if (begin == std::string::npos) return {};
  std::string auth = url.substr(begin, end - begin);
  if (const auto at = auth.rfind('@'); at != std::string::npos) auth = auth.substr(at + 1);
  // An IPv6 host has colons of its own, so brackets are handled before the port is cut:
  // "[fe80::1]:8080" gives "fe80::1".
  if (!auth.empty() && auth.front() == '[') {
    const auto close = auth.find(']');
    return close == std::string::npos ? std::string() : auth.substr(1, close - 1);
  }
  return auth.substr(0, auth.find(':'));
}

// Only literal addresses can match, since inet_pton resolves no names: "localhost" gives false.
bool AsyncImageSupport::isDeviceAddress(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    const uint32_t a = ntohl(v4.s_addr);
    return (a >> 24) == 10 || (a >> 24) == 127 || (a >> 20) == (172u << 4 | 1) || (a >> 16) == (192u << 8 | 168) ||
           (a >> 16) == (169u << 8 | 254);
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    const uint8_t* b = v6.s6_addr;
    static constexpr uint8_t kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Matches ::1, fc00::/7 and fe80::/10; the masks drop the bits after each prefix.
    return std::equal(b, b + 16, kLoopback) || (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
  }
  return false;
}

platform::net::TlsPolicy AsyncImageSupport::tlsPolicyForURL(const std::string& url, const std::string& caFile) {
  if (isDeviceAddress(hostOf(url))) return platform::net::TlsPolicy::device();
  auto policy = platform::net::TlsPolicy::system();
  policy.caFile = caFile;
  return policy;
}

std::string AsyncImageSupport::MD5(const std::string& data) {
  const auto d = platform::crypto::md5(std::string_view(data));
  // Base64 of the 16 raw bytes, 24 characters, as the key's MD5 header needs; hmac_md5 gives 32
  // uppercase hex digits instead.
  return platform::crypto::base64Encode(std::span<const uint8_t>(d.data(), d.size()));
}

std::string AsyncImageSupport::hmac_md5(const std::string& text, const std::string& secret) {
  // The platform call takes the secret first, the reverse of this function's own order.
  const auto d = platform::crypto::hmacMd5(std::string_view(secret), std::string_view(text));
  return hex(d.data(), d.size(), true);
}

std::map<std::string, std::string> AsyncImageSupport::customerKeyHeaders(const std::string& key) {
  // Without a key none of the headers is sent. With one, all three go together, and the MD5 lets
  // the storage server check that the key arrived intact.
  if (key.empty()) return {};
  return {{"x-amz-server-side-encryption-customer-algorithm", "AES256"},
          {"x-amz-server-side-encryption-customer-key", platform::crypto::base64Encode(std::string_view(key))},
          {"x-amz-server-side-encryption-customer-key-MD5", MD5(key)}};
}
