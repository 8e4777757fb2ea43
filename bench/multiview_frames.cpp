// The tablet multi view under load: four simulated cameras streaming H.264 over loopback through
// their relays into one multi view, on the real hub (sign-in to the simulated home network, tunnels,
// the camera controllers, decoding and display on the main loop), in real time. Rows:
//  - frames shown per second per tile (the slowest tile) and in total, against the cameras' rate;
//    budget at 1280x720, 30 frames/s: each tile at least 27;
//  - the main loop's busy share (the main thread's CPU time over the wall time), for information;
//  - the lateness of a 1 s repeating tick on the main loop, worst case; budget under 50 ms;
//  - decoded pictures held per tile between decoder and screen, worst case; budget at most one
//    (the picture a tile shows is not counted: it is drawn from its own copy);
//  - ffmpeg decoding the same four streams to nothing, four at once: the ratio of the frames the
//    multi view shows to what decoding alone reaches, for information.
// Then the same at 1920x1080 and 15 frames/s, without a budget. TESSARA_BENCH_QUICK=1 shortens the
// measured windows.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchReport.h"
#include "Classes/Core/CoreGallery.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/TessaraGlobalHandler.h"
#include "Classes/Core/tessaraPadRootViewController.h"
#include "Classes/Devices/DevicePages.h"
#include "Classes/LiveView/IPCamMultiViewVC.h"
#include "Classes/LiveView/LiveViewPages.h"
#include "libs/TessaraServiceIntegrator/FeatureManager.h"
#include "libs/TessaraServiceIntegrator/OpenAccessAPI.h"
#include "libs/TessaraServiceIntegrator/TSIRealModules.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "peers/home/HomeNetwork.h"
#include "platform/foundation/AppInfo.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/RGBImageStats.h"
#include "platform/ui/Application.h"
#include "support/StandInPages.h"
#include "support/TestHome.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Value;
using tessara::peers::HomeNetwork;

constexpr size_t kTiles = 4;

std::string text(const Value& v, const std::string& key) {
  return platform::stringValue(v, key);
}
std::string port(const Value& home, const std::string& key) {
  return std::to_string(platform::intValue(home.value(key, Value())));
}

// The hub's integrator reaches the simulated cloud and content server under their names.
void useHome(const Value& desc) {
  TessaraGlobalHandler::setIntegratorMaker([desc] {
    TSIModuleFactories f = defaultModuleFactories();
    f.featureManager = [desc](std::shared_ptr<FeatureManagerDelegate> delegate) {
      auto o = FeatureManager::Options::fromSettings();
      const std::string host = "content." + text(desc, "domain");
      o.server = "https://" + host + ":" + port(desc, "content_port");
      o.net.caFile = text(desc, "ca_file");
      o.net.resolve = {host + ":" + port(desc, "content_port") + ":" + text(desc, "address")};
      return FeatureManager::initWithDelegate(std::move(delegate), o);
    };
    auto tsi = TessaraServiceIntegrator::initService(std::move(f));
    auto o = OpenAccessAPI::NetOptions::fromSettings();
    const std::string domain = text(desc, "domain");
    o.trustedSuffixes = {domain};
    o.caFile = text(desc, "ca_file");
    for (const char* name : {"api.", "eu.", "us.", "www.", "wwwapi."})
      o.resolve.push_back(name + domain + ":" + port(desc, "cloud_port") + ":" + text(desc, "address"));
    tsi->setCloudNetOptions(o, "api." + domain + ":" + port(desc, "cloud_port"));
    if (!tsi->theWorker()) tsi->renewTunnelWorker();
    return tsi;
  });
}

struct Answers : TessaraAccountDelegate {
  std::vector<uint64_t> events;
  void onTessaraAccountDidReceiveData(const TessaraAccountResponseData& d) override { events.push_back(d.event); }
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Measure {
  std::vector<double> perTileFps;
  double totalFps = 0, busyShare = 0, worstTickLateMs = 0, worstHeldPerTile = 0;
  bool ok = false;
};

// One multi view of the four cameras, measured over `seconds` after every tile showed frames.
Measure measure(TessaraGlobalHandler& hub, const Value& cameras, double seconds) {
  auto& loop = platform::RunLoop::main();
  Measure m;
  auto multi = std::make_shared<IPCamMultiViewVC>();
  multi->setPageArguments(Value{{"nibName", "IPCamMultiViewVC_iPad"},
                                {"withArray", cameras},
                                {"startID", text(cameras[0], "korvono")},
                                {"InitRelayTime", 3600},
                                {"LeftRelayTime", 3600}});
  auto root = hub.mainRootController();
  std::shared_ptr<platform::ui::ViewController> split = root->splitViewController();
  root->addChildViewController(multi);
  root->transitionFromViewController(split, multi, 0, platform::ui::TransitionNone, {}, {});
  const auto& tiles = multi->tiles();
  const bool warm = loop.runUntil(
      [&] {
        if (tiles.size() < kTiles) return false;
        for (size_t i = 0; i < kTiles; ++i)
          if (tiles[i]->framesShown() < 10) return false;
        return true;
      },
      std::chrono::seconds(60));
  if (warm) {
    std::vector<size_t> from;
    for (size_t i = 0; i < kTiles; ++i) from.push_back(tiles[i]->framesShown());
    // The pictures alive with no stream: what the tiles' own views keep apart from the path.
    const size_t baseline = 0;
    size_t worstHeld = 0;
    auto sampler = platform::Timer::scheduled(0.02, true, [&](platform::Timer&) {
      worstHeld =
          std::max(worstHeld, platform::media::liveRGBImages() - std::min(platform::media::liveRGBImages(), baseline));
    });
    Clock::time_point expected = Clock::now() + std::chrono::seconds(1);
    double worstLate = 0;
    auto tick = platform::Timer::scheduled(1.0, true, [&](platform::Timer&) {
      const auto now = Clock::now();
      worstLate = std::max(worstLate, std::chrono::duration<double, std::milli>(now - expected).count());
      expected += std::chrono::seconds(1);
    });
    const double cpu0 = threadCpuSeconds();
    const auto t0 = Clock::now();
    loop.runUntil([] { return false; },
                  std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    m.busyShare = (threadCpuSeconds() - cpu0) / wall;
    tick->invalidate();
    sampler->invalidate();
    for (size_t i = 0; i < kTiles; ++i) {
      const double fps = static_cast<double>(tiles[i]->framesShown() - from[i]) / wall;
      m.perTileFps.push_back(fps);
      m.totalFps += fps;
    }
    m.worstTickLateMs = worstLate;
    m.worstHeldPerTile = static_cast<double>(worstHeld) / kTiles;
    m.ok = true;
  }
  multi->backButtonClick();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(1200));
  multi.reset();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(500));
  return m;
}

// Frames per second ffmpeg decodes the four streams to nothing, all four at once (one process
// each, one thread each), repeated so that start-up does not count much.
double ffmpegDecodeFps(const std::vector<std::vector<tessara::testing::H264Frame>>& streams, int repeats) {
  std::vector<std::filesystem::path> files;
  size_t frames = 0;
  for (size_t s = 0; s < streams.size(); ++s) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("tessara-bench-multiview-" + std::to_string(s) + "-" + std::to_string(getpid()) + ".h264");
    std::ofstream out(file, std::ios::binary);
    for (int r = 0; r < repeats; ++r)
      for (const auto& f : streams[s]) out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
    frames += streams[s].size() * static_cast<size_t>(repeats);
    files.push_back(file);
  }
  const auto t0 = Clock::now();
  std::vector<std::thread> runs;
  std::vector<int> codes(files.size(), -1);
  for (size_t i = 0; i < files.size(); ++i)
    runs.emplace_back([&, i] {
      const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -f h264 -i '" +
                              files[i].string() + "' -f null - > /dev/null 2>&1";
      codes[i] = std::system(cmd.c_str());
    });
  for (auto& t : runs) t.join();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  for (const auto& f : files) std::filesystem::remove(f);
  for (int c : codes)
    if (c != 0) return -1;
  return static_cast<double>(frames) / s;
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  tessara::testing::TestHome testHome;
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  platform::reloadLocalizedStrings();
  platform::app::setInfo("CFBundleName", "Tessara Lite");
  auto& app = platform::ui::Application::shared();
  app.reset();
  app.setIdiom(platform::ui::UserInterfaceIdiom::Pad);
  app.setScreenSize({768, 1024});
  app.setStatusBarOrientation(platform::ui::InterfaceOrientation::LandscapeRight);

  HomeNetwork home(testHome.path());
  home.scriptAccount(4);
  useHome(home.describe());
  platform::UserDefaults::standard().setObject("Settings.LastVersionRun", platform::app::version());
  standin_pages::reset();
  registerDevicePages();
  registerLiveViewPages();
  auto hub = TessaraGlobalHandler::sharedInstance();
  hub->Init();
  auto window = CoreGallery::installRoots(hub);
  auto& tsi = hub->tsi();
  loop.runUntil([&] { return tsi->featureManager() && tsi->featureManager()->jsonFinishFlag(); },
                std::chrono::seconds(30));
  auto answers = std::make_shared<Answers>();
  const Value demo = platform::settings("peers").value("demo", Value::object());
  hub->signInToTessaraByAccount(text(demo, "account"), text(demo, "password"), answers);
  loop.runUntil([&] { return !answers->events.empty() && hub->remoteDevice(); }, std::chrono::seconds(30));
  hub->forceCloseProgressHUD();
  if (!hub->remoteDevice()) {
    std::fprintf(stderr, "multiview: the sign-in to the simulated home network gave no device list\n");
    return 1;
  }
  // Four streaming cloud cameras (online, no privacy mode), as the cloud list hands them over.
  Value cameras = Value::array();
  std::vector<size_t> peers;
  for (size_t i = 0; i < home.cloudCameraCount() && cameras.size() < kTiles; ++i) {
    const Value& c = demo["cloud_cameras"]["cameras"][i];
    if (platform::intValue(c.value("online", Value(1))) == 0 || platform::boolValue(c.value("privacy", Value(false))))
      continue;
    for (size_t d = 0; d < hub->remoteDevice()->count(); ++d)
      if (const Value* e = hub->remoteDevice()->dictionaryAt(static_cast<int64_t>(d));
          e && text(*e, "korvono") == home.cloudCameraNumber(i)) {
        cameras.push_back(*e);
        peers.push_back(i);
      }
  }
  if (cameras.size() < kTiles) {
    std::fprintf(stderr, "multiview: fewer than four streaming cameras in the home network\n");
    return 1;
  }

  const bool quick = benchreport::quick();
  const double seconds = quick ? 3 : 10;
  struct Setting {
    const char* name;
    int width, height, fps;
    bool budget;
  };
  const Value cc = demo["cloud_cameras"];
  const Setting settings[] = {
      {"720p", static_cast<int>(platform::intValue(cc["frame_width"])),
       static_cast<int>(platform::intValue(cc["frame_height"])), static_cast<int>(platform::intValue(cc["fps"])), true},
      {"1080p", 1920, 1080, 15, false}};
  bool ok = true;
  int pattern = 1;
  for (const Setting& s : settings) {
    // The cameras' streams at this setting, each its own pattern.
    std::vector<std::vector<tessara::testing::H264Frame>> streams;
    for (size_t k = 0; k < kTiles; ++k) {
      streams.push_back(
          tessara::testing::h264TestFrames(s.width, s.height, s.fps, s.fps, pattern + static_cast<int>(k)));
      auto& peer = home.cloudCamera(peers[k]);
      peer.setStreamInfo("vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=" +
                         std::to_string(s.width) + "x" + std::to_string(s.height) + "\r\n");
      std::vector<tessara::peers::CameraPeer::Frame> frames;
      for (const auto& f : streams.back()) frames.push_back({f.bytes, f.keyFrame});
      peer.setH264Frames(std::move(frames), 0);
      peer.setFrameInterval(std::chrono::milliseconds(1000 / s.fps));
    }
    const std::string label = std::string("multiview 4 x ") + s.name + " " + std::to_string(s.fps) + " fps";
    const Measure m = measure(*hub, cameras, seconds);
    if (!m.ok) {
      std::fprintf(stderr, "%s: the four tiles showed no frames within 60 s\n", label.c_str());
      ok = false;
      continue;
    }
    const double slowest = *std::min_element(m.perTileFps.begin(), m.perTileFps.end());
    std::printf("%s: frames shown per second per tile:", label.c_str());
    for (double f : m.perTileFps) std::printf(" %.1f", f);
    std::printf(
        "; total %.1f; main loop busy %.0f%%; worst tick lateness %.1f ms; decoded pictures held per tile at "
        "most %.2f\n",
        m.totalFps, m.busyShare * 100, m.worstTickLateMs, m.worstHeldPerTile);
    const double decodeOnly = ffmpegDecodeFps(streams, quick ? 3 : 10);
    if (s.budget) {
      benchreport::Comparison tile{label + " slowest tile frames/s vs 27", "frames/s", true, 1.0};
      tile.add(slowest, 27);
      tile.print();
      benchreport::Comparison late{label + " tick lateness vs 50 ms", "ms", false, 1.0};
      late.add(std::max(m.worstTickLateMs, 0.01), 50);
      late.print();
      benchreport::Comparison held{label + " pictures held per tile vs 1", "pictures", false, 1.0};
      held.add(std::max(m.worstHeldPerTile, 0.01), 1);
      held.print();
    }
    benchreport::Comparison total{label + " shown vs ffmpeg decode-only", "frames/s", true, 0};
    total.add(m.totalFps, decodeOnly);
    total.print();
    pattern += 10;
  }
  hub->unInit();
  TessaraGlobalHandler::resetSharedInstance();
  loop.runUntil([] { return false; }, std::chrono::milliseconds(300));
  return ok ? 0 : 1;
}
