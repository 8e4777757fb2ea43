/*
 * Turns a scrambled text back into readable form with a key from the settings, giving either the
 * whole decoded text or an empty one.
 */
#include "Common.h"

#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "platform/foundation/Settings.h"

namespace {

// The key sits in the settings ("utility") beside the scrambler table, not in the code.
const std::string& emailKey() {
  // Read on the first call that needs it and kept for the life of the process, so a later change
  // of the setting has no effect.
  static const std::string key = platform::settingString("utility", "emailScramblerKey");
  return key;
}

}  // namespace

std::string Common::DecryptionString(std::string_view text) {
  if (text.empty()) return {};
  const std::string& key = emailKey();
  if (key.empty()) return {};
  icu::UnicodeString units =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // Rounds down: nine units give n = 4 and the last five are ignored.
  const int32_t n = units.length() / 2;
  std::string bytes(static_cast<size_t>(n), '\0');
  for (int32_t i = 0; i < n; ++i) {
    const auto low = static_cast<uint8_t>(units.charAt(i) & 0xff);
    bytes[static_cast<size_t>(i)] =
        static_cast<char>(low ^ static_cast<uint8_t>(key[static_cast<size_t>(i) % key.size()]));
  }
  int32_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return {};
  }
  return bytes;
}
