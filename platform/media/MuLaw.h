#pragma once
// G.711 mu-law expansion on the 14-bit scale (magnitudes 0 to 8031), as cameras' audio is decoded
// before it is played or written to a movie.
#include <cstdint>
#include <span>

namespace platform::media {

int16_t muLawDecode(uint8_t stored);
// Decodes min(in.size(), out.size()) bytes; returns the number of samples written.
size_t muLawDecode(std::span<const uint8_t> in, std::span<int16_t> out);

}  // namespace platform::media
