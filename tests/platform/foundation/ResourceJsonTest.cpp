// The bundled JSON resources are read with a parser that keeps the last of two equal keys, so a
// repeated key silently replaces an entry (a picture, a text, a setting). None may hold one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/foundation/Paths.h"

namespace {

// Keys that appear twice in one object, as "path/key", found while parsing.
std::vector<std::string> repeatedKeys(const std::string& text) {
  std::vector<std::set<std::string>> open;
  std::vector<std::string> repeated;
  auto onEvent = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& value) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) open.emplace_back();
    if (event == E::object_end && !open.empty()) open.pop_back();
    if (event == E::key && !open.empty() && !open.back().insert(value.get<std::string>()).second)
      repeated.push_back(value.get<std::string>());
    return true;
  };
  const auto parsed = nlohmann::json::parse(text, onEvent);
  EXPECT_FALSE(parsed.is_discarded());
  return repeated;
}

TEST(ResourceJsonTest, FindsARepeatedKeyAtAnyDepth) {
  EXPECT_EQ(repeatedKeys(R"({"a": {"x": 1, "x": 2}, "b": {"x": 3}})"), std::vector<std::string>{"x"});
  EXPECT_TRUE(repeatedKeys(R"({"a": {"x": 1}, "b": [{"x": 1}, {"x": 2}]})").empty());
}

TEST(ResourceJsonTest, NoBundledResourceRepeatsAKey) {
  const auto root = platform::paths::resourcesDirectory();
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    ++files;
    EXPECT_TRUE(repeatedKeys(ss.str()).empty()) << ::testing::PrintToString(repeatedKeys(ss.str()));
  }
  EXPECT_GT(files, 3u);
}

}  // namespace
