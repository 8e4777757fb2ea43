#pragma once
// Module trace: each call passes one bit (a level bit 0x1-0x8 or a module bit 0x10-0x80000); the
// line is written only when the process-wide mask shares that bit. The mask starts at 0, and a call
// whose bit is off costs one load and one AND: the format and its arguments are not touched.
// Written lines have their secrets masked like the setup log's (passwords, tokens, Authorization
// and Cookie fields, wherever they stand in the line).
#include <atomic>
#include <cstdint>

extern std::atomic<uint64_t> g_myDebugMask;

void myDebugPrintV(uint64_t bits, const char* format, ...) __attribute__((format(printf, 2, 3)));

#define myDebugPrint(bits, ...)                                                                          \
  do {                                                                                                   \
    if ((static_cast<uint64_t>(bits) & g_myDebugMask.load(std::memory_order_relaxed)) != 0) [[unlikely]] \
      myDebugPrintV(static_cast<uint64_t>(bits), __VA_ARGS__);                                           \
  } while (0)

namespace mytrace {
// The level bit of warnings: something went wrong that the code recovers from (a time-out, an
// ignored call), worth a line in a run's log.
inline constexpr uint64_t kWarning = 0x2;
// Changing the mask is a diagnosis aid (tests, a debug setting); the application leaves it at 0,
// the screen run (app/main.cpp) turns the warnings on for its log.
void setMask(uint64_t mask);
uint64_t mask();
// Where written lines go; by default the system log (stderr). Tests capture lines here.
using Sink = void (*)(const char* line);
void setSink(Sink sink);
}  // namespace mytrace
