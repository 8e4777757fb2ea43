/*
 * Turns mu-law bytes into linear samples by looking each one up in a table built at compile time.
 */
#include "platform/media/MuLaw.h"

#include <algorithm>
#include <array>

namespace platform::media {

namespace {
// The sign is read from the byte as stored, where a set top bit means positive; the rest comes
// from the inverted byte. For 0x80 that is 0x7F: exponent 7, mantissa 15, so (63 << 7) - 33 =
// 8031.
constexpr int16_t expand(uint8_t stored) {
  const uint8_t c = static_cast<uint8_t>(~stored);
  const int exponent = (c >> 4) & 0x07;
  const int mantissa = c & 0x0F;
  const int magnitude = ((2 * mantissa + 33) << exponent) - 33;
  return static_cast<int16_t>((stored & 0x80) ? magnitude : -magnitude);
}

constexpr std::array<int16_t, 256> makeTable() {
  std::array<int16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = expand(static_cast<uint8_t>(i));
  return t;
}
constexpr std::array<int16_t, 256> kTable = makeTable();
static_assert(kTable[0xFF] == 0 && kTable[0x80] == 8031 && kTable[0x00] == -8031);
}  // namespace

int16_t muLawDecode(uint8_t stored) {
  return kTable[stored];
}

size_t muLawDecode(std::span<const uint8_t> in, std::span<int16_t> out) {
  const size_t n = std::min(in.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = kTable[in[i]];
  return n;
}

}  // namespace platform::media
