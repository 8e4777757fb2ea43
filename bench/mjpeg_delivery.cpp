// MJPEG stream delivery through myConnectionModule from the loopback HTTP peer, against curl reading
// the same streams in the same run, with 1, 4 and 16 streams at once. Both sides do one thing per
// stream: receive the multipart body to the end (ours also splits it into parts and hands each to
// its owner, so the comparison is not in our favour); neither side reads the picture bytes (curl
// writes them to /dev/null, our owner only counts each part). curl's process start-up is left out: each
// transfer is timed by curl itself (`time_total`), and the streams of a round run in one curl
// process (`--parallel`, one thread). Ours receive and split on up to four network threads (at
// most half the cores; streams are spread over them) and deliver on one main thread, so from two
// streams on ours may use more cores than curl: the figure is what the application gets. A warm-up
// transfer precedes the rounds; rounds are interleaved (each side first in every other round) and
// the median ratio of throughputs is printed with its range.
// TESSARA_BENCH_QUICK=1 runs short streams, 1 and 4 streams, one round.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "myConnectionModule.h"
#include "peers/HttpPeer.h"
#include "platform/foundation/RunLoop.h"

namespace {

using tessara::peers::HttpExchange;
using tessara::peers::HttpFields;
using tessara::peers::HttpPeer;

constexpr size_t kPartSize = 64 * 1024;

// The multipart body of a stream of `parts` pictures (bytes that pass as JPEG: start marker first).
std::string makeStream(size_t parts) {
  std::string jpeg(kPartSize, '\0');
  for (size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<char>((i * 2654435761u) >> 13);
  jpeg[0] = '\xff';
  jpeg[1] = '\xd8';
  std::string bytes;
  bytes.reserve(parts * (kPartSize + 96));
  for (size_t p = 0; p < parts; ++p)
    bytes += "--myboundary\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) + "\r\n\r\n" +
             jpeg + "\r\n";
  bytes += "--myboundary--\r\n";
  return bytes;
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

// Seconds for `streams` concurrent streams through the module; negative when not delivered whole.
double runModule(const std::string& url, size_t streams, size_t parts) {
  std::vector<std::shared_ptr<Counter>> owners;
  std::vector<std::shared_ptr<myConnectionModule>> modules;
  const auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < streams; ++i) {
    owners.push_back(std::make_shared<Counter>());
    modules.push_back(myConnectionModule::initWithDelegate(owners.back()));
    modules.back()->connectWithURL(url, 50, "admin", "secret", 65536, 1, "get", std::nullopt);
  }
  auto done = [&] {
    return std::all_of(owners.begin(), owners.end(), [&](auto& o) { return o->parts == parts || o->failed; });
  };
  platform::RunLoop::main().runUntil(done, std::chrono::seconds(120));
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (auto& m : modules) m->disconnect();
  for (auto& o : owners)
    if (o->parts != parts || o->bytes != parts * kPartSize) return -1;
  return secs;
}

// Seconds of curl's own transfer time for `streams` concurrent streams in one process (the longest
// transfer); negative on failure.
double runCurl(const std::string& url, size_t streams) {
  std::string cmd = "curl -s --max-time 120 -w '%{time_total}\\n'";
  if (streams > 1) cmd += " --parallel --parallel-immediate --parallel-max " + std::to_string(streams);
  for (size_t i = 0; i < streams; ++i) cmd += " -o /dev/null '" + url + "'";
  cmd += " 2>/dev/null";  // parallel mode draws its progress meter even when silenced
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  double longest = 0;
  size_t finished = 0;
  char line[64];
  while (std::fgets(line, sizeof line, p)) {
    longest = std::max(longest, std::atof(line));
    ++finished;
  }
  const int rc = pclose(p);
  return rc == 0 && finished == streams ? longest : -1;
}

}  // namespace

int main() {
  platform::RunLoop::main().bindToCurrentThread();
  const bool quick = benchreport::quick();
  // A round of one stream takes a tenth of a second, so a few more rounds than five cost little and
  // steady the median on a machine shared with other work.
  int rounds = quick ? 1 : 9;
  std::vector<size_t> streamCounts = quick ? std::vector<size_t>{1, 4} : std::vector<size_t>{1, 4, 16};
  // For profiling one case: TESSARA_BENCH_STREAMS=<n>, TESSARA_BENCH_ROUNDS=<n>.
  if (const char* r = std::getenv("TESSARA_BENCH_ROUNDS")) rounds = std::max(1, std::atoi(r));
  if (const char* s = std::getenv("TESSARA_BENCH_STREAMS"))
    streamCounts = {static_cast<size_t>(std::max(1, std::atoi(s)))};
  // About the same number of bytes per round whatever the number of streams.
  const size_t totalParts = quick ? 400 : 3200;

  HttpPeer peer;
  std::vector<std::string> bodies(streamCounts.size());
  int failures = 0;
  for (size_t k = 0; k < streamCounts.size(); ++k) {
    const size_t streams = streamCounts[k];
    const size_t parts = std::max<size_t>(totalParts / streams, 50);
    const std::string path = "/video/mjpg" + std::to_string(streams) + ".cgi";
    bodies[k] = makeStream(parts);
    const std::string* body = &bodies[k];
    peer.handle(path, [body](HttpExchange& ex) {
      HttpFields f;
      f.add("Content-Type", "multipart/x-mixed-replace;boundary=myboundary");
      if (!ex.writeHead(200, f)) return;
      for (size_t off = 0; off < body->size(); off += 256 * 1024)
        if (!ex.write(std::string_view(*body).substr(off, 256 * 1024))) return;
    });
    const std::string url = peer.url(path);
    const double mbPerRound = static_cast<double>(streams * parts * kPartSize) / 1e6;
    benchreport::Comparison c{"mjpeg delivery, " + std::to_string(streams) + " stream(s) vs curl", "MB/s", true,
                              streams >= 16 ? 0.8 : 1.0};
    // Warm-up on both sides: page cache, the peer's threads, curl's libraries.
    runModule(url, 1, parts);
    runCurl(url, 1);
    for (int r = 0; r < rounds; ++r) {
      // Each side goes first in every other round, so neither always finds the machine as the
      // other left it.
      double curl = 0, ours = 0;
      if (r % 2 == 0) {
        curl = runCurl(url, streams);
        ours = runModule(url, streams, parts);
      } else {
        ours = runModule(url, streams, parts);
        curl = runCurl(url, streams);
      }
      if (curl <= 0 || ours <= 0) {
        ++failures;
        continue;
      }
      c.add(mbPerRound / ours, mbPerRound / curl);
    }
    c.print();
  }
  peer.stop();
  if (failures) std::printf("%d round(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
