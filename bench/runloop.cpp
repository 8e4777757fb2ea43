// Cost of handing work to the main loop, from its own thread and from another thread, in real time
// (the loop waits in the kernel, which CPU time would not count).
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/foundation/RunLoop.h"

static void BM_PostAndRunOnLoopThread(benchmark::State& state) {
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  int64_t ran = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) loop.post([&] { ++ran; });
    loop.runUntilIdle();
  }
  state.SetItemsProcessed(ran);
}
BENCHMARK(BM_PostAndRunOnLoopThread)->UseRealTime();

static void BM_PostFromOtherThread(benchmark::State& state) {
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  int64_t total = 0;
  for (auto _ : state) {
    std::atomic<int> ran{0};
    std::thread producer([&] {
      for (int i = 0; i < 1000; ++i) loop.post([&] { ran.fetch_add(1, std::memory_order_relaxed); });
    });
    loop.runUntil([&] { return ran.load() == 1000; }, std::chrono::seconds(10));
    producer.join();
    total += 1000;
  }
  state.SetItemsProcessed(total);
}
BENCHMARK(BM_PostFromOtherThread)->UseRealTime();

static void BM_ScheduleAndFireVirtual(benchmark::State& state) {
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  loop.useVirtualClock(true);
  int64_t fired = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) loop.scheduleAfter(std::chrono::microseconds(i % 97), [&] { ++fired; });
    loop.advance(std::chrono::milliseconds(1));
  }
  loop.useVirtualClock(false);
  state.SetItemsProcessed(fired);
}
BENCHMARK(BM_ScheduleAndFireVirtual)->UseRealTime();

BENCHMARK_MAIN();
