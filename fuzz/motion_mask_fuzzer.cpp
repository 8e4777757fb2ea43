// Any text as a motion mask of each camera family: reading it never fails and gives 25 states or
// more (or none for no family); writing those states back and reading the result gives the same
// first 25 states.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Classes/CameraSettings/MotionMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view mask(reinterpret_cast<const char*>(data), size);
  using motion_mask::Family;
  for (Family f : {Family::Orvel, Family::Tavra, Family::Ganto, Family::None}) {
    const auto g = motion_mask::decode(f, mask);
    if (f == Family::None) {
      if (!g.states.empty() || g.columns != 0) __builtin_trap();
      continue;
    }
    if (g.states.size() < 25 || g.columns != 5 || g.rows != 5) __builtin_trap();
    const std::vector<std::string> first(g.states.begin(), g.states.begin() + 25);
    const auto text = motion_mask::encode(f, first);
    if (!text) __builtin_trap();
    const auto again = motion_mask::decode(f, *text);
    if (again.states != first) __builtin_trap();
  }
  return 0;
}
