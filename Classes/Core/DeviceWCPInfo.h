#pragma once
// The application's record of a device found by local discovery: what the local list shows, the
// setup wizard works on, and the discovery handler archives for the devices already seen. Texts and
// lists may be absent (an archive without the key, or a device that did not report it).
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/Value.h"

class DeviceWCPInfo {
 public:
  using Text = std::optional<std::string>;
  using Texts = std::optional<std::vector<std::string>>;

  DeviceWCPInfo() = default;

  // From the integrator's copy of a discovered device. A device that reports no hardware version is
  // revision "A".
  template <class Source>
  static DeviceWCPInfo initWithTSIDeviceWCPInfo(const Source& s, bool isNew);

  // Keyed archive under the field names; decoding a missing key gives absent, 0 or NO (no "A").
  platform::Value encode() const;
  void decode(const platform::Value& v);

  void setDeviceDiscovered() { isNew_ = false; }
  void renameDevice(std::string name) { name_ = std::move(name); }

  const Text& mac() const { return mac_; }
  const Text& model() const { return model_; }
  const Text& name() const { return name_; }
  const Text& ip() const { return ip_; }
  bool reg() const { return reg_; }
  uint64_t netMode() const { return netMode_; }
  uint64_t connMode() const { return connMode_; }
  const Text& agentVer() const { return agentVer_; }
  const Text& fwVer() const { return fwVer_; }
  const Text& hwVer() const { return hwVer_; }
  float wcpVer() const { return wcpVer_; }
  bool hasPW() const { return hasPW_; }
  bool isNew() const { return isNew_; }
  const Text& group() const { return group_; }
  const Text& image() const { return image_; }
  const Texts& feature() const { return feature_; }
  const Texts& deviceFeature() const { return deviceFeature_; }
  const Texts& apps() const { return apps_; }

 private:
  template <class T>
  static Text textOf(const T& v) {
    if constexpr (requires { v.has_value(); }) {
      if (!v) return std::nullopt;
      return Text(std::string(*v));
    } else {
      return Text(std::string(v));
    }
  }
  template <class T>
  static Texts textsOf(const T& v) {
    if constexpr (requires { v.has_value(); }) {
      if (!v) return std::nullopt;
      return Texts(std::vector<std::string>(v->begin(), v->end()));
    } else {
      return Texts(std::vector<std::string>(v.begin(), v.end()));
    }
  }
  // The discovery module reports a password as -1 unknown, 0 none, 1 set.
  template <class T>
  static bool flagOf(T v) {
    if constexpr (std::is_same_v<T, bool>) {
      return v;
    } else {
      return v > 0;
    }
  }

  Text mac_, model_, name_, ip_;
  bool reg_ = false;
  uint64_t netMode_ = 0, connMode_ = 0;
  Text agentVer_, fwVer_, hwVer_;
  float wcpVer_ = 0;
  bool hasPW_ = false;
  bool isNew_ = false;
  Text group_, image_;
  Texts feature_, deviceFeature_, apps_;
};

template <class Source>
DeviceWCPInfo DeviceWCPInfo::initWithTSIDeviceWCPInfo(const Source& s, bool isNew) {
  DeviceWCPInfo r;
  r.mac_ = textOf(s.mac());
  r.model_ = textOf(s.model());
  r.name_ = textOf(s.name());
  r.ip_ = textOf(s.ip());
  r.reg_ = s.reg();
  r.netMode_ = static_cast<uint64_t>(s.netMode());
  r.connMode_ = static_cast<uint64_t>(s.connMode());
  r.agentVer_ = textOf(s.agentVer());
  r.fwVer_ = textOf(s.fwVer());
  r.hwVer_ = textOf(s.hwVer());
  if (!r.hwVer_ || r.hwVer_->empty()) r.hwVer_ = "A";
  r.wcpVer_ = static_cast<float>(s.wcpVer());
  r.hasPW_ = flagOf(s.hasPW());
  r.isNew_ = isNew;
  r.group_ = textOf(s.group());
  r.image_ = textOf(s.image());
  r.feature_ = textsOf(s.feature());
  r.deviceFeature_ = textsOf(s.deviceFeature());
  r.apps_ = textsOf(s.openApp());
  return r;
}
