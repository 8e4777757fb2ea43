#pragma once
// The integrator's record of one device: every device of the signed-in account's cloud list and
// every local camera opened by its MAC address has exactly one. It is built once from a dictionary
// (a cloud device entry, or a small dictionary for a local camera) and then carries the live state
// of the device's connection, which the integrator's other areas read and write. The record sends
// and answers nothing itself. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Value.h"

class TSIDelegate;
class tessaraCameraController;
class myH264VideoFrameExtractor;
class TSIRouterController;
class TSINVRController;
class TSITwoWayAudioController;

// The device's controller, by device type: camera, router or recorder controller (or none).
class TSIDeviceObject {
 public:
  TSIDeviceObject() = default;
  TSIDeviceObject(std::shared_ptr<tessaraCameraController> c) : v_(std::move(c)) {}
  TSIDeviceObject(std::shared_ptr<TSIRouterController> c) : v_(std::move(c)) {}
  TSIDeviceObject(std::shared_ptr<TSINVRController> c) : v_(std::move(c)) {}

  std::shared_ptr<tessaraCameraController> camera() const { return get<tessaraCameraController>(); }
  std::shared_ptr<TSIRouterController> router() const { return get<TSIRouterController>(); }
  std::shared_ptr<TSINVRController> recorder() const { return get<TSINVRController>(); }
  explicit operator bool() const { return camera() || router() || recorder(); }
  // Closes every connection of whichever controller is held.
  void disconnect() const;
  void reset() { v_ = std::monostate{}; }

 private:
  template <class T>
  std::shared_ptr<T> get() const {
    auto p = std::get_if<std::shared_ptr<T>>(&v_);
    return p ? *p : nullptr;
  }
  std::variant<std::monostate, std::shared_ptr<tessaraCameraController>, std::shared_ptr<TSIRouterController>,
               std::shared_ptr<TSINVRController>>
      v_;
};

class tessaraDevice {
 public:
  enum Type : uint64_t { kTypeOther = 0, kTypeCamera = 1, kTypeRouter = 2, kTypeStorage = 3, kTypeRecorder = 4 };
  // device_cap values below 0.
  static constexpr int64_t kCapRegistrationFailed = -2;
  static constexpr int64_t kCapRegistrationPending = -1;
  // Capability bits reported by the tunnel worker.
  static constexpr int64_t kCapHTTPS = 0x2;
  static constexpr int64_t kCapTwoRelayTunnels = 0x10;

  // Builds every field from one entry; never fails (absent or mistyped values give the defaults).
  static std::shared_ptr<tessaraDevice> initWithDict(const platform::Value& dict);
  tessaraDevice();
  ~tessaraDevice();
  tessaraDevice(const tessaraDevice&) = delete;
  tessaraDevice& operator=(const tessaraDevice&) = delete;

  // "CAMERA" 1, "ROUTER" 2, "NAS" 3, "NVR" 4, anything else (also none) 0; exact comparison.
  void findDeviceType(std::optional<std::string_view> group);
  // A new device authentication key: replaces the field and the "auk_key" entry of device_info
  // (tunnel registrations and device logs read the dictionary).
  void updateAUK(std::string_view key);
  const std::string& auth_key() const { return auk_key; }
  // Whether a delegate is registered (and still there); the lookup rule adds the "online" check.
  bool hasDelegate() const;

  // ---- module list ----
  // The module list from an entry's "ctrl_stats" and "module_info" texts (three input forms).
  // Anything that is not the expected type, or not valid JSON, counts as absent.
  static platform::Value moduleListFrom(const platform::Value& ctrlStats, const platform::Value& moduleInfo);
  // The newer module format: control status S and module information M (none when absent).
  static platform::Value convertNewCtrlStatus(platform::Value S, const std::optional<platform::Value>& M);
  // The "%@" text of every element, same order; an empty list for anything but a list.
  static platform::Value convertIntAryToStringAry(const platform::Value& list);

  // ---- small conversions ----
  bool isSupportedModel() const;
  bool isPTZSupport() const;
  // The name of the application image for this model, "no_icon" for a model not in the list.
  std::string getModelImage() const;
  // A copy of the text (none counts as empty), trimmed of white space and line ends at both ends
  // when bTrim, then with percent escapes decoded as UTF-8 when bEscape; a step that cannot be
  // done leaves the text as it was before that step.
  static std::string trimAndEscapesString(std::optional<std::string_view> text, bool bTrim, bool bEscape);

  // ---- identity and cloud attributes (set while building) ----
  std::string tessara_no;  // cloud device number; empty for local cameras
  std::string mac_address;
  std::string model_name;
  std::string device_nickname;
  std::string online;  // "1"/"0"
  std::string auk_key;
  std::string device_password;
  std::string signal_address;
  platform::Value feature = platform::Value::array();  // feature codes as the cloud sends them
  std::string fw_uptodate;
  std::string fw_agentVer;
  std::string fw_ver;
  platform::Value tessara_service = platform::Value::object();
  platform::Value cnvr_service = platform::Value::object();
  std::string lastResolution;
  platform::Value device_info = platform::Value::object();
  // The area delegate registered for the device, kept beside device_info (a delegate is no
  // payload). Held without owning it: a delegate that has gone counts as absent.
  std::weak_ptr<TSIDelegate> delegate;
  uint64_t device_type = kTypeOther;
  int64_t device_cap = 0;
  uint64_t device_property = 0;  // information code >> 16; ends every error text

  // ---- connection state ----
  bool enable_Tunnel = false;
  platform::Value tunnel_info = platform::Value::object();
  std::shared_ptr<platform::Value> tmp_Dic;  // shared with the device's controller
  uint64_t connectionStatus = 0;             // 3 while a local camera delegate is registered
  int64_t connectionType = 0;                // 0 none, 1 local, 2 external address, 3 relay
  bool initObject = false;                   // work waits for the tunnel
  // The controller rides on a tunnel of the local recording controller's worker, which closes it
  // on its own schedule (another device opened, the settings left): it must go with that tunnel.
  bool tunnelOfLocalRecording = false;
  TSIDeviceObject deviceObject;
  std::shared_ptr<myH264VideoFrameExtractor> h264Object;
  bool firstH264 = false;
  std::shared_ptr<TSITwoWayAudioController> twowayObject;
  uint64_t imgDataSize = 0;  // bytes of the last coded video frame
  // Pixel size of the view that shows this camera's pictures; 0 x 0 means full size.
  int32_t viewWidth = 0;
  int32_t viewHeight = 0;
  int64_t nvrDeviceIndex = -1;
  bool device_login = false;
  platform::Value cmdQueue = platform::Value::array();  // numbers 0-7 or resolution texts
  uint64_t protectTimes = 0;                            // automatic restores since the path came up
  bool sentSucLog = false;
  bool mainConn = false;   // video was asked for
  bool audioConn = false;  // audio was asked for
  platform::Value ctrl_status = platform::Value::array();
  std::string decrypt_key;
  std::string hw_ver;
  platform::Value lvr_info = platform::Value::object();
  int64_t gen = 1;
  int64_t lat = 0;
  std::string pincode;
  std::string private_ip;
  std::string private_port;
  std::string public_ip;
  std::string public_port;
  std::string signal_addr;
};
