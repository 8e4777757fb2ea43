#pragma once
// The name of a phone-or-tablet test instance ("phone", "tablet"), for the suites that run each
// test on both.
#include <gtest/gtest.h>

#include <string>

inline std::string idiomName(const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "tablet" : "phone";
}
