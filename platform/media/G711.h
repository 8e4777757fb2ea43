#pragma once
// G.711 mu-law compression of 16-bit linear PCM (the encoder of the ITU-T reference), for audio
// sent to a camera's speaker. Its expansion is MuLaw.h (14-bit scale: shift left by 2 for 16-bit).
#include <cstdint>
#include <span>

namespace platform::media {

uint8_t muLawEncode(int16_t pcm);
// Encodes min(in.size(), out.size()) samples; returns the count.
size_t muLawEncode(std::span<const int16_t> in, std::span<uint8_t> out);

}  // namespace platform::media
