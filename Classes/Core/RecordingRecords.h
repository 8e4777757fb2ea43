#pragma once
// The recording screens' view of cameras, recorders and storage volumes. The hub's recording engine
// builds them from the cloud device list and from the local recording answers; the screens read and
// change them. Holders keep them by shared pointer; none is archived or compared.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A camera that can record. Every recording request is keyed by its streamer number.
class DeviceObject {
 public:
  DeviceObject() = default;
  DeviceObject(std::string name, std::string streamerKorvoNumber, std::string recorderKorvoNumber, std::string module,
               std::string imageURL, std::string mac, bool fwNeedUpgrade, int32_t deviceStatus)
      : fwNeedUpgrade(fwNeedUpgrade),
        deviceStatus(deviceStatus),
        name(std::move(name)),
        streamerTessaraNumber(std::move(streamerKorvoNumber)),
        recorderTessaraNumber(std::move(recorderKorvoNumber)),
        module(std::move(module)),
        imageURL(std::move(imageURL)),
        mac(std::move(mac)) {}
  virtual ~DeviceObject() = default;

  bool selected = false;       // marked in a picker; every initialiser leaves it unmarked
  bool fwNeedUpgrade = false;  // the camera needs new firmware before it can use the service
  int32_t deviceStatus = 0;    // 1 online, 0 offline
  std::string name;
  std::string streamerTessaraNumber;  // the camera's device number
  std::string recorderTessaraNumber;  // the recorder keeping its local recordings; empty for the cloud
  std::string module;                 // model
  std::string imageURL;
  std::string mac;
};

// A camera of the cloud recording service.
class DuduvEDICam : public DeviceObject {
 public:
  DuduvEDICam() = default;
  // selected is not kept: a new camera starts unmarked.
  DuduvEDICam(std::string devName, std::string module, std::string tessaraNum, std::string imageURL,
              std::string macAddr, bool /*selected*/, int64_t planType, int64_t billingCycle, bool fwNeedUpgrade,
              int32_t devStatus)
      : DeviceObject(std::move(devName), std::move(tessaraNum), std::string(), std::move(module), std::move(imageURL),
                     std::move(macAddr), fwNeedUpgrade, devStatus),
        planType(planType),
        billingCycle(billingCycle) {}

  int64_t planType = 0;
  int64_t billingCycle = 0;
};

// A camera of local recording: its class alone marks it.
class LocalRecordingDevObject : public DeviceObject {
 public:
  using DeviceObject::DeviceObject;
};

// One storage volume of a recorder. Empty texts read back as their defaults.
class Volume {
 public:
  const std::string& getVolumeID() const { return volumeID_; }
  const std::string& getSize() const { return size_; }
  const std::string& getUsage() const { return usage_; }
  const std::string& getThreshold() const { return threshold_; }
  uint64_t fullPolicy() const { return fullPolicy_; }
  uint64_t getFullPolicy() const { return fullPolicy_; }
  void setVolumeID(std::string v) { volumeID_ = std::move(v); }
  void setSize(std::string v) { size_ = v.empty() ? "0" : std::move(v); }
  void setUsage(std::string v) { usage_ = v.empty() ? "0" : std::move(v); }
  void setThreshold(std::string v) { threshold_ = v.empty() ? "655360" : std::move(v); }
  // 0 overwrites the oldest recordings when full; anything else stops recording.
  void setFullPolicy(uint64_t v) { fullPolicy_ = v; }

 private:
  std::string volumeID_;
  std::string size_ = "0";   // total size as the recorder reports it
  std::string usage_ = "0";  // total minus free, decimal
  std::string threshold_ = "655360";
  uint64_t fullPolicy_ = 0;
};

// A router or storage device that keeps local recordings.
class Recorder {
 public:
  const std::string& getKorvoNumber() const { return korvoNumber_; }
  const std::string& getName() const { return name_; }
  const std::string& getImageURL() const { return imageURL_; }
  const std::vector<std::shared_ptr<Volume>>& getVolumes() const { return volumes_; }
  std::vector<std::shared_ptr<Volume>>& volumes() { return volumes_; }
  void setKorvoNumber(std::string v) { korvoNumber_ = std::move(v); }
  void setName(std::string v) { name_ = std::move(v); }
  void setImageURL(std::string v) { imageURL_ = std::move(v); }
  void setVolumes(std::vector<std::shared_ptr<Volume>> v) { volumes_ = std::move(v); }

 private:
  std::string korvoNumber_, name_, imageURL_;
  std::vector<std::shared_ptr<Volume>> volumes_;  // in the order the recorder reported them
};

// One camera's pairing with a recorder volume.
class LocalRecordingConfig {
 public:
  bool isEnable() const { return isEnable_; }
  const std::string& getStreamerKorvoNo() const { return streamerKorvoNo_; }
  const std::string& getRecorderKorvoNo() const { return recorderKorvoNo_; }
  // The volume, made on first use.
  const std::shared_ptr<Volume>& getVolume() {
    if (!volume_) volume_ = std::make_shared<Volume>();
    return volume_;
  }
  uint64_t policy() const { return policy_; }
  uint64_t getPolicy() const { return policy_; }
  void setIsEnable(bool v) { isEnable_ = v; }
  void setStreamerKorvoNo(std::string v) { streamerKorvoNo_ = std::move(v); }
  void setRecorderKorvoNo(std::string v) { recorderKorvoNo_ = std::move(v); }
  void setVolume(std::shared_ptr<Volume> v) { volume_ = std::move(v); }
  // Passed to the camera unchanged (the setup pages use 0).
  void setPolicy(uint64_t v) { policy_ = v; }

 private:
  bool isEnable_ = false;
  std::string streamerKorvoNo_, recorderKorvoNo_;
  std::shared_ptr<Volume> volume_ = std::make_shared<Volume>();
  uint64_t policy_ = 0;
};
