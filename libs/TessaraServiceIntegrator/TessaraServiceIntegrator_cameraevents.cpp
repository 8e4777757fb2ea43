// The integrator is the delegate of every camera controller, frame extractor and talk-back
// controller it makes. Their callbacks are traced back to the record that holds the caller (cloud
// list first, then the local cameras), turned into camera events 0x500-0x531 with their error
// texts, and handed to the screen's camera (or recorder) delegate; pictures and audio also feed the
// phone-side movie. A callback from something no record holds any longer is dropped.
#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"
#include "platform/media/JpegDecoder.h"

using platform::Value;

namespace {

constexpr int64_t kVideoTimeout = 3;
constexpr int64_t kVideoError = 4;
constexpr int64_t kSurveyEvent = 46;
// The event callback compares with this inclusively: a record whose protectTimes is 0, 1 or 2
// still gets a quiet restore, and one at 3 has its failure reported.
constexpr uint64_t kMaxRestores = 2;
constexpr int64_t kFormatJPEG = 0;
constexpr int64_t kFormatH264 = 1;

}  // namespace

// Takes the controller's own event number. Apart from 60 to 66 the mapping follows no formula, so
// a new event needs its own case; without one it ends as 0x500, the same code event 41 has.
int64_t TessaraServiceIntegrator::cameraEventCode(int64_t e) {
  switch (e) {
    case 0:
      return 0x501;
    case 1:
      return 0x502;
    case 2:
      return 0x503;
    case 3:
      return 0x504;
    case 4:
      return 0x505;
    case 22:
      return 0x506;
    case 23:
      return 0x507;
    case 24:
      return 0x508;
    case 25:
      return 0x509;
    case 26:
      return 0x50A;
    case 27:
      return 0x513;
    case 28:
      return 0x514;
    case 31:
      return 0x51A;
    case 32:
      return 0x50B;
    case 33:
      return 0x50C;
    case 34:
      return 0x50D;
    case 35:
      return 0x512;
    case 36:
      return 0x50E;
    case 37:
      return 0x50F;
    case 41:
      return 0x500;
    case 43:
      return 0x522;
    case 44:
      return 0x51F;
    case 45:
      return 0x520;
    case 46:
      return 0x51E;
    case 47:
      return 0x525;
    case 48:
      return 0x521;
    case 49:
      return 0x524;
    case 50:
      return 0x523;
    case 53:
      return 0x526;
    case 57:
      return 0x527;
    case 58:
      return 0x510;
    case 59:
      return 0x529;
    default:
      break;
  }
  // 60 becomes 0x52B and 66 becomes 0x531, the highest code given out here.
  if (e >= 60 && e <= 66) return 0x52B + (e - 60);
  if ((e >= 5 && e <= 21) || e == 29 || e == 30 || e == 38 || e == 39 || e == 40 || e == 42 || e == 51 || e == 52 ||
      (e >= 54 && e <= 56) || e == 67) {
    return 0x511;  // a configuration group was read; its "TYPE" names it
  }
  return 0x500;
}

// Works on the raw event number, not on the code from cameraEventCode. It decides only whether a
// log is sent for a cloud camera; the screen gets the event either way.
bool TessaraServiceIntegrator::isCameraErrorEvent(int64_t e) {
  switch (e) {
    case 3:
    case 4:
    case 25:
    case 26:
    case 28:
    case 31:
    case 37:
    case 45:
    case 58:
    case 59:
      return true;
    default:
      return false;
  }
}

// 0 is not a code but the sign that the screen hears nothing: onTwoWayAudioEvent drops such an
// event, for example 7, 8 or 9.
int64_t TessaraServiceIntegrator::talkbackEventCode(int64_t e) {
  switch (e) {
    case 1:
    case 2:
    case 3:
      return 0x519;
    case 4:
    case 5:
    case 11:
      return 0x518;
    case 6:
      return 0x517;
    case 10:
      return 0x515;
    default:
      return 0;
  }
}

// ---- which record a caller belongs to ----

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::recordOfController(
    const tessaraCameraController* controller) const {
  // The match is by address, so once a record holds a new controller, late callbacks of the old
  // one find nothing. The shared pointer returned keeps the record alive for the rest of the
  // callback, even if it leaves its list meanwhile.
  for (const DeviceList* list : {&_loginResult, &_localDevice})
    for (const auto& d : *list)
      if (d->deviceObject.camera().get() == controller) return d;
  return nullptr;
}

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::recordOfExtractor(
    const myH264VideoFrameExtractor* extractor) const {
  for (const DeviceList* list : {&_loginResult, &_localDevice})
    for (const auto& d : *list)
      if (d->h264Object.get() == extractor) return d;
  return nullptr;
}

std::shared_ptr<tessaraDevice> TessaraServiceIntegrator::recordOfTalkback(
    const TSITwoWayAudioController* talkback) const {
  for (const DeviceList* list : {&_loginResult, &_localDevice})
    for (const auto& d : *list)
      if (d->twowayObject.get() == talkback) return d;
  return nullptr;
}

// The key depends on which list holds this very record, not on which fields are filled: a local
// camera that also has a tessara_no is still reported under its MAC address.
std::string TessaraServiceIntegrator::keyOf(const tessaraDevice& device) const {
  for (const auto& d : _loginResult)
    if (d.get() == &device) return device.tessara_no;
  return device.mac_address;
}

namespace {
// Null when the screen is gone or its delegate is of another kind, so callers test the result. The
// shared pointer keeps the delegate alive during the call made on it.
std::shared_ptr<TSIIPCamDelegate> cameraDelegateOf(const tessaraDevice& d) {
  return std::dynamic_pointer_cast<TSIIPCamDelegate>(d.delegate.lock());
}
}  // namespace

// ---- camera controller ----

void TessaraServiceIntegrator::onCameraController(tessaraCameraController& controller, int64_t event, int64_t errorCode,
                                                  const Value& param) {
  auto d = recordOfController(&controller);
  if (!d) return;
  // Returning here skips the error text, the log and the screen's event together. Both failures
  // share the one protectTimes count of the record.
  if ((event == kVideoTimeout || event == kVideoError) && d->protectTimes <= kMaxRestores) {
    // Brought back quietly first; only a failure that outlasts the restores is reported.
    scheduleRestore(d);
    return;
  }
  const int64_t code = cameraEventCode(event);
  // Event 46 alone is not enough: a parameter of another TYPE goes to the screen unconverted.
  const bool survey = event == kSurveyEvent && platform::stringValue(param, "TYPE") == "WIRELESS_AP_SURVEY";
  const EventErrorText text = cameraErrorText(*d, code, errorCode);
  const std::string key = keyOf(*d);
  // Two empty texts would also compare equal, so the number must be non-empty as well before the
  // camera counts as a cloud one and a log is sent under that number.
  const bool cloud = key == d->tessara_no && !d->tessara_no.empty();
  if (isCameraErrorEvent(event) && cloud) {
    sendLogWithKorvoId(d->tessara_no, platform::stringValue(d->device_info, "auk_key"), false, d->connectionType,
                       text.full);
  }
  myDebugPrint(kTrace, "%p <> %s key=%s event=%lld code=%llX\n", static_cast<void*>(this), __func__, key.c_str(),
               static_cast<long long>(event), static_cast<unsigned long long>(code));
  // The std::any holds its own copy of the dictionary, so the screen may keep it after the
  // controller's parameter is gone.
  if (auto cam = cameraDelegateOf(*d)) {
    cam->onTSIIPCam(key, code, text.forDelegate, d->connectionType, std::any(survey ? convertSurvey(param) : param));
  }
}

void TessaraServiceIntegrator::onCameraController(tessaraCameraController& controller, std::span<const uint8_t> frame,
                                                  uint64_t videoWidth, uint64_t videoHeight, int64_t format,
                                                  int64_t codingType) {
  _width = videoWidth;
  _height = videoHeight;
  auto d = recordOfController(&controller);
  if (!d) return;
  // An H.264 frame yields no picture here. The extractor hands its pictures back through
  // onH264VideoFrameExtractor, which reports the encoded size stored in imgDataSize on this path.
  if (format == kFormatH264) {
    d->imgDataSize = frame.size();
    // The local shared pointer keeps the extractor alive through the decode even if the record
    // lets go of it meanwhile.
    if (auto extractor = d->h264Object) {
      // A new view size (rotation, full screen, a tile) or a movie starting applies from this frame.
      applyViewSize(*d, *extractor);
      const int32_t accepted = extractor->decodeH264Frame(frame, static_cast<int32_t>(frame.size()), d->firstH264,
                                                          static_cast<int32_t>(videoWidth),
                                                          static_cast<int32_t>(videoHeight), codingType == 1);
      // The flag stays up until a frame gets a non-zero answer. If the first two frames return 0
      // and the third 1, all three are passed as the first.
      if (d->firstH264 && accepted != 0) d->firstH264 = false;
    }
    if (d->hasDelegate() && isEnableHLS(*d)) {
      if (auto cam = cameraDelegateOf(*d)) cam->onTSIIPCam(d->tessara_no, std::string(), d->imgDataSize);
    }
    return;
  }
  if (format != kFormatJPEG) return;
  // The delegate is looked up before the decoding, so without a camera screen no work is spent on
  // the frame, and the movie gets no JPEG picture either.
  auto cam = cameraDelegateOf(*d);
  if (!cam) return;
  // A camera shown in a view gets pictures decoded for that view, in the renderer's pixel layout,
  // with repeated rather than interpolated colour samples unless a movie keeps them.
  const auto [viewWidth, viewHeight] = liveDecodeSize(*d);
  // With a view width of 320 and no recording this gives BGRX with fast chroma; once a recording
  // runs, BGRX without it. With a width of 0 it is RGB24 without fast chroma.
  const platform::media::JpegDecodeOptions options{
      .viewWidth = viewWidth,
      .viewHeight = viewHeight,
      .format = d->viewWidth > 0 ? platform::media::PixelFormat::BGRX : platform::media::PixelFormat::RGB24,
      .fastChroma = d->viewWidth > 0 && recordingStatus() == kRecordingIdle};
  auto image = platform::media::decodeJpeg(frame, options);
  if (!image) {
    myDebugPrint(0x2, "%p !! %s: a JPEG frame of %zu bytes could not be decoded; dropped\n", static_cast<void*>(this),
                 __func__, frame.size());
    return;
  }
  if (movieFeed_.image) movieFeed_.image(d.get(), image);
  cam->onTSIIPCam(keyOf(*d), image, kFormatJPEG, static_cast<uint64_t>(frame.size()));
}

void TessaraServiceIntegrator::onCameraController(tessaraCameraController& controller, std::span<const uint8_t> audio,
                                                  const platform::media::AudioStreamBasicDescription& format) {
  auto d = recordOfController(&controller);
  // The movie hears audio even from a controller no record holds (it decides what it keeps).
  if (movieFeed_.audio) movieFeed_.audio(d.get(), audio, format);
  if (!d) return;
  if (auto cam = cameraDelegateOf(*d)) cam->onTSIIPCam(keyOf(*d), audio, format);
}

// The snapshot's bytes are passed on as they came, without decoding, and the movie feed is not
// involved.
void TessaraServiceIntegrator::onCameraController(tessaraCameraController& controller,
                                                  std::span<const uint8_t> snapshot) {
  auto d = recordOfController(&controller);
  if (!d) return;
  if (auto cam = cameraDelegateOf(*d)) cam->onTSIIPCam(keyOf(*d), snapshot);
}

// ---- extractor ----

void TessaraServiceIntegrator::onH264VideoFrameExtractor(myH264VideoFrameExtractor& extractor,
                                                         std::shared_ptr<const platform::media::RGBImage> image) {
  auto d = recordOfExtractor(&extractor);
  // Fed before the checks below, so the movie gets the picture even when no record or screen is
  // left. The record pointer may then be null, which the feed has to accept.
  if (movieFeed_.image) movieFeed_.image(d.get(), image);
  if (!d) return;
  auto delegate = d->delegate.lock();
  if (!delegate) return;
  // The type of the record picks the delegate interface, and a recorder's picture also carries
  // nvrDeviceIndex to tell its channel. A record of any other type gets no picture.
  if (d->device_type == tessaraDevice::kTypeRecorder) {
    if (auto nvr = std::dynamic_pointer_cast<TSINVRDelegate>(delegate))
      nvr->onTSINVR(keyOf(*d), d->nvrDeviceIndex, image, kFormatH264, d->imgDataSize);
  } else if (d->device_type == tessaraDevice::kTypeCamera) {
    if (auto cam = std::dynamic_pointer_cast<TSIIPCamDelegate>(delegate))
      cam->onTSIIPCam(keyOf(*d), image, kFormatH264, d->imgDataSize);
  }
}

void TessaraServiceIntegrator::onHLSCanStart(myH264VideoFrameExtractor& extractor, const std::string& url) {
  auto d = recordOfExtractor(&extractor);
  if (!d) return;
  if (auto cam = cameraDelegateOf(*d)) cam->onTSIIPCam(keyOf(*d), url, uint64_t{0});
}

// ---- talk-back ----

void TessaraServiceIntegrator::onTwoWayAudioEvent(TSITwoWayAudioController& controller, int32_t event) {
  auto d = recordOfTalkback(&controller);
  if (!d) return;
  // The error text is looked up with the translated code, not with the raw talk-back event, and
  // the event goes out with an empty std::any as it has no parameter.
  const int64_t code = talkbackEventCode(event);
  if (code == 0) return;
  if (auto cam = cameraDelegateOf(*d))
    cam->onTSIIPCam(keyOf(*d), code, talkbackErrorText(*d, code), d->connectionType, std::any());
}
