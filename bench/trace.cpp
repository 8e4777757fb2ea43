// Cost of the module trace. With the mask off (the shipped state) a call must be one load and one
// AND: compare BM_TraceMaskOff with BM_EmptyLoop. The other cases show what a diagnosis run pays.
#include <benchmark/benchmark.h>

#include <string>

#include "libs/myDebugModule/myDebugPrint.h"

namespace {

void discard(const char* line) {
  benchmark::DoNotOptimize(line);
}

void BM_EmptyLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::ClobberMemory();
}
BENCHMARK(BM_EmptyLoop);

void BM_TraceMaskOff(benchmark::State& state) {
  mytrace::setMask(0);
  const void* self = &state;
  std::string korvono = "ABCD1234";
  for (auto _ : state) {
    myDebugPrint(0x2000, "%p >> %s korvono=%s", self, __func__, korvono.c_str());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TraceMaskOff);

void BM_TraceOtherModuleOn(benchmark::State& state) {
  mytrace::setMask(0x40000);  // a diagnosis of the router module; the camera lines stay off
  const void* self = &state;
  for (auto _ : state) {
    myDebugPrint(0x2000, "%p >> %s korvono=%s", self, __func__, "ABCD1234");
    benchmark::ClobberMemory();
  }
  mytrace::setMask(0);
}
BENCHMARK(BM_TraceOtherModuleOn);

void BM_TraceMaskOnFormats(benchmark::State& state) {
  mytrace::setSink(&discard);
  mytrace::setMask(0x2000);
  const void* self = &state;
  for (auto _ : state) myDebugPrint(0x2000, "%p >> %s korvono=%s", self, __func__, "ABCD1234");
  mytrace::setMask(0);
  mytrace::setSink(nullptr);
}
BENCHMARK(BM_TraceMaskOnFormats);

}  // namespace

BENCHMARK_MAIN();
