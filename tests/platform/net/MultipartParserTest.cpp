// The multipart splitter must give the same parts whatever the chunking of the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/MultipartParser.h"

using platform::net::HeaderFields;
using platform::net::MultipartParser;

namespace {

// Feeds multipart streams to the parser in many different cuts and compares the parts that come
// out. run passes the chunks in order and calls finish, while its two callbacks open an entry in
// headers and bodies for each header block and append data to the newest body, so index k means
// the same part in both lists. The expected bodies are written out by hand or kept while the
// stream is built. Other tests look at boundary parsing and at the limit on a header block.
struct Parts {
  std::vector<HeaderFields> headers;
  std::vector<std::string> bodies;
};

Parts run(const std::string& boundary, const std::vector<std::string_view>& chunks, bool finish = true) {
  Parts out;
  // The callbacks write into out by reference, so out is declared before the parser. The body
  // callback uses back(), which needs the header callback to have run first, even for a part with
  // no header fields.
  MultipartParser p(boundary, {[&](const HeaderFields& f) {
                                 out.headers.push_back(f);
                                 out.bodies.emplace_back();
                               },
                               [&](std::span<const uint8_t> b) {
                                 out.bodies.back().append(reinterpret_cast<const char*>(b.data()), b.size());
                               }});
  // Every chunk must be accepted; streams meant to fail are fed to a parser directly and do not
  // come through here.
  for (auto chunk : chunks) EXPECT_TRUE(p.feed({reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()}));
  if (finish) p.finish();
  return out;
}

// Every part states its length. The second body is the 3 bytes "B\r\n", so its own line end must
// stay in the body while the one right after it belongs to the delimiter.
const std::string kCounted =
    "--bd\r\nContent-Type: image/jpeg\r\nContent-Length: 5\r\n\r\nAAAAA\r\n"
    "--bd\r\nContent-Type: image/jpeg\r\nContent-Length: 3\r\n\r\nB\r\n\r\n"
    "--bd\r\nContent-Type: image/jpeg\r\nContent-Length: 4\r\n\r\nCCCC\r\n--bd--\r\n";
// No lengths here, so each body ends where a delimiter is found. The stream has a preamble to
// skip, near-delimiters "--b" and "--xbd" inside bodies, an empty body, a part with an empty
// header block, and a last part with no closing delimiter.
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
    // The uncut run is checked against the expected bodies first, since its headers then serve as
    // the reference for every split.
    const Parts whole = run("bd", {s});
    ASSERT_EQ(whole.bodies, c.bodies);
    // Each cut leaves two non-empty chunks, so every delimiter, header line and line end gets
    // broken at each of its bytes once.
    for (size_t i = 1; i < s.size(); ++i) {
      const Parts split = run("bd", {std::string_view(s).substr(0, i), std::string_view(s).substr(i)});
      ASSERT_EQ(split.bodies, c.bodies) << "split at " << i;
      ASSERT_EQ(split.headers.size(), whole.headers.size());
      for (size_t k = 0; k < whole.headers.size(); ++k)
        ASSERT_EQ(split.headers[k].list, whole.headers[k].list) << "split at " << i;
    }
    std::vector<std::string_view> bytes;
    // The views must point into s itself: substr on the string would make temporaries that are
    // gone by the time run reads them.
    for (size_t i = 0; i < s.size(); ++i) bytes.push_back(std::string_view(s).substr(i, 1));
    EXPECT_EQ(run("bd", bytes).bodies, c.bodies);
  }
}

TEST(MultipartParserTest, LastPartWithoutClosingDelimiterIsFlushedAtFinish) {
  // Nothing after the second body shows that it is over, so the parser can only settle its end
  // when finish is called.
  const Parts p = run("bd", {"--bd\r\n\r\nfirst\r\n--bd\r\n\r\nsecond-without-end"});
  EXPECT_EQ(p.bodies, (std::vector<std::string>{"first", "second-without-end"}));
}

TEST(MultipartParserTest, BoundaryParameter) {
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace;boundary=myboundary"), "myboundary");
  // The parameter name matches in any letter case, the quotes are dropped with the space inside
  // kept, and the parameter after it is left out.
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace; Boundary=\"a b\"; x=1"), "a b");
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace"), std::nullopt);
  // An empty boundary counts as none, the same as a missing parameter.
  EXPECT_EQ(MultipartParser::boundaryOf("multipart/x-mixed-replace;boundary="), std::nullopt);
}

TEST(MultipartParserTest, OversizeHeaderBlockFails) {
  MultipartParser p("bd", {});
  // The header line never ends, so the parser has to give up on size alone: 70000 bytes is past
  // the 65536 that the limit test below works around.
  const std::string head = "--bd\r\nX: " + std::string(70000, 'h');
  EXPECT_FALSE(p.feed({reinterpret_cast<const uint8_t*>(head.data()), head.size()}));
  EXPECT_TRUE(p.failed());
}

namespace {

// Parts larger than what is joined to held-back bytes, with and without lengths, a header block
// close to the largest allowed, and bodies holding line ends and near-delimiters.
std::string largeStream(std::vector<std::string>& bodies) {
  std::string s = "--bd\r\n";
  for (size_t p = 0; p < 6; ++p) {
    std::string body(3000 + p * 2500, '\0');
    // A fixed formula fills the body with scattered byte values, the same on each run, so a
    // failure can be repeated.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 2654435761u) >> 11);
    // The text put in is exactly 8 characters long, so the body keeps its size and the length sent
    // below stays right.
    body.replace(body.size() / 2, 8, "\r\n--b-d\n");
    bodies.push_back(body);
    const bool counted = p % 2 == 0;
    s += "Content-Type: image/jpeg\r\n";
    // Only the fourth part carries this padding; with it the header block stays below 65536 bytes
    // but spans many chunks at most sizes.
    if (p == 3) s += "X-Pad: " + std::string(60000, 'p') + "\r\n";
    if (counted) s += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // The last part ends its header block with a bare line feed, which the parser must take as a
    // blank line too.
    s += p == 5 ? "\n" : "\r\n";
    s += body + "\r\n--bd" + (p == 5 ? "--\r\n" : "\r\n");
  }
  return s;
}

}  // namespace

TEST(MultipartParserTest, LargePartsGiveTheSamePartsInEveryChunkSize) {
  std::vector<std::string> bodies;
  const std::string s = largeStream(bodies);
  // Sizes run from 1 to 64 one by one and then in steps of 997: 1061, 2058 and so on up to 8040.
  // Small ones cut inside delimiters, large ones hold whole parts.
  for (size_t chunk = 1; chunk <= 9000; chunk += chunk < 64 ? 1 : 997) {
    std::vector<std::string_view> chunks;
    for (size_t at = 0; at < s.size(); at += chunk) chunks.push_back(std::string_view(s).substr(at, chunk));
    const Parts p = run("bd", chunks);
    // Compared inside ASSERT_TRUE so that a failure does not print tens of kilobytes of binary
    // bodies.
    ASSERT_TRUE(p.bodies == bodies) << "chunk " << chunk;
    ASSERT_EQ(p.headers.size(), bodies.size());
    EXPECT_EQ(p.headers[3].get("X-Pad").size(), 60000u);
  }
}

TEST(MultipartParserTest, HeaderBlockLimitDoesNotDependOnChunking) {
  // A block whose end line starts just inside the limit is accepted, one just outside fails,
  // whether it comes at once or byte by byte.
  for (const size_t pad : {size_t{65536 - 16}, size_t{65536}}) {
    // With "X: " and its line end, the header line takes 65525 bytes for the smaller pad and 65541
    // for the larger, one on each side of 65536.
    const std::string s = "--bd\r\nX: " + std::string(pad, 'h') + "\r\n\r\nbody\r\n--bd--\r\n";
    for (const size_t chunk : {s.size(), size_t{1}, size_t{4096}}) {
      MultipartParser p("bd", {});
      bool ok = true;
      // Feeding stops at the first refusal, so ok keeps that result. The minimum is needed because
      // a raw pointer and length, unlike substr, are not cut off at the end of the string.
      for (size_t at = 0; at < s.size() && ok; at += chunk)
        ok = p.feed({reinterpret_cast<const uint8_t*>(s.data()) + at, std::min(chunk, s.size() - at)});
      EXPECT_EQ(ok, pad < 65536) << "pad " << pad << " chunk " << chunk;
    }
  }
}
