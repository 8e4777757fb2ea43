#include "platform/media/G711.h"

#include <algorithm>

namespace platform::media {

uint8_t muLawEncode(int16_t pcm) {
  // Work on the 14-bit scale with the standard bias of 33 (0x21), segment by the top bit set.
  constexpr int kBias = 0x21;
  constexpr int kClip = 8159;
  int v = pcm >> 2;
  uint8_t mask = 0xFF;
  if (v < 0) {
    v = -v;
    mask = 0x7F;
  }
  v = std::min(v, kClip) + kBias;
  // Past the last segment's top (0x1FFF) the largest code stands.
  if (v > 0x1FFF) return static_cast<uint8_t>(0x7F ^ mask);
  int segment = 0;
  for (int t = v >> 6; t != 0 && segment < 7; t >>= 1) ++segment;
  const uint8_t code = static_cast<uint8_t>((segment << 4) | ((v >> (segment + 1)) & 0x0F));
  return static_cast<uint8_t>(code ^ mask);
}

size_t muLawEncode(std::span<const int16_t> in, std::span<uint8_t> out) {
  const size_t n = std::min(in.size(), out.size());
  for (size_t i = 0; i < n; ++i) out[i] = muLawEncode(in[i]);
  return n;
}

}  // namespace platform::media
