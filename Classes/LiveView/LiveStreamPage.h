#pragma once
// What the live pages share: a device's picture on screen from the hub's camera road. The page
// registers for its device key, starts video when it comes on screen (while its start flag is
// set), shows each decoded frame, counts the relay budget down on a relay connection (video stops
// at zero) and stops video when it leaves the screen; the tunnel stays open.
// Sound: audio starts with the first frame (phones: when the camera reports the video connected),
// every audio packet goes to the process's one live player (AudioMan) and stopping the stream
// drops that player. Talk-back asks for the microphone first; a half-duplex talk drops the player.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Classes/Core/CameraHandler.h"
#include "Classes/Core/HubPages.h"
#include "Classes/Core/ResponseRecords.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/Value.h"
#include "platform/media/RGBImage.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

// A decoded frame as the picture's image (frames decoded for a view are copied, not converted).
std::shared_ptr<platform::ui::Image> liveImageOf(const platform::media::RGBImage& frame);

class LiveStreamPage : public platform::ui::ViewController,
                       public ArgumentsPage,
                       public CameraDelegate,
                       public CameraMediaDelegate {
 public:
  explicit LiveStreamPage(std::string nibName) : ViewController(std::move(nibName)) {}
  ~LiveStreamPage() override;

  const platform::Value& pageArguments() const override { return arguments_; }
  const platform::Value& device() const { return device_; }
  // Camera type of the hub's camera road (1 local by MAC, 2 cloud by number, 3 recorder channel)
  // and the key the page registered under.
  uint64_t cameraType() const { return cameraType_; }
  const std::string& deviceKey() const { return key_; }
  virtual int64_t lastConnType() const { return lastConnType_; }
  virtual size_t framesShown() const { return frames_; }
  // Size of the last frame shown as decoded for the picture (0 x 0 before the first).
  virtual int frameWidth() const { return frameWidth_; }
  virtual int frameHeight() const { return frameHeight_; }
  bool isStreaming() const { return streaming_; }
  int64_t leftRelayTime() const { return leftRelayTime_; }
  bool isAudioOn() const { return audioOn_; }
  size_t audioPacketsHeard() const { return audioPackets_; }
  // Talk-back to the camera's speaker, once the microphone is allowed (the answer comes on the
  // main loop); half duplex silences the camera's sound while the user talks.
  void startTalkBack(bool fullDuplex);
  void stopTalkBack();
  bool isTalking() const { return talking_; }
  bool microphoneRefused() const { return microphoneRefused_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // A new size of the picture (rotation, full screen, a tile) reaches the camera road.
  void viewDidLayoutSubviews() override;

  void onCameraDidReceiveData(const CameraResponseData& data) override;
  void didIPCamVideoImg(const std::string& key, const TSIImage& image, int64_t format, uint64_t originByte,
                        const platform::Value& param) override;
  void didIPCamAudioData(const std::string& key, std::span<const uint8_t> audio,
                         platform::media::AudioStreamBasicDescription format, const platform::Value& param) override;

 protected:
  // Keeps a copy of the device and chooses the camera type and key (subclasses set the type first
  // when they know better: a recorder channel).
  void takeDevice(const platform::Value& device);
  void setCamera(uint64_t type, std::string key, platform::Value param = nullptr);
  void startStream();
  void stopStreaming();
  // The first camera answer after registration (the event road to the device is set up).
  virtual void onFirstCameraAnswer() {}
  // Tablets start audio with the first frame; phones when the camera reports the video connected.
  virtual bool startsAudioOnFirstFrame() const { return true; }
  // Whether the page itself starts and plays the camera's sound (a hosted panel may do it instead).
  virtual bool playsOwnAudio() const { return true; }
  void startAudio();
  void stopAudio();
  // Who hears the camera road for this page (the page itself unless it hosts a panel that does).
  virtual std::weak_ptr<CameraDelegate> streamDelegate();
  // Whether the page itself spends the relay budget (a panel may count it down instead).
  virtual bool countsRelayBudget() const { return true; }
  // The view whose size the frames are decoded for.
  virtual std::shared_ptr<platform::ui::View> pictureView() const { return picture_; }
  // The video request once registered (a page may run its own checks before, or let the
  // registration start it).
  virtual void requestVideo();
  bool heardCamera() const { return heardCamera_; }

  platform::Value arguments_ = platform::Value::object();
  platform::Value device_ = platform::Value::object();
  bool startStreamFlag_ = true;
  int64_t initRelayTime_ = 0;
  int64_t leftRelayTime_ = 0;

 private:
  void relayTick();
  void showStatus();
  // Tells the hub the picture's size in pixels, so frames are decoded no larger than shown.
  void tellViewSize();

  uint64_t cameraType_ = 2;
  std::string key_;
  platform::Value param_;
  int64_t lastConnType_ = 0;
  size_t frames_ = 0;
  int frameWidth_ = 0, frameHeight_ = 0;
  int toldWidth_ = -1, toldHeight_ = -1;
  bool streaming_ = false;
  bool heardCamera_ = false;
  bool audioOn_ = false;
  size_t audioPackets_ = 0;
  bool talking_ = false;
  bool fullDuplex_ = false;
  bool microphoneRefused_ = false;
  std::shared_ptr<platform::Timer> relayTimer_;
  std::shared_ptr<platform::ui::ImageView> picture_;
  std::shared_ptr<platform::ui::Label> status_;
};
