// The SD-card pages' store of the camera's answers: records by kind, and the folders under a path
// of the cumulative tree.
#include <gtest/gtest.h>

#include "Classes/SDPlayback/SDPlayback_DataKeeper.h"

using platform::Value;

namespace {

TEST(SDPlaybackDataKeeper, KeepsACopyPerKindAndIgnoresNothingAndUnknownKinds) {
  SDPlayback_DataKeeper k;
  for (uint64_t kind : {0, 1, 2, 3}) EXPECT_FALSE(k.getDictWithType(kind)) << kind;
  Value recorder{{"recycle", "1"}, {"recordEnable", "1"}};
  k.setDict(recorder, 0);
  k.setDict(Value{{"SDCARD_Status", "1"}}, 1);
  k.setDict(Value{{"num", "2"}}, 2);
  k.setDict(Value{{"x", "y"}}, 3);
  recorder["recycle"] = "0";  // the caller's later change does not reach the keeper
  EXPECT_EQ(platform::stringValue(*k.getDictWithType(0), "recycle"), "1");
  EXPECT_EQ(*k.getObjectbyType(1, "SDCARD_Status"), "1");
  EXPECT_EQ(*k.getObjectbyType(2, "num"), "2");
  EXPECT_FALSE(k.getDictWithType(3));
  EXPECT_FALSE(k.getObjectbyType(3, "x"));
  EXPECT_FALSE(k.getObjectbyType(1, "total"));
  // An answer that lacks a group stores nothing: the record stays.
  k.setDict(Value(), 1);
  EXPECT_EQ(*k.getObjectbyType(1, "SDCARD_Status"), "1");
  k.show_info();
}

TEST(SDPlaybackDataKeeper, FoldersByPath) {
  SDPlayback_DataKeeper k;
  // No listing yet: every path gives nothing.
  for (const std::optional<std::string>& p : {std::optional<std::string>(), std::optional<std::string>("20261213"),
                                              std::optional<std::string>("20261213/10")})
    EXPECT_FALSE(k.getFoldersByPath(p));
  const Value files = Value::array({Value{{"Name", "a.mp4"}, {"URL", "u"}, {"URLHTTPS", "s"}}});
  const Value tree{
      {"num", "3"},
      {"folders",
       Value::array({Value{{"path", "20261213"},
                           {"folders", Value::array({Value{{"path", "01"}, {"files", files}},
                                                     Value{{"path", "10"}, {"files", Value::array()}}})}},
                     Value{{"path", "20261213"}, {"folders", Value::array({Value{{"path", "23"}, {"files", files}}})}},
                     Value{{"path", "20261214"}}})}};
  k.setDict(tree, 2);
  struct Case {
    std::optional<std::string> path;
    std::optional<size_t> size;  // none: nothing
  };
  const Case cases[] = {
      {std::nullopt, 3},                    // the days, in the camera's order
      {"", std::nullopt},                   // one empty name matches no day
      {"20261213", 2},                      // a day's hours; the repeated day's first entry wins
      {"20261214", std::nullopt},           // a day without hour entries
      {"20261215", std::nullopt},           // an unknown day
      {"20261213/01", 1},                   // an hour's files
      {"20261213/1", std::nullopt},         // names are text: "1" is not "01"
      {"20261213/10", std::nullopt},        // an hour without files
      {"20261213/23", std::nullopt},        // only in the repeated day's second entry
      {"20261213/01/a.mp4", std::nullopt},  // three names
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.value_or("(none)"));
    auto got = k.getFoldersByPath(c.path);
    ASSERT_EQ(got.has_value(), c.size.has_value());
    if (got) {
      EXPECT_EQ(got->size(), *c.size);
    }
  }
  EXPECT_EQ(platform::stringValue((*k.getFoldersByPath("20261213/01"))[0], "Name"), "a.mp4");
  // A tree without days.
  k.setDict(Value{{"num", "0"}, {"folders", Value::array()}}, 2);
  EXPECT_FALSE(k.getFoldersByPath(std::nullopt));
}

}  // namespace
