#include "NSStringCategories.h"

#include <gtest/gtest.h>

using namespace nsstring;

TEST(NSStringCategories, FilteredMAC) {
  EXPECT_EQ(filteredMAC("00:1A:2B:3C:4D:5E"), "001a2b3c4d5e");
  EXPECT_EQ(filteredMAC("001A2B3C4D5E"), "001a2b3c4d5e");
  EXPECT_EQ(filteredMAC(""), "");
  EXPECT_EQ(filteredMAC(":::"), "");
}

TEST(NSStringCategories, IsNumber) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"0123", true},
      {"12a3", false},
      {"-1", false},
      {"1.5", false},
      {" 1", false},
      {"\xd9\xa3\xd9\xa4", true},  // Arabic-Indic digits three and four
      {"\xef\xbc\x91", true},      // full-width one
      {"\xe2\x85\xa0", false},     // Roman numeral one is a number but not a decimal digit
      {"1\xff", false},            // not UTF-8
  };
  for (auto [text, expected] : cases) EXPECT_EQ(isNumber(text), expected) << text;
}

TEST(NSStringCategories, StringValue) {
  EXPECT_EQ(stringValue("abc"), "abc");
  EXPECT_EQ(stringValue(platform::Value(42)), "42");
  EXPECT_EQ(stringValue(platform::Value("x")), "x");
}

// Patterns are searches; only "^...$" covers the whole text, and then a trailing line end fails.
TEST(NSStringCategories, MatchesPattern) {
  struct Case {
    const char* text;
    const char* pattern;
    bool expected;
  };
  const Case cases[] = {
      {"a@b", "(\\S+)@(\\S+)", true},
      {"name a@b tail", "(\\S+)@(\\S+)", true},  // found inside
      {"ab", "(\\S+)@(\\S+)", false},
      {" @b", "(\\S+)@(\\S+)", false},
      {"abcdef", "^[!-~]{6,30}$", true},
      {"abcde", "^[!-~]{6,30}$", false},
      {"abcdefghijklmnopqrstuvwxyz0123", "^[!-~]{6,30}$", true},
      {"abcdefghijklmnopqrstuvwxyz01234", "^[!-~]{6,30}$", false},
      {"abc def", "^[!-~]{6,30}$", false},
      {"abcdef\n", "^[!-~]{6,30}$", false},
      {"abcdeé", "^[!-~]{6,30}$", false},
      {"abc", "[", false},        // does not compile
      {"\xff\xfe", ".+", false},  // not UTF-8
      {"", "^$", true},
  };
  for (const auto& c : cases) EXPECT_EQ(matchesPattern(c.text, c.pattern), c.expected) << c.text << " ~ " << c.pattern;
}
