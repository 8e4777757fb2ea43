// Device logs: one line per tunnel or device event of a cloud device, sent to the device's
// signalling server as its log request so that failures can be traced per device and per run
// ("id" is this run's identifier). No answer is awaited.
#include <string>

#include "TessaraServiceIntegrator.h"
#include "libs/myDebugModule/myDebugPrint.h"

namespace {

const char* connectionWord(int64_t connType) {
  switch (connType) {
    case 1:
      return "Local";
    case 2:
      return "UPnP";
    case 3:
      return "Relay";
    default:
      return "Unknown";
  }
}

}  // namespace

std::string TessaraServiceIntegrator::deviceLogText(std::string_view tessaraNo, bool status, int64_t connType,
                                                    std::string_view message) const {
  const std::string fullMessage = "[" + appFacts_.systemVersion + "][" + appFacts_.machine + "]" + std::string(message);
  std::string text;
  text += "id=" + uuidStr_;
  text += "&no=" + std::string(tessaraNo);
  text += "&type=32&state=&status=";
  text += status ? "1" : "0";
  text += "&ctype=";
  text += connectionWord(connType);
  text += "&browser=" + getBundleInfo(false);
  text += "&message=" + fullMessage;
  return text;
}

void TessaraServiceIntegrator::sendLogWithKorvoId(std::string_view tessaraNo, std::string_view authKey, bool status,
                                                  int64_t connType, std::string_view message) {
  // Only a cloud device with its delegate that is not offline is logged; a MAC key would find a
  // local camera, which has no signalling server to log to.
  if (tessaraNo.size() >= kMacKeyLength) return;
  const auto device = findDevice(tessaraNo);
  if (!device || !_logmodule) return;
  const std::string text = deviceLogText(tessaraNo, status, connType, message);
  myDebugPrint(kTrace, "%p <> %s no=%s status=%d\n", static_cast<void*>(this), __func__, std::string(tessaraNo).c_str(),
               status ? 1 : 0);
  _logmodule->sendReqToSignalSev(std::any(), text, tessaraNo, authKey, TSISignalingConnection::kReqLog,
                                 platform::stringValue(device->device_info, "signal_address"));
}

void TessaraServiceIntegrator::sendDeviceLog(const tessaraDevice& device, bool status, std::string_view message) {
  sendLogWithKorvoId(device.tessara_no, platform::stringValue(device.device_info, "auk_key"), status,
                     device.connectionType, message);
}
