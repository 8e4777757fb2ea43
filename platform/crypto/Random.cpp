/*
 * Draws bytes from OpenSSL's generator and formats 16 of them as a UUID text, with a separate
 * check for the shape of such a text.
 */
#include "platform/crypto/Random.h"

#include <array>
#include <cstring>
#include <string_view>

#include <openssl/rand.h>

namespace platform::crypto {

bool randomBytes(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    // RAND_bytes takes its length as an int, so large requests go in pieces of at most 1 MiB.
    int chunk = static_cast<int>(std::min<size_t>(n - done, 1 << 20));
    if (RAND_bytes(out + done, chunk) != 1) {
      // Clears the pieces already filled too, so a failure never leaves partly random output.
      std::memset(out, 0, n);
      return false;
    }
    done += static_cast<size_t>(chunk);
  }
  return true;
}

std::vector<uint8_t> randomBytes(size_t n) {
  std::vector<uint8_t> v(n);
  randomBytes(v.data(), n);
  return v;
}

std::string uuidString() {
  std::array<uint8_t, 16> b{};
  randomBytes(b.data(), b.size());
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 land at text positions 8, 13, 18 and 23, where
    // isUuidString expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kDigits[b[i] >> 4]);
    s.push_back(kDigits[b[i] & 0x0f]);
  }
  return s;
}

// Checks length, hyphens and hex digits only; the version and variant digits may hold other
// values.
bool isUuidString(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

}  // namespace platform::crypto
