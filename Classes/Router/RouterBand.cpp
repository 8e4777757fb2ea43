/*
 * Reads one Wi-Fi band out of the router's pool and decides which keys and typed characters the
 * phone pages accept. band() hands out a reference, so a write through it lands in the pool
 * itself. The text checks work byte by byte on plain strings and need no pool.
 */
#include "RouterBand.h"

#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Utility/myUIString.h"
#include "platform/foundation/Localization.h"

using platform::Value;

namespace routerband {

Value& band(routerDataPool& pool, bool fiveGHz) {
  Value& b = fiveGHz ? pool.lan5gDictionary : pool.lanDictionary;
  // A missing or non-object value becomes an empty object, so callers can index it by key at once.
  // The reference is usable only as long as the pool lives.
  if (!b.is_object()) b = Value::object();
  return b;
}

std::string text(const Value& band, const char* key) {
  return platform::stringValue(band, key);
}

int64_t securityType(const Value& band) {
  return platform::intValueOf(text(band, "f_authentication"));
}

bool isKnownSecurityType(int64_t type) {
  return type == 0 || type == 1 || isWPAType(type);
}

bool isWPAType(int64_t type) {
  return type == 2 || type == 4 || type == 6;
}

std::string storedKey(const Value& band, int64_t type) {
  if (type == 0) return {};
  return text(band, type == 1 ? "f_wep" : "f_wpa_psk");
}

bool isPrintableASCII(const std::string& text, bool allowSpace) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (c < (allowSpace ? ' ' : '!') || c > '~') return false;
  return true;
}

bool isValidAuthKey(int64_t type, const std::string& key) {
  if (!isPrintableASCII(key, false)) return false;
  if (type == 1) return key.size() == 5 || key.size() == 13;
  return key.size() >= 8 && key.size() <= 63;
}

bool acceptsChange(const std::string& current, size_t location, size_t length, const std::string& replacement,
                   size_t maxLength, bool allowSpace) {
  if (replacement.empty()) return true;
  if (location >= maxLength) return false;
  if (!isPrintableASCII(replacement, allowSpace)) return false;
  // The range may run past the end of the text: with 10 characters, location 8 and length 5, only
  // 2 are replaced, so 3 new ones give 10 - 2 + 3 = 11. Without the cap the unsigned subtraction
  // could wrap.
  const size_t replaced = std::min(length, current.size() > location ? current.size() - location : 0);
  return current.size() - replaced + replacement.size() <= maxLength;
}

void showModifyPromptOnce() {
  auto hub = TessaraGlobalHandler::sharedInstance();
  if (!hub || !hub->isNeedShowModifyPrompt()) return;
  myUIString::sharedInstance()->errorAlert("", platform::localizedString("ALERT_FIRST_MODIFY_NOFITICATION_SETTINGS"),
                                           {}, 2305);
  hub->dataModified();
}

}  // namespace routerband
