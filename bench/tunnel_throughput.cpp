// Bytes and round trips through the relay tunnel (TCP relay with fixed and dynamic packets, HTTP
// relay), against a direct loopback copy to the same echo service and a two-hop socat relay chain
// measured in the same run. Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "libs/tunnel/tsa.h"
#include "peers/relay/EchoPeer.h"
#include "peers/relay/RelayHttpServer.h"
#include "peers/relay/RelayTcpServer.h"
#include "tests/libs/tunnel/TunnelFixture.h"

extern char** environ;

namespace {

using tunneltest::Client;

enum PathKind { kDirect, kSocat, kTcpFixed, kTcpDynamic, kHttpDynamic, kPathCount };
const char* const kNames[] = {"direct", "socat", "tunnel_tcp_fixed", "tunnel_tcp_dynamic", "tunnel_http_dynamic"};

bool quick() {
  return std::getenv("TESSARA_BENCH_QUICK") != nullptr;
}

int freePort() {
  uint16_t p = 0;
  int fd = relaypeer::listenLoopback(0, &p);
  ::close(fd);
  return p;
}

pid_t spawnSocat(int listenPort, int targetPort) {
  std::string a = "TCP4-LISTEN:" + std::to_string(listenPort) + ",bind=127.0.0.1,reuseaddr,fork";
  std::string b = "TCP4:127.0.0.1:" + std::to_string(targetPort);
  const char* argv[] = {"socat", a.c_str(), b.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "socat", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  return pid;
}

struct Env {
  std::unique_ptr<relaypeer::EchoPeer> echo;
  std::unique_ptr<relaypeer::RelayTcpServer> tcpFixed, tcpDynamic;
  std::unique_ptr<relaypeer::RelayHttpServer> http;
  std::vector<pid_t> socats;
  int ports[kPathCount] = {};

  Env() {
    echo = std::make_unique<relaypeer::EchoPeer>();
    ports[kDirect] = echo->port();
    // socat chain: two hops, as the tunnel has (our library, then the relay's device end).
    int p2 = freePort(), p1 = freePort();
    pid_t s2 = spawnSocat(p2, echo->port());
    pid_t s1 = spawnSocat(p1, p2);
    if (s1 > 0 && s2 > 0) {
      socats = {s1, s2};
      if (tunneltest::waitFor([&] { return Client(p1).ok(); }, 3000)) ports[kSocat] = p1;
    }
    tsa_config_t cfg = tsa_config_from_settings();
    relaypeer::RelayHttpServer::Options ho;
    ho.peerId = "BENCHDEVICE";
    ho.targetPort = echo->port();
    ho.pl = 512 * 1024;
    http = std::make_unique<relaypeer::RelayHttpServer>(ho);
    cfg.http_relay_port = http->port();
    tsa_set_config(cfg);
    tsa_init(4, 32768, 262144);
    relaypeer::RelayTcpServer::Options to;
    to.peerId = "BENCHDEVICE";
    to.targetPort = echo->port();
    tcpFixed = std::make_unique<relaypeer::RelayTcpServer>(to);
    tcpDynamic = std::make_unique<relaypeer::RelayTcpServer>(to);
    ports[kTcpFixed] = open("bench-fixed", 0, tcpFixed->controlPort(), tcpFixed->dataPort(), 2);
    ports[kTcpDynamic] = open("bench-dynamic", 0x1000, tcpDynamic->controlPort(), tcpDynamic->dataPort(), 2);
    ports[kHttpDynamic] = open("bench-http", 0x1000, 1, 1, 1);
  }
  static int open(const char* id, uint16_t caps, uint16_t cp, uint16_t dp, int type) {
    tsa_input_cb_t in;
    in.myid = id;
    in.peerid = "BENCHDEVICE";
    in.host = "127.0.0.1";
    in.ctrl_port = cp;
    in.data_port = dp;
    in.capability = caps;
    if (tsa_create_clnt(&in) != 0 || tsa_start(id, type) != 0 || tsa_add_dest_port(id, 80) != 0) return 0;
    if (!tunneltest::waitFor([&] { return (tsa_get_status(id) >> 8) == 2; }, 8000)) return 0;
    return tsa_get_dest_port(id, 80);
  }
  ~Env() {
    tsa_uninit();
    tcpFixed.reset();
    tcpDynamic.reset();
    http.reset();
    for (pid_t p : socats) {
      kill(p, SIGTERM);
      waitpid(p, nullptr, 0);
    }
    echo.reset();
  }
};

Env& env() {
  static Env e;
  return e;
}

std::map<std::string, double> g_throughput;  // bytes per second
std::map<std::string, double> g_rtt;         // microseconds

void BM_Throughput(benchmark::State& state) {
  int kind = static_cast<int>(state.range(0));
  int port = env().ports[kind];
  if (port <= 0) {
    state.SkipWithError("path not available");
    return;
  }
  const size_t bytes = quick() ? (1u << 20) : (16u << 20);
  auto data = tunneltest::pattern(64 * 1024, 1);
  std::vector<uint8_t> back(64 * 1024);
  double seconds = 0;
  size_t total = 0;
  // One connection for the run, warmed up first: socat forks per connection, and that start-up is
  // not what is measured.
  Client c(port);
  if (!c.ok() || !c.send(data.data(), 1024) || !c.recvExact(back.data(), 1024, 5000)) {
    state.SkipWithError("connect failed");
    return;
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::thread writer([&] {
      for (size_t off = 0; off < bytes; off += data.size()) c.send(data.data(), std::min(data.size(), bytes - off));
    });
    size_t got = 0;
    while (got < bytes) {
      size_t n = std::min(back.size(), bytes - got);
      ssize_t k = ::recv(c.fd(), back.data(), n, 0);
      if (k <= 0) break;
      got += static_cast<size_t>(k);
    }
    writer.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    total += got;
  }
  state.SetBytesProcessed(static_cast<int64_t>(total));
  if (seconds > 0) g_throughput[kNames[kind]] = static_cast<double>(total) / seconds;
}

void BM_RoundTrip(benchmark::State& state) {
  int kind = static_cast<int>(state.range(0));
  int port = env().ports[kind];
  if (port <= 0) {
    state.SkipWithError("path not available");
    return;
  }
  Client c(port);
  uint8_t msg[64] = {1, 2, 3};
  uint8_t back[64];
  if (!c.send(msg, sizeof msg) || !c.recvExact(back, sizeof back, 5000)) {  // warm-up
    state.SkipWithError("connect failed");
    return;
  }
  double seconds = 0;
  int64_t n = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!c.send(msg, sizeof msg) || !c.recvExact(back, sizeof back, 5000)) {
      state.SkipWithError("round trip failed");
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++n;
  }
  if (n > 0) g_rtt[kNames[kind]] = seconds / static_cast<double>(n) * 1e6;
}

void registerAll() {
  for (int k = 0; k < kPathCount; ++k) {
    benchmark::RegisterBenchmark((std::string("BM_Throughput/") + kNames[k]).c_str(), BM_Throughput)
        ->Arg(k)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_RoundTrip/") + kNames[k]).c_str(), BM_RoundTrip)
        ->Arg(k)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nthroughput (MB/s) and round trip (us):\n");
  for (int k = 0; k < kPathCount; ++k) {
    auto t = g_throughput.find(kNames[k]);
    auto r = g_rtt.find(kNames[k]);
    std::printf("  %-22s %10.1f MB/s %10.1f us\n", kNames[k], t != g_throughput.end() ? t->second / 1e6 : 0.0,
                r != g_rtt.end() ? r->second : 0.0);
  }
  auto ratio = [](const char* a, const char* b) {
    auto x = g_throughput.find(a), y = g_throughput.find(b);
    if (x != g_throughput.end() && y != g_throughput.end() && y->second > 0)
      std::printf("  %s / %s throughput: %.2f\n", a, b, x->second / y->second);
  };
  ratio("tunnel_tcp_fixed", "socat");
  ratio("tunnel_tcp_dynamic", "socat");
  ratio("tunnel_http_dynamic", "socat");
  ratio("tunnel_tcp_dynamic", "direct");
  benchmark::Shutdown();
  return 0;
}
