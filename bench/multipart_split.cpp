// The multipart/x-mixed-replace splitter alone, on an MJPEG-like stream of 64 KiB pictures fed in
// 256 KiB chunks (the size reads arrive in): parts with "Content-Length" (passed through) and
// without (cut at the next delimiter line). Reports bytes split per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/net/MultipartParser.h"

namespace {

constexpr size_t kPartSize = 64 * 1024;
constexpr size_t kParts = 64;

std::string makeStream(bool withLengths, size_t partSize) {
  std::string jpeg(partSize, '\0');
  for (size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<char>((i * 2654435761u) >> 13);
  jpeg[0] = '\xff';
  jpeg[1] = '\xd8';
  std::string bytes;
  for (size_t p = 0; p < kParts; ++p) {
    bytes += "--myboundary\r\nContent-Type: image/jpeg\r\n";
    if (withLengths) bytes += "Content-Length: " + std::to_string(jpeg.size()) + "\r\n";
    bytes += "\r\n" + jpeg + "\r\n";
  }
  bytes += "--myboundary--\r\n";
  return bytes;
}

void BM_Split(benchmark::State& state) {
  const bool withLengths = state.range(0) != 0;
  const size_t chunk = static_cast<size_t>(state.range(1));
  const size_t partSize = static_cast<size_t>(state.range(2));
  const std::string stream = makeStream(withLengths, partSize);
  const auto* data = reinterpret_cast<const uint8_t*>(stream.data());
  int64_t parts = 0;
  size_t seen = 0;
  platform::net::MultipartParser::Listener listener;
  listener.partBegin = [&](const platform::net::HeaderFields&) { ++parts; };
  listener.partData = [&](std::span<const uint8_t> b) { seen += b.size(); };
  for (auto _ : state) {
    platform::net::MultipartParser parser("myboundary", listener);
    for (size_t at = 0; at < stream.size(); at += chunk)
      if (!parser.feed({data + at, std::min(chunk, stream.size() - at)})) state.SkipWithError("split failed");
    parser.finish();
    if (!parser.ended()) state.SkipWithError("stream did not end");
  }
  benchmark::DoNotOptimize(seen);
  if (parts != static_cast<int64_t>(kParts * state.iterations())) state.SkipWithError("parts lost");
  state.SetBytesProcessed(static_cast<int64_t>(stream.size()) * state.iterations());
}

}  // namespace

// Arguments: with "Content-Length", chunk size, picture size.
BENCHMARK(BM_Split)
    ->ArgNames({"lengths", "chunk", "part"})
    ->Args({1, 256 * 1024, kPartSize})
    ->Args({0, 256 * 1024, kPartSize})
    ->Args({1, 256 * 1024, 8 * 1024})
    ->Args({0, 256 * 1024, 8 * 1024})
    ->Args({1, 16 * 1024 + 7, kPartSize})
    ->Args({0, 16 * 1024 + 7, kPartSize});

BENCHMARK_MAIN();
