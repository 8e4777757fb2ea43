// Live view: what a person watching a camera waits for, through the project's whole frame path
// (the simulated camera on loopback, the camera controller, then the decoder the integrator uses:
// JPEG decoded for the view, myH264VideoFrameExtractor for H.264), against ffmpeg doing the same
// work on the same bytes in the same rounds. Rows:
//  - MJPEG frames per second at 720p and 1080p, full size (a full-screen view), and 720p shown in a
//    640x360 view (the phone): ours decodes straight into the renderer's 32-bit layout, at the
//    size the view shows, colour samples repeated as for live H.264 pictures, on one thread;
//    ffmpeg decodes the full picture and converts it to the same layout ("-vf format=bgra") on
//    one thread too (its MJPEG decoder has no threads; threads for its conversion alone wait for
//    cores on a shared machine and would flatter ours), timed per frame
//    ((t(N) - t(1)) / ((N - 1) * frames) leaves its start-up out, as the warm-up pictures leave
//    ours out).
//  - H.264 frames per second through the camera path at 720p and 1080p, for information: the camera
//    sends one frame per 10 ms, so the path shows at most 100 (the extractor's own speed against
//    ffmpeg is bench_h264_extractor's); ffmpeg with its default threads.
//  - The time from a frame's last byte being read on the main loop to its picture being ready
//    there, median and 95th percentile, for both codecs at 720p with the camera at 30 frames/s;
//    the reference is the frame interval (33.3 ms), the goal a p95 within it.
// Rounds are interleaved; each row prints the median ratio with its range. TESSARA_BENCH_QUICK=1
// runs one short round.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchReport.h"
#include "libs/tessaraCameraModule/myH264VideoFrameExtractor.h"
#include "libs/tessaraCameraModule/tessaraCameraController.h"
#include "peers/camera/CameraMedia.h"
#include "peers/camera/CameraPeer.h"
#include "peers/camera/H264TestFrames.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/JpegDecoder.h"
#include "support/TestHome.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Value;
using tessara::peers::CameraPeer;
namespace cam = tessara::peers::camera;

constexpr double kFrameIntervalMs = 1000.0 / 30;

int distinctFrames() {
  return benchreport::quick() ? 8 : 30;
}

struct Resolution {
  const char* name;
  int width;
  int height;
};
constexpr Resolution k720{"720p", 1280, 720};
constexpr Resolution k1080{"1080p", 1920, 1080};

std::vector<std::string> mjpegFrames(const Resolution& r) {
  std::vector<std::string> out;
  for (int i = 0; i < distinctFrames(); ++i) out.push_back(cam::makeJpeg(r.width, r.height, i, 80));
  return out;
}

std::vector<tessara::testing::H264Frame> h264Frames(const Resolution& r) {
  return tessara::testing::h264TestFrames(r.width, r.height, distinctFrames(), distinctFrames());
}

// Takes what the controller hands over through the decoders the integrator uses, counting
// pictures and, for the latency rows, timing each from its frame's hand-over to its picture.
class FramePath : public tessaraCameraControllerDelegate,
                  public tessaraCameraControllerVideoDelegate,
                  public myH264VideoFrameExtractorDelegate {
 public:
  using tessaraCameraControllerDelegate::onCameraController;  // events, audio, snapshots: not counted
  void onCameraController(tessaraCameraController&, std::span<const uint8_t> frame, uint64_t width, uint64_t height,
                          int64_t format, int64_t) override {
    const auto arrived = Clock::now();
    if (format == 0) {
      if (platform::media::decodeJpeg(frame, jpegOptions)) picture(arrived);
      return;
    }
    if (!extractor) return;
    arrivals.push_back(arrived);
    extractor->decodeH264Frame(frame, static_cast<int32_t>(frame.size()), first, static_cast<int32_t>(width),
                               static_cast<int32_t>(height), false);
    first = false;
  }
  void onH264VideoFrameExtractor(myH264VideoFrameExtractor&,
                                 std::shared_ptr<const platform::media::RGBImage>) override {
    // Pictures come out in the order their frames went in, one per frame (no B-frames).
    if (arrivals.empty()) return;
    const auto arrived = arrivals.front();
    arrivals.pop_front();
    picture(arrived);
  }
  void picture(Clock::time_point arrived) {
    ++pictures;
    latenciesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - arrived).count());
  }
  platform::media::JpegDecodeOptions jpegOptions{.format = platform::media::PixelFormat::BGRX};
  uint64_t pictures = 0;
  bool first = true;
  std::deque<Clock::time_point> arrivals;
  std::vector<double> latenciesMs;
  std::shared_ptr<myH264VideoFrameExtractor> extractor;
};

// Seconds ffmpeg needs to decode the file to the renderer's layout (to nothing), on one thread or
// with its default threads, wall clock; negative on failure.
double ffmpegSeconds(const std::string& format, const std::filesystem::path& file, bool oneThread) {
  const std::string cmd = std::string("ffmpeg -nostdin -hide_banner -loglevel error ") +
                          (oneThread ? "-threads 1 -filter_threads 1 " : "") + "-f " + format +
                          " -i '" + file.string() +
                          "' -vf format=bgra -sws_flags fast_bilinear -f null - > /dev/null 2>&1";
  const auto t0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  return rc == 0 ? s : -1;
}

// Writes the frames once and `repeats` times; returns the two files.
std::pair<std::filesystem::path, std::filesystem::path> writeReferenceFiles(const std::string& key,
                                                                            const std::string& format,
                                                                            const std::vector<std::string>& units,
                                                                            int repeats) {
  auto write = [&](int times) {
    const auto file = std::filesystem::temp_directory_path() / ("tessara-bench-" + key + "-" + std::to_string(times) +
                                                                "-" + std::to_string(getpid()) + "." + format);
    std::ofstream out(file, std::ios::binary);
    for (int r = 0; r < times; ++r)
      for (const auto& u : units) out.write(u.data(), static_cast<std::streamsize>(u.size()));
    return file;
  };
  return {write(1), write(repeats)};
}

struct Run {
  double fps = -1;
  std::vector<double> latenciesMs;
};

// `count` pictures through our path after a warm-up.
Run runOurs(CameraPeer& peer, bool h264, int count, const platform::media::JpegDecodeOptions& jpeg) {
  auto& loop = platform::RunLoop::main();
  auto path = std::make_shared<FramePath>();
  path->jpegOptions = jpeg;
  if (h264) {
    path->extractor = myH264VideoFrameExtractor::initWithDelegate(path, false, false);
    path->extractor->setPixelFormat(platform::media::PixelFormat::BGRX);
  }
  Value info = peer.connInfo();
  info.erase("HTTPS");
  auto controller =
      tessaraCameraController::initWithDelegate(path, info, std::make_shared<Value>(Value::object()), "1");
  controller->getVideoStream("720P");
  auto runTo = [&](uint64_t target) {
    return loop.runUntil([&] { return path->pictures >= target; }, std::chrono::seconds(30));
  };
  Run run;
  if (runTo(2)) {  // the first pictures include connection set-up
    const uint64_t start = path->pictures;
    path->latenciesMs.clear();
    const auto t0 = Clock::now();
    // One delivery can carry many buffered pictures, so count what arrived, not what was asked for.
    if (runTo(start + static_cast<uint64_t>(count))) {
      run.fps = static_cast<double>(path->pictures - start) / std::chrono::duration<double>(Clock::now() - t0).count();
      run.latenciesMs = path->latenciesMs;
    }
  }
  controller->disconnect();
  controller.reset();
  if (path->extractor) path->extractor->stopDecodeThread();
  return run;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

void serveMjpeg(CameraPeer& peer, const Resolution& r, const std::vector<std::string>& frames) {
  peer.setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=" +
                     std::to_string(r.width) + "x" + std::to_string(r.height) + "\r\n");
  peer.setJpegFrames(frames, 0);
}

void serveH264(CameraPeer& peer, const Resolution& r, const std::vector<tessara::testing::H264Frame>& units) {
  peer.setStreamInfo("vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=" +
                     std::to_string(r.width) + "x" + std::to_string(r.height) + "\r\n");
  std::vector<CameraPeer::Frame> frames;
  for (const auto& f : units) frames.push_back({f.bytes, f.keyFrame});
  peer.setH264Frames(frames, 0);
}

// One frame-rate comparison of interleaved rounds.
bool compare(const std::string& name, CameraPeer& peer, bool h264, const std::vector<std::string>& units,
             const platform::media::JpegDecodeOptions& jpeg, double goal) {
  const bool quick = benchreport::quick();
  const int rounds = quick ? 1 : 7;
  const int repeats = quick ? 6 : 15;
  const int count = quick ? 20 : 120;
  const auto format = h264 ? "h264" : "mjpeg";
  auto [once, many] = writeReferenceFiles(std::to_string(units.size()) + format, format, units, repeats);
  benchreport::Comparison c{"camera live " + name + " vs ffmpeg", "frames/s", true, goal};
  bool ok = true;
  for (int r = 0; r < rounds; ++r) {
    const double t1 = ffmpegSeconds(format, once, !h264);
    const double tn = ffmpegSeconds(format, many, !h264);
    const double ours = runOurs(peer, h264, count, jpeg).fps;
    if (t1 <= 0 || tn <= 0 || ours <= 0) {
      std::fprintf(stderr, "%s round %d failed: ours %.2f fps, ffmpeg %.3f s / %.3f s\n", name.c_str(), r, ours, t1,
                   tn);
      ok = false;
      continue;
    }
    if (tn <= t1) continue;  // the reference's start-up varied more than its work: no figure this round
    c.add(ours, static_cast<double>(units.size()) * (repeats - 1) / (tn - t1));
  }
  std::filesystem::remove(once);
  std::filesystem::remove(many);
  c.print();
  return ok;
}

// Byte-to-picture latency with the camera at 30 frames/s: median and p95 rows against the frame
// interval (ratio = interval / ours, so above 1 means within one frame).
bool latency(const std::string& name, CameraPeer& peer, bool h264, const platform::media::JpegDecodeOptions& jpeg) {
  const bool quick = benchreport::quick();
  const int rounds = quick ? 1 : 3;
  const int count = quick ? 15 : 45;
  benchreport::Comparison median{"camera live " + name + " byte-to-picture median vs frame interval", "ms", false, 1.0};
  benchreport::Comparison p95{"camera live " + name + " byte-to-picture p95 vs frame interval", "ms", false, 1.0};
  bool ok = true;
  for (int r = 0; r < rounds; ++r) {
    const Run run = runOurs(peer, h264, count, jpeg);
    if (run.latenciesMs.empty()) {
      ok = false;
      continue;
    }
    median.add(percentile(run.latenciesMs, 0.5), kFrameIntervalMs);
    p95.add(percentile(run.latenciesMs, 0.95), kFrameIntervalMs);
  }
  median.print();
  p95.print();
  return ok;
}

std::vector<std::string> unitsOf(const std::vector<tessara::testing::H264Frame>& frames) {
  std::vector<std::string> units;
  for (const auto& f : frames) units.push_back(f.bytes);
  return units;
}

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  tessara::testing::TestHome home;
  platform::RunLoop::main().bindToCurrentThread();
  using platform::media::JpegDecodeOptions;
  using platform::media::PixelFormat;
  // As the integrator decodes for a view that told its size (a full-screen view of a smaller stream
  // decodes at full size): the renderer's layout, colour samples repeated while no movie records.
  const JpegDecodeOptions fullSize{.format = PixelFormat::BGRX, .fastChroma = true};
  const JpegDecodeOptions phoneView{
      .viewWidth = 640, .viewHeight = 360, .format = PixelFormat::BGRX, .fastChroma = true};
  bool ok = true;
  for (const Resolution& r : {k720, k1080}) {
    const auto frames = mjpegFrames(r);
    CameraPeer peer({.family = "TAVRA"});
    serveMjpeg(peer, r, frames);
    ok = compare(std::string(r.name) + " MJPEG frame path", peer, false, frames, fullSize, 1.0) && ok;
    if (r.width == k720.width) ok = compare("720p MJPEG in a 640x360 view", peer, false, frames, phoneView, 2.5) && ok;
  }
  for (const Resolution& r : {k720, k1080}) {
    const auto frames = h264Frames(r);
    CameraPeer peer({.family = "GANTO"});
    serveH264(peer, r, frames);
    // A camera sends at its frame rate; unpaced, the stream would only measure the extractor's
    // backlog dropping.
    peer.setFrameInterval(std::chrono::milliseconds(10));
    ok = compare(std::string(r.name) + " H.264 frame path", peer, true, unitsOf(frames), fullSize, 0) && ok;
  }
  {
    const auto frames = mjpegFrames(k720);
    CameraPeer peer({.family = "TAVRA"});
    serveMjpeg(peer, k720, frames);
    peer.setFrameInterval(std::chrono::milliseconds(33));
    ok = latency("720p MJPEG", peer, false, fullSize) && ok;
  }
  {
    const auto frames = h264Frames(k720);
    CameraPeer peer({.family = "GANTO"});
    serveH264(peer, k720, frames);
    peer.setFrameInterval(std::chrono::milliseconds(33));
    ok = latency("720p H.264", peer, true, fullSize) && ok;
  }
  return ok ? 0 : 1;
}
