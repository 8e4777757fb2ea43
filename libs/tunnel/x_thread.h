#pragma once
// Threads, sleeping and the library's clock.
#include <cstdint>

struct x_thread_t {
  void* (*start)(x_thread_t* self);
  void* arg = nullptr;
  int running = 0;
};

// Marks the record running and starts a detached thread (2 MiB stack) that runs its start function
// with the record; -1 on failure, else 0.
int x_thread_create(x_thread_t* th);
void x_msleep(unsigned ms);
// Milliseconds of a monotonic clock, 64 bits: never wraps, never jumps with the wall clock.
int64_t x_now_ms();
