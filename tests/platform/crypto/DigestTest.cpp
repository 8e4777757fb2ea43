/*
 * Compares the digests, the HMAC and the hex conversion with published or hand-written answers.
 * Digests come back as bytes and are compared as lower-case hex, so most tests here also lean on
 * toHex; the last test checks that conversion by itself, in both directions. The table in
 * vectors() serves the three plain digests together, while the MD5 and HMAC suites keep their own.
 */
#include "platform/crypto/Digest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace platform::crypto;

namespace {

// One input with its expected digest from each of the three functions, in lower-case hex as toHex
// writes it.
struct Vector {
  std::string input;
  const char* md5;
  const char* sha1;
  const char* sha256;
};

// RFC 1321 appendix A.5, RFC 3174 / FIPS 180-2 and RFC 6234 test inputs.
const std::vector<Vector>& vectors() {
  // Built once, on first use, and returned by reference, so the million-character input is not
  // made again for each caller.
  static const std::vector<Vector> v = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  return v;
}

}  // namespace

TEST(Digest, KnownAnswers) {
  for (const auto& v : vectors()) {
    // Cut to 20 characters, as the longest input would put a million into a failure message.
    SCOPED_TRACE(v.input.substr(0, 20));
    EXPECT_EQ(toHex(md5(v.input)), v.md5);
    EXPECT_EQ(toHex(sha1(v.input)), v.sha1);
    EXPECT_EQ(toHex(sha256(v.input)), v.sha256);
  }
}

TEST(Digest, Md5SuiteOfRfc1321) {
  const std::pair<const char*, const char*> suite[] = {
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto [in, out] : suite) EXPECT_EQ(toHex(md5(std::string_view(in))), out) << in;
}

TEST(Digest, HmacMd5OfRfc2202) {
  struct Case {
    std::vector<uint8_t> key;
    std::vector<uint8_t> data;
    const char* mac;
  };
  auto text = [](std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  std::vector<uint8_t> key4;
  // The bytes 0x01 to 0x19, 25 in all.
  for (uint8_t i = 1; i <= 25; ++i) key4.push_back(i);
  const Case cases[] = {
      {std::vector<uint8_t>(16, 0x0b), text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
      {text("Jefe"), text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
      {std::vector<uint8_t>(16, 0xaa), std::vector<uint8_t>(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
      {key4, std::vector<uint8_t>(50, 0xcd), "697eaf0aca3a3aea3a75164746ffaa79"},
      {std::vector<uint8_t>(16, 0x0c), text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
      {std::vector<uint8_t>(80, 0xaa), text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {std::vector<uint8_t>(80, 0xaa),
       text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
       "6f630fad67cda0ee1fb1f562db3aa53e"},
  };
  // The 80-byte keys are longer than MD5's 64-byte block, so HMAC hashes them first; the shorter
  // keys are padded instead. The truncation case is compared at its full 16 bytes.
  for (const auto& c : cases) EXPECT_EQ(toHex(hmacMd5(c.key, c.data)), c.mac);
  // The same answer as the second case, this time with text passed directly instead of byte
  // vectors.
  EXPECT_EQ(toHex(hmacMd5(std::string_view("Jefe"), std::string_view("what do ya want for nothing?"))),
            "750c783e6ab0b503eaa86e310a5db738");
  // An empty key is legal for HMAC and must not be confused with a missing one.
  EXPECT_EQ(toHex(hmacMd5(std::string_view(""), std::string_view(""))), "74e6f7298a9c2d168935f58c001bad88");
}

TEST(Digest, HexRoundTripAndRejects) {
  // 0x00 and 0x0a need their leading zero kept; 0x80 and 0xff would show a sign extension.
  const uint8_t bytes[] = {0x00, 0x7f, 0x80, 0xff, 0x0a};
  EXPECT_EQ(toHex(bytes), "007f80ff0a");
  EXPECT_EQ(toHexUpper(bytes), "007F80FF0A");
  std::vector<uint8_t> out;
  ASSERT_TRUE(fromHex("007F80ff0A", out));
  EXPECT_EQ(out, std::vector<uint8_t>(std::begin(bytes), std::end(bytes)));
  // out still holds five bytes from the call before, so an empty text has to clear it and still
  // count as success.
  ASSERT_TRUE(fromHex("", out));
  EXPECT_TRUE(out.empty());
  for (std::string_view bad : {"0", "abc", "0g", "zz", "12 4"}) {
    EXPECT_FALSE(fromHex(bad, out)) << bad;
    // A failure leaves nothing behind, even where valid digits came first, as in "12 4".
    EXPECT_TRUE(out.empty());
  }
}
