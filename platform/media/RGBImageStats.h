#pragma once
// How many decoded pictures are alive in the process: what a frame path holds between its decoder
// and the screen (the benchmarks watch it; a path that falls behind holds more).
#include <cstddef>

namespace platform::media {

size_t liveRGBImages();

}  // namespace platform::media
