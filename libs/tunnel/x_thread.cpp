/*
 * Wraps detached POSIX threads, sleeping and a steady clock. The record itself is the thread's
 * argument, so it must stay alive until its start function has returned.
 */
#include "x_thread.h"

#include <pthread.h>

#include <chrono>
#include <thread>

namespace {
void* trampoline(void* p) {
  auto* th = static_cast<x_thread_t*>(p);
  return th->start(th);
}
}  // namespace

int x_thread_create(x_thread_t* th) {
  if (th == nullptr || th->start == nullptr) return -1;
  // Set before the thread exists, so a start function that clears it is not overwritten
  // afterwards.
  th->running = 1;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return -1;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, 2 * 1024 * 1024);
  pthread_t tid;
  int rc = pthread_create(&tid, &attr, trampoline, th);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    th->running = 0;
    return -1;
  }
  return 0;
}

void x_msleep(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t x_now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
