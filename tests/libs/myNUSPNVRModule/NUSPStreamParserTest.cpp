// The media unit parser: every split of a stream gives the same deliveries; descriptions, audio,
// frames larger than the socket buffer, and sizes that make no sense.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NUSPStreamParser.h"
#include "peers/recorder/RecorderPeer.h"

using tessara::peers::RecorderPeer;

namespace {

// Keeps descriptions and packets in one list, so comparing lists also compares the order of the
// two kinds. Payloads are copied into strings, as a span owns no bytes.
struct Collector : NUSPStreamParserDelegate {
  std::vector<std::string> events;  // "D:<tag>" or "P:<type>:<payload>"
  void onStreamDescription(std::span<const uint8_t> d) override {
    events.push_back("D:" + std::string(reinterpret_cast<const char*>(d.data()), 4));
  }
  void onStreamPacket(std::span<const uint8_t> p, uint16_t type) override {
    events.push_back("P:" + std::to_string(type) + ":" +
                     std::string(reinterpret_cast<const char*>(p.data()), p.size()));
  }
};

// Feeds the stream in the given pieces, parsing after each (as reads arrive); returns the
// deliveries.
std::vector<std::string> feed(const std::string& stream, const std::vector<size_t>& cuts, uint64_t capacity = 4096) {
  NUSPStreamParser parser;
  Collector out;
  auto buffer = myBuffer::initWithCapacity(capacity);
  size_t at = 0;
  auto push = [&](size_t end) {
    // No more than the free space is appended, so a stream longer than the buffer goes in over
    // several rounds. The loop moves on only if the parser takes bytes out of a full buffer;
    // otherwise n would stay 0.
    while (at < end) {
      buffer->pack();
      const uint64_t n = std::min<uint64_t>(end - at, buffer->spaceLeft());
      buffer->appendBytes(stream.data() + at, n);
      at += n;
      EXPECT_TRUE(parser.streamParsing(*buffer, out));
    }
  };
  for (size_t cut : cuts) push(cut);
  push(stream.size());
  // Bytes left over would mean that the parser stopped inside a unit.
  EXPECT_EQ(buffer->length(), 0u);
  return out.events;
}

std::string sampleStream() {
  // Five units but only three deliveries: the audio packet, marked 0x4000, and the packet with an
  // empty payload are read and not passed on.
  return RecorderPeer::descriptionUnit("H264", 320, 240) + RecorderPeer::packetUnit(1, "frame-one") +
         RecorderPeer::packetUnit(0x4000, "audio") + RecorderPeer::packetUnit(2, std::string(300, 'x')) +
         RecorderPeer::packetUnit(1, "");
}

}  // namespace

TEST(NUSPStreamParser, EverySplitGivesTheSameDeliveries) {
  const std::string stream = sampleStream();
  const std::vector<std::string> whole = feed(stream, {});
  // The uncut result is checked first, since the split runs are compared only with it.
  ASSERT_EQ(whole, (std::vector<std::string>{"D:H264", "P:1:frame-one", "P:2:" + std::string(300, 'x')}));
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_EQ(feed(stream, {cut}), whole);
  }
  std::vector<size_t> bytes;
  // A cut at every position hands the parser one byte at a time.
  for (size_t i = 1; i < stream.size(); ++i) bytes.push_back(i);
  EXPECT_EQ(feed(stream, bytes), whole);
}

TEST(NUSPStreamParser, OneCallDeliversEverythingComplete) {
  NUSPStreamParser parser;
  Collector out;
  auto buffer = myBuffer::initWithCapacity(4096);
  const std::string two = RecorderPeer::packetUnit(1, "a") + RecorderPeer::packetUnit(1, "b");
  buffer->appendBytes(two.data(), two.size());
  // A single call must deliver all complete units, not just the first one.
  ASSERT_TRUE(parser.streamParsing(*buffer, out));
  EXPECT_EQ(out.events, (std::vector<std::string>{"P:1:a", "P:1:b"}));
  EXPECT_EQ(buffer->readIndex(), 0u);  // emptied, so reset

  // The same parser goes on with a second batch, so it must be back at the start of a unit. The
  // events add up in the same list.
  const std::string described = RecorderPeer::descriptionUnit("NUMJ", 1, 1) + RecorderPeer::packetUnit(1, "c");
  buffer->appendBytes(described.data(), described.size());
  ASSERT_TRUE(parser.streamParsing(*buffer, out));
  EXPECT_EQ(out.events, (std::vector<std::string>{"P:1:a", "P:1:b", "D:NUMJ", "P:1:c"}));
}

TEST(NUSPStreamParser, FramesLargerThanTheSocketBufferArriveWhole) {
  // The payload is about ten times the buffer of 1024 used below, so the parser has to gather it
  // elsewhere. It holds zero bytes, which handling it as C text would cut.
  std::string big(10000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const std::string stream = RecorderPeer::packetUnit(1, big) + RecorderPeer::packetUnit(1, "after");
  EXPECT_EQ(feed(stream, {}, 1024), (std::vector<std::string>{"P:1:" + big, "P:1:after"}));
  EXPECT_EQ(feed(stream, {1, 17, 29, 5000}, 1024), (std::vector<std::string>{"P:1:" + big, "P:1:after"}));
}

TEST(NUSPStreamParser, SizesThatMakeNoSenseAreRefused) {
  // Writes the lowest byte first: 5 becomes 05 00 00 00.
  auto le32 = [](uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  const std::string shortBlock = le32(5) + std::string(5, '\0');
  const std::string hugeBlock = le32(nusp::limits().maxBlockHeaderBytes + 1);
  std::string hugePayload = RecorderPeer::packetUnit(1, "");
  // A unit with an empty payload ends in its four-byte size field, so replacing the last four
  // bytes claims one byte more than the frame limit.
  hugePayload.replace(hugePayload.size() - 4, 4, le32(static_cast<uint32_t>(nusp::limits().maxFrameBytes + 1)));
  for (const auto& bad : {shortBlock, hugeBlock, hugePayload}) {
    NUSPStreamParser parser;
    Collector out;
    auto buffer = myBuffer::initWithCapacity(4096);
    buffer->appendBytes(bad.data(), bad.size());
    EXPECT_FALSE(parser.streamParsing(*buffer, out));
    EXPECT_TRUE(out.events.empty());
    // After a refusal the parser stands at the start of a unit again and has delivered nothing.
    EXPECT_EQ(parser.stage(), NUSPStreamParser::kBlockLength);
  }
}
