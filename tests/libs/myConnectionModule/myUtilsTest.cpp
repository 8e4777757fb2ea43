#include <gtest/gtest.h>

#include "myUtils.h"

TEST(myUtilsTest, RelayIdentifiers) {
  struct Case {
    std::optional<std::string> text;
    bool ok;
  };
  for (const auto& c : {Case{"0123456789abcdef", true}, Case{"ABCDEF123", true}, Case{"01234567", false},
                        Case{"0123456789abcdeg", false}, Case{"", false}, Case{std::nullopt, false},
                        Case{" 0123456789", false}, Case{"0123456789\n", false}}) {
    EXPECT_EQ(myUtils::isTessaraBID(c.text), c.ok) << c.text.value_or("(none)");
    EXPECT_EQ(myUtils::isTessaraDID(c.text), c.ok) << c.text.value_or("(none)");
  }
}

TEST(myUtilsTest, RegexMatchIsWholeString) {
  EXPECT_TRUE(myUtils::regexMatch("abc123", "[a-z]+\\d+"));
  EXPECT_FALSE(myUtils::regexMatch("abc123!", "[a-z]+\\d+"));
  EXPECT_FALSE(myUtils::regexMatch("anything", ""));
  EXPECT_FALSE(myUtils::regexMatch("anything", std::nullopt));
  EXPECT_FALSE(myUtils::regexMatch(std::nullopt, ".*"));
  EXPECT_FALSE(myUtils::regexMatch("x", "("));                         // a bad pattern is no match, not a crash
  EXPECT_TRUE(myUtils::regexMatch("\xc3\xa9t\xc3\xa9", "\\p{L}{3}"));  // letters, not bytes
}

TEST(myUtilsTest, Ports) {
  EXPECT_FALSE(myUtils::isValidPort(0));
  EXPECT_TRUE(myUtils::isValidPort(1));
  EXPECT_TRUE(myUtils::isValidPort(65535));
  EXPECT_FALSE(myUtils::isValidPort(65536));
}

TEST(myUtilsTest, Addresses) {
  EXPECT_FALSE(myUtils::isValidIP(""));
  EXPECT_FALSE(myUtils::isValidIP(std::nullopt));
  EXPECT_TRUE(myUtils::isValidIP("192.168.0.1"));
  EXPECT_TRUE(myUtils::isValidIP("127.0.0.1"));
  EXPECT_TRUE(myUtils::isValidIP("::1"));
  EXPECT_TRUE(myUtils::isValidIP("localhost"));
  // Neither an address nor a name that resolves. Its empty label cannot be put in a DNS query, so
  // the look-up fails on this machine without asking any resolver.
  EXPECT_FALSE(myUtils::isValidIP("999.1.1.1..invalid"));
}
