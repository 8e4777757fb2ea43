/*
 * Checks that encoded bytes read back unchanged, and where the two decoders part: the strict one
 * returns nothing for malformed text, the lenient one returns what it can still read.
 */
#include "platform/crypto/Base64.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/crypto/Random.h"

using namespace platform::crypto;

namespace {
std::string str(const std::vector<uint8_t>& v) {
  return {v.begin(), v.end()};
}
}  // namespace

TEST(Base64, Rfc4648Vectors) {
  // Lengths 0 to 6 meet each remainder by 3: one byte left over gives "==", two give "=".
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, enc] : cases) {
    EXPECT_EQ(base64Encode(std::string_view(plain)), enc);
    auto dec = base64Decode(enc);
    ASSERT_TRUE(dec) << enc;
    EXPECT_EQ(str(*dec), plain);
    EXPECT_EQ(str(base64DecodeLenient(enc)), plain);
  }
}

TEST(Base64, AllByteValuesAndNoLineBreaks) {
  // 768 bytes divide by 3, so the result is exactly 1024 characters without padding.
  std::vector<uint8_t> all(256 * 3);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  auto enc = base64Encode(all);
  EXPECT_EQ(enc.size(), all.size() / 3 * 4);
  EXPECT_EQ(enc.find('\n'), std::string::npos);
  EXPECT_EQ(*base64Decode(enc), all);
  for (int i = 0; i < 50; ++i) {
    auto r = randomBytes(static_cast<size_t>(i * 7));
    EXPECT_EQ(*base64Decode(base64Encode(r)), r);
  }
}

TEST(Base64, StrictRejectsMalformed) {
  // "Zh==" and "Zm9=" look well formed but have leftover bits set; the canonical forms are "Zg=="
  // and "Zm8=".
  for (std::string_view bad : {"Zg=", "Zg", "Z===", "Zm9v!A==", "Zg==Zg==", "=Zg=", "Zh==", "Zm9=", "Zm 9v"})
    EXPECT_FALSE(base64Decode(bad)) << bad;
}

TEST(Base64, LenientSkipsForeignCharactersAndStopsAtPadding) {
  EXPECT_EQ(str(base64DecodeLenient("Zm9v\r\nYmFy")), "foobar");
  EXPECT_EQ(str(base64DecodeLenient("Zm 9v%YmE=tail")), "fooba");
  EXPECT_EQ(str(base64DecodeLenient("Zm9vYg$$")), "foob");
  // One character holds six bits, too few for a byte.
  EXPECT_TRUE(base64DecodeLenient("Z").empty());
  EXPECT_TRUE(base64DecodeLenient("").empty());
}
