// Live view throughput: frames per second that reach the camera controller's delegate (and are
// decoded there to RGB, as the app must) from a 720p MJPEG stream and a 720p H.264 stream served by
// the simulated camera on loopback, against the ffmpeg command decoding the same bytes in the same
// run. The ratio delegate/ffmpeg is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "platform/foundation/RunLoop.h"
#include "support/TestHome.h"

namespace {

using platform::Value;
using tessara::peers::CameraPeer;
namespace cam = tessara::peers::camera;

bool quick() {
  return std::getenv("TESSARA_BENCH_QUICK") != nullptr;
}
int distinctFrames() {
  return quick() ? 8 : 30;
}

std::map<std::string, double>& ffmpegFps() {
  static std::map<std::string, double> fps;
  return fps;
}

const std::vector<std::string>& mjpegFrames() {
  static const std::vector<std::string> frames = [] {
    std::vector<std::string> out;
    for (int i = 0; i < distinctFrames(); ++i) out.push_back(cam::makeJpeg(1280, 720, i, 80));
    return out;
  }();
  return frames;
}

const std::vector<tessara::testing::H264Frame>& h264Frames() {
  static const std::vector<tessara::testing::H264Frame> frames =
      tessara::testing::h264TestFrames(1280, 720, distinctFrames(), distinctFrames());
  return frames;
}

// Decodes what the controller hands over, counting frames.
class DecodingDelegate : public tessaraCameraControllerDelegate, public tessaraCameraControllerVideoDelegate {
 public:
  void onCameraController(tessaraCameraController&, std::span<const uint8_t> frame, uint64_t, uint64_t, int64_t format,
                          int64_t) override {
    if (format == 0) {
      int w = 0, h = 0;
      if (cam::decodeJpeg(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()), w, h, &rgb))
        count(1);
    } else {
      count(static_cast<uint64_t>(h264.decode(frame)));
    }
  }
  void count(uint64_t n) { frames += n; }
  uint64_t frames = 0;
  std::vector<uint8_t> rgb;
  tessara::testing::H264Decoder h264;
};

// Seconds the ffmpeg command needs to decode the file (to nothing).
double ffmpegSeconds(const std::string& format, const std::filesystem::path& file) {
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -threads 1 -f " + format + " -i '" + file.string() +
                          "' -f null - > /dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? s : -1;
}

// Decoding rate of the command on the same bytes: two files of the frames repeated 1 and N times,
// so that the command's start-up cost cancels out of (N - 1) * frames / (t(N) - t(1)).
void measureFfmpeg(const std::string& key, const std::string& format, const std::vector<std::string>& units) {
  if (ffmpegFps().count(key)) return;
  const int repeats = quick() ? 12 : 20;
  auto timeFor = [&](int times) {
    const auto file =
        std::filesystem::temp_directory_path() / ("tessara-bench-" + key + "-" + std::to_string(times) + "." + format);
    {
      std::ofstream out(file, std::ios::binary);
      for (int r = 0; r < times; ++r)
        for (const auto& u : units) out.write(u.data(), static_cast<std::streamsize>(u.size()));
    }
    const double s = ffmpegSeconds(format, file);
    std::filesystem::remove(file);
    return s;
  };
  const double one = timeFor(1);
  const double many = timeFor(repeats);
  const double extra = many - one;
  ffmpegFps()[key] = (one > 0 && many > 0 && extra > 0)
                         ? static_cast<double>(units.size()) * static_cast<double>(repeats - 1) / extra
                         : 0;
}

void runStream(benchmark::State& state, const std::string& key, CameraPeer& peer, const char* resolution) {
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  auto delegate = std::make_shared<DecodingDelegate>();
  Value info = peer.connInfo();
  info.erase("HTTPS");
  auto controller =
      tessaraCameraController::initWithDelegate(delegate, info, std::make_shared<Value>(Value::object()), "1");
  controller->getVideoStream(resolution);
  auto runTo = [&](uint64_t target) {
    loop.runUntil([&] { return delegate->frames >= target; }, std::chrono::seconds(30));
  };
  // Warm up: the first frames include connection set-up.
  runTo(2);

  const int perIteration = quick() ? 10 : 60;
  uint64_t delivered = 0;
  double seconds = 0;
  for (auto _ : state) {
    const uint64_t start = delegate->frames;
    const auto t0 = std::chrono::steady_clock::now();
    runTo(start + perIteration);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    delivered += delegate->frames - start;
  }
  controller->disconnect();
  controller.reset();
  const double fps = seconds > 0 ? static_cast<double>(delivered) / seconds : 0;
  const double ref = ffmpegFps()[key];
  state.counters["delegate_fps"] = fps;
  state.counters["ffmpeg_fps"] = ref;
  state.counters["ratio"] = ref > 0 ? fps / ref : 0;
  std::printf("camera_live %s: delegate %.1f fps, ffmpeg %.1f fps, ratio %.2f\n", key.c_str(), fps, ref,
              ref > 0 ? fps / ref : 0.0);
}

void BM_Live720pMJPEG(benchmark::State& state) {
  measureFfmpeg("mjpeg720p", "mjpeg", mjpegFrames());
  CameraPeer peer({.family = "TAVRA"});
  peer.setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=1280x720\r\n");
  peer.setJpegFrames(mjpegFrames(), 0);
  runStream(state, "mjpeg720p", peer, "720P");
}
BENCHMARK(BM_Live720pMJPEG)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(quick() ? 3 : 20);

void BM_Live720pH264(benchmark::State& state) {
  std::vector<std::string> units;
  for (const auto& f : h264Frames()) units.push_back(f.bytes);
  measureFfmpeg("h264_720p", "h264", units);
  CameraPeer peer({.family = "GANTO"});
  peer.setStreamInfo(
      "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=1280x720\r\n");
  std::vector<CameraPeer::Frame> frames;
  for (const auto& f : h264Frames()) frames.push_back({f.bytes, f.keyFrame});
  peer.setH264Frames(frames, 0);
  runStream(state, "h264_720p", peer, "720P");
}
BENCHMARK(BM_Live720pH264)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(quick() ? 3 : 20);

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  tessara::testing::TestHome home;
  platform::RunLoop::main().bindToCurrentThread();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
