/*
 * Computes MD5, SHA-1 and SHA-256 digests and HMAC-MD5 into fixed-size arrays, and converts bytes
 * to and from hexadecimal text. The text overloads view their characters as bytes and call the
 * span overloads, so equal bytes give equal digests in either form. The functions share no mutable
 * state and need no order of calls.
 */
#include "platform/crypto/Digest.h"

#include <memory>

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace platform::crypto {
namespace {

// N must be the digest size of md: OpenSSL writes the full digest without knowing the array's
// length, so a smaller N would overrun it.
template <size_t N>
std::array<uint8_t, N> digestWith(const EVP_MD* md, std::span<const uint8_t> data) {
  std::array<uint8_t, N> out{};
  unsigned int len = 0;
  // EVP_Digest only fails on allocation failure; the zero digest then is never a valid answer,
  // but there is nothing better a caller could do with an error here.
  EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr);
  return out;
}

constexpr char kLower[] = "0123456789abcdef";
constexpr char kUpper[] = "0123456789ABCDEF";

std::string hexWith(std::span<const uint8_t> bytes, const char* digits) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    s.push_back(digits[b >> 4]);
    s.push_back(digits[b & 0x0f]);
  }
  return s;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Md5Digest md5(std::span<const uint8_t> data) {
  return digestWith<16>(EVP_md5(), data);
}
Md5Digest md5(std::string_view text) {
  return md5(bytesOf(text));
}
Sha1Digest sha1(std::span<const uint8_t> data) {
  return digestWith<20>(EVP_sha1(), data);
}
Sha1Digest sha1(std::string_view text) {
  return sha1(bytesOf(text));
}
Sha256Digest sha256(std::span<const uint8_t> data) {
  return digestWith<32>(EVP_sha256(), data);
}
Sha256Digest sha256(std::string_view text) {
  return sha256(bytesOf(text));
}

Md5Digest hmacMd5(std::span<const uint8_t> key, std::span<const uint8_t> data) {
  Md5Digest out{};
  unsigned int len = 0;
  // An empty span may hold a null pointer, which OpenSSL's HMAC setup can read as "no key given";
  // a real address with length zero states an empty key.
  static const uint8_t kEmpty = 0;
  HMAC(EVP_md5(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()), data.data(), data.size(),
       out.data(), &len);
  return out;
}

Md5Digest hmacMd5(std::string_view key, std::string_view data) {
  return hmacMd5(bytesOf(key), bytesOf(data));
}

std::string toHex(std::span<const uint8_t> bytes) {
  return hexWith(bytes, kLower);
}
std::string toHexUpper(std::span<const uint8_t> bytes) {
  return hexWith(bytes, kUpper);
}

// On false, out is left empty, not half filled; empty text gives true and no bytes.
bool fromHex(std::string_view hex, std::vector<uint8_t>& out) {
  out.clear();
  if (hex.size() % 2 != 0) return false;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexValue(hex[i]);
    int lo = hexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) {
      out.clear();
      return false;
    }
    // For "aF", hi is 10 and lo is 15, so the byte is 0xAF.
    out.push_back(static_cast<uint8_t>((hi << 4) | lo));
  }
  return true;
}

}  // namespace platform::crypto
