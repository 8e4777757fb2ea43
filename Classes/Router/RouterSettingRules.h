#pragma once
// The checks of the tablet router settings pages, free of any page: a band's network name, its
// network key for a security type, the channels offered per band, the mail vendor table and the
// vendor a sender address names, and a mail server port typed by the user. The key rules are those
// the router takes: a name of 1 to 32 bytes; a WPA key of 8 to 63 printable ASCII characters or 64
// hexadecimal digits; a WEP key of 5 or 13 printable ASCII characters or 10 or 26 hexadecimal
// digits.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace routersettings {

// A network name the router takes.
bool isValidSSID(const std::string& name);
// Every character one of 0-9, a-f, A-F (an empty text is not hexadecimal).
bool isValidHex(const std::string& text);
// Printable ASCII, the space included.
bool isPrintableASCII(const std::string& text);

// The outcome of a typed key: refused with the localisation key of its message, or accepted with
// the band keys to write (none for a type that has no key).
struct KeyCheck {
  bool accepted = false;
  std::string errorKey;
  platform::Value writes = platform::Value::object();
};
KeyCheck checkKey(int64_t type, const std::string& key);

// The rows of the channel page: "Auto", then the band's channels, then the band's current channel
// when the list lacks it (a router may use one the list does not name).
std::vector<std::string> channelRows(bool fiveGHz, const std::string& current);

// The vendor table: {"vid", "vname", "domain", "smtp", "port", "auth", "secure"} per vendor.
const platform::Value& mailVendors();
// The vendor record of an identifier; null for none.
const platform::Value* mailVendor(int64_t vid);
// The vendor a sender address names by its domain (letter case ignored); 99 ("Other") for none.
int64_t findServiceType(const std::string& address);
// A mail server port: decimal digits only, 1 to 65535.
bool isValidPort(const std::string& text);

}  // namespace routersettings
