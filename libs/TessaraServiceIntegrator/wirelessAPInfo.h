/*
 * Holds the name and four numeric codes of one access point, without checking or interpreting the
 * codes.
 */
#pragma once
// One Wi-Fi access point a device sees; codes are passed through as the device sends them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "deviceWCPInfo.h"

class wirelessAPInfo {
 public:
  const std::optional<std::string>& ssid() const { return ssid_; }
  uint64_t wirelessMode() const { return wirelessMode_; }
  uint64_t wirelessSecuType() const { return wirelessSecuType_; }
  uint64_t wirelessEncType() const { return wirelessEncType_; }
  uint64_t wirelessSignal() const { return wirelessSignal_; }

  // The text goes through wcpRecordText, which settles what is stored; the numeric setters store
  // their argument unchanged.
  void setSsid(std::optional<std::string_view> v) { ssid_ = wcpRecordText(v); }
  void setWirelessMode(uint64_t v) { wirelessMode_ = v; }
  void setWirelessSecuType(uint64_t v) { wirelessSecuType_ = v; }
  void setWirelessEncType(uint64_t v) { wirelessEncType_ = v; }
  void setWirelessSignal(uint64_t v) { wirelessSignal_ = v; }

 private:
  std::optional<std::string> ssid_;
  // Zero until set, so an unset code looks the same as a zero that was sent.
  uint64_t wirelessMode_ = 0, wirelessSecuType_ = 0, wirelessEncType_ = 0, wirelessSignal_ = 0;
};
