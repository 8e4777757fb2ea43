#pragma once
// The hub's camera adapter (streams, commands, camera-delegate answers). Its operations come with its road.
#include "Handlers.h"

// ---- camera road ----
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "libs/TessaraServiceIntegrator/TSIDelegates.h"
#include "platform/foundation/Value.h"

// What the camera handler passes up to the hub. Every answer carries a parameter dictionary with
// "IPCamType" (1 local camera, 2 cloud camera, 3 recorder channel) beside the integrator's own entries.
class CameraHandlerDelegate {
 public:
  virtual ~CameraHandlerDelegate() = default;
  virtual void didTSIEvent(const std::string& /*key*/, int64_t /*event*/, const std::string& /*errCode*/,
                           int64_t /*connType*/, const platform::Value& /*param*/) {}
  virtual void didTSIVideoImg(const std::string& /*key*/, const TSIImage& /*image*/, int64_t /*format*/,
                              uint64_t /*originByte*/, const platform::Value& /*param*/) {}
  virtual void didTSIAudioData(const std::string& /*key*/, std::span<const uint8_t> /*audio*/,
                               platform::media::AudioStreamBasicDescription /*format*/,
                               const platform::Value& /*param*/) {}
  virtual void didTSISnapshot(const std::string& /*key*/, std::span<const uint8_t> /*snapshot*/,
                              const platform::Value& /*param*/) {}
};

// Screens that show a camera's pictures and sound answer these beside CameraDelegate; the hub
// sends each only to a screen that implements this interface.
class CameraMediaDelegate {
 public:
  virtual ~CameraMediaDelegate() = default;
  virtual void didIPCamVideoImg(const std::string& /*key*/, const TSIImage& /*image*/, int64_t /*format*/,
                                uint64_t /*originByte*/, const platform::Value& /*param*/) {}
  virtual void didIPCamAudioData(const std::string& /*key*/, std::span<const uint8_t> /*audio*/,
                                 platform::media::AudioStreamBasicDescription /*format*/,
                                 const platform::Value& /*param*/) {}
  virtual void didIPCamSnapshot(const std::string& /*key*/, std::span<const uint8_t> /*snapshot*/,
                                const platform::Value& /*param*/) {}
};

// Test overrides of the integrator operations the camera road calls for recorder live view, the
// sound-level stream and the phone-side movie: a member that is set replaces the integrator's own
// operation; unset members go to the integrator.
struct CameraRoadSeam {
  std::function<void(std::string_view key, std::weak_ptr<TSIDelegate>)> setNVRDelegate;
  std::function<bool(std::string_view key, int64_t channel)> nvrStartLiveView;
  std::function<bool(std::string_view key, int64_t channel)> nvrStopLiveView;
  std::function<bool(std::string_view key)> camStartSoundDB;
  std::function<bool(std::string_view key)> camStopSoundDB;
  std::function<void(std::weak_ptr<TSIVideoRecorderDelegate>)> startRecordingWithDelegate;
  std::function<void()> stopRecording;
};

class CameraHandler : public HubHandler<CameraHandler, CameraHandlerDelegate>,
                      public TSIIPCamDelegate,
                      public TSINVRDelegate {
 public:
  // Camera types of a request (0: decide by the key, registration only).
  enum : uint64_t { kTypeAuto = 0, kTypeLocal = 1, kTypeCloud = 2, kTypeRecorder = 3, kTypeCloudAlt = 4 };

  // A key shorter than 9 characters is a cloud device number; longer ones are MAC addresses.
  static bool isKorvoNumber(std::string_view key) { return key.size() < 9; }

  // Registers the handler with the integrator for the key by type (never the screen itself).
  // target: where this handler's answers go; none leaves the hub in place and only takes the key
  // off the integrator, so one page leaving never silences the other devices.
  bool setIPCamDelegate(uint64_t type, const std::string& key, std::weak_ptr<CameraHandlerDelegate> target,
                        const platform::Value& param);
  bool startVideo(uint64_t type, const std::string& key, const std::optional<std::string>& resolution);
  bool stopVideo(uint64_t type, const std::string& key, const platform::Value& param);
  bool startAudio(uint64_t type, const std::string& key);
  bool stopAudio(uint64_t type, const std::string& key);
  bool getSnapshot(uint64_t type, const std::string& key);
  // The pixel size of the view showing the camera (0 x 0: full size); from the next picture.
  // Recorder channels keep their full size.
  bool setViewSize(uint64_t type, const std::string& key, int32_t width, int32_t height);
  void closeIPCam(uint64_t type, const std::string& key, bool closeTunnel);
  bool startSoundDB(const std::string& key);
  bool stopSoundDB(const std::string& key);

  // Camera commands: each goes to the integrator operation of the same purpose with the key first;
  // the answer follows as camera events. A command seam (tests) takes every command instead, by the
  // integrator operation's name and its arguments in order; without one they reach the integrator.
  using CommandSeam =
      std::function<platform::Value(std::string_view op, const std::string& key, const platform::Value& args)>;
  void setCommandSeam(CommandSeam seam) { command_ = std::move(seam); }
  // Relative pan/tilt step of a direction (0-8); none for any other.
  static std::optional<std::pair<int64_t, int64_t>> ptzStep(int64_t direction);

  bool setDeviceDatetime(const std::string& key, int64_t timeZoneIndex);
  platform::Value getConfigureInfo(const std::string& key);
  // Writes one entry of the configuration the integrator keeps for the camera (the record later
  // readers get); NO when it keeps no such camera.
  bool setConfigureValue(const std::string& key, const std::string& name, const platform::Value& value);
  bool getTwoWayAudio(const std::string& key);
  void startTwoWayAudio(const std::string& key, bool fullDuplex);
  void stopTwoWayAudio(const std::string& key);
  bool getFishEyeMode(const std::string& key);
  void setFishEyeMode(const std::string& key, int64_t mode);
  bool getPTZPreset(const std::string& key);
  void setPTZCommand(const std::string& key, int64_t direction);
  void setPTZCommand(const std::string& key, int64_t x, int64_t y);
  bool getDayNightMode(const std::string& key);
  void setDayNightMode(const std::string& key, int64_t mode);
  bool getWhiteLEDMode(const std::string& key);
  void setWhiteLEDMode(const std::string& key, int64_t mode);
  bool setMotionMode(const std::string& key, bool on, const platform::Value& param);
  bool setSoundDetMode(const std::string& key, bool on, const platform::Value& param);
  bool setRepeaterMode(const std::string& key, bool on, const platform::Value& param);
  bool setRecorderMode(const std::string& key, bool on, const platform::Value& param);
  bool setEmailMode(const std::string& key, bool on, const platform::Value& param);
  bool setThermalDetMode(const std::string& key, bool on, const platform::Value& param);
  bool setUpdateName(const std::string& key, const std::string& name);
  bool getWirelessSetting(const std::string& key);
  bool setWirelessSetting(const std::string& key, bool enable, const platform::Value& apInfo,
                          const std::string& password);
  bool getApSurveyList(const std::string& key);
  bool closeAPMode(const std::string& key, const std::string& setupIP);
  bool LogInNVR(const std::string& key, const std::string& username, const std::string& password);
  bool LogOutNVR(const std::string& key);
  bool getSDCardStatus(const std::string& key);
  bool getSDCardList(const std::string& key, const std::string& path);
  bool delSDCardContent(const std::string& key, int64_t type, const std::string& path, const platform::Value& names);
  bool getPrivacyMode(const std::string& key);
  // The camera's whole feature configuration (the recording pages' pairing settings among it);
  // YES when the camera took the request, the groups follow as camera events.
  bool getFeatureConfigureInfo(const std::string& key);
  bool setPrivacyMode(const std::string& key, bool enable);
  bool getBootUPMusicState(const std::string& key);
  bool setBootUPMusicState(const std::string& key, bool enable);
  std::optional<std::string> getDevicePassword(const std::string& key);
  bool setDevicePasswordByDeviceId(const std::string& key, const std::string& password);
  bool updateDevicePasswordByDeviceId(const std::string& key, const std::string& password);
  bool setDeviceBrightnessByDeviceId(const std::string& key, int64_t brightness);
  bool setLEDStatus(const std::string& key, int64_t mode);
  bool setSpeakerStatusByDeviceID(const std::string& key, bool enable, int64_t volume);
  bool getLullabyList(const std::string& key);
  bool playLullabyByDeviceID(const std::string& key, const platform::Value& config);
  bool stopLullabyByDeviceID(const std::string& key);

  void setRoadSeam(CameraRoadSeam seam) { seam_ = std::move(seam); }
  const CameraRoadSeam& roadSeam() const { return seam_; }
  // The phone-side movie of the live image (the road seam's override, else the integrator's).
  void startRecordingWithDelegate(std::weak_ptr<TSIVideoRecorderDelegate> delegate);
  void stopRecording();

  // Integrator answers.
  void onTSIIPCam(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                  const std::any& param) override;
  void onTSIIPCam(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte) override;
  void onTSIIPCam(const std::string& key, std::span<const uint8_t> audio,
                  const platform::media::AudioStreamBasicDescription& format) override;
  void onTSIIPCam(const std::string& key, std::span<const uint8_t> snapshot) override;
  void onTSINVR(const std::string& key, int64_t event, const std::string& errCode, int64_t connType,
                const std::any& param) override;
  void onTSINVR(const std::string& key, int64_t channelIndex, const TSIImage& image, int64_t format,
                uint64_t originByte) override;
  void onTSINVR(const std::string& key, int64_t channelIndex, std::span<const uint8_t> audio,
                const platform::media::AudioStreamBasicDescription& format) override;

  // The parameter dictionary of an answer: the integrator's entries (when it gave a dictionary)
  // plus "IPCamType".
  static platform::Value answerParam(const std::any& param, int64_t ipCamType);

 private:
  std::weak_ptr<TSIDelegate> self() { return std::weak_ptr<TSIDelegate>(shared_from_this()); }
  platform::Value command(std::string_view op, const std::string& key, platform::Value args = platform::Value::array());
  bool commandOk(std::string_view op, const std::string& key, platform::Value args = platform::Value::array());
  void setNVRDelegate(const std::string& key, bool registering);
  bool nvrStartLiveView(const std::string& key, int64_t channel);
  bool nvrStopLiveView(const std::string& key, int64_t channel);

  CameraRoadSeam seam_;
  CommandSeam command_;
};
