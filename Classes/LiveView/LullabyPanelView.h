#pragma once
// The lullaby panel of a baby camera: the song shown, play/stop, previous/next among the built-in
// songs, the play timer, the loop mode, the volume and the switch between built-in and SD-card
// songs. It never talks to the camera: each user action goes to the page through
// LullabyPanelDelegate. Its controls come from the layouts "LullabyPanelViewPortrait",
// "LullabyPanelViewLandscape" and "LullabyPanelView_iPad".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FeatureMenuView.h"
#include "libs/TessaraServiceIntegrator/LullabyConfig.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Controls.h"

class LullabyPanelDelegate {
 public:
  virtual ~LullabyPanelDelegate() = default;
  virtual void onPlayClicked(const std::string& fileName) = 0;
  virtual void onStopClicked() = 0;
  virtual void onNowPlayingChanged(const std::string& fileName) = 0;
  virtual void onTimerClickedWithType(uint64_t timerType) = 0;
  virtual void onLoopClickedWithType(uint64_t loopType) = 0;
  // 0 to 100 in steps of 10, once the finger leaves the slider.
  virtual void onVolumeDidChangeWithScale(uint64_t volume) = 0;
  virtual void onSongTypeDidChanged(uint64_t songType, const std::string& defaultSong) = 0;
  virtual void onOpenSDSongList() = 0;
};

class LullabyPanelView : public FeatureMenuView, public platform::ui::AlertViewDelegate {
 public:
  using ButtonPtr = std::shared_ptr<platform::ui::Button>;
  // Alert tags: no usable SD card; no music (on the card, or for the song shown); switch while playing.
  static constexpr int64_t kNoSDCardTag = 2386, kNoMusicTag = 2387, kSwitchWhilePlayingTag = 2388;

  static std::shared_ptr<LullabyPanelView> initWithFrame(platform::ui::Rect frame, bool portrait,
                                                         std::weak_ptr<FeatureMenuViewDelegate> delegate);
  LullabyPanelView(platform::ui::Rect frame, bool portrait, std::weak_ptr<FeatureMenuViewDelegate> delegate)
      : FeatureMenuView(frame, portrait, std::move(delegate)) {}
  std::string className() const override { return "LullabyPanelView"; }
  // The three layouts; registered once, the first panel does it.
  static void registerLayouts();

  void setLullabyPanelDelegate(std::weak_ptr<LullabyPanelDelegate> d) { delegate_ = std::move(d); }
  void setSDCardPlayList(const std::vector<std::string>& list);
  void setLullabyConfig(const LullabyConfig& config, const std::vector<std::string>& playlist);
  void setSdcardStatus(int64_t status) { sdcardStatus_ = status; }
  void setIsPlayingMusic(bool playing);
  void setIsSupportSDCard(bool support);
  void setIsEnable(bool enable);
  void retractFeatureMenuView() override;

  // Control actions.
  void onActionClicked();
  void onBackwardClicked();
  void onForwardClicked();
  void onTimerClicked();
  void onLoopClicked();
  void onSongTypeClick();
  void onSongListClicked();
  void sliderValueChanged(platform::ui::Slider& slider);
  // The slider's value snapped to the volume steps: below 1 is 0, else up to the next multiple of
  // 10, at most 100.
  static uint64_t snapVolume(double value);

  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int64_t index) override;

  // What the panel shows.
  std::shared_ptr<platform::ui::View> container;
  std::shared_ptr<platform::ui::Label> songLabel;
  ButtonPtr actionButton, previousButton, nextButton, timerButton, loopButton;
  std::shared_ptr<platform::ui::Slider> volumeSlider;
  std::weak_ptr<platform::ui::Button> songTypeButton, songListButton;
  std::shared_ptr<platform::ui::View> busyMask() const { return mask_; }
  bool isEnable() const { return isEnable_; }
  int32_t position() const { return position_; }
  uint64_t songType() const { return source_; }

 private:
  void build();
  void redrawTimer();
  void redrawLoop();
  void setupButtonTypeBySongType(uint64_t source);
  void switchSongType();
  void showAction(bool stop);
  void showDefaultAt(int32_t index);
  bool canTell() const { return !delegate_.expired(); }
  void enableStepping();

  std::weak_ptr<LullabyPanelDelegate> delegate_;
  std::shared_ptr<platform::ui::View> mask_;
  std::vector<std::string> defaultList_, sdList_;
  int32_t position_ = 0;
  uint64_t loop_ = LullabyConfig::kSingleOnce, timer_ = LullabyConfig::kTimer15, source_ = LullabyConfig::kSongDefault;
  std::string defaultName_, sdName_;
  bool isEnable_ = true, isSupportSDCard_ = false;
  int64_t sdcardStatus_ = 0;
};
