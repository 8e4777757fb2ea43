// Live view: frames per second through the project's whole frame path for a 720p MJPEG stream and a
// 720p H.264 stream served by the simulated camera on loopback: the camera controller, then the
// decoder the application uses (JPEG to a picture for MJPEG, myH264VideoFrameExtractor to RGB for
// H.264). The reference is ffmpeg decoding the same bytes to RGB24 from a file, timed per frame:
// each round runs it on the frames once and repeated, and (t(N) - t(1)) / ((N - 1) * frames) leaves
// its start-up out. Rounds are interleaved; the median ratio is printed with its range. The
// extractor hands one frame per 10 ms poll to the main thread, so the H.264 figure is bounded by
// the poll (shown for information; the camera then sends one frame per 10 ms).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
#include "platform/ui/Image.h"
#include "support/TestHome.h"

namespace {

using platform::Value;
using tessara::peers::CameraPeer;
namespace cam = tessara::peers::camera;

int distinctFrames() {
  return benchreport::quick() ? 8 : 30;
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

// Takes what the controller hands over through the application's decoders, counting pictures.
class FramePath : public tessaraCameraControllerDelegate,
                  public tessaraCameraControllerVideoDelegate,
                  public myH264VideoFrameExtractorDelegate {
 public:
  void onCameraController(tessaraCameraController&, std::span<const uint8_t> frame, uint64_t, uint64_t, int64_t format,
                          int64_t) override {
    if (format == 0) {
      if (platform::ui::Image::fromJPEG(frame)) ++pictures;
      return;
    }
    if (extractor) extractor->decodeH264Frame(frame, static_cast<int32_t>(frame.size()), first, 1280, 720, false);
    first = false;
  }
  void onH264VideoFrameExtractor(myH264VideoFrameExtractor&,
                                 std::shared_ptr<const platform::media::RGBImage>) override {
    ++pictures;
  }
  uint64_t pictures = 0;
  bool first = true;
  std::shared_ptr<myH264VideoFrameExtractor> extractor;
};

// Seconds ffmpeg needs to decode the file to RGB24 (to nothing), wall clock; negative on failure.
double ffmpegSeconds(const std::string& format, const std::filesystem::path& file) {
  const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -threads 1 -filter_threads 1 -f " + format +
                          " -i '" + file.string() + "' -vf format=rgb24 -sws_flags fast_bilinear -f null - > /dev/null 2>&1";
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return rc == 0 ? s : -1;
}

// Writes the frames once and `repeats` times; returns the two files.
std::pair<std::filesystem::path, std::filesystem::path> writeReferenceFiles(const std::string& key,
                                                                            const std::string& format,
                                                                            const std::vector<std::string>& units,
                                                                            int repeats) {
  auto write = [&](int times) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("tessara-bench-" + key + "-" + std::to_string(times) + "-" + std::to_string(getpid()) + "." + format);
    std::ofstream out(file, std::ios::binary);
    for (int r = 0; r < times; ++r)
      for (const auto& u : units) out.write(u.data(), static_cast<std::streamsize>(u.size()));
    return file;
  };
  return {write(1), write(repeats)};
}

// Frames per second through our path for `count` pictures after a warm-up; negative on failure.
double runOurs(CameraPeer& peer, bool h264, int count) {
  auto& loop = platform::RunLoop::main();
  auto path = std::make_shared<FramePath>();
  if (h264) path->extractor = myH264VideoFrameExtractor::initWithDelegate(path, false, false);
  Value info = peer.connInfo();
  info.erase("HTTPS");
  auto controller = tessaraCameraController::initWithDelegate(path, info, std::make_shared<Value>(Value::object()), "1");
  controller->getVideoStream("720P");
  auto runTo = [&](uint64_t target) {
    return loop.runUntil([&] { return path->pictures >= target; }, std::chrono::seconds(30));
  };
  double fps = -1;
  if (runTo(2)) {  // the first pictures include connection set-up
    const uint64_t start = path->pictures;
    const auto t0 = std::chrono::steady_clock::now();
    // One delivery can carry many buffered pictures, so count what arrived, not what was asked for.
    if (runTo(start + static_cast<uint64_t>(count)))
      fps = static_cast<double>(path->pictures - start) /
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  controller->disconnect();
  controller.reset();
  if (path->extractor) path->extractor->stopDecodeThread();
  return fps;
}

// One comparison of `rounds` interleaved rounds.
bool compare(const std::string& name, CameraPeer& peer, bool h264, const std::vector<std::string>& units, double goal) {
  const bool quick = benchreport::quick();
  const int rounds = quick ? 1 : 5;
  const int repeats = quick ? 6 : 20;
  const int count = quick ? 20 : 150;
  const auto format = h264 ? "h264" : "mjpeg";
  const auto [once, many] = writeReferenceFiles(name, format, units, repeats);
  benchreport::Comparison c{"camera live " + name + " frame path vs ffmpeg", "frames/s", true, goal};
  bool ok = true;
  for (int r = 0; r < rounds; ++r) {
    const double t1 = ffmpegSeconds(format, once);
    const double tn = ffmpegSeconds(format, many);
    const double ours = runOurs(peer, h264, count);
    if (t1 <= 0 || tn <= 0 || ours <= 0) {
      std::fprintf(stderr, "%s round %d failed: ours %.2f fps, ffmpeg %.3f s / %.3f s\n", name.c_str(), r, ours, t1, tn);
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

}  // namespace

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  tessara::testing::TestHome home;
  platform::RunLoop::main().bindToCurrentThread();
  bool ok = true;
  {
    CameraPeer peer({.family = "TAVRA"});
    peer.setStreamInfo("vprofilenum=1\r\nvprofile1=MJPEG\r\nvprofileurl1=/video/mjpg.cgi\r\nvprofileres1=1280x720\r\n");
    peer.setJpegFrames(mjpegFrames(), 0);
    ok = compare("720p MJPEG", peer, false, mjpegFrames(), 1.0) && ok;
  }
  {
    std::vector<std::string> units;
    for (const auto& f : h264Frames()) units.push_back(f.bytes);
    CameraPeer peer({.family = "GANTO"});
    peer.setStreamInfo(
        "vprofilenum=1\r\nvprofile1=H.264\r\nvprofileurl1=/video/ACVS-H264.cgi\r\nvprofileres1=1280x720\r\n");
    std::vector<CameraPeer::Frame> frames;
    for (const auto& f : h264Frames()) frames.push_back({f.bytes, f.keyFrame});
    peer.setH264Frames(frames, 0);
    // A camera sends at its frame rate; unpaced, the stream would only measure the extractor's
    // backlog dropping. One frame per poll is the most the path can show.
    peer.setFrameInterval(std::chrono::milliseconds(10));
    ok = compare("720p H.264", peer, true, units, 0) && ok;
  }
  return ok ? 0 : 1;
}
