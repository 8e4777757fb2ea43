/*
 * Checks the string scrambler, which XORs each byte of a text with a repeating table from the
 * settings and writes the result as hex, and the reader that reverses it. Expected values are
 * computed from the same settings table, and random UTF-8 is sent through both directions. The
 * other tests pin the 512-byte limit and the error given for each kind of refused input. Both
 * functions signal failure with an empty optional and give the reason through a ScrambleError
 * pointer that may be left out.
 */
#include "NSStringEncode.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/crypto/Digest.h"
#include "platform/foundation/Settings.h"

using namespace nsstring;

namespace {

std::vector<uint8_t> settingsTable() {
  std::vector<uint8_t> t;
  for (const auto& v : platform::settings("utility").at("stringScramblerTable")) t.push_back(v.get<uint8_t>());
  return t;
}

// Encodes one code point by hand: the first byte carries the length mark and the top bits, each
// later byte 0x80 plus six bits. For 0xE9 that is 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
// Surrogates are not checked here, so the caller must keep them out.
void appendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Random UTF-8 of at most maxBytes bytes, mixing one- to four-byte characters.
std::string randomUtf8(std::mt19937& rng, size_t maxBytes) {
  std::string s;
  std::uniform_int_distribution<int> kind(0, 3);
  while (true) {
    char32_t c = 0;
    switch (kind(rng)) {
      case 0:
        c = std::uniform_int_distribution<char32_t>(1, 0x7F)(rng);
        break;
      case 1:
        c = std::uniform_int_distribution<char32_t>(0x80, 0x7FF)(rng);
        break;
      case 2:
        // Surrogates are drawn again, because their encoded form is not valid UTF-8 and the round
        // trip needs valid text.
        do c = std::uniform_int_distribution<char32_t>(0x800, 0xFFFF)(rng);
        while (c >= 0xD800 && c <= 0xDFFF);
        break;
      default:
        c = std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(rng);
        break;
    }
    std::string next = s;
    appendUtf8(next, c);
    // Stops at the first character that does not fit, so none is cut in half. The result falls at
    // most three bytes short of the limit, and a limit of 0 gives an empty string.
    if (next.size() > maxBytes) return s;
    s = std::move(next);
  }
}

}  // namespace

TEST(NSStringEncode, ScramblesEachByteWithTheTable) {
  auto table = settingsTable();
  ASSERT_EQ(table.size(), 61u);
  std::string text;
  for (int i = 0; i < 130; ++i) text.push_back(static_cast<char>('a' + i % 26));  // wraps the table twice
  std::vector<uint8_t> expected(text.size());
  // Bytes 0, 61 and 122 all meet table entry 0; the 130 bytes make two full passes and eight bytes
  // of a third.
  for (size_t i = 0; i < text.size(); ++i) expected[i] = static_cast<uint8_t>(text[i]) ^ table[i % 61];
  EXPECT_EQ(encString(text), platform::crypto::toHex(expected));
  // A byte of 0x80 or above after combination still gives exactly two lower-case digits.
  auto hex = *encString("\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(hex.size(), 12u);
  for (char c : hex) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << hex;
}

TEST(NSStringEncode, EmptyTexts) {
  EXPECT_EQ(encString(""), "");
  EXPECT_EQ(showString(""), "");
}

TEST(NSStringEncode, RoundTripOfRandomUtf8UpTo512Bytes) {
  // A fixed seed repeats the same texts on every run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(20261213);
  size_t longOnes = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    size_t limit = std::uniform_int_distribution<size_t>(0, kScrambleMaxBytes)(rng);
    std::string text = randomUtf8(rng, limit);
    if (text.size() > 256) ++longOnes;
    // Starts as an error on purpose: the check for None below then proves that a successful call
    // resets it.
    ScrambleError err = ScrambleError::TooLong;
    auto hex = encString(text, &err);
    ASSERT_TRUE(hex) << text.size();
    EXPECT_EQ(err, ScrambleError::None);
    ASSERT_EQ(hex->size(), text.size() * 2);
    auto back = showString(*hex, &err);
    ASSERT_TRUE(back) << text.size();
    ASSERT_EQ(*back, text) << "length " << text.size();
  }
  // Limits are drawn evenly from 0 to 512, so roughly half of the 3000 texts pass 256 bytes, which
  // leaves a wide margin over 1000.
  EXPECT_GT(longOnes, 1000u);  // the range the old reader cut (257-512 bytes) is well covered
}

TEST(NSStringEncode, ExactlyAtTheBoundsAndBeyond) {
  std::string max(kScrambleMaxBytes, 'p');
  auto hex = encString(max);
  ASSERT_TRUE(hex);
  EXPECT_EQ(hex->size(), 1024u);
  EXPECT_EQ(showString(*hex), max);  // all 512 pairs come back, not 256

  ScrambleError err = ScrambleError::None;
  EXPECT_EQ(encString(std::string(kScrambleMaxBytes + 1, 'p'), &err), std::nullopt);
  EXPECT_EQ(err, ScrambleError::TooLong);
  // Adding "00" makes 1026 digits, or 513 bytes: even in length and valid hex, so only the size
  // limit can refuse it.
  EXPECT_EQ(showString(*hex + "00", &err), std::nullopt);
  EXPECT_EQ(err, ScrambleError::TooLong);
}

TEST(NSStringEncode, ReaderRefusesWhatTheWriterNeverWrote) {
  auto good = *encString("password");
  struct Case {
    std::string input;
    ScrambleError error;
  };
  // Each input breaks one rule only. Dropping a digit makes the length odd, while the other three
  // keep an even length and so must fail on a character: "z", "x" or a space put in place of one
  // digit.
  const Case cases[] = {
      {good.substr(1), ScrambleError::OddLength},
      {"zz" + good, ScrambleError::NotHex},
      {"0x12", ScrambleError::NotHex},
      {good.substr(0, 2) + " " + good.substr(3), ScrambleError::NotHex},
  };
  for (const auto& c : cases) {
    ScrambleError err = ScrambleError::None;
    EXPECT_EQ(showString(c.input, &err), std::nullopt) << c.input;
    EXPECT_EQ(err, c.error) << c.input;
  }
  // Upper-case digits are still digits.
  std::string upper = good;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(showString(upper), "password");
}

TEST(NSStringEncode, BytesThatAreNotTextAreRefused) {
  // Scramble an invalid UTF-8 sequence by hand: the reader must not hand back broken text.
  auto table = settingsTable();
  // 0xff and 0xfe never occur in UTF-8. XORed with the table here, they come back unchanged when
  // the reader applies the same table, so the hex is well formed and only the text check can fail.
  std::vector<uint8_t> raw = {static_cast<uint8_t>(0xff ^ table[0]), static_cast<uint8_t>(0xfe ^ table[1])};
  ScrambleError err = ScrambleError::None;
  EXPECT_EQ(showString(platform::crypto::toHex(raw), &err), std::nullopt);
  EXPECT_EQ(err, ScrambleError::NotText);
}
