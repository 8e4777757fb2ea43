#include "Common.h"

#include <string>

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include "platform/foundation/Settings.h"

namespace {

// The stored form: each byte of the address combined with the key becomes one UTF-16 unit; the
// stored text holds twice as many units (the second half is not read).
std::string scramble(const std::string& plain) {
  std::string key = platform::settingString("utility", "emailScramblerKey");
  icu::UnicodeString units;
  for (size_t i = 0; i < plain.size(); ++i)
    units.append(static_cast<char16_t>(static_cast<uint8_t>(plain[i]) ^ static_cast<uint8_t>(key[i % key.size()])));
  for (size_t i = 0; i < plain.size(); ++i) units.append(u'#');
  std::string out;
  units.toUTF8String(out);
  return out;
}

}  // namespace

TEST(Common, KeyIsFiftyOneAsciiCharacters) {
  auto key = platform::settingString("utility", "emailScramblerKey");
  ASSERT_EQ(key.size(), 51u);
  for (char c : key) EXPECT_TRUE(c > 0x20 && c < 0x7f);
}

TEST(Common, DecryptionStringReadsTheFirstHalf) {
  for (std::string plain : {"a@b.c", "someone.with.a.long.address@example.mail.company.com.tw",
                            "\xc3\xa9l\xc3\xa8ve@\xc3\xa9"
                            "cole.fr"})
    EXPECT_EQ(Common::DecryptionString(scramble(plain)), plain);
}

TEST(Common, EmptyAndOddInputs) {
  EXPECT_EQ(Common::DecryptionString(""), "");
  EXPECT_EQ(Common::DecryptionString("x"), "");  // one unit: n/2 = 0 bytes
  // Units whose low bytes do not form UTF-8 give an empty text, not broken text.
  std::string key = platform::settingString("utility", "emailScramblerKey");
  icu::UnicodeString units;
  units.append(static_cast<char16_t>(0xff ^ static_cast<uint8_t>(key[0])));
  units.append(u'#');
  std::string bad;
  units.toUTF8String(bad);
  EXPECT_EQ(Common::DecryptionString(bad), "");
}
