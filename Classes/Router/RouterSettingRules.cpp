/*
 * Checks what a user types on the router pages and reads the choices those pages offer from the
 * "router" settings. The name, key and port checks depend on their arguments alone. Channel rows
 * are read from the settings at each call, whereas the mail vendor table is loaded once and shared
 * by the two lookups over it.
 */
#include "RouterSettingRules.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Settings.h"

using platform::Value;

namespace routersettings {

// The limit counts bytes, so eleven three-byte UTF-8 characters make 33 and are refused.
bool isValidSSID(const std::string& name) {
  return !name.empty() && name.size() <= 32;
}

bool isValidHex(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool isPrintableASCII(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= ' ' && c <= '~'; });
}

KeyCheck checkKey(int64_t type, const std::string& key) {
  KeyCheck r;
  auto refuse = [&](const char* message) {
    r.errorKey = message;
    return r;
  };
  if (key.empty()) return refuse("ROUTERSETTINGREMOTEVC_ERR_MSG_NO_KEY");
  if (type == 1) {
    const size_t n = key.size();
    if (n != 5 && n != 13 && n != 10 && n != 26) return refuse("ROUTERSETTINGSECURITYVC_ERR_MSG_WEP_WRONG_LENGTH");
    const bool ascii = n == 5 || n == 13;
    if (ascii && !isPrintableASCII(key)) return refuse("ROUTERSETTINGSECURITYVC_ERR_MSG_INVALID_CHARACTER");
    if (!ascii && !isValidHex(key)) return refuse("ROUTERSETTINGSECURITYVC_ERR_MSG_NOT_A_HEX");
    // The length alone fixes form and size: 13 characters are ASCII and give format "1" and length
    // "1"; 10 are hexadecimal and give "2" and "0".
    r.writes = Value{{"f_wep_format", ascii ? "1" : "2"}, {"f_wep_len", n == 5 || n == 10 ? "0" : "1"}, {"f_wep", key}};
  } else if (type == 2 || type == 4 || type == 6) {
    if (key.size() < 8 || key.size() > 64) return refuse("ROUTERSETTINGSECURITYVC_ERR_MSG_WPA_WRONG_LENGTH");
    // Only the full 64 characters must be hexadecimal; 8 to 63 are a passphrase, held just to
    // printable ASCII.
    if (key.size() == 64 && !isValidHex(key)) return refuse("ROUTERSETTINGSECURITYVC_ERR_MSG_NOT_A_HEX");
    if (!isPrintableASCII(key)) return refuse("ROUTERSETTINGSECURITYVC_ERR_MSG_INVALID_CHARACTER");
    r.writes = Value{{"f_wpa_psk", key}};
  }
  r.accepted = true;
  return r;
}

std::vector<std::string> channelRows(bool fiveGHz, const std::string& current) {
  std::vector<std::string> rows{"Auto"};
  const Value list = platform::settings("router").value("channels", Value::object()).value(fiveGHz ? "5G" : "2.4G",
                                                                                           Value::array());
  for (const auto& c : list)
    if (c.is_string()) rows.push_back(c.get<std::string>());
  if (!current.empty() && current != "0" && std::find(rows.begin() + 1, rows.end(), current) == rows.end())
    rows.push_back(current);
  return rows;
}

const Value& mailVendors() {
  // Filled at the first call and kept, so the pointers mailVendor returns into it stay valid;
  // later changes to the settings are not seen here.
  static const Value vendors = [] {
    Value v = platform::settings("router").value("mailVendors", Value::array());
    return v.is_array() ? v : Value::array();
  }();
  return vendors;
}

const Value* mailVendor(int64_t vid) {
  for (const auto& v : mailVendors())
    if (platform::intValueOf(platform::stringValue(v, "vid")) == vid) return &v;
  return nullptr;
}

int64_t findServiceType(const std::string& address) {
  if (address.empty()) return 99;
  std::string lower = address;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& v : mailVendors()) {
    const std::string domain = platform::stringValue(v, "domain");
    if (domain.empty() || domain == " ") continue;
    // Only the address was lowered, so a domain matches just when the table holds it in lower
    // case. The first vendor whose domain ends the address wins.
    if (lower.size() >= domain.size() && lower.compare(lower.size() - domain.size(), domain.size(), domain) == 0)
      return platform::intValueOf(platform::stringValue(v, "vid"));
  }
  return 99;
}

bool isValidPort(const std::string& text) {
  // At most five digits keep std::stol in range; "00080" passes as 80, and 65536 fails the range
  // below.
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; })) return false;
  const long port = std::stol(text);
  return port >= 1 && port <= 65535;
}

}  // namespace routersettings
