// The recorder's request texts, reply reading, video description and login key.
#include <gtest/gtest.h>

#include <string>

#include "NUSPMessages.h"
#include "peers/recorder/RecorderPeer.h"

using tessara::peers::RecorderPeer;

TEST(NUSPMessages, RequestTexts) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {nusp::userLogin("127.0.0.1", 0, "admin", 8),
       "USERLOGIN nusp://127.0.0.1 NUSP/2.0\r\nCSeq: 0\r\nUsername: admin\r\nPassword-Length: 8\r\nHasTextSession: "
       "1\r\nNUSP-Version: 2.0\r\n\r\n"},
      {nusp::getProfiles("10.0.0.2", 1, "5001"),
       "GETPROFILES nusp://10.0.0.2 NUSP/2.0\r\nCSeq: 1\r\nUser-Session-No: 5001\r\n\r\n"},
      {nusp::describe("10.0.0.2", "7", "Low", 2),
       "DESCRIBE nusp://10.0.0.2/live#7_Low NUSP/2.0\r\nCSeq: 2\r\nAccept: application/h264\r\n\r\n"},
      {nusp::setup("10.0.0.2", "7", "Low", 3, "5001", 1, 0),
       "SETUP nusp://10.0.0.2/live#7_Low NUSP/2.0\r\nCSeq: 3\r\nUser-Session-No: 5001\r\nTransport: "
       "TCP\r\nEnableVideo: 1\r\nEnableAudio: 0\r\n\r\n"},
      {nusp::play("10.0.0.2", "7", "Low", 4, "S1"),
       "PLAY nusp://10.0.0.2/live#7_Low NUSP/2.0\r\nCSeq: 4\r\nSession: S1\r\nTransport: TCP\r\n\r\n"},
      {nusp::ptzControl("10.0.0.2", "7", "Low", 5, "5001", "TiltUp"),
       "PTZCONTROL nusp://10.0.0.2/live#7_Low NUSP/2.0\r\nCSeq: 5\r\nUser-Session-No: 5001\r\nControl: "
       "TiltUp\r\n\r\n"},
      {nusp::teardown("10.0.0.2", 6, "S1"), "TEARDOWN nusp://10.0.0.2 NUSP/2.0\r\nCSeq: 6\r\nSession: S1\r\n\r\n"},
      {std::string(nusp::kKeepAlive), "KEEPALIVE NUTEXTSESSION/1.0\r\nContent-Length:0\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // 29 bytes for the first line, 18 for the length header and 2 for the blank line, line ends
  // included. A blank after the colon or a counted closing zero would change the sum.
  EXPECT_EQ(nusp::kKeepAlive.size(), 49u);
  const char* names[] = {"UpLeft",   "TiltUp",   "UpRight",  "PanLeft",  "Home",
                         "PanRight", "DownLeft", "TiltDown", "DownRight"};
  // The numbers run row by row over a pad of three by three, so 4 in the middle is "Home". Numbers
  // outside 0 to 8 give a null pointer.
  for (int op = 0; op < 9; ++op) EXPECT_STREQ(nusp::ptzOperationName(op), names[op]);
  EXPECT_EQ(nusp::ptzOperationName(-1), nullptr);
  EXPECT_EQ(nusp::ptzOperationName(9), nullptr);
}

TEST(NUSPMessages, ReadsReplies) {
  const std::string reply =
      "NUSP/2.0 200 OK\r\nCSeq: 0\r\nUser-Session-No: 5001\r\nCamera-Names: Front door\r\nContent-Length: 5\r\n\r\n"
      "hello";
  EXPECT_EQ(nusp::replyStatus(reply), 200);
  EXPECT_EQ(nusp::replyStatus("NUSP/2.0 454 Refused\r\n"), 454);
  // Status text that has lost its line end may still be growing, so no status is given although
  // 200 can already be read.
  EXPECT_EQ(nusp::replyStatus("NUSP/2.0 200 OK"), std::nullopt);  // first line not complete yet
  const auto block = nusp::headerBlockLength(reply);
  ASSERT_TRUE(block);
  // The block length includes the blank line, so it is also the offset of the body.
  EXPECT_EQ(reply.substr(*block), "hello");
  const auto lines = nusp::headerLines(reply, *block);
  // The status line is not among the header lines: index 0 is CSeq. headerRest keeps the blank
  // inside "Front door".
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(nusp::headerName(lines[1]), "User-Session-No");
  EXPECT_EQ(nusp::headerWord(lines[1]), "5001");
  EXPECT_EQ(nusp::headerRest(lines[2]), "Front door");
  EXPECT_EQ(nusp::contentLength(reply, *block), 5u);
  // The block is 10 + 21 + 2 = 33 bytes long. "12x" is refused as a whole and not read as 12.
  EXPECT_EQ(nusp::contentLength("X 200 OK\r\nContent-Length: 12x\r\n\r\n", 33), std::nullopt);
  EXPECT_FALSE(nusp::headerBlockLength("NUSP/2.0 200 OK\r\nCSeq: 0\r\n"));
}

TEST(NUSPMessages, VideoDescription) {
  const std::string unit = RecorderPeer::descriptionUnit("H264", 1280, 720);
  // The description is the last 64 bytes of the unit; what stands before it is skipped.
  const std::string d = unit.substr(unit.size() - 64);
  const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(d.data()), d.size());
  const auto v = nusp::readDescription(bytes);
  EXPECT_EQ(v.type, 2);
  EXPECT_EQ(v.width, 1280);
  EXPECT_EQ(v.height, 720);
  // The remaining tags: "NUMJ" gives 1, "NUM4" gives 3, and a tag that is not known gives 0. The
  // unit is kept in a variable because the span only points into it.
  for (auto [tag, type] : {std::pair{"NUMJ", 1}, std::pair{"NUM4", 3}, std::pair{"XVID", 0}}) {
    const std::string u = RecorderPeer::descriptionUnit(tag, 1, 1);
    EXPECT_EQ(
        nusp::readDescription(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(u.data()) + u.size() - 64, 64))
            .type,
        type);
  }
}

TEST(NUSPMessages, LoginKeyIsItsOwnInverse) {
  uint8_t out[128];
  // The length goes in as the room in the buffer, 128, and comes back as the number of bytes
  // written, 8.
  int32_t len = sizeof out;
  ASSERT_EQ(gen_login_key("admin", "pass1234", out, &len), 0);
  EXPECT_EQ(len, 8);
  const std::string encrypted(reinterpret_cast<char*>(out), static_cast<size_t>(len));
  EXPECT_NE(encrypted, "pass1234");
  EXPECT_EQ(RecorderPeer::rc4(encrypted), "pass1234");  // the recorder's own decryption
  uint8_t back[128];
  int32_t backLen = sizeof back;
  // Running the result through again restores the password. It is passed as a C string, so a zero
  // byte in the encrypted text would end it early.
  ASSERT_EQ(gen_login_key("x", encrypted.c_str(), back, &backLen), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), static_cast<size_t>(backLen)), "pass1234");
  // The user name takes no part.
  uint8_t other[128];
  int32_t otherLen = sizeof other;
  gen_login_key("someone else", "pass1234", other, &otherLen);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(other), 8), encrypted);
}

TEST(NUSPMessages, LoginKeyRefusesWhatDoesNotFit) {
  uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  int32_t len = 4;
  // Five characters do not fit into the four bytes offered. On refusal neither the length nor the
  // buffer is changed.
  EXPECT_EQ(gen_login_key("u", "12345", out, &len), -1);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(out[0], 1);  // untouched
  EXPECT_EQ(gen_login_key(nullptr, "1", out, &len), -1);
  EXPECT_EQ(gen_login_key("u", nullptr, out, &len), -1);
  EXPECT_EQ(gen_login_key("u", "1", nullptr, &len), -1);
  EXPECT_EQ(gen_login_key("u", "1", out, nullptr), -1);
  // The buffer has room for all 256 characters, so this refusal comes from a limit on the
  // password's own length.
  std::vector<uint8_t> big(400);
  int32_t bigLen = 400;
  EXPECT_EQ(gen_login_key("u", std::string(256, 'p').c_str(), big.data(), &bigLen), -1);
}
