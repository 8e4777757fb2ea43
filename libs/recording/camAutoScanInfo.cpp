/*
 * Turns one scan entry into typed fields, with korvoID read from "no". A missing size stays 0, and
 * sizes are narrowed to float, which keeps about seven significant digits.
 */
#include "camAutoScanInfo.h"

camAutoScanInfo camAutoScanInfo::fromScanEntry(const platform::Value& entry) {
  camAutoScanInfo info;
  if (!entry.is_object()) return info;
  info.korvoID = platform::stringValue(entry, "no");
  info.UID = platform::stringValue(entry, "UID");
  if (auto it = entry.find("free"); it != entry.end()) info.diskFree = static_cast<float>(platform::doubleValue(*it));
  if (auto it = entry.find("total"); it != entry.end()) info.diskTotal = static_cast<float>(platform::doubleValue(*it));
  info.mac = platform::stringValue(entry, "mac");
  info.ip = platform::stringValue(entry, "ip");
  return info;
}
