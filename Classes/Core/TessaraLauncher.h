#pragma once
// Launch by another application of the maker: the query reader of the launch URL, the record of
// one launch, and the argument format both directions speak (texts percent-escaped, joined with
// ";", enciphered with AES-256-CBC under the shared launch key and written as Base64).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The query of a URL as its "name=value" pieces, in URL order.
class URLParser {
 public:
  explicit URLParser(std::string_view url) { initWithURLString(url); }
  void initWithURLString(std::string_view url);
  // The value (not unescaped) of the first piece "name=..."; none when there is no such piece or
  // it ends right after its "=".
  std::optional<std::string> valueForVariable(std::string_view name) const;
  const std::vector<std::string>& variables() const { return variables_; }

 private:
  std::vector<std::string> variables_;
};

// One launch: the caller's "arg" (account, password, device number) and "arg2" (site, access
// token, launch id, event, message). The account and password are kept and never read.
class TessaraLauncher {
 public:
  TessaraLauncher(std::string account, std::string password, std::string tessaraNo, std::string site,
                  std::string accessToken, std::string lid, std::string event, std::string message)
      : strAccount_(std::move(account)),
        strPassword_(std::move(password)),
        strTessaraNo_(std::move(tessaraNo)),
        strSite_(std::move(site)),
        strAccessToken_(std::move(accessToken)),
        strLID_(std::move(lid)),
        strEvent_(std::move(event)),
        strMessage_(std::move(message)) {}
  const std::string& strAccount() const { return strAccount_; }
  const std::string& strPassword() const { return strPassword_; }
  const std::string& strTessaraNo() const { return strTessaraNo_; }
  const std::string& strSite() const { return strSite_; }
  const std::string& strAccessToken() const { return strAccessToken_; }
  const std::string& strLID() const { return strLID_; }
  const std::string& strEvent() const { return strEvent_; }
  const std::string& strMessage() const { return strMessage_; }

 private:
  std::string strAccount_, strPassword_, strTessaraNo_, strSite_, strAccessToken_, strLID_, strEvent_, strMessage_;
};

namespace launchargs {

// Why a launch URL was not taken.
enum class LaunchError { None, MissingValue, BadCipher, BadText, TooFewFields, BadEscape };
const char* describe(LaunchError e);

// The launch key of the settings ("launch" group, "launchKey").
std::string launchKey();
// The platform's URL escaping: ASCII letters, digits and "!$&'()*+,-./:;=?@_~" stay, every other
// UTF-8 byte becomes "%XX".
std::string percentEscape(std::string_view text);
// The reverse; none for a "%" not followed by two hexadecimal digits or a result that is not UTF-8.
std::optional<std::string> percentUnescape(std::string_view text);

// Escaped fields joined with ";", enciphered and written as Base64. None for an empty list.
std::optional<std::string> encrypt(const std::vector<std::string>& fields, const std::string& key);
// Base64 (lenient) -> AES -> UTF-8 -> split at ";". The fields are still escaped. None when the
// data does not decipher or is not UTF-8.
std::optional<std::vector<std::string>> decrypt(std::string_view base64, const std::string& key);

// A launch URL read completely: both values present, deciphered, enough fields, every field
// unescaped. The error says what was wrong otherwise.
std::optional<TessaraLauncher> decodeLaunchURL(std::string_view url, const std::string& key,
                                               LaunchError* error = nullptr);

}  // namespace launchargs
