/*
 * Checks that the trace mask decides which debug lines are formatted and printed. The fixture
 * installs a sink that stores lines in a process-wide vector, and clears the vector and the
 * evaluation counter before a test. Afterwards it sets the mask back to zero, which the first test
 * relies on.
 */
#include "myDebugPrint.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::string>& captured() {
  static std::vector<std::string> lines;
  return lines;
}
// The sink is a plain function with no object of its own, so it reaches the stored lines through
// captured(). It copies the text into a std::string.
void capture(const char* line) {
  captured().emplace_back(line);
}

// A value whose formatting must never happen while its bit is off.
int g_evaluations = 0;
const char* counted(const char* s) {
  ++g_evaluations;
  return s;
}

class myDebugPrintTest : public testing::Test {
 protected:
  void SetUp() override {
    captured().clear();
    g_evaluations = 0;
    mytrace::setSink(&capture);
  }
  void TearDown() override {
    mytrace::setMask(0);
    mytrace::setSink(nullptr);
  }
};

}  // namespace

TEST_F(myDebugPrintTest, MaskStartsAtZeroAndWritesNothing) {
  EXPECT_EQ(mytrace::mask(), 0u);
  // Walks the twenty single bits from 1 to 0x80000.
  for (uint64_t bit = 1; bit <= 0x80000; bit <<= 1)
    myDebugPrint(bit, "%p >> %s", static_cast<void*>(nullptr), counted("x"));
  EXPECT_TRUE(captured().empty());
  EXPECT_EQ(g_evaluations, 0);  // arguments are not even evaluated
}

TEST_F(myDebugPrintTest, OnlyMatchingBitsPrint) {
  mytrace::setMask(0x2000);
  myDebugPrint(0x2000, "%p >> %s korvono=%s", reinterpret_cast<void*>(0x10), "camStartVideo", "ABCD1234");
  myDebugPrint(0x40000, "router line");
  myDebugPrint(0x1, "error line");
  ASSERT_EQ(captured().size(), 1u);
  EXPECT_NE(captured()[0].find(">> camStartVideo korvono=ABCD1234"), std::string::npos);

  // A level bit in the mask prints that level from every module.
  captured().clear();
  mytrace::setMask(0x1);
  myDebugPrint(0x1, "%s() failed...", "connect");
  myDebugPrint(0x2, "warning");
  ASSERT_EQ(captured().size(), 1u);
  EXPECT_EQ(captured()[0], "connect() failed...");
}

TEST_F(myDebugPrintTest, LongLinesAreNotCut) {
  mytrace::setMask(0x8);
  // 3000 characters plus the two brackets must arrive as one line of 3002.
  std::string big(3000, 'q');
  myDebugPrint(0x8, "<%s>", big.c_str());
  ASSERT_EQ(captured().size(), 1u);
  EXPECT_EQ(captured()[0], "<" + big + ">");
}
