// H.264 decode + RGB24 conversion through myH264VideoFrameExtractor against ffmpeg doing the same
// work on the same raw .h264 file, single-threaded on both sides:
//   ffmpeg -threads 1 -filter_threads 1 -i in.h264 -vf format=rgb24 -sws_flags fast_bilinear -f null -
// Cost per frame is compared, not whole runs: each side also decodes a prefix of the stream, and
// (whole - prefix) / (frames beyond the prefix) leaves out start-up, probing and decoder opening on
// both sides. Rounds are interleaved so that machine load falls on both alike; the median ratio and
// its range are printed. The extractor hands one frame per 10 ms poll to the main thread, so its
// wall-clock rate is bounded by the poll: that figure is shown beside ffmpeg's for information.
// TESSARA_BENCH_QUICK=1 runs one short round.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchReport.h"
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
  const double cpu0 = cpuSeconds();
  const double wall0 = wallSeconds();
  auto extractor = myH264VideoFrameExtractor::initWithDelegate(counter, false, false);
  const size_t n = std::min(frames, s.accessUnits.size());
  // Keep the queue well below the backlog limit so no frame is dropped.
  constexpr size_t kWindow = 50;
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
  extractor->stopDecodeThread();
  Timing t;
  t.cpu = cpuSeconds() - cpu0;
  t.wall = wallSeconds() - wall0;
  t.ok = counter->images == n;
  return t;
}

Timing runFfmpeg(const std::filesystem::path& file) {
  Timing t;
  const double wall0 = wallSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-filter_threads",
           "1", "-i", file.c_str(), "-vf", "format=rgb24", "-sws_flags", "fast_bilinear", "-f", "null", "-",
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
  const bool quick = benchreport::quick();
  const int frames = quick ? 30 : 300;
  const int prefix = frames / 10;
  const int rounds = quick ? 1 : 5;
  const auto dir = std::filesystem::temp_directory_path() / ("tessara_bench_h264_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int failures = 0;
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

    benchreport::Comparison perFrame{std::string("h264 decode+rgb ") + size.name + " CPU per frame", "ms/frame",
                                     false, 0.9};
    benchreport::Comparison fps{std::string("h264 decode+rgb ") + size.name + " wall-clock", "frames/s", true, 0};
    runExtractor(stream, static_cast<size_t>(prefix));  // warm caches and the decoder libraries
    for (int r = 0; r < rounds; ++r) {
      const Timing ffmpeg = runFfmpeg(file);
      const Timing ours = runExtractor(stream, static_cast<size_t>(frames));
      const Timing ffmpegPrefix = runFfmpeg(prefixFile);
      const Timing oursPrefix = runExtractor(stream, static_cast<size_t>(prefix));
      if (!(ours.ok && ffmpeg.ok && ffmpegPrefix.ok && oursPrefix.ok)) {
        ++failures;
        continue;
      }
      const double beyond = frames - prefix;
      perFrame.add((ours.cpu - oursPrefix.cpu) / beyond * 1e3, (ffmpeg.cpu - ffmpegPrefix.cpu) / beyond * 1e3);
      fps.add(frames / ours.wall, frames / ffmpeg.wall);
    }
    perFrame.print();
    fps.print();
  }
  std::filesystem::remove_all(dir);
  if (failures) std::printf("%d round(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
