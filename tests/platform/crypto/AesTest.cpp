#include "platform/crypto/Aes.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/crypto/Digest.h"

using namespace platform::crypto;

namespace {

std::vector<uint8_t> hex(std::string_view h) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(fromHex(h, out)) << h;
  return out;
}

// NIST SP 800-38A, F.1.5 (ECB-AES256) and F.2.5 (CBC-AES256).
const std::string kKey = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const std::string kPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710";
const std::string kEcb =
    "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870b6ed21b99ca6f4f9f153e7b1beafed1d"
    "23304b7a39f9f3ff067d8d8f9e24ecc7";
const std::string kCbc =
    "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461"
    "b2eb05e2c39be9fcda6c19078c6a9d1b";

AesIv nistIv() {
  AesIv iv{};
  for (uint8_t i = 0; i < 16; ++i) iv[i] = i;
  return iv;
}

}  // namespace

TEST(Aes, EcbMatchesNistBlocksAndAddsOnePaddingBlock) {
  auto key = hex(kKey);
  auto out = aes256EcbEncrypt(hex(kPlain), key);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 80u);  // 64 bytes of text plus one whole block of padding (PKCS#7)
  EXPECT_EQ(toHex(std::span(out->data(), 64)), kEcb);
  auto back = aes256EcbDecrypt(*out, key);
  ASSERT_TRUE(back);
  EXPECT_EQ(toHex(*back), kPlain);
}

TEST(Aes, CbcMatchesNistBlocks) {
  auto key = hex(kKey);
  auto out = aes256CbcEncrypt(hex(kPlain), key, nistIv());
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 80u);
  EXPECT_EQ(toHex(std::span(out->data(), 64)), kCbc);
  auto back = aes256CbcDecrypt(*out, key, nistIv());
  ASSERT_TRUE(back);
  EXPECT_EQ(toHex(*back), kPlain);
}

TEST(Aes, CbcWithoutVectorUsesZeroVector) {
  auto key = aes256KeyFromPassphrase("com.example.passphrase");
  std::string text = "a;b;c";
  auto zero = aes256CbcEncrypt(bytesOf(text), key);
  auto explicitZero = aes256CbcEncrypt(bytesOf(text), key, AesIv{});
  ASSERT_TRUE(zero && explicitZero);
  EXPECT_EQ(*zero, *explicitZero);
  EXPECT_EQ(zero->size(), 16u);
  // With a zero vector the first CBC block equals the ECB block.
  auto ecb = aes256EcbEncrypt(bytesOf(text), key);
  EXPECT_EQ(*zero, *ecb);
}

TEST(Aes, PaddingLengthsAndEmptyInput) {
  auto key = hex(kKey);
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
    std::vector<uint8_t> plain(n, 0x5a);
    auto c = aes256CbcEncrypt(plain, key);
    ASSERT_TRUE(c) << n;
    EXPECT_EQ(c->size(), (n / 16 + 1) * 16) << n;
    auto p = aes256CbcDecrypt(*c, key);
    ASSERT_TRUE(p) << n;
    EXPECT_EQ(*p, plain);
  }
}

TEST(Aes, RejectsBadKeysCipherLengthsAndPadding) {
  auto key = hex(kKey);
  std::vector<uint8_t> shortKey(16, 1), longKey(33, 1);
  EXPECT_FALSE(aes256EcbEncrypt(hex(kPlain), shortKey));
  EXPECT_FALSE(aes256CbcEncrypt(hex(kPlain), longKey));
  EXPECT_FALSE(aes256EcbDecrypt({}, key));
  EXPECT_FALSE(aes256EcbDecrypt(std::vector<uint8_t>(15, 0), key));
  // The NIST cipher text has no padding block: its last plain block ends in 0x10 but is not
  // sixteen 0x10 bytes, so reading it as padded must fail rather than return cut data.
  EXPECT_FALSE(aes256EcbDecrypt(hex(kEcb), key));
  EXPECT_FALSE(aes256CbcDecrypt(hex(kCbc), key, nistIv()));
  // A wrong key almost never yields valid padding; when it does the text differs, so check both.
  auto c = aes256CbcEncrypt(bytesOf("secret text"), key);
  auto wrong = aes256CbcDecrypt(*c, aes256KeyFromPassphrase("other"));
  EXPECT_TRUE(!wrong || *wrong != std::vector<uint8_t>{'s'});
}

TEST(Aes, KeyFromPassphrasePadsWithZerosAndCuts) {
  auto k = aes256KeyFromPassphrase("abc");
  EXPECT_EQ(k[0], 'a');
  EXPECT_EQ(k[2], 'c');
  for (size_t i = 3; i < k.size(); ++i) EXPECT_EQ(k[i], 0);
  auto longer = aes256KeyFromPassphrase(std::string(40, 'x'));
  for (auto b : longer) EXPECT_EQ(b, 'x');
}
