// JPEG camera frames through the integrator's format-0 path (the camera controller's frame callback:
// find the record, decode the JPEG into the picture the screen is handed, call the camera delegate)
// against ffmpeg decoding the same frames to RGB24 in one run, single-threaded:
//   ffmpeg -threads 1 -f mjpeg -i frames.mjpeg -f rawvideo -pix_fmt rgb24 -y /dev/null
// Both sides turn every frame into packed RGB24 pixels; ours also hands each picture to a delegate
// that reads it. Cost per frame is compared on CPU time: each side also does a prefix of the frames,
// and (whole - prefix) / (frames beyond the prefix) leaves start-up (process, probing, decoder
// set-up) out on both sides. Rounds are interleaved; the median ratio of frames per second and its
// range are printed for 360p, 720p and 1080p. TESSARA_BENCH_QUICK=1 runs one short round.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "libs/TessaraServiceIntegrator/TessaraServiceIntegrator.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraMedia.h"
#include "platform/foundation/RunLoop.h"

namespace {

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

struct Timing {
  double cpu = 0;
  bool ok = false;
};

// The screen: takes every picture and reads it (as drawing it would).
class Screen : public TSIIPCamDelegate {
 public:
  void onTSIIPCam(const std::string&, const TSIImage& image, int64_t format, uint64_t) override {
    if (!image || format != 0) return;
    ++images;
    checksum += image->data()[image->byteCount() / 2];
  }
  size_t images = 0;
  uint64_t checksum = 0;
};

// One integrator with one camera record holding a controller; frames enter where the controller
// hands them over.
struct Path {
  std::shared_ptr<TessaraServiceIntegrator> integrator = TessaraServiceIntegrator::initService();
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::shared_ptr<tessaraDevice> device;
  std::shared_ptr<tessaraCameraController> controller;

  Path() {
    device = tessaraDevice::initWithDict(
        platform::Value{{"tessara_id", "12345678"}, {"device_model", "TC-5020"}, {"online", "1"}});
    device->findDeviceType("CAMERA");
    device->delegate = screen;
    // Nothing is asked of the camera: the address is never used.
    const platform::Value info = {{"HTTP", {{"servip", "127.0.0.1"}, {"servport", "9"}}},
                                  {"PASSWORD", "pw"},
                                  {"FEATURE", {"TAVRA"}},
                                  {"MODEL", "TC-5020"}};
    controller = tessaraCameraController::initWithDelegate(std::weak_ptr<tessaraCameraControllerDelegate>(integrator),
                                                           info, device->tmp_Dic, "12345678");
    device->deviceObject = controller;
    integrator->loginResult().push_back(device);
  }
  ~Path() {
    controller->disconnect();
    integrator->releaseCloudDevices(false);
  }
  Timing run(const std::vector<std::string>& frames, size_t n, int w, int h) {
    const size_t before = screen->images;
    const double cpu0 = cpuSeconds();
    for (size_t i = 0; i < n; ++i) {
      const auto& f = frames[i % frames.size()];
      integrator->onCameraController(*controller, std::span(reinterpret_cast<const uint8_t*>(f.data()), f.size()),
                                     static_cast<uint64_t>(w), static_cast<uint64_t>(h), 0, 0);
    }
    Timing t;
    t.cpu = cpuSeconds() - cpu0;
    t.ok = screen->images - before == n;
    return t;
  }
};

Timing runFfmpeg(const std::filesystem::path& file) {
  Timing t;
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-f", "mjpeg", "-i",
           file.c_str(), "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", "/dev/null", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return t;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return t;
  t.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return t;
}

void writeFrames(const std::filesystem::path& file, const std::vector<std::string>& frames, size_t n) {
  std::ofstream out(file, std::ios::binary);
  for (size_t i = 0; i < n; ++i) out << frames[i % frames.size()];
}

}  // namespace

int main() {
  platform::RunLoop::main().bindToCurrentThread();
  const bool quick = benchreport::quick();
  const size_t frames = quick ? 40 : 400;
  const size_t prefix = frames / 10;
  const int rounds = quick ? 1 : 7;
  const auto dir = std::filesystem::temp_directory_path() / ("tessara_bench_jpeg_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int failures = 0;
  struct Size {
    const char* name;
    int w, h;
  };
  for (const Size& size : {Size{"360p", 640, 360}, Size{"720p", 1280, 720}, Size{"1080p", 1920, 1080}}) {
    std::vector<std::string> distinct;
    for (int i = 0; i < 25; ++i) distinct.push_back(tessara::peers::camera::makeJpeg(size.w, size.h, i, 80));
    const auto file = dir / (std::string(size.name) + ".mjpeg");
    const auto prefixFile = dir / (std::string(size.name) + "_prefix.mjpeg");
    writeFrames(file, distinct, frames);
    writeFrames(prefixFile, distinct, prefix);

    benchreport::Comparison fps{std::string("camera JPEG frame to delegate ") + size.name + " (CPU)", "frames/s", true,
                                1.0};
    Path path;
    path.run(distinct, prefix, size.w, size.h);  // warm caches and the decoder
    runFfmpeg(prefixFile);
    for (int r = 0; r < rounds; ++r) {
      const Timing ffmpeg = runFfmpeg(file);
      const Timing ours = path.run(distinct, frames, size.w, size.h);
      const Timing ffmpegPrefix = runFfmpeg(prefixFile);
      const Timing oursPrefix = path.run(distinct, prefix, size.w, size.h);
      if (!(ours.ok && ffmpeg.ok && ffmpegPrefix.ok && oursPrefix.ok)) {
        ++failures;
        continue;
      }
      const double beyond = static_cast<double>(frames - prefix);
      fps.add(beyond / std::max(1e-9, ours.cpu - oursPrefix.cpu),
              beyond / std::max(1e-9, ffmpeg.cpu - ffmpegPrefix.cpu));
    }
    fps.print();
  }
  std::filesystem::remove_all(dir);
  if (failures) std::printf("%d round(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
