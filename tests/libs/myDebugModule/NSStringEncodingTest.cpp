/*
 * Checks the digest, pair-reversal, Base64 and percent-encoding helpers in nsstring against fixed
 * results. The tests call the functions directly and share no state, so their order does not
 * matter. The two reversing functions answer unusable input with std::nullopt, not with an empty
 * string.
 */
#include "NSStringEncoding.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace nsstring;

TEST(NSStringEncoding, Md5OfUtf8UpToFirstZero) {
  EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // The explicit length 7 keeps the zero byte inside the view; built from the bare literal, the
  // view would end at "abc" and the cut made by md5 would go untested.
  EXPECT_EQ(md5(std::string_view("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5("\xc3\xa9"), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
}

TEST(NSStringEncoding, ReverseBy2) {
  EXPECT_EQ(reverseby2("ab"), "ab");
  // Pairs change places but keep their inner order: "123456" is 12 34 56 and becomes 56 34 12.
  // Empty text and odd lengths are refused.
  EXPECT_EQ(reverseby2("abcd"), "cdab");
  EXPECT_EQ(reverseby2("123456"), "563412");
  EXPECT_EQ(reverseby2(""), std::nullopt);
  EXPECT_EQ(reverseby2("a"), std::nullopt);
  EXPECT_EQ(reverseby2("abc"), std::nullopt);
}

TEST(NSStringEncoding, UuidReverse) {
  EXPECT_EQ(uuidReverse("EB234F0A-CD44-4126-A024-49A7107F892F"), "2F897F10-A749-24A0-2641-44CD0A4F23EB");
  // Hyphens are optional on input and put back as 8-4-4-4-12 on output, and letter case is kept.
  EXPECT_EQ(uuidReverse("eb234f0acd444126a02449a7107f892f"), "2f897f10-a749-24a0-2641-44cd0a4f23eb");
  // Applying it twice gives the identifier back.
  EXPECT_EQ(uuidReverse(*uuidReverse("EB234F0A-CD44-4126-A024-49A7107F892F")), "EB234F0A-CD44-4126-A024-49A7107F892F");
  for (std::string_view bad : {"", "A001", "EB234F0A-CD44-4126-A024-49A7107F892",
                               "EB234F0A-CD44-4126-A024-49A7107F892G", "EB234F0A-CD44-4126-A024-49A7107F892F00"})
    EXPECT_EQ(uuidReverse(bad), std::nullopt) << bad;
}

TEST(NSStringEncoding, Base64Groups) {
  const std::pair<std::vector<uint8_t>, const char*> cases[] = {
      {{}, ""},
      {{'M'}, "TQ=="},
      {{'M', 'a'}, "TWE="},
      {{'M', 'a', 'n'}, "TWFu"},
      {{0xff, 0xfe, 0x00, 0x01}, "//4AAQ=="},
  };
  for (const auto& [data, text] : cases) {
    EXPECT_EQ(base64StringFromData(data, 999), text);  // the length argument never counts
    EXPECT_EQ(base64StringFromData(data, 0), text);
  }
  EXPECT_EQ(base64StringFromData(std::string_view("foobar")), "Zm9vYmFy");
}

TEST(NSStringEncoding, UrlEncode) {
  const std::pair<const char*, const char*> cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b/c", "a%20b%2Fc"},
      {"!*'();:@&=+$,/?%#[] ", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20"},
      {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
      {"caf\xc3\xa9", "caf%C3%A9"},
      {"\xe6\x97\xa5", "%E6%97%A5"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(urlEncode(in), out) << in;
}
