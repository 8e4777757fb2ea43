// The browser window's cost: how long a camera picture takes from leaving the camera to being
// painted in the page, and what the application spends with a still screen open.
//
// A stand-in camera on the main loop makes a 640x360 JPEG picture 25 times a second (a bar that
// moves); the moment it is made is when it "leaves the camera". It is decoded as the live page
// decodes pictures and shown in an image view of the key window, which the window server sends to a
// page in chromium headless (launched on the server's address; loopback only). The page reports each
// frame's sequence number once painted: the latency of a camera picture is the time from its making
// to the paint of the first frame that shows it. Pictures the window never showed (a newer one
// came first) are counted as skipped. Then the camera stops and the screen stays still for 10 s:
// the process's CPU time over that span, and how many times the window was drawn, are printed beside
// the PNG path's cost per frame (drawing the whole window, then PNG-encoding it).
// Without chromium the benchmark says so and measures only the PNG path.
// TESSARA_BENCH_QUICK=1 (CTest's short run): 2 s of pictures, 2 s still.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Render.h"
#include "platform/ui/WindowServer.h"
#include "platform/ui/testing/Driver.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::vector<uint8_t> cameraPicture(int n) {
  const int w = 640, h = 360;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  const int bar = (n * 16) % w;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      const bool onBar = x >= bar && x < bar + 40;
      p[0] = onBar ? 250 : static_cast<uint8_t>(x * 255 / w);
      p[1] = onBar ? 250 : static_cast<uint8_t>(y * 255 / h);
      p[2] = onBar ? 40 : 120;
    }
  tjhandle t = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  tjCompress2(t, rgb.data(), w, w * 3, h, TJPF_RGB, &buf, &size, TJSAMP_420, 85, TJFLAG_FASTDCT);
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(t);
  return out;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

}  // namespace

int main() {
  using namespace platform::ui;
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  const bool quick = benchreport::quick();
  platform::ui::testing::Driver driver;  // the key window
  auto picture = std::make_shared<ImageView>(Rect{0, 64, 320, 180});
  picture->setContentMode(ContentMode::ScaleAspectFit);
  driver.window().addSubview(picture);
  picture->setImage(Image::fromJPEG(cameraPicture(0)));

  // The PNG path: the whole window drawn and encoded, per frame.
  const int pngRounds = quick ? 5 : 40;
  double renderMs = 0, encodeMs = 0;
  for (int i = 0; i < pngRounds; ++i) {
    picture->setImage(Image::fromJPEG(cameraPicture(i)));
    const auto t0 = Clock::now();
    auto img = render::renderView(driver.window(), 1);
    const auto t1 = Clock::now();
    const auto png = render::encodePNG(*img);
    const auto t2 = Clock::now();
    renderMs += ms(t1 - t0);
    encodeMs += ms(t2 - t1);
  }
  renderMs /= pngRounds;
  encodeMs /= pngRounds;

  const char* chromium = "/usr/bin/chromium";
  if (!std::filesystem::exists(chromium)) {
    std::printf("window paint: chromium is not installed, the page's latency is not measured\n");
    std::printf("PNG path per frame (320x568 at scale 1): draw %.2f ms + encode %.2f ms\n", renderMs, encodeMs);
    return 0;
  }

  WindowServer server(WindowServer::Options::fromSettings());
  std::string error;
  if (!server.start(error)) {
    std::printf("window paint: the window cannot be served: %s\n", error.c_str());
    return 1;
  }
  // The camera's pictures: when each left, and which is on screen for each drawn frame.
  std::vector<Clock::time_point> left;
  std::map<uint64_t, size_t> shownIn;  // frame sequence -> newest camera picture in it
  std::vector<bool> painted;
  std::vector<double> latencies;
  server.onRendered = [&](uint64_t seq, const Image&) {
    if (!left.empty()) shownIn[seq] = left.size() - 1;
  };
  server.onPainted = [&](uint64_t seq, uint64_t) {
    auto it = shownIn.find(seq);
    if (it == shownIn.end() || painted[it->second]) return;
    painted[it->second] = true;
    latencies.push_back(ms(Clock::now() - left[it->second]));
  };

  char profile[] = "/tmp/tessara-bench-profile-XXXXXX";
  if (!mkdtemp(profile)) return 1;
  const std::string profileArg = std::string("--user-data-dir=") + profile;
  const std::string url = server.url();
  std::vector<const char*> argv = {chromium,
                                   "--headless=new",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--disable-dev-shm-usage",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--force-device-scale-factor=1",
                                   "--window-size=720,800",
                                   "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                                   profileArg.c_str(),
                                   url.c_str(),
                                   nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t browser = -1;
  const int rc = posix_spawn(&browser, chromium, &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&fa);
  auto stopBrowser = [&] {
    if (browser > 0) {
      kill(browser, SIGTERM);
      waitpid(browser, nullptr, 0);
      browser = -1;
    }
    std::error_code ec;
    std::filesystem::remove_all(profile, ec);
  };
  if (rc != 0 || !loop.runUntil([&] { return server.stats().framesSent > 0; },
                                std::chrono::seconds(60))) {
    std::printf("window paint: the page did not connect\n");
    stopBrowser();
    return 1;
  }
  // Let the first whole picture be painted before the camera starts.
  const uint64_t firstSeq = server.stats().renders;
  uint64_t paintedSeq = 0;
  server.onPainted = [&, inner = server.onPainted](uint64_t seq, uint64_t c) {
    paintedSeq = std::max(paintedSeq, seq);
    inner(seq, c);
  };
  loop.runUntil([&] { return paintedSeq >= firstSeq; }, std::chrono::seconds(30));

  const int frames = quick ? 50 : 250;
  int made = 0;
  std::function<void()> camera = [&] {
    if (made >= frames) return;
    const auto jpeg = cameraPicture(made + 1);
    left.push_back(Clock::now());
    painted.push_back(false);
    ++made;
    picture->setImage(Image::fromJPEG(jpeg));
    loop.scheduleAfter(std::chrono::milliseconds(40), camera);
  };
  camera();
  loop.runUntil([&] { return made >= frames; }, std::chrono::seconds(frames / 25 + 30));
  // The last pictures' paints.
  loop.runUntil([&] { return !painted.empty() && painted.back(); }, std::chrono::seconds(5));
  const size_t skipped = static_cast<size_t>(std::count(painted.begin(), painted.end(), false));

  // Still screen: nothing changes, the page stays open.
  const double stillSeconds = quick ? 2 : 10;
  const auto rendersBefore = server.stats().renders;
  const double cpu0 = cpuSeconds();
  const auto t0 = Clock::now();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(static_cast<int>(stillSeconds * 1000)));
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = cpuSeconds() - cpu0;
  const auto stillRenders = server.stats().renders - rendersBefore;

  std::printf("window paint at 25 pictures/s, camera to painted in chromium headless: median %.1f ms, "
              "95th percentile %.1f ms (%zu painted, %zu skipped for a newer picture)\n",
              percentile(latencies, 0.5), percentile(latencies, 0.95), latencies.size(), skipped);
  std::printf("still screen open for %.0f s: %.2f%% of one core (%.3f s CPU), %llu window drawings\n", wall,
              100 * cpu / wall, cpu, static_cast<unsigned long long>(stillRenders));
  std::printf("PNG path per frame (320x568 at scale 1): draw %.2f ms + encode %.2f ms\n", renderMs, encodeMs);
  stopBrowser();
  server.stop();
  return latencies.empty() ? 1 : 0;
}
