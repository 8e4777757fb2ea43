/*
 * Checks random bytes and UUID strings by properties that hold whatever the values are: size,
 * shape, and no repeats.
 */
#include "platform/crypto/Random.h"

#include <set>

#include <gtest/gtest.h>

using namespace platform::crypto;

TEST(Random, BytesDifferBetweenCalls) {
  auto a = randomBytes(32);
  auto b = randomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  // Two equal 32-byte draws have a chance of 1 in 2^256.
  EXPECT_NE(a, b);
  EXPECT_TRUE(randomBytes(0).empty());
}

TEST(Random, UuidShapeVersionAndUniqueness) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    auto u = uuidString();
    ASSERT_TRUE(isUuidString(u)) << u;
    // Index 14 starts the third group, the version digit; index 19 starts the fourth, the variant.
    EXPECT_EQ(u[14], '4');
    EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos) << u;
    EXPECT_EQ(u, [&] {
      std::string up = u;
      for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return up;
    }());
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(Random, UuidShapeCheck) {
  // Lower case passes the shape check, so upper case is tested separately above.
  EXPECT_TRUE(isUuidString("123e4567-e89b-12d3-a456-426614174000"));
  EXPECT_FALSE(isUuidString("123e4567e89b12d3a456426614174000"));
  EXPECT_FALSE(isUuidString("123e4567-e89b-12d3-a456-42661417400g"));
  EXPECT_FALSE(isUuidString(""));
}
