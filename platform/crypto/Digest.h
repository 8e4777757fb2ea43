#pragma once
// Message digests and keyed digests over OpenSSL's EVP interface. Inputs are byte views; text
// callers pass their UTF-8 bytes. Digests never fail on valid memory, so they return plain arrays.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

using Md5Digest = std::array<uint8_t, 16>;
using Sha1Digest = std::array<uint8_t, 20>;
using Sha256Digest = std::array<uint8_t, 32>;

Md5Digest md5(std::span<const uint8_t> data);
Md5Digest md5(std::string_view text);
Sha1Digest sha1(std::span<const uint8_t> data);
Sha1Digest sha1(std::string_view text);
Sha256Digest sha256(std::span<const uint8_t> data);
Sha256Digest sha256(std::string_view text);
// HMAC with MD5 (keys longer than the 64-byte block are hashed first, as HMAC defines).
Md5Digest hmacMd5(std::span<const uint8_t> key, std::span<const uint8_t> data);
Md5Digest hmacMd5(std::string_view key, std::string_view data);

// Lower-case hexadecimal digits, two per byte.
std::string toHex(std::span<const uint8_t> bytes);
// Upper-case variant for peers that compare digests in capitals.
std::string toHexUpper(std::span<const uint8_t> bytes);
// Hexadecimal text (either case, even length) back to bytes; false on anything else.
bool fromHex(std::string_view hex, std::vector<uint8_t>& out);

inline std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace platform::crypto
