#pragma once
// The simulated home network of the demo account as one object: the cloud (REST interface with a
// certificate from a test CA made at start, and the content server of the device feature file),
// the signalling service and one TCP relay per cloud device, and the account's camera, router and
// recorder. Everything listens on 127.0.0.1 on ports the kernel chose; describe() tells a client
// where each one is. The demo account and its devices are the "peers" settings.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace relaypeer {
class RelayTcpServer;
}

namespace tessara::peers {

class CameraPeer;
class CameraSettingsPeer;
class CloudRestPeer;
class ContentPeer;
class RecorderPeer;
class RouterPeer;
class SignallingPeer;
class TestCA;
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
  // The demo camera's settings CGIs (name, time, status light, privacy, chime...) and SD card (the
  // card's days and clips are the "peers" settings').
  CameraSettingsPeer& cameraSettings() { return *cameraSettings_; }
  RouterPeer& router() { return *router_; }
  CloudRestPeer& cloud() { return *cloud_; }
  SignallingPeer& signalling() { return *signalling_; }

 private:
  void startCloud();
  void startDevices();
  void startLan();
  void startTunnels();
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
  // The host of the shipped settings' content server ("featurefile" "content_server").
  static std::string contentServerHost();

  std::filesystem::path caFile_;
  std::unique_ptr<TestCA> ca_;
  std::unique_ptr<CloudRestPeer> cloud_;
  uint16_t cloudPort_ = 0;  // kept after stopCloud, so the description still names it
  std::unique_ptr<ContentPeer> content_;
  std::unique_ptr<SignallingPeer> signalling_;
  std::unique_ptr<CameraPeer> camera_;
  std::unique_ptr<CameraSettingsPeer> cameraSettings_;  // before the camera goes
  std::unique_ptr<RouterPeer> router_;
  std::unique_ptr<RecorderPeer> recorder_;
  std::vector<std::unique_ptr<relaypeer::RelayTcpServer>> relays_;
  std::unique_ptr<WcpLan> lan_;  // the local discovery's broadcast domain and its cameras
};

}  // namespace tessara::peers
