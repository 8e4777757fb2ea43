// MJPEG stream delivery through myConnectionModule from the loopback camera peer, against
// `curl -s -o /dev/null` reading the same stream in the same run. Prints parts/s, MB/s and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "myConnectionModule.h"
#include "peers/HttpPeer.h"
#include "platform/foundation/RunLoop.h"

namespace {

using tessara::peers::HttpExchange;
using tessara::peers::HttpFields;
using tessara::peers::HttpPeer;

bool quick() {
  return std::getenv("TESSARA_BENCH_QUICK") != nullptr;
}

struct Stream {
  size_t parts = 0;
  size_t partSize = 0;
  std::string bytes;  // the whole multipart body
};

const Stream& stream() {
  static const Stream s = [] {
    Stream st;
    st.parts = quick() ? 300 : 3000;
    st.partSize = 64 * 1024;
    std::string jpeg(st.partSize, '\0');
    for (size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<char>((i * 2654435761u) >> 13);
    jpeg[0] = '\xff';
    jpeg[1] = '\xd8';
    for (size_t p = 0; p < st.parts; ++p)
      st.bytes += "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) +
                  "\r\n\r\n" + jpeg + "\r\n";
    st.bytes += "--myboundary--\r\n";
    return st;
  }();
  return s;
}

HttpPeer& peer() {
  static HttpPeer p;
  static bool once = [] {
    p.handle("/video/mjpg.cgi", [](HttpExchange& ex) {
      HttpFields f;
      f.add("Content-Type", "multipart/x-mixed-replace;boundary=myboundary");
      if (!ex.writeHead(200, f)) return;
      const std::string& b = stream().bytes;
      for (size_t off = 0; off < b.size(); off += 256 * 1024)
        if (!ex.write(std::string_view(b).substr(off, 256 * 1024))) return;
    });
    return true;
  }();
  (void)once;
  return p;
}

class Counter : public myConnectionModuleDelegate, public myConnectionModuleBufferDelegate {
 public:
  size_t parts = 0, bytes = 0;
  bool failed = false;
  void onDeviceConnection(myConnectionModule&, const std::string&, int64_t event, int64_t) override {
    if (event < 0) failed = true;
  }
  void onDeviceConnection(myConnectionModule&, myBuffer& b) override {
    ++parts;
    bytes += b.length();
    b.setReadIndex(b.writeIndex());
  }
};

double g_moduleSeconds = 0, g_curlSeconds = 0;

void BM_ModuleMjpeg(benchmark::State& state) {
  const Stream& s = stream();
  const std::string url = peer().url("/video/mjpg.cgi");
  double total = 0;
  for (auto _ : state) {
    auto owner = std::make_shared<Counter>();
    auto module = myConnectionModule::initWithDelegate(owner);
    const auto t0 = std::chrono::steady_clock::now();
    module->connectWithURL(url, 50, "admin", "secret", 65536, 1, "get", std::nullopt);
    platform::RunLoop::main().runUntil([&] { return owner->parts == s.parts || owner->failed; },
                                       std::chrono::seconds(60));
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    total += secs;
    if (owner->parts != s.parts || owner->bytes != s.parts * s.partSize) {
      state.SkipWithError("stream not delivered whole");
      break;
    }
    module->disconnect();
  }
  g_moduleSeconds = total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.parts * s.partSize));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.parts));
}

void BM_CurlMjpeg(benchmark::State& state) {
  const Stream& s = stream();
  const std::string cmd = "curl -s -o /dev/null --max-time 60 '" + peer().url("/video/mjpg.cgi") + "'";
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(secs);
    total += secs;
    if (rc != 0) {
      state.SkipWithError("curl failed");
      break;
    }
  }
  g_curlSeconds = total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.parts * s.partSize));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * s.parts));
}

BENCHMARK(BM_ModuleMjpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(quick() ? 2 : 5);
BENCHMARK(BM_CurlMjpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(quick() ? 2 : 5);

}  // namespace

int main(int argc, char** argv) {
  platform::RunLoop::main().bindToCurrentThread();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Stream& s = stream();
  if (g_moduleSeconds > 0 && g_curlSeconds > 0) {
    const double mb = static_cast<double>(s.parts * s.partSize) / (1024.0 * 1024.0);
    std::printf("myConnectionModule: %.0f parts/s, %.1f MB/s\n", s.parts / g_moduleSeconds, mb / g_moduleSeconds);
    std::printf("curl -s -o /dev/null: %.0f parts/s, %.1f MB/s\n", s.parts / g_curlSeconds, mb / g_curlSeconds);
    std::printf("ratio (module / curl throughput): %.2f\n", g_curlSeconds / g_moduleSeconds);
  }
  peer().stop();
  return 0;
}
