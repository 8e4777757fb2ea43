/*
 * Pins down how loosely typed values become integers, booleans, doubles and text. Tables of texts
 * fix the parsing rules, and the later tests check that numbers, booleans, null and dictionaries
 * follow matching ones. In these cases input that cannot be read gives zero, false or an empty
 * text instead of an error.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <limits>

using platform::Value;

// Leading blanks are skipped, then one sign, then digits up to the first other character: "12.9"
// gives 12, "0x10" stops at the x and gives 0, and "- 5" gives 0 because a blank follows the sign.
// Numbers out of range stop at the nearest limit.
TEST(Value, IntegerValueOfText) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"42", 42},         {"  42", 42},   {"\t-17abc", -17}, {"+8", 8},          {"abc", 0},
      {"", 0},            {"-", 0},       {"12.9", 12},      {"0x10", 0},        {" 007", 7},
      {"- 5", 0},         {"1e3", 1},     {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::intValueOf(c.text), c.expected) << '"' << c.text << '"';
}

// Blanks, a sign and leading zeros are passed over, and the next character decides: Y, T or 1 to 9
// in these cases mean true. So "  +0001" is true, while "000" runs out of characters and "x1"
// stops at the x.
TEST(Value, BooleanValueOfText) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {
      {"Y", true},  {"yes", true}, {"T", true},   {"true", true}, {"1", true},   {"9", true},  {"  +0001", true},
      {"-5", true}, {"N", false},  {"no", false}, {"0", false},   {"000", false}, {"", false}, {"false", false},
      {"  ", false}, {"x1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::boolValueOf(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Value, ReadsNumbersBooleansAndTextsAlike) {
  EXPECT_EQ(platform::intValue(Value(5)), 5);
  EXPECT_EQ(platform::intValue(Value("5")), 5);
  EXPECT_EQ(platform::intValue(Value(5.9)), 5);
  EXPECT_EQ(platform::intValue(Value(true)), 1);
  EXPECT_EQ(platform::intValue(Value()), 0);
  // Clamped to the signed maximum; a plain cast would give -1.
  EXPECT_EQ(platform::intValue(Value(std::numeric_limits<uint64_t>::max())), std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(platform::boolValue(Value("Y")));
  EXPECT_TRUE(platform::boolValue(Value(2)));
  EXPECT_FALSE(platform::boolValue(Value(0.0)));
  EXPECT_DOUBLE_EQ(platform::doubleValue(Value(" 2.5x")), 2.5);
}

TEST(Value, DescribesAsTextForm) {
  EXPECT_EQ(platform::describe(Value("abc")), "abc");
  EXPECT_EQ(platform::describe(Value(12)), "12");
  EXPECT_EQ(platform::describe(Value(-3)), "-3");
  EXPECT_EQ(platform::describe(Value(2.0)), "2");
  EXPECT_EQ(platform::describe(Value(0.5)), "0.5");
  EXPECT_EQ(platform::describe(Value(true)), "1");
  EXPECT_EQ(platform::describe(Value()), "(null)");
  Value d = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(platform::describe(d), R"({"b":1,"a":2})") << "keys keep insertion order";
  EXPECT_EQ(platform::stringValue(d, "a"), "2");
  EXPECT_EQ(platform::stringValue(d, "missing"), "");
  EXPECT_EQ(platform::stringValue(Value("not a dict"), "a"), "");
}
