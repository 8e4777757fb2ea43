/*
 * Supplies camera frames from pushed pictures or PNG files and looks for QR symbols in them. The
 * frame source is one process-wide record behind a mutex, so a path or frame set through the
 * static device functions reaches devices that already exist, while each device keeps its own
 * place in a folder. A running session's repeating timer calls takeFrame, which pulls one frame
 * from the device, gives it to the frame handler, then scans it and passes what it found to the
 * metadata handler. Camera access is a separate path with its own lock and a replaceable
 * responder.
 */
#include "platform/media/CaptureSession.h"

#include <zbar.h>

#include <cairo.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>

#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/media/RecordPermission.h"

namespace platform::media {

namespace {

// Shared by every device; mu guards the fields, and it is not recursive, so code holding it must
// not call a function that locks it again.
struct Source {
  std::mutex mu;
  std::optional<std::string> path;  // set by a caller
  std::deque<std::shared_ptr<const RGBImage>> pushed;
  // Kept after the queue runs dry so that nextFrame can repeat it.
  std::shared_ptr<const RGBImage> lastPushed;
  // Stays true once a frame is pushed, even with the queue empty, until resetFrameSource; while it
  // is true, paths are ignored.
  bool pushing = false;
};

Source& source() {
  static Source s;
  return s;
}

// The configured source: the caller's path, else the environment's, else the settings' (relative to
// the data directory).
std::string configuredPath() {
  {
    // Takes the lock itself, so callers must have released it. The block ends before the
    // environment and settings are read, which need no lock.
    std::lock_guard lk(source().mu);
    if (source().path) return *source().path;
  }
  // A variable that is set but empty counts as unset and falls through to the settings.
  if (const char* env = std::getenv("TESSARA_CAMERA_FRAMES"); env && *env) return env;
  const std::string configured = settingString("capture", "frame_source");
  if (configured.empty()) return {};
  std::filesystem::path p(configured);
  return p.is_absolute() ? configured : (paths::dataDirectory() / p).string();
}

}  // namespace

std::vector<MetadataObject> scanQRCodes(const RGBImage& image) {
  using namespace zbar;
  std::vector<MetadataObject> found;
  const int w = image.width(), h = image.height();
  if (w <= 0 || h <= 0) return found;
  // zbar reads grey levels; the scanner is told to look for QR symbols and nothing else.
  std::vector<uint8_t> grey(static_cast<size_t>(w) * static_cast<size_t>(h));
  const bool bgr = image.format() == PixelFormat::BGRX;
  const int bpp = image.bytesPerPixel();
  for (int y = 0; y < h; ++y) {
    const auto row = image.row(y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row.data() + static_cast<size_t>(x) * bpp;
      const int r = bgr ? p[2] : p[0], g = p[1], b = bgr ? p[0] : p[2];
      // The weights add up to 256, so the shift by 8 keeps the result within a byte: white gives
      // 255 * 256 >> 8 = 255, pure red 255 * 77 >> 8 = 76.
      grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8);
    }
  }
  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  // The order matters: ZBAR_NONE addresses every symbology, so this switches them all off before
  // the next call turns QR back on.
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* zimg = zbar_image_create();
  zbar_image_set_format(zimg, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(zimg, static_cast<unsigned>(w), static_cast<unsigned>(h));
  // With no cleanup handler zbar does not free the pixels; grey still owns them and must outlive
  // zimg.
  zbar_image_set_data(zimg, grey.data(), grey.size(), nullptr);
  if (zbar_scan_image(scanner, zimg) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimg); s; s = zbar_symbol_next(s)) {
      if (zbar_symbol_get_type(s) != ZBAR_QRCODE) continue;
      const char* data = zbar_symbol_get_data(s);
      const unsigned len = zbar_symbol_get_data_length(s);
      // Built with the explicit length so that zero bytes inside a symbol's data survive.
      found.push_back({kMetadataObjectTypeQRCode, data ? std::string(data, len) : std::string()});
    }
  }
  zbar_image_destroy(zimg);
  zbar_image_scanner_destroy(scanner);
  return found;
}

std::shared_ptr<RGBImage> loadPNGFrame(const std::string& path) {
  // On failure cairo returns a surface in an error state rather than null, so the status check and
  // the final destroy are valid on both paths.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  std::shared_ptr<RGBImage> out;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // PNGs that cairo loads in another pixel format leave out empty, and the caller gets null.
    if (data && (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24))
      out = RGBImage::make(w, h, PixelFormat::BGRX);
    if (out) {
      // Cairo's 32-bit words are the renderer's own BGRX on this machine; transparent parts of a
      // frame show as black, as a camera would never see them.
      for (int y = 0; y < h; ++y) {
        // Rows are located by stride, since cairo may pad them beyond w * 4 bytes.
        const unsigned char* src = data + static_cast<size_t>(y) * stride;
        auto dst = out->row(y);
        for (int x = 0; x < w; ++x) {
          dst[x * 4 + 0] = src[x * 4 + 0];
          dst[x * 4 + 1] = src[x * 4 + 1];
          dst[x * 4 + 2] = src[x * 4 + 2];
          // ARGB32 colours are premultiplied, so forcing the alpha to opaque equals laying the
          // pixel over black; in RGB24 this byte is undefined and has to be written anyway.
          dst[x * 4 + 3] = 0xFF;
        }
      }
    }
  }
  cairo_surface_destroy(surface);
  return out;
}

// ---- the device ----

std::shared_ptr<CaptureDevice> CaptureDevice::defaultVideoDevice() {
  {
    std::lock_guard lk(source().mu);
    if (source().pushing) return std::make_shared<CaptureDevice>();
  }
  // Only checks that a path is configured, not that it holds frames; a bad path still yields a
  // device, whose nextFrame then returns null.
  if (configuredPath().empty()) return nullptr;
  return std::make_shared<CaptureDevice>();
}

void CaptureDevice::setFrameSourcePath(std::optional<std::string> path) {
  std::lock_guard lk(source().mu);
  source().path = std::move(path);
}

void CaptureDevice::pushFrame(std::shared_ptr<const RGBImage> frame) {
  if (!frame) return;
  std::lock_guard lk(source().mu);
  source().pushing = true;
  source().pushed.push_back(std::move(frame));
}

void CaptureDevice::resetFrameSource() {
  std::lock_guard lk(source().mu);
  source().path.reset();
  source().pushed.clear();
  source().lastPushed.reset();
  source().pushing = false;
}

std::vector<std::string> CaptureDevice::framesOf(const std::string& path) const {
  std::vector<std::string> out;
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
      if (entry.is_regular_file(ec) && entry.path().extension() == ".png") out.push_back(entry.path().string());
    // Directory iteration has no fixed order. The sort compares text, so "10.png" comes before
    // "9.png"; zero-padded names keep number order.
    std::sort(out.begin(), out.end());
  } else if (std::filesystem::is_regular_file(path, ec)) {
    // A single file is accepted whatever its extension.
    out.push_back(path);
  }
  return out;
}

std::shared_ptr<const RGBImage> CaptureDevice::nextFrame() {
  {
    std::lock_guard lk(source().mu);
    auto& s = source();
    if (s.pushing) {
      if (!s.pushed.empty()) {
        // With A and B pushed, successive calls return A, B, B and so on.
        s.lastPushed = s.pushed.front();
        s.pushed.pop_front();
      }
      return s.lastPushed;
    }
  }
  // The path and folder are read afresh for each frame, so changes take effect while a session
  // runs.
  const auto frames = framesOf(configuredPath());
  if (frames.empty()) return nullptr;
  const std::string& file = frames[nextIndex_ % frames.size()];
  // Advances before the file is decoded, so an unreadable picture costs one null frame and the
  // next call moves on. With 3 files, index 4 picks the second.
  ++nextIndex_;
  return loadPNGFrame(file);
}

// ---- the session ----

std::shared_ptr<CaptureSession> CaptureSession::create(std::shared_ptr<CaptureDevice> input) {
  if (!input) return nullptr;
  // The constructor is private, which rules out make_shared.
  return std::shared_ptr<CaptureSession>(new CaptureSession(std::move(input)));
}

CaptureSession::~CaptureSession() {
  if (timer_) timer_->invalidate();
}

double CaptureSession::frameInterval() {
  const Value& g = settings("capture");
  auto it = g.find("frame_interval_s");
  const double s = it != g.end() && it->is_number() ? it->get<double>() : 0.1;
  // A missing, non-numeric, zero or negative setting falls back to a tenth of a second.
  return s > 0 ? s : 0.1;
}

void CaptureSession::startRunning() {
  // Starting a running session does nothing; a changed interval is picked up only after a stop.
  if (timer_) return;
  // The timer callback holds the session weakly; a strong reference would form a cycle through
  // timer_ and the destructor would never run.
  std::weak_ptr<CaptureSession> weak = weak_from_this();
  timer_ = Timer::scheduled(
      frameInterval(), true,
      [weak](Timer&) {
        if (auto s = weak.lock()) s->takeFrame();
      },
      weak);
}

void CaptureSession::stopRunning() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void CaptureSession::takeFrame() {
  // Keeps the session alive until the end of the call, even if a handler drops the last outside
  // reference.
  auto keep = shared_from_this();
  auto frame = input_->nextFrame();
  if (!frame) return;
  if (frameHandler_) frameHandler_(frame);
  // Tested after the frame handler because that handler may have stopped the session or disabled
  // the connection; the costly scan is then skipped too.
  if (!timer_ || !connectionEnabled_ || !metadataHandler_) return;
  auto codes = scanQRCodes(*frame);
  // There is no memory of earlier frames: a code that stays in view is reported again for each
  // frame scanned.
  if (!codes.empty()) metadataHandler_(codes);
}

// ---- camera access ----

namespace {

std::mutex g_accessMu;
VideoAccessResponder g_accessResponder;

}  // namespace

void setVideoAccessResponder(VideoAccessResponder responder) {
  std::lock_guard lock(g_accessMu);
  g_accessResponder = std::move(responder);
}

void requestVideoAccess(VideoAccessCallback callback) {
  if (!callback) return;
  VideoAccessResponder responder;
  {
    std::lock_guard lock(g_accessMu);
    // Copied under the lock and called outside it, so a responder may itself call
    // setVideoAccessResponder without deadlocking.
    responder = g_accessResponder;
  }
  VideoAccessCallback answer = answerOnceOnMainLoop(std::move(callback));
  if (responder) {
    responder(std::move(answer));
    return;
  }
  // A desktop session grants the camera. The answer is posted to the main loop from here: a
  // detached thread doing it could still be inside the loop's post while the process ends and the
  // loop goes away.
  answer(true);
}

}  // namespace platform::media
