#pragma once
// The clip row of the phone recording list for baby cameras: the placeholder, the thumbnail, the
// mark of what triggered the recording (motion or sound) and its words, and the clip's name. The
// list fills it.
#include <memory>

#include "Classes/UIKit/AsyncImageView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class DuveRurPlaybackViewCell : public platform::ui::TableViewCell {
 public:
  static constexpr double kHeight = 96;
  static std::shared_ptr<DuveRurPlaybackViewCell> load();
  DuveRurPlaybackViewCell();
  std::string className() const override { return "DuveRurPlaybackViewCell"; }

  std::shared_ptr<platform::ui::ImageView> imgDefault;
  std::shared_ptr<AsyncImageView> imgThumb;
  std::shared_ptr<platform::ui::ImageView> imgEvent;
  std::shared_ptr<platform::ui::Label> lblTitle;
  std::shared_ptr<platform::ui::Label> lblEventType;
};
