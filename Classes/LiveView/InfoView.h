#pragma once
// The information overlay of the phone live panel: a translucent box in the top left corner with
// the device's name, model and number, the stream's resolution and type, frame and bit rate of the
// last seconds and the audio stream state. It takes no touches; its owner fills it in.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class InfoView : public platform::ui::View {
 public:
  // Audio stream states of setAudioStreamStatus.
  enum AudioStreamStatus : int64_t { AudioWaiting = 0, AudioTimeout = 1, AudioYes = 2, AudioNo = 3, AudioMute = 4 };

  static std::shared_ptr<InfoView> initWithFrame(platform::ui::Rect frame);
  explicit InfoView(platform::ui::Rect frame);
  std::string className() const override { return "InfoView"; }

  // The first three lines, once at the panel's construction; an empty number for a local device.
  void firstUpdateName(const std::string& name, const std::string& model, const std::string& korvoNo);
  // Resolution ("%0.0f x %0.0f" of the picture) and stream type (the format's name).
  void thenUpdateResolution(const std::string& resolution, const std::string& type);
  // Frame rate and bit rate, each "%.1f", every second while the overlay shows.
  void alwaysUpdateFrameRate(const std::string& frameRate, const std::string& bitRate);
  void setAudioStreamStatus(int64_t status);
  // The stream lines back to their first texts; name, model and number stay.
  void resetLabel();

  std::shared_ptr<platform::ui::View> infoBackground;
  std::shared_ptr<platform::ui::Label> nameLabel, modelLabel, dnoLabel, resLabel, vtypeLabel, frLabel, brLabel,
      audioLabel;
};
