#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks), by OpenSSL; the forgiving
// reader of the launch arguments is our own (OpenSSL has no such reading).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

std::string base64Encode(std::span<const uint8_t> data);
std::string base64Encode(std::string_view text);
// Strict reading: the length must be a multiple of four, padding only at the end, every other
// character from the alphabet. None on anything else.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
// Forgiving reading of texts that went through URLs and mail: characters outside the alphabet are
// skipped and "=" or "$" ends the data. Never fails; a dangling single character is dropped.
std::vector<uint8_t> base64DecodeLenient(std::string_view text);

}  // namespace platform::crypto
