#pragma once
// A device found by local discovery, as the discovery controller's reply parsers fill it. String
// properties are absent until first set; a setter given nothing stores the empty string, so a
// string read after any setter call is never absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class deviceWCPInfo {
 public:
  using Text = std::optional<std::string>;

  const Text& mac() const { return mac_; }
  const Text& model() const { return model_; }
  const Text& name() const { return name_; }
  const Text& ip() const { return ip_; }
  bool reg() const { return reg_; }
  uint64_t netMode() const { return netMode_; }
  uint64_t connMode() const { return connMode_; }
  const Text& agentVer() const { return agentVer_; }
  float wcpVer() const { return wcpVer_; }
  // -1 not yet known (until the password probe answers), 0 no password, 1 a password is set.
  int64_t hasPW() const { return hasPW_; }
  const Text& fwVer() const { return fwVer_; }
  const Text& hwVer() const { return hwVer_; }

  void setMac(std::optional<std::string_view> v);
  void setModel(std::optional<std::string_view> v);
  void setName(std::optional<std::string_view> v);
  void setIp(std::optional<std::string_view> v);
  void setReg(bool v) { reg_ = v; }
  void setNetMode(uint64_t v) { netMode_ = v; }
  void setConnMode(uint64_t v) { connMode_ = v; }
  void setAgentVer(std::optional<std::string_view> v);
  void setWcpVer(float v) { wcpVer_ = v; }
  void setHasPW(int64_t v) { hasPW_ = v; }
  void setFwVer(std::optional<std::string_view> v);
  void setHwVer(std::optional<std::string_view> v);

 private:
  Text mac_, model_, name_, ip_;
  bool reg_ = false;
  uint64_t netMode_ = 0, connMode_ = 0;
  Text agentVer_;
  float wcpVer_ = 0;
  int64_t hasPW_ = -1;
  Text fwVer_, hwVer_;
};

// Stores a copy of the text, or the empty text when given nothing.
inline std::optional<std::string> wcpRecordText(std::optional<std::string_view> v) {
  return std::string(v.value_or(std::string_view{}));
}
