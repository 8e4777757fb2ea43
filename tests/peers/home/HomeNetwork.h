#pragma once
// The simulated home network of the demo account as one object: the cloud (REST interface with a
// certificate from a test CA made at start, and the content server of the device feature file),
// the signalling service and one TCP relay per cloud device, and the account's camera, router and
// recorder. Everything listens on 127.0.0.1 on ports the kernel chose; describe() tells a client
// where each one is. The demo account and its devices are the "peers" settings.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Value.h"

namespace relaypeer {
class RelayTcpServer;
}

namespace tessara::peers {

class CameraPeer;
class RadioHost;
class SetupPeripheral;
struct HttpPeerRequest;
class CameraSettingsPeer;
class CloudRestPeer;
class ContentPeer;
class LRCameraPeer;
class LRRouterPeer;
class RecorderPeer;
class RouterPeer;
class SignallingPeer;
class TestCA;
class WcpDevicePeer;
class WcpLan;

class HomeNetwork {
 public:
  // runFolder: where the CA certificate is written.
  explicit HomeNetwork(const std::filesystem::path& runFolder);
  ~HomeNetwork();
  HomeNetwork(const HomeNetwork&) = delete;
  HomeNetwork& operator=(const HomeNetwork&) = delete;

  // Addresses, ports and the CA file, for the application ("home.json"); holds no password.
  platform::Value describe() const;
  // Writes describe() to the file atomically (a reader never sees half of it).
  bool writeDescription(const std::filesystem::path& file) const;

  // The device list answers the cloud gives, one per sign-in (the list is a one-shot script there).
  void scriptAccount(int signIns);

  // Stops the cloud's REST interface (its port then refuses): what a run sees when the cloud is down.
  void stopCloud();

  CameraPeer& camera() { return *camera_; }
  // The camera out of its box ("setup_camera" of the peers settings): its discovery side on the
  // LAN, its camera side on ports of its own; the cloud lists it once "/me/device/add" bound it.
  CameraPeer& setupCamera() { return *setupCamera_; }
  CameraSettingsPeer& setupCameraSettings() { return *setupCameraSettings_; }
  bool setupCameraBound() const;
  // The account's further cloud cameras ("cloud_cameras" of the peers settings), in their order:
  // each streams H.264 of its own test pattern through a relay of its own.
  size_t cloudCameraCount() const { return cloudCameras_.size(); }
  CameraPeer& cloudCamera(size_t i) { return *cloudCameras_.at(i).camera; }
  relaypeer::RelayTcpServer& cloudCameraRelay(size_t i) { return *relays_.at(3 + i); }
  const std::string& cloudCameraNumber(size_t i) const { return cloudCameras_.at(i).number; }
  // Live video streams a cloud camera is sending right now (its notify stream not counted).
  int cloudCameraVideoStreams(size_t i) const;
  // The demo camera's settings CGIs (name, time, status light, privacy, chime...) and SD card (the
  // card's days and clips are the "peers" settings').
  CameraSettingsPeer& cameraSettings() { return *cameraSettings_; }
  RouterPeer& router() { return *router_; }
  // The router's local recording store (the "/localrecording/" endpoints on the router's own
  // ports, so its relay reaches them): the demo camera's recorded stretches and events of the last
  // days; absent when the router has no "local_recording" in the peers settings.
  LRRouterPeer* localRecording() { return localRecording_.get(); }
  // The demo camera's local recording side on the camera's own server: the router's volume it
  // sees and its pairing (volume, router, overwrite, enabled), as it keeps what it is sent.
  LRCameraPeer* cameraLocalRecording() { return cameraLocalRecording_.get(); }
  CloudRestPeer& cloud() { return *cloud_; }
  SignallingPeer& signalling() { return *signalling_; }
  // Makes the signalling service refuse ("FAIL") every address request for a device number, or
  // answer them again with the device's address.
  void refuseAddress(const std::string& no, bool refuse);
  // The relay of the demo camera's tunnel (tests make it misbehave).
  relaypeer::RelayTcpServer& cameraRelay() { return *relays_.front(); }
  // The router's relay (the local recording store is reached through it too).
  relaypeer::RelayTcpServer& routerRelay() { return *relays_.at(1); }
  // The local discovery's side of the account's camera, and of the joinable camera nobody has
  // registered yet (each can misbehave on demand).
  WcpDevicePeer& lanCamera() { return *lanCamera_; }
  WcpDevicePeer& joinableCamera() { return *joinableCamera_; }
  // The camera in Bluetooth LE setup ("ble_camera" of the peers settings) on the home's radio
  // host, and its discovery side on the LAN, which answers once the camera joined the home Wi-Fi.
  RadioHost& radio() { return *radio_; }
  SetupPeripheral& bleCamera() { return *bleCamera_; }
  WcpDevicePeer& bleCameraOnLan() { return *bleDevice_; }

 private:
  void startCloud();
  void startDevices();
  void startLan();
  void startTunnels();
  void startRadio();
  // The device list and its details as the cloud answers them (the out-of-box camera included
  // once bound, with the password it was given over discovery).
  std::pair<std::string, std::string> accountBodies() const;
  void onCloudRequest(const HttpPeerRequest& request);
  void answerDeviceCheck(const std::string& body);
  void startCloudCameras();
  void addRelay(const std::string& number, const std::string& authKey, const std::string& mac, uint16_t target);
  // The shipped feature document with the demo devices' models added (opening in the tunnel apps)
  // and the maker's other applications, whose icons the content server at contentBase serves.
  static platform::Value featureDocument(const std::string& contentBase);
  // The icons of the other applications, as PNG files on the content server.
  void serveAppIcons();
  void serveTermsPages();
  void serveIntroductionPages();
  // The demo camera's cloud recording plan and its recordings and events of the last days, up to
  // now; the recording service's documents (introduction, terms) on the content server.
  void serveCloudRecording();
  // The router's local recording store of the demo camera, as "local_recording" describes it.
  void startLocalRecording();
  // The host of the shipped settings' content server ("featurefile" "content_server").
  static std::string contentServerHost();

  std::filesystem::path caFile_;
  std::filesystem::path stickerFile_;  // the out-of-box camera's sticker (empty when not drawn)
  std::unique_ptr<TestCA> ca_;
  std::unique_ptr<CloudRestPeer> cloud_;
  uint16_t cloudPort_ = 0;  // kept after stopCloud, so the description still names it
  std::unique_ptr<ContentPeer> content_;
  std::unique_ptr<SignallingPeer> signalling_;
  std::unique_ptr<CameraPeer> camera_;
  std::unique_ptr<CameraSettingsPeer> cameraSettings_;  // before the camera goes
  std::unique_ptr<RouterPeer> router_;
  std::unique_ptr<LRRouterPeer> localRecording_;  // answers on router_'s server: goes after it
  std::unique_ptr<LRCameraPeer> cameraLocalRecording_;  // answers on camera_'s server: goes after it
  std::unique_ptr<RecorderPeer> recorder_;
  struct CloudCamera {
    std::string number;
    std::unique_ptr<CameraPeer> camera;
    std::unique_ptr<CameraSettingsPeer> settings;  // the privacy answer of a camera that has it
  };
  std::vector<CloudCamera> cloudCameras_;
  // The demo camera's, the router's and the recorder's, then one per cloud camera.
  std::vector<std::unique_ptr<relaypeer::RelayTcpServer>> relays_;
  std::map<std::string, std::string> addressReplies_;  // device number -> address answer
  std::unique_ptr<CameraPeer> setupCamera_;
  std::unique_ptr<CameraSettingsPeer> setupCameraSettings_;  // before its camera goes
  std::unique_ptr<WcpLan> lan_;  // the local discovery's broadcast domain and its cameras
  WcpDevicePeer* setupDevice_ = nullptr;  // on lan_
  std::atomic<bool> setupBound_{false};
  WcpDevicePeer* lanCamera_ = nullptr;       // owned by lan_
  WcpDevicePeer* joinableCamera_ = nullptr;  // owned by lan_
  WcpDevicePeer* bleDevice_ = nullptr;       // owned by lan_
  std::shared_ptr<SetupPeripheral> bleCamera_;
  std::unique_ptr<RadioHost> radio_;  // its joins reach into the LAN: goes before it

  // The local recording pairing the cloud lists for a device ("camera", "router", ...): the demo
  // camera's is what the camera holds now (the application pairs and unbinds it); the others' as
  // the settings list them.
  platform::Value listedPairing(const std::string& kind, const platform::Value& listed) const;
  // A device list reload after the camera's pairing changed: the details to come list the new one.
  void relistPairing();
  std::mutex pairingMu_;
  platform::Value pairingListed_;  // the camera's pairing in the details scripted last
};

}  // namespace tessara::peers
