// The multipart splitter must give the same parts whatever the chunking of the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/MultipartParser.h"

using platform::net::HeaderFields;
using platform::net::MultipartParser;

namespace {

struct Parts {
  std::vector<HeaderFields> headers;
  std::vector<std::string> bodies;
};

Parts run(const std::string& boundary, const std::vector<std::string_view>& chunks, bool finish = true) {
  Parts out;
  MultipartParser p(boundary, {[&](const HeaderFields& f) {
                                 out.headers.push_back(f);
                                 out.bodies.emplace_back();
                               },
                               [&](std::span<const uint8_t> b) {
                                 out.bodies.back().append(reinterpret_cast<const char*>(b.data()), b.size());
                               }});
  for (auto chunk : chunks) EXPECT_TRUE(p.feed({reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()}));
  if (finish) p.finish();
  return out;
}

const std::string kCounted =
    "--bd\r\nContent-Type: image/jpeg\r\nContent-Length: 5\r\n\r\nAAAAA\r\n"
    "--bd\r\nContent-Type: image/jpeg\r\nContent-Length: 3\r\n\r\nB\r\n\r\n"
    "--bd\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\nCCCC\r\n--bd--\r\n";
const std::string kScanned =
    "preamble\r\n--bd\r\nContent-Type: image/jpeg\r\n\r\nAA--bAA\r\n"
    "--bd\r\nContent-Type: text/plain\r\n\r\n\r\n--bd\r\n\r\n--xbd\r\n--bd\r\nX-Last: 1\r\n\r\nlast";

}  // namespace

TEST(MultipartParserTest, SplitAtEveryByteGivesTheSameParts) {
  struct Case {
    const std::string* stream;
    std::vector<std::string> bodies;
  };
  const std::vector<Case> cases = {
      {&kCounted, {"AAAAA", "B\r\n", "CCCC"}},
      {&kScanned, {"AA--bAA", "", "--xbd", "last"}},
  };
  for (const auto& c : cases) {
    const std::string& s = *c.stream;
    const Parts whole = run("bd", {s});
    ASSERT_EQ(whole.bodies, c.bodies);
    for (size_t i = 1; i < s.size(); ++i) {
      const Parts split = run("bd", {std::string_view(s).substr(0, i), std::string_view(s).substr(i)});
      ASSERT_EQ(split.bodies, c.bodies) << "split at " << i;
      ASSERT_EQ(split.headers.size(), whole.headers.size());
      for (size_t k = 0; k < whole.headers.size(); ++k)
        ASSERT_EQ(split.headers[k].list, whole.headers[k].list) << "split at " << i;
    }
    std::vector<std::string_view> bytes;
    for (size_t i = 0; i < s.size(); ++i) bytes.push_back(std::string_view(s).substr(i, 1));
    EXPECT_EQ(run("bd", bytes).bodies, c.bodies);
  }
}

TEST(MultipartParserTest, LastPartWithoutClosingDelimiterIsFlushedAtFinish) {
  const Parts p = run("bd", {"--bd\r\n\r\nfirst\r\n--bd\r\n\r\nsecond-without-end"});
  EXPECT_EQ(p.bodies, (std::vector<std::string>{"first", "second-without-end"}));
}

TEST(MultipartParserTest, BoundaryParameter) {
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace;boundary=myboundary"), "myboundary");
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace; Boundary=\"a b\"; x=1"), "a b");
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace"), std::nullopt);
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace;boundary="), std::nullopt);
}

TEST(MultipartParserTest, OversizeHeaderBlockFails) {
  MultipartParser p("bd", {});
  const std::string head = "--bd\r\nX: " + std::string(70000, 'h');
  EXPECT_FALSE(p.feed({reinterpret_cast<const uint8_t*>(head.data()), head.size()}));
  EXPECT_TRUE(p.failed());
}
