// The parsers of relay-announced lengths and fields: every number is taken whole or refused, in
// unsigned arithmetic, against the limit its use allows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libs/tunnel/relay_parse.h"
#include "libs/tunnel/x_md5.h"

namespace {

// Checks pure parsing functions and the piecewise MD5 with literal input, so no test needs a
// socket, a relay or set-up, and none depends on another. The parser tests look at two channels at
// once: the return value, which tells accepted from refused or incomplete, and the out-parameter,
// which carries the parsed number. Most inputs sit in pairs just inside and just outside a limit.
// This constant, the largest signed 32-bit value, is the limit for most rows of the length table.
constexpr uint64_t kInt = 2147483647;

// The limit is inclusive: with max 9, "9" passes and "10" fails, and max 0 admits only "0". Blanks
// around the number are allowed, blanks inside it are not. The UINT64_MAX rows check the
// accumulation itself: 18446744073709551616 would wrap to 0 in 64 bits and must be refused
// instead.
TEST(RelayParse, LengthValuesAreWholeDecimalNumbersWithinTheLimit) {
  struct Case {
    const char* text;
    uint64_t max;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"0", kInt, true, 0},
      {" 42 ", kInt, true, 42},
      {"2147483647", kInt, true, kInt},
      {"2147483648", kInt, false, 0},
      {"4294967296", kInt, false, 0},
      {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, false, 0},
      {"99999999999999999999999999999", UINT64_MAX, false, 0},
      {"-1", kInt, false, 0},
      {"+1", kInt, false, 0},
      {"12abc", kInt, false, 0},
      {"0x10", kInt, false, 0},
      {"1 2", kInt, false, 0},
      {"", kInt, false, 0},
      {"   ", kInt, false, 0},
      {"0", 0, true, 0},
      {"3", 0, false, 0},
      {"10", 9, false, 0},
      {"9", 9, true, 9},
  };
  for (const auto& c : cases) {
    // No accepted row expects 7, so a parser that returns true without storing its result is
    // caught.
    uint64_t v = 7;
    EXPECT_EQ(rp_parse_length(c.text, c.max, &v), c.ok) << "'" << c.text << "'";
    // The 0 in refused rows is only a filler: what a refusal leaves in v is not checked.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

TEST(RelayParse, PacketSizeFollowsTheFormAndRefusesLengthsPastTheLargestPacket) {
  const uint32_t cap = 0xABCD0005;
  // Builds a 16-byte header with only the first field and the length at byte 12 set, in host byte
  // order.
  auto hdr = [](uint32_t f0, uint32_t len) {
    std::vector<uint8_t> h(16, 0);
    std::memcpy(h.data(), &f0, 4);
    std::memcpy(h.data() + 12, &len, 4);
    return h;
  };
  EXPECT_EQ(rp_packet_size(hdr(1, 0xFFFFFFFF).data(), 16, false, cap), 1024) << "fixed: always 1024";
  // With dynamic lengths the size is the 16-byte header plus the payload: 3000 gives 3016, 8176
  // gives the largest packet of 8192, and 8177 would give 8193 and is refused.
  EXPECT_EQ(rp_packet_size(hdr(1, 3000).data(), 16, true, cap), 3016);
  EXPECT_EQ(rp_packet_size(hdr(1, 8176).data(), 16, true, cap), 8192);
  EXPECT_EQ(rp_packet_size(hdr(1, 8177).data(), 16, true, cap), -1);
  EXPECT_EQ(rp_packet_size(hdr(1, 0x80000000u).data(), 16, true, cap), -1);
  // Read as a dynamic packet, length 4 would give 20; the marker in the first field takes
  // precedence.
  EXPECT_EQ(rp_packet_size(hdr(cap, 4).data(), 16, true, cap), 1024) << "capability commands stay 1024";
  // One byte short of a header returns 0, which means more input is needed, as opposed to -1 for a
  // refusal.
  EXPECT_EQ(rp_packet_size(hdr(1, 10).data(), 15, true, cap), 0) << "header incomplete";

  // A fixed packet carries 1024 - 16 = 1008 payload bytes at most.
  EXPECT_TRUE(rp_data_len_ok(1008, false, 1024));
  EXPECT_FALSE(rp_data_len_ok(1009, false, 1024));
  EXPECT_FALSE(rp_data_len_ok(0x80000000u, false, 1024)) << "not a negative number";
  EXPECT_FALSE(rp_data_len_ok(0xFFFFFFFFu, true, 8192));
  EXPECT_TRUE(rp_data_len_ok(8176, true, 8192));
  EXPECT_FALSE(rp_data_len_ok(100, true, 16 + 99)) << "longer than its packet";
}

TEST(RelayParse, CapabilityCommandNeedsItsStateAndFlag) {
  uint8_t pkt[1024] = {};
  // The second word is the state and the third the flag, and both must be 1; the fifth is the
  // feature set that comes back as 3.
  uint32_t v[5] = {0, 1, 1, 4, 3};
  std::memcpy(pkt, v, sizeof v);
  uint32_t f = 0;
  EXPECT_TRUE(rp_capcmd_features(pkt, sizeof pkt, &f));
  EXPECT_EQ(f, 3u);
  EXPECT_FALSE(rp_capcmd_features(pkt, 1023, &f)) << "shorter than a command";
  v[2] = 2;
  std::memcpy(pkt, v, sizeof v);
  EXPECT_FALSE(rp_capcmd_features(pkt, sizeof pkt, &f));
  // The flag is put back first, so the next refusal can only come from the state.
  v[2] = 1;
  v[1] = 2;
  std::memcpy(pkt, v, sizeof v);
  EXPECT_FALSE(rp_capcmd_features(pkt, sizeof pkt, &f));
}

TEST(RelayParse, HeaderEndAndFieldsWithoutRegardToCase) {
  const std::string h = "HTTP/1.0 200 OK\r\ncontent-LENGTH: 12\r\nNonce: 0123456789abcdefXYZ\r\n\r\nbody";
  auto* p = reinterpret_cast<const uint8_t*>(h.data());
  // The length includes the blank line that ends the header and leaves out the four bytes of
  // "body".
  EXPECT_EQ(rp_header_len(p, h.size()), static_cast<long>(h.size() - 4));
  // The status line takes 17 bytes, so 20 bytes stop inside the next field name.
  EXPECT_EQ(rp_header_len(p, 20), 0) << "incomplete";
  std::string big(9000, 'x');
  EXPECT_EQ(rp_header_len(reinterpret_cast<const uint8_t*>(big.data()), big.size()), -1) << "no end in 8 KiB";
  std::string v;
  bool cut = false;
  ASSERT_TRUE(rp_header_value(h, "Content-Length: ", 1024, &v, &cut));
  EXPECT_EQ(v, "12");
  // The value has 19 characters: the first 16 are kept, and cut reports that "XYZ" was dropped.
  ASSERT_TRUE(rp_header_value(h, "Nonce: ", 16, &v, &cut));
  EXPECT_EQ(v, "0123456789abcdef");
  EXPECT_TRUE(cut);
  EXPECT_FALSE(rp_header_value(h, "Session-Id: ", 32, &v));
}

TEST(RelayParse, PartHeaderNeedsTheBoundaryAndALengthThePartCounterHolds) {
  const std::string b = "--tsa-relay-part";
  auto part = [&](const std::string& len) { return "\r\n" + b + "\r\nContent-Length: " + len + "\r\n\r\n"; };
  uint64_t n = 0;
  EXPECT_TRUE(rp_part_header(part("3000"), b, &n));
  EXPECT_EQ(n, 3000u);
  EXPECT_TRUE(rp_part_header(part("2147483647"), b, &n));
  for (const char* bad : {"2147483648", "4294967296", "-1", "12abc", ""})
    EXPECT_FALSE(rp_part_header(part(bad), b, &n)) << bad;
  // The length here is valid, so only the foreign boundary can cause the refusal.
  EXPECT_FALSE(rp_part_header("\r\n--other\r\nContent-Length: 5\r\n\r\n", b, &n));
  EXPECT_FALSE(rp_part_header("\r\n" + b + "\r\n\r\n", b, &n)) << "no length";
}

TEST(RelayParse, ConnectAnswerBodyAndBudget) {
  uint64_t body = 0;
  // The second argument is the header length, passed separately from the text. It counts against a
  // total of 1024: 100 + 924 fits, 100 + 925 does not.
  EXPECT_TRUE(rp_connect_body_len("HTTP/1.0 200 OK\r\n\r\n", 19, &body));
  EXPECT_EQ(body, 0u);
  EXPECT_TRUE(rp_connect_body_len("Content-Length: 8\r\n", 100, &body));
  EXPECT_EQ(body, 8u);
  EXPECT_TRUE(rp_connect_body_len("Content-Length: 924\r\n", 100, &body)) << "exactly 1024 in all";
  EXPECT_FALSE(rp_connect_body_len("Content-Length: 925\r\n", 100, &body));
  // Adding 100 to this value in signed 64-bit arithmetic would overflow, and a negative sum would
  // slip under the 1024 limit.
  EXPECT_FALSE(rp_connect_body_len("Content-Length: 9223372036854775807\r\n", 100, &body)) << "no wrap-around";
  EXPECT_FALSE(rp_connect_body_len("Content-Length: -1\r\n", 100, &body));
  EXPECT_FALSE(rp_connect_body_len("Content-Length: 0\r\n", 1025, &body)) << "the header alone is too large";
  EXPECT_FALSE(rp_connect_body_len("Content-Length: 3\r\n", 1024, &body)) << "no room left after the header";
  EXPECT_TRUE(rp_connect_body_len("Content-Length: 0\r\n", 1024, &body));

  uint64_t pl = 1;
  EXPECT_TRUE(rp_upload_budget("PL=4096", &pl));
  EXPECT_EQ(pl, 4096u);
  // The key is found in either case and between other pairs.
  EXPECT_TRUE(rp_upload_budget("ok=1&pl=2048&x=1", &pl));
  EXPECT_EQ(pl, 2048u);
  // pl still holds 2048 here, so reading 0 afterwards proves that the parser resets it.
  EXPECT_TRUE(rp_upload_budget("OK=1", &pl));
  EXPECT_EQ(pl, 0u) << "absent: the default applies";
  // Text that is no number counts as absent, while a number past the limit is refused outright.
  EXPECT_TRUE(rp_upload_budget("PL=x", &pl));
  EXPECT_EQ(pl, 0u);
  EXPECT_FALSE(rp_upload_budget("PL=2147483648", &pl));
  EXPECT_FALSE(rp_upload_budget("PL=99999999999999999999999", &pl));
}

TEST(XMd5, PiecesGiveTheDigestOfTheWhole) {
  std::string text(1000, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + 3);
  // MD5 works on 64-byte blocks. Steps of 63, 64 and 65 end just before, on and just after a block
  // edge, 1 fills the block byte by byte, and 999 leaves a single byte for the last call.
  for (size_t step : {1u, 63u, 64u, 65u, 999u}) {
    x_md5_ctx ctx;
    x_md5_init(&ctx);
    for (size_t off = 0; off < text.size(); off += step)
      x_md5_update(&ctx, text.data() + off, std::min(step, text.size() - off));
    uint8_t d[16];
    x_md5_final(&ctx, d);
    static const char* hex = "0123456789abcdef";
    std::string got;
    for (uint8_t b : d) {
      // High half first, to match the text form of x_md5_hex.
      got.push_back(hex[b >> 4]);
      got.push_back(hex[b & 15]);
    }
    EXPECT_EQ(got, x_md5_hex(text)) << "step " << step;
  }
}

}  // namespace
