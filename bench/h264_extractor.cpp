// H.264 decode + RGB24 conversion through myH264VideoFrameExtractor against the ffmpeg command on
// the same raw .h264 file, in the same run:
//   ffmpeg -threads 1 -i in.h264 -f rawvideo -pix_fmt rgb24 -sws_flags fast_bilinear -y /dev/null
// The extractor hands one frame per 10 ms poll to the main thread, so its wall time is bounded by
// the poll, not by decoding; the comparison is of CPU time (process CPU for the extractor, child
// CPU for ffmpeg). ffmpeg's start-up (libraries, probing) is a large fixed cost, so each side also
// runs a prefix of the stream and the marginal cost per frame is compared as well.
// TESSARA_BENCH_QUICK=1 runs short streams.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "platform/foundation/RunLoop.h"
#include "support/media_fixtures.h"

namespace fx = tessara::testing::media;

namespace {

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
  double cpu = 0;
  double wall = 0;
  bool ok = false;
};

struct Counter : myH264VideoFrameExtractorDelegate {
  size_t images = 0;
  uint64_t checksum = 0;
  void onH264VideoFrameExtractor(myH264VideoFrameExtractor&,
                                 std::shared_ptr<const platform::media::RGBImage> image) override {
    ++images;
    checksum += image->data()[image->byteCount() / 2];
  }
};

Timing runExtractor(const fx::H264Stream& s, size_t frames) {
  auto& loop = platform::RunLoop::main();
  auto counter = std::make_shared<Counter>();
  auto extractor = myH264VideoFrameExtractor::initWithDelegate(counter, false, false);
  const size_t n = std::min(frames, s.accessUnits.size());
  // Keep the queue well below the backlog limit so no frame is dropped.
  constexpr size_t kWindow = 50;
  Timing t;
  const double cpu0 = cpuSeconds();
  const double wall0 = wallSeconds();
  size_t queued = 0;
  while (counter->images < n) {
    while (queued < n && queued - counter->images < kWindow) {
      const auto& au = s.accessUnits[queued];
      extractor->decodeH264Frame(au, static_cast<int32_t>(au.size()), queued == 0, s.width, s.height,
                                 s.keyFrames[queued]);
      ++queued;
    }
    const size_t before = counter->images;
    if (!loop.runUntil([&] { return counter->images > before; }, std::chrono::seconds(30))) break;
  }
  t.cpu = cpuSeconds() - cpu0;
  t.wall = wallSeconds() - wall0;
  t.ok = counter->images == n;
  extractor->stopDecodeThread();
  return t;
}

Timing runFfmpeg(const std::filesystem::path& file) {
  Timing t;
  const double wall0 = wallSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-i", file.c_str(),
           "-f", "rawvideo", "-pix_fmt", "rgb24", "-sws_flags", "fast_bilinear", "-y", "/dev/null",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return t;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return t;
  t.wall = wallSeconds() - wall0;
  t.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  t.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return t;
}

void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main() {
  platform::RunLoop::main().bindToCurrentThread();
  const char* quickEnv = std::getenv("TESSARA_BENCH_QUICK");
  const bool quick = quickEnv && std::string(quickEnv) == "1";
  const int frames = quick ? 30 : 300;
  const auto dir = std::filesystem::temp_directory_path() / ("tessara_bench_h264_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int failures = 0;
  const int prefix = frames / 10;
  std::printf("%-6s %6s %12s %12s %12s %12s %8s %14s %14s %8s %9s %9s %8s\n", "stream", "frames", "extr_cpu_ms",
              "extr_wall_ms", "ffm_cpu_ms", "ffm_wall_ms", "ratio", "extr_ms/frame", "ffm_ms/frame", "ratio",
              "extr_fps", "ffm_fps", "fps_rat");
  struct Size {
    const char* name;
    int w;
    int h;
  };
  for (const Size& size : {Size{"720p", 1280, 720}, Size{"1080p", 1920, 1080}}) {
    const auto stream = fx::encodeH264(
        {.width = size.w, .height = size.h, .frames = frames, .keyFrameInterval = 60, .fps = 25, .crf = 23});
    const auto file = dir / (std::string(size.name) + ".h264");
    const auto prefixFile = dir / (std::string(size.name) + "_prefix.h264");
    writeFile(file, stream.annexB());
    fx::H264Stream head = stream;
    head.accessUnits.resize(static_cast<size_t>(prefix));
    writeFile(prefixFile, head.annexB());

    const Timing ffmpeg = runFfmpeg(file);
    const Timing ffmpegPrefix = runFfmpeg(prefixFile);
    const Timing ours = runExtractor(stream, static_cast<size_t>(frames));
    const Timing oursPrefix = runExtractor(stream, static_cast<size_t>(prefix));
    const bool ok = ours.ok && ffmpeg.ok && ffmpegPrefix.ok && oursPrefix.ok;
    if (!ok) ++failures;
    const double marginalOurs = (ours.cpu - oursPrefix.cpu) / (frames - prefix) * 1e3;
    const double marginalFfmpeg = (ffmpeg.cpu - ffmpegPrefix.cpu) / (frames - prefix) * 1e3;
    // Wall-clock frames per second: what a viewer sees, including the extractor's 10 ms poll.
    const double oursFps = ours.wall > 0 ? frames / ours.wall : 0.0;
    const double ffmpegFps = ffmpeg.wall > 0 ? frames / ffmpeg.wall : 0.0;
    std::printf("%-6s %6d %12.1f %12.1f %12.1f %12.1f %8.3f %14.2f %14.2f %8.3f %9.1f %9.1f %8.3f%s\n", size.name,
                frames, ours.cpu * 1e3, ours.wall * 1e3, ffmpeg.cpu * 1e3, ffmpeg.wall * 1e3,
                ffmpeg.cpu > 0 ? ours.cpu / ffmpeg.cpu : 0.0, marginalOurs, marginalFfmpeg,
                marginalFfmpeg > 0 ? marginalOurs / marginalFfmpeg : 0.0, oursFps, ffmpegFps,
                ffmpegFps > 0 ? oursFps / ffmpegFps : 0.0, ok ? "" : "  (run failed)");
  }
  std::printf(
      "ratio = extractor CPU time / ffmpeg CPU time, whole run and per frame beyond the first %d "
      "(goal: at most 1.10); fps = frames per wall-clock second of each side, fps_rat = extractor / ffmpeg\n",
      prefix);
  std::filesystem::remove_all(dir);
  return failures == 0 ? 0 : 1;
}
