#pragma once
// A media time as a rational number of seconds (value / timescale), exact for sample counts and
// frame clocks. A timescale of 0 marks an invalid time.
#include <cstdint>

namespace platform::media {

struct MediaTime {
  int64_t value = 0;
  int32_t timescale = 0;

  static constexpr MediaTime make(int64_t value, int32_t timescale) { return {value, timescale}; }
  static constexpr MediaTime zero() { return {0, 1}; }
  static constexpr MediaTime invalid() { return {0, 0}; }
  constexpr bool isValid() const { return timescale > 0; }
  constexpr double seconds() const { return isValid() ? static_cast<double>(value) / timescale : 0.0; }
};

}  // namespace platform::media
