#pragma once
// Secure random bytes from the system's generator, and UUID texts made from them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

// Fills with cryptographically strong bytes; false (and zeroed output) when the generator fails.
bool randomBytes(uint8_t* out, size_t n);
std::vector<uint8_t> randomBytes(size_t n);
// A random (version 4) UUID as 36 upper-case characters in 8-4-4-4-12 grouping.
std::string uuidString();
// True for a text of that shape (either case).
bool isUuidString(std::string_view text);

}  // namespace platform::crypto
