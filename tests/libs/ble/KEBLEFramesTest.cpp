// Binary frames: writer vectors, parser round trips, accumulation and JSON.
#include <gtest/gtest.h>

#include "KEBLEParser.h"
#include "KEBLEWriter.h"

// The first vector shows the layout: byte 1 is the payload length 4, byte 2 the command 5, byte 3
// the filler, and then 20005, which is 0x4E25, with its high byte first.
TEST(KEBLEFrames, WriterVectors) {
  KEBLEWriter w;
  w.setCommand(5);
  w.setFiller(0);
  w.writeInteger(20005);
  EXPECT_EQ(w.result(), (std::vector<uint8_t>{0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x4E, 0x25}));
  KEBLEWriter b;
  b.setCommand(0x1FF);  // only the low byte is written
  const std::vector<uint8_t> three{1, 2, 3};
  b.writePayload(&three);
  b.writePayload(nullptr);  // ignored
  const auto f = b.result();
  // Four header bytes and three of payload; the null payload added nothing.
  ASSERT_EQ(f.size(), 7u);
  EXPECT_EQ(f[0], 0x00);
  EXPECT_EQ(f[1], 0x03);
  EXPECT_EQ(f[2], 0xFF);
  EXPECT_EQ(b.payload(), three);
}

TEST(KEBLEFrames, ParserProgressStringsAndShortInput) {
  KEBLEParser p;
  p.parseData(std::vector<uint8_t>{0x00, 0x04, 0x03, 0x00, 0x00, 0x00, 0x4E, 0x25});
  EXPECT_EQ(p.command(), 3);
  EXPECT_EQ(p.step(), 2);
  // Step and status both come from the payload number: 20005 is 2 * 10000 + 5.
  EXPECT_EQ(p.status(), 5);
  EXPECT_EQ(p.payloadUInt32(), 20005u);
  p.parseData(std::vector<uint8_t>{0x00, 0x01, 0x0B});
  EXPECT_EQ(p.command(), 3) << "fewer than 4 bytes change nothing";
  p.parseData(std::vector<uint8_t>{0x00, 0x02, 0x0B, 0x00, 0x61, 0x62});
  p.parseData(std::vector<uint8_t>{0x00, 0x02, 0x0B, 0x00, 0x63, 0x64});
  // The two string frames are joined, and the four bytes of the earlier progress frame are not in
  // front of them.
  EXPECT_EQ(p.payload(), (std::vector<uint8_t>{0x61, 0x62, 0x63, 0x64}));
  // A header announcing more than arrived takes what is there.
  p.clean();
  p.parseData(std::vector<uint8_t>{0x00, 0x40, 0x01, 0x00, '{', '}'});
  EXPECT_EQ(p.payload().size(), 2u);
  ASSERT_TRUE(p.parseJSON().has_value());
  p.clean();
  p.parseData(std::vector<uint8_t>{0x00, 0x02, 0x01, 0x00, '{', 'x'});
  EXPECT_FALSE(p.parseJSON().has_value());
  // Broken JSON gives no value and leaves an error behind to ask for.
  EXPECT_TRUE(p.error().has_value());
  p.parseData(std::vector<uint8_t>{0x00, 0x00, 0x07, 0x00});
  EXPECT_FALSE(p.parseJSON().has_value()) << "not a string command";
}

// Takes the commands whose payload parseJSON accepts. Each pass has its own parser, because
// payloads of successive string frames would otherwise add up.
TEST(KEBLEFrames, RoundTrip) {
  for (int cmd : {1, 11, 12, 13, 15}) {
    KEBLEWriter w;
    w.setCommand(cmd);
    w.setFiller(7);
    const std::string json = R"({"ssid":"Home","step":2})";
    const std::vector<uint8_t> bytes(json.begin(), json.end());
    w.writePayload(&bytes);
    KEBLEParser p;
    p.parseData(w.result());
    EXPECT_EQ(p.command(), cmd);
    EXPECT_EQ(p.filler(), 7);
    EXPECT_EQ(p.payload(), bytes);
    EXPECT_EQ((*p.parseJSON())["ssid"], "Home");
  }
}
