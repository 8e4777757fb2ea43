#pragma once
// AES-256 with PKCS#7 padding, the two shapes the peers use: ECB with no initialisation vector
// (signalling messages) and CBC (launch arguments, the enciphered keychain item; all-zero vector
// unless one is given). A wrong key size, a wrong vector size or a bad padding on decryption gives
// none, never garbage.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform::crypto {

inline constexpr size_t kAes256KeySize = 32;
inline constexpr size_t kAesBlockSize = 16;
using AesIv = std::array<uint8_t, kAesBlockSize>;

std::optional<std::vector<uint8_t>> aes256EcbEncrypt(std::span<const uint8_t> plain, std::span<const uint8_t> key);
std::optional<std::vector<uint8_t>> aes256EcbDecrypt(std::span<const uint8_t> cipher, std::span<const uint8_t> key);
std::optional<std::vector<uint8_t>> aes256CbcEncrypt(std::span<const uint8_t> plain, std::span<const uint8_t> key,
                                                     const AesIv& iv = AesIv{});
std::optional<std::vector<uint8_t>> aes256CbcDecrypt(std::span<const uint8_t> cipher, std::span<const uint8_t> key,
                                                     const AesIv& iv = AesIv{});

// A passphrase taken as its bytes, cut or padded with zero bytes to the 32 bytes of an AES-256 key.
std::array<uint8_t, kAes256KeySize> aes256KeyFromPassphrase(std::string_view passphrase);

}  // namespace platform::crypto
