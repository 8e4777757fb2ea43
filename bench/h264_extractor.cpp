// H.264 decode + RGB conversion through myH264VideoFrameExtractor against ffmpeg doing the same
// work on the same raw .h264 file (pictures cut into 8 slices, as many camera encoders send them):
//   ffmpeg [-threads 1 -filter_threads 1] -i in.h264 -vf format=bgra -sws_flags fast_bilinear -f null -
// Rows per size (720p, 1080p):
//  - CPU per frame, our extractor on one thread against ffmpeg on one thread;
//  - CPU per frame, our extractor on its slice threads against itself on one thread (what the
//    threads cost; the goal allows 15 % more);
//  - wall-clock frames per second, our extractor on its slice threads against ffmpeg with its
//    default threads (frame and slice threads on every core).
// Cost per frame is compared, not whole runs: each side also decodes a prefix of the stream, and
// (whole - prefix) / (frames beyond the prefix) leaves out start-up, probing and decoder opening on
// both sides. Rounds are interleaved so that machine load falls on all alike; the median ratio and
// its range are printed. On a loaded machine the wall-clock row moves with the load (threads wait
// for cores), the CPU rows much less. TESSARA_BENCH_QUICK=1 runs one short round.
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

Timing runExtractor(const fx::H264Stream& s, size_t frames, int threads) {
  auto& loop = platform::RunLoop::main();
  myH264VideoFrameExtractor::setThreadBudget(threads);
  auto counter = std::make_shared<Counter>();
  const double cpu0 = cpuSeconds();
  const double wall0 = wallSeconds();
  auto extractor = myH264VideoFrameExtractor::initWithDelegate(counter, false, false);
  extractor->setPixelFormat(platform::media::PixelFormat::BGRX);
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

// ffmpeg on one thread, or with its default threads.
Timing runFfmpeg(const std::filesystem::path& file, bool oneThread) {
  Timing t;
  const double wall0 = wallSeconds();
  const pid_t pid = fork();
  if (pid == 0) {
    if (oneThread)
      execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-threads", "1", "-filter_threads",
             "1", "-i", file.c_str(), "-vf", "format=bgra", "-sws_flags", "fast_bilinear", "-f", "null", "-",
             static_cast<char*>(nullptr));
    else
      execlp("ffmpeg", "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-i", file.c_str(), "-vf",
             "format=bgra", "-sws_flags", "fast_bilinear", "-f", "null", "-", static_cast<char*>(nullptr));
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
  const int frames = quick ? 30 : 200;
  const int prefix = frames / 10;
  const int rounds = quick ? 1 : 9;
  const int cores = myH264VideoFrameExtractor::threadBudget();
  const auto dir = std::filesystem::temp_directory_path() / ("tessara_bench_h264_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int failures = 0;
  struct Size {
    const char* name;
    int w;
    int h;
  };
  for (const Size& size : {Size{"720p", 1280, 720}, Size{"1080p", 1920, 1080}}) {
    const auto stream = fx::encodeH264({.width = size.w,
                                        .height = size.h,
                                        .frames = frames,
                                        .keyFrameInterval = 60,
                                        .fps = 25,
                                        .crf = 23,
                                        .slices = 8});
    const auto file = dir / (std::string(size.name) + ".h264");
    const auto prefixFile = dir / (std::string(size.name) + "_prefix.h264");
    writeFile(file, stream.annexB());
    fx::H264Stream head = stream;
    head.accessUnits.resize(static_cast<size_t>(prefix));
    writeFile(prefixFile, head.annexB());

    const std::string name = std::string("h264 decode+rgb ") + size.name;
    benchreport::Comparison perFrame{name + " CPU per frame, one thread", "ms/frame", false, 0.9};
    benchreport::Comparison threadCost{name + " CPU per frame, slice threads vs one thread", "ms/frame", false,
                                       1 / 1.15};
    benchreport::Comparison fps{name + " wall-clock, slice threads vs ffmpeg default threads", "frames/s", true, 0.8};
    runExtractor(stream, static_cast<size_t>(prefix), cores);  // warm caches and the decoder libraries
    const double beyond = frames - prefix;
    for (int r = 0; r < rounds; ++r) {
      const Timing ffOne = runFfmpeg(file, true);
      const Timing oursOne = runExtractor(stream, static_cast<size_t>(frames), 1);
      const Timing ffMany = runFfmpeg(file, false);
      const Timing oursMany = runExtractor(stream, static_cast<size_t>(frames), cores);
      const Timing ffOnePrefix = runFfmpeg(prefixFile, true);
      const Timing oursOnePrefix = runExtractor(stream, static_cast<size_t>(prefix), 1);
      const Timing ffManyPrefix = runFfmpeg(prefixFile, false);
      const Timing oursManyPrefix = runExtractor(stream, static_cast<size_t>(prefix), cores);
      if (!(ffOne.ok && oursOne.ok && ffMany.ok && oursMany.ok && ffOnePrefix.ok && oursOnePrefix.ok &&
            ffManyPrefix.ok && oursManyPrefix.ok)) {
        ++failures;
        continue;
      }
      auto cpuMs = [&](const Timing& whole, const Timing& head) { return (whole.cpu - head.cpu) / beyond * 1e3; };
      auto rate = [&](const Timing& whole, const Timing& head) {
        return whole.wall > head.wall ? beyond / (whole.wall - head.wall) : -1.0;
      };
      perFrame.add(cpuMs(oursOne, oursOnePrefix), cpuMs(ffOne, ffOnePrefix));
      threadCost.add(cpuMs(oursMany, oursManyPrefix), cpuMs(oursOne, oursOnePrefix));
      fps.add(rate(oursMany, oursManyPrefix), rate(ffMany, ffManyPrefix));
    }
    perFrame.print();
    threadCost.print();
    fps.print();
  }
  myH264VideoFrameExtractor::setThreadBudget(0);
  std::printf("slice threads of one stream: %d\n", std::min(cores, 16));
  std::filesystem::remove_all(dir);
  if (failures) std::printf("%d round(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
