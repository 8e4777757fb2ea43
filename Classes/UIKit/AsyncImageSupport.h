#pragma once
// What the picture loaders do before any byte moves: credentials out of the URL, the case rules,
// where a URL's file copy lives, and the object-storage key headers.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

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

  // Base64 of the 16-byte MD5 digest.
  static std::string MD5(const std::string& data);
  // HMAC-MD5 as 32 upper-case hexadecimal digits.
  static std::string hmac_md5(const std::string& text, const std::string& secret);
  // The object-storage customer-key headers for a key (none without a key).
  static std::map<std::string, std::string> customerKeyHeaders(const std::string& key);
};
