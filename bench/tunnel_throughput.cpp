// Bytes through the relay tunnel (TCP relay with fixed and dynamic packets, HTTP relay) against a
// two-hop socat relay chain to the same echo service, with 1, 8 and 32 channels at once. Every
// echoed byte is checked, in order, on every path. The direct loopback copy to the echo service is
// printed beside socat as the ceiling of what any relay can reach here. Then the round trip of one
// small message at a time on each path (what the relay adds to every request and answer). Rounds
// of the paths are interleaved, and each comparison ends in a RESULT line (bench/BenchReport.h).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchReport.h"
#include "libs/tunnel/tsa.h"
#include "libs/tunnel/x_log.h"
#include "peers/relay/EchoPeer.h"
#include "peers/relay/RelayHttpServer.h"
#include "peers/relay/RelayTcpServer.h"
#include "tests/libs/tunnel/TunnelFixture.h"

extern char** environ;

namespace {

using tunneltest::Client;

enum PathKind { kDirect, kSocat, kTcpFixed, kTcpDynamic, kHttpDynamic, kPathCount };
const char* const kNames[] = {"direct", "socat", "tunnel_tcp_fixed", "tunnel_tcp_dynamic", "tunnel_http_dynamic"};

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
    // Errors only: the library's warnings (each channel it opens, each service it ends) would bury
    // the RESULT lines.
    tsa_init(X_LOG_ERROR, 32768, 262144);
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

// The bytes every connection sends: a fixed pseudo-random pattern, each connection starting at its
// own offset.
constexpr size_t kPattern = 64 * 1024;
const std::vector<uint8_t>& patternTwice() {
  static const std::vector<uint8_t> p = tunneltest::patternTwice(kPattern, 7);
  return p;
}

// A connection through one path, warmed up by one echoed kilobyte. Channels of a closed
// connection are released by the tunnel a moment later, so a refused one is retried.
std::unique_ptr<Client> connectWarm(int port) {
  uint8_t ping[1024], back[1024];
  std::memcpy(ping, patternTwice().data(), sizeof ping);
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto c = std::make_unique<Client>(port);
    if (c->ok() && c->send(ping, sizeof ping) && c->recvExact(back, sizeof back, 3000) &&
        std::memcmp(ping, back, sizeof ping) == 0)
      return c;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

// Every connection sends `bytes` at once and reads its echo back, every byte checked in order.
// Bytes per second of echoed data, or -1 when the echo was wrong, lost or stalled.
double transfer(const std::vector<std::unique_ptr<Client>>& conns, size_t bytes) {
  std::vector<int> fds;
  std::vector<size_t> offsets;
  for (size_t i = 0; i < conns.size(); ++i) {
    fds.push_back(conns[i]->fd());
    // Beyond the first kilobyte, which the warm-up echoed.
    offsets.push_back(i * 7919 + 1024);
  }
  std::string error;
  double seconds = tunneltest::verifiedEcho(fds, offsets, bytes, patternTwice(), kPattern, &error);
  if (seconds <= 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return -1;
  }
  return static_cast<double>(bytes * conns.size()) / seconds;
}

// Microseconds of one 64-byte message and its echo: the median of `trips` round trips, each
// checked; -1 when one failed.
double roundTrip(Client& c, int trips) {
  std::vector<double> us;
  uint8_t msg[64], back[64];
  for (int i = 0; i < trips; ++i) {
    std::memcpy(msg, patternTwice().data() + (i * 64) % kPattern, sizeof msg);
    const auto t0 = std::chrono::steady_clock::now();
    if (!c.send(msg, sizeof msg) || !c.recvExact(back, sizeof back, 5000)) return -1;
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    if (std::memcmp(msg, back, sizeof msg) != 0) return -1;
  }
  return benchreport::median(us);
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  const bool quick = benchreport::quick();
  const int rounds = quick ? 1 : 5;
  // The same total per measurement whatever the channel count.
  const size_t total = quick ? (1u << 20) : (64u << 20);
  Env env;
  int failures = 0;
  for (int k = 0; k < kPathCount; ++k)
    if (env.ports[k] <= 0) {
      std::printf("path %s not available\n", kNames[k]);
      ++failures;
    }
  std::vector<int> chList{1, 8, 32};
  if (const char* ch = std::getenv("P34_CH")) chList = {std::atoi(ch)};
  const char* only = std::getenv("P34_ONLY");
  for (int channels : chList) {
    const size_t perChannel = total / static_cast<size_t>(channels);
    std::vector<std::vector<std::unique_ptr<Client>>> conns(kPathCount);
    for (int k = 0; k < kPathCount; ++k) {
      if (env.ports[k] <= 0) continue;
      for (int i = 0; i < channels; ++i) {
        auto c = connectWarm(env.ports[k]);
        if (!c) break;
        conns[k].push_back(std::move(c));
      }
    }
    std::vector<std::vector<double>> figures(kPathCount);
    for (int r = 0; r < rounds; ++r) {
      // Interleaved: every round runs every path once, in a rotated order.
      for (int j = 0; j < kPathCount; ++j) {
        int k = (j + r) % kPathCount;
        if (only && k != kSocat && k != std::atoi(only)) {
          figures[k].push_back(1);
          continue;
        }
        double rate = conns[k].size() == static_cast<size_t>(channels) ? transfer(conns[k], perChannel) : -1;
        if (rate < 0) ++failures;
        figures[k].push_back(rate > 0 ? rate / 1e6 : 0);
      }
    }
    const std::string ch = std::to_string(channels) + (channels == 1 ? " channel" : " channels");
    benchreport::Comparison ceiling{"relay direct loopback (ceiling) vs socat, " + ch, "MB/s", true, 0};
    for (int r = 0; r < rounds; ++r) ceiling.add(figures[kDirect][r], figures[kSocat][r]);
    ceiling.print();
    const double goal = channels == 1 ? 1.0 : channels == 32 ? 0.5 : 0;
    for (int k : {kTcpFixed, kTcpDynamic, kHttpDynamic}) {
      benchreport::Comparison cmp{std::string("relay ") + kNames[k] + " vs socat, " + ch, "MB/s", true, goal};
      for (int r = 0; r < rounds; ++r) cmp.add(figures[k][r], figures[kSocat][r]);
      cmp.print();
    }
  }
  if (!only) {
    // One connection per path, warmed up; rounds interleaved as above. Shown for information: no
    // goal was set for it.
    const int trips = quick ? 100 : 2000;
    std::vector<std::unique_ptr<Client>> one(kPathCount);
    for (int k = 0; k < kPathCount; ++k)
      if (env.ports[k] > 0) one[k] = connectWarm(env.ports[k]);
    std::vector<std::vector<double>> figures(kPathCount);
    for (int r = 0; r < rounds; ++r) {
      for (int j = 0; j < kPathCount; ++j) {
        int k = (j + r) % kPathCount;
        double us = one[k] ? roundTrip(*one[k], trips) : -1;
        if (us < 0) ++failures;
        figures[k].push_back(us > 0 ? us : 0);
      }
    }
    benchreport::Comparison ceiling{"relay round trip direct loopback (floor) vs socat", "us", false, 0};
    for (int r = 0; r < rounds; ++r) ceiling.add(figures[kDirect][r], figures[kSocat][r]);
    ceiling.print();
    for (int k : {kTcpFixed, kTcpDynamic, kHttpDynamic}) {
      benchreport::Comparison cmp{std::string("relay round trip ") + kNames[k] + " vs socat", "us", false, 0};
      for (int r = 0; r < rounds; ++r) cmp.add(figures[k][r], figures[kSocat][r]);
      cmp.print();
    }
  }
  if (failures) std::printf("%d transfer(s) failed or were not verified\n", failures);
  return failures == 0 ? 0 : 1;
}
