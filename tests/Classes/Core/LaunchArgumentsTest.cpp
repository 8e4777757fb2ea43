// The launch URL's query reader and the argument format other applications speak: round trips of
// awkward texts, the exact shape of the answer, and every malformed input read as "ignore".
#include <gtest/gtest.h>

#include "Classes/Core/TessaraLauncher.h"
#include "platform/crypto/Aes.h"
#include "platform/crypto/Base64.h"

using namespace launchargs;

namespace {
const std::string kLaunchKey = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqr";  // 44 characters, as shipped keys are

// The encoded values go into the URL as they are. That works because the reader splits a variable
// at its first "=" and unescapes nothing, so the padding and "+" of Base64 survive.
std::string launchURL(const std::vector<std::string>& arg, const std::vector<std::string>& arg2,
                      const std::string& key = kLaunchKey) {
  return "tessaralite://?arg=" + *encrypt(arg, key) + "&arg2=" + *encrypt(arg2, key);
}
// A value enciphered from a joined text as it is, without escaping its fields.
std::string rawValue(const std::string& joined) {
  // Uses the same key derivation and cipher as encrypt, so the result deciphers properly and only
  // its text is wrong. Texts such as "100%" cannot be made with encrypt, which would escape them.
  auto k = platform::crypto::aes256KeyFromPassphrase(kLaunchKey);
  auto c = platform::crypto::aes256CbcEncrypt(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(joined.data()), joined.size()), k);
  return platform::crypto::base64Encode(*c);
}
}  // namespace

// Empty pieces between two "&" vanish and a stray "?" before a name is dropped. Names must match
// in full, so "ar" does not find "arg", and a value keeps any further "=".
TEST(URLParserTest, SplitsTheQueryAndFindsValues) {
  URLParser p("app://host/path?a=1&&arg=xyz&?arg2=q=r&arg=second");
  EXPECT_EQ(p.variables(), (std::vector<std::string>{"a=1", "arg=xyz", "arg2=q=r", "arg=second"}));
  EXPECT_EQ(p.valueForVariable("arg"), "xyz");  // the first one
  EXPECT_EQ(p.valueForVariable("arg2"), "q=r");
  EXPECT_EQ(p.valueForVariable("a"), "1");
  EXPECT_FALSE(p.valueForVariable("ar"));
  EXPECT_FALSE(p.valueForVariable("b"));
}

TEST(URLParserTest, EdgeCases) {
  EXPECT_TRUE(URLParser("app://no-query").variables().empty());
  EXPECT_TRUE(URLParser("app://x?").variables().empty());
  // A value that ends right after "=" is missing.
  URLParser empty("app://x?arg=&arg2=v");
  EXPECT_FALSE(empty.valueForVariable("arg"));
  EXPECT_EQ(empty.valueForVariable("arg2"), "v");
  // Values are not unescaped.
  EXPECT_EQ(URLParser("a://?arg=%41b").valueForVariable("arg"), "%41b");
}

// "%" itself becomes %25, which is what makes the way back unambiguous. Unescaping gives nothing
// for a cut or non-hex sequence, nor for bytes such as %C3 alone that do not form UTF-8.
TEST(LaunchArgumentsTest, PercentEscapingKeepsTheUrlPunctuation) {
  EXPECT_EQ(percentEscape("a b;c/d?e=f&g%h#i\"é"), "a%20b;c/d?e=f&g%25h%23i%22%C3%A9");
  EXPECT_EQ(percentUnescape("a%20b;%C3%A9%25"), "a b;é%");
  EXPECT_FALSE(percentUnescape("abc%"));
  EXPECT_FALSE(percentUnescape("abc%4"));
  EXPECT_FALSE(percentUnescape("%zz"));
  EXPECT_FALSE(percentUnescape("%C3"));  // half a character
}

TEST(LaunchArgumentsTest, AwkwardFieldsComeBackUnchanged) {
  const std::vector<std::string> fields = {
      "user name@example.com", "pa ss%w&rd=?", "12345678", "Zürich – 東京", "", "tok+en/==", "message with\nnew line"};
  auto encoded = encrypt(fields, kLaunchKey);
  ASSERT_TRUE(encoded);
  // The value becomes part of a URL, so the Base64 text must not be wrapped into lines.
  EXPECT_EQ(encoded->find('\n'), std::string::npos);
  auto raw = decrypt(*encoded, kLaunchKey);
  ASSERT_TRUE(raw);
  // The empty fifth field has to survive the split; losing it would move the later fields up one
  // place.
  ASSERT_EQ(raw->size(), fields.size());
  // decrypt returns the fields still escaped, so a caller has to unescape each one after the
  // split, not before.
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(percentUnescape((*raw)[i]), fields[i]) << i;
}

TEST(LaunchArgumentsTest, KeyTakesItsFirst32Bytes) {
  // Every application derives the key bytes from the text the same way: its first 32 bytes.
  auto encoded = encrypt({"a", "b"}, kLaunchKey);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(decrypt(*encoded, kLaunchKey.substr(0, 32) + "something else"), (std::vector<std::string>{"a", "b"}));
  // Compares for "not equal" rather than "no result", so the check holds whether the wrong key is
  // refused or yields other text.
  EXPECT_NE(decrypt(*encoded, std::string(44, 'z')), (std::vector<std::string>{"a", "b"}));
}

TEST(LaunchArgumentsTest, DecodesACompleteLaunch) {
  // Fields are read by position: account, password and number from "arg"; site, token, LID, event
  // and message from "arg2".
  auto l = decodeLaunchURL(launchURL({"me", "pw", "12345678"}, {"site.example", "tok", "tessaracam", "liveview", "hi"}),
                           kLaunchKey);
  ASSERT_TRUE(l);
  EXPECT_EQ(l->strAccount(), "me");
  EXPECT_EQ(l->strPassword(), "pw");
  EXPECT_EQ(l->strTessaraNo(), "12345678");
  EXPECT_EQ(l->strSite(), "site.example");
  EXPECT_EQ(l->strAccessToken(), "tok");
  EXPECT_EQ(l->strLID(), "tessaracam");
  EXPECT_EQ(l->strEvent(), "liveview");
  EXPECT_EQ(l->strMessage(), "hi");
  // "arg2" may come first; extra fields are not read.
  const std::string swapped = "tessaralite://?arg2=" + *encrypt({"s", "t", "l", "back", "m", "extra"}, kLaunchKey) +
                              "&arg=" + *encrypt({"a", "p", "n", "x"}, kLaunchKey);
  auto s = decodeLaunchURL(swapped, kLaunchKey);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->strEvent(), "back");
  EXPECT_EQ(s->strTessaraNo(), "n");
}

// Each case spoils one thing in an otherwise valid launch, so the reason returned can only come
// from that. "arg" needs three fields and "arg2" five. Text that deciphers but is not UTF-8 is
// reported as BadCipher, the same as a wrong key.
TEST(LaunchArgumentsTest, MalformedLaunchesAreRefusedWithTheirReason) {
  const std::string arg = *encrypt({"me", "pw", "12345678"}, kLaunchKey);
  const std::string arg2 = *encrypt({"site", "tok", "tessaracam", "liveview", "hi"}, kLaunchKey);
  struct Case {
    const char* name;
    std::string url;
    LaunchError error;
  };
  // "QUJD" decodes to three bytes, and the cut removes at most six, so neither leaves whole
  // 16-byte AES blocks.
  const std::vector<Case> cases = {
      {"no query", "tessaralite://", LaunchError::MissingValue},
      {"arg missing", "tessaralite://?arg2=" + arg2, LaunchError::MissingValue},
      {"arg2 missing", "tessaralite://?arg=" + arg, LaunchError::MissingValue},
      {"arg empty", "tessaralite://?arg=&arg2=" + arg2, LaunchError::MissingValue},
      {"not base64 at all", "tessaralite://?arg=%%%%&arg2=" + arg2, LaunchError::BadCipher},
      {"base64 of a wrong length", "tessaralite://?arg=QUJD&arg2=" + arg2, LaunchError::BadCipher},
      {"cut ciphertext", "tessaralite://?arg=" + arg.substr(0, arg.size() - 8) + "&arg2=" + arg2,
       LaunchError::BadCipher},
      {"other key", "tessaralite://?arg=" + *encrypt({"me", "pw", "12345678"}, std::string(44, 'k')) + "&arg2=" + arg2,
       LaunchError::BadCipher},
      {"arg too short", "tessaralite://?arg=" + *encrypt({"me", "pw"}, kLaunchKey) + "&arg2=" + arg2,
       LaunchError::TooFewFields},
      {"arg2 too short", "tessaralite://?arg=" + arg + "&arg2=" + *encrypt({"s", "t", "l", "liveview"}, kLaunchKey),
       LaunchError::TooFewFields},
      {"bad escape", "tessaralite://?arg=" + arg + "&arg2=" + rawValue("s;t;l;liveview;100%"), LaunchError::BadEscape},
      {"not UTF-8", "tessaralite://?arg=" + arg + "&arg2=" + rawValue("s;t;l;liveview;\xff\xfe"),
       LaunchError::BadCipher},
  };
  for (const auto& c : cases) {
    // Set back for every case, so that a reason left over from the case before cannot make this
    // one pass.
    LaunchError e = LaunchError::None;
    EXPECT_FALSE(decodeLaunchURL(c.url, kLaunchKey, &e)) << c.name;
    EXPECT_EQ(e, c.error) << c.name;
  }
}
