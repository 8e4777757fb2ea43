#pragma once
// The setup code on a device's sticker: six comma-separated fields (model, hardware version,
// device number, MAC address, the device's Wi-Fi name, its PIN), and the record the scanner keeps
// of it. The parser is a pure function of the code's text, so the scanner page and the fuzz target
// judge a code the same way.
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

class QRCodeScanInfo {
 public:
  std::string modelName;    // "ModelName"
  std::string hardwareVer;  // "HardwareVer": its first character only
  std::string tessaraNo;    // "TessaraNo": exactly 8 characters
  std::string macAddr;      // "MACAddress": 12 upper-case hex digits, no separators
  std::string ssid;         // "SSID": at most 32 bytes
  std::string pin;          // "PIN": at most 6 digits; empty when the device has none

  static constexpr size_t kFields = 6;
  static constexpr size_t kTessaraNoLength = 8;
  static constexpr size_t kMaxSSIDBytes = 32;
  static constexpr size_t kMaxPinDigits = 6;

  platform::Value encode() const;
  static QRCodeScanInfo decode(const platform::Value& archive);
  void copyData(const QRCodeScanInfo& other) { *this = other; }
  bool operator==(const QRCodeScanInfo&) const = default;

  enum class Kind {
    Setup,      // a setup code: `info` holds it
    StoreLink,  // only an application-store link: no setup code, and no failure either
    Invalid,    // anything else: the scan failed
  };
  struct Parsed;
  // Judges a code's text. Fields are trimmed of spaces, tabs and line ends at both ends (the
  // device number is measured before trimming); the MAC address may carry ":", "-" or "."
  // separators and either letter case.
  static Parsed parse(std::string_view text, const std::vector<std::string>& storeLinkPrefixes);
};

struct QRCodeScanInfo::Parsed {
  Kind kind = Kind::Invalid;
  QRCodeScanInfo info;
};
