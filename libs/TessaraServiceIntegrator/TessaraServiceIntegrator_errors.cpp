// The error text every tunnel, recorder, router and camera event carries: upper-case hexadecimal
// fields joined by "_", which support staff read back from a user's screen or the device log.
#include <cinttypes>
#include <cstdio>

#include "TessaraServiceIntegrator.h"

namespace {

// The connection type as the text shows it: a relay path is written 4.
uint64_t connField(int64_t connType) {
  // Only 3 is rewritten, so 3 and 4 both print as 4. A negative type wraps to a large unsigned
  // number and prints as up to sixteen hexadecimal digits.
  return connType == 3 ? 4 : static_cast<uint64_t>(connType);
}

// Absolute value without overflow for the most negative code.
uint64_t magnitude(int64_t v) {
  // The subtraction is done in unsigned arithmetic, which wraps by definition: -5 gives 5, and the
  // most negative value gives 2^63, which int64_t could not hold.
  return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

}  // namespace

// Joins version, connection, area, low bits, sub code and property. Connection 3, low bits 0xA,
// sub code 0x1F and property 0x12 give the version, then 4, the area, A, 1F and 0012.
TessaraServiceIntegrator::EventErrorText TessaraServiceIntegrator::eventErrorText(int64_t connType, Area area,
                                                                                  uint64_t lowBits, uint64_t subCode,
                                                                                  uint64_t property) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.2f_%" PRIX64 "_%" PRIX64 "_%" PRIX64 "_%" PRIX64 "_%0*X", kLibraryVersion,
                connField(connType), static_cast<uint64_t>(area), lowBits, subCode, 4,
                static_cast<unsigned>(property & 0xFFFFFFFFu));
  EventErrorText t;
  t.full = buf;
  // For a property up to 0xFFFF the last five characters are "_" and four digits, so the
  // delegate's text ends with the sub code.
  t.forDelegate = t.full.size() > 5 ? t.full.substr(0, t.full.size() - 5) : std::string();
  return t;
}

// Same fields in the same order as eventErrorText, but without the property, so there is nothing
// to cut off.
std::string TessaraServiceIntegrator::shortEventErrorText(int64_t connType, Area area, uint64_t lowBits,
                                                          uint64_t subCode) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.2f_%" PRIX64 "_%" PRIX64 "_%" PRIX64 "_%" PRIX64, kLibraryVersion,
                connField(connType), static_cast<uint64_t>(area), lowBits, subCode);
  return buf;
}

// Keeps the low four bits of the event and the low byte of the worker's code: event 0x13 shows as
// 3, code -1 as FF.
TessaraServiceIntegrator::EventErrorText TessaraServiceIntegrator::tunnelErrorText(const tessaraDevice& device,
                                                                                   int64_t event,
                                                                                   int64_t workerErrorCode) {
  return eventErrorText(device.connectionType, kAreaTunnel, static_cast<uint64_t>(event) & 0xF,
                        static_cast<uint64_t>(workerErrorCode) & 0xFF, device.device_property);
}

// Keeps six bits of the event, and the controller's code by magnitude instead of a mask: -20 shows
// as 14.
TessaraServiceIntegrator::EventErrorText TessaraServiceIntegrator::cameraErrorText(const tessaraDevice& device,
                                                                                   int64_t event,
                                                                                   int64_t controllerErrorCode) {
  return eventErrorText(device.connectionType, kAreaCamera, static_cast<uint64_t>(event) & 0x3F,
                        magnitude(controllerErrorCode), device.device_property);
}

std::string TessaraServiceIntegrator::talkbackErrorText(const tessaraDevice& device, int64_t event) {
  return shortEventErrorText(device.connectionType, kAreaCamera, static_cast<uint64_t>(event) & 0x1F, 0);
}

// No device is involved, so the connection field is a fixed 0.
std::string TessaraServiceIntegrator::registrationFailureText() {
  return shortEventErrorText(0, kAreaTunnel, 2, 0);
}
