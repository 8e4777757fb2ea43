#pragma once
// What the phone Wi-Fi pages share about one band of the router's pool: the band dictionary, its
// texts, its security type, the key rules and the one-time notice of a first change.
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/Core/routerDataPool.h"
#include "platform/foundation/Value.h"

namespace routerband {

// The band's dictionary in the pool: lanDictionary (2.4 GHz) or lan5gDictionary (5 GHz).
platform::Value& band(routerDataPool& pool, bool fiveGHz);
// A text value of the band; "" when missing.
std::string text(const platform::Value& band, const char* key);
// The integer value of "f_authentication".
int64_t securityType(const platform::Value& band);
// 0 none, 1 WEP, 2, 4 and 6 the WPA family; any other mode the pages cannot edit.
bool isKnownSecurityType(int64_t type);
bool isWPAType(int64_t type);
// The stored key of a type: "f_wep" for WEP, "f_wpa_psk" for the WPA family, "" for none.
std::string storedKey(const platform::Value& band, int64_t type);
// Printable ASCII: with the space for a network name, without it for a key.
bool isPrintableASCII(const std::string& text, bool allowSpace);
// A key the phone accepts: WEP exactly 5 or 13 characters, else 8 to 63; printable, no space.
bool isValidAuthKey(int64_t type, const std::string& key);
// Whether a typed change keeps a field within its rule: a deletion always; otherwise the change
// starts before maxLength, its text is printable ASCII and the result holds at most maxLength.
bool acceptsChange(const std::string& current, size_t location, size_t length, const std::string& replacement,
                   size_t maxLength, bool allowSpace);
// Shows the notice that changes wait for Apply, once per visit of a device.
void showModifyPromptOnce();
// The key under which a band's change waits in postCGIDictionary.
inline const char* postKey(bool fiveGHz) { return fiveGHz ? "wireless_5g" : "wireless"; }

}  // namespace routerband
