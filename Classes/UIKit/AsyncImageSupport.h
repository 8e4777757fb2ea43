#pragma once
// What the picture loaders do before any byte moves: credentials out of the URL, the case rules,
// where a URL's file copy lives, and the object-storage key headers.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/net/UrlRequest.h"

class AsyncImageSupport {
 public:
  struct Target {
    std::string url;  // what is requested: no credentials
    std::string username;
    std::string password;
  };
  // Takes "user:password@" out of the URL's authority ("scheme://user:password@host/..."). An "@"
  // elsewhere (path, query) is part of the address, not a credential.
  static Target stripCredentials(const std::string& url);
  // Lower-cases scheme and host only: paths and signed queries are case-sensitive.
  static std::string lowerCaseSchemeAndHost(const std::string& url);
  // The file copy of a URL in the documents folder, named by a hash of the whole URL so no two
  // URLs share a copy and no URL can name a path outside the folder. An address without a scheme
  // is a bare file name (the lists name copies by a filtered MAC): only a plain name is accepted.
  static std::optional<std::filesystem::path> cachePathForURL(const std::string& url);
  static std::optional<std::filesystem::path> cachePathForURL(const std::string& url,
                                                              const std::filesystem::path& documents);
  static bool isPlainFileName(const std::string& name);

  // Escapes what may not stand in a URL as it is (blanks, controls, non-ASCII bytes as UTF-8,
  // quotes, braces...); "%" and the reserved characters are kept, so an escaped URL stays as it is.
  static std::string percentEscaped(const std::string& url);
  // The URL's host (no brackets for IPv6, no port); "" when it has none.
  static std::string hostOf(const std::string& url);
  // A literal address on a private, link-local or loopback network: where devices live.
  static bool isDeviceAddress(const std::string& host);
  // Devices carry their own certificates: they get the device policy (remembered on first sight);
  // every other host must show a certificate the system trusts (plus caFile) for its name.
  static platform::net::TlsPolicy tlsPolicyForURL(const std::string& url, const std::string& caFile = {});

  // Base64 of the 16-byte MD5 digest.
  static std::string MD5(const std::string& data);
  // HMAC-MD5 as 32 upper-case hexadecimal digits.
  static std::string hmac_md5(const std::string& text, const std::string& secret);
  // The object-storage customer-key headers for a key (none without a key).
  static std::map<std::string, std::string> customerKeyHeaders(const std::string& key);
};
