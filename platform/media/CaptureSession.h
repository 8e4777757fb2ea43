#pragma once
// The phone camera's capture stand-in. A default video camera exists while a frame source is set:
// an image file or a folder of frames (PNG, taken in name order and round again) named by the
// environment's TESSARA_CAMERA_FRAMES, by resources/settings/capture.json or by a caller, or frames
// a test pushes. A running session takes one frame per interval on the main loop's clock, hands it
// to its frame handler and to its metadata output, which looks for QR symbols only (zbar) and hands
// their bytes on, on the main loop. Camera access is asked like the microphone's: the answer comes
// from another thread and the caller hears it on the main loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/media/RGBImage.h"

namespace platform::media {

// A code the metadata output recognised.
struct MetadataObject {
  std::string type;         // kMetadataObjectTypeQRCode
  std::string stringValue;  // the symbol's bytes
};
inline constexpr const char* kMetadataObjectTypeQRCode = "org.iso.QRCode";

// The QR symbols of a picture, in the order zbar reports them (none for a picture without one).
std::vector<MetadataObject> scanQRCodes(const RGBImage& image);
// A PNG file as a BGRX picture; none when it cannot be read.
std::shared_ptr<RGBImage> loadPNGFrame(const std::string& path);

class CaptureDevice {
 public:
  // The default video camera, or none while no frame source is set.
  static std::shared_ptr<CaptureDevice> defaultVideoDevice();

  // A file or folder of frames; it replaces the configured source (none: back to the environment
  // and settings).
  static void setFrameSourcePath(std::optional<std::string> path);
  // Queues a frame; while frames are pushed they are the source. The last one stays on show.
  static void pushFrame(std::shared_ptr<const RGBImage> frame);
  // Forgets pushed frames and the path set by a caller.
  static void resetFrameSource();

  // The next frame of the source; none when the source has no readable frame.
  std::shared_ptr<const RGBImage> nextFrame();

 private:
  std::vector<std::string> framesOf(const std::string& path) const;
  size_t nextIndex_ = 0;
};

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  using FrameHandler = std::function<void(const std::shared_ptr<const RGBImage>&)>;
  using MetadataHandler = std::function<void(const std::vector<MetadataObject>&)>;

  static std::shared_ptr<CaptureSession> create(std::shared_ptr<CaptureDevice> input);
  ~CaptureSession();

  void setFrameHandler(FrameHandler h) { frameHandler_ = std::move(h); }
  // The metadata output; it reports QR codes only, and nothing while the connection is disabled.
  void setMetadataHandler(MetadataHandler h) { metadataHandler_ = std::move(h); }
  void setConnectionEnabled(bool on) { connectionEnabled_ = on; }
  bool connectionEnabled() const { return connectionEnabled_; }

  void startRunning();
  void stopRunning();
  bool isRunning() const { return timer_ != nullptr; }
  // Seconds between frames (capture.json "frame_interval_s").
  static double frameInterval();

 private:
  explicit CaptureSession(std::shared_ptr<CaptureDevice> input) : input_(std::move(input)) {}
  void takeFrame();

  std::shared_ptr<CaptureDevice> input_;
  FrameHandler frameHandler_;
  MetadataHandler metadataHandler_;
  bool connectionEnabled_ = true;
  std::shared_ptr<Timer> timer_;
};

// Asks for camera access; `callback` runs once on the main run loop with the answer.
using VideoAccessCallback = std::function<void(bool granted)>;
using VideoAccessResponder = std::function<void(VideoAccessCallback answer)>;
void requestVideoAccess(VideoAccessCallback callback);
// Installs who answers (none: the default, granted from another thread).
void setVideoAccessResponder(VideoAccessResponder responder);

}  // namespace platform::media
