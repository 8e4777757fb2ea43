// libFuzzer target for the camera's status text ("/config/notify_stream.cgi"): "key=value" lines
// as they arrive in deliveries. The first input byte picks a chunk size. Besides memory safety it
// checks that the values the stream ends with do not depend on how the text was cut into
// deliveries, and that every report holds at least one change.
//
// The fuzz build takes the status stream without the network and the setup log: the two functions
// it calls there stand in below (the fuzzer never connects).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "libs/myDebugModule/myDebug.h"
#include "libs/tessaraCameraModule/CameraURLSession.h"
#include "libs/tessaraCameraModule/myCamNotificationStreaming.h"

std::shared_ptr<CameraURLSession> CameraURLSession::start(const std::string&, double, const std::string&,
                                                          const std::string&, bool, Handlers, const std::string&) {
  return nullptr;
}
void myDebug::logMessage(std::optional<std::string_view>, uint64_t) {}

namespace {

struct Sink : CamNotificationStreamingDelegate {
  void onCamNotiStreamingDidReceiveData(const platform::Value& changes) override {
    if (!changes.is_object() || changes.empty()) std::abort();
  }
};

platform::Value run(const uint8_t* data, size_t size, size_t chunk) {
  auto sink = std::make_shared<Sink>();
  auto stream = myCamNotificationStreaming::initWithDelegate(sink);
  for (size_t at = 0; at < size; at += chunk) stream->didReceiveData({data + at, std::min(chunk, size - at)});
  return stream->notificationData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t chunk = 1 + data[0] % 13;
  ++data;
  --size;
  // Lines stay far below the cap at the fuzzer's input sizes, so cutting changes nothing.
  if (run(data, size, size == 0 ? 1 : size) != run(data, size, chunk)) std::abort();
  return 0;
}
