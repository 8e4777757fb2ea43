// The stream parser against streams framed in code: every header kind, every chunking, garbage
// between frames, and the edge cases of each header format.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "libs/myConnectionModule/myBuffer.h"
#include "libs/tessaraCameraModule/myStreamParser.h"
#include "support/media_fixtures.h"

namespace fx = tessara::testing::media;
using Bytes = std::vector<uint8_t>;

namespace {

// The defaulted comparison covers both fields, so a body with the right bytes but the wrong coding
// type still fails a check.
struct Body {
  Bytes bytes;
  uint16_t codingType;
  bool operator==(const Body&) const = default;
};

// Keeps what the parser reports in order of arrival, with events and bodies in separate lists. How
// the two interleave is therefore not recorded.
class Recorder : public myStreamParserDelegate {
 public:
  void onStreamParser(myStreamParser& parser, int64_t event) override {
    events.push_back(event);
    // The description is read inside the callback, so each entry shows what the parser held at the
    // moment it announced that header.
    if (event == myStreamParser::kEventHeaderFound) descriptions.push_back(parser.asbc());
  }
  void onStreamParser(myStreamParser&, myBuffer& body, uint16_t codingType) override {
    // The body arrives as a reference to a buffer, so its unread bytes are copied out. Comparisons
    // made after the whole stream was fed then do not depend on what happens to that buffer later.
    const auto u = body.unread();
    bodies.push_back({Bytes(u.begin(), u.end()), codingType});
  }
  std::vector<int64_t> events;
  std::vector<Body> bodies;
  std::vector<platform::media::AudioStreamBasicDescription> descriptions;
};

// Both bounds are inclusive. The distribution works in int because std::uniform_int_distribution
// is not defined for 8-bit types. The generator is passed by reference, so successive calls
// continue one sequence, and the fixed seeds in the cases make every run build the same stream.
Bytes randomBytes(std::mt19937& rng, size_t n, uint8_t lo = 0, uint8_t hi = 255) {
  std::uniform_int_distribution<int> d(lo, hi);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(d(rng));
  return b;
}

// Garbage that cannot hold any identifier: no zero bytes, no ASCII.
Bytes garbage(std::mt19937& rng, size_t n) {
  return randomBytes(rng, n, 0x80, 0xFF);
}

void append(Bytes& out, const Bytes& b) {
  out.insert(out.end(), b.begin(), b.end());
}

// One parser with its recorder and input buffer. The buffer lives across chunks: bytes the parser
// leaves unread stay in front of the next chunk, which is how a header or body split between
// chunks can be completed.
struct Feed {
  std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
  std::shared_ptr<myStreamParser> parser;
  std::shared_ptr<myBuffer> buffer = myBuffer::initWithCapacity(64 * 1024);

  Feed(int64_t type, uint64_t bodyCapacity = 0x200000) {
    parser = myStreamParser::initWithDelegate(delegate, bodyCapacity, type);
  }
  void chunk(const Bytes& b) { chunk(b.data(), b.size()); }
  void chunk(const uint8_t* p, size_t n) {
    // A short append would lose stream bytes and make later failures misleading, so it is fatal.
    // ASSERT_EQ returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_EQ(buffer->appendBytes(p, n), n);
    parser->bufferProcess(*buffer);
  }
  // The last chunk takes what is left: 10 bytes in chunks of 4 go in as 4, 4 and 2. The size must
  // not be zero, or the offset would never advance.
  void inChunksOf(const Bytes& stream, size_t size) {
    for (size_t off = 0; off < stream.size(); off += size)
      chunk(stream.data() + off, std::min(size, stream.size() - off));
  }
};

// A framed stream and what the parser must deliver from it. The stream ends with a sentinel frame
// (its body may legitimately wait for more bytes), so every expected body must be out.
struct ParserCase {
  std::string name;
  int64_t type;
  Bytes stream;
  std::vector<Body> expected;
  // Header-found events due without the sentinel, whose own header may add one more.
  size_t expectedHeaderEvents;
};

ParserCase acsAudioCase() {
  std::mt19937 rng(1);
  ParserCase c{"ACS audio", myStreamParser::kTypeACSAudio, {}, {}, 0};
  // Sizes and gaps of 39, 40 and 41 sit around the 40-byte header length, where an off-by-one in
  // the search or in the body count would show.
  const size_t sizes[] = {320, 1, 0, 40, 39, 41, 700};
  const size_t gaps[] = {3, 0, 1, 39, 40, 100, 7};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    append(c.stream, garbage(rng, gaps[i]));
    const Bytes body = randomBytes(rng, sizes[i]);
    append(c.stream, fx::frameACSAudio(body, 8000, 16, static_cast<uint32_t>(i)));
    // An empty body still has a header to announce but gives no body callback, so this case
    // expects seven header events and six bodies.
    if (!body.empty()) c.expected.push_back({body, 0});
    ++c.expectedHeaderEvents;
  }
  append(c.stream, fx::frameACSAudio(randomBytes(rng, 10), 8000, 16));
  return c;
}

ParserCase acsVideoCase() {
  std::mt19937 rng(2);
  ParserCase c{"ACS video", myStreamParser::kTypeACSVideo, {}, {}, 0};
  const size_t sizes[] = {1500, 2, 40, 300, 39};
  const size_t gaps[] = {0, 5, 39, 1, 80};
  const uint16_t types[] = {0, 1, 1, 10, 1};
  for (size_t i = 0; i < std::size(sizes); ++i) {
    append(c.stream, garbage(rng, gaps[i]));
    // Bodies look like H.264: start codes inside must not confuse the framing.
    Bytes body = randomBytes(rng, sizes[i]);
    // Writes a start code and a NAL byte over the first four bytes. The 2-byte body is too short
    // for that and stays random.
    if (body.size() > 4) body[0] = 0, body[1] = 0, body[2] = 1, body[3] = 0x65;
    append(c.stream, fx::frameACSVideo(body, types[i], static_cast<uint32_t>(i), 640, 352));
    c.expected.push_back({body, types[i]});
    ++c.expectedHeaderEvents;
  }
  append(c.stream, fx::frameACSVideo(randomBytes(rng, 10), 1));
  return c;
}

ParserCase kethCase() {
  std::mt19937 rng(3);
  ParserCase c{"KETH V3", myStreamParser::kTypeKETHV3, {}, {}, 0};
  append(c.stream, garbage(rng, 11));
  append(c.stream, fx::frameKETHSystemHeader());
  struct F {
    uint8_t type;
    size_t size;
    size_t gap;
    int coding;  // -1: no body expected
  };
  // Types 1, 2, 4 and 5 carry bodies, delivered with coding type 0 for type 1 and 1 for the
  // others. Sizes 19, 20 and 41 sit around the 20-byte frame header and the 41-byte system header.
  const F frames[] = {{1, 900, 0, 0}, {2, 20, 3, 1}, {5, 160, 0, 1}, {9, 0, 19, -1},
                      {4, 41, 21, 1}, {0, 0, 2, -1}, {5, 1, 0, 1},   {1, 19, 1, 0}};
  for (const auto& f : frames) {
    append(c.stream, garbage(rng, f.gap));
    // Type 0 in the table stands for a whole system header, built by its own helper; the size and
    // coding columns are not used for it.
    if (f.type == 0) {
      append(c.stream, fx::frameKETHSystemHeader());
      continue;
    }
    const Bytes body = randomBytes(rng, f.size);
    append(c.stream, fx::frameKETH(f.type, body));
    // Type 9 and the system header count neither as a body nor as a header event. Six of the eight
    // rows are counted, and the upper bound in the test leaves room for just one more, the
    // sentinel's.
    if (f.coding >= 0) {
      c.expected.push_back({body, static_cast<uint16_t>(f.coding)});
      ++c.expectedHeaderEvents;
    }
  }
  append(c.stream, fx::frameKETH(2, randomBytes(rng, 10)));
  return c;
}

ParserCase waveCase() {
  std::mt19937 rng(4);
  ParserCase c{"RIFF/WAVE", myStreamParser::kTypeRIFFWave, {}, {}, 1};
  append(c.stream, garbage(rng, 45));
  append(c.stream, fx::riffWaveHeader(16000, 16));
  const Bytes audio = randomBytes(rng, 3 * 1024 + 500);
  append(c.stream, audio);
  // With 3572 bytes of audio the offsets 0, 1024 and 2048 pass; at 3072 a full block would end at
  // 4096, so the last 500 bytes are not expected as a body.
  for (size_t off = 0; off + 1024 <= audio.size(); off += 1024)
    c.expected.push_back(
        {Bytes(audio.begin() + static_cast<ptrdiff_t>(off), audio.begin() + static_cast<ptrdiff_t>(off + 1024)), 0});
  // The stream ends mid-block; the sentinel is the rest of that block.
  return c;
}

// The parameter is a function rather than a finished case, so a stream is built when its test
// runs, not when the suite is registered.
class EveryChunking : public ::testing::TestWithParam<ParserCase (*)()> {};

// Sizes run from one byte at a time up to the whole stream in one call, so every header and body
// gets split at every possible offset by some run.
TEST_P(EveryChunking, DeliversEveryBodyOnceInOrderForEveryChunkSize) {
  const ParserCase c = GetParam()();
  for (size_t size = 1; size <= c.stream.size(); ++size) {
    // Room for the longest body here: a parser per chunk size, each with a camera's 2 MiB body
    // buffer, had this test zero-fill gigabytes.
    Feed f(c.type, 64 * 1024);
    f.inChunksOf(c.stream, size);
    SCOPED_TRACE(c.name + " chunk size " + std::to_string(size));
    ASSERT_EQ(f.parser->streamParserState() == myStreamParser::kStateStopped, false);
    ASSERT_GE(f.delegate->bodies.size(), c.expected.size());
    // One extra body is allowed because the sentinel's may or may not be out yet. For ACS audio
    // that means six or seven. Its content is not compared.
    ASSERT_LE(f.delegate->bodies.size(), c.expected.size() + 1);
    for (size_t i = 0; i < c.expected.size(); ++i) ASSERT_EQ(f.delegate->bodies[i], c.expected[i]) << "body " << i;
    size_t found = 0;
    for (auto e : f.delegate->events) {
      // Any other event, such as the one that accompanies a stop, fails here.
      ASSERT_EQ(e, myStreamParser::kEventHeaderFound);
      ++found;
    }
    ASSERT_GE(found, c.expectedHeaderEvents);
    ASSERT_LE(found, c.expectedHeaderEvents + 1);
  }
}

// The names are matched by position, so this array must keep the order and length of the list
// given to the suite below. The name inside ParserCase cannot serve: it holds spaces and a slash,
// which GoogleTest does not accept in test names.
std::string caseName(const ::testing::TestParamInfo<ParserCase (*)()>& info) {
  static const char* const kNames[] = {"ACSAudio", "ACSVideo", "KETHV3", "RIFFWave"};
  return kNames[info.index];
}

INSTANTIATE_TEST_SUITE_P(HeaderKinds, EveryChunking,
                         ::testing::Values(&acsAudioCase, &acsVideoCase, &kethCase, &waveCase), caseName);

TEST(myStreamParser, AcsAudioHeaderAfterStrayBytesSetsTheAudioDescription) {
  Feed f(myStreamParser::kTypeACSAudio);
  const Bytes body(320, 0x55);
  Bytes chunk = {1, 2, 3};
  append(chunk, fx::frameACSAudio(body, 8000, 16));
  // The 200 bytes hold 3 stray bytes, the 40-byte header and 157 of the 320 body bytes: enough to
  // announce the header, not enough to deliver the body. The remaining 163 bytes complete it.
  f.chunk(Bytes(chunk.begin(), chunk.begin() + 200));
  EXPECT_EQ(f.delegate->events, std::vector<int64_t>{0});
  EXPECT_TRUE(f.delegate->bodies.empty());
  const auto d = f.parser->asbc();
  EXPECT_EQ(d.mSampleRate, 8000);
  EXPECT_EQ(d.mFormatID, platform::media::kAudioFormatULaw);
  EXPECT_EQ(d.mBytesPerFrame, 2u);
  EXPECT_EQ(d.mBytesPerPacket, 2u);
  EXPECT_EQ(d.mFramesPerPacket, 1u);
  EXPECT_EQ(d.mChannelsPerFrame, 1u);
  EXPECT_EQ(d.mBitsPerChannel, 16u);
  f.chunk(Bytes(chunk.begin() + 200, chunk.end()));
  ASSERT_EQ(f.delegate->bodies.size(), 1u);
  EXPECT_EQ(f.delegate->bodies[0].bytes, body);
}

TEST(myStreamParser, HeaderSplitAfterGarbageIsKeptForTheNextChunk) {
  // 60 bytes without an identifier, then the first half of a header: only the searched bytes go.
  Feed f(myStreamParser::kTypeACSAudio);
  std::mt19937 rng(9);
  const Bytes body(100, 0x42);
  const Bytes frame = fx::frameACSAudio(body, 8000, 16);
  Bytes first = garbage(rng, 60);
  first.insert(first.end(), frame.begin(), frame.begin() + 20);
  f.chunk(first);
  // Of the 80 bytes fed, fewer than 40 may remain, yet the 20 header bytes must be among them, or
  // the body below could not be found.
  EXPECT_LT(f.buffer->length(), ACSAudioHeader::kSize);
  EXPECT_TRUE(f.delegate->events.empty());
  f.chunk(Bytes(frame.begin() + 20, frame.end()));
  ASSERT_EQ(f.delegate->bodies.size(), 1u);
  EXPECT_EQ(f.delegate->bodies[0].bytes, body);
}

TEST(myStreamParser, ShortChunkWithoutIdentifierWaits) {
  Feed f(myStreamParser::kTypeACSAudio);
  std::mt19937 rng(10);
  // One byte short of a full header, so nothing may be consumed yet.
  f.chunk(garbage(rng, 39));
  EXPECT_EQ(f.buffer->length(), 39u);
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateSeekingHeader);
}

TEST(myStreamParser, WaveBodiesAreBlocksOf1024) {
  Feed f(myStreamParser::kTypeRIFFWave);
  f.chunk(fx::riffWaveHeader(8000, 16));
  const auto d = f.parser->asbc();
  EXPECT_EQ(d.mFormatID, platform::media::kAudioFormatLinearPCM);
  EXPECT_EQ(d.mFormatFlags, 12u);
  EXPECT_EQ(d.mSampleRate, 8000);
  EXPECT_EQ(d.mBytesPerFrame, 2u);
  Bytes audio(1500);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<uint8_t>(i * 7);
  f.chunk(audio);
  ASSERT_EQ(f.delegate->bodies.size(), 1u);
  EXPECT_EQ(f.delegate->bodies[0].bytes, Bytes(audio.begin(), audio.begin() + 1024));
  // 1500 bytes fill one block and put 476 into the next, which leaves 548 to come.
  EXPECT_EQ(f.parser->contentLengthRemain(), 1024u - 476u);
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateReadingBody);
}

TEST(myStreamParser, WaveOtherThanPcmStopsTheParser) {
  Feed f(myStreamParser::kTypeRIFFWave);
  f.chunk(fx::riffWaveHeader(8000, 16, 3));
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateStopped);
  // The refused header is not announced first: the stop event is the only one.
  EXPECT_EQ(f.delegate->events, std::vector<int64_t>{1});
}

TEST(myStreamParser, KethSystemHeaderSplitWaitsForAll41Bytes) {
  Feed f(myStreamParser::kTypeKETHV3);
  const Bytes sys = fx::frameKETHSystemHeader();
  // 30 bytes are more than the 20-byte frame header but less than the system header. The parser
  // must leave them all in the buffer and not touch the description.
  f.chunk(Bytes(sys.begin(), sys.begin() + 30));
  EXPECT_EQ(f.buffer->length(), 30u);
  EXPECT_EQ(f.parser->asbc().mFormatID, 0u);
  Bytes rest(sys.begin() + 30, sys.end());
  const Bytes body(64, 0x11);
  append(rest, fx::frameKETH(5, body));
  append(rest, fx::frameKETH(2, Bytes(30, 0x22)));
  f.chunk(rest);
  const auto d = f.parser->asbc();
  EXPECT_EQ(d.mSampleRate, 8000);
  EXPECT_EQ(d.mFormatID, platform::media::kAudioFormatULaw);
  EXPECT_EQ(d.mBytesPerFrame, 2u);
  EXPECT_EQ(d.mBitsPerChannel, 16u);
  ASSERT_GE(f.delegate->bodies.size(), 1u);
  EXPECT_EQ(f.delegate->bodies[0].bytes, body);
}

TEST(myStreamParser, KethUnknownTypeStopsAndIgnoresLaterChunks) {
  Feed f(myStreamParser::kTypeKETHV3);
  f.chunk(fx::frameKETH(7, Bytes(10, 1)));
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateStopped);
  EXPECT_EQ(f.delegate->events, std::vector<int64_t>{1});
  const uint64_t before = f.buffer->length();
  f.chunk(fx::frameKETH(1, Bytes(10, 1)));
  // The second frame is 20 header bytes plus 10 of body. All 30 stay unread, because a stopped
  // parser consumes nothing here, and it does not report the stop again.
  EXPECT_EQ(f.buffer->length(), before + 30);
  EXPECT_TRUE(f.delegate->bodies.empty());
  EXPECT_EQ(f.delegate->events.size(), 1u);
}

TEST(myStreamParser, KethLengthIsBits1To24OfItsWord) {
  Bytes header = fx::frameKETH(1, {});
  // Bit 0 is set on purpose: 0x201 is 513, and dropping that bit by a shift gives 256. Reading the
  // word unshifted would be caught.
  header[12] = 0x01;
  header[13] = 0x02;
  header[14] = 0;
  header[15] = 0;  // word 0x00000201
  EXPECT_EQ(lib_KETH_StreamHeaderV3::parse(header.data()).uiLength, 256u);
  Feed f(myStreamParser::kTypeKETHV3);
  f.chunk(header);
  // No body bytes followed the header, so the full length is still outstanding.
  EXPECT_EQ(f.parser->contentLengthRemain(), 256u);
}

TEST(myStreamParser, BodyLargerThanTheBodyBufferStopsTheParser) {
  Feed f(myStreamParser::kTypeACSVideo, 100);
  f.chunk(fx::frameACSVideo(Bytes(200, 7), 0));
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateStopped);
  // The header is announced before its length is found too large, hence both events. The extra
  // parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(f.delegate->events, (std::vector<int64_t>{0, 1}));
  EXPECT_TRUE(f.delegate->bodies.empty());
}

TEST(myStreamParser, VideoHeaderThatFailsVerificationIsSkipped) {
  // A header with the wrong length field (misaligned stream) must not be taken for one.
  Feed f(myStreamParser::kTypeACSVideo, 1000);
  Bytes bad = fx::frameACSVideo(Bytes(50, 9), 1);
  bad[4] = 41;
  bad[8] = 0xFF;
  bad[9] = 0xFF;  // would overflow the body buffer if believed
  Bytes stream = bad;
  const Bytes body(300, 0x33);
  append(stream, fx::frameACSVideo(body, 0));
  append(stream, fx::frameACSVideo(Bytes(5, 1), 1));
  f.chunk(stream);
  EXPECT_NE(f.parser->streamParserState(), myStreamParser::kStateStopped);
  // The 300-byte body must come first, which shows that the rejected frame delivered nothing. The
  // final 5-byte frame may still be waiting.
  ASSERT_GE(f.delegate->bodies.size(), 1u);
  EXPECT_EQ(f.delegate->bodies[0], (Body{body, 0}));
}

TEST(myStreamParser, UnsupportedParserTypeStopsWithoutEvent) {
  Feed f(7);
  f.chunk(Bytes(50, 1));
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateStopped);
  // Unlike the stop on an unknown KETH type, this one empties the buffer and raises no event.
  EXPECT_EQ(f.buffer->length(), 0u);
  EXPECT_TRUE(f.delegate->events.empty());
}

TEST(myStreamParser, DelegateThatDropsTheParserInsideTheCallbackIsSafe) {
  // Holds the only strong reference to the parser, so the reset inside the callback leaves the
  // parser to keep itself alive until bufferProcess returns. A second body would reset an empty
  // pointer, which does nothing.
  struct Dropper : myStreamParserDelegate {
    std::shared_ptr<myStreamParser> parser;
    int bodies = 0;
    void onStreamParser(myStreamParser&, myBuffer&, uint16_t) override {
      ++bodies;
      parser.reset();
    }
  };
  auto d = std::make_shared<Dropper>();
  d->parser = myStreamParser::initWithDelegate(d, 4096, myStreamParser::kTypeACSAudio);
  auto buffer = myBuffer::initWithCapacity(4096);
  Bytes stream = fx::frameACSAudio(Bytes(100, 1), 8000, 8);
  append(stream, fx::frameACSAudio(Bytes(100, 2), 8000, 8));
  buffer->appendBytes(stream.data(), stream.size());
  // A weak pointer watches the parser without prolonging its life; it must have expired once the
  // call is over, or something still holds the parser.
  std::weak_ptr<myStreamParser> weak = d->parser;
  d->parser->bufferProcess(*buffer);
  EXPECT_GE(d->bodies, 1);
  EXPECT_TRUE(weak.expired());
}

TEST(myStreamParser, StateGoesFromNewToSeekingOnFirstChunk) {
  Feed f(myStreamParser::kTypeACSAudio);
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateNew);
  EXPECT_EQ(f.parser->streamHeaderLength(), 40u);
  // The cast selects the pointer overload. A null buffer does not count as a first chunk, whereas
  // the single byte below does.
  f.parser->bufferProcess(static_cast<myBuffer*>(nullptr));
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateNew);
  f.chunk(Bytes(1, 0));
  EXPECT_EQ(f.parser->streamParserState(), myStreamParser::kStateSeekingHeader);
  EXPECT_EQ(Feed(myStreamParser::kTypeRIFFWave).parser->streamHeaderLength(), 44u);
  EXPECT_EQ(Feed(myStreamParser::kTypeKETHV3).parser->streamHeaderLength(), 20u);
  EXPECT_EQ(Feed(9).parser->streamHeaderLength(), 0u);
}

}  // namespace
