#pragma once
// The tablet's clip player page, pushed by the clip list of the SD-card page chain with the
// layout "SDPlayback_PlaybackVC_iPad", the device dictionary, the clip's name and its download
// address. Its title is the current camera's name; it asks the download address every time it has
// appeared (the first answer starts the player). Landscape-left only on tablets, portrait on
// phones, no automatic rotation.
#include "SDClipPlayerPage.h"

class SDPlayback_PlaybackVC : public SDClipPlayerPage {
 public:
  SDPlayback_PlaybackVC() : SDClipPlayerPage("SDPlayback_PlaybackVC_iPad") {}
  SDPlayback_PlaybackVC(platform::Value infoDict, std::string timeString, std::string mp4URL);
  std::string className() const override { return "SDPlayback_PlaybackVC"; }

  // "nibName", "infoDict" (the device dictionary), "TimeString" (the clip's name, not used),
  // "MP4URL" (the clip's download address).
  void setPageArguments(const platform::Value& arguments) override;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  unsigned supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override { return false; }

  std::shared_ptr<platform::ui::Label> titleLabel() const { return m_title; }

 private:
  std::shared_ptr<platform::ui::Label> m_title;
};
